#!/usr/bin/env bash
# Builds maptags for 64-bit Windows with Debian's MinGW-w64 and tests it under Wine:
#   scripts/windows.sh [build-folder] [ctest arguments...]
# 1. the toolchain: Qt and libxml2 for Windows, built once into ~/.cache/maptags
#    (scripts/windows-toolchain.sh);
# 2. the Windows build and its tests, run by ctest under Wine in a prefix of its own;
# 3. the same edits with the Linux and the Windows maptags-cli, every byte compared
#    (scripts/windows-compare.sh; the Linux build in build/ is made when missing);
# 4. the installer and the portable zip, installed silently under Wine, run and uninstalled
#    (scripts/windows-installer.sh).
# With ctest arguments only the tests run, filtered by them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-win64}"
shift || true
only_tests=$#

"$root/scripts/deps.sh"
prefix="$("$root/scripts/windows-toolchain.sh" | tail -1)"

launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
echo "== Windows build: $build"
cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DMAPTAGS_WIN64_PREFIX="$prefix" \
    -DMAPTAGS_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"

# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh" "$prefix"

echo "== Tests under Wine: $build"
# A test that hangs under Wine fails after five minutes rather than holding the run.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 "$@"
[ "$only_tests" -eq 0 ] || exit 0

echo "== The same edits on Linux and on Windows"
linux_cli="$root/build/cli/maptags-cli"
if [ ! -x "$linux_cli" ]; then
    "$root/scripts/build.sh" "$root/build" --target maptags_cli
fi
"$root/scripts/windows-compare.sh" "$linux_cli" "$build/cli/maptags-cli.exe"

echo "== The installer under Wine"
"$root/scripts/windows-installer.sh" "$build"
