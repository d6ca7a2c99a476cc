#!/usr/bin/env bash
# Runs a command beside a PostgreSQL server of its own: a fresh cluster in a temporary folder, run
# as an unprivileged user where one exists, reached on a Unix socket only (no TCP port at all),
# stopped and removed at the end. The command finds the database in KV_BOARD_PG_URL and the
# server's main process in KV_BOARD_PG_PID (to stop and continue it, as a hung server).
# Usage: with_postgresql.sh COMMAND [ARG...]
set -eu
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "with_postgresql.sh: PostgreSQL's server is not installed" >&2; exit 1; }
work=$(mktemp -d /tmp/kv_board_pg.XXXXXX)
chmod 755 "$work"
as_user=()
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
    chown nobody "$work"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
stop() {
    (cd "$work" && "${as_user[@]}" "$bin/pg_ctl" -D "$work/data" -m immediate stop >/dev/null 2>&1) || true
    rm -rf "$work"
}
trap stop EXIT
cd "$work"
"${as_user[@]}" "$bin/initdb" -D "$work/data" -U board --auth=trust -E UTF8 --no-instructions \
    >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log" >&2; exit 1; }
"${as_user[@]}" "$bin/pg_ctl" -D "$work/data" -l "$work/server.log" -w \
    -o "-c listen_addresses='' -k $work -c fsync=off -c max_connections=200" start >/dev/null ||
    { cat "$work/server.log" >&2; exit 1; }
"${as_user[@]}" "$bin/../bin/postgres" --version >/dev/null
/usr/bin/createdb -h "$work" -U board board 2>/dev/null || "$bin/createdb" -h "$work" -U board board
export KV_BOARD_PG_URL="postgresql://board@/board?host=$work"
KV_BOARD_PG_PID=$(head -n 1 "$work/data/postmaster.pid")
export KV_BOARD_PG_PID
cd - >/dev/null
"$@"
