#!/usr/bin/env bash
# The board's pages in a real browser: a kv_board on the loopback with a fresh SQLite database
# takes the golden replays through kv_replay --submit; headless Chromium then renders a board and
# a replay's page, and the rendered DOM must hold the rows, the escaped names and the chart's
# marks. The screenshots stay in OUT_DIR for people to look at.
# Usage: chromium_test.sh KV_BOARD KV_REPLAY CORPUS OUT_DIR
set -u
kv_board="$1"
kv_replay="$2"
corpus="$(cd "$3" && pwd)"
out="$4"
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/server.log" ] && sed 's/^/  server: /' "$work/server.log" | tail -n 20 >&2
    exit 1
}
browser="$(command -v chromium || command -v chromium-browser || true)"
[ -n "$browser" ] || {
    echo "SKIP: no chromium"
    exit 77
}
work="$(mktemp -d)"
server=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$out" "$work/data" "$work/home"

"$kv_board" serve --listen 127.0.0.1:0 --db "sqlite:$work/board.db" --data "$work/data" \
    --workers 2 >"$work/server.log" 2>&1 &
server=$!
url=""
for _ in $(seq 1 100); do
    url="$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/server.log" | head -n 1)"
    [ -n "$url" ] && curl -fs "$url/api/health" >/dev/null && break
    kill -0 "$server" 2>/dev/null || fail "kv_board did not start"
    sleep 0.1
done
[ -n "$url" ] || fail "kv_board did not say where it listens"

# Every golden replay, each under a name of its own; one name is markup that must stay text
# (16 characters, the longest a name may be).
evil='<script>t()</b>&'
declare -A board_rows=()
normal_run_id=""
i=0
for file in "$corpus"/*.kvr; do
    i=$((i + 1))
    name="pilot$i"
    base="$(basename "$file")"
    [ "$base" = normal_run.kvr ] && name="$evil"
    answer="$("$kv_replay" --json --submit "$url" --name "$name" "$file")" ||
        fail "$base was not taken: $answer"
    board="$(python3 -c 'import json,sys; a=json.loads(sys.argv[1]); print(a["id"])' "$answer")"
    [ "$base" = normal_run.kvr ] && normal_run_id="$board"
    # What kv_replay finds here names the board the entry must stand on.
    key="$("$kv_replay" --json "$file" | python3 -c '
import json, sys
o = json.loads(sys.stdin.readline())
print(o["difficulty"].lower() + "/" + ("stage%d" % o["start_stage"] if o["practice"] else "run"))')"
    board_rows[$key]=$((${board_rows[$key]:-0} + 1))
done
[ -n "$normal_run_id" ] || fail "normal_run.kvr was not submitted"

chrome() {
    "$browser" --headless=new --no-sandbox --disable-gpu --no-first-run --user-data-dir="$work/home" \
        --hide-scrollbars "$@" 2>>"$work/chromium.log"
}

# Each board lists one row per player submitted to it, as the browser builds the DOM.
for key in "${!board_rows[@]}"; do
    chrome --dump-dom "$url/boards/$key" >"$work/dom.html" || fail "chromium could not load /boards/$key"
    rows=$(grep -o '<tr class="entry"' "$work/dom.html" | wc -l)
    [ "$rows" -eq "${board_rows[$key]}" ] ||
        fail "/boards/$key shows $rows rows, ${board_rows[$key]} were submitted"
done

# The whole-run board with the markup name: the name is text, no script ran.
chrome --dump-dom "$url/boards/normal/run" >"$work/board.html"
grep -q '&lt;script&gt;t()&lt;/b&gt;&amp;' "$work/board.html" ||
    fail "the markup name is not shown as text"
grep -q '<script' "$work/board.html" && fail "a script element reached the board's page"
grep -q 'data-value="1721400"' "$work/board.html" || fail "the run's verified score is not on its board"

# The replay's page: the chart with a mark where each of the four stages starts and the hits.
chrome --dump-dom "$url/replays/$normal_run_id" >"$work/replay.html"
grep -q '<svg id="score-chart"' "$work/replay.html" || fail "no chart on the replay's page"
for stage in 1 2 3 4; do
    grep -q "id=\"stage-start-$stage\"" "$work/replay.html" || fail "no mark where stage $stage starts"
done
hits=$(grep -o '<circle class="hit"' "$work/replay.html" | wc -l)
[ "$hits" -ge 1 ] || fail "no hit marked on the chart"
grep -q '<path class="score" d="M' "$work/replay.html" || fail "no score line on the chart"
[ "$(grep -o '<tr class="stage"' "$work/replay.html" | wc -l)" -eq 4 ] || fail "not four stage rows"
grep -q "kv --play replay_w-$normal_run_id.kvr" "$work/replay.html" || fail "no kv --play line"

# The download is the file as submitted, under the name the page gives it.
curl -fs -o "$work/download.kvr" "$url/api/replays/$normal_run_id/file" || fail "no download"
cmp -s "$work/download.kvr" "$corpus/normal_run.kvr" || fail "the download differs from the file"

# Pictures for people: the board and the replay on a desktop and on a phone.
chrome --window-size=1100,1400 --screenshot="$out/board.png" "$url/boards/normal/run" >/dev/null
chrome --window-size=1100,1500 --screenshot="$out/replay.png" "$url/replays/$normal_run_id" >/dev/null
chrome --window-size=390,844 --screenshot="$out/replay_phone.png" "$url/replays/$normal_run_id" >/dev/null
for png in board replay replay_phone; do
    [ -s "$out/$png.png" ] || fail "no screenshot $png.png"
done
echo "ok: ${#board_rows[@]} boards, $hits hits charted; screenshots in $out"
