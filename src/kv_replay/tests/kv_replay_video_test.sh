#!/usr/bin/env bash
# kv_replay --video from the command line: the damaged replays of kv_replay's own table, a
# read-only output folder, an unknown type and a full disk each give one line, a non-zero status
# and no file under the output name (nor a temporary one left behind); several replays make one
# video each in a folder (here VP9 and Opus, checked with ffprobe); a run whose output is not a
# terminal prints only its summary, and one on a terminal shows a progress line. Runs as an unprivileged user where one exists, so that a
# read-only folder is one.
set -u
kv_replay="$1" # in the build's bin folder, beside the assets
corpus="$(cd "$2" && pwd)"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
work="$(mktemp -d)"
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"
as_player=()
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
    as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
run() { (cd "$work" && "${as_player[@]}" "$kv_replay" "$@"); }
short=x11_window_practice2_hard.kvr
other=x11_window_stage1.kvr
cp "$corpus/$short" "$corpus/$other" "$work/"
mkdir "$work/out"
chmod 777 "$work/out"
# Nothing under the output name, and no temporary file beside it.
nothing_left() {
    [ -z "$(ls -A "$work/out")" ] || fail "$1: left $(ls -A "$work/out")"
}

# Damaged replays: name | how it is made | exit status | message.
good="$work/$short"
head -c 1000 "$good" >"$work/truncated.kvr"
: >"$work/empty.kvr"
mkdir "$work/folder.kvr"
cp "$good" "$work/bounds.kvr"
printf '\xff\xff\x00\x00' | dd of="$work/bounds.kvr" bs=1 seek=2 conv=notrunc status=none
cp "$good" "$work/level.kvr"
printf '\x07\x00\x00\x00' | dd of="$work/level.kvr" bs=1 seek=393258 conv=notrunc status=none
while IFS='|' read -r file status message; do
    run --video out/v.mp4 "$file" >"$work/said" 2>&1
    got=$?
    [ "$got" -eq "$status" ] || fail "$file: exit status $got, expected $status ($(cat "$work/said"))"
    [ "$(cat "$work/said")" = "$file: error: $message" ] ||
        fail "$file: said '$(cat "$work/said")', expected '$message'"
    nothing_left "$file"
done <<'TABLE'
missing.kvr|3|cannot read: No such file or directory
folder.kvr|3|cannot read: it is a folder
truncated.kvr|4|not a replay: 1000 bytes, a replay has 393262
empty.kvr|4|not a replay: the file is empty
bounds.kvr|4|damaged replay: its bounds are not 65536 frames by 6 stage slots
level.kvr|4|damaged replay: difficulty 7 is not 0, 1 or 2
TABLE

# An unknown type is refused before anything is played.
run --video out/v.avi "$short" >"$work/said" 2>&1
[ $? -eq 2 ] || fail "an unknown type did not exit 2"
[ "$(cat "$work/said")" = "kv_replay: out/v.avi: unknown video type (make a .mp4, .mkv or .webm file)" ] ||
    fail "unknown type: $(cat "$work/said")"
nothing_left "unknown type"

# Two replays of one name from two folders would make one video: refused before anything runs.
mkdir -p "$work/twin"
cp "$work/$short" "$work/twin/$short"
run --video out "$short" "twin/$short" >"$work/said" 2>&1
[ $? -eq 2 ] || fail "two replays of one name did not exit 2"
grep -q "would both make out/${short%.kvr}.mp4" "$work/said" || fail "same names: $(cat "$work/said")"
nothing_left "two replays of one name"

# A read-only folder.
if [ ${#as_player[@]} -gt 0 ]; then
    mkdir "$work/locked"
    chmod 555 "$work/locked"
    run --video locked/v.mp4 "$short" >"$work/said" 2>&1
    [ $? -eq 8 ] || fail "a read-only folder did not exit 8 ($(cat "$work/said"))"
    [ "$(cat "$work/said")" = "$short: error: no video: cannot write locked/v.mp4: Permission denied" ] ||
        fail "read-only folder: $(cat "$work/said")"
    [ -z "$(ls -A "$work/locked")" ] || fail "the read-only folder got $(ls -A "$work/locked")"
fi

# A full disk, as a file-size limit: the write fails, the half-written file goes.
(ulimit -f 300 && run --video out/v.mp4 "$short") >"$work/said" 2>&1
[ $? -eq 8 ] || fail "a full disk did not exit 8 ($(cat "$work/said"))"
[ "$(wc -l <"$work/said")" -eq 1 ] && grep -q "^$short: error: no video: .*File too large$" "$work/said" ||
    fail "full disk: $(cat "$work/said")"
nothing_left "full disk"

# An interrupted video takes its temporary file with it.
(cd "$work" && exec "$kv_replay" --video out/i.mp4 --video-scale 1 "$short") >/dev/null 2>&1 &
parent=$!
for _ in $(seq 200); do
    [ -n "$(ls -A "$work/out")" ] && break
    sleep 0.05
done
[ -n "$(ls -A "$work/out")" ] || fail "no temporary file while the video is made"
kill -TERM $(pgrep -P "$parent")
wait "$parent"
nothing_left "an interrupted video"

# Two replays side by side, one video each in the folder, named after them; the output is not a
# terminal, so only the outcome and the summary are printed.
run -j 2 --video out --video-format webm --video-scale 1 "$short" "$other" >"$work/said" 2>&1 ||
    fail "two videos: status $? ($(cat "$work/said"))"
! grep -q $'\r' "$work/said" || fail "a progress line was printed into a file"
for name in "${short%.kvr}" "${other%.kvr}"; do
    grep -q "^video: out/$name.webm, [0-9]* frames" "$work/said" || fail "no summary of $name: $(cat "$work/said")"
    if command -v ffprobe >/dev/null; then
        streams=$(ffprobe -v error -show_entries stream=codec_name,width,height,avg_frame_rate \
            -of csv=p=0 "$work/out/$name.webm")
        [ "$streams" = "$(printf 'vp9,640,480,40/1\nopus,0/0')" ] || fail "$name.webm holds: $streams"
    fi
done
[ "$(ls -A "$work/out" | wc -l)" -eq 2 ] || fail "the folder holds $(ls -A "$work/out")"
# On a terminal one progress line is updated in place, and cleared before the outcome.
if command -v script >/dev/null; then
    rm -f "$work/out"/*
    (cd "$work" && script -qec "'$kv_replay' --video out/t.mkv --video-scale 1 --no-music $short" /dev/null) \
        >"$work/said" 2>&1 || fail "the run on a terminal failed: $(cat "$work/said")"
    grep -Eq $'\r\e\\[Kframe [0-9]+/2015  [0-9.]+x real time  [0-9]+:[0-9]{2} left' "$work/said" ||
        fail "no progress line on the terminal: $(head -c 300 "$work/said")"
    grep -q "^video: out/t.mkv, 2015 frames, 0:50" "$work/said" || fail "no summary after the progress"
fi
echo "kv_replay --video: damaged replays, unwritable places, unknown types and folders as expected"
