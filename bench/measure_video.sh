#!/usr/bin/env bash
# Measures kv_replay --video on the whole NORMAL golden run (tests/replays/normal_run.kvr, 41,763
# frames, 17.4 minutes of play) to .mp4 at the default 2x: wall time, speed against real time and
# peak memory, each the median of RUNS runs (default 3). Usage: measure_video.sh [BIN] [RUNS]
set -eu
bin="$(cd "${1:-build/bin}" && pwd)"
runs="${2:-3}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
play_seconds=$(awk 'BEGIN { printf "%.3f", 41763 * 0.025 }')
for i in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/time.$i" \
        "$bin/kv_replay" --video "$work/normal_run.mp4" "$here/../tests/replays/normal_run.kvr" \
        >"$work/out.$i"
    grep '^video: ' "$work/out.$i"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
wall=$(cat "$work"/time.* | awk '{ print $1 }' | median)
peak=$(cat "$work"/time.* | awk '{ print $2 }' | median)
awk -v w="$wall" -v p="$peak" -v s="$play_seconds" -v n="$runs" 'BEGIN {
    printf "kv_replay --video normal_run.mp4 (2x, %d runs): wall %.1f s median, %.1fx real time, peak memory %.0f MB\n", n, w, s / w, p / 1024 }'
