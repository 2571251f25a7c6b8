#!/usr/bin/env bash
# The "many of everything" shapes: maps and files whose size is mostly count (millions of
# devices, of empty lines, hundreds of thousands of servers, scripts of many edits). Generates
# them once into build-bench/many/ (bench/gen_many.py; about 800 MB in all) and runs whole
# maptags-cli processes on them under /usr/bin/time: the median wall time, the median processor
# time (user + system) and the median peak resident memory of N runs, beside the bytes each
# file's node, line, server or edit costs beyond the file and the process's own start (its peak
# on a one-line map).
#
#   scripts/many.sh [--runs N] [--cli PATH] [--sizes small|large|both] [--results FILE]
#
# --cli measures another build's maptags-cli (default build-bench/cli/maptags-cli, which
# scripts/bench.sh --many builds first). Each shape is run at 1x and 4x its count (--sizes both)
# so that the growth shows: 1,250,000 and 5,000,000 devices and empty lines, 50,000 and 200,000
# servers, 250,000 and 1,000,000 edits (renames, then moves). The edits of a script run with
# --dry-run and the rename and the removal too, so that the files stay as generated; every run
# reads the whole file and does the whole edit.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
data="$build/many"
cli="$build/cli/maptags-cli"
runs=3
sizes=both
results=/dev/null
while [ $# -gt 0 ]; do
    case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --cli) cli="$(realpath "$2")"; shift 2 ;;
    --sizes) sizes="$2"; shift 2 ;;
    --results) results="$(realpath -m "$2")"; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--cli PATH] [--sizes small|large|both] [--results FILE]" >&2
        exit 2 ;;
    esac
done
if [ ! -x "$cli" ]; then
    echo "$0: no maptags-cli at $cli: run scripts/bench.sh --many, or name one with --cli" >&2
    exit 2
fi

generate() { # shape count
    local dir="$data/$1-$2"
    if [ ! -f "$dir/map.conf" ]; then
        echo "== Generating $1 $2 in $dir" >&2
        python3 "$root/bench/gen_many.py" "$1" "$2" "$dir"
    fi
    echo "$dir"
}

# Runs the command N times; prints the medians: wall s, user+sys s, peak KiB.
measure() {
    local samples=()
    for _ in $(seq "$runs"); do
        local out
        out="$(mktemp)"
        /usr/bin/time -f "%e %U %S %M" -o "$out" "$@" >"$build/many-output.txt" 2>&1 || true
        samples+=("$(tail -1 "$out")")
        rm -f "$out"
    done
    printf '%s\n' "${samples[@]}" | awk '
        { wall[NR] = $1; cpu[NR] = $2 + $3; rss[NR] = $4 }
        function median(a, n,   i, j, t) {
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        END { printf "%.2f %.2f %d\n", median(wall, NR), median(cpu, NR), median(rss, NR) }'
}

# shape count label units file-for-size command...
row() {
    local shape="$1" count="$2" label="$3" units="$4" file="$5"
    shift 5
    local bytes m wall cpu rss
    bytes="$(stat -c %s "$file")"
    m="$(measure "$@")"
    read -r wall cpu rss <<<"$m"
    awk -v s="$shape" -v n="$count" -v l="$label" -v u="$units" -v b="$bytes" -v w="$wall" \
        -v c="$cpu" -v r="$rss" -v z="$start_kib" 'BEGIN {
            printf "| %s %s | %s | %.1f MB | %.2f s | %.2f s | %.1f MB | %.2fx | %.1f B a %s |\n",
                s, n, l, b / 1e6, w, c, r * 1024 / 1e6, r * 1024 / b, ((r - z) * 1024 - b) / n, u }'
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$shape" "$count" "$label" "$bytes" "$wall" "$cpu" \
        "$rss" >>"$results"
}

case "$sizes" in
small) factors="1" ;;
large) factors="4" ;;
both) factors="1 4" ;;
*) echo "$0: --sizes small, large or both" >&2; exit 2 ;;
esac

# The process's own start: its peak on a map of one line.
start_kib=0
dir="$(generate devices 1)"
read -r _ _ start_kib <<<"$(measure "$cli" check "$dir/map.conf")"
echo "== $cli, $runs runs, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== the start on a one-line map: $((start_kib / 1024)) MiB, left out of \"beyond\""
echo "| Shape | Command | File | Wall | User+sys | Peak RSS | Peak / file | Beyond the file and the start |"
echo "|---|---|---|---|---|---|---|---|"
for f in $factors; do
    n=$((1250000 * f))
    dir="$(generate devices "$n")"
    row devices "$n" check node "$dir/map.conf" "$cli" check "$dir/map.conf"
    # The whole tree printed and a rename of one device, at the smaller size (minutes a run
    # at the larger on a busy machine).
    if [ "$f" = 1 ]; then
        row devices "$n" "list --json" node "$dir/map.conf" \
            sh -c '"$0" list --json "$1" >"$2"' "$cli" "$dir/map.conf" "$build/many-list.json"
        row devices "$n" "rename-device --dry-run" node "$dir/map.conf" \
            "$cli" --dry-run rename-device "$dir/map.conf" "[srv1{...}].Device0000001" Unit1
    fi
    for shape in empty-lf empty-crlf; do
        dir="$(generate "$shape" "$n")"
        row "$shape" "$n" check line "$dir/map.conf" "$cli" check "$dir/map.conf"
    done
    n=$((50000 * f))
    dir="$(generate servers "$n")"
    row servers "$n" check server "$dir/opcclient.conf" "$cli" check "$dir/map.conf"
    row servers "$n" "remove-unused-servers --dry-run" server "$dir/opcclient.conf" \
        "$cli" --dry-run remove-unused-servers "$dir/map.conf"
    n=$((250000 * f))
    dir="$(generate script "$n")"
    row script "$n" "--dry-run --script" edit "$dir/edits.txt" \
        "$cli" --dry-run --script "$dir/edits.txt" "$dir/map.conf"
    dir="$(generate moves "$n")"
    row moves "$n" "--dry-run --script" edit "$dir/edits.txt" \
        "$cli" --dry-run --script "$dir/edits.txt" "$dir/map.conf"
done
