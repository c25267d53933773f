// SPDX-License-Identifier: MIT
#include "platform/ChangeSignal.h"

namespace tramo::platform {

uint64_t ChangeSignal::Generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

void ChangeSignal::Notify() {
  {
    std::lock_guard lock(mutex_);
    ++generation_;
  }
  // The count was raised under the lock before the wake-up, so each woken waiter sees the new
  // generation.
  changed_.notify_all();
}

// The loop absorbs spurious wake-ups, and it returns at once if the generation has already moved
// past `seen`.
void ChangeSignal::WaitChange(uint64_t seen) const {
  std::unique_lock lock(mutex_);
  while (generation_ == seen) changed_.wait(lock);
}

void WatchedFlag::store(int32_t value) {
  // The value is stored before Notify, so a controller woken by it loads the new value.
  value_.store(value, std::memory_order_release);
  signal_.Notify();
}

}  // namespace tramo::platform
