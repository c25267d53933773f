#!/usr/bin/env bash
# Makes the Debian package and checks it as a user and a packager would:
# lintian finds no error (its warnings are printed), the AppStream metadata
# and the desktop entry are valid, apt installs it, tramo-cli says the
# project's version, the window starts and ends offscreen on SIGTERM, the man
# pages read; then apt removes it. Needs root (or sudo) for apt.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
deb=$(bash scripts/package.sh | tail -n 1)
version=$(sed -n 's/^project(tramo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
fail() { echo "package-check: $*" >&2; exit 1; }

echo "== lintian $(basename "$deb")"
lintian --fail-on error --display-level ">=warning" "$deb" || fail "lintian reports an error"
appstreamcli validate --no-net build/package/data/org.tramo.Tramo.metainfo.xml ||
  fail "the AppStream metadata is not valid"
# With a public address the metadata names the homepage and a screenshot: valid too.
cmake -S . -B build/metainfo -DTRAMO_WITH_QT=ON -DTRAMO_PUBLIC_URL=https://tramo.invalid \
  >/dev/null
appstreamcli validate --no-net build/metainfo/data/org.tramo.Tramo.metainfo.xml ||
  fail "the AppStream metadata with a screenshot is not valid"
desktop-file-validate data/org.tramo.Tramo.desktop || fail "the desktop entry is not valid"

echo "== apt install $(basename "$deb")"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null ||
  fail "apt cannot install the package"
trap '$sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tramo >/dev/null' EXIT
[ "$(/usr/bin/tramo-cli --version)" = "tramo-cli $version" ] ||
  fail "tramo-cli --version does not say $version"
man -l /usr/share/man/man1/tramo.1.gz >/dev/null 2>&1 || fail "tramo.1 does not read"
man -l /usr/share/man/man1/tramo-cli.1.gz >/dev/null 2>&1 || fail "tramo-cli.1 does not read"
home=$(mktemp -d)
XDG_CONFIG_HOME=$home QT_QPA_PLATFORM=offscreen /usr/bin/tramo &
pid=$!
sleep 2
kill -0 "$pid" 2>/dev/null || fail "the window did not stay up"
kill -TERM "$pid"
wait "$pid" || fail "the window did not end cleanly on SIGTERM (status $?)"
[ -f "$home/tramo/system/Tramo.ini" ] || fail "the window's close did not save its settings"
rm -rf "$home"

echo "== apt remove tramo"
trap - EXIT
$sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tramo >/dev/null ||
  fail "apt cannot remove the package"
[ ! -e /usr/bin/tramo-cli ] || fail "tramo-cli is still there after the removal"
echo "package-check: $(basename "$deb") installs, runs, passes lintian and is removed"
