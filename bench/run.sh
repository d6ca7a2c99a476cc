#!/usr/bin/env bash
# `make bench`: the headless benchmarks, then the measurements of the real program under Xvfb.
set -eu
build="${1:-build}"
"$build/bench/startup_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
"$build/bench/music_bench" --benchmark_filter=FirstPiece
"$build/bench/music_bench" --benchmark_filter=PieceChange --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true
"$build/bench/collisions_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
"$build/bench/enemy_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
"$build/bench/play_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
"$build/bench/stage_script_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
"$build/bench/late_stages_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
"$build/bench/replay_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
"$build/bench/screenshot_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
"$build/bench/sheet_blit_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
"$build/bench/music_bench" --benchmark_filter=MemoryOverAFlight
bash "$(dirname "$0")/measure_title.sh" "$build/bin"
bash "$(dirname "$0")/measure_video.sh" "$build/bin"
bash "$(dirname "$0")/measure_run.sh" "$build/bin"
if [ -d "$build/web" ]; then bash "$(dirname "$0")/web_bench.sh" "$build"; fi
# The page in headless Chromium: the title's time and bytes, a flying frame's cost.
if [ -f "$build/web/page/engine.js" ]; then python3 "$(dirname "$0")/web_page_bench.py" "$build/web" 5; fi
