#!/usr/bin/env bash
# Controls of one's own, end to end under Xvfb: kv_cfg captures C for the wide volley ("press a
# key" on its controls page), OK writes controls.ini; the real kv started afterwards confirms and
# fires with C and no longer with Z, as the replay it records shows.
set -u
bin="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/x11_lib.sh"
source "$here/flight_lib.sh"

HELD_KEYS="shift z c"
prepare_work kv
cp "$bin/kv_cfg" "$work/"
start_xvfb

# A display.ini of the player's own: its lines stay when kv_cfg writes its choices.
printf '# mine\nwindow = 1\nmy_own = 7\n' >"$work/display.ini"

# kv_cfg: the controls tab, "Set" on the wide volley's row, C, OK (window pixels).
(cd "$work" && exec timeout 20 ./kv_cfg) >"$work/cfg.txt" 2>&1 &
cfg_pid=$!
EXTRA_PIDS=$cfg_pid
cfg=$(poll_output search_window '"KORVANTH" Config')
[ -n "$cfg" ] || fail "the settings dialog did not appear: $(cat "$work/cfg.txt")"
sleep 0.3
xdotool mousemove --window "$cfg" 120 18 click 1 # the controls tab
sleep 0.3
xdotool mousemove --window "$cfg" 384 158 click 1 # Set, on the row of the wide volley
sleep 0.3
xdotool key c
sleep 0.3
xdotool mousemove --window "$cfg" 444 446 click 1 # OK
wait "$cfg_pid" || fail "kv_cfg ended badly: $(cat "$work/cfg.txt")"
grep -qx "wide = C, pad a" "$work/controls.ini" ||
    fail "controls.ini does not give C to the wide volley: $(cat "$work/controls.ini" 2>&1)"
[ "$(stat -c %s "$work/config.dat")" -eq 6 ] || fail "config.dat is not 6 bytes"
for line in "# mine" "window = 1" "my_own = 7" "music_volume = 100" "effects_volume = 100"; do
    grep -qx "$line" "$work/display.ini" || fail "display.ini lacks '$line': $(cat "$work/display.ini")"
done

open_game kv shift
wait_picture 0.02 "the title never showed"
take_off_recording c # C confirms now
sleep 12             # the take-off runs its course
# Z first: nothing; then C: the wide volley.
xdotool keydown z
sleep 1
xdotool keyup z
sleep 0.3
xdotool keydown c
sleep 1
xdotool keyup c
sleep 0.3
quit_with_f12 kv
[ -f "$work/replay_w.kvr" ] || fail "no replay was written"
grep -q "controls.ini" "$work/out.txt" && fail "the game reported: $(cat "$work/out.txt")"

# Stage 1's frames holding the wide volley: one run, as long as C was held (about 40 frames).
runs=$(od -v -An -tu1 -j 18 -N 65536 "$work/replay_w.kvr" | tr -s ' ' '\n' | awk '$1 != "" {
        wide = int($1 / 16) % 2; if (wide && !was) { n++; start[n] = NR } if (wide) len[n]++; was = wide }
    END { for (i = 1; i <= n; i++) print len[i] }')
[ "$(echo "$runs" | grep -c .)" -eq 1 ] || fail "expected one run of the wide volley, got: $runs"
[ "$runs" -ge 25 ] && [ "$runs" -le 60 ] || fail "the wide volley was held $runs frames, not about 40"
straight=$(frames_with_bit "$work/replay_w.kvr" 65536 32)
[ "$straight" -eq 0 ] || fail "$straight frames hold the straight volley"

echo "kv controls test passed (C fired the wide volley for $runs frames; Z did nothing)"
