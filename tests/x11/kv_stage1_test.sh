#!/usr/bin/env bash
# Flies a recorded normal run of the real kv_dev under Xvfb: the launch pad set to record, the
# tenfold damage (F8) and the untouchable ship (F9) on, fire held while the ship sweeps left and
# right. Stage 1 must be cleared and stage 2 reached within four minutes: the replay written on
# F12 then holds inputs in the stage-2 slot. With KV_SHOTS_DIR set, screenshots of stage 1's
# waves, its first gunships and its boss are left there.
set -u
bin="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/x11_lib.sh"

HELD_KEYS="z Left Right"
prepare_work kv_dev
start_xvfb
open_game kv_dev
wait_picture 0.02 "the title never showed"

hold z # the first entry: to the launch pad
sleep 1

# Replay mode: record, the middle of off, record and play. A press the game missed or took twice
# shows as off or play in the value's picture, and is tried again from off.
mode="120x40+475+136"
hold Right
play=$(window_patch "$mode")
hold Left
off=$(window_patch "$mode")
[ "$play" != "$off" ] || fail "the launch pad's replay mode did not change"
for _ in 1 2 3 4 5; do
    press Right
    now=$(window_patch "$mode")
    [ "$now" != "$off" ] && [ "$now" != "$play" ] && break
    hold Left
done
[ "$now" != "$off" ] && [ "$now" != "$play" ] || fail "the replay mode could not be set to record"

# Take off: the launch pad's menu leaves the screen.
for _ in 1 2 3; do
    press Return
    sleep 0.5
    [ "$(window_patch "$mode")" != "$now" ] && break
done
sleep 1
hold z # skip the rest of the take-off (in the flight, z only fires)
sleep 0.5

# The development switches, each confirmed by its line of the overlay ("MyShip = MatchLess" at
# y 320, "MyShot = Power10X" at y 340): its letters light a quarter of the strip, the stars behind
# it next to nothing. A press missed or taken twice leaves the line off and is tried again.
overlay_line_shown() {
    local lit
    lit=$(import -window "$win" png:- 2>/dev/null | convert - -crop "280x16+10+$1" +repage \
        -colorspace Gray -threshold 60% -format '%[fx:mean]' info:)
    awk -v m="${lit:-0}" 'BEGIN { exit !(m > 0.05) }'
}
switch_on() {
    for _ in 1 2 3 4 5; do
        overlay_line_shown "$2" && return 0
        press "$1"
    done
    overlay_line_shown "$2" || fail "$1 did not switch on its overlay line"
}
switch_on F8 342
switch_on F9 322

# The pilot: fire held, sweeping left and right.
(
    xdotool keydown z
    while :; do
        xdotool keydown Left
        sleep 1.3
        xdotool keyup Left
        xdotool keydown Right
        sleep 1.3
        xdotool keyup Right
    done
) &
PILOT_PID=$!
EXTRA_PIDS=$PILOT_PID

# Stage 1 runs about 84 s (a little more on a busy machine) to its boss; shots of the waves, the first gunships and the boss.
start=$SECONDS
shots="$work/shots"
mkdir -p "$shots"
for at in 5 7 9 41 43 45 90 92 94 96 98; do
    while [ $((SECONDS - start)) -lt "$at" ]; do sleep 0.2; done
    import -window "$win" "$shots/stage1_${at}s.png" 2>/dev/null
done
# Stage 1 clears about 110 s in; fly on into stage 2 and stop well inside four minutes.
while [ $((SECONDS - start)) -lt 150 ]; do sleep 1; done
import -window "$win" "$shots/stage2_150s.png" 2>/dev/null

kill "$PILOT_PID" 2>/dev/null
wait "$PILOT_PID" 2>/dev/null
for k in z Left Right; do xdotool keyup $k; done
quit_with_f12 kv_dev
if [ -n "${KV_SHOTS_DIR:-}" ]; then mkdir -p "$KV_SHOTS_DIR" && cp "$shots"/*.png "$KV_SHOTS_DIR"/; fi

replay="$work/replay_w.kvr"
[ -f "$replay" ] || fail "no replay was written"
[ "$(stat -c %s "$replay")" -eq 393262 ] || fail "the replay is not 393262 bytes"
# Inputs of frame f of stage s are at 18 + 65536 (s - 1) + f; fire was held throughout.
stage1=$(tail -c +19 "$replay" | head -c 65536 | tr -d '\000' | wc -c)
stage2=$(tail -c +$((19 + 65536)) "$replay" | head -c 65536 | tr -d '\000' | wc -c)
[ "$stage1" -gt 3400 ] || fail "only $stage1 frames of stage 1 were recorded"
[ "$stage2" -gt 200 ] || fail "stage 2 was not reached: $stage2 frames in its slot"
echo "kv stage 1 test passed: $stage1 frames of stage 1, $stage2 of stage 2 recorded"
