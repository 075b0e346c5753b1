#!/usr/bin/env bash
# Sets up what is missing, builds the release preset, starts the local game server when it is not running and
# starts the game.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/setup.sh"
cd "$here/.."

korveld_install_missing
korveld_configure release
cmake --build --preset release -j "$(nproc)" --target korveld korveld-server

# The local game server answers GET /healthcheck on its default address once it serves.
server_up() {
    if command -v curl >/dev/null 2>&1; then
        curl -fs -m 2 http://127.0.0.1:7350/healthcheck >/dev/null 2>&1
    else
        (exec 3<>/dev/tcp/127.0.0.1/7350 && printf 'GET /healthcheck HTTP/1.0\r\n\r\n' >&3 && grep -q '200' <&3) 2>/dev/null
    fi
}

if ! server_up; then
    log_dir="${XDG_STATE_HOME:-$HOME/.local/state}/korveld"
    mkdir -p "$log_dir"
    echo "korveld: starting the local game server (log: $log_dir/server.log)"
    nohup build/release/apps/server/korveld-server >>"$log_dir/server.log" 2>&1 &
    for _ in $(seq 1 100); do
        if server_up; then break; fi
        sleep 0.1
    done
    if ! server_up; then
        echo "korveld: the local game server did not start; see $log_dir/server.log" >&2
    fi
fi
exec build/release/apps/game/korveld "$@"
