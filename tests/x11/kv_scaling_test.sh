#!/usr/bin/env bash
# The real kv on a 1600 x 1200 screen: the window (Shift held at start) opens at twice 640 x 480
# with every game pixel a clean 2 x 2 block; on the launch pad, where Enter would take off,
# Alt+Enter switches to full screen (the picture centred on black) and back to the same window,
# and the game never sees that Enter.
set -u
bin="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/x11_lib.sh"

HELD_KEYS="shift alt Return"
prepare_work kv
start_xvfb 1600x1200
open_game kv shift

size() { xdotool getwindowgeometry "$win" | awk '/Geometry/ { print $2 }'; }
# Waits up to 5 s for the window to reach size $1.
wait_size() {
    for _ in $(seq 50); do
        [ "$(size)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "window is $(size), expected $1 ($2)"
}

wait_picture 0.01 "no picture on the screen"
wait_size 1280x960 "twice 640 x 480 fits the 1600 x 1200 screen"
sleep 1 # a steady title picture

# Every game pixel is a 2 x 2 block: halving and doubling the window's picture changes nothing.
import -window "$win" -depth 8 "$work/window.png" 2>/dev/null || fail "cannot capture the window"
convert "$work/window.png" -sample 50% -sample 200% "$work/blocks.png"
differing=$(compare -metric AE "$work/window.png" "$work/blocks.png" null: 2>&1)
[ "$differing" = 0 ] || fail "$differing pixels differ from clean 2 x 2 blocks"
colours=$(convert "$work/window.png" -format '%k' info:)
[ "$colours" -gt 4 ] || fail "the window shows only $colours colours: no title picture"

hold z # START: the launch pad
sleep 1
import -window "$win" -depth 8 "$work/pad.png" 2>/dev/null || fail "cannot capture the window"

alt_enter
wait_size 1600x1200 "Alt+Enter: full screen"
sleep 0.5
# Full screen: the 1280 x 960 picture centred, black borders of 160 and 120 pixels.
import -window root -depth 8 "$work/full.png" 2>/dev/null || fail "cannot capture the screen"
border=$(convert "$work/full.png" -crop 160x1200+0+0 +repage -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)
[ "$border" = 0 ] || fail "the left border is not black"
border=$(convert "$work/full.png" -crop 1600x120+0+0 +repage -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)
[ "$border" = 0 ] || fail "the top border is not black"
convert "$work/full.png" -crop 1280x960+160+120 +repage "$work/centre.png"
colours=$(convert "$work/centre.png" -format '%k' info:)
[ "$colours" -gt 4 ] || fail "no picture in the centre of the screen"

alt_enter
wait_size 1280x960 "Alt+Enter again: back to the window"
sleep 1
kill -0 "$KV_PID" 2>/dev/null || fail "kv ended: $(cat "$work/out.txt")"
import -window "$win" -depth 8 "$work/again.png" 2>/dev/null || fail "cannot capture the window"
# Back in the window the launch pad sits where it was (only its moving stars differ, a few
# thousand of the 1.2 million pixels): it did not take off on the Enter of Alt+Enter.
changed=$(compare -metric AE -fuzz 10% "$work/pad.png" "$work/again.png" null: 2>&1)
[ "$changed" -lt 60000 ] || fail "$changed pixels changed: the launch pad is gone or moved"

# F12 quits as usual.
quit_with_f12 kv
echo "PASS"
