#!/bin/bash
# Every option a program's --help lists is in its manual page, and the other way round.
# Usage: man_pages_test.sh MAN_FOLDER BIN_FOLDER
set -u
man=$1
bin=$(cd "$2" && pwd)
fail=0
options() { grep -oE -- '(^|[^a-z0-9-])--?[a-z][a-z0-9-]*' | grep -oE -- '--?[a-z][a-z0-9-]*' | sort -u; }
# The score board's page is its package's (section 8), checked where kv_board is built.
programs=(kv kv_nt kv_cfg kv_replay)
[ -x "$bin/kv_board" ] && programs+=(kv_board)
for program in "${programs[@]}"; do
    help=$(cd /tmp && "$bin/$program" --help 2>&1) || { echo "$program --help failed"; fail=1; continue; }
    # The page's options, with groff's escaped hyphens plain; only the OPTIONS and SYNOPSIS
    # sections name options.
    file="$man/$program.6"
    [ "$program" = kv_board ] && file="$man/../board/kv_board.8"
    page=$(sed -e 's/\\-/-/g' -e 's/\\f[BIR]//g' "$file")
    from_help=$(printf '%s\n' "$help" | options)
    # -h, the short --help, is on the pages but not in the help texts.
    from_page=$(printf '%s\n' "$page" | sed -n '/^\.SH SYNOPSIS/,/^\.SH DESCRIPTION/p;/^\.SH OPTIONS/,/^\.SH [^O]/p' | options | grep -vx -- -h)
    missing=$(comm -23 <(printf '%s\n' "$from_help") <(printf '%s\n' "$from_page"))
    extra=$(comm -13 <(printf '%s\n' "$from_help") <(printf '%s\n' "$from_page"))
    if [ -n "$missing" ]; then echo "$program.6 lacks: $missing"; fail=1; fi
    if [ -n "$extra" ]; then echo "$program.6 names what --help does not: $extra"; fail=1; fi
done
exit $fail
