#!/usr/bin/env bash
# Runs the same edits with the Linux maptags-cli and with the Windows one under Wine, on the demo
# map in UTF-8, UTF-16 and windows-1251, and compares every byte they leave behind: the map, the
# opcclient.conf, the backups and the records of changes (their names carry the time of the save
# and are compared without it), and what each command printed. Then the trees of the test maps.
#   scripts/windows-compare.sh LINUX-CLI WINDOWS-CLI
# Wine's environment (WINEPREFIX, WINEPATH, the Russian locale) comes from scripts/windows.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
linux_cli="$1"
windows_cli="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The edits of one session, each its own save: a move that merges into a namesake, a server
# rename (map and opcclient.conf), a device rename, the unused servers' removal, then a script.
edits=(
    "--merge move-device MAP [srv-north{...}].Пульт1 srv-south"
    "rename-server MAP srv-north srv-nord"
    "rename-device MAP [srv-south{...}].ДВИЛ-7 ДВИЛ-8"
    "remove-unused-servers MAP"
    "--script SCRIPT MAP"
)
printf 'rename-device "[srv-nord{...}].Пульт10" "Пульт 11"\nmove-device "[srv-nord{...}].ДВИЛ-3" srv-south\n' \
    >"$work/script.txt"

# run SIDE: the session with one side's program; its output goes to $work/SIDE/out.
run() {
    local side="$1" settings map map_arg script_arg
    settings="$work/$side/settings"
    map="$settings/map.conf"
    local -a program
    if [ "$side" = "${side%-windows}" ]; then
        program=("$linux_cli")
        map_arg="$map"
        script_arg="$work/script.txt"
    else
        program=(wine "$windows_cli")
        map_arg="$(to_wine "$map")"
        script_arg="$(to_wine "$work/script.txt")"
    fi
    local out="$work/$side/out"
    : >"$out"
    for command in check "--json list"; do
        # shellcheck disable=SC2086
        "${program[@]}" $command "$map_arg" >>"$out" 2>&1 || echo "exit $?" >>"$out"
    done
    for edit in "${edits[@]}"; do
        local -a words=()
        read -r -a words <<<"$edit"
        for i in "${!words[@]}"; do
            case "${words[$i]}" in
            MAP) words[$i]="$map_arg" ;;
            SCRIPT) words[$i]="$script_arg" ;;
            esac
        done
        "${program[@]}" "${words[@]}" >>"$out" 2>&1 || echo "exit $?" >>"$out"
    done
    # A Windows console program writes in the ANSI code page (1251 here) and ends its lines with
    # CR LF; the folders it names differ by side, and so do the times in the backups' names.
    if [ "$side" != "${side%-windows}" ]; then
        iconv -f windows-1251 -t utf-8 "$out" >"$out.utf8" && mv "$out.utf8" "$out"
    fi
    local folder
    folder="${map_arg%[\\/]*}"
    FOLDER="$folder" perl -pi -e 's/\r$//; tr{\\}{/}; (my $f = $ENV{FOLDER}) =~ tr{\\}{/}; s/\Q$f\E/SETTINGS/g; s/_zobrit[0-9]+(_[0-9]+)?/_zobrit/g' "$out"
}

status=0
for encoding in windows-1251 utf-8 utf-16le; do
    for side in linux windows; do
        settings="$work/$encoding-$side/settings"
        mkdir -p "$settings"
        case "$encoding" in
        windows-1251) cp "$root/examples/settings/map.conf" "$settings/map.conf" ;;
        utf-8) { printf '\xef\xbb\xbf'; iconv -f windows-1251 -t utf-8 "$root/examples/settings/map.conf"; } >"$settings/map.conf" ;;
        utf-16le) { printf '\xff\xfe'; iconv -f windows-1251 -t utf-16le "$root/examples/settings/map.conf"; } >"$settings/map.conf" ;;
        esac
        cp "$root/examples/settings/opcclient.conf" "$settings/opcclient.conf"
    done
    run "$encoding-linux"
    run "$encoding-windows"
    # Every file's bytes, named without the time of its save.
    for side in linux windows; do
        (cd "$work/$encoding-$side" &&
            find settings -type f -exec md5sum {} + | sed 's/_zobrit[0-9]*\(_[0-9]*\)\?/_zobrit/' | sort >sums)
    done
    if ! diff -u "$work/$encoding-linux/sums" "$work/$encoding-windows/sums" ||
        ! diff -u "$work/$encoding-linux/out" "$work/$encoding-windows/out"; then
        echo "windows-compare: $encoding: the Windows build left other bytes than the Linux one" >&2
        status=1
    else
        echo "windows-compare: $encoding: $(wc -l <"$work/$encoding-linux/sums") files and the output alike"
    fi
done

# The tree's order and the merging of paths that differ in case come from each system's own
# collation (ICU on Linux, CompareStringEx on Windows), which differ where the README says: the
# trees of the test maps are shown side by side where they differ, for the eye, not as a failure.
for map in "$root"/tests/model/data/*.conf; do
    linux_tree="$("$linux_cli" list "$map" 2>&1 || true)"
    windows_tree="$(wine "$windows_cli" list "$(to_wine "$map")" 2>&1 | tr -d '\r' || true)"
    if [ "$linux_tree" = "$windows_tree" ]; then
        echo "windows-compare: the tree of $(basename "$map") alike"
    else
        echo "windows-compare: the tree of $(basename "$map") differs (Linux, then Windows):"
        diff -u <(echo "$linux_tree") <(echo "$windows_tree") | tail -n +3 || true
    fi
done
exit $status
