// SPDX-License-Identifier: MIT
#pragma once

// A generation counter that one side bumps and another side waits on.
// The crawl controller records the generation at the start of a pass and,
// when the pass can make no progress, blocks until a worker goes idle or a
// crawl flag changes. Recording before looking means no change is missed.
// Any thread may call any member.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tramo::platform {

class ChangeSignal {
 public:
  uint64_t Generation() const;
  void Notify();
  // Blocks until the generation differs from `seen`.
  void WaitChange(uint64_t seen) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  uint64_t generation_ = 0;  // guarded by mutex_
};

// A 32-bit crawl flag: one word read without a lock, whose every store also
// notifies the signal that the controller waits on.
class WatchedFlag {
 public:
  explicit WatchedFlag(ChangeSignal& signal) : signal_(signal) {}
  int32_t load() const { return value_.load(std::memory_order_acquire); }
  void store(int32_t value);
  operator int32_t() const { return load(); }
  WatchedFlag& operator=(int32_t value) {
    store(value);
    return *this;
  }
  WatchedFlag(const WatchedFlag&) = delete;
  WatchedFlag& operator=(const WatchedFlag&) = delete;

 private:
  std::atomic<int32_t> value_{0};
  ChangeSignal& signal_;
};

}  // namespace tramo::platform
