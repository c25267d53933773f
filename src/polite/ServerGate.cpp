// SPDX-License-Identifier: MIT
#include "polite/ServerGate.h"

#include <algorithm>
#include <iterator>

#include "http/HttpClient.h"
#include "platform/AsciiCase.h"
#include "platform/Version.h"

namespace tramo::crawl {

using std::chrono::seconds;

std::string UserAgent() { return std::string(kProductName) + "/" + platform::kVersion; }

namespace {

class SteadyClock final : public GateClock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  // Wakes at the deadline, on a notification or spuriously; Enter's loop looks again in every
  // case.
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                 TimePoint until) const override {
    changed.wait_until(lock, until);
  }
};

}  // namespace

const GateClock& GateClock::Steady() {
  // One function-local instance, built on first use and shared by every gate that takes the
  // default.
  static const SteadyClock clock;
  return clock;
}

std::string ServerOf(std::string_view address) {
  const bool https = platform::StartsWithAsciiUpper(address, "HTTPS://");
  const size_t from = address.find("://");
  std::string_view rest = from == std::string_view::npos ? address : address.substr(from + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  std::string host = platform::AsciiLower(rest);
  if (host.find(':') == std::string::npos) host += https ? ":443" : ":80";
  return (https ? "https://" : "http://") + host;
}

bool ServerGate::Enter(const std::string& server, const PoliteSettings& settings) {
  std::unique_lock lock(mutex_);
  // operator[] creates an unseen server with every time at the epoch, so it is ready at once.
  Server& s = servers_[server];
  for (;;) {
    if (interrupted_) return false;
    const Clock::time_point now = clock_.Now();
    const Clock::time_point ready = std::max(s.nextStart, s.pausedUntil);
    if (!Full(s, settings) && now >= ready) {
      ++s.running;
      s.lastStart = now;
      // The next start waits the longer of the option's wait and the robots crawl delay: wait 500
      // ms, delay 2 s, start at t gives t+2 s.
      s.nextStart = now + std::max(settings.wait, s.crawlDelay);
      return true;
    }
    // When full only a Leave helps, so the wait has no deadline; otherwise it lasts until ready,
    // and Interrupt, Leave, RateLimited or SetRobots wake it early to recheck.
    if (Full(s, settings)) {
      changed_.wait(lock);
    } else {
      clock_.WaitUntil(lock, changed_, ready);
    }
  }
}

bool ServerGate::CanEnterNow(const std::string& server, const PoliteSettings& settings) const {
  std::lock_guard lock(mutex_);
  const auto found = servers_.find(server);
  // A server never entered has no limits yet.
  if (found == servers_.end()) return true;
  const Server& s = found->second;
  if (s.robotsFetching) return false;
  return !Full(s, settings) && clock_.Now() >= std::max(s.nextStart, s.pausedUntil);
}

bool ServerGate::Full(const Server& s, const PoliteSettings& settings) {
  // A rate-limited server gets one slot; otherwise perHost is held to 1..5, so zero or a negative
  // value still allows one.
  const int limit = s.single ? 1 : std::clamp(settings.perHost, 1, 5);
  return s.running >= limit;
}

void ServerGate::Leave(const std::string& server) {
  {
    std::lock_guard lock(mutex_);
    Server& s = servers_[server];
    // The count never drops below zero, even for a Leave without an Enter.
    if (s.running > 0) --s.running;
  }
  changed_.notify_all();
}

int ServerGate::RateLimited(const std::string& server, const std::string& page,
                            std::optional<seconds> retryAfter) {
  int times = 0;
  {
    std::lock_guard lock(mutex_);
    Server& s = servers_[server];
    // Without Retry-After, pauses go 10, 20, 40 s up to 300; a Retry-After of 0 becomes 1 s and
    // 600 becomes 300, and the next doubling starts from it.
    const seconds pause = retryAfter ? std::clamp(*retryAfter, seconds(1), seconds(300))
                          : s.lastPause.count() == 0 ? seconds(10)
                                                     : std::min(2 * s.lastPause, seconds(300));
    s.lastPause = pause;
    // max keeps a longer pause already running from being shortened.
    s.pausedUntil = std::max(s.pausedUntil, clock_.Now() + pause);
    s.single = true;
    times = ++rateLimited_[page];
  }
  changed_.notify_all();
  return times;
}

ServerGate::RobotsTurn ServerGate::Robots(const std::string& server,
                                          std::shared_ptr<const RobotsRules>& rules) {
  std::unique_lock lock(mutex_);
  Server& s = servers_[server];
  for (;;) {
    if (interrupted_) return RobotsTurn::kInterrupted;
    if (s.robots) {
      rules = s.robots;
      return RobotsTurn::kKnown;
    }
    // The first caller claims the fetch; the rest wait until SetRobots fills in rules, or clears
    // the flag with null rules and lets the next waiter claim it.
    if (!s.robotsFetching) {
      s.robotsFetching = true;
      return RobotsTurn::kFetchHere;
    }
    changed_.wait(lock);
  }
}

void ServerGate::SetRobots(const std::string& server, std::shared_ptr<const RobotsRules> rules) {
  {
    std::lock_guard lock(mutex_);
    Server& s = servers_[server];
    s.robotsFetching = false;
    if (rules && rules->CrawlDelay()) {
      // Taken as the server's wait when it is longer, at most 60 s.
      const double delay = std::min(*rules->CrawlDelay(), 60.0);
      // Example: a delay of 90 s becomes 60 s, and 0.5 becomes 500 ms.
      s.crawlDelay = std::chrono::milliseconds(static_cast<int64_t>(delay * 1000));
      // Learnt after robots.txt's own start: the first page waits for it too.
      s.nextStart = std::max(s.nextStart, s.lastStart + s.crawlDelay);
    }
    s.robots = std::move(rules);
  }
  changed_.notify_all();
}

void ServerGate::Interrupt() {
  {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  changed_.notify_all();
}

void ServerGate::Resume() {
  std::lock_guard lock(mutex_);
  // Only the flag changes; pauses, counts and robots rules are kept.
  interrupted_ = false;
}

void ServerGate::Clear() {
  std::lock_guard lock(mutex_);
  servers_.clear();
  rateLimited_.clear();
}

std::vector<ServerGate::Hold> ServerGate::Holds() const {
  std::lock_guard lock(mutex_);
  std::vector<Hold> holds;
  const Clock::time_point now = clock_.Now();
  for (const auto& [name, s] : servers_) {
    // Only servers held to one request or with a pause still running are saved.
    if (!s.single && s.pausedUntil <= now) continue;
    // Rounded up, so a pause with 0.2 s left saves as 1 s rather than 0.
    const auto left = std::chrono::ceil<seconds>(std::max(s.pausedUntil - now, Clock::duration(0)));
    holds.push_back({name, left, s.lastPause, s.single});
  }
  return holds;
}

std::map<std::string, int> ServerGate::RetryCounts() const {
  std::lock_guard lock(mutex_);
  return rateLimited_;
}

void ServerGate::RestoreRetryCounts(const std::map<std::string, int>& counts) {
  std::lock_guard lock(mutex_);
  rateLimited_ = counts;
}

void ServerGate::Restore(const std::vector<Hold>& holds) {
  std::lock_guard lock(mutex_);
  const Clock::time_point now = clock_.Now();
  for (const Hold& hold : holds) {
    Server& s = servers_[hold.server];
    // The pause restarts from now, held to 0..300 s; robots rules and crawl delay are not part of
    // a Hold, so they are fetched again.
    s.pausedUntil = now + std::clamp(hold.remaining, seconds(0), seconds(300));
    s.lastPause = hold.lastPause;
    s.single = hold.single;
  }
}

}  // namespace tramo::crawl
