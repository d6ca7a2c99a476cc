#!/usr/bin/env bash
# The score board's benchmark (run by hand, not a test):
#  1. whole-run verifications per second: the board with N workers taking RUNS distinct
#     four-stage replays from 2N clients at once (each under four names, with their keys), against kv_replay -j N checking the same files,
#     ROUNDS times in turn; the board's share of kv_replay's rate (goal: at least 100 %);
#  2. the latency of a board's page at ENTRIES players with 50 readers at once (goal: p99 under
#     10 ms), its first page, a deep page and the JSON of the first page;
#  3. the memory of the board under that load (the server and its worker processes);
#  4. the server's peak resident size and health's slowest answer (from an address of its own)
#     under each attack of bench/board_attacks.py, each on a fresh server, ROUNDS times: from one
#     client (many ranges, a chunked body that names a length, a flood of headers, slow clients)
#     and from 1,024 connections on 249 addresses (long paths, slow readers, a crowd holding every
#     slot, kept-alive idlers, uploads under way, orphaned answers); goals: under 150 MB, health
#     within 1 s every time, the server up; for the orphans, the kernel's TCP memory 10 s after
#     they end (goal: under 64 MB);
#  5. the soak: SOAK_MINUTES (default 30) of mixed load on one server (readers, uploads and the
#     attacks of many connections in turn, a rest of 5 s between rounds), its resident size after
#     each rest; goal: the last within 20 MB of the first after 5 minutes.
# Figures are medians over the rounds. Everything stays on the loopback.
# Usage: bench/board_bench.sh [BUILD]   (RUNS, ENTRIES, ROUNDS, WORKERS, READ_SECONDS,
# SOAK_MINUTES in the environment; defaults 300, 10000, 3, the number of cores, 15, 30; PARTS
# names the parts to run, default "1 2 3 4 5")
set -eu
build="$(cd "${1:-build}" && pwd)"
runs="${RUNS:-300}"
entries="${ENTRIES:-10000}"
rounds="${ROUNDS:-3}"
workers="${WORKERS:-$(nproc)}"
read_seconds="${READ_SECONDS:-15}"
soak_minutes="${SOAK_MINUTES:-30}"
parts=" ${PARTS:-1 2 3 4 5} "
part() { [[ "$parts" == *" $1 "* ]]; }
# The attacks of 1,024 connections need three times as many descriptors, and the server a third
# of its limit for them (kv_board's cap in all).
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"
here="$(cd "$(dirname "$0")" && pwd)"
kv_board="$build/bin/kv_board"
kv_replay="$build/bin/kv_replay"
for tool in "$kv_board" "$kv_replay" "$build/bench/board_replays" "$build/bench/board_load"; do
    [ -x "$tool" ] || {
        echo "board_bench: $tool is missing (build kv_board, kv_replay, board_replays, board_load)" >&2
        exit 2
    }
done
work="$(mktemp -d)"
server=""
stop_server() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
        server=""
    fi
}
trap 'stop_server; rm -rf "$work"' EXIT

# Starts a board on a fresh database; sets $server and $url.
start_server() {
    local db="$work/db$1"
    rm -rf "$db" && mkdir -p "$db"
    # The whole runs are near copies of two (another step on a last frame each), all from one
    # address: neither is refused here.
    "$kv_board" serve --listen 127.0.0.1:0 --db "sqlite:$db/board.db" --data "$db" \
        --workers "$workers" --near-copy-percent 0 --uploads-per-address 0 --uploads-per-name 0 \
        >"$db/log" 2>&1 &
    server=$!
    url=""
    for _ in $(seq 1 200); do
        url="$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$db/log" | head -n 1 || true)"
        [ -n "$url" ] && curl -fs "$url/api/health" >/dev/null && return 0
        sleep 0.05
    done
    echo "board_bench: kv_board did not start: $(cat "$db/log")" >&2
    exit 1
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
now() { date +%s.%N; }

