#!/usr/bin/env bash
# A whole crawl, side by side with wget, on the same generated 993-page site
# served by nginx on loopback, depth 3: requests served (nginx access log),
# wall seconds, CPU seconds per request and peak RSS of each client. Then the
# same with 20 ms added to every response (nginx's echo_sleep). Context
# switches per request (voluntary and involuntary, from wait4) come with
# the CPU figures.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/nginx-site.sh
prepare_site_bench wget libnginx-mod-http-echo time

for delay in ${DELAYS:-0 0.02}; do
  start_nginx "$delay"
  echo "== site of 993 pages, depth 3, added latency ${delay}s"
  reps=1; [ "$delay" = 0 ] && reps=10
  measure "tramo-cli -l 3" "$reps" "$cli" -q -l 3 "http://127.0.0.1:$port/index.html"
  [ "$delay" = 0 ] && reps=3
  measure "wget --spider -r -l 3" "$reps" wget -q --spider -r -l 3 -e robots=off -P "$work/wget" \
    "http://127.0.0.1:$port/index.html"
done

start_nginx 0
echo "== the one lock of the list work, depth-3 crawl without latency"
TRAMO_LOCK_STATISTICS=1 "$cli" -q -l 3 "http://127.0.0.1:$port/index.html" 2>&1 >/dev/null | grep 'lock:'
