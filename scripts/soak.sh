#!/usr/bin/env bash
# Plays many seeds of attract-mode demos and games headless, checking the game's invariants every frame and sampling
# the memory in use, and prints a summary of each half and of the whole. Two processes share the seeds.
#   scripts/soak.sh [SEEDS] [SIMULATED_MINUTES_EACH]     (default 4 seeds of 5 minutes: the short run CI makes)
# A long run by hand, ten simulated hours: scripts/soak.sh 20 30
set -euo pipefail
cd "$(dirname "$0")/.."
seeds="${1:-4}"
minutes="${2:-5}"
preset="${ZB_PRESET:-ci}"
ZB_PRESET="$preset" scripts/build.sh --target zenoblast_soak >/dev/null
soak="build/$preset/zenoblast_soak"

half=$(( (seeds + 1) / 2 ))
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
"$soak" --seeds "1-$half" --minutes "$minutes" > "$logs/a.txt" 2>&1 &
first=$!
status=0
if [ "$seeds" -gt "$half" ]; then
    "$soak" --seeds "$((half + 1))-$seeds" --minutes "$minutes" > "$logs/b.txt" 2>&1 || status=1
fi
wait "$first" || status=1
cat "$logs"/*.txt
if [ $status -ne 0 ]; then
    echo "soak: FAILED" >&2
fi
exit $status
