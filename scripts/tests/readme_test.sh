#!/usr/bin/env bash
# The replays page as typed: its kv_replay example, run from the top folder (the README's), prints
# what doc/replays.md shows, and the exit statuses of kv_replay are the same on that page,
# `kv_replay --help` and the manual page.
# Usage: readme_test.sh SOURCE_DIR BUILD_DIR
set -u
src="$(cd "$1" && pwd)"
build="$(cd "$2" && pwd)"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
page="$src/doc/replays.md"

# The example: "    $ COMMAND" and the lines it prints, up to the next blank line. A build
# folder other than build/ stands in for it.
awk '/^    \$ build\/bin\/kv_replay / { on = 1 } on && /^$/ { exit } on { sub(/^    /, ""); print }' \
    "$page" >"$work/example"
[ -s "$work/example" ] || fail "no kv_replay example in doc/replays.md"
command=$(head -n 1 "$work/example" | sed 's/^\$ //')
tail -n +2 "$work/example" >"$work/expected"
[ -s "$work/expected" ] || fail "the example of doc/replays.md shows no output"
read -ra words <<<"$command"
words[0]="$build/bin/kv_replay"
(cd "$src" && "${words[@]}") >"$work/printed" 2>&1 || fail "'$command' failed ($?): $(cat "$work/printed")"
diff "$work/expected" "$work/printed" >"$work/diff" || fail "'$command' prints otherwise: $(cat "$work/diff")"

# The statuses each text names: "N description" after its exit status heading.
statuses() { grep -oE '(^|[ ,:])[0-9]+ [a-z]' | grep -oE '[0-9]+' | sort -un | xargs; }
page_statuses=$(sed -n '/^checked\. The exit status is/,/^$/p' "$page" | tr '\n' ' ' | statuses)
help_statuses=$("$build/bin/kv_replay" --help | sed -n '/^Exit status:/,/^$/p' | tr '\n' ' ' | statuses)
man_statuses=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$src/packaging/man/kv_replay.6" |
    grep -v '^\.' | tr '\n' ' ' | statuses)
[ -n "$help_statuses" ] || fail "kv_replay --help names no exit status"
[ -n "$page_statuses" ] || fail "doc/replays.md names no exit status"
[ "$page_statuses" = "$help_statuses" ] ||
    fail "exit statuses: doc/replays.md names $page_statuses, kv_replay --help $help_statuses"
[ "$man_statuses" = "$help_statuses" ] ||
    fail "exit statuses: the manual page names $man_statuses, kv_replay --help $help_statuses"
echo "the kv_replay example of doc/replays.md prints what it shows; exit statuses $help_statuses everywhere"
