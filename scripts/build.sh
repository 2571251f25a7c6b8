#!/usr/bin/env bash
# Configures and builds maptags:
#   scripts/build.sh [build-folder] [--target TARGET] [extra cmake arguments...]
# Without --target everything is built: the program, the tests and the benchmarks.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
# The build folder comes first: "--target" there would become a folder named so.
case "$build" in
-*)
    echo "usage: scripts/build.sh [build-folder] [--target TARGET] [cmake arguments...]" >&2
    echo "scripts/build.sh: the build folder comes first, not \"$build\"" >&2
    exit 2
    ;;
esac
shift || true
targets=()
if [ "${1:-}" = "--target" ]; then
    if [ -z "${2:-}" ]; then
        echo "scripts/build.sh: --target needs a target name" >&2
        exit 2
    fi
    targets=(--target "$2")
    shift 2
fi
launcher=()
# Rebuilds reuse earlier compilations where ccache is installed (it is optional).
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
