#!/usr/bin/env bash
# Runs every fuzz target of a build folder once over its seed corpus (and the whole replay file
# that whole_replay.sh writes), as the sanitizer check does.
# Usage: fuzz/smoke.sh FOLDER_OF_THE_FUZZ_TARGETS
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$1
extra=$(mktemp -d)
trap 'rm -rf "$extra"' EXIT
bash "$here/whole_replay.sh" "$extra/whole_replay"
count=0
for corpus in "$here"/corpus/*/; do
    name=$(basename "$corpus")
    inputs=("$corpus")
    [ "$name" = replay ] && inputs+=("$extra/whole_replay")
    "$bin/fuzz_$name" "${inputs[@]}"
    count=$((count + 1))
done
echo "fuzz smoke: $count targets, every seed ran clean"
