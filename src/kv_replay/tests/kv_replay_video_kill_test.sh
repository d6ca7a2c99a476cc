#!/usr/bin/env bash
# kv_replay --video ended by a signal to the program alone (not its process group): the check that
# makes the video ends with it, within a few seconds, and leaves no video and no temporary file;
# SIGINT, as from Ctrl+C, says in one line that the video was not written. A stale temporary of an
# earlier killed run is cleared by the next run into the folder, a fresh one is left.
set -u
kv_replay="$1"
corpus="$(cd "$2" && pwd)"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
work="$(mktemp -d)"
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
replay="$work/run.kvr"
cp "$corpus/x11_window_practice2_hard.kvr" "$replay"
mkdir "$work/out"

# The checks of the program `$1`, by their parent.
children() { pgrep -P "$1" 2>/dev/null; }

for signal in TERM HUP INT KILL; do
    rm -f "$work/out/"* "$work/out/".v* 2>/dev/null
    # A background job starts with SIGINT ignored; Ctrl+C reaches a program that has it.
    env --default-signal=INT "$kv_replay" --video "$work/out/v.mp4" "$replay" \
        >"$work/said" 2>&1 &
    pid=$!
    # The video is under way once its temporary file is there.
    for _ in $(seq 200); do
        compgen -G "$work/out/.v.mp4.*" >/dev/null && break
        sleep 0.1
    done
    compgen -G "$work/out/.v.mp4.*" >/dev/null || fail "$signal: the video never started"
    kids=$(children "$pid")
    [ -n "$kids" ] || fail "$signal: no check running"
    kill -"$signal" "$pid"
    wait "$pid" 2>/dev/null
    pid=
    for _ in $(seq 50); do
        alive=
        for k in $kids; do kill -0 "$k" 2>/dev/null && alive="$alive $k"; done
        [ -z "$alive" ] && break
        sleep 0.1
    done
    [ -z "$alive" ] || {
        for k in $alive; do kill -KILL "$k"; done
        fail "$signal: the check$alive outlived kv_replay"
    }
    left=$(ls -A "$work/out")
    [ -z "$left" ] || fail "$signal: left $left"
    if [ "$signal" = INT ]; then
        [ "$(cat "$work/said")" = "kv_replay: stopped: the video was not written" ] ||
            fail "INT said '$(cat "$work/said")'"
    fi
done

# A stale temporary of a killed run goes with the next video made in the folder; a fresh one (a run
# under way) and hidden files of other kinds stay. The remade video keeps the old file's
# permissions.
touch -d '1 hour ago' "$work/out/.old.mp4.aB3xYz" "$work/out/.notes.txt.aB3xYz"
touch "$work/out/.new.mkv.Q1w2E3"
echo "the old video" >"$work/out/v.mp4"
chmod 640 "$work/out/v.mp4"
"$kv_replay" --video "$work/out/v.mp4" "$corpus/x11_window_practice2_hard.kvr" >"$work/said" 2>&1 ||
    fail "the short video was not made: $(cat "$work/said")"
[ "$(stat -c %s "$work/out/v.mp4")" -gt 1000 ] || fail "the video was not remade"
[ "$(stat -c %a "$work/out/v.mp4")" = 640 ] ||
    fail "the remade video has permissions $(stat -c %a "$work/out/v.mp4")"
[ ! -e "$work/out/.old.mp4.aB3xYz" ] || fail "a stale temporary was left"
[ -e "$work/out/.notes.txt.aB3xYz" ] || fail "a hidden file of another kind was removed"
[ -e "$work/out/.new.mkv.Q1w2E3" ] || fail "a fresh temporary was removed"
echo "PASS"
