#!/usr/bin/env bash
# Builds the fuzz preset (clang + libFuzzer) and runs every fuzz target for a while on its seed corpus, a few at a
# time, then prints each target's runs and coverage. A finding (crash, leak, time-out, out of memory) fails the run;
# its input is kept under build/fuzz/findings/ and its log under build/fuzz/logs/.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target name filter]
#        KORVELD_FUZZ_JOBS=N runs N targets at once (default: 4, or fewer on a smaller machine);
#        KORVELD_BUILD_JOBS=N builds with N jobs (default: every processor).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/setup.sh"
cd "$here/.."
seconds=${1:-60}
filter=${2:-}
jobs=${KORVELD_FUZZ_JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}

korveld_install_missing
korveld_configure fuzz
cmake --build --preset fuzz --target fuzzers -j "${KORVELD_BUILD_JOBS:-$(nproc)}"

logs=build/fuzz/logs
findings=build/fuzz/findings
mkdir -p "$logs" "$findings"
work_root=$(mktemp -d)
trap 'rm -rf "$work_root"' EXIT

# One target: its seeds copied to a scratch corpus (the checked-in seeds are never rewritten), its log kept.
run_target() {
    local target=$1 name=$2
    local seeds work
    seeds=$(find tests -type d -path "*/corpus/$name" | head -n 1)
    work="$work_root/$name"
    mkdir -p "$work"
    if [ -n "$seeds" ]; then cp -r "$seeds"/. "$work"/; fi
    if "$target" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
        -artifact_prefix="$findings/$name-" "$work" </dev/null >"$logs/$name.log" 2>&1; then
        echo "ok" >"$logs/$name.result"
    else
        echo "FINDING" >"$logs/$name.result"
    fi
}

names=()
for target in build/fuzz/fuzz/*/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    name=${name#fuzz_}
    if [ -n "$filter" ] && [[ "$name" != *"$filter"* ]]; then continue; fi
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    echo "== fuzz_$name for ${seconds}s"
    rm -f "$logs/$name.result"
    run_target "$target" "$name" &
    names+=("$name")
done
wait

status=0
printf '%-14s %-8s %12s %8s %8s %s\n' target result runs cov ft corpus
for name in "${names[@]}"; do
    log="$logs/$name.log"
    result=$(cat "$logs/$name.result" 2>/dev/null || echo "FINDING")
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$' || true)
    line=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
    cov=$(grep -o 'cov: [0-9]*' <<<"$line" | grep -o '[0-9]*' || true)
    ft=$(grep -o 'ft: [0-9]*' <<<"$line" | grep -o '[0-9]*' || true)
    corpus=$(grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' <<<"$line" | cut -d' ' -f2 || true)
    printf '%-14s %-8s %12s %8s %8s %s\n' "$name" "$result" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corpus:-?}"
    if [ "$result" != "ok" ]; then
        status=1
        grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -n 5 | sed 's/^/    /'
    fi
done
exit $status
