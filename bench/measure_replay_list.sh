#!/usr/bin/env bash
# Measures the launch pad's replay list in the real kv under Xvfb with 36 kept replays (twelve
# each of the golden practices of stages 1, 2 and 3) and no cache: the time from the L key to the
# first picture of the list, and to the list's cache being written (every file's figures in);
# medians of 5 runs ($RUNS). The first is an upper bound: a screenshot takes a while of its own.
# Beside them, under the same load: the same 36 checks (`kv --check-replay`) from the shell, one
# after another (with their processor time) and two at a time.
# Usage: measure_replay_list.sh [BIN] (default build/bin)
set -u
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(cd "${1:-$here/../build/bin}" && pwd)"
golden="$here/../tests/replays"
source "$here/../tests/x11/x11_lib.sh"
HELD_KEYS=""
prepare_work kv
start_xvfb

fill() {
    rm -rf "$work/replays" "$work/replay_list.cache"
    mkdir -p "$work/replays"
    local n=0 d f
    for d in 01 02 03 04 05 06 07 08 09 10 11 12; do
        for f in practice1_easy practice2_normal practice3_hard; do
            n=$((n + 1))
            cp "$golden/$f.kvr" "$work/replays/replay_w-202612$d-1$(printf %05d $n).kvr"
        done
    done
}

# Mean brightness (0..1) of the game's window.
window_mean() {
    import -window "$win" -depth 8 "$work/shot.png" 2>/dev/null || return 1
    convert "$work/shot.png" -colorspace Gray -format '%[fx:mean]' info:
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

shown=() filled=()
for run in $(seq "${RUNS:-5}"); do
    fill
    open_game kv shift
    # The title, then the launch pad set to play back.
    wait_picture 0.02 "no title"
    hold z
    sleep 1
    press Right
    press Right
    sleep 0.5
    t0=$(now_ms)
    # Held a while: a busy machine must not let the press go unseen (in the list L does nothing).
    xdotool keydown l sleep 0.2 keyup l
    # The list's picture is mostly dark: the launch pad's is not.
    for _ in $(seq 200); do
        mean=$(window_mean) || mean=1
        awk -v m="$mean" 'BEGIN { exit !(m < 0.12) }' && break
    done
    [ "$mean" != 1 ] && awk -v m="$mean" 'BEGIN { exit !(m < 0.12) }' || fail "the list never showed"
    shown+=($(($(now_ms) - t0)))
    for _ in $(seq 3000); do
        [ -s "$work/replay_list.cache" ] && break
        sleep 0.01
    done
    [ -s "$work/replay_list.cache" ] || fail "the figures never all came in"
    filled+=($(($(now_ms) - t0)))
    echo "run $run: list shown after ${shown[-1]} ms, figures all in after ${filled[-1]} ms"
    quit_with_f12 kv
done
echo "median: shown after $(printf '%s\n' "${shown[@]}" | median) ms," \
    "figures all in after $(printf '%s\n' "${filled[@]}" | median) ms (36 files, no cache)"
fill
start=$(date +%s%N)
cpu=$( { /usr/bin/time -f '%U %S' bash -c "for f in '$work'/replays/*.kvr; do '$work/kv' --check-replay \"\$f\" >/dev/null; done"; } 2>&1)
echo "the 36 checks one after another: $((($(date +%s%N) - start) / 1000000)) ms," \
    "processor time (user, system) $cpu s"
start=$(date +%s%N)
printf '%s\0' "$work"/replays/*.kvr | xargs -0 -P2 -n1 "$work/kv" --check-replay >/dev/null
echo "the 36 checks two at a time: $((($(date +%s%N) - start) / 1000000)) ms"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
