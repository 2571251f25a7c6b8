# Sourced, with the toolchain's prefix as its argument: Wine's environment for maptags' Windows
# programs. A prefix of its own, made on first use, as Windows 10 with a Cyrillic ANSI code page
# (1251, from the Russian locale) and the dialog fonts mapped to a sans-serif font Debian ships;
# the DLLs' folders on WINEPATH; one Wine server for every program that runs, stopped on exit.
qt_prefix="$1"
# Wine takes its code pages from the Linux locale, which must exist for it to do so.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf-\?8'; then
    ${SUDO:-$([ "$(id -u)" -eq 0 ] || echo sudo)} localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
export WINEPREFIX="${MAPTAGS_WINEPREFIX:-$HOME/.cache/maptags/wine64}"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ru_RU.UTF-8 LC_ALL=
if [ ! -f "$WINEPREFIX/.maptags-ready" ]; then
    echo "== Making the Wine prefix $WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wine winecfg -v win10 >/dev/null 2>&1
    for font in "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma"; do
        wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
            /v "$font" /t REG_SZ /d "Liberation Sans" /f >/dev/null 2>&1
    done
    wineserver -w
    touch "$WINEPREFIX/.maptags-ready"
fi

# The DLLs the programs load: Qt and libxml2 from the toolchain, the MinGW runtime.
# An absolute path as the programs under Wine see it (the prefix maps / to Z:). The scripts run
# from here use it too, not Wine's winepath, which now and then answers with an error text in
# place of the path.
to_wine() { echo "Z:${1//\//\\}"; }
export -f to_wine
runtime_dirs=("$qt_prefix/bin"
    "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
    "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")
WINEPATH=""
for dir in "${runtime_dirs[@]}"; do
    WINEPATH+="${WINEPATH:+;}$(to_wine "$dir")"
done
export WINEPATH
# Wine hands the programs WINEQT_* as QT_*, not QT_* itself.
WINEQT_PLUGIN_PATH="$(to_wine "$qt_prefix/plugins")"
export WINEQT_PLUGIN_PATH
# Qt's offscreen platform (the widget tests) reads its fonts from one folder on Windows, none by
# default: Debian's Liberation faces, the window's stand-in for Tahoma as on Linux.
WINEQT_QPA_FONTDIR="$(to_wine /usr/share/fonts/truetype/liberation)"
export WINEQT_QPA_FONTDIR

# One server for all: each program's start then costs a tenth of a second, not seconds. (It
# refuses to start when the prefix's server already runs; that one serves as well.)
wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT
# Wine's own services start with the first program and outlive it: started here, they hold no
# pipe of ctest's open, which would keep ctest waiting for a test's output to end.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
