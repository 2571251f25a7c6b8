#!/usr/bin/env bash
# Formats the C++ sources with the repository's .clang-format: scripts/format.sh
# With --check it changes nothing and fails when a file differs from its formatted form.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
# The files to format are the checkout's own: outside a git checkout there is no such list, and
# clang-format would otherwise wait on standard input.
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "scripts/format.sh: $root is not a git checkout" >&2
    exit 1
fi
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
if [ ${#files[@]} -eq 0 ]; then
    echo "scripts/format.sh: no C++ sources found" >&2
    exit 1
fi
if [ "${1:-}" = "--check" ]; then
    if ! clang-format --dry-run --Werror "${files[@]}"; then
        echo "Some files differ from their clang-format form: run scripts/format.sh" >&2
        exit 1
    fi
else
    clang-format -i "${files[@]}"
fi
