// SPDX-License-Identifier: MIT
// How fast tramo-cli ends on Ctrl-C when the crawl is stuck where a user
// cannot see: five fetches waiting on a name server that never answers,
// and the analysis of a 62 MB page of distinct links. Prints the time from
// SIGINT to the end of the process for each run, and the median.
//
// Usage: tramo_shutdown_bench PATH-TO-tramo-cli [runs]

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "http/ScriptedServer.h"
#include "support/ExternalServer.h"
#include "support/NameServer.h"
#include "support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tramo;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Runs tramo-cli, sends SIGINT once `ready` returns, and gives ms from the signal to the end.
template <typename Ready>
double InterruptedRun(const std::vector<std::string>& args, Ready ready) {
  std::atomic<pid_t> child{-1};
  Clock::time_point interrupted;
  std::thread interrupter([&] {
    while (child.load() < 0) std::this_thread::yield();
    ready();
    interrupted = Clock::now();
    ::kill(child.load(), SIGINT);
  });
  testing::RunProgram(args, [&](pid_t pid) { child = pid; });
  const Clock::time_point ended = Clock::now();
  interrupter.join();
  return std::chrono::duration<double, std::milli>(ended - interrupted).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH-TO-tramo-cli [runs]\n", argv[0]);
    return 2;
  }
  const std::string cli = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  // Five pages on five names that the silent name server never resolves.
  std::vector<double> lookup;
  for (int run = 0; run < runs; ++run) {
    testing::NameServer names(testing::NameServer::Mode::kSilent);
    testing::NameServerOverride use(names.Address());
    std::string start = "HTTP/1.0 200 OK\r\n\r\n";
    for (int n = 1; n <= 5; ++n)
      start += "<a href='http://host" + std::to_string(n) + ".test/p.html'>";
    http::testing::ScriptedServer server({http::testing::Reply(start)});
    lookup.push_back(InterruptedRun({cli, "-q", "-l", "2", server.base() + "/index.html"},
                                    [&] { names.WaitQueries(5); }));
  }
  std::printf("Ctrl-C with five lookups stuck on a silent name server: median %.1f ms (",
              Median(lookup));
  for (const double ms : lookup) std::printf(" %.1f", ms);
  std::printf(" )\n");

  // A 62 MB page of distinct links, analysed from a file.
  testing::TempDir dir;
  std::string page;
  page.reserve(62u << 20);
  for (long i = 0; page.size() < (62u << 20); ++i)
    page += "<a href=p" + std::to_string(i) + ".html>";
  dir.Write("big.html", page);
  std::vector<double> analysis;
  for (int run = 0; run < runs; ++run) {
    analysis.push_back(
        InterruptedRun({cli, "-q", "--page", dir.path() + "/big.html", "--page-url",
                        "http://h/index.html", "--next", dir.path() + "/next.txt"},
                       [] { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); }));
  }
  std::printf("Ctrl-C during the analysis of a 62 MB page of distinct links: median %.1f ms (",
              Median(analysis));
  for (const double ms : analysis) std::printf(" %.1f", ms);
  std::printf(" )\n");
  return 0;
}
