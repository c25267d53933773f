// SPDX-License-Identifier: MIT
#include "platform/Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/ChangeSignal.h"

namespace tramo::platform {

// `idleSignal` is kept as given and never owned; null means no idle notification.
Thread::Thread(ChangeSignal* idleSignal) : idleSignal_(idleSignal) {}

Thread::~Thread() { WaitFor(); }

void Thread::Resume() {
  std::lock_guard lock(mutex_);
  if (!started_) {
    started_ = true;
    suspended_.store(false, std::memory_order_release);
    // The flags are set before the thread exists, so a Suspended() check right after Resume
    // already sees it busy; the body runs ApplyPriority and then Execute.
    thread_ = std::thread([this] { Run(); });
    return;
  }
  // Only a thread waiting in SuspendSelf is woken; a Resume while the body runs is dropped, not
  // remembered for a later SuspendSelf.
  if (waiting_) {
    waiting_ = false;
    suspended_.store(false, std::memory_order_release);
    resumed_.notify_one();
  }
}

void Thread::WaitFor() {
  std::thread finished;
  {
    std::lock_guard lock(mutex_);
    // The handle is moved out under the lock but joined outside it, so the body can still take
    // mutex_ in SuspendSelf while this waits; a second WaitFor finds an empty handle and returns.
    finished = std::move(thread_);
  }
  if (finished.joinable()) finished.join();
}

void Thread::SuspendSelf() {
  {
    std::unique_lock lock(mutex_);
    waiting_ = true;
    suspended_.store(true, std::memory_order_release);
    if (idleSignal_ != nullptr) idleSignal_->Notify();
    const std::chrono::milliseconds limit = IdleLimit();
    // OnIdle runs with the lock held, so a Resume blocks until it returns; the loop below then
    // waits without a limit.
    if (limit.count() > 0 && !resumed_.wait_for(lock, limit, [this] { return !waiting_; }))
      OnIdle();
    while (waiting_) resumed_.wait(lock);
  }
  // Outside the lock, so a SetPriorityBelowNormal made while idle takes effect on waking.
  ApplyPriority();
}

void Thread::Run() {
  ApplyPriority();
  Execute();
}

void Thread::ApplyPriority() {
  if (priorityApplied_ || !lowerPriority_.load(std::memory_order_relaxed)) return;
  priorityApplied_ = true;
  // errno is cleared first because -1 is also a valid nice value from getpriority.
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, tid);
  if (errno == 0) (void)::setpriority(PRIO_PROCESS, tid, nice + 1);
}

}  // namespace tramo::platform
