// SPDX-License-Identifier: MIT
#include "platform/LockedUiThread.h"

namespace tramo::platform {

namespace {
thread_local const LockedUiThread* tlsHolder = nullptr;

// Marks the calling thread as the holder for the length of one task.
class HolderScope {
 public:
  explicit HolderScope(const LockedUiThread* ui) { tlsHolder = ui; }
  ~HolderScope() { tlsHolder = nullptr; }
};
}  // namespace

bool LockedUiThread::InCall() const { return tlsHolder == this; }

bool LockedUiThread::call(FunctionRef fn) {
  if (InCall()) {
    fn();
    return true;
  }
  if (measure_) return CallMeasured(fn);
  std::lock_guard lock(mutex_);
  if (shutDown_) return false;
  HolderScope holder(this);
  fn();
  return true;
}

bool LockedUiThread::CallMeasured(FunctionRef fn) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point asked = Clock::now();
  std::unique_lock lock(mutex_, std::try_to_lock);
  const bool contended = !lock.owns_lock();
  if (contended) lock.lock();
  const Clock::time_point got = Clock::now();
  ++statistics_.calls;
  if (contended) {
    ++statistics_.contended;
    statistics_.waited += got - asked;
  }
  if (shutDown_) return false;
  {
    HolderScope holder(this);
    fn();
  }
  statistics_.held += Clock::now() - got;
  return true;
}

void LockedUiThread::post(std::function<void()> fn) {
  // Waits for the lock but never for a task queue: nothing else runs here.
  call([&fn] { fn(); });
}

void LockedUiThread::shutdown() {
  if (InCall()) {
    shutDown_ = true;
    return;
  }
  std::lock_guard lock(mutex_);
  shutDown_ = true;
}

}  // namespace tramo::platform
