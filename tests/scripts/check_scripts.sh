#!/usr/bin/env bash
# check_scripts.sh SOURCE_DIR WORK_DIR: the developer scripts refuse misuse instead of guessing.
set -euo pipefail
source="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*"; exit 1; }

# build.sh: a --target where the build folder belongs is refused, and no folder "--target" made.
cd "$work"
set +e
"$source/scripts/build.sh" --target maptags_app >out.txt 2>&1
code=$?
set -e
[ "$code" -eq 2 ] || fail "build.sh --target ...: exit $code, expected 2"
grep -q 'the build folder comes first, not "--target"' out.txt || fail "build.sh: $(cat out.txt)"
[ ! -e "$source/--target" ] && [ ! -e "$work/--target" ] || fail "build.sh made a folder --target"

# format.sh outside a git checkout fails at once and never reads standard input.
mkdir -p "$work/nogit/scripts"
cp "$source/scripts/format.sh" "$work/nogit/scripts/"
set +e
echo "int  x;" | GIT_CEILING_DIRECTORIES="$work" timeout 20 "$work/nogit/scripts/format.sh" \
    >out.txt 2>&1
code=$?
set -e
[ "$code" -eq 1 ] || fail "format.sh outside git: exit $code, expected 1 ($(cat out.txt))"
grep -q "is not a git checkout" out.txt || fail "format.sh: $(cat out.txt)"
echo "scripts ok"
