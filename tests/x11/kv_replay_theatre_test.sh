#!/usr/bin/env bash
# The replay theatre in the real kv under Xvfb: `kv --play` plays the longest golden replay at
# the fastest speed to the final score kv_replay prints (and says how many frames a second that
# was), holding its last frame until Esc; paused, a seek to the next stage on a key given in controls.ini shows the HUD
# kv_replay --at gives for the frame shown; a file that is no replay gets kv_replay's one line
# and status; taken over, the flight is kept in the replays folder with the watched inputs up to
# the take-over and never ranked.
set -u
bin="$(cd "$1" && pwd)"
tools="$(cd "${2:-$1}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/x11_lib.sh"

HELD_KEYS="shift s Escape 3 k c z Left"
prepare_work kv
cp "$bin/kv_replay" "$work/"
cp "$here/../replays/normal_run.kvr" "$work/normal_run.kvr"
replay="$work/normal_run.kvr"

# A damaged file: the checker's line, the checker's status, no window.
head -c 1000 "$replay" >"$work/short.kvr"
"$work/kv" --play "$work/short.kvr" >"$work/kv.txt" 2>&1
kv_status=$?
"$work/kv_replay" "$work/short.kvr" >"$work/checker.txt" 2>&1
checker_status=$?
[ "$kv_status" -eq "$checker_status" ] && [ "$kv_status" -ne 0 ] ||
    fail "kv --play on a short file ended with $kv_status, kv_replay with $checker_status"
grep -qxF "$(head -n 1 "$work/checker.txt")" "$work/kv.txt" ||
    fail "kv --play said '$(cat "$work/kv.txt")', kv_replay '$(cat "$work/checker.txt")'"

start_xvfb
"$work/kv_replay" "$replay" >"$work/report.txt" || fail "kv_replay failed on the golden replay"
want=$(awk '/^final score:/ { print $3 }' "$work/report.txt")
frames=$(awk '$1 == "stage" { n += $4 } END { print n }' "$work/report.txt")

