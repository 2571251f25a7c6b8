#!/usr/bin/env bash
# Builds the benchmarks in Release, generates the 1,000,000-line maps once and runs the model,
# workflow and window-start benchmarks on them, then the hostile shapes beside the UTF-8 map:
# scripts/bench.sh [--lines N] [--repeat N]
# The maps are kept in build-bench/data; delete that folder to generate them again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
lines=1000000
repeat=3
while [ $# -gt 0 ]; do
    case "$1" in
    --lines) lines="$2"; shift 2 ;;
    --repeat) repeat="$2"; shift 2 ;;
    *) echo "usage: $0 [--lines N] [--repeat N]" >&2; exit 2 ;;
    esac
done

"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMAPTAGS_BUILD_TESTS=OFF \
    -DMAPTAGS_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target gen_map model_bench workflow_bench shape_bench \
    window_bench

data="$build/data"
if [ ! -f "$data/utf8/map.conf" ] || [ "$(sed -n 's/^lines=//p' "$data/utf8/names.txt")" != "$lines" ]; then
    echo "== Generating the maps ($lines lines) in $data"
    rm -rf "$data"
    "$build/bench/gen_map" --lines "$lines" "$data"
fi

echo "== Machine: $(nproc) cores, $(uname -sr), load average $(cut -d' ' -f1-3 /proc/loadavg)"
for encoding in utf8 cp1251; do
    "$build/bench/model_bench" --repeat "$repeat" "$data/$encoding"
done
for encoding in utf8 cp1251; do
    "$build/bench/workflow_bench" --repeat "$repeat" "$data/$encoding"
done
# The start of the window takes medians of interleaved runs: at least 5 of them.
for encoding in utf8 cp1251; do
    "$build/bench/window_bench" --repeat "$((repeat > 5 ? repeat : 5))" "$data/$encoding"
done
"$build/bench/shape_bench" --repeat "$repeat" "$data/utf8"
