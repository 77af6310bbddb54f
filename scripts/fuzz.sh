#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", Debian's clang) and runs each for a bounded time, starting from its
# committed corpus in fuzz/corpus/. New inputs go to build/fuzz/corpus/, findings to build/fuzz/findings/.
#   scripts/fuzz.sh [SECONDS_EACH] [TARGET ...]     (default 120 s each, every target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-120}"
shift || true
ZB_PRESET=fuzz scripts/build.sh

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=()
    for dir in fuzz/corpus/*/; do
        targets+=("$(basename "$dir")")
    done
fi

status=0
for name in "${targets[@]}"; do
    work="build/fuzz/corpus/$name"
    findings="build/fuzz/findings/$name"
    mkdir -p "$work" "$findings"
    echo "fuzz: $name for ${seconds}s"
    # One process, no forking: findings stop the run at once with the input saved.
    if ! "build/fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$work" "fuzz/corpus/$name" \
        > "build/fuzz/$name.log" 2>&1; then
        echo "fuzz: $name FOUND A PROBLEM; see build/fuzz/$name.log and $findings/" >&2
        status=1
    fi
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^#[0-9]+.*DONE' "build/fuzz/$name.log" | tr '\n' ' ' || true
    echo
done
exit $status
