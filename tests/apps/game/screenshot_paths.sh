#!/bin/sh
# korveld --screenshot PATH refuses anything but a regular file (a FIFO, a link, a missing folder), says why,
# fails, and leaves what stood there as it was.
# Usage: screenshot_paths.sh <korveld executable>
set -u
korveld=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The game's own folders stay inside the test's folder.
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
status=0

refused() { # <path> <expected message part>
    if "$korveld" --frames 1 --offscreen --screenshot "$1" >"$work/out" 2>&1; then
        echo "FAIL: $1 was accepted"
        status=1
    elif ! grep -q "screenshot not written: .*$2" "$work/out"; then
        echo "FAIL: no message saying '$2' for $1:"
        cat "$work/out"
        status=1
    fi
}

mkfifo "$work/fifo.png"
refused "$work/fifo.png" "is a FIFO"
[ -p "$work/fifo.png" ] || { echo "FAIL: the FIFO was replaced"; status=1; }

echo "not a picture" >"$work/target"
ln -s "$work/target" "$work/link.png"
refused "$work/link.png" "is a symbolic link"
[ -L "$work/link.png" ] && [ "$(cat "$work/target")" = "not a picture" ] || { echo "FAIL: the link changed"; status=1; }

refused "$work/missing/deeper/shot.png" "does not exist"
[ ! -e "$work/missing" ] || { echo "FAIL: a folder was created"; status=1; }

if ! "$korveld" --frames 1 --offscreen --screenshot "$work/shot.png" >"$work/out" 2>&1 || [ ! -f "$work/shot.png" ]; then
    echo "FAIL: a regular file was not written:"
    cat "$work/out"
    status=1
fi
exit $status
