// SPDX-License-Identifier: MIT
#pragma once

// The user-interface thread of the window: tasks are queued onto the GUI
// event loop. `call` from the GUI thread runs inline; from any other thread
// it queues the task and waits until it has run, or until shutdown, after
// which it returns false without running it. A task that has begun to run
// is always waited for, so it never outlives the caller's stack.
//
// REQUIRES: constructed on the GUI thread.

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/UiThread.h"

namespace tramo::ui {

class QtUiThread final : public QObject, public platform::UiThread {
 public:
  explicit QtUiThread(QObject* parent = nullptr);
  ~QtUiThread() override;

  bool call(platform::FunctionRef fn) override;
  void post(std::function<void()> fn) override;
  void shutdown() override;

  // Callers on other threads whose task is queued and who wait for it now.
  int WaitingCallers() const;

  // For the window benchmark: calls from other threads that waited for the
  // GUI thread, and the longest time one queued task (call or post) ran.
  uint64_t WaitedCalls() const { return waitedCalls_.load(); }
  std::chrono::nanoseconds LongestTask() const {
    return std::chrono::nanoseconds(longestTask_.load());
  }

 private:
  struct PendingCall;
  // On the GUI thread, after each queued task.
  void NoteTask(std::chrono::steady_clock::duration took);
  bool OnGuiThread() const;

  mutable std::mutex mutex_;
  bool shutDown_ = false;              // guarded by mutex_
  std::vector<PendingCall*> waiting_;  // calls whose callers wait now; guarded by mutex_
  std::atomic<uint64_t> waitedCalls_{0};
  std::atomic<int64_t> longestTask_{0};  // nanoseconds; written on the GUI thread
};

}  // namespace tramo::ui
