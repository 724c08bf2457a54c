#!/usr/bin/env bash
# End-to-end check of the built standalone app: it runs against a JACK dummy
# server at 48 kHz under its own Xvfb display and its own HOME, shows its own
# editor (not blank, both engine panels in their places; the screenshot stays
# in the output folder), connects its JACK ports, and quits cleanly on SIGINT
# with its settings file written. Every process is started and ended by PID.
# Usage: app-end-to-end-test.sh <path to app> <output folder>
set -uo pipefail
app="$1"
out="$2"
rm -rf "$out"
mkdir -p "$out/home"
export HOME="$out/home"
# One fixed server name: JACK keeps at most 8 servers in its shared registry,
# and a fixed name lets a new run take over the slot of one that died.
export JACK_DEFAULT_SERVER="marovel-e2e-test"
export JACK_NO_AUDIO_RESERVATION=1
# The editor checks for updates when it opens; nothing listens here, so the
# check fails at once instead of reaching the real server.
export MAROVEL_UPDATE_SERVER="http://127.0.0.1:9"

pids=()
cleanup() {
    # Politely first, so jackd can remove itself from JACK's shared registry.
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do
        for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in "$out"/*.log; do echo "--- $f"; tail -20 "$f"; done; exit 1; }
wait_for() {  # wait_for <seconds> <command...>
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq 1 "$limit"); do "$@" > /dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}

jackd --no-realtime -d dummy -r 48000 -p 256 > "$out/jackd.log" 2>&1 &
pids+=($!)
wait_for 20 jack_lsp || fail "the JACK dummy server did not start"

display=""
for n in $(seq 150 199); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || fail "no free X display number"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > "$out/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY="$display"
wait_for 10 xdpyinfo || fail "Xvfb did not start"

"$app" > "$out/app.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")

# Audio runs: the app's JACK client exists with both outputs connected to the
# dummy device's playback ports, which JACK only does for an active client.
connected() { jack_lsp -c | grep -A1 "^Marovel Reverb:out_2" | grep -q "system:playback_2"; }
wait_for 30 connected || fail "the app's JACK outputs did not appear connected"
jack_lsp -c > "$out/jack-ports.txt"
grep -q "^Marovel Reverb:out_1" "$out/jack-ports.txt" || fail "no left output port"
grep -q "^Marovel Reverb:in_1" "$out/jack-ports.txt" || fail "no input port"

# The window is there and not blank.
has_window() { xwininfo -root -tree | grep -q '"Marovel Reverb"'; }
wait_for 20 has_window || fail "no window named Marovel Reverb"
sleep 1
import -window root "$out/screenshot.png" || fail "screenshot failed"
colours=$(convert "$out/screenshot.png" -format "%k" info:)
[ "$colours" -gt 20 ] || fail "the screen looks blank ($colours colours)"

# The window carries the product's icon, the embedded 256 x 256 picture.
window_id=$(xwininfo -root -tree | grep '"Marovel Reverb"' | head -1 | awk '{print $1}')
xprop -len 8 -id "$window_id" _NET_WM_ICON > "$out/window-icon.txt"
grep -q "Icon (256 x 256)" "$out/window-icon.txt" || fail "the window has no 256 x 256 icon ($(head -c 80 "$out/window-icon.txt"))"

# The product's editor, not a list of sliders. Engine A's colour appears first
# (topmost, then leftmost) at its badge, 40, 106 in the editor; engine B's badge
# is 738 pixels further right at the same height. Each engine panel (398 x 624,
# 18 left of and 14 above its badge) holds its own engine's colour and not the
# other's; only the centre panel's display shows both.
colour_box() {  # prints "width height left top" of the pixels of exactly this colour
    convert "$out/screenshot.png" -alpha off -fill black +opaque "$1" -format '%@' info: \
        | sed 's/[x+]/ /g'
}
colour_count() {  # colour_count <colour> <left> <top>: its pixels in the 398 x 624 panel there
    convert "$out/screenshot.png" -crop "398x624+$2+$3" +repage -alpha off \
        -fill black +opaque "$1" -fill white -opaque "$1" -format '%[fx:round(mean*w*h)]' info:
}
engine_a='#E6D74A'
engine_b='#5DC3D1'
read -r _ _ ax ay <<< "$(colour_box "$engine_a")"
read -r _ _ bx by <<< "$(colour_box "$engine_b")"
counts="A badge at $ax,$ay, B badge at $bx,$by"
[ "$(( bx - ax ))" -eq 738 ] && [ "$by" -eq "$ay" ] || fail "the engine badges are not in their places ($counts)"
a_in_a=$(colour_count "$engine_a" $(( ax - 18 )) $(( ay - 14 )))
b_in_a=$(colour_count "$engine_b" $(( ax - 18 )) $(( ay - 14 )))
b_in_b=$(colour_count "$engine_b" $(( bx - 18 )) $(( by - 14 )))
a_in_b=$(colour_count "$engine_a" $(( bx - 18 )) $(( by - 14 )))
counts="$counts; panel A: $a_in_a A, $b_in_a B pixels; panel B: $b_in_b B, $a_in_b A pixels"
echo "$counts" > "$out/engine-colours.txt"
[ "$a_in_a" -gt 500 ] && [ "$b_in_b" -gt 500 ] && [ "$b_in_a" -eq 0 ] && [ "$a_in_b" -eq 0 ] \
    || fail "the engine colours are not where the editor puts them ($counts)"

kill -INT "$app_pid"
for _ in $(seq 1 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the app did not quit within 20 s of SIGINT"
wait "$app_pid"
code=$?
[ "$code" -eq 0 ] || fail "the app exited with status $code"

settings="$HOME/.config/Marovel Reverb.settings"
[ -f "$settings" ] || fail "no settings file at $settings"
grep -q "<PROPERTIES>" "$settings" || fail "the settings file is not the host's property file"

echo "app end to end: audio ports connected, window icon set, editor drawn ($colours colours, $(cat "$out/engine-colours.txt")), clean exit, settings written"
