#!/usr/bin/env bash
# Measures the real kv under Xvfb: time from start to the first title frame (median of 5 runs),
# processor use while the title runs (10 s after 2 s, in all and per thread: windowed, full screen,
# then the window at twice the size on a larger screen), peak memory and peak anonymous memory
# (the heap: what the program itself allocates) from start-up through the title.
# Usage: measure_title.sh [BIN...] (default build/bin). With several folders their programs are
# measured under the same machine load: the start-ups take turns, and the titles run side by side
# on one Xvfb.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
[ $# -gt 0 ] || set -- build/bin
bins=()
for b in "$@"; do bins+=("$(cd "$b" && pwd)") || exit 1; done
source "$here/../tests/x11/x11_lib.sh"

work="$(mktemp -d)"
pids=()
finish() {
    [ ${#pids[@]} -gt 0 ] && kill "${pids[@]}" 2>/dev/null
    # The memory samplers are this script's children too.
    pkill -P $$ 2>/dev/null
    xdotool keyup shift 2>/dev/null
    stop_xvfb
    rm -rf "$work"
}
trap finish EXIT
cc -shared -fPIC -O2 -o "$work/probe.so" "$here/first_frame_probe.c" -ldl || fail "probe build"
for i in "${!bins[@]}"; do
    mkdir -p "$work/$i"
    cp "${bins[$i]}/kv" "$work/$i/"
    for d in image mid wav; do ln -s "${bins[$i]}/$d" "$work/$i/$d"; done
done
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
# Nanoseconds on a processor of each thread of process $1: "NAME NS" lines, the main thread first.
thread_ns() {
    local t name ns rest
    for t in /proc/"$1"/task/*; do
        read -r name <"$t/comm" 2>/dev/null || continue
        read -r ns rest <"$t/schedstat" 2>/dev/null || continue
        [ "${t##*/}" = "$1" ] && name=main
        echo "$name $ns"
    done
}
# Percent of one core from two thread_ns samples ($1, $2) over $3 seconds: main, sound, in all.
cpu_share() {
    awk -v s="$3" 'NR == FNR { a[$1] += $2; next } { b[$1] += $2 }
        END {
            for (n in b) { d = (b[n] - a[n]) / s / 1e7; all += d; if (n != "main" && n !~ /^SDLAudio/) rest += d }
            printf "%.2f %% in all (main thread %.2f, sound %.2f, the rest %.2f)", all,
                (b["main"] - a["main"]) / s / 1e7, (b["SDLAudioP2"] - a["SDLAudioP2"]) / s / 1e7, rest
        }' "$1" "$2"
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
    for i in "${!bins[@]}"; do
        local hwm anon
        hwm=$(awk '/VmHWM/ { print $2 }' "/proc/${pids[$i]}/status")
        anon=$(cat "$work/$i/anon.txt")
        echo "$(label "$i")title, $name: CPU $(cpu_share "$work/$i/ns.0" "$work/$i/ns.1" 10) of one core; peak memory $((hwm / 1024)) MiB, peak anonymous $((anon / 1024)) MiB"
    done
    quit
}
measure_titles window window
measure_titles full "full screen"
# The window at twice 640 x 480 (a 1600 x 1200 screen): the cost of scaling every frame.
stop_xvfb
start_xvfb 1600x1200
measure_titles window "window at 1280 x 960"
