#!/usr/bin/env bash
# The screenshot key under Xvfb: PrintScreen (and F10) write a PNG of the picture at 640 x 480
# whose pixels are the window's picture scaled back, in $XDG_PICTURES_DIR/korvanth/, or in the
# screenshots/ folder of the player's folder when the pictures folder cannot be written. A
# recorded flight with screenshots taken is the same replay as one without.
set -u
bin="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/x11_lib.sh"
source "$here/flight_lib.sh"

HELD_KEYS="shift z Print F10"
prepare_work kv
# The window at twice 640 x 480.
start_xvfb 1600x1200
mkdir "$work/pictures"

# Takes off recording and flies with no key held for a few seconds, pressing the screenshot keys
# when $1 is "shots"; then pauses, quits with F12 and keeps the replay as $work/replay-$1.kvr.
fly() {
    rm -f "$work/replay_w.kvr"
    open_game kv shift
    wait_picture 0.02 "the title never showed"
    take_off_recording z
    sleep 12 # the take-off runs its course: no key spills over into the flight
    if [ "$1" = shots ]; then
        for key in Print F10 Print; do
            press "$key"
            sleep 0.4
        done
    else
        sleep 1.4
    fi
    press Escape # pause: the picture stands still
    sleep 0.5
    if [ "$1" = shots ]; then
        # The pause presents its picture once and then waits: the screenshot is still taken.
        press Print
        sleep 1
        import -window "$win" -depth 8 "$work/window.png" 2>/dev/null || fail "no window capture"
        sleep 0.3
        import -window "$win" -depth 8 "$work/window2.png" 2>/dev/null || fail "no window capture"
        [ "$(compare -metric AE "$work/window.png" "$work/window2.png" null: 2>&1)" = 0 ] ||
            fail "the picture still moves: the pause did not take"
    fi
    quit_with_f12 kv
    [ -f "$work/replay_w.kvr" ] || fail "no replay was written"
    mv "$work/replay_w.kvr" "$work/replay-$1.kvr"
}

export XDG_PICTURES_DIR="$work/pictures"
fly shots
shots=("$work"/pictures/korvanth/kv-*.png)
[ ${#shots[@]} -eq 4 ] && [ -f "${shots[0]}" ] ||
    fail "expected 4 screenshots in the pictures folder, found: $(ls -R "$work/pictures")"
for shot in "${shots[@]}"; do
    name=$(basename "$shot")
    [[ "$name" =~ ^kv-[0-9]{8}-[0-9]{6}-[0-9]{3}\.png$ ]] || fail "badly named screenshot $name"
    [ "$(identify -format '%wx%h' "$shot")" = 640x480 ] || fail "$name is not 640 x 480"
done
[ -d "$work/screenshots" ] && fail "screenshots/ was made although the pictures folder took them"
grep -q "screenshot" "$work/out.txt" && fail "the game reported: $(cat "$work/out.txt")"

# The last one was taken in the pause: the window shows that picture at twice its size.
[ "$(identify -format '%wx%h' "$work/window.png")" = 1280x960 ] || fail "the window is not 1280 x 960"
last=$(ls "$work"/pictures/korvanth/kv-*.png | sort | tail -n 1)
convert "$work/window.png" -sample 640x480 "$work/window-640.png"
differ=$(compare -metric AE "$last" "$work/window-640.png" null: 2>&1) || true
[ "$differ" = 0 ] || fail "the screenshot differs from the window's picture in $differ pixels"
lit=$(convert "$last" -colorspace Gray -format '%[fx:mean]' info:)
awk -v m="$lit" 'BEGIN { exit !(m > 0.01) }' || fail "the screenshot is black (mean $lit)"

# The same flight without the key: the same inputs, frame for frame (the stage seeds are drawn
# anew in each recording and are left out).
fly plain
cmp -s <(head -c 393234 "$work/replay-shots.kvr") <(head -c 393234 "$work/replay-plain.kvr") ||
    fail "the replay with screenshots differs from the one without"
[ "$(od -v -An -tu1 -j 18 -N 65536 "$work/replay-shots.kvr" | tr -s ' ' '\n' | awk '$1 > 0' | wc -l)" -eq 0 ] ||
    fail "the screenshot keys reached the replay"

# A pictures folder that cannot hold a korvanth/ folder: the player's folder takes the picture.
export XDG_PICTURES_DIR="$work/not-a-folder"
touch "$XDG_PICTURES_DIR"
open_game kv shift
wait_picture 0.02 "the title never showed"
press F10
fallback=$(poll_output ls "$work"/screenshots/)
[[ "$fallback" =~ ^kv-.*\.png$ ]] || fail "no screenshot in the player's folder: $(cat "$work/out.txt")"
quit_with_f12 kv

echo "kv screenshot test passed (${#shots[@]} screenshots, the window's picture to the pixel)"
