#!/usr/bin/env bash
# Builds maptags for 64-bit Windows with Debian's MinGW-w64 and runs its tests under Wine:
#   scripts/windows.sh [build-folder] [ctest arguments...]
# The first run builds Qt and libxml2 for Windows into ~/.cache/maptags (scripts/windows-toolchain.sh)
# and makes a Wine prefix there; later runs reuse both.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-win64}"
shift || true

prefix="$("$root/scripts/windows-toolchain.sh" | tail -1)"

launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DMAPTAGS_WIN64_PREFIX="$prefix" \
    -DMAPTAGS_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"

# Wine: a prefix of its own, made on first use, as Windows 10 with a Cyrillic ANSI code page
# (1251, from the Russian locale) and the dialog fonts mapped to a sans-serif font Debian ships.
export WINEPREFIX="${MAPTAGS_WINEPREFIX:-$HOME/.cache/maptags/wine64}"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ru_RU.UTF-8 LC_ALL=
if [ ! -f "$WINEPREFIX/.maptags-ready" ]; then
    echo "== Making the Wine prefix $WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wine winecfg -v win10 >/dev/null 2>&1
    for font in "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma"; do
        wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
            /v "$font" /t REG_SZ /d "Liberation Sans" /f >/dev/null 2>&1
    done
    wineserver -w
    touch "$WINEPREFIX/.maptags-ready"
fi

# The DLLs the programs load: Qt and libxml2 from the toolchain, the MinGW runtime.
to_wine() { echo "Z:${1//\//\\}"; }
runtime_dirs=("$prefix/bin" "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
    "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")
WINEPATH=""
for dir in "${runtime_dirs[@]}"; do
    WINEPATH+="${WINEPATH:+;}$(to_wine "$dir")"
done
export WINEPATH
# Wine hands the programs WINEQT_* as QT_*, not QT_* itself.
export WINEQT_PLUGIN_PATH="$(to_wine "$prefix/plugins")"

# One server for all the tests: each test's start then costs a tenth of a second, not seconds.
# (It refuses to start when the prefix's server already runs; that one serves as well.)
wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT

echo "== Tests under Wine: $build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
