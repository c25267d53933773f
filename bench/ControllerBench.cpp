// SPDX-License-Identifier: MIT
// CPU time of a whole run while five fake workers are each busy for two
// seconds: the workers use none, so the figure is the controller's waiting.

#include <benchmark/benchmark.h>

#include <ctime>
#include <thread>

#include "crawl/FakeCrawl.h"

namespace {

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_Controller_CpuWhileFiveWorkersBusy2s(benchmark::State& state) {
  for (auto _ : state) {
    tramo::crawl::testing::FakeCrawl crawl;
    crawl.hensu.MaxLevel = 1;
    crawl.ui.call([&] {
      crawl.hensu.RunFlag = 1;
      for (char c = 'a'; c <= 'e'; ++c) {
        const std::string url = std::string("http://h/") + c + ".html";
        crawl.gate.Hold(url);
        crawl.lists.AnaList.Add(url);
      }
    });
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    crawl.Launch();
    crawl.gate.WaitBlocked(5);
    // Stands in for two seconds of fetching in every worker.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    crawl.gate.ReleaseAll();
    crawl.WaitEnd();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
    state.SetIterationTime(wall.count());
    state.counters["cpu_ms"] = (ProcessCpuSeconds() - cpuBefore) * 1e3;
  }
}
BENCHMARK(BM_Controller_CpuWhileFiveWorkersBusy2s)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
