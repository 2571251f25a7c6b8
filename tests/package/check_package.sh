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
    ./usr/share/metainfo/org.maptags.maptags.metainfo.xml \
    ./usr/share/man/man1/maptags.1.gz ./usr/share/man/man1/maptags-cli.1.gz \
    ./usr/share/doc/maptags/copyright ./usr/share/doc/maptags/changelog.gz; do
    grep -qx "$expected" <<<"$files" || fail "$expected is not in the package"
done

# Dependencies come from dpkg-shlibdeps: Qt and libxml2 are named without anyone listing them.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libqt6widgets6 libqt6core6 libxml2 libc6; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library"
done

# Qt's own translations are recommended: a Russian desktop then gets "Да"/"Нет"/"Отмена".
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
grep -q "qt6-translations-l10n" <<<"$recommends" || fail "Recommends lacks qt6-translations-l10n"

# A real maintainer: the project's own address, not a placeholder.
maintainer=$(dpkg-deb -f "$deb" Maintainer)
echo "Maintainer: $maintainer"
grep -Eq '^[^<>]+ <[^@<>[:space:]]+@[^@<>[:space:]]+\.[a-z]+>$' <<<"$maintainer" ||
    fail "Maintainer is not 'Name <address>': $maintainer"
grep -q "localhost" <<<"$maintainer" && fail "Maintainer is a localhost address"

dpkg-deb -x "$deb" "$work/root"

# Each manual page renders without a warning, with its name and synopsis.
command -v man >/dev/null || { echo "man is missing: skipped"; exit 77; }
for page in maptags maptags-cli; do
    file="$work/root/usr/share/man/man1/$page.1.gz"
    rendered=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>"$work/man-$page.err") ||
        fail "man -l $page.1.gz failed: $(cat "$work/man-$page.err")"
    [ ! -s "$work/man-$page.err" ] || fail "man -l $page.1.gz warns: $(cat "$work/man-$page.err")"
    grep -q "^NAME" <<<"$rendered" || fail "$page(1) has no NAME section"
    grep -q "^SYNOPSIS" <<<"$rendered" || fail "$page(1) has no SYNOPSIS section"
    grep -q "^ *$page " <<<"$rendered" || fail "$page(1) does not name $page"
done
zcat "$work/root/usr/share/doc/maptags/changelog.gz" | head -1 | grep -q '^maptags (' ||
    fail "changelog.gz does not start with the package's entry"
grep -q '^Upstream-Name: maptags' "$work/root/usr/share/doc/maptags/copyright" ||
    fail "copyright is not in Debian's format"
desktop-file-validate "$work/root/usr/share/applications/org.maptags.maptags.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.maptags.maptags.metainfo.xml"
QT_QPA_PLATFORM=offscreen "$work/root/usr/bin/maptags" --version | grep -q '^maptags ' ||
    fail "the packaged maptags does not run"
echo "package ok"
