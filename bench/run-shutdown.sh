#!/usr/bin/env bash
# Time from Ctrl-C to the end of tramo-cli (Release build) with five fetches
# stuck in a lookup against a silent name server, and during the analysis of
# a 62 MB page of distinct links. Runs: first argument (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRAMO_BENCH=ON >/dev/null
cmake --build build/bench --target tramo-cli tramo_shutdown_bench >/dev/null
build/bench/bench/tramo_shutdown_bench build/bench/src/tramo-cli "${1:-5}"
