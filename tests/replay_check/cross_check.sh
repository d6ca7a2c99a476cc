#!/usr/bin/env bash
# A replay recorded by one build plays back to the same states in the other: optimised -> -O0
# and -O0 -> optimised.
set -eu
optimised="$1"
unoptimised="$2"
frames="${3:-3000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$optimised" record "$work/a" "$frames"
"$unoptimised" play "$work/a"
"$unoptimised" record "$work/b" "$frames"
"$optimised" play "$work/b"
echo "replays agree across builds"
