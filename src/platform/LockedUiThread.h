// SPDX-License-Identifier: MIT
#pragma once

// The headless user-interface thread of tramo-cli and the tests: each task
// runs on the calling thread under one lock, which keeps all list and
// display work one at a time exactly as a real UI thread would, at the cost
// of a mutex instead of two context switches per call. Whoever holds the
// lock is "the user-interface thread" for that moment; a nested call runs
// inline. The front end's own thread takes the lock through `call` too.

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

 private:
  std::mutex mutex_;
  bool shutDown_ = false;  // guarded by mutex_
};

}  // namespace tramo::platform
