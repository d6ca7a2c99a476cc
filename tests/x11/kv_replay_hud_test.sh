#!/usr/bin/env bash
# Records a flight in the real kv under Xvfb (windowed) and holds its screen against kv_replay:
# at several moments of the flight the score and the frame count that the HUD shows must be what
# `kv_replay --at` prints for that frame of the recorded replay.
#
# With KEEP_REPLAY=PATH the recorded replay is kept there; MODE=full flies full screen (no
# HUD check then), PRACTICE=N flies a practice run of stage N, LEVEL=0..2 sets the difficulty,
# SECONDS=n the length of the flight.
set -u
bin="$(cd "$1" && pwd)"
tools="$(cd "${2:-$1}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/x11_lib.sh"

mode="${MODE:-window}"
practice="${PRACTICE:-0}"
seconds="${SECONDS_OF_FLIGHT:-14}"
HELD_KEYS="shift z x Left Right Up Down"
prepare_work kv
cp "$bin/kv_replay" "$work/"
if [ -n "${LEVEL:-}" ]; then
    # config.dat: difficulty, sound effects, music as 16-bit values.
    printf "\\x$(printf %02x "$LEVEL")\\x00\\x00\\x00\\xff\\xff" >"$work/config.dat"
fi
start_xvfb
if [ "$mode" = full ]; then open_game kv; else open_game kv shift; fi
replay="$work/replay_w.kvr"
[ "$mode" = full ] && replay="$work/replay_f.kvr"

window_origin
if [ "$mode" = full ]; then # the picture at 1x, centred on the 1024 x 768 screen
    ox=$((ox + 192))
    oy=$((oy + 144))
fi
# Percentage of a sheet cell's visible pixels that the screen shows now: sheet sx sy w h dx dy.
on_screen() {
    import -window root -depth 8 "$work/menu.png" 2>/dev/null || return 1
    cell_match "$work/menu.png" "$@"
}

wait_picture 0.02 "the title never showed"
press z # the launch pad
sleep 0.5
launch_pad_record
if [ "$practice" -gt 0 ]; then
    press Down
    chosen=""
    for _ in $(seq 10); do
        if [ "$(on_screen title2.bmp $((40 + 40 * practice)) 309 40 40 475 190)" -ge 90 ]; then
            chosen=yes
            break
        fi
        shown=0
        for s in 1 2 3 4; do
            [ "$(on_screen title2.bmp $((40 + 40 * s)) 309 40 40 475 190)" -ge 90 ] && shown=$s
        done
        if [ "$shown" -gt "$practice" ]; then press Left; else press Right; fi
    done
    [ -n "$chosen" ] || fail "the launch pad never showed stage $practice"
fi
press Return # take off
sleep 1
hold z
sleep 0.3

convert "$bin/image/number.bmp" "$work/number.ppm"
convert "$bin/image/font.bmp" "$work/font.ppm"
# Fly: fire held, sweeping left and right, now and then up and down; a picture every 2 s.
xdotool keydown z
shots=0
for step in $(seq "$seconds"); do
    case $((step % 4)) in
        0) xdotool keyup Left keydown Right ;;
        1) xdotool keyup Right keydown Up ;;
        2) xdotool keyup Up keydown Left ;;
        3) xdotool keyup Left keydown Down ;;
    esac
    sleep 0.5
    xdotool keyup Down
    sleep 0.5
    if [ "$mode" != full ] && [ $((step % 2)) -eq 0 ]; then
        import -window root -depth 8 "ppm:$work/shot$shots.ppm" 2>/dev/null || fail "no screenshot"
        shots=$((shots + 1))
    fi
done
xdotool keyup z Left Right Up Down
quit_with_f12 kv
[ -f "$replay" ] || fail "the recorded flight wrote no replay"
[ -n "${KEEP_REPLAY:-}" ] && cp "$replay" "$KEEP_REPLAY"
[ "$mode" = full ] && { echo "recorded $replay"; exit 0; }

# What the screen showed, against what the checker prints for the same frames.
checked=0
args=()
for i in $(seq 0 $((shots - 1))); do
    read -r _ score _ frames < <("$tools/hud_reader" "$work/shot$i.ppm" "$work/number.ppm" \
        "$work/font.ppm" "$ox" "$oy")
    [ "${frames:--1}" -ge 0 ] && [ "${score:--1}" -ge 0 ] || fail "shot $i: the HUD could not be read"
    echo "$frames $score" >>"$work/seen.txt.hud"
    args+=(--at "${practice/#0/1}:$frames")
done
[ "${#args[@]}" -ge 8 ] || fail "too few pictures of the flight were read"
"$work/kv_replay" "${args[@]}" "$replay" >"$work/report.txt" || fail "kv_replay failed: $(cat "$work/report.txt")"
while read -r frames score; do
    want=$(awk -v f="$frames" '$1 == "at" && $5 == f ":" { print $7 }' "$work/report.txt" | head -n 1)
    [ "$want" = "$score" ] || fail "frame $frames: the screen showed score $score, kv_replay says ${want:-nothing}"
    checked=$((checked + 1))
done <"$work/seen.txt.hud"
echo "kv_replay agrees with the screen at $checked frames: $(tr '\n' ' ' <"$work/seen.txt.hud")"
