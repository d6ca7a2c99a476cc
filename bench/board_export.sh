#!/usr/bin/env bash
# The board's export and import at a community's size (run by hand, not a test): a board of
# ENTRIES distinct short runs (default 2,000) is filled through its upload route, exported with
# `kv_board export`, imported into an empty board with `kv_board import` (every replay played
# again) and exported again; the two exports must hold the same entries in the same order, with the
# same names, dates, scores and replay files (the ids may differ). Prints the time of each step.
# Usage: bench/board_export.sh [BUILD]   (ENTRIES, WORKERS in the environment)
set -eu
build="$(cd "${1:-build}" && pwd)"
entries="${ENTRIES:-2000}"
workers="${WORKERS:-$(nproc)}"
kv_board="$build/bin/kv_board"
for tool in "$kv_board" "$build/bench/board_replays" "$build/bench/board_load"; do
    [ -x "$tool" ] || {
        echo "board_export: $tool is missing (build kv_board, board_replays, board_load)" >&2
        exit 2
    }
done
work="$(mktemp -d)"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
now() { date +%s.%N; }

"$build/bench/board_replays" short "$work/short" "$entries" 3
"$kv_board" serve --listen 127.0.0.1:0 --db "sqlite:$work/a.db" --data "$work" \
    --workers "$workers" --uploads-per-address 0 >"$work/log" 2>&1 &
server=$!
url=""
for _ in $(seq 1 200); do
    url="$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/log" | head -n 1 || true)"
    [ -n "$url" ] && curl -fs "$url/api/health" >/dev/null && break
    sleep 0.05
done
t0=$(now)
"$build/bench/board_load" fill "$url" $((2 * workers)) "$work"/short/*.kvr >"$work/fill.out"
t1=$(now)
kill "$server" && wait "$server" 2>/dev/null || true
server=""
printf 'filled %s in %.1f s: %s\n' "$entries" "$(echo "$t1 - $t0" | bc -l)" "$(cat "$work/fill.out")"
"$kv_board" export --db "sqlite:$work/a.db" "$work/first" >/dev/null
t2=$(now)
# The import's peak resident size (its own, beside its verification workers'): it reads each
# replay as it plays it, so the size does not follow the export's.
python3 -c 'import resource, subprocess, sys
p = subprocess.Popen(sys.argv[1:])
_, status, usage = __import__("os").wait4(p.pid, 0)
print("import peak resident size: %d MB" % (usage.ru_maxrss // 1024))
sys.exit(status >> 8)' "$kv_board" import --workers "$workers" --db "sqlite:$work/b.db" "$work/first"
t3=$(now)
"$kv_board" export --db "sqlite:$work/b.db" "$work/second" >/dev/null
t4=$(now)
printf 'export %.1f s, import %.1f s (%.0f entries/s), export of the copy %.1f s\n' \
    "$(echo "$t2 - $t1" | bc -l)" "$(echo "$t3 - $t2" | bc -l)" \
    "$(echo "$entries / ($t3 - $t2)" | bc -l)" "$(echo "$t4 - $t3" | bc -l)"
(cd "$work/first" && sha256sum --quiet -c SHA256SUMS)
python3 - "$work/first" "$work/second" <<'PY'
import json, sys, hashlib
def load(folder):
    rows = []
    for line in open(folder + "/entries.jsonl"):
        e = json.loads(line)
        data = open(folder + "/" + e["file"], "rb").read()
        assert hashlib.sha256(data).hexdigest() == e["sha256"]
        rows.append((e["name"], e["submitted_at"], e["final_score"], e["sha256"], e["category"]))
    return rows
a, b = load(sys.argv[1]), load(sys.argv[2])
print("entries: %d exported, %d after the import; same entries, order and files: %s" %
      (len(a), len(b), "yes" if a == b else "NO"))
sys.exit(0 if a == b else 1)
PY
