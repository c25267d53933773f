# Sourced by the crawl benchmarks, from the top of the checkout.
#
# start_nginx DELAY serves $work/site on 127.0.0.1:$port, with DELAY seconds
# added to every response (nginx's echo_sleep; 0 for none), its access log in
# $work/access.log. Restarts a server it started before. Needs $work and $port
# set. With $tls_cert and $tls_key set it speaks TLS, and $tls_resume (default
# on) says whether it lets clients resume their sessions.

# install_bench_packages PACKAGE...: the project's packages, then these.
install_bench_packages() {
  bash scripts/install-deps.sh
  local p sudo
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
      $sudo apt-get update -qq
      DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$p" >/dev/null
    fi
  done
}

# prepare_site_bench PACKAGE...: installs what the benchmark needs, builds a
# release tramo-cli ($cli), generates the site in a fresh $work (removed on
# exit, with its server) and picks $port.
prepare_site_bench() {
  install_bench_packages "$@"
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRAMO_BENCH=OFF >/dev/null
  cmake --build build/release --target tramo-cli >/dev/null
  cli=$PWD/build/release/src/tramo-cli
  work=$(mktemp -d)
  trap 'kill $(cat "$work/nginx.pid" 2>/dev/null) 2>/dev/null || true; rm -rf "$work"' EXIT
  bash bench/make-site.sh "$work/site"
  port=$(( 20000 + RANDOM % 20000 ))
}

# make_certificates: a certificate authority ($work/ca.crt) and a server
# certificate for 127.0.0.1 ($work/server.crt, .key), as a private site would
# have, made with the openssl command.
make_certificates() {
  local ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  openssl req -x509 "${ec[@]}" -keyout "$work/ca.key" -out "$work/ca.crt" -days 2 \
    -subj "/CN=Bench CA" 2>/dev/null
  openssl req "${ec[@]}" -keyout "$work/server.key" -out "$work/server.csr" \
    -subj "/CN=127.0.0.1" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' >"$work/server.ext"
  openssl x509 -req -in "$work/server.csr" -CA "$work/ca.crt" -CAkey "$work/ca.key" \
    -CAcreateserial -out "$work/server.crt" -days 2 -extfile "$work/server.ext" 2>/dev/null
}

start_nginx() {
  local delay=$1 location
  if [ "$delay" = 0 ]; then
    location="location / { }"
  else
    location="location / { echo_sleep $delay; echo_exec @file; } location @file { }"
  fi
  local listen="listen 127.0.0.1:$port;"
  if [ -n "${tls_cert:-}" ]; then
    listen="listen 127.0.0.1:$port ssl; ssl_certificate $tls_cert; ssl_certificate_key $tls_key;"
    if [ "${tls_resume:-on}" = on ]; then
      listen+=" ssl_session_cache shared:bench:4m; ssl_session_tickets on;"
    else
      listen+=" ssl_session_cache off; ssl_session_tickets off;"
    fi
  fi
  [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null && sleep 0.5
  : >"$work/access.log"
  : >"$work/sent.log"
  cat >"$work/nginx.conf" <<CONF
load_module /usr/lib/nginx/modules/ngx_http_echo_module.so;
daemon on; worker_processes 1; pid $work/nginx.pid; error_log $work/error.log;
$( [ "$(id -u)" -eq 0 ] && echo "user root;" )
events { worker_connections 1024; }
http {
  access_log $work/access.log;
  client_body_temp_path $work/body; proxy_temp_path $work/proxy; fastcgi_temp_path $work/fcgi;
  uwsgi_temp_path $work/uwsgi; scgi_temp_path $work/scgi;
  types { text/html html; image/jpeg jpg; image/webp webp; application/xml xml; }
  log_format sent '\$request_uri \$status \$body_bytes_sent';
  access_log $work/sent.log sent;
  server { $listen root $work/site; ${extra_locations:-} $location }
}
CONF
  nginx -p "$work" -e "$work/error.log" -c "$work/nginx.conf"
  for _ in $(seq 50); do (echo >/dev/tcp/127.0.0.1/$port) 2>/dev/null && return; sleep 0.1; done
  echo "nginx did not start" >&2; exit 1
}

# measure LABEL REPETITIONS COMMAND...: runs COMMAND that many times under one
# clock and prints requests (from the access log), wall, CPU and context
# switches per request and peak RSS.
measure() {
  local label=$1 reps=$2; shift 2
  : >"$work/access.log"
  # Several runs under one clock: CPU times come in hundredths of a second.
  /usr/bin/time -f "%e %U %S %M %w %c" -o "$work/time" \
    bash -c 'for _ in $(seq '"$reps"'); do "$@" >/dev/null 2>&1 || true; done' run "$@"
  sleep 0.2
  local requests; requests=$(wc -l <"$work/access.log")
  read -r wall user sys rss vcsw icsw < <(tail -n 1 "$work/time")
  awk -v l="$label" -v n="$reps" -v r="$requests" -v w="$wall" -v u="$user" -v s="$sys" -v m="$rss" \
      -v c="$((vcsw + icsw))" 'BEGIN {
    cpu = (u + s) / n; r = r / n; w = w / n;
    printf "%-34s requests %5d  wall %7.2f s  req/s %7.1f  cpu/request %7.1f us  switches/request %5.2f  peak RSS %6.1f MB\n",
           l, r, w, (w > 0 ? r / w : 0), (r > 0 ? cpu * 1e6 / r : 0), (r > 0 ? c / n / r : 0), m / 1024 }'
}
