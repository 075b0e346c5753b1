#!/usr/bin/env bash
# Sets up what is missing, builds and runs every test.
# Usage: scripts/test.sh [preset...]   (default: release asan clang-release)
# Both compilers build and run every test, the golden replays included, so determinism is checked with each.
# The plain debug build is left out by default: asan is the same debug build with the sanitizers on, so it runs
# every test a debug build would, with the checks on top (`scripts/test.sh debug` still runs it).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/setup.sh"
cd "$here/.."

if [ "${CI:-}" = "true" ]; then export KORVELD_WERROR=ON; fi
presets=("$@")
if [ ${#presets[@]} -eq 0 ]; then presets=(release asan clang-release); fi

korveld_install_missing
for preset in "${presets[@]}"; do
    echo "== $preset"
    korveld_configure "$preset"
    cmake --build --preset "$preset" -j "$(nproc)"
    ctest --preset "$preset" </dev/null
    if [ "${CI:-}" = "true" ]; then
        # A clean CI machine need not hold four build trees at once: a tree whose tests passed goes, its
        # artifacts (screenshots, logs) stay.
        find "build/$preset" -mindepth 1 -maxdepth 1 ! -name artifacts -exec rm -rf {} +
    fi
done
