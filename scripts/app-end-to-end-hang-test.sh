#!/usr/bin/env bash
# The app test's waits are bounded in wall time: with stand-ins on PATH for a JACK server
# and an X server that hang (each query of theirs never returns), the app test must fail
# with its own message naming the server, well inside its CTest limit, after asking the
# stuck server more than once. Nothing of the real JACK or X is started.
# Usage: app-end-to-end-hang-test.sh <path to app> <output folder>
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
app="$1"
out="$2"
rm -rf "$out"
mkdir -p "$out"

# stand_in <folder> <command> hang|answer: a command that notes each call, then never
# returns (deaf to SIGTERM, as a process stuck in the kernel is) or succeeds at once.
stand_in() {
    local script="$1/$2"
    printf '#!/bin/sh\necho "%s" >> "%s/calls"\n' "$2" "$1" > "$script"
    if [ "$3" = hang ]; then
        printf "trap '' TERM INT HUP\nwhile :; do sleep 1; done\n" >> "$script"
    fi
    chmod +x "$script"
}

failures=0
# check <row> <expected message> <stuck query> <stand-in...>: each stand-in is "command:hang" or "command:answer".
check() {
    local row="$1" message="$2" query="$3"; shift 3
    local bin="$out/$row/bin"
    mkdir -p "$bin"
    : > "$bin/calls"
    local entry
    for entry in "$@"; do stand_in "$bin" "${entry%%:*}" "${entry##*:}"; done

    local started=$SECONDS
    PATH="$bin:$PATH" timeout -k 5 150 bash "$here/app-end-to-end-test.sh" "$app" "$out/$row/run" > "$out/$row.log" 2>&1
    local code=$? took=$(( SECONDS - started ))
    local calls
    calls=$(grep -cx "$query" "$bin/calls")

    local problem=""
    if [ "$code" -ne 1 ]; then problem="exit status $code, not 1"
    elif ! grep -qx "FAIL: $message" "$out/$row.log"; then problem="no \"FAIL: $message\""
    elif [ "$took" -gt 60 ]; then problem="took $took s"
    elif [ "$calls" -lt 2 ]; then problem="$query was asked $calls times, not retried"
    fi

    if [ -n "$problem" ]; then
        echo "FAIL: $row: $problem"
        echo "--- $out/$row.log"; head -n 20 "$out/$row.log"
        failures=$(( failures + 1 ))
    else
        echo "$row: failed with its own message in $took s, $query asked $calls times"
    fi
}

check hung-jack-server "the JACK dummy server did not start" jack_lsp jackd:hang jack_lsp:hang
check hung-x-server "Xvfb did not start" xdpyinfo jackd:hang jack_lsp:answer Xvfb:hang xdpyinfo:hang

[ "$failures" -eq 0 ]
