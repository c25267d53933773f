// SPDX-License-Identifier: MIT
// robots.txt matching against hostile input: a 64 KB path against 500 KiB
// of rules. Arg 0: one rule of many stars ("/*a*a...*b$"); arg 1: many
// short wildcard rules that each scan the whole path.

#include <benchmark/benchmark.h>

#include <string>

#include "polite/RobotsRules.h"
#include "polite/ServerGate.h"

namespace {

void BM_RobotsHostileMatch(benchmark::State& state) {
  std::string robots = "User-agent: *\nDisallow: /";
  if (state.range(0) == 0) {
    while (robots.size() < (500 << 10) - 4) robots += "*a";
    robots += "*b$\n";
  } else {
    robots = "User-agent: *\n";
    for (int i = 0; robots.size() < (500 << 10) - 32; ++i)
      robots += "Disallow: /*" + std::to_string(i) + "b\n";
  }
  const auto rules = tramo::crawl::RobotsRules::Parse(robots, tramo::crawl::kProductName);
  const std::string path = "/" + std::string(64 << 10, 'a');
  for (auto _ : state) benchmark::DoNotOptimize(rules.Allowed(path));
}
BENCHMARK(BM_RobotsHostileMatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
