#!/usr/bin/env bash
# Builds the fuzz preset (clang + libFuzzer) and runs every fuzz target for a while on its seed corpus.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target name filter]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/setup.sh"
cd "$here/.."
seconds=${1:-60}
filter=${2:-}

korveld_install_missing
korveld_configure fuzz
cmake --build --preset fuzz -j "$(nproc)"
status=0
for target in build/fuzz/fuzz/*/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    name=${name#fuzz_}
    if [ -n "$filter" ] && [[ "$name" != *"$filter"* ]]; then continue; fi
    seeds=$(find tests -type d -path "*/corpus/$name" | head -n 1)
    work=$(mktemp -d)
    [ -n "$seeds" ] && cp -r "$seeds"/. "$work"/
    echo "== fuzz_$name for ${seconds}s (seeds: ${seeds:-none})"
    if ! "$target" -max_total_time="$seconds" -print_final_stats=0 "$work" </dev/null; then
        status=1
    fi
    rm -rf "$work"
done
exit $status
