// SPDX-License-Identifier: MIT
// Saving and resuming a large crawl: 20,001 analysis lines and 100,000
// waiting pages. The copy of the lists (what the window's thread does),
// the writing (the saver's thread) and the reading and restoring.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "crawl/CrawlContext.h"
#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"
#include "files/SessionFile.h"
#include "platform/LockedUiThread.h"

namespace {

using namespace tramo;

// Holds 20,001 addresses, 0 through 20000 inclusive, in ListBox3, each with a referrer recorded.
// It also holds 100,000 waiting pages in AnaList.
struct BigCrawl {
  crawl::Hensu hensu;
  crawl::CrawlState lists;
  platform::LockedUiThread ui;
  crawl::NullCrawlView view;
  crawl::CrawlContext ctx{hensu, lists, ui, view};
  BigCrawl() {
    for (int i = 0; i <= 20000; ++i) {
      const std::string address = "http://host.example/gallery/" + std::to_string(i) + "/photo.jpg";
      lists.ListBox3.Add(address);
      lists.Referrers.Record(address, "http://host.example/gallery/" + std::to_string(i) + ".html",
                             2, lists.ListBox3, 20000);
    }
    for (int i = 0; i < 100000; ++i)
      lists.AnaList.Add("http://host.example/pages/" + std::to_string(i) + ".html");
  }
};

// Built on the first call and then shared by all three session benchmarks.
BigCrawl& Big() {
  static BigCrawl big;
  return big;
}

void BM_SessionCopy(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(crawl::CaptureSession(Big().ctx));
}

void BM_SessionWrite(benchmark::State& state) {
  // The capture happens once, before the loop, so only the writing is timed. The file is removed
  // after the last iteration.
  const crawl::SessionState saved = crawl::CaptureSession(Big().ctx);
  const std::string path = "/tmp/tramo-session-bench";
  for (auto _ : state) benchmark::DoNotOptimize(crawl::WriteSessionFile(path, saved));
  std::remove(path.c_str());
}

void BM_SessionReadAndRestore(benchmark::State& state) {
  const std::string path = "/tmp/tramo-session-bench-read";
  // The file is written once before timing; every iteration rereads the same one.
  crawl::WriteSessionFile(path, crawl::CaptureSession(Big().ctx));
  // Each pass restores into a fresh, empty context. No timing is paused, so constructing that
  // context is timed along with reading and restoring.
  for (auto _ : state) {
    crawl::Hensu hensu;
    crawl::CrawlState lists;
    platform::LockedUiThread ui;
    crawl::NullCrawlView view;
    crawl::CrawlContext ctx{hensu, lists, ui, view};
    crawl::SessionState read;
    crawl::ReadSessionFile(path, read);
    crawl::RestoreSession(ctx, read);
    benchmark::DoNotOptimize(lists.AnaList.Count());
  }
  std::remove(path.c_str());
}

}  // namespace

BENCHMARK(BM_SessionCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionReadAndRestore)->Unit(benchmark::kMillisecond);
