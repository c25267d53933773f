// SPDX-License-Identifier: MIT
// The HTTP client over loopback against the scripted test server: MB/s of a
// 10 MiB body, and the client thread's CPU time per small GET (connect,
// request, 1 KiB response, close).

#include <benchmark/benchmark.h>

#include <ctime>

#include "http/HttpClient.h"
#include "http/ScriptedServer.h"

namespace {

using namespace tramo::http;
using namespace tramo::http::testing;

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_Http_Get10MiB(benchmark::State& state) {
  const std::string chunk(1 << 20, 'x');
  ScriptedServer server(
      {{ReadRequest(), Send("HTTP/1.0 200 OK\r\nContent-Length: 10485760\r\n\r\n"),
        RepeatSend(chunk, 10), Close()}});
  THttpClient http;
  http.TimeOut = 60000;
  for (auto _ : state) {
    http.Get(server.base() + "/big.bin");
    if (http.Body.size() != chunk.size() * 10) state.SkipWithError("short body");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(chunk.size() * 10));
}
BENCHMARK(BM_Http_Get10MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Http_SmallGet(benchmark::State& state) {
  ScriptedServer server(
      {Reply("HTTP/1.0 200 OK\r\nContent-Length: 1024\r\n\r\n" + std::string(1024, 'y'))});
  THttpClient http;
  http.TimeOut = 60000;
  double cpu = 0;
  for (auto _ : state) {
    const double before = ThreadCpuSeconds();
    http.Get(server.base() + "/small.html");
    cpu += ThreadCpuSeconds() - before;
  }
  state.counters["client_cpu_us"] = cpu * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Http_SmallGet)->UseRealTime();

}  // namespace
