// SPDX-License-Identifier: MIT
#include "ui/QtUiThread.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <exception>
#include <memory>

namespace tramo::ui {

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

bool QtUiThread::OnGuiThread() const { return QThread::currentThread() == thread(); }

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
  QMetaObject::invokeMethod(
      this,
      [this, pending] {
        {
          std::lock_guard lock(mutex_);
          if (shutDown_) return;
          pending->running = true;
        }
        try {
          pending->fn();
        } catch (...) {
          pending->error = std::current_exception();
        }
        {
          std::lock_guard lock(mutex_);
          pending->done = true;
        }
        pending->finished.notify_one();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(mutex_);
  waiting_.push_back(pending.get());
  while (!pending->done && !(shutDown_ && !pending->running)) pending->finished.wait(lock);
  waiting_.erase(std::find(waiting_.begin(), waiting_.end(), pending.get()));
  if (!pending->done) return false;
  if (pending->error) std::rethrow_exception(pending->error);
  return true;
}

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
        task();
      },
      Qt::QueuedConnection);
}

int QtUiThread::WaitingCallers() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(waiting_.size());
}

void QtUiThread::shutdown() {
  // Every waiting caller whose call has not begun gives up now.
  std::lock_guard lock(mutex_);
  shutDown_ = true;
  for (PendingCall* pending : waiting_) pending->finished.notify_one();
}

}  // namespace tramo::ui
