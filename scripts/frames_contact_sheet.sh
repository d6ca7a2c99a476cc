#!/usr/bin/env bash
# Before and after, side by side: the plain picture (no development counters) at 10, 100, 160, 260,
# 370, 530, 810 and 950 s of the golden replay normal_run, as drawn by two builds, in one PNG: a
# row for each moment, the BEFORE build's picture on the left, the AFTER build's on the right.
# A build draws with its own code and its own bin/image pictures: by its kv_frames
# (tools/replays/, built with the tests) or, for a build without it, by a lossless video of its
# kv_replay, whose frames ffmpeg takes out (slower: minutes).
# Usage: scripts/frames_contact_sheet.sh BEFORE_BUILD [AFTER_BUILD [OUT.png]]
#   (default AFTER_BUILD build, OUT.png AFTER_BUILD/contact/frames_before_after.png)
# Any older build will do as BEFORE, e.g. one of the main branch made in a worktree of its own:
#   git worktree add /tmp/kv-main main && make -C /tmp/kv-main configure build BUILD=build
set -eu
[ $# -ge 1 ] && [ $# -le 3 ] || {
    echo "usage: $0 BEFORE_BUILD [AFTER_BUILD [OUT.png]]" >&2
    exit 2
}
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
before="$1"
after="${2:-$top/build}"
out="${3:-$after/contact/frames_before_after.png}"
replay="$top/tests/replays/normal_run.kvr"
seconds=(10 100 160 260 370 530 810 950)
for tool in montage ffmpeg; do
    command -v "$tool" >/dev/null || {
        echo "$0: $tool is missing (scripts/deps.sh all installs it)" >&2
        exit 1
    }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# frames BUILD DIR: the moments' pictures of BUILD as DIR/tN.png.
frames() {
    local build="$1" dir="$2"
    [ -d "$build/bin/image" ] || {
        echo "$0: $build has no pictures (bin/image): build its assets first" >&2
        exit 1
    }
    mkdir -p "$dir"
    if [ -x "$build/tools/replays/kv_frames" ]; then
        "$build/tools/replays/kv_frames" "$build/bin" "$replay" "$dir" "${seconds[@]}"
    elif [ -x "$build/bin/kv_replay" ]; then
        echo "$build has no kv_frames: taking its pictures from a video (a few minutes)" >&2
        "$build/bin/kv_replay" --video "$dir/play.mkv" --video-scale 1 --crf 0 \
            --video-preset ultrafast --no-music --no-effects --no-counters "$replay" >/dev/null
        for s in "${seconds[@]}"; do
            ffmpeg -loglevel error -y -ss "$s" -i "$dir/play.mkv" -frames:v 1 "$dir/t$s.png"
        done
        rm -f "$dir/play.mkv"
    else
        echo "$0: $build has neither tools/replays/kv_frames nor bin/kv_replay" >&2
        exit 1
    fi
}

frames "$before" "$work/before"
frames "$after" "$work/after"
pictures=()
for s in "${seconds[@]}"; do
    pictures+=(-label "$s s before" "$work/before/t$s.png" -label "$s s after" "$work/after/t$s.png")
done
mkdir -p "$(dirname "$out")"
montage "${pictures[@]}" -tile 2x -geometry +4+4 -background '#202028' -fill white \
    -pointsize 14 "$out"
echo "$out"
