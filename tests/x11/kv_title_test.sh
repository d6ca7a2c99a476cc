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

# The title's entry under the cursor (0..3): the brightest of the four places its picture takes
# at the left of the entries.
title_cursor() {
    import -window "$win" "$work/title.png" 2>/dev/null
    for i in 0 1 2 3; do
        printf '%s %s\n' "$i" "$(convert "$work/title.png" -crop "48x48+90+$((230 + 48 * i))" \
            +repage -colorspace Gray -format '%[fx:mean]' info:)"
    done | sort -k2 -g | tail -n 1 | cut -d' ' -f1
}

# One entry up from the last, "quit", is "options"; a press missed or taken twice is tried again.
for _ in 1 2 3 4 5; do
    hold Down # the cursor stops at "quit"
    press Up
    [ "$(title_cursor)" = 2 ] && break
done
[ "$(title_cursor)" = 2 ] || fail "the cursor would not stop on options"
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
