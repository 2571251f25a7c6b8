#!/usr/bin/env bash
# Installs what is missing, checks the sources' formatting, builds maptags and runs the whole test
# suite three times: in a normal build (g++); with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang), whose build also holds the libFuzzer targets, which ctest runs each for a short while;
# and for 64-bit Windows under Wine, with the byte comparison against Linux and the installer
# (scripts/windows.sh; its toolchain is built once and kept in ~/.cache/maptags).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"

echo "== Formatting (clang-format)"
"$root/scripts/format.sh" --check

export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

echo "== Build and test: $root/build"
"$root/scripts/build.sh" "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

echo "== Build and test with AddressSanitizer and UndefinedBehaviorSanitizer, and fuzz briefly: $root/build-asan"
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DMAPTAGS_SANITIZE=ON -DMAPTAGS_FUZZ=ON -DMAPTAGS_BUILD_BENCH=OFF
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"

echo "== Windows: build, tests under Wine, the same edits as on Linux, the installer: $root/build-win64"
"$root/scripts/windows.sh" "$root/build-win64"
