// SPDX-License-Identifier: MIT
#pragma once

// The pace per server (scheme, host and port) that the politeness options
// ask for, shared by every worker of the crawl and of the check: at most N
// requests at once, starts at least the wait apart, a pause for every worker
// after a 429 or 503 (and one request at a time from then on), and the
// server's robots.txt, fetched once by one worker while the others wait.
//
// Every wait is on one condition that Interrupt wakes (Stop, Close,
// Ctrl-C): no sleeps. Any thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "polite/RobotsRules.h"

namespace tramo::crawl {

struct PoliteSettings {
  std::chrono::milliseconds wait{0};  // least time between two starts to one server
  int perHost = 5;                    // requests at once to one server
  bool robots = false;                // obey robots.txt
  int retries = 0;                    // fetches again after 429 or 503
  bool Active() const { return wait.count() > 0 || perHost < 5 || robots || retries > 0; }
};

// The product token robots.txt groups are matched on, and the User-Agent
// sent with the robots option: "Tramo/<version>".
inline constexpr const char* kProductName = "Tramo";
std::string UserAgent();

// "http://host:80", "https://host:443": the scheme, the host without letter
// case and the port (given or the scheme's own) of an absolute address.
std::string ServerOf(std::string_view address);

// The gate's time: the steady clock, and a wait on the gate's condition
// until a time point. Tests give one of their own that jumps to the
// deadline at once, so the gate's times can be checked exactly without
// sleeping.
class GateClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~GateClock() = default;
  virtual TimePoint Now() const = 0;
  // Returns at `until`, at a notification, or spuriously; the caller looks again.
  virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                         TimePoint until) const = 0;
  // The steady clock and the condition's own wait.
  static const GateClock& Steady();
};

class ServerGate {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ServerGate(const GateClock& clock = GateClock::Steady()) : clock_(clock) {}

  // Blocks until `server` may take one more request, and takes it; false,
  // taking nothing, once interrupted.
  bool Enter(const std::string& server, const PoliteSettings& settings);
  void Leave(const std::string& server);
  // Whether Enter would take `server` now without waiting (its robots.txt
  // not being fetched by another worker). A hint: another worker may take
  // the place first.
  bool CanEnterNow(const std::string& server, const PoliteSettings& settings) const;

  // A 429 or 503 from `server` for `page`: every worker waits for
  // `retryAfter` (held to 1..300 s), or without one 10 s doubling on each
  // repeat up to 300 s, and the server gets one request at a time from now
  // on. Returns how often `page` has been answered so.
  int RateLimited(const std::string& server, const std::string& page,
                  std::optional<std::chrono::seconds> retryAfter);

  enum class RobotsTurn { kKnown, kFetchHere, kInterrupted };
  // kKnown with `rules` set; kFetchHere: the caller fetches them and calls
  // SetRobots (the other workers wait for it); kInterrupted.
  RobotsTurn Robots(const std::string& server, std::shared_ptr<const RobotsRules>& rules);
  // Null `rules`: not learnt (interrupted); the next worker tries again.
  void SetRobots(const std::string& server, std::shared_ptr<const RobotsRules> rules);

  // Ends every wait; Enter and Robots refuse until Resume.
  void Interrupt();
  void Resume();
  // Forgets every server (a new run).
  void Clear();

  // A server held by a rate limit, for saving and restoring a crawl.
  struct Hold {
    std::string server;
    std::chrono::seconds remaining{0};  // of its pause, from now
    std::chrono::seconds lastPause{0};
    bool single = false;
  };
  std::vector<Hold> Holds() const;
  void Restore(const std::vector<Hold>& holds);
  // How often each page has been answered 429 or 503, for the same.
  std::map<std::string, int> RetryCounts() const;
  void RestoreRetryCounts(const std::map<std::string, int>& counts);

 private:
  struct Server {
    Clock::time_point nextStart{};
    Clock::time_point lastStart{};
    Clock::time_point pausedUntil{};
    std::chrono::seconds lastPause{0};
    int running = 0;
    bool single = false;  // a rate limit was met: one request at a time
    std::chrono::milliseconds crawlDelay{0};
    std::shared_ptr<const RobotsRules> robots;
    bool robotsFetching = false;
  };
  // Whether `s` has as many requests running as it may have at once.
  static bool Full(const Server& s, const PoliteSettings& settings);

  const GateClock& clock_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Server> servers_;   // guarded by mutex_
  std::map<std::string, int> rateLimited_;  // page → times; guarded by mutex_
  bool interrupted_ = false;                // guarded by mutex_
};

}  // namespace tramo::crawl
