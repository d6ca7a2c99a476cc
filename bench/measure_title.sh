#!/usr/bin/env bash
# Measures the real kv under Xvfb: time from start to the first title frame (median of 5 runs),
# processor use while the title runs (10 s after 2 s, in all and per thread: windowed, full screen,
# then the window at twice the size on a larger screen), peak memory and peak anonymous memory
# (the heap: what the program itself allocates) from start-up through the title and on to the
# launch pad (3 s).
# Usage: measure_title.sh [BIN...] (default build/bin). With several folders their programs are
# measured under the same machine load: the start-ups take turns, and the titles run side by side
# on one Xvfb.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/side_by_side.sh"
finish_more() {
    # The memory samplers are this script's children too.
    pkill -P $$ 2>/dev/null
    xdotool keyup shift 2>/dev/null
}
cc -shared -fPIC -O2 -o "$work/probe.so" "$here/first_frame_probe.c" -ldl || fail "probe build"
start_xvfb
label() { [ ${#bins[@]} -gt 1 ] && echo "${bins[$1]}: "; }

# Starts kv number $1 (windowed when $2 is "window") and adds its pid to pids; returns once it has
# shown its first frame.
launch() {
    local out="$work/$1/out.txt"
    [ "$2" = window ] && xdotool keydown shift
    LD_PRELOAD="$work/probe.so" "$work/$1/kv" >"$out" 2>&1 &
    pids+=($!)
    echo 0 >"$work/$1/anon.txt"
    watch_anon "$!" "$work/$1/anon.txt" &
    for _ in $(seq 100); do
        grep -q first-frame-ms "$out" && break
        sleep 0.05
    done
    xdotool keyup shift
}
quit() {
    [ ${#pids[@]} -gt 0 ] && kill "${pids[@]}" 2>/dev/null
    wait "${pids[@]}" 2>/dev/null
    pids=()
}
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
# (KiB) in file $2.
watch_anon() {
    local peak=0 now
    while kill -0 "$1" 2>/dev/null; do
        now=$(anon_kib "$1")
        if [ -n "$now" ] && [ "$now" -gt "$peak" ]; then
            peak=$now
            echo "$peak" >"$2"
        fi
        sleep 0.01
    done
}
# Percent of one core of process $1 from two thread_ns samples ($2, $3) over $4 seconds: in all,
# and by the main thread, the sound thread and the rest.
cpu_share() {
    group_percent_between "$@" | awk '{ p[$1] = $2; all += $2 }
        END { printf "%.2f %% in all (main thread %.2f, sound %.2f, the rest %.2f)", all,
            p["main"], p["sound"], p["rest"] }'
}

# The start-ups take turns, so a slow moment of the machine falls on each alike.
declare -A times
for _ in 1 2 3 4 5; do
    for i in "${!bins[@]}"; do
        launch "$i" window
        times[$i]+="$(awk '/first-frame-ms/ { print $2 }' "$work/$i/out.txt") "
        quit
    done
done
for i in "${!bins[@]}"; do
    # shellcheck disable=SC2086 # the list of times splits on purpose
    median=$(printf '%s\n' ${times[$i]} | sort -n | sed -n 3p)
    echo "$(label "$i")start to first title frame: median ${median} ms (runs: ${times[$i]% })"
done

# Every program at its title at once; $1 names the case.
measure_titles() {
    local mode="$1" name="$2" i
    for i in "${!bins[@]}"; do launch "$i" "$mode"; done
    sleep 2
    for i in "${!bins[@]}"; do thread_ns "${pids[$i]}" >"$work/$i/ns.0"; done
    sleep 10
    for i in "${!bins[@]}"; do thread_ns "${pids[$i]}" >"$work/$i/ns.1"; done
    # On to the launch pad, as a player starts, each program in its turn with the keyboard.
    for i in "${!bins[@]}"; do
        local win
        win=$(xdotool search --pid "${pids[$i]}" 2>/dev/null | head -n 1)
        [ -n "$win" ] && xdotool windowfocus "$win" 2>/dev/null
        press z
        sleep 3
    done
    for i in "${!bins[@]}"; do
        local hwm anon
        hwm=$(awk '/VmHWM/ { print $2 }' "/proc/${pids[$i]}/status")
        anon=$(cat "$work/$i/anon.txt")
        echo "$(label "$i")title, $name: CPU $(cpu_share "${pids[$i]}" "$work/$i/ns.0" "$work/$i/ns.1" 10) of one core; through the title and the launch pad: peak memory $((hwm / 1024)) MiB, peak anonymous $((anon / 1024)) MiB"
    done
    quit
}
measure_titles window window
measure_titles full "full screen"
# The window at twice 640 x 480 (a 1600 x 1200 screen): the cost of scaling every frame.
stop_xvfb
start_xvfb 1600x1200
measure_titles window "window at 1280 x 960"
