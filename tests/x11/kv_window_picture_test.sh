#!/usr/bin/env bash
# The picture the window shows is the game's picture pixel for pixel: a replay paused in the
# window at 640 x 480, then in full screen on a 1024 x 768 screen (centred on black) and back in
# the window, each time against the screenshot of the same paused frame. While paused nothing is
# drawn, so the switches show the picture only by repainting it. Then the same with the smooth
# full-screen fill, which the renderer scales: the whole screen lit, and the window exact again.
set -u
bin="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/x11_lib.sh"

HELD_KEYS="alt Return Escape Print"
prepare_work kv
mkdir "$work/pictures"
export XDG_PICTURES_DIR="$work/pictures"
start_xvfb 1024x768

# Differing pixels between the screenshot and the WIDTHxHEIGHT+X+Y area ($2) of the picture $1.
differing() {
    convert "$1" -crop "$2" +repage "$work/area.png"
    compare -metric AE "$shot" "$work/area.png" null: 2>&1
}
# Pixels that are not black in the area $2 of the picture $1.
lit() {
    convert "$1" -crop "$2" +repage -fill white +opaque black -format '%[fx:int(mean*w*h)]' info:
}
window_picture() {
    window_origin
    import -window root -depth 8 "$work/$1.png" 2>/dev/null || fail "cannot capture the screen"
    n=$(differing "$work/$1.png" "640x480+$ox+$oy")
    [ "$n" = 0 ] || fail "$1: the window differs from the screenshot in $n pixels"
}

# Pauses the playback: a press a busy machine let pass unseen is made again until two captures
# of the window a moment apart are the same.
pause_playback() {
    for _ in 1 2 3 4; do
        press Escape
        sleep 0.5
        import -window "$win" -depth 8 "$work/still1.png" 2>/dev/null || fail "no window capture"
        sleep 0.4
        import -window "$win" -depth 8 "$work/still2.png" 2>/dev/null || fail "no window capture"
        [ "$(compare -metric AE "$work/still1.png" "$work/still2.png" null: 2>&1)" = 0 ] && return
    done
    fail "the playback never paused"
}

shot_written() {
    compgen -G "$work/pictures/korvanth/kv-*.png" >/dev/null
}

# Plays the replay in the window with the full-screen fill $1, pauses it, takes a screenshot and
# holds the window, full screen and the window again against it.
check_switches() {
    printf 'fullscreen_fill = %s\n' "$1" >"$work/display.ini"
    rm -rf "$work/pictures"
    mkdir "$work/pictures"
    play_in_window "$here/../replays/normal_run.kvr"
    sleep 2
    pause_playback
    press Print
    wait_until 10 "no screenshot was written" shot_written
    shot=$(compgen -G "$work/pictures/korvanth/kv-*.png" | head -n 1)
    lights=$(convert "$shot" -colorspace Gray -format '%[fx:mean]' info:)
    awk -v m="$lights" 'BEGIN { exit !(m > 0.005) }' || fail "the screenshot is black (mean $lights)"
    window_picture "$1-window"

    alt_enter
    sleep 1.5
    import -window root -depth 8 "$work/full.png" 2>/dev/null || fail "cannot capture the screen"
    if [ "$1" = whole ]; then
        n=$(differing "$work/full.png" 640x480+192+144)
        [ "$n" = 0 ] || fail "full screen: the centred picture differs from the screenshot in $n pixels"
        for border in 1024x144+0+0 1024x144+0+624 192x480+0+144 192x480+832+144; do
            [ "$(lit "$work/full.png" "$border")" = 0 ] ||
                fail "full screen: the border $border is not black"
        done
    else
        # Scaled by 1.6 and filtered, filling the screen: brought back to 640 x 480 it is close to
        # the screenshot.
        convert "$work/full.png" -resize 640x480! "$work/back.png"
        error=$(compare -metric RMSE "$shot" "$work/back.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
        awk -v e="$error" 'BEGIN { exit !(e < 0.08) }' ||
            fail "smooth full screen: the picture is not the screenshot's (error $error)"
        echo "smooth full screen brought back to 640 x 480: error $error against the screenshot"
    fi

    alt_enter
    sleep 1.5
    window_picture "$1-again"
    kill -0 "$KV_PID" 2>/dev/null || fail "kv ended: $(cat "$work/out.txt")"
    quit_with_f12 kv
}

check_switches whole
check_switches smooth
echo "PASS"
