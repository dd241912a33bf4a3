#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping those
# already present, so a fresh Debian 12 machine needs nothing done by hand.
set -euo pipefail

PACKAGES=(
    build-essential
    cmake
    ninja-build
    mold
    pkg-config
    ccache
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    zlib1g-dev
    libzip-dev
    libtinyxml-dev
    libjsoncpp-dev
    libmd-dev
    duktape-dev
    libssl-dev
    openssl
    libsdl2-dev
    libegl-dev
    libgles-dev
    libegl-mesa0
    libgl1-mesa-dri
    libpng-dev
    xvfb
    xauth
    xdotool
    libcurl4-openssl-dev
    libfreeimage-dev
    libfreetype-dev
    libagg-dev
    libopenal-dev
    libvorbisidec-dev
    libogg-dev
    libvorbis-dev
    fonts-dejavu-core
    fonts-noto-core
    fonts-noto-cjk
)

# "clang" adds clang and its sanitizer and libFuzzer runtimes, for the address sanitizer build and
# scripts/fuzz.sh.
if [[ "${1:-}" == "clang" ]]; then
    PACKAGES+=(clang libclang-rt-14-dev)
fi

missing=()
for package in "${PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    if [[ "$status" != "install ok installed" ]]; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
    if command -v sudo >/dev/null 2>&1; then
        SUDO=sudo
    else
        echo "setup: missing packages (${missing[*]}) and not running as root" >&2
        exit 1
    fi
else
    SUDO=
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
