// SPDX-License-Identifier: MIT
#include "ui/QtUiThread.h"

#include <QMetaObject>
#include <QThread>

#include <exception>
#include <memory>

namespace tramo::ui {

struct QtUiThread::PendingCall {
  explicit PendingCall(platform::FunctionRef f) : fn(f) {}
  platform::FunctionRef fn;
  bool running = false;  // guarded by QtUiThread::mutex_
  bool done = false;     // guarded by QtUiThread::mutex_
  std::exception_ptr error;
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
        finished_.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(mutex_);
  ++waitingCallers_;
  while (!pending->done && !(shutDown_ && !pending->running)) finished_.wait(lock);
  --waitingCallers_;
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
  return waitingCallers_;
}

void QtUiThread::shutdown() {
  {
    std::lock_guard lock(mutex_);
    shutDown_ = true;
  }
  finished_.notify_all();
}

}  // namespace tramo::ui
