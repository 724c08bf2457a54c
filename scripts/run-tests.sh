#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest.
# GUI tests get their own Xvfb display, started and stopped here by PID.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MAROVEL_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"

# GUI tests get their own Xvfb display.
source "$root/scripts/xvfb-display.sh"
start_xvfb "$build/xvfb.log" || exit 1

status=0
# The preset reader's fuzz target: a short, bounded run (its own clang build).
FUZZ_JOBS="${FUZZ_JOBS:-$(nproc)}" bash "$root/scripts/run-fuzz.sh" > "$build/fuzz.log" 2>&1 \
    || { status=$?; echo "The preset reader's fuzz run failed:"; tail -40 "$build/fuzz.log"; }
grep -E "^(stat::number_of_executed_units|Done)" "$build/fuzz.log" || true

# The tests get a temporary folder of their own, which they must leave as they found it.
test_tmp=$(mktemp -d -t marovel-tests.XXXXXX)
(cd "$build" && TMPDIR="$test_tmp" ctest --output-on-failure -j "$(nproc)") || status=$?
if [ -n "$(ls -A "$test_tmp")" ]; then
    echo "The tests left this in their temporary folder:"
    (cd "$test_tmp" && find . -maxdepth 2 | head -40)
    [ "$status" -ne 0 ] || status=1
fi
rm -rf "$test_tmp"
exit "$status"
