#!/usr/bin/env bash
# kv_replay as a player or a score table runs it: the golden corpus checked side by side gives
# exactly tests/replays/outcomes.txt; JSON, --at and --expect-score; and a table of damaged
# inputs, each with its one-line message and exit status while the other files are still checked.
# Runs as an unprivileged user where one exists, so that a file without read permission is one.
set -u
kv_replay="$1"
corpus="$(cd "$2" && pwd)"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$kv_replay" "$work/kv_replay"
as_player=()
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
    as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
# A ceiling, so a check that would hang (on a FIFO) fails instead.
run() { (cd "$work" && timeout 120 "${as_player[@]}" ./kv_replay "$@"); }

# The corpus, two files at a time, prints what outcomes.txt holds.
cp "$corpus"/*.kvr "$work/"
(cd "$work" && ls -- *.kvr) >"$work/names"
mapfile -t names <"$work/names"
run -j 2 "${names[@]}" >"$work/all.txt" || fail "the corpus did not check clean (status $?)"
grep -v '^#' "$corpus/outcomes.txt" | diff - "$work/all.txt" >"$work/diff" ||
    fail "kv_replay differs from outcomes.txt: $(head -n 20 "$work/diff")"

# A practice clear: --expect-score holds its final score, and fails on another.
one="practice2_normal.kvr"
final=$(awk '/^final score: / { print $3 }' < <(run "$one"))
[ -n "$final" ] || fail "no final score for $one"
run --expect-score "$final" "$one" >/dev/null || fail "--expect-score $final failed on its own score"
run --expect-score $((final + 1)) "$one" >"$work/out" 2>&1
[ $? -eq 1 ] || fail "--expect-score with another score did not exit 1"
grep -q "final score $final, expected $((final + 1))" "$work/out" || fail "no reason given: $(cat "$work/out")"

# --at: the HUD values of a frame, and a frame the play never reaches.
run --at 2:200 --at 2:999999 "$one" >"$work/out" || fail "--at failed"
grep -Eq '^at stage 2 frame 200: score [0-9]+ shields [0-8] hash [0-9a-f]{16}$' "$work/out" ||
    fail "no --at line: $(cat "$work/out")"
grep -q '^at stage 2 frame 999999: not reached$' "$work/out" || fail "an unreached frame is not said"
[ "$(tail -n 1 "$work/out")" = "final score: $final" ] || fail "the last line is not the final score"

# --json: one object a line, with the stages and the final score.
run --json "$one" practice1_easy.kvr >"$work/out" || fail "--json failed"
[ "$(wc -l <"$work/out")" -eq 2 ] || fail "--json is not one line per file"
grep -q "^{\"file\":\"$one\",\"status\":0,\"mode\":\"window\",\"difficulty\":\"NORMAL\",\"practice\":true,\"start_stage\":2,\"stages\":\[{\"stage\":2,\"frames\":[0-9]*,\"score\":$final,\"hash\":\"[0-9a-f]*\"}\],\"final_score\":$final}$" "$work/out" ||
    fail "unexpected JSON: $(head -n 1 "$work/out")"

# --json answers every case with one JSON line on standard output, errors included: a check that
# cannot start (no descriptor left for its report), a refused command line, a name that is not
# UTF-8 and holds a quote.
json_line='^\{"(file":"([^"\\]|\\["\\]|\\u[0-9a-f]{4})*",")?status":[0-9]+(,"[a-z_]+":.*)?\}$'
check_json() { # what, expected line count
    [ ! -s "$work/err" ] || fail "$1: plain text on standard error: $(cat "$work/err")"
    [ "$(wc -l <"$work/out")" -eq "$2" ] || fail "$1: not $2 line(s): $(cat "$work/out")"
    ! grep -Evq "$json_line" "$work/out" || fail "$1: a line is not JSON: $(cat "$work/out")"
}
# Descriptors the test was handed are closed first: only 0 to 2 stand below the limit.
(cd "$work" && timeout 120 "${as_player[@]}" bash -c 'for fd in /proc/self/fd/*; do
    n=${fd##*/}; [ "$n" -le 2 ] || eval "exec $n>&-" 2>/dev/null; done
    ulimit -n 4 && exec ./kv_replay "$@"' _ --json -j 2 "$one" practice1_easy.kvr) \
    >"$work/out" 2>"$work/err"
