// SPDX-License-Identifier: MIT
#include "QueueUiThread.h"

namespace tramo::bench {

// `thread_` is declared last, so the mutex, condition variable, queue and flag exist before Run
// starts on the new thread.
QueueUiThread::QueueUiThread() : thread_([this] { Run(); }) {}

QueueUiThread::~QueueUiThread() {
  shutdown();
  thread_.join();
}

// A call from the queue's own thread runs inline, because waiting on itself would never end. Other
// callers queue a task that captures `fn` and `done` by reference, then wait until it has run or
// shutdown begins. If shutdown comes first, the call returns false. The task sets `done` under the
// mutex, and Run notifies after each task.
bool QueueUiThread::call(platform::FunctionRef fn) {
  if (std::this_thread::get_id() == thread_.get_id()) {
    fn();
    return true;
  }
  bool done = false;
  std::unique_lock lock(mutex_);
  if (shutDown_) return false;
  tasks_.emplace_back([&] {
    fn();
    std::lock_guard inner(mutex_);
    done = true;
  });
  changed_.notify_all();
  while (!done && !shutDown_) changed_.wait(lock);
  return done;
}

void QueueUiThread::post(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  if (!shutDown_) tasks_.push_back(std::move(fn));
  changed_.notify_all();
}

void QueueUiThread::shutdown() {
  std::lock_guard lock(mutex_);
  shutDown_ = true;
  changed_.notify_all();
}

void QueueUiThread::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (tasks_.empty() && !shutDown_) changed_.wait(lock);
    // Shutdown wins over pending work: tasks still queued are dropped, never run.
    if (shutDown_) return;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    lock.lock();
    changed_.notify_all();
  }
}

}  // namespace tramo::bench
