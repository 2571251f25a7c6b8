#!/usr/bin/env bash
# How the load and the edits grow with the map: generates maps of 100,000, 1,000,000 and
# 4,000,000 lines into build-bench/data-linear/ (once; the largest is about 400 MB), runs
# model_bench and workflow_bench on each and reports, for the load and for each edit, the time
# per byte of the map at each size and the ratio of 4,000,000 lines to 1,000,000 (target: at
# most 1.2; a linear operation gives 1.0), judged on the wall-clock medians. Beside it: the same
# ratio of processor times, steadier when the machine is busy, and the peer's wall-clock ratio:
# grep, sed and cp are linear, so a peer far from 1.0 says the machine's load changed between
# the sizes.
#
#   scripts/linearity.sh [--runs N] [--sizes "L1 L2 ..."] [--encodings "utf8 cp1251"] [--report]
#
# The rows go to build-bench/linearity.tsv; --report prints the summary of that file again
# without measuring.
# It expects the benchmarks built in build-bench/ (scripts/bench.sh --linearity builds them
# first). The ratio compares the last two sizes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
runs=5
sizes="100000 1000000 4000000"
encodings="utf8 cp1251"
report=0
while [ $# -gt 0 ]; do
    case "$1" in
    --runs | --repeat) runs="$2"; shift 2 ;;
    --sizes) sizes="$2"; shift 2 ;;
    --encodings) encodings="$2"; shift 2 ;;
    --report) report=1; shift ;;
    *) echo "usage: $0 [--runs N] [--sizes \"L1 L2 ...\"] [--encodings \"utf8 cp1251\"] [--report]" >&2
        exit 2 ;;
    esac
done
for program in gen_map model_bench workflow_bench; do
    if [ ! -x "$build/bench/$program" ]; then
        echo "$build/bench/$program is missing: run scripts/bench.sh --linearity" >&2
        exit 2
    fi
done

data="$build/data-linear"
results="$build/linearity.tsv"
if [ "$report" = 0 ]; then
    rm -f "$results"
    echo "== Machine: $(nproc) cores, $(uname -sr), load average $(cut -d' ' -f1-3 /proc/loadavg)"
    for lines in $sizes; do
        dir="$data/$lines"
        if [ ! -f "$dir/utf8/names.txt" ] || [ "$(sed -n 's/^lines=//p' "$dir/utf8/names.txt")" != "$lines" ]; then
            echo "== Generating the maps ($lines lines) in $dir"
            rm -rf "$dir"
            "$build/bench/gen_map" --lines "$lines" "$dir" >/dev/null
        fi
        for encoding in $encodings; do
            # The tables go to the log; the rows, tab-separated, to the results file.
            "$build/bench/model_bench" --runs "$runs" --results "$results" "$dir/$encoding"
            "$build/bench/workflow_bench" --runs "$runs" --results "$results" "$dir/$encoding" |
                grep -v '^log='
        done
    done
fi

echo
echo "== Time per byte (medians, ns/byte) and the ratio of the last two sizes"
# Rows: label (program, path), operation, ours median/min/max/cpu ms, peer, peer median/min/max/cpu
# ms, peak KiB, file bytes. The path ends in .../<lines>/<encoding>/map.conf.
awk -F'\t' -v sizes="$sizes" '
function trim(s) { sub(/^ +/, "", s); return s }
BEGIN {
    n = split(sizes, size, " ")
    wanted["model_bench|load (LoadFromFile+scan+tree)"] = 1
    wanted["model_bench|LoadFromFile"] = 1
    wanted["model_bench|CollectDevicePaths"] = 1
    wanted["model_bench|device rename: ReplaceAll"] = 1
    wanted["model_bench|server rename: ReplaceAll"] = 1
    wanted["model_bench|move (device path): ReplaceAll"] = 1
    wanted["model_bench|SaveToFile|cp + sync -d"] = 1
    wanted["workflow_bench|RunLoad"] = 1
    wanted["workflow_bench|RunRename device"] = 1
    wanted["workflow_bench|RunRename server"] = 1
    wanted["workflow_bench|RunMove"] = 1
    wanted["workflow_bench|RunClose (backup copy + save)|cp + sync -d"] = 1
}
{
    split($1, label, " ")
    m = split(label[2], part, "/")
    program = label[1]; encoding = part[m - 1]; lines = part[m - 2]
    op = trim($2)
    key = program "|" op
    if (!(key in wanted)) {
        key = key "|" $7
        if (!(key in wanted))
            next
    }
    id = encoding "|" key
    if (!(id in seen)) { seen[id] = 1; order[++count] = id }
    ours[id, lines] = $3 * 1e6 / $13
    spreadLo[id, lines] = $4 * 1e6 / $13
    spreadHi[id, lines] = $5 * 1e6 / $13
    cpu[id, lines] = $6 * 1e6 / $13
    if ($8 > 0) peer[id, lines] = $8 * 1e6 / $13
}
END {
    last = size[n]; before = size[n - 1]
    printf "%-7s %-15s %-30s", "map", "program", "operation"
    for (i = 1; i <= n; i++) printf " %22s", size[i] " lines"
    printf " %15s %6s %7s %10s\n", last "/" before, "target", "cpu", "peer ratio"
    for (k = 1; k <= count; k++) {
        id = order[k]
        split(id, f, "|")
        printf "%-7s %-15s %-30s", f[1], f[2], f[3]
        for (i = 1; i <= n; i++) {
            if ((id, size[i]) in ours)
                printf " %6.2f (%5.2f-%6.2f)", ours[id, size[i]], spreadLo[id, size[i]], spreadHi[id, size[i]]
            else
                printf " %22s", "-"
        }
        ratio = ""; verdict = ""; cpuRatio = ""; peerRatio = ""
        if (((id, last) in ours) && ((id, before) in ours) && ours[id, before] > 0) {
            r = ours[id, last] / ours[id, before]
            ratio = sprintf("%.2fx", r)
            verdict = r <= 1.2 ? "met" : "MISS"
            if (cpu[id, before] > 0)
                cpuRatio = sprintf("%.2fx", cpu[id, last] / cpu[id, before])
        }
        if (((id, last) in peer) && ((id, before) in peer) && peer[id, before] > 0)
            peerRatio = sprintf("%.2fx", peer[id, last] / peer[id, before])
        if (f[3] == "LoadFromFile" || f[3] == "CollectDevicePaths")
            verdict = "" # stages of the load, shown to tell where it grows
        printf " %15s %6s %7s %10s\n", ratio, verdict, cpuRatio, peerRatio
    }
}' "$results"
