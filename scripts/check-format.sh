#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what .clang-format gives.
# Mend with: clang-format -i $(git ls-files '*.cpp' '*.h')
set -uo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null)
[ -n "$files" ] || files=$(find src tests bench fuzz -name '*.cpp' -o -name '*.h')
if clang-format --dry-run -Werror $files; then
  echo "format check: every file as .clang-format gives it"
else
  echo "format check: the files above need clang-format -i" >&2
  exit 1
fi
