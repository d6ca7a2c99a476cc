#!/usr/bin/env bash
# The game, its headless platform and its headless tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of their own, then run: the headless tests (whole
# four-stage flights among them, and the replay theatre under a bounded soak of random keys), the
# SDL platform's and the settings dialog's display-free tests,
# and every fuzz target once over its seed corpus. The first report stops it with a failure.
# Usage: scripts/check_asan.sh [BUILD_FOLDER] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitizer_build.sh "${1:-build-asan}" "${2:-2}"

# game_tests plays the golden replay corpus (a whole four-stage run among it); kv_replay also
# checks it and the damaged files of its command-line test under the sanitizers.
replay_targets=${KV_ASAN_REPLAY_TARGETS:-kv_replay}
replay_tests=${KV_ASAN_REPLAY_TESTS:-replay.kv_replay_command_line}

start=$SECONDS
configure_sanitizer_build
# shellcheck disable=SC2086
build_sanitized game_tests kv_platform_sdl_tests kv_cfg_tests kv_fuzz_targets $replay_targets
echo "sanitizer build: $((SECONDS - start)) s"

start=$SECONDS
# game_tests in two halves at once, each a process of its own.
pids=()
for shard in 0 1; do
    GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=$shard "$asan_build/tests/game_tests" --gtest_brief=1 \
        >"$asan_build/game_tests.$shard.log" 2>&1 &
    pids+=($!)
done
failed=0
for shard in 0 1; do
    if ! wait "${pids[$shard]}"; then
        failed=1
        echo "game_tests, half $((shard + 1)) of 2, failed:"
        tail -n 60 "$asan_build/game_tests.$shard.log"
    else
        tail -n 1 "$asan_build/game_tests.$shard.log"
    fi
done
[ "$failed" -eq 0 ]
# The replay theatre under random keys for longer than the plain suite presses them.
KV_THEATRE_SOAK_KEYS=${KV_THEATRE_SOAK_KEYS:-1000} "$asan_build/tests/game_tests" --gtest_brief=1 \
    --gtest_filter='ReplayTheatreTest.RandomTheatreKeysKeepThePlaySound' | tail -n 1
"$asan_build/src/platform/kv_platform_sdl_tests" --gtest_brief=1 | tail -n 1
"$asan_build/src/kv_cfg/kv_cfg_tests" --gtest_brief=1 | tail -n 1
echo "sanitized tests: $((SECONDS - start)) s"

start=$SECONDS
bash fuzz/smoke.sh "$asan_build/fuzz"
echo "fuzz smoke: $((SECONDS - start)) s"

if [ -n "$replay_tests" ]; then
    start=$SECONDS
    ctest --test-dir "$asan_build" --output-on-failure -j"$asan_jobs" -R "$replay_tests"
    echo "replay corpus: $((SECONDS - start)) s"
fi
echo "check-asan: passed"
