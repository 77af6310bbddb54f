# Sourced by scripts/test.sh: the wall time of each stage, printed as a table when the script ends, also when a
# stage fails (then that stage is marked failed and the ones after it "not run").
#
#     stage_begin "ci build"      # ends the stage before it
#     stage_skip "asan build"     # a stage left out on purpose
#
# The table lists the stages in ZB_STAGES order; a stage the script never reached shows as "not run".

declare -A zb_stage_seconds=()
declare -A zb_stage_result=()
zb_stage_current=""
zb_stage_started=""
zb_stages_started="$EPOCHREALTIME"

zb_elapsed_since() {
    # Seconds from $1 (an EPOCHREALTIME value) to now, with one decimal.
    local now="$EPOCHREALTIME"
    awk -v a="$1" -v b="$now" 'BEGIN { printf "%.1f", b - a }'
}

stage_end() {
    if [ -n "$zb_stage_current" ]; then
        zb_stage_seconds["$zb_stage_current"]="$(zb_elapsed_since "$zb_stage_started")"
        zb_stage_result["$zb_stage_current"]="${1:-ok}"
        zb_stage_current=""
    fi
}

stage_begin() {
    stage_end ok
    zb_stage_current="$1"
    zb_stage_started="$EPOCHREALTIME"
    echo "==== $1" >&2
}

stage_skip() {
    stage_end ok
    zb_stage_result["$1"]="skipped"
}

stage_report() {
    local status=$?
    stage_end "$([ "$status" = 0 ] && echo ok || echo FAILED)"
    {
        printf '\n%-16s %9s  %s\n' "stage" "seconds" "result"
        local name
        for name in "${ZB_STAGES[@]}"; do
            printf '%-16s %9s  %s\n' "$name" "${zb_stage_seconds[$name]:--}" "${zb_stage_result[$name]:-not run}"
        done
        printf '%-16s %9s  %s\n' "total" "$(zb_elapsed_since "$zb_stages_started")" \
            "$([ "$status" = 0 ] && echo ok || echo "FAILED (status $status)")"
    } >&2
    return "$status"
}
trap stage_report EXIT