# 1. The whole run at the fastest speed (S four times: x2, x4, x8, as fast as it goes). Moved by
# the theatre's keys, the playback holds its last frame, paused, until Esc: the frame count that
# no longer moves from one screenshot to the next says it is held.
convert "$bin/image/number.bmp" "$work/number.ppm"
convert "$bin/image/font.bmp" "$work/font.ppm"
play_in_window "$replay"
read -r ox oy < <(xwininfo -id "$win" | awk '/Absolute upper-left X/ { x = $NF }
    /Absolute upper-left Y/ { y = $NF } END { print x, y }')
for _ in 1 2 3; do press s; done
# Timed from the last press on, which itself takes a while: the frames a second are a floor.
fast=$(date +%s%N)
press s
shown=-1
held=0
for _ in $(seq 600); do
    grep -q "final score" "$work/out.txt" && break
    import -window root -depth 8 "ppm:$work/run.ppm" 2>/dev/null
    read -r _ _ _ frame < <("$tools/hud_reader" "$work/run.ppm" "$work/number.ppm" \
        "$work/font.ppm" "$ox" "$oy")
    if [ "${frame:--1}" -gt 0 ] && [ "$frame" = "$shown" ]; then
        held=1
        press Escape
    fi
    shown=${frame:--1}
    sleep 0.2
done
[ "$held" = 1 ] || fail "the fast playback did not hold its last frame"
done_at=$(date +%s%N)
got=$(awk '/final score:/ { print $NF }' "$work/out.txt")
[ "$got" = "$want" ] || fail "at the fastest speed the run ended with ${got:-no score}, kv_replay says $want"
# The few hundred frames run before, slower, count as fast ones.
echo "fastest speed: $frames frames in $(((done_at - fast) / 1000000)) ms," \
    "$((frames * 1000000000 / (done_at - fast + 1))) frames a second or more"
kill -0 "$KV_PID" 2>/dev/null || fail "kv ended with the playback instead of going on to the title"
quit_with_f12 kv
[ ! -e "$work/replay_w.kvr" ] || fail "watching a replay wrote the display mode's replay file"

# 2. Paused, then the start of the next stage, on a key of the player's own (3 by default): the
# HUD shows kv_replay's score for that frame.
printf 'nextstage = K\n' >"$work/controls.ini"
play_in_window "$replay"
read -r ox oy < <(xwininfo -id "$win" | awk '/Absolute upper-left X/ { x = $NF }
    /Absolute upper-left Y/ { y = $NF } END { print x, y }')
sleep 1
press Escape
sleep 0.3
press k
sleep 1
import -window root -depth 8 "ppm:$work/seek.ppm" 2>/dev/null || fail "no screenshot"
read -r _ score _ frame < <("$tools/hud_reader" "$work/seek.ppm" "$work/number.ppm" \
    "$work/font.ppm" "$ox" "$oy")
[ "${frame:--1}" -ge 0 ] && [ "${score:--1}" -ge 0 ] || fail "the HUD after the seek could not be read"
[ "$frame" -lt 40 ] || fail "the seek to stage 2 showed frame $frame, not the stage's start"
"$work/kv_replay" --at "2:$frame" "$replay" >"$work/at.txt" || fail "kv_replay --at failed"
at=$(awk -v f="$frame" '$1 == "at" && $5 == f ":" { print $7 }' "$work/at.txt")
[ "$at" = "$score" ] || fail "after the seek the screen showed score $score at stage 2 frame $frame, kv_replay says ${at:-nothing}"
echo "after the seek: stage 2 frame $frame, score $score as kv_replay says"
quit_with_f12 kv

# 3. Taken over after two seconds, flown for two more, then back to the title and quit.
cp "$here/../replays/practice2_normal.kvr" "$work/watched.kvr"
play_in_window "$work/watched.kvr"
sleep 2
press c
xdotool keydown z keydown Left
sleep 2
xdotool keyup z keyup Left
hold F6
sleep 0.5
kill -0 "$KV_PID" 2>/dev/null || fail "kv ended after the taken-over flight instead of going on to the title"
quit_with_f12 kv
cmp -s "$work/watched.kvr" "$here/../replays/practice2_normal.kvr" || fail "the watched replay changed"
[ ! -e "$work/replay_w.kvr" ] || fail "the taken-over flight wrote the display mode's replay file"
kept=("$work"/replays/replay_w-*.kvr)
[ "${#kept[@]}" -eq 1 ] && [ -f "${kept[0]}" ] || fail "the taken-over flight was not kept in replays/"
# The first frame whose input differs is the take-over frame or later: up to the frame before it
# the new replay is the watched one, state hash and all.
first=$(cmp "$work/watched.kvr" "${kept[0]}" | awk '{ print $5 + 0 }')
[ -n "$first" ] || fail "the taken-over flight recorded nothing of its own"
frame=$((first - 1 - 18 - 65536)) # the byte of stage 2, frame f, is at 18 + 65536 + f
[ "$frame" -gt 40 ] || fail "the take-over came at frame $frame of stage 2"
probe=(--practice 2 --at "2:$((frame - 1))")
old=$("$work/kv_replay" "${probe[@]}" "$work/watched.kvr" | awk '$1 == "at" { print $NF }')
new=$("$work/kv_replay" "${probe[@]}" "${kept[0]}" | awk '$1 == "at" { print $NF }')
[ -n "$old" ] && [ "$old" = "$new" ] ||
    fail "at stage 2 frame $((frame - 1)) the kept replay's hash is ${new:-none}, the watched one's $old"
score=$("$work/kv_replay" --practice 2 "${kept[0]}" | awk '/^final score:/ { print $3 }')
[ -n "$score" ] || fail "kv_replay could not play the kept replay"
if od -An -v -t d4 "$work/highscore.dat" | tr -s ' ' '\n' | grep -qx "$score"; then
    fail "the taken-over run's score $score entered the high-score table"
fi
echo "taken over at stage 2 frame $frame or before; kept as ${kept[0]##*/}, final score $score, not ranked"
