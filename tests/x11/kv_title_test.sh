#!/usr/bin/env bash
# Starts the real kv under Xvfb (windowed: Shift held at start), checks that the "KORVANTH" window
# shows the title, walks into the options with real key presses, raises the difficulty, returns
# and quits with F12, then checks the saved config.dat.
set -u
bin="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/x11_lib.sh"

HELD_KEYS="shift"
prepare_work kv
start_xvfb
open_game kv shift

# The title: wait for a picture that is not blank.
wait_picture 0.02 "the title never showed"
geometry=$(xdotool getwindowgeometry "$win" | awk '/Geometry/ { print $2 }')
[ "$geometry" = "640x480" ] || fail "window client size is $geometry, expected 640x480"

hold Down  # the cursor stops at the last entry, "quit"
press Up   # one entry up: "options"
hold z
hold Right # NORMAL to HARD, where it stops
hold x
quit_with_f12 kv

[ -f "$work/config.dat" ] || fail "config.dat was not written"
bytes=$(od -An -tx1 "$work/config.dat" | tr -d ' \n')
[ "$bytes" = "0200ffffffff" ] || fail "config.dat holds $bytes, expected 0200ffffffff (HARD, on, on)"
[ -f "$work/highscore.dat" ] || fail "highscore.dat was not written"
[ "$(stat -c %s "$work/highscore.dat")" -eq 60 ] || fail "highscore.dat is not 60 bytes"
echo "kv title test passed"
