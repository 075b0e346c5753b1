#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing) and configures a preset.
# Usage: scripts/setup.sh [preset]   (sourced by play.sh and test.sh)
set -euo pipefail

KORVELD_PACKAGES=(
    build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev
    libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0 libegl1-mesa-dev
    libbullet-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra librsvg2-dev libstb-dev zlib1g-dev libssl-dev libcrypt-dev
    libcurl4-openssl-dev libzip-dev libpugixml-dev nlohmann-json3-dev libsimdjson-dev libsqlite3-dev libcpp-httplib-dev liblua5.1-0-dev
    libgtest-dev libgmock-dev libbenchmark-dev
)

korveld_install_missing() {
    local missing=()
    for p in "${KORVELD_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "korveld: installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

korveld_configure() {
    local preset=$1
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    cd "$root"
    if [ ! -f "build/$preset/build.ninja" ]; then
        cmake --preset "$preset" >/dev/null
    fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    korveld_install_missing
    korveld_configure "${1:-debug}"
fi
