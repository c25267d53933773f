#!/usr/bin/env bash
# Includes run one way: platform <- http <- analysis <- crawl <- ui, cli.
# The core (platform, http, analysis, crawl) never includes a Qt header.
# Prints each offending line and exits 1 when there is one.
set -uo pipefail
cd "$(dirname "$0")/.."

status=0
check() {  # message, folders, pattern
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
check "platform includes a layer above it" "$include\"(http|analysis|crawl|ui|cli|app)/" src/platform
check "http includes a layer above it" "$include\"(analysis|crawl|ui|cli|app)/" src/http
check "analysis includes a layer above it" "$include\"(crawl|ui|cli|app)/" src/analysis
check "crawl includes a front end" "$include\"(ui|cli|app)/" src/crawl
check "the core includes Qt" "$include[<\"](Q[A-Za-z]|qt)" src/platform src/http src/analysis src/crawl
[ $status -eq 0 ] && echo "layer check: includes run one way"
exit $status
