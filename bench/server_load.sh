#!/usr/bin/env bash
# A bounded load run of the scores server on 127.0.0.1: GET /api/scores (the world table, ten rows) with wrk for
# DURATION seconds (default 10), once on SQLite and once on a private PostgreSQL 15 cluster, each after filling the
# table with 20 games verified the ordinary way (recorded by the headless program from the ticket's seed). Prints
# requests a second, the 99th-percentile latency and the errors (non-2xx answers, socket errors) for each.
#
#   bench/server_load.sh [BUILD_DIR] [DURATION]      (default build/ci, 10)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/ci}" && pwd)
duration=${2:-10}
server_bin=$build/zenoblast-server
game_bin=$build/zenoblast
for tool in wrk curl python3; do
    command -v $tool > /dev/null || { echo "server_load: $tool is missing (scripts/install.sh)" >&2; exit 1; }
done

# One database: fill it, load it, print the line.
measure() {
    local label=$1 db=$2 work
    work=$(mktemp -d /tmp/zb-server-load.XXXXXX)
    "$server_bin" --listen 127.0.0.1:0 --db "$db" --rate 1000000 --backdate-tickets-for-tests 3600 \
        > "$work/out" 2> "$work/log" &
    local pid=$!
    local port=
    for _ in $(seq 100); do
        port=$(sed -n 's/^listening on http:\/\/127.0.0.1:\([0-9]*\)$/\1/p' "$work/out")
        [ -n "$port" ] && break
        sleep 0.1
    done
    [ -n "$port" ] || { cat "$work/log" >&2; kill $pid; exit 1; }
    local base=http://127.0.0.1:$port
    for i in $(seq 20); do
        local ticket seed frames=$((60 + 12 * i))
        ticket=$(curl -sf "$base/api/ticket")
        seed=$(python3 -c 'import json, sys; print(int(json.loads(sys.argv[1])["seed"]))' "$ticket")
        ticket=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["ticket"])' "$ticket")
        python3 -c "
for f in range(0, $frames, 8): print(f'{f} down Space'); print(f'{f + 4} up Space')" > "$work/input.txt"
        "$game_bin" --headless --scene game --seed "$seed" --frames $frames --input "$work/input.txt" \
            --record "$work/game.zbreplay" > /dev/null 2>&1
        curl -sf -o /dev/null --data-binary @"$work/game.zbreplay" "$base/api/scores?ticket=$ticket&name=L$(printf %02d $i)"
    done
    wrk -t2 -c8 -d"${duration}s" --latency "$base/api/scores?limit=10" > "$work/wrk.txt"
    kill -TERM $pid
    wait $pid || { echo "server_load: the server did not stop cleanly" >&2; exit 1; }
    python3 - "$label" "$work/wrk.txt" << 'PY'
import re, sys
label, text = sys.argv[1], open(sys.argv[2]).read()
rps = float(re.search(r"Requests/sec:\s+([\d.]+)", text).group(1))
value, unit = re.search(r"\s99%\s+([\d.]+)(us|ms|s)\b", text).groups()
p99 = float(value) * {"us": 0.001, "ms": 1, "s": 1000}[unit]
non2xx = re.search(r"Non-2xx or 3xx responses:\s+(\d+)", text)
sock = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", text)
errors = (int(non2xx.group(1)) if non2xx else 0) + (sum(map(int, sock.groups())) if sock else 0)
total = re.search(r"(\d+) requests in", text).group(1)
print(f"{label:10} {rps:10.0f} req/s   p99 {p99:7.2f} ms   {total} requests, {errors} errors")
PY
    rm -rf "$work"
}

if [ "${ZB_LOAD_INNER:-}" = postgres ]; then
    psql -q "$ZB_TEST_POSTGRES/postgres" -c 'CREATE DATABASE zb_load' > /dev/null
    measure postgresql "$ZB_TEST_POSTGRES/zb_load"
    exit 0
fi
echo "GET /api/scores?limit=10, wrk -t2 -c8 -d${duration}s on 127.0.0.1 ($(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg) before)"
sqlite_dir=$(mktemp -d /tmp/zb-server-load-db.XXXXXX)
measure sqlite "sqlite:$sqlite_dir/scores.db"
rm -rf "$sqlite_dir"
ZB_LOAD_INNER=postgres bash "$root/tests/server/run_with_postgres.sh" bash "$0" "$build" "$duration"
