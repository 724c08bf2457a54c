#!/usr/bin/env bash
# Builds the preset reader's fuzz target with clang and runs it for a bounded
# time, seeded with the factory presets and the hand-written documents of
# fuzz/seeds. Exits non-zero when the build fails or the fuzzer finds a crash,
# a sanitizer report or a broken round trip.
#
# Usage: scripts/run-fuzz.sh [seconds] [build folder]
#   seconds       run time, 30 by default (also FUZZ_SECONDS)
#   build folder  build-fuzz under the repository by default (also FUZZ_BUILD_DIR)
# FUZZ_JOBS sets the build's parallel jobs (2 by default).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-${FUZZ_SECONDS:-30}}"
build="${2:-${FUZZ_BUILD_DIR:-$repo/build-fuzz}}"
jobs="${FUZZ_JOBS:-2}"

CC=clang CXX=clang++ cmake -S "$repo/fuzz" -B "$build" >/dev/null
cmake --build "$build" -j "$jobs"

work="$build/run"
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
"$build/write_preset_seeds" "$work/corpus"
cp "$repo"/fuzz/seeds/* "$work/corpus/"

# Documents up to 64 KiB, so deep nesting and long strings are reached; the
# reader's own limit for files is 1 MiB.
"$build/preset_reader_fuzz" \
    -max_total_time="$seconds" \
    -max_len=65536 \
    -timeout=10 \
    -rss_limit_mb=2048 \
    -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" \
    "$work/corpus"
