// SPDX-License-Identifier: MIT
// The page scan against the physical limit of a byte scanner: memchr for
// "<" over the same bytes, and a plain per-byte table loop. Two inputs:
// real documentation HTML (TRAMO_BENCH_HTML: directories, ':'-separated;
// default /usr/share/debian-reference) and a text-heavy synthetic page.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "analysis/LinkRouting.h"
#include "analysis/LinkScanner.h"
#include "analysis/ModernSources.h"
#include "crawl/CrawlLinkRouter.h"
#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"
#include "platform/LockedUiThread.h"

namespace {

// One input document: `url` is handed to the scanner as the page's own address, `text` is the
// whole file's bytes.
struct Page {
  std::string url;
  std::string text;
};

// Each ':'-separated entry is walked recursively. Any path containing ".htm" anywhere counts, so
// both .htm and .html files qualify. Every such file is read whole, in binary. The made-up address
// keeps only the file name, not its directory.
std::vector<Page> LoadRealPages() {
  const char* env = std::getenv("TRAMO_BENCH_HTML");
  std::stringstream dirs(env != nullptr ? env : "/usr/share/debian-reference");
  std::vector<Page> pages;
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      const auto& path = it->path();
      if (!it->is_regular_file() || path.string().find(".htm") == std::string::npos) continue;
      std::ifstream in(path, std::ios::binary);
      pages.push_back({"http://docs.example/" + path.filename().string(),
                       std::string(std::istreambuf_iterator<char>(in), {})});
    }
  }
  return pages;
}

// There are 40,000 lines of 16 words. Every 20th line adds a link, giving 2,000 links, but they
// cycle over page0..page499, so only 500 addresses are distinct. Every 33rd line adds an image (i
// = 0, 33, … 39996: 1,213 images), and every 5th line ends a paragraph.
std::vector<Page> SyntheticTextPage() {
  std::string text = "<html><head><title>t</title></head><body>\n";
  const char* words[] = {"the ", "crawl ", "proceeds ", "level ", "by ",    "level, ",
                         "and ", "every ", "address ",  "is ",    "filed. "};
  for (int i = 0; i < 40000; ++i) {
    // 7 and 11 share no factor, so one line visits all 11 words before repeating. For i = 0 the
    // indices run 0, 7, 3, 10, 6, 2, 9, 5, 1, 8, 4, then 0, 7, 3, 10, 6.
    for (int w = 0; w < 16; ++w) text += words[(i + w * 7) % 11];
    if (i % 20 == 0) text += "<a href=\"page" + std::to_string(i % 500) + ".html\">more</a> ";
    if (i % 33 == 0) text += "<img src='img/p" + std::to_string(i) + ".jpg' alt=''>";
    text += (i % 5 == 0) ? "</p>\n<p>" : "\n";
  }
  text += "</body></html>\n";
  return {{"http://site.example/dir/index.html", std::move(text)}};
}

// Both function-local statics are built on the first call, whichever corpus is asked for, and
// shared by every later benchmark. 0 selects the real pages; any other value selects the synthetic
// page.
const std::vector<Page>& Corpus(int which) {
  static const std::vector<Page> real = LoadRealPages();
  static const std::vector<Page> synthetic = SyntheticTextPage();
  return which == 0 ? real : synthetic;
}

int64_t Bytes(const std::vector<Page>& pages) {
  int64_t n = 0;
  for (const auto& page : pages) n += static_cast<int64_t>(page.text.size());
  return n;
}

// The label's KiB figure is truncated by integer division, so a 1,500-byte corpus shows as 1 KiB.
bool Prepare(benchmark::State& state, const std::vector<Page>& pages) {
  if (pages.empty()) {
    state.SkipWithError("no HTML found; set TRAMO_BENCH_HTML");
    return false;
  }
  state.SetLabel(std::to_string(Bytes(pages) / 1024) + " KiB in " + std::to_string(pages.size()) +
                 " pages");
  return true;
}

// Counts every '<' with the C library's memchr, the fastest byte search available, as a lower
// bound for the scanner.
void BM_MemchrLessThan(benchmark::State& state) {
  const auto& pages = Corpus(static_cast<int>(state.range(0)));
  if (!Prepare(state, pages)) return;
  for (auto _ : state) {
    int64_t found = 0;
    for (const auto& page : pages) {
      const char* p = page.text.data();
      const char* end = p + page.text.size();
      while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)))) !=
             nullptr) {
        ++found;
        // Step past the match so the next search starts after it; without this the loop would find
        // the same byte forever.
        ++p;
      }
    }
    // Keeps the count observable so the search loop cannot be removed.
    benchmark::DoNotOptimize(found);
  }
  // Throughput is iterations times corpus size, so the results read as bytes per second.
  state.SetBytesProcessed(state.iterations() * Bytes(pages));
}

