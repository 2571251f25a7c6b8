#!/usr/bin/env bash
# Installs what is missing, builds maptags and starts it on a working copy of the demo map.
# The working copy lives in build/demo/ and is made only when it does not exist yet,
# so edits saved there survive; delete build/demo/ to start afresh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
# Only the program and its libraries: the tests and benchmarks are the test command's business.
"$root/scripts/build.sh" "$root/build" --target maptags_app

demo="$root/build/demo"
if [ ! -d "$demo" ]; then
    mkdir -p "$demo"
    cp -r "$root/examples/." "$demo/"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "maptags needs a display, and none is set (DISPLAY/WAYLAND_DISPLAY)."
    echo "Run it under a virtual display instead:  xvfb-run -a $0"
    exit 1
fi
cd "$demo/bin"
exec "$root/build/app/maptags"
