# Shared by the tests that fly a recorded flight with real key presses (sourced after x11_lib.sh,
# with the game's window in `win`).

# The window's picture at 640 x 480 (whatever multiple the window shows it at) in $1.
window_picture() {
    import -window "$win" -depth 8 png:- 2>/dev/null | convert - -sample 640x480 "$1" ||
        fail "no capture of the window"
}

# Percentage of the visible (not black) pixels of a sheet cell that a window picture shows at its
# place: file sheet sx sy w h dx dy.
cell_match() {
    convert "$bin/image/$2" -crop "$5x$6+$3+$4" +repage -depth 8 txt:- |
        awk -F'[ ,:()]+' 'NR > 1 { print $1, $2, $3, $4, $5 }' >"$work/cell.txt"
    convert "$1" -crop "$5x$6+$7+$8" +repage -depth 8 txt:- |
        awk -F'[ ,:()]+' 'NR > 1 { print $1, $2, $3, $4, $5 }' >"$work/seen.txt"
    awk 'NR == FNR { if ($3 + $4 + $5 > 30) want[$1 " " $2] = $3 " " $4 " " $5; next }
        ($1 " " $2) in want { split(want[$1 " " $2], w, " ");
            d = (w[1] - $3) ^ 2 + (w[2] - $4) ^ 2 + (w[3] - $5) ^ 2; total++; if (d < 300) ok++ }
        END { print (total < 100 ? 0 : int(100 * ok / total)) }' "$work/cell.txt" "$work/seen.txt"
}

# From the title: the launch pad with replay mode "record", then the take-off. $1 is the key that
# confirms (Z unless the controls say otherwise). A press is one step, but a busy machine can
# stretch it into two, so the value shown is read back and corrected.
take_off_recording() {
    local recording=""
    press "$1"
    sleep 0.5
    for _ in $(seq 6); do
        window_picture "$work/menu.png"
        if [ "$(cell_match "$work/menu.png" title2.bmp 80 347 80 40 475 136)" -ge 90 ]; then
            recording=yes
            break
        fi
        if [ "$(cell_match "$work/menu.png" title2.bmp 161 347 120 40 475 136)" -ge 90 ]; then
            press Left
        else
            press Right
        fi
    done
    [ -n "$recording" ] || fail "the launch pad never showed replay mode record"
    press Return
}

# How many of the first $2 frames of stage 1 in the replay $1 hold the input bit $3.
frames_with_bit() {
    od -v -An -tu1 -j 18 -N "$2" "$1" | tr -s ' ' '\n' |
        awk -v bit="$3" '$1 != "" && int($1 / bit) % 2 == 1' | wc -l
}
