#!/usr/bin/env bash
# End-to-end check of the built standalone app: it runs against a JACK dummy
# server at 48 kHz under its own Xvfb display and its own HOME, shows its own
# editor (not blank, both engine panels in their places; the screenshot stays
# in the output folder), connects its JACK ports, and quits cleanly on SIGINT
# with its plug-in state saved. A second run ends with SIGTERM, sent twice, and a
# third with SIGHUP (the terminal closed); both must save the state as well. Every
# process is started and ended by PID, and every wait is bounded in wall time:
# every query of the JACK or X server runs under its own time limit, so a server
# that hangs fails a wait with this script's own message, well inside CTest's limit.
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
# A JACK client never starts a server of its own, and each query is bounded, so a
# server that is gone or stuck fails the waits below instead of hanging them.
export JACK_NO_START_SERVER=1
# The editor checks for updates when it opens; nothing listens here, so the
# check fails at once instead of reaching the real server.
export MAROVEL_UPDATE_SERVER="http://127.0.0.1:9"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# until_gone <seconds> <pid>: true once the process is gone, false if it is still there then.
until_gone() {
    local deadline=$(( $(now_ms) + $1 * 1000 ))
    while kill -0 "$2" 2>/dev/null; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}
pids=()
cleanup() {
    # Politely first, so jackd can remove itself from JACK's shared registry.
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do
        until_gone 5 "$pid" || kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    # The app's logs get more lines: a sanitizer report is long.
    local f lines
    for f in "$out"/*.log; do
        case "${f##*/}" in app*.log) lines=80 ;; *) lines=20 ;; esac
        echo "--- $f"; tail -n "$lines" "$f"
    done
    exit 1
}
# ask <command...>: one query of the JACK or X server, which may hang with its server.
ask() { timeout -k 1 5 "$@"; }
# wait_for <seconds> <command...>: tries the command until it succeeds, for at most that
# long in wall time (give or take one try, itself bounded by ask).
wait_for() {
    local deadline=$(( $(now_ms) + $1 * 1000 )); shift
    while ! "$@" > /dev/null 2>&1; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

jackd --no-realtime -d dummy -r 48000 -p 256 > "$out/jackd.log" 2>&1 &
pids+=($!)
wait_for 20 ask jack_lsp || fail "the JACK dummy server did not start"

display=""
for n in $(seq 150 199); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || fail "no free X display number"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > "$out/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY="$display"
wait_for 10 ask xdpyinfo || fail "Xvfb did not start"

settings="$HOME/.config/Marovel Reverb.settings"
# The host keeps the plug-in state under "filterState" in its settings file,
# in JUCE's own base-64 text ("<byte count>.<6-bit groups, least significant
# first>") of the processor's binary XML (magic, text length, text).
# seed_state <master level>: a saved state that sets only the master level.
# The app restores it at start; a state the app saves has every parameter.
seed_state() {
    python3 - "$settings" "$1" <<'PY'
import os, struct, sys
import xml.etree.ElementTree as ET
path, level = sys.argv[1], sys.argv[2]
text = ('<?xml version="1.0" encoding="UTF-8"?>\n<Parameters><PARAM id="master_level" value="%s"/></Parameters>' % level).encode() + b"\0"
data = struct.pack("<II", 0x21324356, len(text) - 1) + text
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = int.from_bytes(data, "little")
encoded = "%d.%s" % (len(data), "".join(table[(bits >> (6 * i)) & 63] for i in range((len(data) * 8 + 5) // 6)))
root = ET.parse(path).getroot() if os.path.exists(path) else ET.Element("PROPERTIES")
for old in [v for v in root.findall("VALUE") if v.get("name") == "filterState"]:
    root.remove(old)
ET.SubElement(root, "VALUE", name="filterState", val=encoded)
os.makedirs(os.path.dirname(path), exist_ok=True)
ET.ElementTree(root).write(path, encoding="UTF-8", xml_declaration=True)
PY
}
# check_state <master level>: prints what is wrong with the saved state, if anything.
check_state() {
    python3 - "$settings" "$1" <<'PY'
import struct, sys
import xml.etree.ElementTree as ET
path, level = sys.argv[1], float(sys.argv[2])
try:
    root = ET.parse(path).getroot()
except (OSError, ET.ParseError) as e:
    sys.exit("the settings file cannot be read: %s" % e)
if root.tag != "PROPERTIES":
    sys.exit("the settings file is not the host's property file")
saved = [v.get("val", "") for v in root.findall("VALUE") if v.get("name") == "filterState"]
if not saved:
    sys.exit("no filterState in the settings file")
size, _, chars = saved[0].partition(".")
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = sum(table.index(c) << (6 * i) for i, c in enumerate(chars))
data = (bits & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), "little")
magic, length = struct.unpack("<II", data[:8])
if magic != 0x21324356:
    sys.exit("filterState is not the processor's binary XML")
state = ET.fromstring(data[8:8 + length].decode())
values = {p.get("id"): p.get("value") for p in state.iter("PARAM")}
if len(values) != 45:
    sys.exit("filterState holds %d parameters, not the 45 a state saved by the app holds" % len(values))
if abs(float(values.get("master_level", "nan")) - level) > 1e-4:
    sys.exit("filterState has master_level %s, not the %s the app was started with" % (values.get("master_level"), level))
PY
}

start_app() {  # start_app <log name> [command the app runs under...]: starts the app, waits until its audio runs
    local log="$1"; shift
    "$@" "$app" > "$out/$log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    # Audio runs: the app's JACK client exists with both outputs connected to the
    # dummy device's playback ports, which JACK only does for an active client.
    # A generous bound: a sanitizer build starts several times slower.
    wait_for 90 connected || fail "the app's JACK outputs did not appear connected"
}
connected() { ask jack_lsp -c | grep -A1 "^Marovel Reverb:out_2" | grep -q "system:playback_2"; }
# stop_app <signal> <count>: sends the signal (a second one while the app quits),
# then expects a clean exit within 20 s.
stop_app() {
    kill "-$1" "$app_pid"
    for _ in $(seq 2 "$2"); do sleep 0.2; kill "-$1" "$app_pid" 2>/dev/null || true; done
    until_gone 20 "$app_pid" || fail "the app did not quit within 20 s of SIG$1"
    wait "$app_pid"
    local code=$?
    [ "$code" -eq 0 ] || fail "the app exited with status $code after SIG$1"
}

seed_state 0.37
start_app app.log
ask jack_lsp -c > "$out/jack-ports.txt"
grep -q "^Marovel Reverb:out_1" "$out/jack-ports.txt" || fail "no left output port"
grep -q "^Marovel Reverb:in_1" "$out/jack-ports.txt" || fail "no input port"

# The window is there and not blank.
has_window() { ask xwininfo -root -tree | grep -q '"Marovel Reverb"'; }
wait_for 20 has_window || fail "no window named Marovel Reverb"
# Drawn once the screen is not blank (a sanitizer build paints slowly), then
# given a second more so the picture checked below is the finished one.
colours=0
drawn() {
    timeout -k 1 20 import -window root "$out/screenshot.png" || return 1
    colours=$(convert "$out/screenshot.png" -format "%k" info:)
    [ "$colours" -gt 20 ]
}
sleep 1
wait_for 30 drawn || fail "the screen looks blank ($colours colours)"
sleep 1
timeout -k 1 20 import -window root "$out/screenshot.png" || fail "screenshot failed"
colours=$(convert "$out/screenshot.png" -format "%k" info:)

# The window carries the product's icon, the embedded 256 x 256 picture.
window_id=$(ask xwininfo -root -tree | grep '"Marovel Reverb"' | head -1 | awk '{print $1}')
ask xprop -len 8 -id "$window_id" _NET_WM_ICON > "$out/window-icon.txt"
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

stop_app INT 1
problem=$(check_state 0.37 2>&1) || fail "after SIGINT: $problem"

# Logout or kill: SIGTERM saves the state just the same, and a second SIGTERM
# while the app quits does not cut the shutdown short.
seed_state 1.53
start_app app-sigterm.log
wait_for 20 has_window || fail "no window named Marovel Reverb in the second run"
stop_app TERM 2
problem=$(check_state 1.53 2>&1) || fail "after SIGTERM: $problem"

# The terminal the app was started from is closed, or the SSH connection drops: SIGHUP
# saves the state just the same.
seed_state 0.84
start_app app-sighup.log
wait_for 20 has_window || fail "no window named Marovel Reverb in the SIGHUP run"
stop_app HUP 1
problem=$(check_state 0.84 2>&1) || fail "after SIGHUP: $problem"

# A dead or captive network: the update server is given by name and the name server never
# answers, so the update check the editor starts waits in its name lookup. The app runs in a
# network of its own (only loopback) whose resolver configuration names a server there that
# takes queries and never answers. Ctrl-C during that lookup quits as promptly and cleanly as
# ever. Making the namespaces needs root; elsewhere this run is left out, and says so.
dead_resolver="left out (private namespaces need root)"
if [ "$(id -u)" -eq 0 ]; then
    printf 'nameserver 127.0.0.1\noptions timeout:30 attempts:1\n' > "$out/resolv.conf"
    # A command prefix, not a function: the app must be the process that start_app signals.
    in_dead_resolver_network=(unshare --mount --net -- /bin/sh -c '
            set -e
            ip link set lo up
            mount --bind "$1" /etc/resolv.conf
            python3 -c "
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind((\"127.0.0.1\", 53))
open(sys.argv[1] + \".ready\", \"w\").close()
s.recvfrom(512)
open(sys.argv[1], \"w\").close()
s.recvfrom(512)
" "$2" &
            echo $! > "$2.pid"
            timeout 5 sh -c "until [ -e \"\$0\" ]; do sleep 0.05; done" "$2.ready" || true
            shift 2
            exec "$@"' sh "$out/resolv.conf" "$out/name-query-seen")
    seed_state 0.61
    MAROVEL_UPDATE_SERVER="https://updates.marovel.test" start_app app-dead-resolver.log "${in_dead_resolver_network[@]}"
    pids+=("$(cat "$out/name-query-seen.pid")")
    wait_for 20 test -e "$out/name-query-seen" || fail "the update check's name lookup never reached the name server"
    sleep 1
    started=$(date +%s%N)
    stop_app INT 1
    quit_ms=$(( ($(date +%s%N) - started) / 1000000 ))
    # Waiting for the lookup instead, the update thread would be ended by force after 4 s.
    [ "$quit_ms" -lt 3000 ] || fail "quitting during the name lookup took $quit_ms ms"
    problem=$(check_state 0.61 2>&1) || fail "after SIGINT during the name lookup: $problem"
    dead_resolver="quit in $quit_ms ms during a name lookup that never ends, state saved"
fi

echo "app end to end: audio ports connected, window icon set, editor drawn ($colours colours, $(cat "$out/engine-colours.txt")), clean exit and state saved on SIGINT, SIGTERM and SIGHUP; dead name server: $dead_resolver"
