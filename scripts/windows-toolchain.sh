#!/usr/bin/env bash
# Builds, once, what the Windows build of maptags links: libxml2 and Qt (Core, Gui, Widgets, Test,
# the qwindows platform plugin), cross-compiled with Debian's MinGW-w64 from Debian's own source
# packages of the versions the Linux build uses. (Debian's archive here serves no source of Qt SVG:
# the Windows build carries its icon as pixels made at build time instead.)
#   scripts/windows-toolchain.sh [--print-prefix]
# The result is kept outside the work tree in ~/.cache/maptags/win64/<key> (MAPTAGS_WIN64_CACHE
# moves it), keyed by the source versions and this script's own text: a changed recipe builds
# anew, a changed maptags build does not. Prints the install prefix as its last line.
set -euo pipefail

script="$(readlink -f "$0")"
cache_root="${MAPTAGS_WIN64_CACHE:-$HOME/.cache/maptags/win64}"
host_cmake_dir=/usr/lib/x86_64-linux-gnu/cmake

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

packages=(
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
    wine wine64 fonts-wine fonts-liberation nsis
    dpkg-dev xz-utils cmake ninja-build ccache
    qt6-base-dev qt6-base-dev-tools libxml2-dev googletest
)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}" >&2
    $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
        --no-install-recommends "${missing[@]}" >&2
fi

# The sources are those of the packages the Linux build links, version for version.
source_version() { dpkg-query -W -f='${source:Version}' "$1"; }
qt_version="$(source_version qt6-base-dev)"
xml_version="$(source_version libxml2-dev)"
recipe_hash="$(sha256sum "$script" | cut -c1-12)"
key="qt${qt_version}-xml${xml_version}-${recipe_hash}"
key="${key//[^A-Za-z0-9.+-]/_}"
work="$cache_root/$key"
prefix="$work/prefix"

if [ "${1:-}" = "--print-prefix" ]; then
    echo "$prefix"
    exit 0
fi
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

mkdir -p "$work"
exec 9>"$work/.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi
started=$SECONDS
echo "Building the Windows toolchain in $work" >&2

# --- Sources, through a private list of deb-src entries: the system's apt setup stays as it is.
apt_dir="$work/apt"
mkdir -p "$apt_dir/lists/partial" "$work/src"
deb_src_entries() {
    # One-line lists: each "deb" line gives a "deb-src" line.
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"
    done
    # deb822 files: each stanza of Types "deb" gives one line a suite.
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk '
            function flush() {
                if (types ~ /(^| )deb( |$)/ && uris != "" && enabled != "no") {
                    n = split(suites, s, " ")
                    for (i = 1; i <= n; i++) {
                        opt = signed != "" ? "[signed-by=" signed "] " : ""
                        print "deb-src " opt uris " " s[i] " " comps
                    }
                }
                types = uris = suites = comps = signed = enabled = ""
            }
            /^[[:space:]]*#/ { next }
            /^[[:space:]]*$/ { flush(); next }
            {
                field = tolower($1); sub(/:$/, "", field)
                value = $0; sub(/^[^:]*:[[:space:]]*/, "", value)
                if (field == "types") types = value
                else if (field == "uris") uris = value
                else if (field == "suites") suites = value
                else if (field == "components") comps = value
                else if (field == "signed-by") signed = value
                else if (field == "enabled") enabled = tolower(value)
            }
            END { flush() }' "$f"
    done
}
deb_src_entries | grep -E 'debian(-security)?[/ ]' >"$apt_dir/sources.list"
apt_private=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=-
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache::archives="$apt_dir/archives"
    -o APT::Sandbox::User=root)
mkdir -p "$apt_dir/archives/partial"
apt-get "${apt_private[@]}" update -qq >&2
(
    cd "$work/src"
    for spec in "qt6-base=$qt_version" "libxml2=$xml_version"; do
        name="${spec%%=*}"
        if ! ls -d "$name"-*/ >/dev/null 2>&1; then
            apt-get "${apt_private[@]}" source -qq "$spec" >&2
        fi
    done
)
qtbase_src="$(ls -d "$work"/src/qt6-base-*/ | head -1)"
xml_src="$(ls -d "$work"/src/libxml2-*/ | head -1)"

# --- The cross toolchain for the libraries themselves.
toolchain="$work/mingw-w64-libraries.cmake"
cat >"$toolchain" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

# No ccache here: the libraries are built once per recipe, so it would only add its own work.
# The libraries are built for size and build time, not for speed: maptags' own code is -O2.
release_flags=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG"
    "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG")
jobs="$(nproc)"

step() { echo "== $1 ($((SECONDS - started)) s)" >&2; }

step "libxml2"
cmake -G Ninja -S "$xml_src" -B "$work/build/libxml2" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${release_flags[@]}" \
    -DBUILD_SHARED_LIBS=ON -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_ICONV=OFF \
    -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_LZMA=OFF -DLIBXML2_WITH_ZLIB=OFF \
    -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_TESTS=OFF \
    -DLIBXML2_WITH_PROGRAMS=OFF >"$work/libxml2-configure.log"
cmake --build "$work/build/libxml2" --parallel "$jobs" >&2
cmake --install "$work/build/libxml2" >/dev/null

step "qtbase"
# OpenGL stays on (MinGW ships opengl32): without it the qwindows plugin does not compile. Debian's
# source has no wintab, hence no tablet events. No ICU: Windows itself collates and converts code
# pages. The rest is left out to shorten the first build: HarfBuzz (Windows shapes text itself),
# the Direct2D platform plugin (a second copy of qwindows) and with it DirectWrite 3 (whose font
# database Qt 6.4 builds only beside Direct2D, though qwindows asks for it alone), the graphics
# view, rich-text readers and writers, and the GIF and ICO image plugins. FreeType stays: the
# offscreen platform, on which the widget tests run, draws its text with it.
cmake -G Ninja -S "$qtbase_src" -B "$work/build/qtbase" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${release_flags[@]}" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_icu=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF -DFEATURE_openssl=OFF \
    -DFEATURE_zstd=OFF -DFEATURE_glib=OFF -DFEATURE_jpeg=OFF -DFEATURE_system_zlib=OFF \
    -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF \
    -DFEATURE_harfbuzz=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF \
    -DFEATURE_graphicsview=OFF -DFEATURE_textodfwriter=OFF -DFEATURE_textmarkdownreader=OFF \
    -DFEATURE_textmarkdownwriter=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF \
    >"$work/qtbase-configure.log"
cmake --build "$work/build/qtbase" --parallel "$jobs" >&2
cmake --install "$work/build/qtbase" >/dev/null

# The build folders and sources are not needed again; other recipes' caches are stale.
rm -rf "$work/build" "$work/src" "$apt_dir"
for other in "$cache_root"/*/; do
    [ "$(readlink -f "$other")" = "$(readlink -f "$work")" ] || rm -rf "$other"
done
touch "$prefix/.complete"
step "done: $(du -sh "$prefix" | cut -f1) in $prefix"
echo "$prefix"
