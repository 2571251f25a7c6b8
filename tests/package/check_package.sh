#!/usr/bin/env bash
# check_package.sh BUILD_DIR WORK_DIR: makes the .deb from an already built tree with CPack and
# checks what it holds. Exit 77 (skipped) where dpkg-deb is missing.
set -euo pipefail
build="$1"
work="$2"
command -v dpkg-deb >/dev/null || { echo "dpkg-deb is missing: skipped"; exit 77; }

rm -rf "$work"
mkdir -p "$work"
(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/maptags_*.deb)
echo "package: $(basename "$deb")"

fail() { echo "FAIL: $*"; exit 1; }

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for expected in ./usr/bin/maptags ./usr/bin/maptags-cli \
    ./usr/share/applications/org.maptags.maptags.desktop \
    ./usr/share/icons/hicolor/scalable/apps/org.maptags.maptags.svg \
    ./usr/share/metainfo/org.maptags.maptags.metainfo.xml; do
    grep -qx "$expected" <<<"$files" || fail "$expected is not in the package"
done

# Dependencies come from dpkg-shlibdeps: Qt and libxml2 are named without anyone listing them.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libqt6widgets6 libqt6core6 libxml2 libc6; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library"
done

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/org.maptags.maptags.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.maptags.maptags.metainfo.xml"
QT_QPA_PLATFORM=offscreen "$work/root/usr/bin/maptags" --version | grep -q '^maptags ' ||
    fail "the packaged maptags does not run"
echo "package ok"
