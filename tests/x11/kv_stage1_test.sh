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

press z      # the first entry: to the launch pad
sleep 1
press Right  # replay mode: record
press Return # take off
sleep 1.5
press z      # skip the rest of the take-off
sleep 0.5
press F8
press F9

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
