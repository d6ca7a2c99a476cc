# Shared helpers of the tests that drive the real programs under Xvfb.
# Sourced; expects `fail` to be callable and sets DISPLAY.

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

# Holds a key for about three frames: the game polls key state rather than reading key events,
# and a hold shorter than the 80 ms menu repeat guard is accepted exactly once.
press() {
    xdotool keydown "$1"
    sleep 0.07
    xdotool keyup "$1"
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
