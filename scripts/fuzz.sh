#!/usr/bin/env bash
# Builds the libFuzzer targets in the sanitizer build (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each of them in turn: scripts/fuzz.sh [SECONDS] (600 by
# default). Each keeps its corpus in build-asan/fuzz/corpus/TARGET (seeded from the tests' data)
# and writes its output to build-asan/fuzz/TARGET.log; an input that fails is written to
# build-asan/fuzz/artifacts/TARGET/ and belongs, once fixed, in fuzz/regressions/TARGET/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-600}"
"$root/scripts/deps.sh"

build="$root/build-asan"
"$root/scripts/build.sh" "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DMAPTAGS_SANITIZE=ON -DMAPTAGS_FUZZ=ON -DMAPTAGS_BUILD_BENCH=OFF

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

status=0
for target in map_load_fuzzer tag_helper_fuzzer opcclient_fuzzer workflow_fuzzer edit_batch_fuzzer; do
    corpus="$build/fuzz/corpus/$target"
    artifacts="$build/fuzz/artifacts/$target"
    mkdir -p "$corpus" "$artifacts"
    seeds=("$root/fuzz/regressions/$target")
    case "$target" in
        opcclient_fuzzer) seeds+=("$root/tests/opcclient/data") ;;
        map_load_fuzzer) seeds+=("$root/tests/model/data" "$root/examples/settings") ;;
        edit_batch_fuzzer) ;; # its seeds alone: it builds maps from pieces of its own
        *) seeds+=("$root/tests/model/data") ;;
    esac
    echo "== $target: $seconds s"
    if nice "$build/fuzz/$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}" \
        >"$build/fuzz/$target.log" 2>&1; then
        grep -E "^#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb" \
            "$build/fuzz/$target.log" || true
    else
        status=1
        echo "$target FAILED: see $build/fuzz/$target.log and $artifacts/"
        tail -n 30 "$build/fuzz/$target.log"
    fi
done
exit $status
