#!/usr/bin/env bash
# Measures the real kv under Xvfb: time from start to the first title frame (median of 5 runs),
# CPU use while the title runs (10 s, windowed and full screen, then the window at twice the size
# on a larger screen), peak memory and peak anonymous memory (the heap: what the program itself
# allocates) from start-up through the title.
set -u
bin="$(cd "${1:-build/bin}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../tests/x11/x11_lib.sh"

HELD_KEYS="shift"
prepare_work kv
# The memory samplers are this script's children too.
trap 'pkill -P $$ 2>/dev/null; cleanup_work' EXIT
cc -shared -fPIC -O2 -o "$work/probe.so" "$here/first_frame_probe.c" -ldl || fail "probe build"
start_xvfb

# Runs kv (windowed when $1 is "window") and leaves its pid in KV_PID.
launch() {
    [ "$1" = window ] && xdotool keydown shift
    LD_PRELOAD="$work/probe.so" "$work/kv" >"$work/out.txt" 2>&1 &
    KV_PID=$!
    echo 0 >"$work/anon.txt"
    watch_anon "$KV_PID" &
    for _ in $(seq 100); do
        grep -q first-frame-ms "$work/out.txt" && break
        sleep 0.05
    done
    xdotool keyup shift
}
quit() {
    kill "$KV_PID" 2>/dev/null
    wait "$KV_PID" 2>/dev/null
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Bash builtins only: the sampler must not disturb what it measures.
anon_kib() {
    local key value rest
    {
        while read -r key value rest; do
            [ "$key" = RssAnon: ] && echo "$value" && return
        done <"/proc/$1/status"
    } 2>/dev/null
}
# Samples the anonymous memory of process $1 every 10 ms while it lives; keeps the largest value
# (KiB) in $work/anon.txt.
watch_anon() {
    local peak=0 now
    while kill -0 "$1" 2>/dev/null; do
        now=$(anon_kib "$1")
        if [ -n "$now" ] && [ "$now" -gt "$peak" ]; then
            peak=$now
            echo "$peak" >"$work/anon.txt"
        fi
        sleep 0.01
    done
}

times=()
for _ in 1 2 3 4 5; do
    launch window
    times+=("$(awk '/first-frame-ms/ { print $2 }' "$work/out.txt")")
    quit
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
echo "start to first title frame: median ${median} ms (runs: ${times[*]})"

for mode in window full; do
    launch "$mode"
    sleep 2
    t1=$(cpu_ticks "$KV_PID")
    sleep 10
    t2=$(cpu_ticks "$KV_PID")
    hwm=$(awk '/VmHWM/ { print $2 }' "/proc/$KV_PID/status")
    anon=$(cat "$work/anon.txt")
    echo "title, $mode: CPU $(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.1f", (b - a) / 10 }') % of one core, peak memory $((hwm / 1024)) MiB, peak anonymous $((anon / 1024)) MiB ($(awk -v k="$anon" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }') MB)"
    quit
done

# The window at twice 640 x 480 (a 1600 x 1200 screen): the cost of scaling every frame.
stop_xvfb
start_xvfb 1600x1200
launch window
sleep 2
t1=$(cpu_ticks "$KV_PID")
sleep 10
t2=$(cpu_ticks "$KV_PID")
echo "title, window at 1280 x 960: CPU $(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.1f", (b - a) / 10 }') % of one core"
quit
