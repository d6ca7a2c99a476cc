#!/usr/bin/env bash
# Measures the real kv in flight under Xvfb: the whole NORMAL golden run (tests/replays/normal_run.kvr)
# played back in the window with music on; after WARM_UP seconds (default 8) it samples SAMPLE
# seconds (default 20, in slices of 5 s) of processor time per thread from /proc (the main thread,
# the sound thread, the rest), then prints the memory (RssAnon, VmHWM), the anonymous memory by
# mapping (/proc/PID/smaps) and the main thread's cost per frame, which the program reports itself
# when KV_FRAME_COST is set (a program built without it reports none), with the pace its frames
# were shown at (the 99th percentile of present to present).
# Usage: measure_run.sh [BIN...]: each folder's kv runs at the same time, each on an Xvfb of its
# own, so their figures are measured under the same machine load (default build/bin), and so is
# the display floor (display_floor.c: a program that only shows a ready picture 40 times a
# second; FLOOR=0 leaves it out); each is measured with its X server. The screen is 1024 x 768
# (the window at 640 x 480) unless SCREEN gives another (1600x1200: the window at twice the size).
set -u
here="$(cd "$(dirname "$0")" && pwd)"
replay="$here/../tests/replays/normal_run.kvr"
warm_up="${WARM_UP:-8}"
sample="${SAMPLE:-20}"
slice=5
source "$here/side_by_side.sh"

kv_pids=()
kv_xvfbs=()
kv_displays=()
for i in "${!bins[@]}"; do
    own_xvfb "${SCREEN:-1024x768}"
    kv_xvfbs+=("${xvfbs[-1]}")
    kv_displays+=("$DISPLAY")
    KV_FRAME_COST=1 "$work/$i/kv" --window --play "$replay" >"$work/$i/out.txt" 2>&1 &
    kv_pids+=($!)
    pids+=($!)
done
# A player's window has the keyboard; without a window manager nothing gives it, so each kv is
# measured as a player has it.
for i in "${!kv_pids[@]}"; do
    win=$(DISPLAY="${kv_displays[$i]}" poll_output search_window KORVANTH)
    [ -n "$win" ] && DISPLAY="${kv_displays[$i]}" xdotool windowfocus "$win" 2>/dev/null
done
floor=${FLOOR:-1}
[ "$floor" = 1 ] && start_floor "${SCREEN:-1024x768}" && mkdir -p "$work/floor"

# Samples every program and X server measured, as slice $1.
sample_all() {
    local i
    for i in "${!kv_pids[@]}"; do
        thread_ns "${kv_pids[$i]}" >"$work/$i/ns.$1"
        thread_ns "${kv_xvfbs[$i]}" >"$work/$i/x.$1"
    done
    if [ "$floor" = 1 ]; then
        thread_ns "$FLOOR_PID" >"$work/floor/ns.$1"
        thread_ns "$FLOOR_XVFB" >"$work/floor/x.$1"
    fi
}

sleep "$warm_up"
for i in "${!kv_pids[@]}"; do
    kill -0 "${kv_pids[$i]}" 2>/dev/null || fail "kv from ${bins[$i]} ended early: $(cat "$work/$i/out.txt")"
    grep -c '^frame-cost:' "$work/$i/out.txt" >"$work/$i/reports.0"
done
load_before=$(load_average)
sample_all 0
slices=$((sample / slice))
for s in $(seq "$slices"); do
    sleep "$slice"
    sample_all "$s"
done
echo "load average before the samples: $load_before; after: $(load_average)"

# Percent of a core per group (main, sound, rest) over slice $2..$3 of run $1.
group_percent() {
    group_percent_between "${kv_pids[$1]}" "$work/$1/ns.$2" "$work/$1/ns.$3" "$((($3 - $2) * slice))"
}
# Percent of a core of the whole process sampled in $work/$1/$2.* over all slices.
whole_percent() {
    process_percent_between x "$work/$1/$2.0" "$work/$1/$2.$slices" "$((slices * slice))"
}

floor_total=
if [ "$floor" = 1 ]; then
    floor_own=$(whole_percent floor ns)
    floor_x=$(whole_percent floor x)
    floor_total=$(awk -v a="$floor_own" -v b="$floor_x" 'BEGIN { printf "%.3f", a + b }')
    printf '== display floor (a ready picture shown 40 times a second, 640 x 480): %.2f %% of a core + its X server %.2f %% = %.2f %%\n' \
        "$floor_own" "$floor_x" "$floor_total"
fi

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

