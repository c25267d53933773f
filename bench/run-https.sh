#!/usr/bin/env bash
# The crawl over HTTPS, side by side with wget, on the generated 993-page
# site served by nginx with TLS on loopback (a certificate authority and a
# server certificate made here with the openssl command), depth 3: requests
# served (nginx access log), wall seconds, CPU per request, context switches
# per request and peak RSS of each client. tramo-cli opens one connection per
# request, so it runs twice: with the server resuming TLS sessions and with
# resumption refused, which shows what resumption saves. wget keeps one
# connection open. Then the same with 20 ms added to every response.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/nginx-site.sh
prepare_site_bench wget libnginx-mod-http-echo time openssl

make_certificates
tls_cert=$work/server.crt
tls_key=$work/server.key

start="https://127.0.0.1:$port/index.html"
for delay in ${DELAYS:-0 0.02}; do
  echo "== site of 993 pages over TLS, depth 3, added latency ${delay}s"
  reps=1; [ "$delay" = 0 ] && reps=5
  tls_resume=on start_nginx "$delay"
  measure "tramo-cli --https (resumed)" "$reps" "$cli" -q -l 3 --https --ca-file "$work/ca.crt" "$start"
  if [ "$delay" = 0 ]; then
    tls_resume=off start_nginx "$delay"
    measure "tramo-cli --https (full handshakes)" "$reps" "$cli" -q -l 3 --https \
      --ca-file "$work/ca.crt" "$start"
    tls_resume=on start_nginx "$delay"
    reps=3
  fi
  measure "wget --spider -r -l 3 (https)" "$reps" wget -q --spider -r -l 3 -e robots=off \
    --ca-certificate="$work/ca.crt" -P "$work/wget" "$start"
done
