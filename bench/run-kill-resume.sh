#!/usr/bin/env bash
# Kill and resume (Release build): the depth-4 crawl of the generated site
# with --session, killed at a random moment by SIGINT, SIGTERM or SIGKILL,
# then resumed (and maybe killed again) until it ends; its analysis and
# next-level lists compared with an uninterrupted crawl's. Prints the lost
# and extra entries per cycle and in all. CYCLES (default 50) cycles;
# DELAY (default 0.005) seconds added to every response.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/nginx-site.sh
prepare_site_bench libnginx-mod-http-echo
start_nginx "${DELAY:-0.005}"
url="http://127.0.0.1:$port/index.html"
"$cli" -q -l 4 -o "$work/ref.txt" --next "$work/ref-next.txt" "$url"
sort "$work/ref.txt" >"$work/ref.sorted"
sort "$work/ref-next.txt" >"$work/ref-next.sorted"
echo "uninterrupted: $(wc -l <"$work/ref.sorted") in the analysis list, $(wc -l <"$work/ref-next.sorted") next"

signals=(INT TERM KILL)
lost_all=0
extra_all=0
kills=0
cycles=${CYCLES:-50}
for cycle in $(seq 1 "$cycles"); do
  session="$work/s$cycle.session"
  rm -f "$session"
  # The first run, then resumes, each killed with a chance of one in two.
  args=(-q -l 4 --session "$session" "$url")
  for attempt in $(seq 1 20); do
    "$cli" "${args[@]}" -o "$work/out.txt" --next "$work/next.txt" &
    pid=$!
    if (( RANDOM % 2 == 0 )); then
      sleep "0.$(printf '%03d' $(( RANDOM % 400 )))"
      signal=${signals[$(( RANDOM % 3 ))]}
      kill -s "$signal" "$pid" 2>/dev/null && kills=$(( kills + 1 )) || true
    fi
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] && break
    # Killed before its first save: start again; else go on from the file.
    if [ -f "$session" ]; then args=(-q --resume "$session" --session "$session"); fi
  done
  lost=$(sort "$work/out.txt" | comm -23 "$work/ref.sorted" - | wc -l)
  extra=$(sort "$work/out.txt" | comm -13 "$work/ref.sorted" - | wc -l)
  next_lost=$(sort "$work/next.txt" | comm -23 "$work/ref-next.sorted" - | wc -l)
  lost_all=$(( lost_all + lost + next_lost ))
  extra_all=$(( extra_all + extra ))
  [ $(( lost + next_lost + extra )) -eq 0 ] || echo "cycle $cycle: lost $lost, next lost $next_lost, extra $extra"
done
echo "$cycles cycles, $kills kills: $lost_all lost entries, $extra_all extra"
