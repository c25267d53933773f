// SPDX-License-Identifier: MIT
#include "platform/LockedUiThread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace tramo::platform {
namespace {

// An inner call is made from inside an outer one on the same thread; the test expects it to run
// rather than wait, the outer call to return true, and InCall to be false again once both have
// returned.
TEST(LockedUiThread, NestedCallRunsInline) {
  LockedUiThread ui;
  int depth = 0;
  EXPECT_TRUE(ui.call([&] {
    EXPECT_TRUE(ui.InCall());
    ui.call([&] { depth = 2; });
  }));
  EXPECT_EQ(depth, 2);
  EXPECT_FALSE(ui.InCall());
}

// Five threads making 2000 calls each should give 10000 runs; `inside` goes above 1 only if two
// calls ever run at once.
TEST(LockedUiThread, CallsFromManyThreadsRunOneAtATime) {
  LockedUiThread ui;
  int inside = 0;  // plain int: only safe if calls never overlap
  int total = 0;
  bool overlapped = false;
  std::vector<std::thread> threads;
  for (int t = 0; t < 5; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        ui.call([&] {
          if (++inside != 1) overlapped = true;
          ++total;
          --inside;
        });
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(total, 10000);
}

// The other thread's call can run only if the throwing call released the lock on its way out.
TEST(LockedUiThread, ExceptionReachesCallerAndReleasesLock) {
  LockedUiThread ui;
  EXPECT_THROW(ui.call([] { throw std::runtime_error("boom"); }), std::runtime_error);
  bool ran = false;
  std::thread other([&] { ui.call([&] { ran = true; }); });
  other.join();
  EXPECT_TRUE(ran);
}

// After shutdown, call returns false and post does not run its task.
TEST(LockedUiThread, AfterShutdownNothingRuns) {
  LockedUiThread ui;
  ui.shutdown();
  bool ran = false;
  EXPECT_FALSE(ui.call([&] { ran = true; }));
  ui.post([&] { ran = true; });
  EXPECT_FALSE(ran);
}

// Value is checked at once, with no wait, so post must have run the task before returning.
TEST(LockedUiThread, PostRunsTask) {
  LockedUiThread ui;
  int value = 0;
  ui.post([&] { value = 7; });
  EXPECT_EQ(value, 7);
}

}  // namespace
}  // namespace tramo::platform
