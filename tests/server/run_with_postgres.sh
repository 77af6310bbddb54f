#!/usr/bin/env bash
# Runs a test program against a private PostgreSQL 15 cluster: made with initdb in a temporary folder, listening on
# 127.0.0.1 at a free port (no Unix socket outside that folder), stopped and removed when the program ends, whatever
# its outcome. As root the cluster runs as the postgres user (initdb refuses root). The program gets the address in
# ZB_TEST_POSTGRES (no database: each test makes its own).
set -euo pipefail

bin=/usr/lib/postgresql/15/bin
if [ ! -x "$bin/initdb" ]; then
    echo "run_with_postgres: PostgreSQL 15 is not installed (scripts/install.sh installs it)" >&2
    exit 1
fi

dir=$(mktemp -d /tmp/zb-postgres.XXXXXX)
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
    chown postgres: "$dir"
    as_owner=(runuser -u postgres --)
fi
stop() {
    "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate stop > /dev/null 2>&1 || true
    rm -rf "$dir"
}
trap stop EXIT

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"${as_owner[@]}" "$bin/initdb" -D "$dir/data" -U postgres -A trust --no-sync > "$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
"${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=on" start > /dev/null ||
    { cat "$dir/server.log" >&2; exit 1; }

ZB_TEST_POSTGRES="postgresql://postgres@127.0.0.1:$port" "$@"
