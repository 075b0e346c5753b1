#!/usr/bin/env bash
# Sets up what is missing, builds the release preset and starts the game.
#
#   scripts/play.sh [GAME OPTIONS]                  plays on the local game server: starts it in the background
#                                                   when none is running, and stops the one it started when the
#                                                   game quits
#   scripts/play.sh --server ADDRESS [GAME OPTIONS] plays on the server at ADDRESS ([http[s]://]HOST[:PORT])
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/setup.sh"
cd "$here/.."

server_address=""
game_options=()
while [ $# -gt 0 ]; do
    case "$1" in
        --server)
            if [ $# -lt 2 ]; then
                echo "usage: scripts/play.sh [--server [http[s]://]HOST[:PORT]] [game options]" >&2
                exit 2
            fi
            server_address="$2"
            shift 2
            ;;
        --server=*)
            server_address="${1#--server=}"
            shift
            ;;
        *)
            game_options+=("$1")
            shift
            ;;
    esac
done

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

if [ -n "$server_address" ]; then
    exec build/release/apps/game/korveld --server "$server_address" "${game_options[@]}"
fi

started_server=""
stop_started_server() {
    if [ -n "$started_server" ] && kill -0 "$started_server" 2>/dev/null; then
        echo "korveld: stopping the local game server it started"
        kill -TERM "$started_server" 2>/dev/null || true
        for _ in $(seq 1 50); do
            kill -0 "$started_server" 2>/dev/null || break
            sleep 0.1
        done
    fi
}
trap stop_started_server EXIT

if ! server_up; then
    log_dir="${XDG_STATE_HOME:-$HOME/.local/state}/korveld"
    mkdir -p "$log_dir"
    echo "korveld: starting the local game server (log: $log_dir/server.log)"
    nohup build/release/apps/server/korveld-server >>"$log_dir/server.log" 2>&1 &
    started_server=$!
    for _ in $(seq 1 100); do
        if server_up; then break; fi
        sleep 0.1
    done
    if ! server_up; then
        echo "korveld: the local game server did not start; see $log_dir/server.log" >&2
    fi
fi
# Not exec: the server this script started is stopped once the game has quit.
status=0
build/release/apps/game/korveld "${game_options[@]}" || status=$?
exit "$status"
