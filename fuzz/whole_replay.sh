#!/usr/bin/env bash
# Writes a whole replay file (393,262 bytes, mostly zeros) to $1, as the fuzz runs' seed: a
# recorded flight through stage 1 with a few frames of input, seed 1234, level 1.
set -eu
out=$1
{
    printf '\x02\x00\x00\x00\x01\x00\x00\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00\x00'
    # Slot 0 (stage 1): up, fire, left with straight fire, then nothing.
    printf '\x01\x11\x24\x08\x02'
    head -c $((6 * 65536 - 5)) /dev/zero
    # Seeds of slots 0..5 (slot 1 holds stage 1's), then the level.
    printf '\x00\x00\x00\x00\xd2\x04\x00\x00'
    head -c 16 /dev/zero
    printf '\x01\x00\x00\x00'
} >"$out"
