#!/usr/bin/env bash
# In-process benchmarks of the core (Release build). Installs the real HTML
# the page-scan benchmark reads: the Debian reference, as shipped by Debian.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if ! dpkg-query -W -f='${Status}' debian-reference-en 2>/dev/null | grep -q 'install ok installed'; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq debian-reference-en >/dev/null
fi
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRAMO_BENCH=ON >/dev/null
cmake --build build/bench --target tramo_bench
export TRAMO_BENCH_HTML=${TRAMO_BENCH_HTML:-/usr/share/debian-reference:/usr/share/doc}
QT_QPA_PLATFORM=offscreen build/bench/bench/tramo_bench "$@"
