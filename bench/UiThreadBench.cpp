// SPDX-License-Identifier: MIT
// Nanoseconds per UiThread::call while five threads call at once, as five
// workers filing links do, for each implementation.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "QueueUiThread.h"
#include "platform/LockedUiThread.h"

#ifdef TRAMO_BENCH_QT
#include <QCoreApplication>

#include "ui/QtUiThread.h"
#endif

namespace {

// Each measurement makes 5 × 20,000 = 100,000 calls.
constexpr int kThreads = 5;
constexpr int kCallsPerThread = 20000;

// Five threads make calls that touch shared data; `pump` runs on this thread
// until they are done (the Qt event loop needs it). Returns seconds.
template <typename Pump>
double FiveCallers(tramo::platform::UiThread& ui, Pump pump) {
  // `counter` is a plain long that all five threads increment. This only holds because each
  // increment runs inside `ui.call`, which must run the callbacks one at a time.
  long counter = 0;
  std::atomic<int> finished{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kCallsPerThread; ++i) ui.call([&] { ++counter; });
      finished.fetch_add(1);
    });
  }
  // The pump runs on the benchmark's thread before the joins. The locked and queue versions return
  // at once; the Qt version keeps handling events until all five threads have finished.
  pump(finished);
  for (auto& thread : threads) thread.join();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  benchmark::DoNotOptimize(counter);
  return elapsed.count();
}

void Report(benchmark::State& state, double seconds) {
  state.SetIterationTime(seconds);
  // Time per call is total seconds over 100,000 calls. For example, 0.05 s gives 0.05e9 / 100,000
  // = 500 ns.
  state.counters["ns_per_call"] = benchmark::Counter(seconds * 1e9 / (kThreads * kCallsPerThread));
}

void BM_UiCall_Locked(benchmark::State& state) {
  tramo::platform::LockedUiThread ui;
  for (auto _ : state) Report(state, FiveCallers(ui, [](auto&) {}));
}
// With manual time, the reported figure is FiveCallers' wall time, which includes starting and
// joining the threads.
BENCHMARK(BM_UiCall_Locked)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_UiCall_TaskQueue(benchmark::State& state) {
  tramo::bench::QueueUiThread ui;
  for (auto _ : state) Report(state, FiveCallers(ui, [](auto&) {}));
}
BENCHMARK(BM_UiCall_TaskQueue)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

#ifdef TRAMO_BENCH_QT
void BM_UiCall_QtEventLoop(benchmark::State& state) {
  // QCoreApplication keeps references to argc and argv, so they are statics that outlive it. The
  // application is created only if none exists yet.
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() != nullptr
                                     ? QCoreApplication::instance()
                                     : new QCoreApplication(argc, argv);
  (void)app;
  tramo::ui::QtUiThread ui;
  for (auto _ : state) {
    Report(state, FiveCallers(ui, [](std::atomic<int>& finished) {
             while (finished.load() < kThreads) {
               // Waits up to 10 ms for events, then checks again whether all callers are done.
               QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
             }
           }));
  }
}
BENCHMARK(BM_UiCall_QtEventLoop)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