for i in "${!kv_pids[@]}"; do
    pid="${kv_pids[$i]}"
    echo "== kv from ${bins[$i]}: normal_run.kvr in the window, ${sample} s after ${warm_up} s"
    total=$(group_percent "$i" 0 "$slices")
    for g in main sound rest; do
        per_slice=$(for s in $(seq "$slices"); do group_percent "$i" $((s - 1)) "$s"; done |
            awk -v g="$g" '$1 == g { print $2 }' | median)
        all=$(awk -v g="$g" '$1 == g { print $2 }' <<<"$total")
        label=$(case $g in main) echo "main thread" ;; sound) echo "sound thread" ;; *) echo "other threads" ;; esac)
        printf '%-14s %5.2f %% of a core (median of %d slices of %d s: %.2f %%)\n' \
            "$label:" "${all:-0}" "$slices" "$slice" "${per_slice:-0}"
    done
    game=$(whole_percent "$i" ns)
    xserver=$(whole_percent "$i" x)
    both=$(awk -v a="$game" -v b="$xserver" 'BEGIN { printf "%.3f", a + b }')
    printf 'kv %.2f %% + its X server %.2f %% = %.2f %% of a core' "$game" "$xserver" "$both"
    if [ -n "$floor_total" ]; then
        awk -v a="$both" -v f="$floor_total" 'BEGIN { printf ": %.2f times the display floor", a / f }'
    fi
    echo
    awk '/^(VmHWM|VmRSS|RssAnon|RssFile|RssShmem):/ { printf "%s %.1f MiB  ", $1, $2 / 1024 }
        END { print "" }' "/proc/$pid/status"

    echo "anonymous memory by mapping (KiB; the largest, then the rest by kind):"
    awk '
        /^[0-9a-f]+-[0-9a-f]+ / {
            name = (NF >= 6) ? $6 : ""
            n++; names[n] = name; perms[n] = $2; next
        }
        /^Size:/ { sizes[n] = $2 }
        /^Anonymous:/ { anon[n] = $2 }
        END {
            # A thread of its own allocates from an arena of 64 MiB: the part in use, then the
            # reserved rest (the main thread allocates from [heap]).
            for (k = 2; k <= n; k++)
                if (names[k] == "" && perms[k] == "---p" && names[k - 1] == "" &&
                    perms[k - 1] ~ /^rw/ && sizes[k - 1] + sizes[k] == 65536) arena[k - 1] = 1
            for (k = 1; k <= n; k++) {
                if (!anon[k]) continue
                name = names[k]; v = sizes[k]
                if (name == "") {
                    if (v == 1204 || v == 1200) kind = "a 640 x 480 32-bit picture"
                    else if (k in arena) kind = "malloc arena of another thread (picture readers, music loader, sound)"
                    else if (v == 8192 || v == 8196) kind = "stack of a thread"
                    else kind = "anonymous mmap"
                } else if (name ~ /^\[/) kind = name
                else { m = split(name, part, "/"); kind = "written pages of " part[m] }
                total += anon[k]
                group = (kind ~ /^written pages/) ? "written pages of the program and its libraries" : kind
                by[group] += anon[k]; count[group]++
                line[k] = sprintf("%8d  %-40s (%d KiB mapped)", anon[k], kind, v)
                order[k] = anon[k]
            }
            printf "%8d  in all\n", total
            for (kind in by) printf "%8d  %s (%d mappings)\n", by[kind], kind, count[kind] | "sort -rn"
            close("sort -rn")
            print "  the largest mappings:"
            for (k in order) print line[k] | "sort -rn | head -8"
        }' "/proc/$pid/smaps"

    new=$(($(grep -c '^frame-cost:' "$work/$i/out.txt") - $(cat "$work/$i/reports.0")))
    if [ "$new" -le 0 ]; then
        echo "per frame: none reported (kv built without KV_FRAME_COST)"
        continue
    fi
    grep '^frame-cost:' "$work/$i/out.txt" | tail -n "$new" >"$work/$i/costs.txt"
    echo "main thread per frame, medians of $new reports of 200 frames (microseconds):"
    for field in draw copy present cpu; do
        value=$(awk -v f="$field" '{ for (k = 1; k < NF; k++) if ($k == f) print $(k + 1) }' \
            "$work/$i/costs.txt" | median)
        printf '  %-8s %8.1f\n' "$field" "$value"
    done
    value=$(awk '{ for (k = 1; k < NF; k++) if ($k == "in-part") print $(k + 1) }' \
        "$work/$i/costs.txt" | median)
    printf '  frames drawn and shown only where they changed: %.0f %%\n' "$value"
    for field in p50 p99; do
        value=$(awk -v f="$field" '{ for (k = 1; k < NF; k++) if ($k == f) print $(k + 1) }' \
            "$work/$i/costs.txt" | median)
        worst=$(awk -v f="$field" '{ for (k = 1; k < NF; k++) if ($k == f) print $(k + 1) }' \
            "$work/$i/costs.txt" | sort -g | tail -n 1)
        printf '  present to present %s: %s ms (median of the reports; the largest %s ms)\n' \
            "$field" "${value:-?}" "${worst:-?}"
    done
    tail -n 1 "$work/$i/costs.txt" | sed 's/.*%; /  game pictures: /; s/; present-to-present.*//'
done
