#!/usr/bin/env bash
# Builds maptags in Release and makes its Debian package: scripts/package.sh [output-folder]
# The package lands in the output folder (default: build-package/) as maptags_<version>_<arch>.deb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-package"
out="${1:-$build}"
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DMAPTAGS_BUILD_TESTS=OFF \
    -DMAPTAGS_BUILD_BENCH=OFF
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
ls "$out"/maptags_*.deb
