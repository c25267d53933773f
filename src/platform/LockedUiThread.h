// SPDX-License-Identifier: MIT
#pragma once

// The headless user-interface thread of tramo-cli and the tests: each task
// runs on the calling thread under one lock, which keeps all list and
// display work one at a time exactly as a real UI thread would, at the cost
// of a mutex instead of two context switches per call. Whoever holds the
// lock is "the user-interface thread" for that moment; a nested call runs
// inline. The front end's own thread takes the lock through `call` too.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/UiThread.h"

namespace tramo::platform {

class LockedUiThread final : public UiThread {
 public:
  bool call(FunctionRef fn) override;
  void post(std::function<void()> fn) override;
  void shutdown() override;
  // True while the calling thread runs a task of this object.
  bool InCall() const;

  // How much the one lock costs, measured only when asked for (benchmarks):
  // time it was held, time callers waited for it, and how many calls found
  // it taken. REQUIRES: set before any call.
  struct LockStatistics {
    uint64_t calls = 0;
    uint64_t contended = 0;
    std::chrono::nanoseconds held{0};
    std::chrono::nanoseconds waited{0};
  };
  void MeasureLock(bool on) { measure_ = on; }
  // REQUIRES: no call in progress.
  LockStatistics Statistics() const { return statistics_; }

 private:
  bool CallMeasured(FunctionRef fn);

  std::mutex mutex_;
  bool shutDown_ = false;  // guarded by mutex_
  bool measure_ = false;
  LockStatistics statistics_;  // guarded by mutex_
};

}  // namespace tramo::platform
