#!/usr/bin/env bash
# Builds the unit tests and the standalone app with AddressSanitizer plus
# UndefinedBehaviorSanitizer, and with ThreadSanitizer, each into its own build
# folder next to the normal one (build-asan, build-tsan), and runs the unit
# tests and the app's end-to-end test under each. Any sanitizer report fails
# the run. Reports that JUCE or the system libraries make without our code's
# part are suppressed in scripts/sanitizers/*.supp, each with its reason.
# GUI tests get their own Xvfb display, started and stopped here by PID.
# Usage: run-sanitizers.sh [asan] [tsan]      (both when none is named)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
base="${MAROVEL_BUILD_DIR:-$root/build}"
jobs="${MAROVEL_JOBS:-$(nproc)}"
supp="$root/scripts/sanitizers"
kinds=("$@")
[ "${#kinds[@]}" -gt 0 ] || kinds=(asan tsan)

# Optimised with debug information, NDEBUG as in Release, frames kept for
# readable stacks. The normal build's flags are not touched: these go on the
# cmake command line of separate build folders only.
configure_and_build() {  # configure_and_build <folder> <sanitizer flags>
    local dir="$1" flags="$2 -fno-omit-frame-pointer"
    mkdir -p "$dir"
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DMAROVEL_BUILD_BENCHMARKS=OFF \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
        > "$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; return 1; }
    cmake --build "$dir" -j "$jobs" --target marovel_tests MarovelReverb_Standalone
}

mkdir -p "$base"
# GUI tests get their own Xvfb display.
source "$root/scripts/xvfb-display.sh"
start_xvfb "$base/xvfb-sanitizers.log" || exit 1

status=0
for kind in "${kinds[@]}"; do
    dir="$base-$kind"
    case "$kind" in
        asan)
            configure_and_build "$dir" "-fsanitize=address,undefined" || { status=1; continue; }
            # ASan stops at its first report with exit code 1; UBSan is made to as well.
            export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
            export LSAN_OPTIONS="print_suppressions=0"
            export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
            unset TSAN_OPTIONS
            ;;
        tsan)
            configure_and_build "$dir" "-fsanitize=thread" || { status=1; continue; }
            # Every report is printed and the process then exits with code 66.
            export TSAN_OPTIONS="halt_on_error=0:exitcode=66:second_deadlock_stack=1:suppressions=$supp/tsan.supp:print_suppressions=0"
            unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
            ;;
        *) echo "unknown sanitizer '$kind' (asan or tsan)" >&2; exit 2 ;;
    esac
    echo "=== $kind: unit tests"
    (cd "$dir" && ctest -L unit -j "$jobs" --output-on-failure) || status=1
    echo "=== $kind: app end to end"
    (cd "$dir" && ctest -L app --output-on-failure) || status=1
done
exit "$status"
