#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and runs the installed kv as an ordinary player
# (nobody: root could write anywhere) from another folder with a temporary HOME, under Xvfb.
# F12 must leave config.dat and highscore.dat in that HOME's per-user folder and nothing in the
# installed tree; a second start must read them back. The installed desktop entries and AppStream
# metadata must pass their validators, and the installed README's links must hold.
# Usage: install_test.sh BUILD_DIR PREFIX
set -u
build="$(cd "$1" && pwd)"
prefix="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../tests/x11/x11_lib.sh"

player=nobody
group="$(id -gn "$player")"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"

stage="$(mktemp -d /tmp/kv-install.XXXXXX)"
work="$(mktemp -d /tmp/kv-player.XXXXXX)" # the player's HOME
elsewhere="$(mktemp -d /tmp/kv-cwd.XXXXXX)"
cleanup() {
    kill "${KV_PID:-}" 2>/dev/null
    stop_xvfb
    rm -rf "$stage" "$work" "$elsewhere"
}
trap cleanup EXIT
chmod 755 "$stage"
chown "$player:$group" "$work" "$elsewhere"

DESTDIR="$stage" cmake --install "$build" >"$elsewhere/install.log" 2>&1 ||
    fail "cmake --install failed: $(tail -5 "$elsewhere/install.log")"
root="$stage$prefix"
games="$root/games"
share="$root/share"

# The layout.
for f in "$games/kv" "$games/kv_nt" "$games/kv_cfg"; do
    [ -x "$f" ] || fail "$f is not installed"
done
for f in image/title.bmp mid/Edge.mid wav/00.wav; do
    [ -f "$share/games/korvanth/$f" ] || fail "the data file $f is not in $share/games/korvanth"
done
[ ! -e "$games/image" ] || fail "pictures were installed beside the programs"
for page in kv kv_nt kv_cfg; do
    gzip -t "$share/man/man6/$page.6.gz" 2>/dev/null || fail "no manual page for $page"