void BM_PlainTableLoop(benchmark::State& state) {
  const auto& pages = Corpus(static_cast<int>(state.range(0)));
  if (!Prepare(state, pages)) return;
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[c] = static_cast<uint8_t>(std::isalnum(c) ? 1 : (c == '<') * 2);
  for (auto _ : state) {
    int64_t sum = 0;
    for (const auto& page : pages) {
      for (const char c : page.text) sum += table[static_cast<unsigned char>(c)];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * Bytes(pages));
}

// Sums the lengths of routed addresses so the scanner's output has an observable use, without
// resolving or filing anything.
class CountingRouter : public tramo::analysis::LinkRouter {
 public:
  void RouteLink(const std::string& address) override { bytes += address.size(); }
  size_t bytes = 0;
};

void BM_ScannerAlone(benchmark::State& state) {
  const auto& pages = Corpus(static_cast<int>(state.range(0)));
  if (!Prepare(state, pages)) return;
  CountingRouter router;
  // The scanner and router are built once, outside timing, and reused for every pass.
  // `router.bytes` keeps growing across iterations.
  tramo::analysis::LinkScanner scanner(router);
  for (auto _ : state) {
    for (const auto& page : pages) scanner.AnalysePage(page.url, page.text);
  }
  benchmark::DoNotOptimize(router.bytes);
  state.SetBytesProcessed(state.iterations() * Bytes(pages));
}

// The second pass for modern image sources alone (values counted, not resolved).
void BM_ModernSourcesAlone(benchmark::State& state) {
  const auto& pages = Corpus(static_cast<int>(state.range(0)));
  if (!Prepare(state, pages)) return;
  size_t bytes = 0;
  // The callback only adds up the length of each value found.
  const std::function<void(std::string_view)> take = [&bytes](std::string_view v) {
    bytes += v.size();
  };
  for (auto _ : state) {
    for (const auto& page : pages) tramo::analysis::ScanModernSources(page.text, take);
  }
  benchmark::DoNotOptimize(bytes);
  state.SetBytesProcessed(state.iterations() * Bytes(pages));
}

// Scan, resolve and file into real lists through the headless UI thread.
void BM_ScannerResolveRoute(benchmark::State& state) {
  const auto& pages = Corpus(static_cast<int>(state.range(0)));
  if (!Prepare(state, pages)) return;
  // Counts each routed link, then hands it on unchanged to the crawl's router.
  struct Routed : tramo::analysis::LinkRouter {
    explicit Routed(tramo::analysis::LinkRouter& to) : inner(to) {}
    void RouteLink(const std::string& address) override {
      ++links;
      inner.RouteLink(address);
    }
    tramo::analysis::LinkRouter& inner;
    int64_t links = 0;
  };
  int64_t links = 0;
  for (auto _ : state) {
    // A fresh crawl state per iteration means every pass files into empty lists, and building it
    // stays untimed. Its destruction at the end of the body falls inside the timed span.
    state.PauseTiming();
    tramo::crawl::Hensu hensu;
    hensu.ExtGifBmpPdf = 1;
    tramo::crawl::CrawlState lists;
    tramo::platform::LockedUiThread ui;
    tramo::crawl::NullCrawlView view;
    tramo::crawl::CrawlContext ctx{hensu, lists, ui, view};
    tramo::crawl::CrawlLinkRouter router(ctx);
    Routed counted(router);
    tramo::analysis::LinkScanner scanner(counted);
    state.ResumeTiming();
    for (const auto& page : pages) scanner.AnalysePage(page.url, page.text);
    // `links` adds up over all iterations. kIsRate divides it by the total time, giving links per
    // second.
    links += counted.links;
  }
  state.SetBytesProcessed(state.iterations() * Bytes(pages));
  state.counters["links_per_s"] =
      benchmark::Counter(static_cast<double>(links), benchmark::Counter::kIsRate);
}

// Argument 0: real documentation HTML; 1: synthetic text-heavy page.
BENCHMARK(BM_MemchrLessThan)->Arg(0)->Arg(1);
BENCHMARK(BM_PlainTableLoop)->Arg(0)->Arg(1);
BENCHMARK(BM_ScannerAlone)->Arg(0)->Arg(1);
BENCHMARK(BM_ModernSourcesAlone)->Arg(0)->Arg(1);
BENCHMARK(BM_ScannerResolveRoute)->Arg(0)->Arg(1);

}  // namespace
