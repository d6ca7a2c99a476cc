# Shared functions of the tests that drive the real programs under Xvfb.
# Sourced after setting `bin` to the folder of the built programs and their assets; sets DISPLAY.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Starts Xvfb on a free display number and exports DISPLAY; stops it at exit. The screen is
# 1024 x 768 unless $1 gives another size (WIDTHxHEIGHT).
start_xvfb() {
    local n size="${1:-1024x768}"
    for n in $(seq $((100 + $$ % 400)) $((140 + $$ % 400))); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
        XVFB_PID=$!
        export DISPLAY=":$n"
        for _ in $(seq 50); do
            xdpyinfo >/dev/null 2>&1 && return 0
            sleep 0.1
        done
        kill "$XVFB_PID" 2>/dev/null
    done
    fail "could not start Xvfb"
}

stop_xvfb() {
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null || true
}

# Holds a key for about two frames: the game polls key state rather than reading key events,
# and a hold shorter than the 80 ms menu repeat guard is accepted exactly once. Both edges go out
# from one xdotool run, so starting a second program cannot stretch the hold past the guard.
press() {
    xdotool keydown "$1" sleep 0.04 keyup "$1"
    sleep 0.15
}

# Holds a key for half a second: repeats where a repeat is harmless (values that stop at their
# end, a confirm that leaves the screen), so a busy machine cannot make the press go unseen.
hold() {
    xdotool keydown "$1"
    sleep 0.5
    xdotool keyup "$1"
    sleep 0.15
}

# A checksum of the pixels of the window `win` in the rectangle WIDTHxHEIGHT+X+Y ($1).
window_patch() {
    import -window "$win" png:- 2>/dev/null | convert - -crop "$1" +repage rgb:- | md5sum | cut -d' ' -f1
}

# Mean brightness (0..1) of the screen.
screen_mean() {
    import -window root -depth 8 "$1" 2>/dev/null || return 1
    convert "$1" -colorspace Gray -format '%[fx:mean]' info:
}

# Prints the id of the first window titled exactly $1 (also windows without a class, which
# `xdotool search --name` passes over).
find_window() {
    xwininfo -root -tree 2>/dev/null | awk -v name="\"$1\":" '$2 == name { print $1; exit }'
}

