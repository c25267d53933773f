#!/usr/bin/env bash
# Installs the Debian 12 packages a task needs; only what is missing is
# installed (root is needed for that; sudo otherwise).
#   install-deps.sh run      building and starting the programs
#   install-deps.sh package  that, and making the Debian package
#   install-deps.sh          everything: the tests, the benchmarks, the fuzzers
#                            and the package's checks too
set -euo pipefail

build=(build-essential cmake ninja-build pkg-config
       qt6-base-dev qt6-translations-l10n libc-ares-dev liblz4-dev libssl-dev fonts-noto-cjk)
package=(dpkg-dev file)
tests=(libgtest-dev libgmock-dev libbenchmark-dev
       clang clang-format libclang-rt-14-dev
       nginx-light tinyproxy openssl ca-certificates aria2 curl
       lintian appstream desktop-file-utils)

case ${1:-all} in
  run) packages=("${build[@]}") ;;
  package) packages=("${build[@]}" "${package[@]}") ;;
  all) packages=("${build[@]}" "${package[@]}" "${tests[@]}") ;;
  *) echo "usage: install-deps.sh [run|package]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Quiet when all goes well; apt's own words when it does not.
if ! $sudo apt-get update -qq >"$log" 2>&1 ||
   ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
       "${missing[@]}" >>"$log" 2>&1; then
  cat "$log" >&2
  echo "install-deps: apt-get could not install: ${missing[*]}" >&2
  exit 1
fi
