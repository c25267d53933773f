#!/usr/bin/env bash
# Today's addresses: a crawl of a generated blog of 1,000 posts with clean
# addresses (bench/make-blog.sh), depth 4, with --modern-urls, beside the
# default crawl of the generated 993-page site (bench/make-site.sh) and the
# blog without the option: requests, pages per second, CPU per request.
# Then the bytes of the 1,000 pictures known only by their type: what the
# crawl read of them (its per-page log) and what nginx had sent when the
# connection closed after the header.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/nginx-site.sh
prepare_site_bench libnginx-mod-http-echo time
bash bench/make-blog.sh "$work/blog"
mv "$work/site" "$work/classic" && mv "$work/blog" "$work/site"
# The pictures without an extension are JPEG.
extra_locations='location /media/ { default_type image/jpeg; }'

start_nginx 0
echo "== blog of 1,000 posts, depth 4"
measure "tramo-cli --modern-urls -l 4" 10 "$cli" -q --modern-urls -e jpg,.webp -l 4 \
  "http://127.0.0.1:$port/"
measure "tramo-cli -l 4 (option off)" 3 "$cli" -q -e jpg,.webp -l 4 "http://127.0.0.1:$port/"
"$cli" -q --modern-urls -e jpg,.webp -l 4 --log "$work/pages.log" "http://127.0.0.1:$port/" \
  >"$work/list"
echo "listed $(wc -l <"$work/list") addresses; pages by outcome:"
cut -f2 "$work/pages.log" | sort | uniq -c
awk -F'\t' '$2 == "file" { n++; b += $4 } END {
  printf "files known by type: %d, body bytes read: %d (%.1f each)\n", n, b, n ? b / n : 0 }' \
  "$work/pages.log"
awk '$1 ~ /^\/media\// { n++; b += $3 } END {
  printf "nginx sent of them before the close: %.1f KB each (of 100 KB)\n", n ? b / n / 1024 : 0 }' \
  "$work/sent.log"

mv "$work/site" "$work/blog" && mv "$work/classic" "$work/site"
extra_locations=''
start_nginx 0
echo "== the generated site of 993 pages, depth 3, default options"
measure "tramo-cli -l 3" 10 "$cli" -q -l 3 "http://127.0.0.1:$port/index.html"
measure "tramo-cli --modern-urls -l 3" 10 "$cli" -q --modern-urls -l 3 \
  "http://127.0.0.1:$port/index.html"
