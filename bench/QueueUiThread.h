// SPDX-License-Identifier: MIT
#pragma once

// The other headless user-interface thread considered: a thread with a task
// queue. Kept here only to measure against the lock-based one.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/UiThread.h"

namespace tramo::bench {

class QueueUiThread final : public platform::UiThread {
 public:
  QueueUiThread();
  ~QueueUiThread() override;
  bool call(platform::FunctionRef fn) override;
  void post(std::function<void()> fn) override;
  void shutdown() override;

 private:
  void Run();
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;  // guarded by mutex_
  bool shutDown_ = false;                    // guarded by mutex_
  std::thread thread_;
};

}  // namespace tramo::bench
