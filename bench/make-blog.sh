#!/usr/bin/env bash
# Writes a site of today's shape into DIR: the front page links 50 listing
# pages (/page/N/), each listing links 20 posts with clean addresses
# (/blog/post-N/), and every post shows a picture with a query
# (/img/post-N.jpg?ver=2), a .webp picture, and a picture known only by its
# type (/media/N, image/jpeg, 100 KB), and links a query page (/?p=N).
# With the option for today's addresses, depth 4 reaches every post and
# lists every picture; without it, depth 4 fetches the front page alone.
set -euo pipefail
dir=$1
mkdir -p "$dir/img" "$dir/media"
text="<p>A post of today's shape: a clean address, pictures with queries and types.</p>"
head -c 100000 /dev/zero | tr '\0' 'J' >"$dir/media/.picture"
{
  echo "<html><body><h1>Blog</h1>"
  for n in $(seq 1 50); do echo "<a href=\"/page/$n/\">page $n</a>"; done
  echo "</body></html>"
} >"$dir/index.html"
for n in $(seq 1 50); do
  mkdir -p "$dir/page/$n"
  {
    echo "<html><body>"
    for k in $(seq 1 20); do
      post=$(( (n - 1) * 20 + k ))
      echo "<a href=\"/blog/post-$post/\">post $post</a> $text"
    done
    echo "<a href=\"/\">top</a></body></html>"
  } >"$dir/page/$n/index.html"
done
for post in $(seq 1 1000); do
  mkdir -p "$dir/blog/post-$post"
  cat >"$dir/blog/post-$post/index.html" <<HTML
<html><body><h1>Post $post</h1>$text
<img src="/img/post-$post.jpg?ver=2"><img src="/img/post-$post.webp">
<a href="/media/$post">full size</a> <a href="/?p=$post">short link</a>
<a href="/">top</a></body></html>
HTML
  echo "jpeg" >"$dir/img/post-$post.jpg"
  echo "webp" >"$dir/img/post-$post.webp"
  ln "$dir/media/.picture" "$dir/media/$post"
done
