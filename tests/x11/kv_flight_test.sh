#!/usr/bin/env bash
# Flies the real kv under Xvfb (windowed: Shift held at start) with real key presses: title ->
# launch pad -> record -> take off -> skip the take-off with Z -> fly to the bottom-right corner
# firing -> F12. Checks the replay file with kv_replay and, in a screenshot of the flight, the
# ship, its shots and the shield gauge of the HUD by their pixels.
set -u
bin="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/x11_lib.sh"

keep="${KV_FLIGHT_SHOT:-}" # set to a path to keep the screenshot
HELD_KEYS="shift z Down Right"
prepare_work kv
start_xvfb
open_game kv shift

window_origin
shot() {
    import -window root -depth 8 "$1" 2>/dev/null || fail "no screenshot"
}

wait_picture 0.02 "the title never showed"

press z      # start: the launch pad
sleep 0.5
launch_pad_record
press Return # take off
sleep 1
hold z       # skip the rest of the take-off
sleep 0.5

# Fly to the bottom-right corner firing all the way, then hold still and keep firing.
xdotool keydown z keydown Down keydown Right
sleep 3
xdotool keyup Down keyup Right
sleep 0.6
shot "$work/flight.png"
xdotool keyup z
[ -n "$keep" ] && cp "$work/flight.png" "$keep"

quit_with_f12 kv

[ -n "$keep" ] && cp "$work/replay_w.kvr" "$keep.kvr" 2>/dev/null
[ -f "$work/replay_w.kvr" ] || fail "F12 during the recorded flight wrote no replay_w.kvr"
# kv_replay reads it as a whole replay of the window at NORMAL, and its play from stage 1 scores:
# the fire held from the first frame was recorded (with no input the ship shoots nothing down).
json=$(replay_json "$work/replay_w.kvr")
[ "$(json_field status "$json")" = 0 ] || fail "kv_replay did not play replay_w.kvr through: $json"
[ "$(json_field mode "$json")" = window ] && [ "$(json_field difficulty "$json")" = NORMAL ] ||
    fail "replay_w.kvr is not a replay of the window at NORMAL: $json"
[ "$(json_field start_stage "$json")" = 1 ] || fail "replay_w.kvr does not start at stage 1: $json"
[ "$(json_field final_score "$json")" -gt 0 ] || fail "replay_w.kvr holds no fire: $json"

# The ship at rest in the corner (608, 448): the level cell 3 of the title sheet, drawn from
# (576, 416).
ship=$(cell_match "$work/flight.png" title.bmp 192 257 64 64 576 416)
[ "$ship" -ge 75 ] || fail "the ship is not in the corner ($ship% of its pixels)"

# Its shots: light blue streaks in the column above it.
shots=$(pixels "$work/flight.png" 560 80 80 320 | awk '$5 >= 200 && $3 <= 160 && $4 >= 140' | wc -l)
[ "$shots" -gt 60 ] || fail "no shots above the ship ($shots blue pixels)"

# The HUD's shield gauge at the top right.
shield=$(pixels "$work/flight.png" 419 4 192 24 | awk '$3 >= 120 && $3 <= 160 && $4 >= 215 && $5 >= 240' | wc -l)
[ "$shield" -gt 250 ] || fail "no shield gauge in the HUD ($shield pixels)"

echo "kv flight test passed (ship $ship% of its pixels, $shots shot pixels, $shield shield pixels)"
