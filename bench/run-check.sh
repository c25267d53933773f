#!/usr/bin/env bash
# The check before download (Release build), against the generated site on
# nginx: tramo-cli --check-list over 1,000 addresses with 20 ms added per
# response (five at a time, so 4 s is the limit), and its peak RSS over
# 20,000 addresses without the delay. With SHOTS=DIR, the window's check
# window is also saved as pictures while it runs and when it is done.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/nginx-site.sh
prepare_site_bench libnginx-mod-http-echo time
base="http://127.0.0.1:$port"
(cd "$work/site" && find . -type f -name '*.html' | sort | sed "s|^\./|$base/|") >"$work/pages.txt"
head -n 1000 "$work/pages.txt" >"$work/1000.txt"
for i in $(seq 0 19999); do echo "$base/p$((i % 1000)).html?$i"; done >"$work/20000.txt"

start_nginx 0.02
echo "== 1,000 addresses, 20 ms per response"
for run in 1 2 3; do
  /usr/bin/time -f "run $run: wall %e s  peak RSS %M KB" "$cli" -q --check-list "$work/1000.txt" \
    --tsv "$work/check.tsv" 2>&1 | tail -n 1
done
awk -F'\t' 'NR > 1 { n[$4]++ } END { for (s in n) printf "  status %s: %d\n", s, n[s] }' "$work/check.tsv"

start_nginx 0
echo "== 20,000 addresses, no added latency"
/usr/bin/time -f "tramo-cli: wall %e s  peak RSS %M KB" "$cli" -q --check-list "$work/20000.txt" 2>&1 | tail -n 1
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRAMO_BENCH=ON >/dev/null
cmake --build build/bench --target tramo_window_bench >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} XDG_CONFIG_HOME=$work/config \
  build/bench/bench/tramo_window_bench check "$work/20000.txt" | sed 's/^/the window: /'

if [ -n "${SHOTS:-}" ] && [ -x build/bench/bench/tramo_window_bench ]; then
  start_nginx 0.05
  mkdir -p "$SHOTS"
  { (cd "$work/site" && find . -type f -name '*.jpg' | sort | sed -n "1,40s|^\./|$base/|p")
    head -n 3 "$work/pages.txt"; echo "$base/img/missing.jpg"; echo "$base/img/gone.png"; } >"$work/shot.txt"
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} XDG_CONFIG_HOME=$work/config \
    build/bench/bench/tramo_window_bench check "$work/shot.txt" "$SHOTS"
fi
