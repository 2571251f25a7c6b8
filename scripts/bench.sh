#!/usr/bin/env bash
# Builds the benchmarks in Release, generates the 1,000,000-line maps once and runs the model,
# workflow and window-start benchmarks and whole processes of `maptags-cli check` on them, then
# the hostile shapes beside the UTF-8 map and the start on the demo map:
# scripts/bench.sh [--lines N] [--runs N] [--results FILE] [--shape held-out|dense]
# Each figure is the median of N runs (default 5), each beside a run of its peer; --results
# appends the rows, tab-separated, to FILE. The maps are kept in build-bench/data; delete that
# folder to generate them again. With --shape held-out the model, workflow and window benchmarks
# run on maps of the held-out shape instead (longer lines, fewer device paths; gen_map --shape),
# kept in build-bench/data-heldout; the hostile shapes are left out, as they do not change with
# it. --shape dense runs them on maps where most lines carry a tag (build-bench/data-dense). With
# --linearity it builds and then runs scripts/linearity.sh instead: how the times grow
# with the map's size. With --many it builds maptags-cli and runs scripts/many.sh instead: whole
# maptags-cli processes on files of millions of devices, lines, servers or edits.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
lines=1000000
runs=5
results=()
linearity=0
many=0
shape=default
while [ $# -gt 0 ]; do
    case "$1" in
    --lines) lines="$2"; shift 2 ;;
    --runs | --repeat) runs="$2"; shift 2 ;;
    --results) results=(--results "$(realpath -m "$2")"); shift 2 ;;
    --linearity) linearity=1; shift ;;
    --many) many=1; shift ;;
    --shape) shape="$2"; shift 2 ;;
    *) echo "usage: $0 [--lines N] [--runs N] [--results FILE] [--shape held-out|dense] [--linearity] [--many]" >&2
        exit 2 ;;
    esac
done

"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMAPTAGS_BUILD_TESTS=OFF \
    -DMAPTAGS_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target gen_map model_bench workflow_bench shape_bench \
    window_bench check_bench

if [ "$many" = 1 ]; then
    cmake --build "$build" --parallel "$(nproc)" --target maptags_cli
    exec "$root/scripts/many.sh" --runs "$runs" "${results[@]}"
fi
if [ "$linearity" = 1 ]; then
    exec "$root/scripts/linearity.sh" --runs "$runs" --shape "$shape"
fi

case "$shape" in
default) data="$build/data" ;;
held-out) data="$build/data-heldout" ;;
dense) data="$build/data-dense" ;;
*) echo "$0: unknown shape $shape (default, held-out or dense)" >&2; exit 2 ;;
esac
# names.txt of the default shape names no shape.
generated_shape="$(sed -n 's/^shape=//p' "$data/utf8/names.txt" 2>/dev/null || true)"
if [ ! -f "$data/utf8/map.conf" ] ||
    [ "$(sed -n 's/^lines=//p' "$data/utf8/names.txt")" != "$lines" ] ||
    [ "${generated_shape:-default}" != "$shape" ]; then
    echo "== Generating the maps ($lines lines, $shape shape) in $data"
    rm -rf "$data"
    "$build/bench/gen_map" --lines "$lines" --shape "$shape" "$data"
fi

echo "== Machine: $(nproc) cores, $(uname -sr), load average $(cut -d' ' -f1-3 /proc/loadavg)"
for encoding in utf8 cp1251; do
    "$build/bench/model_bench" --runs "$runs" "${results[@]}" "$data/$encoding"
done
for encoding in utf8 cp1251; do
    "$build/bench/workflow_bench" --runs "$runs" "${results[@]}" "$data/$encoding"
done
for encoding in utf8 cp1251; do
    "$build/bench/window_bench" --runs "$runs" "$data/$encoding"
done
for encoding in utf8 cp1251; do
    "$build/bench/check_bench" --runs "$runs" "$data/$encoding"
done
if [ "$shape" != default ]; then
    exit 0
fi
# The shapes stay a best of at most 3: some take seconds a run.
"$build/bench/shape_bench" --repeat "$((runs < 3 ? runs : 3))" "$data/utf8"
# The start on a tiny map: the demo's.
"$build/bench/window_bench" --runs "$runs" "$root/examples/settings"
"$build/bench/check_bench" --runs "$runs" "$root/examples/settings"
