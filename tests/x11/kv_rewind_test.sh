#!/usr/bin/env bash
# Rewind in the real kv under Xvfb: a recorded flight flown with real key presses, rewound by R,
# then flown on. Paused, the HUD shows an earlier frame after the rewind, and after flying on it
# shows the score kv_replay --at gives the saved replay at the frame shown; the replay is the
# inputs kept, so kv_replay reaches that frame with that score.
set -u
bin="$(cd "$1" && pwd)"
tools="$(cd "${2:-$1}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/x11_lib.sh"
source "$here/flight_lib.sh"

HELD_KEYS="shift z Left Right Escape r"
prepare_work kv
start_xvfb
open_game kv shift
window_origin
wait_picture 0.02 "the title never showed"
take_off_recording z
sleep 1
hold z # skip the rest of the take-off
sleep 0.5

# HUD values read while paused, the picture held: "SCORE FRAMES".
paused_hud() {
    press Escape
    sleep 0.4
    hud_now
}

xdotool keydown z keydown Right
sleep 8
xdotool keyup Right
read -r score1 frame1 < <(paused_hud)
[ "${frame1:--1}" -gt 250 ] || fail "the HUD before the rewind could not be read (frame $frame1)"
press Escape # on again
press r
read -r score2 frame2 < <(paused_hud)
[ "${frame2:--1}" -ge 0 ] && [ "$frame2" -lt "$((frame1 - 150))" ] ||
    fail "after R the HUD showed frame ${frame2:-none}, before it $frame1: no rewind"
press Escape
xdotool keydown Left
sleep 2
xdotool keyup Left
read -r score3 frame3 < <(paused_hud)
xdotool keyup z
[ "${frame3:--1}" -gt "$frame2" ] && [ "${score3:--1}" -ge 0 ] ||
    fail "flying on after the rewind the HUD could not be read (frame $frame3)"
hold F6
sleep 0.5
quit_with_f12 kv

[ -f "$work/replay_w.kvr" ] || fail "the rewound recorded flight wrote no replay_w.kvr"
"$bin/kv_replay" --at "1:$frame3" "$work/replay_w.kvr" >"$work/at.txt" ||
    fail "kv_replay --at failed: $(cat "$work/at.txt")"
at=$(awk -v f="$frame3" '$1 == "at" && $5 == f ":" { print $7 }' "$work/at.txt")
[ "$at" = "$score3" ] ||
    fail "at stage 1 frame $frame3 the screen showed score $score3, kv_replay says ${at:-nothing}: $(cat "$work/at.txt")"
echo "rewound from frame $frame1 (score $score1) to $frame2 (score $score2), flown on to frame" \
    "$frame3 with score $score3, as kv_replay says"