echo "== replays: $runs whole runs, $entries short runs; $workers workers"
part 1 && "$build/bench/board_replays" runs "$work/runs" "$runs" 1
"$build/bench/board_replays" short "$work/short" "$entries" 2
mapfile -t run_files < <(ls "$work"/runs/*.kvr 2>/dev/null)
mapfile -t short_files < <(ls "$work"/short/*.kvr)

if part 1; then
echo "== 1. whole-run verifications per second"
: >"$work/cli" && : >"$work/srv" && : >"$work/share"
for round in $(seq 1 "$rounds"); do
    t0=$(now)
    "$kv_replay" -j "$workers" "${run_files[@]}" >"$work/cli.out" || true
    t1=$(now)
    start_server "r$round"
    t2=$(now)
    # Each client under four names with their keys: a key is checked on every upload but four.
    BOARD_LOAD_NAMES=4 "$build/bench/board_load" fill "$url" $((2 * workers)) "${run_files[@]}" \
        >"$work/fill.out"
    t3=$(now)
    stop_server
    grep -q "taken $runs refused 0" "$work/fill.out" || {
        echo "board_bench: not every replay was taken: $(cat "$work/fill.out")" >&2
        exit 1
    }
    cli=$(echo "$runs / ($t1 - $t0)" | bc -l)
    srv=$(echo "$runs / ($t3 - $t2)" | bc -l)
    printf 'round %d: kv_replay -j %d %.2f/s, kv_board %.2f/s (%.1f %%)\n' "$round" "$workers" \
        "$cli" "$srv" "$(echo "100 * $srv / $cli" | bc -l)"
    echo "$cli" >>"$work/cli"
    echo "$srv" >>"$work/srv"
    echo "100 * $srv / $cli" | bc -l >>"$work/share"
done
printf 'median: kv_replay %.2f/s, kv_board %.2f/s, share %.1f %% (goal >= 100 %%)\n' \
    "$(median <"$work/cli")" "$(median <"$work/srv")" "$(median <"$work/share")"
fi

if part 2 || part 3; then
echo "== 2. a board's pages at $entries players, 50 readers"
start_server pages
t0=$(now)
"$build/bench/board_load" fill "$url" $((2 * workers)) "${short_files[@]}"
t1=$(now)
printf 'filled in %.0f s\n' "$(echo "$t1 - $t0" | bc -l)"
total=$(curl -fs "$url/api/boards/normal/run?offset=0&limit=1" |
    python3 -c 'import json,sys; print(json.load(sys.stdin).get("total", "?"))')
echo "entries on the board: $total"
# Memory: the server and its workers, sampled while the readers read.
sample_memory() {
    local peak=0
    while kill -0 "$server" 2>/dev/null && [ ! -f "$work/reading_done" ]; do
        local sum=0
        for pid in "$server" $(pgrep -P "$server" || true); do
            rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
            sum=$((sum + ${rss:-0}))
        done
        [ "$sum" -gt "$peak" ] && peak=$sum
        sleep 0.2
    done
    echo "$peak" >"$work/memory_peak"
}
for page in "/boards/normal/run" "/boards/normal/run?offset=$((entries - 50))" \
    "/api/boards/normal/run?offset=0&limit=50"; do
    rm -f "$work/reading_done"
    sample_memory &
    sampler=$!
    : >"$work/p50" && : >"$work/p99"
    for round in $(seq 1 "$rounds"); do
        line=$("$build/bench/board_load" read "$url" "$page" 50 "$read_seconds")
        echo "  $page round $round: $line"
        echo "$line" | awk '{ print $8 }' >>"$work/p50"
        echo "$line" | awk '{ print $10 }' >>"$work/p99"
    done
    touch "$work/reading_done"
    wait "$sampler"
    printf '%s: median p50 %.2f ms, median p99 %.2f ms (goal < 10 ms); memory peak %d MB\n' \
        "$page" "$(median <"$work/p50")" "$(median <"$work/p99")" \
        $(($(cat "$work/memory_peak") / 1024))
done
hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$server/status")
echo "== 3. server's own peak resident memory: $((hwm / 1024)) MB"
stop_server
fi

# The value after KEY on an attack's line.
field() { awk -v k="$1" '{ for (i = 1; i < NF; ++i) if ($i == k) print $(i + 1) }'; }

if part 4; then
echo "== 4. memory and health under attack ($rounds rounds each, medians)"
for attack in ranges chunked headers slow longpath slowread crowd idle uploads orphans; do
    : >"$work/a_peak" && : >"$work/a_worst" && : >"$work/a_late" && : >"$work/a_tcp"
    for round in $(seq 1 "$rounds"); do
        start_server "attack-$attack-$round"
        "$build/bench/board_load" fill "$url" 1 "${short_files[0]}" >/dev/null
        line=$(python3 "$here/board_attacks.py" "${url##*:}" "$server" "$attack" 1)
        echo "  round $round: $line"
        echo "$line" | field peak_kib >>"$work/a_peak"
        echo "$line" | field health_worst_ms >>"$work/a_worst"
        echo "$line" | field health_late >>"$work/a_late"
        echo "$line" | field tcp_mem_10s_after_kib >>"$work/a_tcp"
        [ "$(echo "$line" | field alive)" = yes ] || echo "  the server died under $attack"
        stop_server
    done
    printf '%s: peak resident %d MB (goal < 150), health at worst %d ms (goal < 1000), late %s' \
        "$attack" $(($(median <"$work/a_peak") / 1024)) "$(median <"$work/a_worst")" \
        "$(paste -sd, "$work/a_late")"
    [ -s "$work/a_tcp" ] &&
        printf ', kernel TCP memory 10 s after %d MB (goal < 64)' $(($(median <"$work/a_tcp") / 1024))
    echo
done
fi

if part 5 && [ "$soak_minutes" -gt 0 ]; then
echo "== 5. soak: $soak_minutes minutes of mixed load"
start_server soak
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$server/status"; }
pages=("/boards/normal/run" "/api/boards/normal/run?offset=0&limit=50" "/players")
attacks=(crowd slowread idle uploads)
t0=$(now)
round=0
reference=""
: >"$work/soak"
while [ "$(echo "$(now) - $t0 < $soak_minutes * 60" | bc)" = 1 ]; do
    "$build/bench/board_load" read "$url" "${pages[round % 3]}" 20 20 >/dev/null &
    reader=$!
    "$build/bench/board_load" fill "$url" 2 "${short_files[@]:$((round * 50 % entries)):50}" \
        >/dev/null &
    filler=$!
    CONNECTIONS=512 python3 "$here/board_attacks.py" "${url##*:}" "$server" \
        "${attacks[round % 4]}" 1 >/dev/null
    wait "$reader" "$filler"
    sleep 5
    minutes=$(echo "($(now) - $t0) / 60" | bc -l)
    kib=$(rss)
    printf '  %5.1f min: resident %d MB after %s\n' "$minutes" $((kib / 1024)) "${attacks[round % 4]}"
    echo "$minutes $kib" >>"$work/soak"
    [ -z "$reference" ] && [ "$(echo "$minutes >= 5" | bc)" = 1 ] && reference=$kib
    round=$((round + 1))
done
last=$(rss)
reference=${reference:-$(awk 'NR == 1 { print $2 }' "$work/soak")}
printf 'soak: resident %d MB after the first 5 minutes, %d MB at the end: grew %d MB (goal <= 20)\n' \
    $((reference / 1024)) $((last / 1024)) $(((last - reference) / 1024))
stop_server
fi
