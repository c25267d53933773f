#!/usr/bin/env bash
# Installs what is missing, builds three trees and runs every test:
#   build/normal  warnings as errors
#   build/asan    AddressSanitizer + UndefinedBehaviorSanitizer
#   build/tsan    ThreadSanitizer (the core; Qt is not instrumented)
# plus a bounded libFuzzer run, the one-way include check, the format check,
# and the Debian package (made, installed, checked, removed: package-check.sh).
# Exits non-zero if anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1

# Every core by default; JOBS=1 (or any number) limits the builds and tests.
jobs=${JOBS:-$(nproc)}
status=0
bash scripts/check-layers.sh || status=1
bash scripts/check-format.sh || status=1
configure_and_build() {  # dir, cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DTRAMO_WERROR=ON -DBUILD_TESTING=ON "$@" >/dev/null &&
    cmake --build "$dir" -j "$jobs" || status=1
}

configure_and_build build/normal -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAMO_BENCH=ON
configure_and_build build/asan -DCMAKE_BUILD_TYPE=Debug -DTRAMO_SANITIZE=address,undefined -DTRAMO_BENCH=OFF
configure_and_build build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAMO_SANITIZE=thread -DTRAMO_WITH_QT=OFF -DTRAMO_BENCH=OFF
if [ -f fuzz/run.sh ]; then bash fuzz/run.sh "${FUZZ_SECONDS:-60}" || status=1; fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
export QT_QPA_PLATFORM=offscreen
for dir in build/normal build/asan build/tsan; do
  echo "== ctest $dir"
  (cd "$dir" && ctest -j "$jobs" --output-on-failure) || status=1
done
bash scripts/package-check.sh || status=1
exit $status
