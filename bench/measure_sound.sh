#!/usr/bin/env bash
# The sound thread of the real kv in flight: the whole NORMAL golden run played back in a window
# under Xvfb with the music on, per-thread CPU from /proc over SPAN seconds after WARMUP seconds.
# Given a second build folder, the two builds take turns, ROUNDS times each, in one run, so both
# see the same load on the machine; each figure is the median of its rounds.
#
#   bench/measure_sound.sh [BIN] [BEFORE_BIN]
#
# BIN and BEFORE_BIN are folders holding kv beside its image, mid and wav folders (build/bin).
set -u
here="$(cd "$(dirname "$0")" && pwd)"
replay="$here/../tests/replays/normal_run.kvr"
bins=("$(cd "${1:-build/bin}" && pwd)")
[ $# -ge 2 ] && bins+=("$(cd "$2" && pwd)")
ROUNDS="${ROUNDS:-3}"
WARMUP="${WARMUP:-8}"
SPAN="${SPAN:-20}"
hz=$(getconf CLK_TCK)

source "$here/../tests/x11/x11_lib.sh"
work="$(mktemp -d)"
trap 'kill "${KV_PID:-}" 2>/dev/null; stop_xvfb; rm -rf "$work"' EXIT
start_xvfb

# CPU ticks of every thread of process $1, one "tid name ticks" line each.
thread_ticks() {
    local task name rest
    for task in /proc/"$1"/task/*; do
        read -r name <"$task/comm" 2>/dev/null || continue
        # Fields 14 and 15 (user, system) counted after the parenthesised name.
        read -r rest <"$task/stat" 2>/dev/null || continue
        rest=${rest##*) }
        # shellcheck disable=SC2086 # the fields, split on purpose
        set -- $rest
        echo "${task##*/} $name $((${12} + ${13}))"
    done
}
status_kib() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }

# Flies the replay with the build in $1 (its number in `bins`: $2) and appends one line to
# $work/results-$2: sound %, main %, other threads %, anonymous KiB, peak RSS KiB.
fly() {
    local run="$work/run-$2" d pid anon hwm
    rm -rf "$run"
    mkdir -p "$run"
    cp "$1/kv" "$run/"
    for d in image mid wav; do ln -s "$1/$d" "$run/$d"; done
    "$run/kv" --window --play "$replay" >"$run/out.txt" 2>&1 &
    KV_PID=$!
    pid=$KV_PID
    sleep "$WARMUP"
    thread_ticks "$pid" >"$run/t1"
    sleep "$SPAN"
    thread_ticks "$pid" >"$run/t2"
    anon=$(status_kib "$pid" RssAnon)
    hwm=$(status_kib "$pid" VmHWM)
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    KV_PID=
    awk -v pid="$pid" -v span="$SPAN" -v hz="$hz" -v anon="$anon" -v hwm="$hwm" '
        NR == FNR { before[$1] = $3; next }
        {
            used = ($3 - before[$1]) * 100 / (span * hz)
            if ($2 ~ /^SDLAudio/) sound += used
            else if ($1 == pid) main += used
            else other += used
        }
        END { printf "%.2f %.2f %.2f %d %d\n", sound, main, other, anon, hwm }
    ' "$run/t1" "$run/t2" >>"$work/results-$2"
}

# The median of column $1 of the file $2.
median() { awk -v c="$1" '{ print $c }' "$2" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for _ in $(seq "$ROUNDS"); do
    for i in "${!bins[@]}"; do fly "${bins[$i]}" "$i"; done
done

echo "NORMAL golden run in a window, music on: ${SPAN} s after ${WARMUP} s, median of ${ROUNDS}"
for i in "${!bins[@]}"; do
    r="$work/results-$i"
    label=${bins[$i]}
    [ ${#bins[@]} -gt 1 ] && label="$([ "$i" = 0 ] && echo after || echo before) ($label)"
    printf '%s\n  sound thread %s %% of a core, main thread %s %%, other threads %s %%\n' \
        "$label" "$(median 1 "$r")" "$(median 2 "$r")" "$(median 3 "$r")"
    printf '  anonymous %s MiB, peak RSS %s MiB (at the end of the span)\n' \
        "$(($(median 4 "$r") / 1024))" "$(($(median 5 "$r") / 1024))"
    printf '  rounds (sound %%): %s\n' "$(awk '{ printf "%s ", $1 }' "$r")"
done
