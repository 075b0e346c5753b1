#!/usr/bin/env bash
# Sets up what is missing, builds the release preset and starts the game.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/setup.sh"
cd "$here/.."

korveld_install_missing
korveld_configure release
cmake --build --preset release -j "$(nproc)" --target korveld
exec build/release/apps/game/korveld "$@"
