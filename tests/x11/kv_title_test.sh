#!/usr/bin/env bash
# Starts the real kv under Xvfb (windowed: Shift held at start), checks that the "KORVANTH" window
# shows the title, walks into the options with real key presses, raises the difficulty, returns
# and quits with F12, then checks the saved config.dat.
set -u
bin="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/x11_lib.sh"

work="$(mktemp -d)"
trap 'kill "${KV_PID:-}" 2>/dev/null; xdotool keyup shift 2>/dev/null; stop_xvfb; rm -rf "$work"' EXIT
cp "$bin/kv" "$work/"
for d in image mid wav; do ln -s "$bin/$d" "$work/$d"; done

start_xvfb
xdotool keydown shift
"$work/kv" >"$work/out.txt" 2>&1 &
KV_PID=$!

win=""
for _ in $(seq 100); do
    win=$(xdotool search --name '^KORVANTH$' 2>/dev/null | head -n 1)
    [ -n "$win" ] && break
    sleep 0.1
done
xdotool keyup shift
[ -n "$win" ] || fail "no KORVANTH window appeared: $(cat "$work/out.txt")"
xdotool windowfocus "$win" 2>/dev/null || true

# The title: wait for a picture that is not blank.
shown=""
for _ in $(seq 50); do
    mean=$(screen_mean "$work/title.png") || mean=0
    if awk -v m="$mean" 'BEGIN { exit !(m > 0.02) }'; then shown=yes; break; fi
    sleep 0.2
done
[ -n "$shown" ] || fail "the title never showed (mean brightness $mean)"
geometry=$(xdotool getwindowgeometry "$win" | awk '/Geometry/ { print $2 }')
[ "$geometry" = "640x480" ] || fail "window client size is $geometry, expected 640x480"

hold Down  # the cursor stops at the last entry, "quit"
press Up   # one entry up: "options"
hold z
hold Right # NORMAL to HARD, where it stops
hold x
hold F12

for _ in $(seq 50); do
    kill -0 "$KV_PID" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$KV_PID" 2>/dev/null && fail "kv did not quit on F12"
wait "$KV_PID"
status=$?
[ "$status" -eq 0 ] || fail "kv exited with $status: $(cat "$work/out.txt")"

[ -f "$work/config.dat" ] || fail "config.dat was not written"
bytes=$(od -An -tx1 "$work/config.dat" | tr -d ' \n')
[ "$bytes" = "0200ffffffff" ] || fail "config.dat holds $bytes, expected 0200ffffffff (HARD, on, on)"
[ -f "$work/highscore.dat" ] || fail "highscore.dat was not written"
[ "$(stat -c %s "$work/highscore.dat")" -eq 60 ] || fail "highscore.dat is not 60 bytes"
echo "kv title test passed"
