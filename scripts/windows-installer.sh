#!/usr/bin/env bash
# Makes the Windows installer and the portable zip from a Windows build, then checks the installer
# as a user meets it, under Wine: a silent install, the installed maptags-cli.exe on the demo map,
# the Start-menu shortcut, a silent uninstall that leaves nothing behind.
#   scripts/windows-installer.sh BUILD-FOLDER [OUTPUT-FOLDER]
# Wine's environment comes from scripts/windows.sh (scripts/wine-env.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "$1")"
out="$(realpath -m "${2:-$build/packages}")"

mkdir -p "$out"
(cd "$build" && cpack -G "NSIS;ZIP" -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
installer="$(ls "$out"/maptags-*-win64.exe)"
ls -la "$installer" "$out"/maptags-*-win64.zip

fail() {
    echo "windows-installer: $*" >&2
    exit 1
}

target='C:\maptags-installer-check'
target_unix="$WINEPREFIX/drive_c/maptags-installer-check"
registration='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\maptags'
# A check cut short leaves its install behind, and the installer would stop to ask about it.
rm -rf "$target_unix"
wine reg delete "$registration" /f >/dev/null 2>&1 || true
# NSIS takes /D last and unquoted.
# wine returns when the installer ends (not "wineserver -w": the run's server is persistent).
wine "$installer" /S "/D=$target"
[ -f "$target_unix/bin/maptags.exe" ] || fail "the installer put no maptags.exe in place"
[ -f "$target_unix/bin/platforms/qwindows.dll" ] || fail "the installer left out the qwindows plugin"

# The installed programs run by themselves: only their own folder gives them DLLs.
version="$(WINEPATH= WINEQT_PLUGIN_PATH= wine "$target_unix/bin/maptags-cli.exe" --version | tr -d '\r')"
echo "installed: $version"
[ -n "$version" ] || fail "the installed maptags-cli.exe printed no version"
demo="$(mktemp -d)"
cp -r "$root/examples/settings" "$demo/"
WINEPATH= WINEQT_PLUGIN_PATH= wine "$target_unix/bin/maptags-cli.exe" check "$(to_wine "$demo/settings/map.conf")" |
    tr -d '\r' >"$demo/check.txt" || true
"$root/build/cli/maptags-cli" check "$demo/settings/map.conf" >"$demo/check-linux.txt" || true
diff -u "$demo/check-linux.txt" "$demo/check.txt" ||
    fail "the installed maptags-cli.exe checks the demo otherwise than the Linux one"
rm -rf "$demo"

shortcut="$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'maptags.lnk' | head -1)"
[ -n "$shortcut" ] || fail "no Start-menu shortcut"
echo "shortcut: ${shortcut#"$WINEPREFIX/"}"

wine "$target_unix/Uninstall.exe" /S
# The uninstaller runs from a copy of itself and may end after its caller does.
for _ in $(seq 300); do
    [ -e "$target_unix" ] || break
    sleep 0.2
done
[ ! -e "$target_unix" ] || fail "the uninstaller left $(find "$target_unix" | head -5)"
left="$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'maptags*' | head -1)"
[ -z "$left" ] || fail "the uninstaller left $left"
! wine reg query "$registration" >/dev/null 2>&1 || fail "the uninstaller left $registration"
echo "windows-installer: installed, ran and uninstalled cleanly"
