// SPDX-License-Identifier: MIT
#include "ui/QtUiThread.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <exception>
#include <memory>

namespace tramo::ui {

// Both the waiting caller and the queued lambda hold this through a shared_ptr. A caller that
// gives up at shutdown therefore leaves the object alive for a lambda still in the queue.
struct QtUiThread::PendingCall {
  explicit PendingCall(platform::FunctionRef f) : fn(f) {}
  platform::FunctionRef fn;
  bool running = false;  // guarded by QtUiThread::mutex_
  bool done = false;     // guarded by QtUiThread::mutex_
  std::exception_ptr error;
  // Its caller alone waits here: finishing one call wakes one thread.
  std::condition_variable finished;
};

QtUiThread::QtUiThread(QObject* parent) : QObject(parent) {}

QtUiThread::~QtUiThread() { shutdown(); }

// thread() is the QObject's affinity, which is the thread that constructed it.
bool QtUiThread::OnGuiThread() const { return QThread::currentThread() == thread(); }

// On the GUI thread the task runs inline, and any exception reaches the caller directly.
bool QtUiThread::call(platform::FunctionRef fn) {
  if (OnGuiThread()) {
    {
      std::lock_guard lock(mutex_);
      if (shutDown_) return false;
    }
    fn();
    return true;
  }
  auto pending = std::make_shared<PendingCall>(fn);
  {
    std::lock_guard lock(mutex_);
    if (shutDown_) return false;
  }
  // The lambda is queued onto the event loop of this object's thread.
  QMetaObject::invokeMethod(
      this,
      [this, pending] {
        {
          std::lock_guard lock(mutex_);
          // After shutdown a queued task that has not started is skipped. Its caller has already
          // been woken and returns false.
          if (shutDown_) return;
          // Marked under the lock, so shutdown's wake-up cannot make the caller leave while the
          // task uses its stack.
          pending->running = true;
        }
        const auto started = std::chrono::steady_clock::now();
        try {
          pending->fn();
        } catch (...) {
          // The exception is kept and rethrown on the caller's thread once it wakes.
          pending->error = std::current_exception();
        }
        NoteTask(std::chrono::steady_clock::now() - started);
        {
          std::lock_guard lock(mutex_);
          pending->done = true;
        }
        pending->finished.notify_one();
      },
      Qt::QueuedConnection);
  waitedCalls_.fetch_add(1, std::memory_order_relaxed);
  std::unique_lock lock(mutex_);
  // The caller registers under the same lock it waits with, so shutdown can find and wake it.
  waiting_.push_back(pending.get());
  while (!pending->done && !(shutDown_ && !pending->running)) pending->finished.wait(lock);
  waiting_.erase(std::find(waiting_.begin(), waiting_.end(), pending.get()));
  // The call was not done, which means shutdown came before the task began; it never ran.
  if (!pending->done) return false;
  if (pending->error) std::rethrow_exception(pending->error);
  return true;
}

// Fire and forget: nothing waits for the task, and exceptions it throws are not caught here.
void QtUiThread::post(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    if (shutDown_) return;
  }
  QMetaObject::invokeMethod(
      this,
      [this, task = std::move(fn)] {
        {
          std::lock_guard lock(mutex_);
          if (shutDown_) return;
        }
        const auto started = std::chrono::steady_clock::now();
        task();
        NoteTask(std::chrono::steady_clock::now() - started);
      },
      Qt::QueuedConnection);
}

// Plain load and store are enough because NoteTask runs only on the GUI thread, the single writer.
void QtUiThread::NoteTask(std::chrono::steady_clock::duration took) {
  const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(took).count();
  if (ns > longestTask_.load(std::memory_order_relaxed))
    longestTask_.store(ns, std::memory_order_relaxed);
}

int QtUiThread::WaitingCallers() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(waiting_.size());
}

// Callers whose task is already running keep waiting, because their wait condition still needs
// done.
void QtUiThread::shutdown() {
  // Every waiting caller whose call has not begun gives up now.
  std::lock_guard lock(mutex_);
  shutDown_ = true;
  for (PendingCall* pending : waiting_) pending->finished.notify_one();
}

}  // namespace tramo::ui
