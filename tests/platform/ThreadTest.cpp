// SPDX-License-Identifier: MIT
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "platform/ChangeSignal.h"

namespace tramo::platform {
namespace {

// Counts wakes; ends when told to stop while suspended.
class CountingThread final : public Thread {
 public:
  explicit CountingThread(ChangeSignal* idle) : Thread(idle) {}
  ~CountingThread() override { WaitFor(); }
  std::atomic<int> cycles{0};
  std::atomic<bool> stop{false};
  std::shared_future<void> hold;  // when valid, each cycle waits for it

 protected:
  void Execute() override {
    for (;;) {
      cycles.fetch_add(1);
      if (stop.load()) return;
      if (hold.valid()) hold.wait();
      SuspendSelf();
    }
  }
};

// Waits on the signal until the thread reports itself idle.
void WaitIdle(const ChangeSignal& signal, const Thread& thread) {
  for (;;) {
    const uint64_t seen = signal.Generation();
    if (thread.Suspended()) return;
    signal.WaitChange(seen);
  }
}

TEST(Thread, CreatedSuspendedAndStartedByResume) {
  ChangeSignal idle;
  CountingThread thread(&idle);
  EXPECT_TRUE(thread.Suspended());
  EXPECT_EQ(thread.cycles.load(), 0);
  thread.Resume();
  WaitIdle(idle, thread);
  EXPECT_EQ(thread.cycles.load(), 1);
  thread.stop = true;
  thread.Resume();
  thread.WaitFor();
  EXPECT_EQ(thread.cycles.load(), 2);
}

TEST(Thread, ResumeClearsIdleFlagBeforeReturning) {
  ChangeSignal idle;
  CountingThread thread(&idle);
  std::promise<void> release;
  thread.hold = release.get_future().share();
  thread.Resume();
  // The waker must see the thread busy at once, or a controller would
  // think a level complete while the page is still being fetched.
  EXPECT_FALSE(thread.Suspended());
  release.set_value();
  WaitIdle(idle, thread);
  thread.stop = true;
  thread.Resume();
}

TEST(Thread, ResumeOfRunningThreadIsNotRemembered) {
  ChangeSignal idle;
  CountingThread thread(&idle);
  std::promise<void> release;
  thread.hold = release.get_future().share();
  thread.Resume();
  thread.Resume();  // arrives while the first cycle runs: it must be lost
  release.set_value();
  WaitIdle(idle, thread);
  EXPECT_EQ(thread.cycles.load(), 1);
  thread.stop = true;
  thread.Resume();
  thread.Resume();  // thread is ending: must neither hang nor crash
  thread.WaitFor();
  EXPECT_EQ(thread.cycles.load(), 2) << "a Resume during a cycle started another cycle";
}

// The handshake of the controller and a worker, many times over: under
// ThreadSanitizer this also checks that the flag and the wait are ordered.
TEST(Thread, WakeBetweenIdleAndWaitIsNeverLost) {
  ChangeSignal idle;
  CountingThread thread(&idle);
  constexpr int kRounds = 20000;
  thread.Resume();
  for (int i = 1; i < kRounds; ++i) {
    WaitIdle(idle, thread);
    thread.Resume();
  }
  WaitIdle(idle, thread);
  EXPECT_EQ(thread.cycles.load(), kRounds);
  thread.stop = true;
  thread.Resume();
  thread.WaitFor();
  EXPECT_EQ(thread.cycles.load(), kRounds + 1);
}

TEST(ChangeSignal, FlagStoreWakesWaiter) {
  ChangeSignal signal;
  WatchedFlag flag(signal);
  const uint64_t seen = signal.Generation();
  std::thread setter([&] { flag = 1; });
  signal.WaitChange(seen);
  setter.join();
  EXPECT_EQ(flag.load(), 1);
}

// An idle wait that lasts its limit runs OnIdle once, still idle; a Resume
// before the limit does not; either way the thread goes on when resumed.
class IdleThread final : public Thread {
 public:
  IdleThread(std::chrono::milliseconds limit, ChangeSignal* idle) : Thread(idle), limit_(limit) {}
  ~IdleThread() override { WaitFor(); }
  std::atomic<int> idles{0};
  std::atomic<int> cycles{0};
  std::atomic<bool> stop{false};
  std::promise<void> idled;

 protected:
  std::chrono::milliseconds IdleLimit() const override { return limit_; }
  void OnIdle() override {
    EXPECT_TRUE(Suspended());
    if (idles.fetch_add(1) == 0) idled.set_value();
  }
  void Execute() override {
    for (;;) {
      cycles.fetch_add(1);
      if (stop.load()) return;
      SuspendSelf();
    }
  }

 private:
  std::chrono::milliseconds limit_;
};

TEST(Thread, IdleLimitRunsOnIdleOnce) {
  IdleThread thread(std::chrono::milliseconds(20), nullptr);
  std::future<void> idled = thread.idled.get_future();
  thread.Resume();
  ASSERT_EQ(idled.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  thread.stop = true;
  thread.Resume();
  thread.WaitFor();
  EXPECT_EQ(thread.idles.load(), 1);
  EXPECT_EQ(thread.cycles.load(), 2);
}

TEST(Thread, ResumeBeforeTheLimitRunsNoOnIdle) {
  ChangeSignal idle;
  IdleThread thread(std::chrono::hours(1), &idle);
  thread.Resume();
  WaitIdle(idle, thread);  // in its idle wait, far from the limit
  thread.stop = true;
  thread.Resume();
  thread.WaitFor();
  EXPECT_EQ(thread.idles.load(), 0);
  EXPECT_EQ(thread.cycles.load(), 2);
}

}  // namespace
}  // namespace tramo::platform