done
# The README with the pages it leads on to: every link among them holds in the installed folder.
docs="$share/doc/korvanth"
[ -f "$docs/README.md" ] || fail "the README is not installed in $docs"
links=0
for page in "$docs/README.md" "$docs"/doc/*.md; do
    for link in $(grep -oE '\]\([^)#: ]+' "$page" | cut -c3-); do
        [ -e "$(dirname "$page")/$link" ] || fail "${page#"$docs"/} links to $link, which is not installed"
        links=$((links + 1))
    done
done
[ "$links" -gt 0 ] || fail "the installed README links to no page"
for size in 16 32 48 64 128 256; do
    icon="$share/icons/hicolor/${size}x${size}/apps/org.korvanth.Korvanth.png"
    [ "$(identify -format '%wx%h %m' "$icon" 2>/dev/null)" = "${size}x${size} PNG" ] ||
        fail "no ${size}x${size} PNG icon at $icon"
done

# The metadata and the menu entries.
entry="$share/applications/org.korvanth.Korvanth.desktop"
settings="$share/applications/org.korvanth.Korvanth.Settings.desktop"
for f in "$entry" "$settings"; do
    out=$(desktop-file-validate "$f" 2>&1) || fail "desktop-file-validate $f: $out"
    [ -z "$out" ] || fail "desktop-file-validate $f: $out"
done
out=$(appstreamcli validate --no-net --strict "$share/metainfo/org.korvanth.Korvanth.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $out"
grep -qx "Exec=$prefix/games/kv" "$entry" || fail "the menu entry does not start $prefix/games/kv"
grep -qx "Exec=$prefix/games/kv --window" "$entry" || fail "the menu entry has no windowed action"
grep -qx "Categories=Settings;" "$settings" || fail "the settings entry is not marked as settings"

# The command line, as the player.
as_player() {
    (cd "$elsewhere" && setpriv --reuid="$player" --regid="$group" --clear-groups \
        env -i HOME="$work" PATH=/usr/bin:/bin DISPLAY="${DISPLAY:-}" ${PLAYER_ENV:-} "$@")
}
data="$work/.local/share/korvanth"
[ "$(as_player "$games/kv" --version)" = "kv $version" ] || fail "kv --version: $(as_player "$games/kv" --version)"
[ "$(as_player "$games/kv_nt" --version)" = "kv_nt $version" ] || fail "kv_nt --version"
[ "$(as_player "$games/kv_cfg" --version)" = "kv_cfg $version" ] || fail "kv_cfg --version"
as_player "$games/kv" --help | grep -qF "Settings, high scores and replays: $data/" ||
    fail "kv --help does not name $data/: $(as_player "$games/kv" --help)"
as_player "$games/kv_cfg" --help | grep -qF "Settings file: $data/config.dat" ||
    fail "kv_cfg does not edit the game's config.dat: $(as_player "$games/kv_cfg" --help)"
as_player "$games/kv" --bogus 2>/dev/null
[ $? -eq 2 ] || fail "an unknown option did not end kv with status 2"
[ ! -e "$data" ] || fail "asking for help made the per-user folder"

# Starts kv ($1, the installed one by default) in a window as the player; waits for its window
# and quits with F12.
play_and_quit() {
    as_player "${1:-$games/kv}" --window >"$elsewhere/out.txt" 2>&1 &
    KV_PID=$!
    win=$(poll_output search_window KORVANTH)
    [ -n "$win" ] || fail "no KORVANTH window appeared: $(cat "$elsewhere/out.txt")"
    xdotool windowfocus "$win" 2>/dev/null || true
    sleep 0.5
    hold F12
    wait_program_end || fail "kv did not quit on F12"
    wait "$KV_PID"
    local status=$?
    KV_PID=
    [ "$status" -eq 0 ] || fail "kv exited with $status: $(cat "$elsewhere/out.txt")"
}
le() { od -An -v -t"$1" --endian=little "$2" | xargs; }

start_xvfb
play_and_quit
[ "$(stat -c %s "$data/config.dat" 2>/dev/null)" = 6 ] || fail "no config.dat in $data"
[ "$(stat -c %s "$data/highscore.dat" 2>/dev/null)" = 60 ] || fail "no highscore.dat in $data"
[ "$(le d2 "$data/config.dat")" = "1 -1 -1" ] || fail "config.dat holds $(le d2 "$data/config.dat")"
[ "$(stat -c '%a %U' "$data")" = "700 $player" ] || fail "the per-user folder is $(stat -c '%a %U' "$data")"
leftovers=$(find "$stage" "$elsewhere" -name '*.dat' -o -name '*.kvr')
[ -z "$leftovers" ] || fail "files written outside the per-user folder: $leftovers"

# Second start: what the player's files say is read back (and saved again unchanged).
printf '\x02\x00\x00\x00\x00\x00' >"$data/config.dat"
scores=$(for i in $(seq 15); do printf '%08x' $((i * 1000)); done | sed 's/\(..\)\(..\)\(..\)\(..\)/\\x\4\\x\3\\x\2\\x\1/g')
printf "$scores" >"$data/highscore.dat"
play_and_quit
[ "$(le d2 "$data/config.dat")" = "2 0 0" ] || fail "config.dat was not read back: $(le d2 "$data/config.dat")"
[ "$(le d4 "$data/highscore.dat")" = "$(seq -s ' ' 1000 1000 15000)" ] ||
    fail "highscore.dat was not read back: $(le d4 "$data/highscore.dat")"

# A program folder of its own (data beside it, not an installed layout) that the player cannot
# write: the player's files go to $XDG_DATA_HOME/korvanth/.
own="$stage/own"
mkdir "$own"
cp "$games/kv" "$own/"
for d in image mid wav; do ln -s "$share/games/korvanth/$d" "$own/$d"; done
chmod -R a+rX,go-w "$own"
PLAYER_ENV="XDG_DATA_HOME=$work/xdg" play_and_quit "$own/kv"
[ "$(stat -c %s "$work/xdg/korvanth/config.dat" 2>/dev/null)" = 6 ] ||
    fail "a read-only program folder did not send config.dat to \$XDG_DATA_HOME/korvanth"
[ ! -e "$own/config.dat" ] || fail "config.dat was written into the read-only program folder"
echo "install test passed"
