#!/usr/bin/env bash
# Kills maptags-cli at random moments of a save of a large generated map, and after each kill
# checks what the next run leaves: both files old or both new, no temporary, no intent record,
# and the recovery told on standard error. Prints one line per kill and a summary.
#   scripts/save_kill.sh [build-folder] [lines] [kills]
set -euo pipefail
build="${1:-build}"
lines="${2:-1000000}"
kills="${3:-100}"
cli="$build/cli/maptags-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$build/bench/gen_map" --lines "$lines" "$work/pristine" >/dev/null
settings="$work/pristine"
[ -f "$settings/map.conf" ] || settings="$(dirname "$(find "$work/pristine" -name map.conf | head -1)")"
old_map="$(sha256sum <"$settings/map.conf")"
old_config="$(sha256sum <"$settings/opcclient.conf")"

# One save that is not killed: the files a finished save writes, and how long it takes.
rm -rf "$work/run" && cp -r "$settings" "$work/run"
start=$(date +%s%N)
"$cli" rename-server "$work/run/map.conf" srv1 srv1renamed >/dev/null
full_ms=$(( ($(date +%s%N) - start) / 1000000 ))
new_map="$(sha256sum <"$work/run/map.conf")"
new_config="$(sha256sum <"$work/run/opcclient.conf")"
echo "a whole run: ${full_ms} ms"

old=0 new=0 told=0 bad=0
for ((k = 1; k <= kills; k++)); do
    rm -rf "$work/run" && cp -r "$settings" "$work/run"
    delay=$(( RANDOM % (full_ms + 1) ))
    "$cli" rename-server "$work/run/map.conf" srv1 srv1renamed >/dev/null 2>&1 &
    pid=$!
    sleep "$(printf '0.%03d' "$delay")" 2>/dev/null || sleep 0
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    err="$("$cli" list "$work/run/map.conf" 2>&1 >/dev/null || true)"
    map="$(sha256sum <"$work/run/map.conf")"
    config="$(sha256sum <"$work/run/opcclient.conf")"
    left="$(find "$work/run" -name '.*maptags-new' -o -name '.maptags-save' -o -name '*.maptags-lock' | wc -l)"
    state=bad
    if [ "$map" = "$old_map" ] && [ "$config" = "$old_config" ]; then state=old; old=$((old + 1)); fi
    if [ "$map" = "$new_map" ] && [ "$config" = "$new_config" ]; then state=new; new=$((new + 1)); fi
    [ "$state" = bad ] || [ "$left" -ne 0 ] && bad=$((bad + 1))
    case "$err" in *"прерванное сохранение"*) told=$((told + 1)) ;; esac
    echo "kill $k after ${delay} ms: $state, residue $left${err:+, told: ${err%%$'\n'*}}"
done
echo "kills: $kills, both old: $old, both new: $new, recovery told: $told, out of step or residue: $bad"
[ "$bad" -eq 0 ]
