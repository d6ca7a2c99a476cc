#!/usr/bin/env bash
# The browser's build (BUILD/web): its modules and scripts gzipped, and the replay check's speed
# against native kv_replay, under node (every golden replay) and in the page's verify mode in
# headless Chromium (the longest golden replay; the page times the check itself). Medians of RUNS.
# Usage: bench/web_bench.sh [BUILD] [RUNS]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
runs="${2:-5}"
here="$(cd "$(dirname "$0")" && pwd)"
replays="$here/../tests/replays"
web="$build/web"
gz() { gzip -9c "$1" | wc -c; }
# The folder's files are named by their content: the path of each by its plain name.
f() { node "$here/../src/web/build_files.js" "$web" "$1"; }

echo "gzipped (gzip -9):"
game=$(($(gz "$(f kv.wasm)") + $(gz "$(f kv.js)") + $(gz "$(f page/engine.js)")))
check=$(($(gz "$(f kv_check.wasm)") + $(gz "$(f kv_check.js)")))
echo "  the game: kv.wasm + kv.js + engine.js  $((game / 1024)) kB ($(stat -c %s "$(f kv.wasm)") B wasm)"
echo "  the replay check: kv_check.wasm + kv_check.js  $((check / 1024)) kB"
for pack in start later; do
    echo "  the data ($pack): kv-data.$pack.bin.gz  $(($(stat -c %s "$(f kv-data.$pack.bin.gz)") / 1024)) kB" \
        "($(($(stat -c %s "$(f kv-data.$pack.bin)") / 1024)) kB unpacked)"
done

node "$here/web_check_speed.js" "$web" "$replays" "$build/bin/kv_replay" "$runs"

# In the page: the check of the longest replay, as ?verify= runs it. The page's clock stands
# still under Chromium's virtual time, so the check's time is the browser's whole run less that
# of a damaged replay, which loads the same page and module and plays nothing.
tmp="$(mktemp -d)"
server=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$tmp/site/replays"
ln -s "$web" "$tmp/site/web"
cp "$replays/normal_run.kvr" "$tmp/site/replays/"
head -c 100 "$replays/normal_run.kvr" >"$tmp/site/replays/damaged.kvr"
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$tmp/site" >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do
    curl -sf "http://127.0.0.1:$port/web/index.html" >/dev/null && break
    sleep 0.1
done
browser=(chromium --headless --disable-gpu --user-data-dir="$tmp/profile" --no-first-run)
[ "$(id -u)" -eq 0 ] && browser+=(--no-sandbox)
page=()
empty=()
native=()
verify() {
    local start=$(date +%s%N)
    "${browser[@]}" --virtual-time-budget=600000 --dump-dom \
        "http://127.0.0.1:$port/web/index.html?verify=/replays/$1" 2>/dev/null |
        grep -q '<pre id="outcome"[^>]*>{' || echo "the page gave no outcome for $1" >&2
    echo $(( ($(date +%s%N) - start) / 1000000 ))
}
for _ in $(seq "$runs"); do
    page+=("$(verify normal_run.kvr)")
    empty+=("$(verify damaged.kvr)")
    start=$(date +%s%N)
    (cd "$replays" && "$build/bin/kv_replay" normal_run.kvr >/dev/null)
    native+=("$(( ($(date +%s%N) - start) / 1000000 ))")
done
median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }
p="$(( $(median "${page[@]}") - $(median "${empty[@]}") ))"
n="$(median "${native[@]}")"
echo "replay check in the page (Chromium, normal_run.kvr, 41763 frames), median of $runs:"
echo "  page ${p} ms (Chromium's run less a damaged replay's), native kv_replay ${n} ms: $(
    awk -v p="$p" -v n="$n" 'BEGIN { printf "%.2f", (p > 0 ? n / p : 0) }')x native"

# The pace of the pictures on real time (not virtual): the title and a flight, a few hundred
# frames each, and the main thread's busy share while the title waits.
echo "the page's pace (headless Chromium, real time):"
node --experimental-websocket --no-warnings "$here/web_pacing.js" "http://127.0.0.1:$port/web/index.html" 10 |
    sed 's/^/  /'
