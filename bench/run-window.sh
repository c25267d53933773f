#!/usr/bin/env bash
# The window as a user meets it (Release build, offscreen platform):
#   - time from process start to the window shown (median of 10);
#   - the same depth-3 crawl of the generated 993-page site on nginx from
#     the window and by tramo-cli, side by side, without and with 20 ms
#     added per response;
#   - the event loop's longest stall and the peak RSS while a crawl files
#     20,000 links from one page;
#   - the same crawl with 100,000 forbidden entries (none of which matches)
#     in both programs, beside the crawl without them;
#   - search-delete, copy all, paste, save and open over 20,001 lines.
# The window's lines also give its longest UI task (the GUI thread's own
# clock) and the synchronised calls that waited for it, per page.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/nginx-site.sh
install_bench_packages libnginx-mod-http-echo
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRAMO_BENCH=ON >/dev/null
cmake --build build/bench --target tramo-cli tramo_window_bench >/dev/null
cli=$PWD/build/bench/src/tramo-cli
win=$PWD/build/bench/bench/tramo_window_bench
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config
trap 'kill $(cat "$work/nginx.pid" 2>/dev/null) 2>/dev/null || true; rm -rf "$work"' EXIT
bash bench/make-site.sh "$work/site"
{
  echo "<html><body>"
  for i in $(seq 0 19999); do echo "<img src=\"big/p$i.jpg\">"; done
  echo "</body></html>"
} >"$work/site/big.html"
port=$(( 20000 + RANDOM % 20000 ))

now_ns() { python3 -c 'import time; print(time.monotonic_ns())' 2>/dev/null || date +%s%N; }

echo "== start-up to window shown (ms)"
times=()
for _ in $(seq 10); do
  times+=("$(TRAMO_BENCH_T0=$(now_ns) "$win" startup)")
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { printf "median %.1f ms  (min %.1f, max %.1f)\n", v[int((NR + 1) / 2)], v[1], v[NR] }'

for delay in 0 0.02; do
  start_nginx "$delay"
  echo "== depth-3 crawl of the 993-page site, added latency ${delay}s"
  url="http://127.0.0.1:$port/index.html"
  for run in 1 2 3; do
    start=$(date +%s%N); "$cli" -q -l 3 "$url" >/dev/null; cli_ms=$(( ($(date +%s%N) - start) / 1000000 ))
    win_line=$("$win" crawl "$url" 3)
    win_ms=$(echo "$win_line" | awk '{ print $2 }')
    awk -v r="$run" -v c="$cli_ms" -v w="$win_ms" -v l="$win_line" 'BEGIN {
      printf "run %d: tramo-cli %5d ms  window %5d ms  ratio %.2f   (window: %s)\n", r, c, w, (c > 0 ? w / c : 0), l }'
  done
done

start_nginx 0
echo "== depth-3 crawl, no added latency, with and without 100,000 forbidden entries"
url="http://127.0.0.1:$port/index.html"
mkdir -p "$work/forbid/tramo"
seq 1 100000 | awk '{ printf "http://nowhere.invalid/%d/\r\n", $1 }' >"$work/forbid/tramo/systemUnLink.ini"
for run in 1 2 3; do
  start=$(date +%s%N); "$cli" -q -l 3 "$url" >/dev/null; plain=$(( ($(date +%s%N) - start) / 1000000 ))
  start=$(date +%s%N); "$cli" -q -l 3 -f "$work/forbid/tramo/systemUnLink.ini" "$url" >/dev/null
  forbid=$(( ($(date +%s%N) - start) / 1000000 ))
  win_plain=$("$win" crawl "$url" 3 | awk '{ print $2 }')
  win_forbid=$(XDG_CONFIG_HOME=$work/forbid "$win" crawl "$url" 3 | awk '{ print $2 }')
  awk -v r="$run" -v a="$plain" -v b="$forbid" -v c="$win_plain" -v d="$win_forbid" 'BEGIN {
    printf "run %d: tramo-cli %5d ms, with the list %5d ms (%.2f)   window %5d ms, with the list %5d ms (%.2f)\n",
      r, a, b, (a > 0 ? b / a : 0), c, d, (c > 0 ? d / c : 0) }'
done

echo "== one page of 20,000 links, depth 1, from the window"
"$win" crawl "http://127.0.0.1:$port/big.html" 1

echo "== list commands over a 20,001-line analysis list"
mkdir -p "$work/lists"
"$win" lists "$work/lists"
