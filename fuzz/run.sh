#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan + UBSan) and runs each for a
# bounded time over a copy of its saved corpus: the page analysis, the
# browser session readers and the chunked decoder. New crashes fail the run;
# the input is left in build/fuzz/ to be added to fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRAMO_FUZZ=ON -DTRAMO_SANITIZE=address,undefined -DTRAMO_WITH_QT=ON -DTRAMO_BENCH=OFF \
  -DTRAMO_WERROR=ON >/dev/null
cmake --build build/fuzz --target fuzz_analysis fuzz_browser fuzz_chunked
for target in analysis browser chunked; do
  work=build/fuzz/corpus-$target
  mkdir -p "$work"
  cp -n fuzz/corpus/$target/* "$work"/ 2>/dev/null || true
  (cd build/fuzz && ./fuzz/fuzz_$target -max_total_time="$seconds" -max_len=16384 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 corpus-$target 2>&1 | tail -n 12)
done
