#!/usr/bin/env bash
# Screenshots of a practice stage flown in the real development build under Xvfb: through the
# title and the launch pad with real key presses, the take-off skipped, the ship made unhittable
# (F9), and, when FIRE_UNTIL is set, shots ten times as strong (F8) with fire held for that many
# seconds. Takes one picture at each of the given seconds after the take-off (tenths allowed, e.g.
# 101.5), and pad.png of the launch pad as the stage is chosen. Not part of the test suite: a
# stage-4 run takes minutes.
# Usage: late_stage_shots.sh BIN_DIR STAGE OUT_DIR SECONDS...
set -u
bin="$(cd "$1" && pwd)"
stage="$2"
out="$3"
shift 3
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/x11_lib.sh"
mkdir -p "$out"

HELD_KEYS="z"
prepare_work kv_dev
start_xvfb
open_game kv_dev
sleep 2

hold z # the first title entry: the launch pad
sleep 1
press Down # to the start stage
# Short taps: on a busy machine a longer press can be seen twice and step one stage too far.
for _ in $(seq "$stage"); do
    xdotool keydown Right
    sleep 0.04
    xdotool keyup Right
    sleep 0.3
done
sleep 0.3
import -window "$win" -depth 8 "$out/pad.png" 2>/dev/null
hold Return # take off
sleep 1
hold z # skip the take-off
sleep 0.5

# Each switch answers with a line of text on the left ("MyShip = ..." at row 324, "MyShot = ..."
# at row 344); a press the game missed is repeated until the line shows.
line_shown() {
    local m
    m=$(import -window "$win" -depth 8 -crop "300x14+10+$1" +repage -colorspace gray \
        -format '%[fx:mean]' info: 2>/dev/null)
    awk -v m="${m:-0}" 'BEGIN { exit !(m > 0.08) }'
}
switch_on() { # key, row of its line
    for _ in 1 2 3 4 5; do
        press "$1"
        sleep 0.5
        line_shown "$2" && return 0
    done
    fail "the game did not take $1"
}
switch_on F9 324 # unhittable
[ "${FIRE_UNTIL:-0}" != 0 ] && switch_on F8 344 # and hitting ten times as hard
start=$(date +%s.%N)
fire_until="${FIRE_UNTIL:-0}"
[ "$fire_until" != 0 ] && xdotool keydown z

for at in "$@"; do
    while :; do
        now=$(date +%s.%N)
        elapsed=$(awk -v a="$now" -v b="$start" 'BEGIN { print a - b }')
        if [ "$fire_until" != 0 ] && awk -v e="$elapsed" -v f="$fire_until" 'BEGIN { exit !(e >= f) }'; then
            xdotool keyup z
            fire_until=0
        fi
        awk -v e="$elapsed" -v t="$at" 'BEGIN { exit !(e >= t) }' && break
        sleep 0.2
    done
    whole="${at%%.*}"
    tenths=""
    [ "$whole" != "$at" ] && tenths=".${at#*.}"
    import -window "$win" -depth 8 "$out/stage${stage}_$(printf %04d "$whole")$tenths.png" 2>/dev/null
    kill -0 "$KV_PID" 2>/dev/null || fail "kv_dev ended: $(cat "$work/out.txt")"
done
hold F12
