#!/usr/bin/env bash
# The politeness gate (Release build): the depth-3 crawl of the generated
# site with --wait 0.1 --per-host 1 against the ideal (requests x 0.1 s),
# and the same crawl with the options off, CPU and wall, for comparison.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/nginx-site.sh
prepare_site_bench libnginx-mod-http-echo time
start_nginx 0
url="http://127.0.0.1:$port/index.html"
for run in 1 2; do
  /usr/bin/time -f "options off: wall %e s  CPU %U+%S s" "$cli" -q -l 3 "$url" >/dev/null
done
: >"$work/access.log"
start=$(date +%s%N)
"$cli" -q -l 3 --wait 0.1 --per-host 1 "$url" >/dev/null
wall=$(( ($(date +%s%N) - start) / 1000000 ))
requests=$(wc -l <"$work/access.log")
awk -v w="$wall" -v r="$requests" 'BEGIN {
  ideal = r * 100; printf "--wait 0.1 --per-host 1: %d requests, wall %d ms, ideal %d ms, ratio %.3f\n", r, w, ideal, w / ideal }'
