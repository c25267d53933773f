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

#include <condition_variable>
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

 private:
  struct PendingCall;
  bool OnGuiThread() const;

  mutable std::mutex mutex_;
  bool shutDown_ = false;              // guarded by mutex_
  std::vector<PendingCall*> waiting_;  // calls whose callers wait now; guarded by mutex_
};

}  // namespace tramo::ui
