#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest.
# GUI tests get their own Xvfb display, started and stopped here by PID.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MAROVEL_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"

# A free display number other than :0.
display=""
for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > "$build/xvfb.log" 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
done
export DISPLAY="$display"

status=0
# The preset reader's fuzz target: a short, bounded run (its own clang build).
FUZZ_JOBS="${FUZZ_JOBS:-$(nproc)}" bash "$root/scripts/run-fuzz.sh" > "$build/fuzz.log" 2>&1 \
    || { status=$?; echo "The preset reader's fuzz run failed:"; tail -40 "$build/fuzz.log"; }
grep -E "^(stat::number_of_executed_units|Done)" "$build/fuzz.log" || true

(cd "$build" && ctest --output-on-failure -j "$(nproc)") || status=$?
exit "$status"
