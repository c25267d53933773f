#!/usr/bin/env bash
# A whole crawl, side by side with wget, on the same generated 993-page site
# served by nginx on loopback, depth 3: requests served (nginx access log),
# wall seconds, CPU seconds per request and peak RSS of each client. Then the
# same with 20 ms added to every response (nginx's echo_sleep). Context
# switches per request (voluntary and involuntary, from wait4) come with
# the CPU figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
for p in wget libnginx-mod-http-echo time; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$p" >/dev/null
  fi
done
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRAMO_BENCH=OFF >/dev/null
cmake --build build/release --target tramo-cli >/dev/null
cli=$PWD/build/release/src/tramo-cli

work=$(mktemp -d)
trap 'kill $(cat "$work/nginx.pid" 2>/dev/null) 2>/dev/null || true; rm -rf "$work"' EXIT
bash bench/make-site.sh "$work/site"
port=$(( 20000 + RANDOM % 20000 ))

source bench/nginx-site.sh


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
