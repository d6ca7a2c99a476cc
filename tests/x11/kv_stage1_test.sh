#!/usr/bin/env bash
# Flies a recorded normal run of the real kv_dev under Xvfb: the launch pad set to record, the
# tenfold damage (F8) and the untouchable ship (F9) on, fire held while the ship sweeps left and
# right. The HUD's frame count, read off the screen, must run through stage 1 and start again at
# its clear: stage 2 is reached. The replay written on F12 must then hold the flight of stage 2,
# as kv_replay plays it. With KV_SHOTS_DIR set, screenshots of stage 1's waves, its
# first gunships and its boss are left there.
set -u
bin="$(cd "$1" && pwd)"
tools="$(cd "${2:-$1}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/x11_lib.sh"

# Stage 1 runs about 4,400 frames (110 s); a machine busy with other work stretches that.
CEILING=${STAGE1_CEILING:-480}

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

# Watch the HUD: stage 1's frame count climbs past 3,000 and then starts again at stage 2. With
# KV_SHOTS_DIR set, pictures of the waves, the first gunships and the boss on the way.
window_origin
start=$SECONDS
shots="$work/shots"
mkdir -p "$shots"
shot_times=(5 7 9 41 43 45 90 92 94 96 98)
stage1=0
stage2=-1
# One look at the screen: true once stage 2 has run 400 frames (10 s of its flight recorded).
stage2_flown() {
    while [ -n "${KV_SHOTS_DIR:-}" ] && [ ${#shot_times[@]} -gt 0 ] &&
        [ $((SECONDS - start)) -ge "${shot_times[0]}" ]; do
        import -window "$win" "$shots/stage1_${shot_times[0]}s.png" 2>/dev/null
        shot_times=("${shot_times[@]:1}")
    done
    read -r _ frames < <(hud_now)
    echo "$((SECONDS - start)) s: the HUD reads frame ${frames:--1}" >&2
    [ "${frames:--1}" -ge 0 ] || return 1
    if [ "$stage1" -gt 3000 ] && [ "$frames" -lt $((stage1 - 500)) ]; then
        stage2=$frames
    elif [ "$stage2" -lt 0 ] && [ "$frames" -gt "$stage1" ]; then
        stage1=$frames
    fi
    [ "$stage2" -ge 400 ]
}
wait_until "$CEILING" "stage 2 was not reached and flown 400 frames" stage2_flown
[ -n "${KV_SHOTS_DIR:-}" ] && import -window "$win" "$shots/stage2_$((SECONDS - start))s.png" 2>/dev/null

kill "$PILOT_PID" 2>/dev/null
wait "$PILOT_PID" 2>/dev/null
for k in z Left Right; do xdotool keyup $k; done
quit_with_f12 kv_dev
if [ -n "${KV_SHOTS_DIR:-}" ]; then mkdir -p "$KV_SHOTS_DIR" && cp "$shots"/*.png "$KV_SHOTS_DIR"/; fi

# The stage-2 slot of the replay holds the flight's inputs: kv_replay, playing it as a practice
# of stage 2, scores with the fire held there (with no input the ship shoots nothing down). Its
# play does not follow the flight: the two switches are not part of a replay.
replay="$work/replay_w.kvr"
[ -f "$replay" ] || fail "no replay was written"
json=$(replay_json "$replay" --practice 2)
status=$(json_field status "$json")
[ "$status" = 0 ] || fail "kv_replay did not play the replay through: $json"
[ "$(json_field mode "$json")" = window ] || fail "the replay is not of the window: $json"
[ "$(json_field final_score "$json")" -gt 0 ] || fail "the replay holds no flight in stage 2: $json"
echo "kv stage 1 test passed: stage 1 seen to frame $stage1, stage 2 to frame $stage2 in $((SECONDS - start)) s"