# Copies the program $1 from $bin into a new temporary folder $work, beside links to the build's
# asset folders (image mid wav, or only those named after $1). At exit the program is stopped
# (with any process listed in EXTRA_PIDS), the keys listed in HELD_KEYS are released, Xvfb is
# stopped and the folder removed.
# shellcheck disable=SC2154 # bin is set by the script that sources this file
prepare_work() {
    local program="$1" d
    shift
    work="$(mktemp -d)"
    trap cleanup_work EXIT
    cp "$bin/$program" "$work/"
    [ $# -gt 0 ] || set -- image mid wav
    for d in "$@"; do ln -s "$bin/$d" "$work/$d"; done
}

# shellcheck disable=SC2086 # EXTRA_PIDS and HELD_KEYS are lists
cleanup_work() {
    kill "${KV_PID:-}" ${EXTRA_PIDS:-} 2>/dev/null
    [ -n "${HELD_KEYS:-}" ] && xdotool keyup ${HELD_KEYS} 2>/dev/null
    stop_xvfb
    rm -rf "$work"
}

# Starts $work/$1 (with the arguments that follow) with its output in $work/out.txt and its
# process id in KV_PID.
start_program() {
    "$work/$1" "${@:2}" >"$work/out.txt" 2>&1 &
    KV_PID=$!
}

# Runs "$@" every 0.1 s, for at most 30 s (a start-up on a busy machine), until it prints
# something, and prints that.
poll_output() {
    local out=""
    for _ in $(seq 300); do
        out=$("$@")
        [ -n "$out" ] && break
        sleep 0.1
    done
    printf '%s' "$out"
}

# Prints the id of the first window `xdotool search` finds titled exactly $1.
search_window() {
    xdotool search --name "^$1\$" 2>/dev/null | head -n 1
}

# Starts $work/$1 with the keys $2... held down until its "KORVANTH" window shows (the game reads
# them at start-up), sets `win` to that window and focuses it.
open_game() {
    local program="$1"
    shift
    [ $# -gt 0 ] && xdotool keydown "$@"
    start_program "$program"
    win=$(poll_output search_window KORVANTH)
    [ $# -gt 0 ] && xdotool keyup "$@"
    focus_game_window
}

# Gives the game's window `win` the keyboard; fails when none appeared.
focus_game_window() {
    [ -n "$win" ] || fail "no KORVANTH window appeared: $(cat "$work/out.txt")"
    xdotool windowfocus "$win" 2>/dev/null || true
}

# Plays the replay $1 back in kv's window (its id in `win`) and waits until the playback shows.
play_in_window() {
    start_program kv --window --play "$1"
    win=$(poll_output search_window KORVANTH)
    focus_game_window
    # The first frames of a stage are mostly the dark star field.
    wait_picture 0.008 "the playback never showed"
}

# Alt+Enter, with Enter held long enough that the game would surely see it, were it not Alt+Enter.
alt_enter() {
    xdotool keydown alt
    sleep 0.05
    xdotool keydown Return
    sleep 0.4
    xdotool keyup Return
    sleep 0.05
    xdotool keyup alt
}

# Waits up to 30 s for the screen to show a picture with a mean brightness above $1 (0..1);
# fails with the message $2 when none shows.
wait_picture() {
    local mean=0
    for _ in $(seq 150); do
        mean=$(screen_mean "$work/screen.png") || mean=0
        awk -v m="$mean" -v t="$1" 'BEGIN { exit !(m > t) }' && return 0
        sleep 0.2
    done
    fail "$2 (mean brightness $mean)"
}

# Waits up to 15 s for the program to end (saving its files); false when it still runs.
wait_program_end() {
    for _ in $(seq 150); do
        kill -0 "$KV_PID" 2>/dev/null || return 0
        sleep 0.1
    done
    ! kill -0 "$KV_PID" 2>/dev/null
}

# Quits with F12 and checks that the program $1 ends, and ends well.
quit_with_f12() {
    local status
    hold F12
    wait_program_end || fail "$1 did not quit on F12"
    wait "$KV_PID"
    status=$?
    [ "$status" -eq 0 ] || fail "$1 exited with $status: $(cat "$work/out.txt")"
}

# Runs "$@" every half second until it succeeds; fails with the message $2 when it has not within
# $1 seconds. The ceiling is for a machine busy with other work: what the test needs usually shows
# long before it.
wait_until() {
    local limit="$1" what="$2" start=$SECONDS
    shift 2
    until "$@"; do
        [ $((SECONDS - start)) -lt "$limit" ] || fail "$what (waited $limit s)"
        sleep 0.5
    done
}

# Sets ox and oy to the screen position of the client area of the window `win`.
window_origin() {
    read -r ox oy < <(xwininfo -id "$win" | awk '/Absolute upper-left X/ { x = $NF }
        /Absolute upper-left Y/ { y = $NF } END { print x, y }')
    [ -n "$ox" ] || fail "no window position"
}

# Prints "SCORE FRAMES" as the HUD of the game's window shows them now (-1 where a value cannot be
# read), read by hud_reader (in the folder $tools) with the game's own digit and font sheets. Needs
# ox and oy (window_origin).
# shellcheck disable=SC2154 # tools is set by the script that sources this file
hud_now() {
    [ -f "$work/number.ppm" ] || convert "$bin/image/number.bmp" "$work/number.ppm"
    [ -f "$work/font.ppm" ] || convert "$bin/image/font.bmp" "$work/font.ppm"
    import -window root -depth 8 "ppm:$work/hud.ppm" 2>/dev/null || {
        echo "-1 -1"
        return
    }
    "$tools/hud_reader" "$work/hud.ppm" "$work/number.ppm" "$work/font.ppm" "$ox" "$oy" |
        awk '{ print $2, $4 }'
}

# What kv_replay (beside the programs in $bin) says of the replay $1, as one JSON line, with any
# further options $2...: the file's own layout stays kv_replay's business.
replay_json() {
    local file="$1"
    shift
    "$bin/kv_replay" --json "$@" "$file"
}

# The value of the top-level field $1 of the JSON line $2 (strings without their quotes).
json_field() {
    printf '%s' "$2" | sed -n "s/^{.*\"$1\":\(\"[^\"]*\"\|[^,}]*\).*/\1/p" | tr -d '"'
}

# "x y r g b" lines of the w ($4) x h ($5) area at (x $2, y $3) of the client area (ox, oy) in the
# screenshot $1.
pixels() {
    convert "$1" -crop "$4x$5+$((ox + $2))+$((oy + $3))" +repage -depth 8 txt:- |
        awk -F'[ ,:()]+' 'NR > 1 { print $1, $2, $3, $4, $5 }'
}

# Percentage of the visible (not black) pixels of a sheet cell that a screenshot shows at its
# place: file sheet sx sy w h dx dy (the cell at (sx, sy) of $bin/image/SHEET, drawn at (dx, dy)
# of the client area). 0 when the cell has fewer than 100 visible pixels.
cell_match() {
    convert "$bin/image/$2" -crop "$5x$6+$3+$4" +repage -depth 8 txt:- |
        awk -F'[ ,:()]+' 'NR > 1 { print $1, $2, $3, $4, $5 }' >"$work/cell.txt"
    pixels "$1" "$7" "$8" "$5" "$6" >"$work/seen.txt"
    awk 'NR == FNR { if ($3 + $4 + $5 > 30) want[$1 " " $2] = $3 " " $4 " " $5; next }
        ($1 " " $2) in want { split(want[$1 " " $2], w, " ");
            d = (w[1] - $3) ^ 2 + (w[2] - $4) ^ 2 + (w[3] - $5) ^ 2; total++; if (d < 300) ok++ }
        END { print (total < 100 ? 0 : int(100 * ok / total)) }' "$work/cell.txt" "$work/seen.txt"
}

# On the launch pad, sets the replay mode to record: a press is one step, but a busy machine can
# stretch it into two, so the value shown is read back and corrected. Needs ox and oy.
launch_pad_record() {
    for _ in $(seq 6); do
        import -window root -depth 8 "$work/pad.png" 2>/dev/null || fail "no screenshot"
        [ "$(cell_match "$work/pad.png" title2.bmp 80 347 80 40 475 136)" -ge 90 ] && return 0
        if [ "$(cell_match "$work/pad.png" title2.bmp 161 347 120 40 475 136)" -ge 90 ]; then
            press Left
        else
            press Right
        fi
    done
    fail "the launch pad never showed replay mode record"
}
