#!/usr/bin/env bash
# `make run` installs the player's packages only: the player's list of scripts/deps.sh shares
# nothing with the test and score board lists, `make run` asks for the player's list and builds the
# player target alone, and what apt would install for the player's list on a bare machine
# (simulated against an empty package database) holds none of the test-only or score board
# packages, nor the compilers and tools that come with them (the LLVM library of the graphics
# drivers is a player's own).
# Usage: deps_test.sh SOURCE_DIR
set -u
src="$(cd "$1" && pwd)"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

bash "$src/scripts/deps.sh" --list player >"$work/player" || fail "deps.sh --list player failed"
bash "$src/scripts/deps.sh" --list test >"$work/test" || fail "deps.sh --list test failed"
bash "$src/scripts/deps.sh" --list board >"$work/board" || fail "deps.sh --list board failed"
bash "$src/scripts/deps.sh" --list web >"$work/web" || fail "deps.sh --list web failed"
grep -qx emscripten "$work/web" || fail "the browser build's list has no emscripten: $(cat "$work/web")"
[ "$(wc -l <"$work/player")" -ge 5 ] || fail "the player's list is nearly empty: $(cat "$work/player")"
[ "$(wc -l <"$work/test")" -ge 5 ] || fail "the test list is nearly empty: $(cat "$work/test")"
for list in player test board web; do
    dups=$(sort "$work/$list" | uniq -d)
    [ -z "$dups" ] || fail "the $list list names twice: $dups"
done
both=$(sort "$work/player" | comm -12 - <(sort "$work/test"))
[ -z "$both" ] || fail "in both lists: $both"
both=$(sort "$work/player" | comm -12 - <(sort "$work/board"))
[ -z "$both" ] || fail "in the player's and the score board's lists: $both"
both=$(sort "$work/player" | comm -12 - <(sort "$work/web"))
[ -z "$both" ] || fail "in the player's and the browser build's lists: $both"
bash "$src/scripts/deps.sh" --list other >/dev/null 2>&1
[ $? -eq 2 ] || fail "an unknown list is not a usage error"

# What `make run` does, without doing it.
make -n -C "$src" run BUILD="$work/build" >"$work/run.txt" 2>&1 || fail "make -n run: $(cat "$work/run.txt")"
grep -q 'scripts/deps.sh player$' "$work/run.txt" || fail "make run does not install the player's list: $(cat "$work/run.txt")"
grep -q 'deps.sh all' "$work/run.txt" && fail "make run installs the test packages too"
grep -q -- '--target player$' "$work/run.txt" || fail "make run does not build the player target alone"
grep -q -- '-DKV_TESTS=ON' "$work/run.txt" && fail "make run configures the tests"

# apt's own answer for a bare machine. Needs the package lists (apt-get update).
if ! command -v apt-get >/dev/null; then
    echo "no apt-get: the lists were checked, their installation was not"
    exit 0
fi
: >"$work/status"
mapfile -t player <"$work/player"
apt-get -s -o Dir::State::status="$work/status" -o Debug::NoLocking=true install "${player[@]}" \
    >"$work/sim.txt" 2>&1 || fail "apt-get cannot install the player's list: $(tail -n 5 "$work/sim.txt")"
awk '$1 == "Inst" { print $2 }' "$work/sim.txt" | sort -u >"$work/installed"
for p in "${player[@]}"; do
    grep -qx "$p" "$work/installed" || fail "apt would not install $p"
done
# (OpenSSL's and ICU's headers come with the player's packages already, FFmpeg's and libxml2's;
# the board names them too.)
pulled=$(sort "$work/test" <(grep -vx -e libssl-dev -e libicu-dev "$work/board") |
    comm -12 - "$work/installed")
[ -z "$pulled" ] || fail "the player's packages pull in test packages: $pulled"
heavy=$(grep -E '^(clang|libclang|llvm-|googletest|libgtest|libgmock|libbenchmark|xvfb|xdotool|imagemagick|appstream|lintian|emscripten|chromium)' "$work/installed")
[ -z "$heavy" ] || fail "the player's packages pull in test tools: $(tr '\n' ' ' <<<"$heavy")"
echo "the player's $(wc -l <"$work/player") packages install $(wc -l <"$work/installed") on a bare machine, no test package among them"
