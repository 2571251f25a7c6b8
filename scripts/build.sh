#!/usr/bin/env bash
# Configures and builds maptags:
#   scripts/build.sh [build-folder] [--target TARGET] [extra cmake arguments...]
# Without --target everything is built: the program, the tests and the benchmarks.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
targets=()
if [ "${1:-}" = "--target" ]; then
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
