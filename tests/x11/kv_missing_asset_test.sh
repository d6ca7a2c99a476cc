#!/usr/bin/env bash
# Starts the real kv under Xvfb without mid/Edge.mid: the "KV" error box names the missing file
# with its full path, and once it is closed the program ends having saved nothing.
set -u
bin="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/x11_lib.sh"

prepare_work kv image wav
cp -r "$bin/mid" "$work/mid"
rm "$work/mid/Edge.mid"

start_xvfb
start_program kv
box=$(poll_output find_window KV)
[ -n "$box" ] || fail "no error box appeared: $(cat "$work/out.txt")"
expected="エラー内容 : File not found: $work/mid/Edge.mid"
grep -qF "BGMファイルが見つかりません。次に示すファイルがその場所にあるか確認して下さい。" "$work/out.txt" ||
    fail "wrong message: $(cat "$work/out.txt")"
grep -qF "$expected" "$work/out.txt" || fail "the message does not name $work/mid/Edge.mid"
grep -qF "エラー番号 : 53" "$work/out.txt" || fail "the message lacks the error number"

xdotool windowfocus "$box" 2>/dev/null
xdotool key --window "$box" Return
wait_program_end || fail "kv kept running after the error box was closed"
wait "$KV_PID"
[ $? -ne 0 ] || fail "kv reported success after a failed start"
[ ! -e "$work/config.dat" ] || fail "config.dat was written after a failed start"
[ ! -e "$work/highscore.dat" ] || fail "highscore.dat was written after a failed start"
echo "kv missing asset test passed"
