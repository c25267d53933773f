#!/usr/bin/env bash
# Kept connections on a network with delays: the generated 993-page site,
# depth 3, with 20 ms added to every response (nginx's echo_sleep) and 20 ms
# more to every new connection (bench/delay-proxy.py, 40 ms over TLS for the
# handshake's extra round trip), tramo-cli with and without --keep-alive,
# plain and TLS, beside wget2 with five connections. Then without any delay,
# the CPU per request of each. Requests from nginx's access log.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/nginx-site.sh
prepare_site_bench wget2 libnginx-mod-http-echo time openssl python3

make_certificates

front=$(( port + 1 ))
start_proxy() {  # delay
  [ -n "${proxy_pid:-}" ] && kill "$proxy_pid" 2>/dev/null && wait "$proxy_pid" 2>/dev/null || true
  python3 bench/delay-proxy.py "$front" "$port" "$1" &
  proxy_pid=$!
  trap 'kill $proxy_pid 2>/dev/null; kill $(cat "$work/nginx.pid" 2>/dev/null) 2>/dev/null || true; rm -rf "$work"' EXIT
  for _ in $(seq 50); do (echo >/dev/tcp/127.0.0.1/$front) 2>/dev/null && return; sleep 0.1; done
}

for scheme in http https; do
  if [ "$scheme" = https ]; then
    tls_cert=$work/server.crt tls_key=$work/server.key start_nginx 0.02
    start_proxy 0.04
    tls=(--https --ca-file "$work/ca.crt")
    wtls=(--ca-certificate="$work/ca.crt")
  else
    start_nginx 0.02
    start_proxy 0.02
    tls=()
    wtls=()
  fi
  url="$scheme://127.0.0.1:$front/index.html"
  echo "== $scheme, 20 ms per response, $([ $scheme = https ] && echo 40 || echo 20) ms per new connection"
  measure "tramo-cli" 1 "$cli" -q -l 3 "${tls[@]}" "$url"
  measure "tramo-cli --keep-alive" 1 "$cli" -q -l 3 --keep-alive "${tls[@]}" "$url"
  measure "wget2 --max-threads=5" 1 wget2 -q -r -l 3 --max-threads=5 --no-robots -A html \
    "${wtls[@]}" -P "$work/wget2" "$url"
done

unset tls_cert tls_key
start_nginx 0
echo "== without delay, plain: CPU per request"
url="http://127.0.0.1:$port/index.html"
measure "tramo-cli" 10 "$cli" -q -l 3 "$url"
measure "tramo-cli --keep-alive" 10 "$cli" -q -l 3 --keep-alive "$url"
measure "wget2 --max-threads=5" 3 wget2 -q -r -l 3 --max-threads=5 --no-robots -A html \
  -P "$work/wget2" "$url"
