#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts Tramo.
# Arguments go to the program: tramo-cli until the window lands.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRAMO_BENCH=OFF >&2
cmake --build build/release >&2
if [ $# -eq 0 ]; then set -- --help; fi
exec build/release/src/tramo-cli "$@"
