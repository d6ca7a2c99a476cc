#!/usr/bin/env bash
# The launch pad's replay list in the real kv under Xvfb, with twelve kept replays of whole runs
# (long enough to check that the list is seen before their figures) and no cache:
# `kv --check-replay` prints what kv_replay says of a file; L shows the list at once, its rows
# "checking ..." while copies of kv check the files beside it, and the figures come in (the
# cache, written once all are in, holds kv_replay's score for every file); the newest
# recording, also in the display mode's file, is one line; the window answers all the while.
set -u
bin="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/x11_lib.sh"

HELD_KEYS="shift z l Right Down"
prepare_work kv
cp "$bin/kv_replay" "$work/"
golden="$here/../replays"

# The checker's own line for one file: usable, display mode, difficulty, practice, score, stages.
line=$("$work/kv" --check-replay "$golden/normal_run.kvr")
score=$("$work/kv_replay" "$golden/normal_run.kvr" | awk '/^final score:/ { print $3 }')
[ "$line" = "1 0 1 0 $score 4 1 2 3 4" ] || fail "kv --check-replay printed '$line' (score $score)"

mkdir -p "$work/replays"
declare -A want
n=0
for d in 01 02 03 04 05 06; do
    for f in normal_run normal_run_easy; do
        n=$((n + 1))
        name="replay_w-202612$d-1000$((10 + n)).kvr"
        cp "$golden/$f.kvr" "$work/replays/$name"
        want[$name]=$("$work/kv_replay" "$golden/$f.kvr" | awk '/^final score:/ { print $3 }')
    done
done
# The newest recording, kept twice as every recording is.
cp "$golden/practice4_easy.kvr" "$work/replays/replay_w-20261205-120000.kvr"
cp "$golden/practice4_easy.kvr" "$work/replay_w.kvr"
want[replay_w-20261205-120000.kvr]=$("$work/kv_replay" "$golden/practice4_easy.kvr" |
    awk '/^final score:/ { print $3 }')

start_xvfb
open_game kv shift
wait_picture 0.02 "the title never showed"
hold z # the launch pad
sleep 1
press Right
press Right # play back
sleep 0.5
launch_pad=$(window_patch 640x480+0+0)
press l
# The list is a dark picture of its own, there before the checks are in.
wait_until 10 "the list never showed" test "$(window_patch 640x480+0+0)" != "$launch_pad"
[ ! -s "$work/replay_list.cache" ] || fail "the list waited for its checks before it showed"
first=$(window_patch 640x480+0+0)
# The window answers while the checks run: Down moves the cursor.
press Down
wait_until 120 "the figures never all came in" test -s "$work/replay_list.cache"
[ "$(window_patch 640x480+0+0)" != "$first" ] || fail "the list's picture never changed"
lines=$(wc -l <"$work/replay_list.cache")
[ "$lines" -eq 13 ] || fail "the cache holds $lines files, not the 13 kept ones: $(cat "$work/replay_list.cache")"
for name in "${!want[@]}"; do
    got=$(awk -F'\t' -v n="replays/$name" '$1 == n { split($2, f, " "); print f[8] }' \
        "$work/replay_list.cache")
    [ "$got" = "${want[$name]}" ] || fail "$name: the list says score ${got:-none}, kv_replay ${want[$name]}"
done
echo "the list showed at once; 13 files checked beside it, each with kv_replay's score"
quit_with_f12 kv
