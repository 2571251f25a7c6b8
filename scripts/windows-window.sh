#!/usr/bin/env bash
# Uses the Windows maptags.exe as a user would, under Wine in a virtual X screen: opens a copy of
# the demo map, renames the server srv-north to srv-central with F2, saves with Ctrl+S, and checks
# that the files it wrote are byte for byte those the Linux maptags-cli writes for the same rename.
# Leaves the screenshots in the output folder (the window, the rename's preview, after the save).
#   scripts/windows-window.sh BUILD-FOLDER LINUX-MAPTAGS-CLI [OUTPUT-FOLDER]
# Needs the toolchain's prefix in MAPTAGS_WIN64_PREFIX (scripts/windows.sh gives it).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "$1")"
linux_cli="$(realpath "$2")"
out="$(realpath -m "${3:-$build/window-check}")"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x860x24" "$0" "$@"
fi

# A Wine prefix of its own: the tests' server may be stopped while this one runs.
export MAPTAGS_WINEPREFIX="${MAPTAGS_WINEPREFIX:-$HOME/.cache/maptags/wine64-window}"
# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh" "$MAPTAGS_WIN64_PREFIX" >/dev/null

rm -rf "$out"
mkdir -p "$out/windows" "$out/linux"
cp -r "$root/examples/settings" "$out/windows/"
cp -r "$root/examples/settings" "$out/linux/"

fail() {
    echo "windows-window: $*" >&2
    exit 1
}
# The screen where the main window lies: its dialogs open over it.
shot() { import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/$1.png"; }
wait_for_window() {
    for _ in $(seq 120); do
        window="$(xdotool search --name "$1" 2>/dev/null | head -1 || true)"
        [ -n "$window" ] && return 0
        sleep 0.5
    done
    fail "no window named $1"
}

wine "$build/app/maptags.exe" "$(to_wine "$out/windows/settings/map.conf")" >/dev/null 2>&1 &
wait_for_window "Редактирование тегов карты"
sleep 5
# The demo registers a server the map does not use: keep it (Cancel).
xdotool key Escape
sleep 2
eval "$(xdotool getwindowgeometry --shell "$window")"
# The caption ends with the link date of maptags.exe, read from its PE header.
title="$(xdotool getwindowname "$window")"
echo "caption: $title"
[[ "$title" =~ \ [0-3][0-9]-[01][0-9]-20[0-9][0-9]$ ]] || fail "the caption shows no link date"
# The tree's second server, srv-north, at its place in the designed window.
xdotool mousemove $((X + 84)) $((Y + 104)) click 1
sleep 2
shot window
xdotool key F2
sleep 4
xdotool key ctrl+a
xdotool type --delay 60 srv-central
sleep 3
shot rename-preview
xdotool key Return
sleep 3
xdotool key ctrl+s
sleep 3
shot save-question
xdotool key Return
sleep 5
shot saved
xdotool key ctrl+q 2>/dev/null || true
wineserver -k 2>/dev/null || true

"$linux_cli" rename-server "$out/linux/settings/map.conf" srv-north srv-central >/dev/null
for file in map.conf opcclient.conf; do
    cmp "$out/linux/settings/$file" "$out/windows/settings/$file" ||
        fail "$file differs between the Windows window and the Linux maptags-cli"
done
grep -q srv-central "$out/windows/settings/map.conf" || fail "the window saved no rename"
for file in map.conf opcclient.conf; do
    backup="$(find "$out/windows/settings/backup" -name "${file%.conf}_*" 2>/dev/null | head -1)"
    [ -n "$backup" ] && cmp -s "$backup" "$root/examples/settings/$file" ||
        fail "the window's save kept no backup of $file as it was"
done
echo "windows-window: the window's rename and save gave the Linux bytes; screenshots in $out"
