# Shared by the measurements that run the kv of several builds side by side on one Xvfb.
# Sourced with the script's own arguments (BIN folders, default build/bin). Sets `bins` (their full
# paths), `work` (a temporary folder: each build's kv in $work/N beside links to its assets) and
# `pids` (the programs started, which the script adds to). At exit the programs, anything
# `finish_more` stops, and Xvfb are stopped and the folder removed.
# shellcheck shell=bash
[ $# -gt 0 ] || set -- build/bin
bins=()
for b in "$@"; do bins+=("$(cd "$b" && pwd)") || exit 1; done
source "$(dirname "${BASH_SOURCE[0]}")/../tests/x11/x11_lib.sh"

work="$(mktemp -d)"
pids=()
xvfbs=() # X servers of their own (own_xvfb)
finish_more() { :; }
finish() {
    [ ${#pids[@]} -gt 0 ] && kill "${pids[@]}" 2>/dev/null
    finish_more
    [ ${#xvfbs[@]} -gt 0 ] && kill "${xvfbs[@]}" 2>/dev/null
    stop_xvfb
    rm -rf "$work"
}
trap finish EXIT
for i in "${!bins[@]}"; do
    mkdir -p "$work/$i"
    cp "${bins[$i]}/kv" "$work/$i/"
    for d in image mid wav; do ln -s "${bins[$i]}/$d" "$work/$i/$d"; done
done

# Nanoseconds on a processor of each thread of process $1: "TID NAME NS" lines (schedstat counts
# in nanoseconds, where stat counts in ticks of 10 ms).
thread_ns() {
    local t name ns rest
    for t in /proc/"$1"/task/*; do
        read -r name <"$t/comm" 2>/dev/null || continue
        read -r ns rest <"$t/schedstat" 2>/dev/null || continue
        echo "${t##*/} $name $ns"
    done
}

# Percent of a core per group of threads of process $1 (main, sound, rest: "GROUP PERCENT" lines)
# between the thread_ns samples $2 and $3, taken $4 seconds apart.
group_percent_between() {
    awk -v pid="$1" -v secs="$4" '
        FNR == 1 { file++ }
        { group = ($1 == pid) ? "main" : ($2 ~ /^SDLAudio/ ? "sound" : "rest") }
        file == 1 { before[$1] = $3; next }
        { ns[group] += $3 - ($1 in before ? before[$1] : 0) }
        END { for (g in ns) printf "%s %.3f\n", g, ns[g] / secs / 1e7 }' "$2" "$3"
}

# Starts an X server for the next program alone (DISPLAY names it); its pid is the last of `xvfbs`.
own_xvfb() {
    start_xvfb "$@"
    xvfbs+=("$XVFB_PID")
    XVFB_PID=
}

# The display floor: display_floor.c, built into $work, on an X server of its own ($1: the screen
# size). Sets FLOOR_PID and FLOOR_XVFB (its X server's pid).
start_floor() {
    local src
    src="$(dirname "${BASH_SOURCE[0]}")/display_floor.c"
    # shellcheck disable=SC2046 # pkg-config's flags, split on purpose
    cc -O2 -o "$work/display_floor" "$src" $(pkg-config --cflags --libs sdl2) || fail "display_floor build"
    own_xvfb "$@"
    FLOOR_XVFB=${xvfbs[-1]}
    "$work/display_floor" >"$work/floor.txt" 2>&1 &
    FLOOR_PID=$!
    pids+=("$FLOOR_PID")
}

# Percent of a core of the whole process $1 (every thread) between the thread_ns samples $2 and
# $3, taken $4 seconds apart.
process_percent_between() {
    awk -v secs="$4" '
        FNR == 1 { file++ }
        file == 1 { before[$1] = $3; next }
        { ns += $3 - ($1 in before ? before[$1] : 0) }
        END { printf "%.3f\n", ns / secs / 1e7 }' "$2" "$3"
}

# The load average of the machine (1, 5 and 15 minutes).
load_average() { cut -d' ' -f1-3 /proc/loadavg; }
