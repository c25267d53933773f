// SPDX-License-Identifier: MIT
// The gate per server on a clock of the test's own, which jumps to each
// deadline at once: every admission's time is checked exactly, without
// sleeping.

#include "polite/ServerGate.h"

#include <gtest/gtest.h>

#include <thread>

#include "polite/RobotsRules.h"

namespace tramo::crawl {
namespace {

using std::chrono::milliseconds;

// A GateClock whose WaitUntil jumps time forward to the deadline instead of blocking. Every wait
// the gate makes returns at once, and Ms() then reads exactly the time the gate chose for the
// admission.
class JumpingClock final : public GateClock {
 public:
  TimePoint Now() const override { return now_; }
  void WaitUntil(std::unique_lock<std::mutex>&, std::condition_variable&,
                 TimePoint until) const override {
    // Time only moves forward, so a deadline already passed leaves the clock unchanged.
    if (until > now_) now_ = until;
  }
  void Advance(milliseconds by) { now_ += by; }
  int64_t Ms() const { return std::chrono::duration_cast<milliseconds>(now_ - kStart).count(); }

 private:
  static constexpr TimePoint kStart{std::chrono::hours(1)};
  // The field is mutable because Now and WaitUntil are const overrides, yet WaitUntil must move
  // the time.
  mutable TimePoint now_ = kStart;
};

struct Step {
  enum Op { kEnter, kLeave, kRateLimited, kCrawlDelay, kAdvance, kCanEnter, kInterrupt } op;
  const char* server;
  int64_t value = 0;   // kRateLimited: Retry-After s (-1: none); kCrawlDelay: s; kAdvance: ms
  int64_t expect = 0;  // kEnter: the admission's time in ms (-1: refused); kCanEnter: 0 or 1
};

struct GateCase {
  const char* name;
  int64_t waitMs;
  int perHost;
  std::vector<Step> steps;
};

class ServerGateTimes : public ::testing::TestWithParam<GateCase> {};

// The steps run in order against one gate and one clock. An admitted Enter is checked against the
// clock's time in ms, and a refused one is recorded as -1.
TEST_P(ServerGateTimes, AdmitAtExactTimes) {
  const GateCase& c = GetParam();
  JumpingClock clock;
  ServerGate gate(clock);
  PoliteSettings settings;
  settings.wait = milliseconds(c.waitMs);
  settings.perHost = c.perHost;
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& step = c.steps[i];
    const std::string server = step.server;
    switch (step.op) {
      case Step::kEnter: {
        const bool admitted = gate.Enter(server, settings);
        EXPECT_EQ(admitted ? clock.Ms() : -1, step.expect) << "step " << i;
        break;
      }
      case Step::kLeave:
        gate.Leave(server);
        break;
      case Step::kRateLimited:
        // A negative value stands for a response without Retry-After and is passed as nullopt. The
        // page is only a URL on the same server.
        gate.RateLimited(
            server, server + "/p.html",
            step.value < 0 ? std::nullopt : std::optional(std::chrono::seconds(step.value)));
        break;
      case Step::kCrawlDelay:
        // The Crawl-delay reaches the gate the way a fetched robots.txt would: as parsed rules set
        // for that server.
        gate.SetRobots(server, std::make_shared<const RobotsRules>(RobotsRules::Parse(
                                   "User-agent: *\nCrawl-delay: " + std::to_string(step.value),
                                   kProductName)));
        break;
      case Step::kAdvance:
        clock.Advance(milliseconds(step.value));
        break;
      case Step::kCanEnter:
        EXPECT_EQ(gate.CanEnterNow(server, settings) ? 1 : 0, step.expect) << "step " << i;
        break;
      case Step::kInterrupt:
        gate.Interrupt();
        break;
    }
  }
}

// Server keys take the form ServerOf gives: scheme, host and port.
constexpr const char* a = "http://a:80";
constexpr const char* b = "http://b:80";

// Worked times. In WaitBetweenStarts, a starts at 0 and again at 500; b is admitted at 500 because
// its own wait is free; the clock then advances to 600, and a's next start falls due at 1000.
// Without Retry-After, the first pause gives 10000 and the second, doubled to 20 s from 10000,
// gives 30000. Retry-After 0 is raised to 1 s, and 999 is cut to 300 s from 1000, giving 301000.
// The larger of the wait and the Crawl-delay sets the spacing.
INSTANTIATE_TEST_SUITE_P(
    , ServerGateTimes,
    ::testing::Values(
        GateCase{"WaitBetweenStarts",
                 500,
                 5,
                 {{Step::kEnter, a, 0, 0},
                  {Step::kLeave, a},
                  {Step::kEnter, a, 0, 500},
                  {Step::kLeave, a},
                  {Step::kEnter, b, 0, 500},  // another server is not held
                  {Step::kLeave, b},
                  {Step::kAdvance, a, 100},
                  {Step::kEnter, a, 0, 1000}}},
        GateCase{"PerHostLimit",
                 0,
                 2,
                 {{Step::kEnter, a, 0, 0},
                  {Step::kEnter, a, 0, 0},
                  {Step::kCanEnter, a, 0, 0},
                  {Step::kCanEnter, b, 0, 1},
                  {Step::kLeave, a},
                  {Step::kCanEnter, a, 0, 1}}},
        GateCase{"RetryAfterPausesAndLeavesOneAtATime",
                 0,
                 5,
                 {{Step::kEnter, a, 0, 0},
                  {Step::kLeave, a},
                  {Step::kRateLimited, a, 7},
                  {Step::kCanEnter, a, 0, 0},
                  {Step::kEnter, a, 0, 7000},
                  {Step::kCanEnter, a, 0, 0},  // one at a time from now on
                  {Step::kLeave, a},
                  {Step::kEnter, a, 0, 7000}}},
        GateCase{"PauseWithoutRetryAfterDoubles",
                 0,
                 5,
                 {{Step::kRateLimited, a, -1},
                  {Step::kEnter, a, 0, 10000},
                  {Step::kLeave, a},
                  {Step::kRateLimited, a, -1},
                  {Step::kEnter, a, 0, 30000}}},
        GateCase{"RetryAfterHeldToItsRange",
                 0,
                 5,
                 {{Step::kRateLimited, a, 0},
                  {Step::kEnter, a, 0, 1000},
                  {Step::kLeave, a},
                  {Step::kRateLimited, a, 999},
                  {Step::kEnter, a, 0, 301000}}},
        GateCase{"CrawlDelayFromTheFirstPage",
                 0,
                 5,
                 {{Step::kEnter, a, 0, 0},  // robots.txt
                  {Step::kCrawlDelay, a, 2},
                  {Step::kLeave, a},
                  {Step::kEnter, a, 0, 2000},
                  {Step::kLeave, a},
                  {Step::kEnter, a, 0, 4000}}},
        GateCase{"LongerWaitBeatsCrawlDelay",
                 3000,
                 5,
                 {{Step::kEnter, a, 0, 0},
                  {Step::kCrawlDelay, a, 1},
                  {Step::kLeave, a},
                  {Step::kEnter, a, 0, 3000}}},
        GateCase{"InterruptRefuses",
                 0,
                 5,
                 {{Step::kInterrupt, a}, {Step::kEnter, a, 0, -1}, {Step::kEnter, b, 0, -1}}}),
    [](const auto& row) { return std::string(row.param.name); });

// This test runs on the gate's default clock and only reads the holds, so nothing waits.
// RateLimited's return equals the count of limits so far for this server. After every limit, the
// hold is marked single, meaning one fetch at a time.
TEST(ServerGate, Pauses) {
  ServerGate gate;
  // Without Retry-After: 10 s, doubling, at most 300; with it, held to 1..300.
  const std::string server = "http://h:80";
  const std::pair<std::optional<std::chrono::seconds>, int> steps[] = {
      {std::nullopt, 10},
      {std::nullopt, 20},
      {std::nullopt, 40},
      {std::chrono::seconds(0), 1},
      {std::chrono::seconds(999), 300},
      {std::nullopt, 300}};
  int times = 0;
  for (const auto& [retryAfter, pause] : steps) {
    EXPECT_EQ(gate.RateLimited(server, "http://h/p.html", retryAfter), ++times);
    const std::vector<ServerGate::Hold> holds = gate.Holds();
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_EQ(holds[0].lastPause, std::chrono::seconds(pause));
    EXPECT_TRUE(holds[0].single);
  }
}

// A wait at the gate ends at once when interrupted, and nothing is taken.
TEST(ServerGate, InterruptEndsAWait) {
  ServerGate gate;
  PoliteSettings settings;
  settings.wait = std::chrono::seconds(60);
  ASSERT_TRUE(gate.Enter("http://h:80", settings));
  gate.Leave("http://h:80");
  // Enter with a 60 s wait pending is refused whether the interrupt lands before or during the
  // wait, as InterruptRefuses shows for the first case.
  std::thread stopper([&] { gate.Interrupt(); });
  EXPECT_FALSE(gate.Enter("http://h:80", settings));  // would wait a minute
  stopper.join();
  // Resume is needed before the last Enter: while interrupted, Enter is refused for every server,
  // including one never used before.
  gate.Resume();
  settings.wait = std::chrono::milliseconds(0);
  EXPECT_TRUE(gate.Enter("http://other:80", settings));
}

}  // namespace
}  // namespace tramo::crawl
