#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts Tramo's
# window. Without a display it says so and runs tramo-cli with the given
# arguments instead (--help without any).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTRAMO_BENCH=OFF >&2
# Ninja builds with every core; JOBS=1 (or any number) limits it.
cmake --build build/release ${JOBS:+-j "$JOBS"} >&2
exec build/release/src/tramo "$@"
