#!/usr/bin/env bash
# Includes run one way:
#   platform <- http <- analysis <- polite <- crawl <- files <- check <- ui, cli
# (polite: the gate per server and robots.txt; crawl: the engine; files: the
# file formats; check: the check before download). The front ends ui and
# cli never include each other, and the core never includes a Qt header.
# Prints each offending line and exits 1 when there is one.
set -uo pipefail
cd "$(dirname "$0")/.."

status=0
check() {  # message, pattern, folders...
  local message=$1 pattern=$2; shift 2
  local hits
  hits=$(grep -rnE "$pattern" "$@" 2>/dev/null)
  if [ -n "$hits" ]; then
    echo "layer check: $message" >&2
    printf '%s\n' "$hits" | sed 's/^/  /' >&2
    status=1
  fi
}

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*'
layers=(platform http analysis polite crawl files check)
fronts="ui|cli|app"
for i in "${!layers[@]}"; do
  above=("${layers[@]:$((i + 1))}")
  pattern=$(IFS='|'; echo "${above[*]}${above[*]:+|}$fronts")
  check "${layers[$i]} includes a layer above it" "$include\"($pattern)/" "src/${layers[$i]}"
done
check "ui includes the command-line front end" "$include\"(cli|app)/" src/ui
check "cli includes the window" "$include\"(ui|app)/" src/cli
core=()
for layer in "${layers[@]}"; do core+=("src/$layer"); done
check "the core includes Qt" "$include[<\"](Q[A-Za-z]|qt)" "${core[@]}"
[ $status -eq 0 ] && echo "layer check: includes run one way"
exit $status
