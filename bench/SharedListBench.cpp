// SPDX-License-Identifier: MIT
// A sorted add with its duplicate find, on an analysis list of 20,001 lines.

#include <benchmark/benchmark.h>

#include <random>

#include "crawl/SharedList.h"

namespace {

std::string RandomAddress(std::mt19937& random) {
  return "http://host" + std::to_string(random() % 100) + "/dir/" + std::to_string(random()) +
         ".jpg";
}

// Adds new addresses to a list of 20,001 lines with `add`, setting the list
// back whenever it has grown by a thousand.
template <typename Add>
void AddAt20001(benchmark::State& state, Add add) {
  std::mt19937 random(42);
  tramo::crawl::SharedList base;
  while (base.Count() < 20001) base.Add(RandomAddress(random));
  std::vector<std::string> fresh(4096);
  for (auto& line : fresh) line = RandomAddress(random);
  tramo::crawl::SharedList list;
  list.Assign(base);
  size_t next = 0;
  for (auto _ : state) {
    add(list, fresh[next++ % fresh.size()]);
    if (list.Count() > 21000) {
      state.PauseTiming();
      list.Assign(base);
      state.ResumeTiming();
    }
  }
}

void BM_SharedList_FindAndAddAt20001(benchmark::State& state) {
  AddAt20001(state, [](tramo::crawl::SharedList& list, const std::string& line) {
    if (list.Find(line) == -1) list.Add(line);
  });
}
BENCHMARK(BM_SharedList_FindAndAddAt20001);

// The crawl's path: one search for the duplicate test and the sorted place.
void BM_SharedList_AddIfAbsentAt20001(benchmark::State& state) {
  AddAt20001(state, [](tramo::crawl::SharedList& list, const std::string& line) {
    list.AddIfAbsent(line);
  });
}
BENCHMARK(BM_SharedList_AddIfAbsentAt20001);

void BM_SharedList_FindDuplicateAt20001(benchmark::State& state) {
  std::mt19937 random(7);
  tramo::crawl::SharedList list;
  while (list.Count() < 20001) list.Add(RandomAddress(random));
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(list.Find(list.Line(i)));
    i = (i + 7919) % 20001;
  }
}
BENCHMARK(BM_SharedList_FindDuplicateAt20001);

}  // namespace
