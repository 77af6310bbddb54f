#!/usr/bin/env bash
# Measures the real game window under a virtual X server (1920 x 1080): a fixed number of display refreshes in each
# display mode, in the window (768 x 672) and in full screen, beside gl_window_probe, a minimal GL window measured in
# the same run. Prints frames per second and CPU time per frame, and the start-up to the first presented frame,
# each also as a ratio to the minimal window's. Run it by hand on a quiet machine; it is not a test (the figures
# depend on the machine and its load).
#
# usage: scripts/measure_window.sh [FRAMES]      (default 600)
#        ZB_START_RUNS=N: launches of each program for the start-up figures (default 9; their medians are compared)
#
# The load average when each row was measured is printed beside it. On a machine with autogroup scheduling, other
# sessions' niced work still takes its share: run this in a session of its own with a raised group priority, e.g.
# setsid -w sh -c 'echo -10 > /proc/self/autogroup; exec scripts/measure_window.sh' (as root).
#
# Needs the ci build (or ZB_BUILD_DIR) with zenoblast and gl_window_probe, Xvfb and GNU time. Each program runs
# twice, for FRAMES refreshes and for one: the difference between the two is FRAMES - 1 steady frames. The start-up
# is from launching the program to the swap of its first frame (each program logs the time of it), taken over
# ZB_START_RUNS launches made in turns, so that a slow moment of the machine falls on all of them alike.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ZB_BUILD_DIR:-build/ci}"
frames="${1:-600}"
start_runs="${ZB_START_RUNS:-9}"
game="$build/zenoblast"
probe="$build/gl_window_probe"
for program in "$game" "$probe"; do
    [ -x "$program" ] || { echo "measure_window: $program is missing: build it first (ZB_PRESET=ci scripts/build.sh)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "measure_window: GNU time is missing (apt-get install time)" >&2; exit 1; }

work="$(mktemp -d)"
display=":$((200 + RANDOM % 300))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY="$display"
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
done

# Prints "wall cpu first" in seconds for one run of the command: first is from its launch to its first presented
# frame, which both programs log with the wall clock ("... first frame presented at <seconds>").
timed() {
    local launched="$EPOCHREALTIME"
    if ! /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >"$work/log" 2>&1; then
        echo "measure_window: failed: $*" >&2
        cat "$work/log" >&2
        exit 1
    fi
    local shown
    shown="$(awk '/first frame presented at/ { print $NF; exit }' "$work/log")"
    [ -n "$shown" ] || { echo "measure_window: no first frame logged by: $*" >&2; exit 1; }
    awk -v l="$launched" -v s="$shown" '{ printf "%s %.3f %.3f\n", $1, $2 + $3, s - l }' "$work/time"
}

# measure NAME COMMAND...: the command takes the frame count last.
declare -A fps cpu load
measure() {
    local name="$1"
    shift
    load[$name]="$(cut -d' ' -f1 /proc/loadavg)"
    read -r wall1 cpu1 _ < <(timed "$@" 1)
    read -r walln cpun _ < <(timed "$@" "$frames")
    fps[$name]=$(awk -v n="$frames" -v a="$wall1" -v b="$walln" 'BEGIN { printf "%.1f", (n - 1) / (b - a) }')
    cpu[$name]=$(awk -v n="$frames" -v a="$cpu1" -v b="$cpun" 'BEGIN { printf "%.1f", (b - a) * 1000 / (n - 1) }')
}

# A store of its own for each display mode, holding that mode.
for mode in vector crt; do
    mkdir -p "$work/store-$mode"
    printf '%s' "$mode" >"$work/store-$mode/zenoblast-display-mode"
done

row() {
    local name="$1" base="$2"
    awk -v name="$name" -v f="${fps[$name]}" -v bf="${fps[$base]}" -v c="${cpu[$name]}" -v bc="${cpu[$base]}" \
        -v l="${load[$name]}" 'BEGIN {
            printf "%-22s %7.1f %7.2f %7.2f %9.1f %7.2f %6s\n", name, f, f / bf, f / 60, c, c / bc, l
        }'
}

echo "measure_window: $frames refreshes a run on $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
measure probe "$probe" --frames
measure vector "$game" --store "$work/store-vector" --frames
measure vector_full "$game" --store "$work/store-vector" --quality full --frames
measure vector_light "$game" --store "$work/store-vector" --quality light --frames
measure crt "$game" --store "$work/store-crt" --frames
measure probe_fs "$probe" --fullscreen --frames
measure vector_fs "$game" --store "$work/store-vector" --fullscreen --frames
measure vector_full_fs "$game" --store "$work/store-vector" --quality full --fullscreen --frames
measure vector_light_fs "$game" --store "$work/store-vector" --quality light --fullscreen --frames
measure crt_fs "$game" --store "$work/store-crt" --fullscreen --frames

# vector: the automatic quality, as players get it; _full and _light: held at that level; _fs: full screen.
printf "%-22s %7s %7s %7s %9s %7s %6s\n" "" "fps" "x probe" "x 60Hz" "CPU ms/f" "x probe" "load"
for name in probe vector vector_full vector_light crt; do
    row "$name" probe
done
for name in probe_fs vector_fs vector_full_fs vector_light_fs crt_fs; do
    row "$name" probe_fs
done

# Start-up to the first presented frame, in the window: the launches of the three go in turns.
declare -A starts
starts_load="$(cut -d' ' -f1 /proc/loadavg)"
for _ in $(seq "$start_runs"); do
    starts[probe]+="$(timed "$probe" --frames 1 | cut -d' ' -f3) "
    starts[vector]+="$(timed "$game" --store "$work/store-vector" --frames 1 | cut -d' ' -f3) "
    starts[crt]+="$(timed "$game" --store "$work/store-crt" --frames 1 | cut -d' ' -f3) "
done
# Prints "median min max" of the seconds given.
spread() {
    tr ' ' '\n' <<<"$1" | awk 'NF' | sort -g | awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.3f %.3f %.3f\n", m, v[1], v[NR]
    }'
}
read -r probe_median _ < <(spread "${starts[probe]}")
echo
echo "start-up to the first presented frame, $start_runs launches each (load $starts_load when they began):"
printf "%-22s %9s %7s %7s %9s\n" "" "median s" "min" "max" "x probe"
for name in probe vector crt; do
    read -r median low high < <(spread "${starts[$name]}")
    awk -v name="$name" -v m="$median" -v lo="$low" -v hi="$high" -v p="$probe_median" \
        'BEGIN { printf "%-22s %9.3f %7.3f %7.3f %9.2f\n", name, m, lo, hi, m / p }'
done
