#!/usr/bin/env bash
# How the load and the edits grow with the map: generates maps of 100,000, 1,000,000 and
# 4,000,000 lines into build-bench/data-linear/ (once; the largest is about 400 MB), runs
# model_bench and workflow_bench on them and reports, for the load and for each edit, the time
# per byte of the map at each size and the ratio of 4,000,000 lines to 1,000,000 (target: at
# most 1.2; a linear operation gives 1.0), judged on the wall-clock medians.
#
# The sizes are interleaved as the benchmarks interleave an operation with its peer: N rounds,
# each running both benchmarks once (--runs 1) on every size in turn, so that every size sees
# the same load of the machine; each figure is the median of the N rounds with its spread.
# Beside the ratio: the same ratio of processor times, and the peer's wall-clock ratio (grep,
# sed and cp are linear, so a peer far from 1.0 says the load still differed).
#
#   scripts/linearity.sh [--runs N] [--sizes "L1 L2 ..."] [--encodings "utf8 cp1251"]
#                        [--shape default|held-out|dense] [--report]
#
# --shape takes the maps of that shape (gen_map --shape), kept apart in data-linear-SHAPE/, with
# their tables in linearity-SHAPE.log and .tsv.
# The benchmarks' tables go to build-bench/linearity.log, their rows to build-bench/linearity.tsv;
# --report prints the summary of that file again without measuring. It expects the benchmarks
# built in build-bench/ (scripts/bench.sh --linearity builds them first). The ratio compares the
# last two sizes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
runs=5
sizes="100000 1000000 4000000"
encodings="utf8 cp1251"
report=0
shape=default
while [ $# -gt 0 ]; do
    case "$1" in
    --runs | --repeat) runs="$2"; shift 2 ;;
    --sizes) sizes="$2"; shift 2 ;;
    --encodings) encodings="$2"; shift 2 ;;
    --shape) shape="$2"; shift 2 ;;
    --report) report=1; shift ;;
    *) echo "usage: $0 [--runs N] [--sizes \"L1 L2 ...\"] [--encodings \"utf8 cp1251\"] [--shape S] [--report]" >&2
        exit 2 ;;
    esac
done
for program in gen_map model_bench workflow_bench; do
    if [ ! -x "$build/bench/$program" ]; then
        echo "$build/bench/$program is missing: run scripts/bench.sh --linearity" >&2
        exit 2
    fi
done

# The default shape keeps the names it always had.
suffix=""
[ "$shape" = default ] || suffix="-$shape"
data="$build/data-linear$suffix"
results="$build/linearity$suffix.tsv"
if [ "$report" = 0 ]; then
    rm -f "$results"
    log="$build/linearity$suffix.log"
    echo "== Machine: $(nproc) cores, $(uname -sr), load average $(cut -d' ' -f1-3 /proc/loadavg)" |
        tee "$log"
    for lines in $sizes; do
        dir="$data/$lines"
        if [ ! -f "$dir/utf8/names.txt" ] || [ "$(sed -n 's/^lines=//p' "$dir/utf8/names.txt")" != "$lines" ]; then
            echo "== Generating the maps ($lines lines) in $dir"
            rm -rf "$dir"
            "$build/bench/gen_map" --lines "$lines" --shape "$shape" "$dir" >/dev/null
        fi
    done
    for round in $(seq 1 "$runs"); do
        echo "== Round $round of $runs, load average $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$log"
        for lines in $sizes; do
            for encoding in $encodings; do
                "$build/bench/model_bench" --runs 1 --results "$results" "$data/$lines/$encoding" \
                    >>"$log" 2>&1
                "$build/bench/workflow_bench" --runs 1 --results "$results" \
                    "$data/$lines/$encoding" 2>&1 | grep -v '^log=' >>"$log"
            done
        done
    done
fi

echo
echo "== Time per byte (ns/byte, median of the rounds and its min-max) and the ratio of the last two sizes"
# Rows: label (program, path), operation, ours median/min/max/cpu ms, peer, peer median/min/max/cpu
# ms, peak KiB, file bytes. The path ends in .../<lines>/<encoding>/map.conf.
awk -F'\t' -v sizes="$sizes" '
function trim(s) { sub(/^ +/, "", s); return s }
BEGIN {
    n = split(sizes, size, " ")
    wanted["model_bench|load (LoadFromFile+scan+tree)"] = 1
    wanted["model_bench|LoadFromFile"] = 1
    wanted["model_bench|BuildDeviceTree (scan + tree)"] = 1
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
    k = id SUBSEP lines
    i = ++samples[k]
    ours[k, i] = $3 * 1e6 / $13
    cpu[k, i] = $6 * 1e6 / $13
    peer[k, i] = $8 * 1e6 / $13
}
# The median of the samples a[k, 1..n]; lo and hi get their smallest and largest.
function median(a, k, n,    v, i, j, t) {
    for (i = 1; i <= n; i++) v[i] = a[k, i]
    for (i = 2; i <= n; i++)
        for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    lo = v[1]; hi = v[n]
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
END {
    last = size[n]; before = size[n - 1]
    printf "%-7s %-15s %-30s", "map", "program", "operation"
    for (i = 1; i <= n; i++) printf " %22s", size[i] " lines"
    printf " %15s %6s %7s %10s\n", last "/" before, "target", "cpu", "peer ratio"
    for (c = 1; c <= count; c++) {
        id = order[c]
        split(id, f, "|")
        printf "%-7s %-15s %-30s", f[1], f[2], f[3]
        for (i = 1; i <= n; i++) {
            k = id SUBSEP size[i]
            if (samples[k] > 0) {
                m = median(ours, k, samples[k])
                printf " %6.2f (%5.2f-%6.2f)", m, lo, hi
                wall[size[i]] = m
                cpus[size[i]] = median(cpu, k, samples[k])
                peers[size[i]] = median(peer, k, samples[k])
            } else {
                printf " %22s", "-"
                wall[size[i]] = cpus[size[i]] = peers[size[i]] = 0
            }
        }
        ratio = ""; verdict = ""; cpuRatio = ""; peerRatio = ""
        if (wall[last] > 0 && wall[before] > 0) {
            r = wall[last] / wall[before]
            ratio = sprintf("%.2fx", r)
            verdict = r <= 1.2 ? "met" : "MISS"
            if (cpus[before] > 0)
                cpuRatio = sprintf("%.2fx", cpus[last] / cpus[before])
            if (peers[before] > 0)
                peerRatio = sprintf("%.2fx", peers[last] / peers[before])
        }
        if (f[3] == "LoadFromFile" || f[3] == "BuildDeviceTree (scan + tree)")
            verdict = "" # stages of the load, shown to tell where it grows
        printf " %15s %6s %7s %10s\n", ratio, verdict, cpuRatio, peerRatio
    }
}' "$results"
