#!/usr/bin/env bash
# Formats the C++ sources with the repository's .clang-format: scripts/format.sh
# With --check it changes nothing and fails when a file differs from its formatted form.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
    if ! clang-format --dry-run --Werror "${files[@]}"; then
        echo "Some files differ from their clang-format form: run scripts/format.sh" >&2
        exit 1
    fi
else
    clang-format -i "${files[@]}"
fi
