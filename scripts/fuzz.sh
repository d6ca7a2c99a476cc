#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in a folder of their own and runs each for the
# given seconds, starting from its seed corpus; prints the executions and faults of each.
# New inputs go to BUILD/corpus/NAME, faults to BUILD/faults/ (the seed corpora stay as they are).
# Usage: scripts/fuzz.sh [BUILD_FOLDER] [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DKV_FUZZ=ON >/dev/null
cmake --build "$build" -j2 --target kv_fuzz_targets

mkdir -p "$build/faults" "$build/logs"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for corpus in fuzz/corpus/*/; do names+=("$(basename "$corpus")"); done
fi
summary=()
status=0
for name in "${names[@]}"; do
    work="$build/corpus/$name"
    mkdir -p "$work"
    options=(-max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048
        -artifact_prefix="$build/faults/$name-")
    seeds=(fuzz/corpus/"$name")
    log="$build/logs/$name.log"
    echo "fuzz_$name: $seconds s"
    if "$build/fuzz/fuzz_$name" "${options[@]}" "$work" "${seeds[@]}" >"$log" 2>&1; then
        faults=0
    else
        faults=1
        status=1
        grep -m1 -E "ERROR|runtime error|broken promise|deadly signal" "$log" || true
    fi
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
    summary+=("$(printf '%-20s %12s executions  %d faults' "fuzz_$name" "$runs" "$faults")")
done
printf '%s\n' "${summary[@]}"
exit $status
