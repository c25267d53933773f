// SPDX-License-Identifier: MIT
#pragma once

// The thread base of the controller and the page workers. A thread is
// created suspended and starts on its first Resume. Its body may suspend
// itself as its idle wait (SuspendSelf); Suspended() is the idle flag other
// threads read. Setting the flag and waiting happen under one lock, so a
// Resume that arrives between them is never lost. Resume makes the flag
// false before it returns, so the waker sees the thread busy at once.
//
// Derived classes must call WaitFor() in their destructor: the body may
// still be running when the derived part is destroyed otherwise.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tramo::platform {

class ChangeSignal;

class Thread {
 public:
  // `idleSignal`, when given, is notified each time the thread suspends itself.
  explicit Thread(ChangeSignal* idleSignal = nullptr);
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts the thread the first time; wakes it from SuspendSelf afterwards.
  // A Resume of a running thread does nothing.
  void Resume();
  // True before the first Resume and while the body waits in SuspendSelf.
  bool Suspended() const { return suspended_.load(std::memory_order_acquire); }
  // Joins the thread once its body has returned. REQUIRES: not on this thread.
  void WaitFor();
  // Best effort: one nice step below the process, applied by the thread itself.
  void SetPriorityBelowNormal() { lowerPriority_.store(true, std::memory_order_relaxed); }

 protected:
  virtual void Execute() = 0;
  // REQUIRES: called on this thread, from Execute.
  void SuspendSelf();
  // How long an idle wait lasts before OnIdle runs once (zero: never). Asked
  // at the start of each SuspendSelf, on this thread.
  virtual std::chrono::milliseconds IdleLimit() const { return std::chrono::milliseconds(0); }
  // Runs on this thread, still idle (a Resume waits for it to return), once
  // an idle wait has lasted IdleLimit. Keep it short.
  virtual void OnIdle() {}

 private:
  void Run();
  void ApplyPriority();

  ChangeSignal* idleSignal_;
  std::mutex mutex_;
  std::condition_variable resumed_;
  bool started_ = false;  // guarded by mutex_
  bool waiting_ = false;  // guarded by mutex_
  std::atomic<bool> suspended_{true};
  std::atomic<bool> lowerPriority_{false};
  bool priorityApplied_ = false;  // this thread only
  std::thread thread_;            // guarded by mutex_ until joined
};

}  // namespace tramo::platform
