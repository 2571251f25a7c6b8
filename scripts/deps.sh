#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running maptags need, when missing.
set -euo pipefail

packages=(
    g++ clang libclang-rt-14-dev cmake ninja-build pkg-config clang-format
    qt6-base-dev qt6-translations-l10n
    libxml2-dev libgtest-dev libbenchmark-dev
    xvfb xauth fonts-dejavu-core libqt6svg6
    dpkg-dev desktop-file-utils appstream man-db
    patch time
    librsvg2-bin icoutils locales
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
