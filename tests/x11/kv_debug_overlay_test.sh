#!/usr/bin/env bash
# Starts the development build kv_dev under Xvfb with Ctrl held (the mirror window beside the game
# window), takes off, skips the take-off, switches the counters (F7) and the hit-box outlines
# (F11) on while flying and firing, and checks that the yellow outlines show in both windows.
# Leaves the last screenshot as overlay.png in $KV_SHOTS when that is set.
set -u
bin="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/x11_lib.sh"

HELD_KEYS="ctrl z"
prepare_work kv_dev

# Pixels of pure yellow (the outline colour) in the w x h rectangle at (x, y) of a screenshot.
yellow_in() {
    convert "$1" -crop "$2" +repage -depth 8 txt:- 2>/dev/null | grep -c '#FFFF00'
}
# "WxH+X+Y" of a window, from its id.
rect_of() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END { printf "%dx%d+%d+%d", w, h, x, y }'
}

start_xvfb
xdotool keydown ctrl
start_program kv_dev
main=$(poll_output find_window KORVANTH)
mirror=$(poll_output find_window frmDebug)
sleep 0.3
xdotool keyup ctrl
[ -n "$main" ] || fail "no KORVANTH window: $(cat "$work/out.txt")"
[ -n "$mirror" ] || fail "no frmDebug window beside the game with Ctrl held"
xdotool windowfocus "$main" 2>/dev/null || true
wait_picture 0.02 "the title never showed"

hold z      # title: START
sleep 0.5
hold Return # launch pad: take off
sleep 0.5
hold z      # skip the take-off
xdotool keydown z # fire all along
# F11 until the outlines show: a busy machine may still be finishing the take-off at the first press.
in_main=0 in_mirror=0
for _ in $(seq 12); do
    press F11
    sleep 0.6
    import -window root "$work/overlay.png" 2>/dev/null || fail "no screenshot"
    in_main=$(yellow_in "$work/overlay.png" "$(rect_of "$main")")
    [ "$in_main" -gt 100 ] && break
done
press F7
sleep 1
import -window root "$work/overlay.png" 2>/dev/null || fail "no screenshot"
xdotool keyup z
in_main=$(yellow_in "$work/overlay.png" "$(rect_of "$main")")
in_mirror=$(yellow_in "$work/overlay.png" "$(rect_of "$mirror")")
[ -n "${KV_SHOTS:-}" ] && cp "$work/overlay.png" "$KV_SHOTS/overlay.png"
[ "$in_main" -gt 100 ] || fail "the game window shows $in_main outline pixels"
[ "$in_mirror" -gt 100 ] || fail "the mirror window shows $in_mirror outline pixels"

quit_with_f12 kv_dev
echo "kv debug overlay test passed ($in_main outline pixels in the game, $in_mirror in the mirror)"
