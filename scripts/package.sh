#!/usr/bin/env bash
# Installs what is missing, builds a Release build into build/package with
# Debian's hardening flags, and makes the Debian package there with CPack:
# build/package/tramo_VERSION_ARCH.deb (its path is printed last).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DTRAMO_BENCH=OFF ${TRAMO_PUBLIC_URL:+-DTRAMO_PUBLIC_URL="$TRAMO_PUBLIC_URL"} >&2
# Ninja builds with every core; JOBS=1 (or any number) limits it.
cmake --build build/package ${JOBS:+-j "$JOBS"} >&2
rm -f build/package/tramo_*.deb
(cd build/package && cpack -G DEB >&2)
ls "$PWD"/build/package/tramo_*.deb