check_json "a check that cannot start" 2
grep -q '^{"file":"practice1_easy.kvr","status":7,"error":"cannot start its check: ' "$work/out" ||
    fail "the check that could not start is not named: $(cat "$work/out")"
run --json --at 9:1 "$one" >"$work/out" 2>"$work/err"
[ $? -eq 2 ] || fail "--json --at 9:1 is not a usage error"
check_json "a refused command line" 1
run --video "$work/v.avi" "$one" --json >"$work/out" 2>"$work/err"
check_json "an unknown video type" 1
run --json -- $'odd\xff"name.kvr' >"$work/out" 2>"$work/err"
check_json "a name that is not UTF-8" 1
grep -qF '{"file":"odd\ufffd\"name.kvr","status":3,' "$work/out" ||
    fail "the odd name is not quoted: $(cat "$work/out")"

# Damaged inputs: name | how it is made | exit status | message.
good="$work/$one"
head -c 1000 "$good" >"$work/truncated.kvr"
{ cat "$good"; printf 'x'; } >"$work/longer.kvr"
: >"$work/empty.kvr"
mkdir "$work/folder.kvr"
mkfifo "$work/fifo.kvr"
cp "$good" "$work/locked.kvr"
chmod 000 "$work/locked.kvr"
cp "$good" "$work/bounds.kvr"
printf '\xff\xff\x00\x00' | dd of="$work/bounds.kvr" bs=1 seek=2 conv=notrunc status=none
cp "$good" "$work/level.kvr"
printf '\x07\x00\x00\x00' | dd of="$work/level.kvr" bs=1 seek=393258 conv=notrunc status=none
while IFS='|' read -r file status message; do
    run "$file" >"$work/out" 2>&1
    got=$?
    [ "$got" -eq "$status" ] || fail "$file: exit status $got, expected $status ($(cat "$work/out"))"
    [ "$(cat "$work/out")" = "$file: error: $message" ] ||
        fail "$file: said '$(cat "$work/out")', expected '$message'"
done <<'TABLE'
missing.kvr|3|cannot read: No such file or directory
folder.kvr|3|cannot read: it is a folder
fifo.kvr|3|cannot read: not a file (a FIFO, a device or a socket)
truncated.kvr|4|not a replay: 1000 bytes, a replay has 393262
longer.kvr|4|not a replay: longer than a replay's 393262 bytes
empty.kvr|4|not a replay: the file is empty
bounds.kvr|4|damaged replay: its bounds are not 65536 frames by 6 stage slots
level.kvr|4|damaged replay: difficulty 7 is not 0, 1 or 2
TABLE
if [ ${#as_player[@]} -gt 0 ]; then
    run locked.kvr >"$work/out" 2>&1
    [ $? -eq 3 ] && [ "$(cat "$work/out")" = "locked.kvr: error: cannot read: Permission denied" ] ||
        fail "a file without read permission: $(cat "$work/out")"
fi

# A damaged file among good ones: the others are still checked, the worst status is returned.
run -j 2 empty.kvr "$one" folder.kvr >"$work/out" 2>&1
[ $? -eq 4 ] || fail "the mixed run did not exit with the worst status, 4"
grep -q "^final score: $final$" "$work/out" || fail "the good file was not checked among damaged ones"
[ "$(head -n 1 "$work/out")" = "empty.kvr: error: not a replay: the file is empty" ] ||
    fail "reports are not in the order of the files"

# Usage errors and the two informative options.
run --at 9:1 "$one" >/dev/null 2>&1
[ $? -eq 2 ] || fail "a bad --at is not a usage error"
run >/dev/null 2>&1
[ $? -eq 2 ] || fail "no file is not a usage error"
run --help | grep -q '^Usage: kv_replay' || fail "--help"
run --version | grep -Eq '^kv_replay [0-9]+\.[0-9]+\.[0-9]+$' || fail "--version"
echo "kv_replay command line: corpus, options and damaged inputs as expected"
