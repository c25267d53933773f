// SPDX-License-Identifier: MIT
#include "ui/QtUiThread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace tramo::ui {
namespace {

int argc = 1;
char arg0[] = "ui_tests";
char* argv[] = {arg0, nullptr};

class QtUiThreadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (QCoreApplication::instance() == nullptr) app_ = new QCoreApplication(argc, argv);
  }
  // Runs the event loop until `done` holds.
  void SpinUntil(const std::atomic<bool>& done) {
    while (!done.load()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  static inline QCoreApplication* app_ = nullptr;
};

TEST_F(QtUiThreadTest, CallFromWorkerRunsOnGuiThreadAndWaits) {
  QtUiThread ui;
  QThread* gui = QThread::currentThread();
  std::atomic<bool> finished{false};
  bool onGui = false;
  bool result = false;
  std::thread worker([&] {
    result = ui.call([&] { onGui = QThread::currentThread() == gui; });
    finished = true;
  });
  SpinUntil(finished);
  worker.join();
  EXPECT_TRUE(result);
  EXPECT_TRUE(onGui);
}

TEST_F(QtUiThreadTest, CallOnGuiThreadRunsInline) {
  QtUiThread ui;
  bool ran = false;
  EXPECT_TRUE(ui.call([&] { ran = true; }));  // no event loop needed
  EXPECT_TRUE(ran);
}

TEST_F(QtUiThreadTest, ExceptionReachesWorker) {
  QtUiThread ui;
  std::atomic<bool> finished{false};
  bool thrown = false;
  std::thread worker([&] {
    try {
      ui.call([] { throw std::runtime_error("x"); });
    } catch (const std::runtime_error&) {
      thrown = true;
    }
    finished = true;
  });
  SpinUntil(finished);
  worker.join();
  EXPECT_TRUE(thrown);
}

TEST_F(QtUiThreadTest, ShutdownReleasesWaitingCallerWithoutRunning) {
  QtUiThread ui;
  std::atomic<bool> ran{false};
  std::atomic<bool> result{true};
  std::thread worker([&] { result = ui.call([&] { ran = true; }); });
  // The event loop is never run: the queued task cannot run, so without the
  // shutdown the worker would wait for ever. Shut down only once it waits.
  while (ui.WaitingCallers() == 0) std::this_thread::yield();
  ui.shutdown();
  worker.join();
  EXPECT_FALSE(result.load());
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran.load());
  EXPECT_FALSE(ui.call([&] { ran = true; }));
}

TEST_F(QtUiThreadTest, PostDoesNotWait) {
  QtUiThread ui;
  std::atomic<bool> ran{false};
  std::thread worker([&] { ui.post([&] { ran = true; }); });
  worker.join();  // returned before the event loop ran anything
  EXPECT_FALSE(ran.load());
  SpinUntil(ran);
}

}  // namespace
}  // namespace tramo::ui
