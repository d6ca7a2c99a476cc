#!/usr/bin/env bash
# Drives the real kv_cfg on a private Xvfb display with mouse clicks and keys, and checks what
# it leaves in config.dat. Usage: kv_cfg_x11_test.sh <kv_cfg> <folder for screenshots>
set -u

kv_cfg=$(realpath "$1")
shots=${2:-.}
mkdir -p "$shots"

for tool in Xvfb xdotool xdpyinfo import od timeout; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
# kv_cfg edits the config.dat of the game's folder it stands in: give it a folder of its own.
cp "$kv_cfg" "$work/kv_cfg"
kv_cfg="$work/kv_cfg"
xvfb_pid=
tool_pid=
stop_tool() {
    [ -n "$tool_pid" ] && kill "$tool_pid" 2>/dev/null && wait "$tool_pid" 2>/dev/null
    tool_pid=
}
cleanup() {
    stop_tool
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A display number of our own, derived from the process id so parallel runs do not collide.
display=
for try in $(seq 0 19); do
    n=$((200 + ($$ + try * 37) % 700))
    [ -e "/tmp/.X$n-lock" ] && continue
    # -noreset: otherwise the server resets whenever kv_cfg, its only client, exits, and the
    # next case cannot connect while it does.
    Xvfb ":$n" -screen 0 800x600x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 40); do
        xdpyinfo -display ":$n" >/dev/null 2>&1 && { display=:$n; break; }
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    [ -n "$display" ] && break
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
done
[ -n "$display" ] || { echo "FAIL: could not start Xvfb" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=$display

failures=0
fail() {
    echo "FAIL [$case_name]: $*" >&2
    failures=$((failures + 1))
}

# Centres of the controls in window pixels (twips / 15; the settings page's frames start 40
# pixels in, below the tabs).
HARD="206 72"
BGM="190 126"
OK="444 446"
CANCEL="544 446"

put_config() { printf "$1" >"$work/config.dat"; }
config_values() { od -An -v -td2 --endian=little "$work/config.dat" 2>/dev/null | xargs; }

start_tool() {
    (cd "$work" && exec timeout 15 "$kv_cfg") 2>"$work/stderr" &
    tool_pid=$!
}

# Prints the id of the first visible window whose name matches, waiting up to 5 s.
find_window() {
    local id
    for _ in $(seq 1 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        kill -0 "$tool_pid" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

click() { xdotool mousemove --window "$1" $2 click 1; sleep 0.1; }

# Waits up to 5 s for kv_cfg to end and checks its exit code. Runs in this shell (not in a
# command substitution) so that it can reap the tool and forget its process id.
expect_exit() {
    local rc="still running after 5 s"
    for _ in $(seq 1 100); do
        if ! kill -0 "$tool_pid" 2>/dev/null; then
            wait "$tool_pid"
            rc=$?
            tool_pid=
            break
        fi
        sleep 0.05
    done
    stop_tool # only when it is still running
    [ "$rc" = "$1" ] || fail "kv_cfg exit: got '$rc', want '$1'; stderr: $(cat "$work/stderr")"
}

expect_config() {
    local got
    got=$(config_values)
    [ "$got" = "$1" ] || fail "config.dat holds '$got', want '$1'"
}

open_dialog() {
    start_tool
    if ! win=$(find_window '^"KORVANTH" Config$'); then
        fail "the dialog window did not appear; stderr: $(cat "$work/stderr")"
        stop_tool
        return 1
    fi
    sleep 0.2 # let the first expose finish before clicking
}

case_name="HARD, BGM off, OK"
put_config '\x00\x00\xff\xff\xff\xff'
if open_dialog; then
    geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')
    [ "$geometry" = "600x470" ] || fail "window size $geometry, want 600x470"
    click "$win" "$HARD"
    click "$win" "$BGM"
    import -window root "$shots/kv_cfg_dialog.png" || fail "screenshot failed"
    click "$win" "$OK"
    expect_exit 0
    expect_config "2 -1 0"
fi

case_name="HARD then Cancel"
put_config '\x01\x00\x00\x00\xff\xff'
if open_dialog; then
    click "$win" "$HARD"
    click "$win" "$CANCEL"
    expect_exit 0
    expect_config "1 0 -1"
fi

case_name="HARD then Escape"
put_config '\x01\x00\x00\x00\xff\xff'
if open_dialog; then
    click "$win" "$HARD"
    xdotool key Escape
    expect_exit 0
    expect_config "1 0 -1"
fi

case_name="read-only config.dat, OK"
put_config '\x00\x00\x00\x00\x00\x00'
chmod 444 "$work/config.dat"
if open_dialog; then
    click "$win" "$HARD"
    click "$win" "$OK"
    if alert=$(find_window 'Config: error'); then
        sleep 0.2
        import -window root "$shots/kv_cfg_read_only.png" || fail "screenshot failed"
        xdotool mousemove --window "$alert" 10 10 key Return
    else
        fail "no error box appeared"
    fi
    expect_exit 1
    expect_config "0 0 0"
    grep -q "$work/config.dat" "$work/stderr" || fail "the error does not name $work/config.dat: $(cat "$work/stderr")"
fi
chmod 644 "$work/config.dat"

# The controls page: its tab, "Set" on the rows of the wide volley and of the pause, and
# "Restore defaults".
CONTROLS_TAB="120 18"
SET_WIDE="384 158"
SET_PAUSE="384 312"
RESTORE="522 402"

case_name="a captured key, then Cancel"
rm -f "$work/controls.ini" "$work/display.ini"
put_config '\x01\x00\xff\xff\xff\xff'
if open_dialog; then
    click "$win" "$CONTROLS_TAB"
    click "$win" "$SET_WIDE"
    xdotool key c
    sleep 0.1
    click "$win" "$CANCEL"
    expect_exit 0
    [ -e "$work/controls.ini" ] && fail "Cancel wrote controls.ini"
    [ -e "$work/display.ini" ] && fail "Cancel wrote display.ini"
    expect_config "1 -1 -1"
fi

case_name="a shared key refuses OK until the defaults are restored"
if open_dialog; then
    click "$win" "$CONTROLS_TAB"
    click "$win" "$SET_PAUSE"
    xdotool key z # the wide volley's key
    sleep 0.1
    import -window root "$shots/kv_cfg_controls_conflict.png" || fail "screenshot failed"
    click "$win" "$OK"
    if alert=$(find_window 'Config: error'); then
        sleep 0.2
        xdotool mousemove --window "$alert" 10 10 key Return
        sleep 0.2
    else
        fail "no box told of the shared key"
    fi
    kill -0 "$tool_pid" 2>/dev/null || fail "OK ended the dialog although two actions share Z"
    [ -e "$work/controls.ini" ] && fail "OK wrote controls.ini although two actions share Z"
    click "$win" "$RESTORE"
    click "$win" "$OK"
    expect_exit 0
    grep -qx "pause = Escape" "$work/controls.ini" || fail "controls.ini: $(cat "$work/controls.ini")"
    grep -qx "wide = Z, pad a" "$work/controls.ini" || fail "controls.ini: $(cat "$work/controls.ini")"
    expect_config "1 -1 -1"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "kv_cfg X11 checks passed (screenshots in $shots)"
