#!/usr/bin/env bash
# The page in headless Chromium, served on the loopback by a server this test starts:
#   - ?verify=URL writes kv_replay --json's line into <pre id="outcome"> for every golden replay
#     and for a damaged one;
#   - the game shows its title on the canvas (a picture of many colours, not a blank canvas);
#   - keys forwarded by the page take it from the title over the launch pad into a flight;
#   - controls.ini in the page's game folder moves a key: M takes Z's place from the keyboard's
#     own events, Z no longer acts, and a damaged line is told once on the console;
#   - F12 ends the game, and its settings and high scores are in the page's game folder;
#   - a replay opened while the title shows plays in the theatre; a damaged one gets the checker's
#     message in the page and the title stays;
#   - a picture missing from the folder gets the game's missing-file message in the page.
# Usage: page_test.sh WEB_FOLDER REPLAYS_FOLDER KV_REPLAY [OUTPUT_FOLDER]
set -euo pipefail
web="$(cd "$1" && pwd)"
replays="$(cd "$2" && pwd)"
kv_replay="$(realpath "$3")"
tmp="$(mktemp -d)"
out="${4:-$tmp}"
mkdir -p "$out"
server=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

mkdir -p "$tmp/site/replays"
ln -s "$web" "$tmp/site/web"
cp "$replays"/*.kvr "$tmp/site/replays/"
head -c 100 "$replays/normal_run.kvr" >"$tmp/site/replays/damaged.kvr"
# The folder without one picture.
cp -r "$web" "$tmp/site/broken"
# The page that presses keys at given seconds of its time and notes the screen each second.
cp -r "$web" "$tmp/site/driven"
# Both under the files' plain names (the build names them by content), as the test changes them.
for copy in broken driven; do
    node "$(dirname "$0")/../../src/web/build_files.js" --plain "$tmp/site/$copy"
done
cp "$(dirname "$0")/flight.html" "$tmp/site/driven/"
node -e '
  const fs = require("fs"); const f = process.argv[1];
  const t = JSON.parse(fs.readFileSync(f)); t.files = t.files.filter((x) => x.name !== "image/font.bmp");
  fs.writeFileSync(f, JSON.stringify(t));' "$tmp/site/broken/kv-data.json"

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$tmp/site" >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do
    curl -sf "http://127.0.0.1:$port/web/index.html" >/dev/null && break
    sleep 0.1
done
base="http://127.0.0.1:$port"

browser=(chromium --headless --disable-gpu --user-data-dir="$tmp/profile" --no-first-run
    --disable-background-networking --disable-extensions)
[ "$(id -u)" -eq 0 ] && browser+=(--no-sandbox)

failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}
outcome() { # the text of <pre id="outcome"> in the page's DOM
    sed -n 's:.*<pre id="outcome"[^>]*>\(.*\)</pre>.*:\1:p' | sed 's/&amp;/\&/g; s/&lt;/</g; s/&gt;/>/g'
}

for file in "$tmp"/site/replays/*.kvr; do
    name="$(basename "$file")"
    want="$(cd "$tmp/site/replays" && "$kv_replay" --json "$name" || true)"
    got="$("${browser[@]}" --virtual-time-budget=600000 --dump-dom \
        "$base/web/index.html?verify=/replays/$name" 2>/dev/null | outcome)"
    if [ "$got" != "$want" ]; then
        fail "$name: the page says '$got', kv_replay --json '$want'"
    else
        echo "ok $name"
    fi
done

# The title, as the game draws it (the picture is in the page's canvas).
"${browser[@]}" --window-size=640,480 --virtual-time-budget=15000 --screenshot="$out/title.png" \
    "$base/web/index.html" >/dev/null 2>&1 || true
colours="$(convert "$out/title.png" -format %k info: 2>/dev/null || echo 0)"
if [ "$colours" -lt 64 ]; then
    fail "the title's picture has $colours colours: the canvas stayed blank"
else
    echo "ok the title on the canvas ($colours colours, $out/title.png)"
fi

# Z on the title (START), Z on the launch pad's choices, Enter to take off: the screens go title
# (1), launch pad (5), flight (4), and the flight lasts.
screens="$("${browser[@]}" --virtual-time-budget=20000 --dump-dom \
    "$base/driven/flight.html?keys=KeyZ@4,KeyZ@6,KeyZ@8,Enter@10,KeyZ@12" 2>/dev/null |
    sed -n 's:.*<pre id="screens">\([^<]*\)</pre>.*:\1:p')"
if [[ ! "$screens" =~ ^(1\ )+(5\ )+(4\ ){5,}$ ]]; then
    fail "the keys did not lead from the title over the launch pad into a flight: '$screens'"
else
    echo "ok the keys led into a flight: $screens"
fi

# controls.ini in the game's folder: wide (Z's entry: START on the title, the launch pad's choice)
# on M, slow motion on Z, a damaged line. M leads into a flight as Z does, Z does nothing.
controls="$(python3 -c 'import urllib.parse; print(urllib.parse.quote(
    "wide = M\nslowmotion = Z\nstraight = NoSuchKey\n"))')"
page="$("${browser[@]}" --virtual-time-budget=20000 --dump-dom \
    "$base/driven/flight.html?via=events&controls=$controls&keys=KeyM@4,KeyM@6,KeyM@8,Enter@10,KeyM@12" \
    2>/dev/null | tr '\n' '|')"
screens="$(sed -n 's:.*<pre id="screens">\([^<]*\)</pre>.*:\1:p' <<<"$page")"
told="$(sed -n 's:.*<pre id="console">\([^<]*\)</pre>.*:\1:p' <<<"$page" | tr '|' '\n' |
    grep -c "controls.ini: line 3: unknown key name 'NoSuchKey'; the line is ignored" || true)"
if [[ ! "$screens" =~ ^(1\ )+(5\ )+(4\ ){5,}$ ]] || [ "$told" != 1 ]; then
    fail "controls.ini's M for Z: screens '$screens', the damaged line told $told times"
else
    echo "ok controls.ini's M led into a flight, the damaged line told once: $screens"
fi
screens="$("${browser[@]}" --virtual-time-budget=12000 --dump-dom \
    "$base/driven/flight.html?via=events&controls=$controls&keys=KeyZ@4,KeyZ@6,KeyZ@8" \
    2>/dev/null | sed -n 's:.*<pre id="screens">\([^<]*\)</pre>.*:\1:p')"
if [[ ! "$screens" =~ ^(1\ ){8,}$ ]]; then
    fail "Z acted though controls.ini gave its place to M: '$screens'"
else
    echo "ok Z no longer acts on the title: $screens"
fi

# F12 on the title ends the game, which saves its settings into the game's folder of the page.
files="$("${browser[@]}" --virtual-time-budget=8000 --dump-dom "$base/driven/flight.html?keys=F12@4" \
    2>/dev/null | sed -n 's:.*<pre id="files">\([^<]*\)</pre>.*:\1:p')"
if [[ "$files" != "config.dat:6 highscore.dat:"[0-9]* ]] || [[ "$files" == *"highscore.dat:-"* ]]; then
    fail "the game's files after F12: '$files'"
else
    echo "ok the game's files saved: $files"
fi

# A replay opened on the title, then a damaged one.
screens="$("${browser[@]}" --virtual-time-budget=12000 --dump-dom \
    "$base/driven/flight.html?open=/replays/practice1_easy.kvr@3" 2>/dev/null |
    sed -n 's:.*<pre id="screens">\([^<]*\)</pre>.*:\1:p')"
if [[ ! "$screens" =~ ^(1\ )+(4\ ){5,}$ ]]; then
    fail "the replay opened did not play: '$screens'"
else
    echo "ok the replay opened plays: $screens"
fi
page="$("${browser[@]}" --virtual-time-budget=8000 --dump-dom \
    "$base/driven/flight.html?open=/replays/damaged.kvr@3" 2>/dev/null | tr '\n' ' ')"
message="$(sed -n 's:.*<pre id="kv-message"[^>]*>\([^<]*\)</pre>.*:\1:p' <<<"$page")"
screens="$(sed -n 's:.*<pre id="screens">\([^<]*\)</pre>.*:\1:p' <<<"$page")"
if [ "$message" != "KV: damaged.kvr: error: not a replay: 100 bytes, a replay has 393262" ] ||
    [[ ! "$screens" =~ ^(1\ )+$ ]]; then
    fail "the damaged replay: message '$message', screens '$screens'"
else
    echo "ok the damaged replay told: $message"
fi

# A missing picture: the game's own message (which names no file), shown in the page's messages
# (or, on a page without them, in the engine's own box).
message="$("${browser[@]}" --virtual-time-budget=15000 --dump-dom "$base/broken/index.html" \
    2>/dev/null | tr '\n' ' ' | sed -n 's:.*<section id="messages"[^>]*>\(.*\)</section>.*:\1:p
        s:.*<pre id="kv-message"[^>]*>\(.*\)</pre>.*:\1:p')"
if [[ "$message" != *"画像ファイルが見つかりません。"*"File not found"* ]]; then
    fail "the missing picture was not told in the page: '$message'"
else
    echo "ok the missing picture told: $message"
fi

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
