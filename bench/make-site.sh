#!/usr/bin/env bash
# Writes a generated site of 993 pages into DIR: index.html links 32 pages,
# each of those links 30 more, and every page names three pictures and some
# text (the pictures exist, so no client meets an error). Depth 3 fetches all
# 993 pages; the third level links nothing new.
set -euo pipefail
dir=$1
mkdir -p "$dir/img"
text="<p>The crawl proceeds level by level, and every address is filed by its extension.</p>"
page() {  # name, links...
  local name=$1; shift
  {
    echo "<html><head><title>$name</title></head><body>"
    for i in 1 2 3; do
      echo "<img src=\"img/${name%.html}-$i.jpg\" alt=\"\">"
      echo "jpeg" >"$dir/img/${name%.html}-$i.jpg"
    done
    for link in "$@"; do echo "<a href=\"$link\">$link</a> $text"; done
    echo "<a href=\"index.html\">top</a></body></html>"
  } >"$dir/$name"
}
links=()
for i in $(seq 0 31); do links+=("l2-$i.html"); done
page index.html "${links[@]}"
for i in $(seq 0 31); do
  links=()
  for k in $(seq 0 29); do links+=("l3-$((i * 30 + k)).html"); done
  page "l2-$i.html" "${links[@]}"
done
for n in $(seq 0 959); do page "l3-$n.html"; done
