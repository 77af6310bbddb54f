#!/usr/bin/env bash
# Runs a command under a virtual X server of its own and answers the command's status.
#
# usage: xrun.sh [-s SCREEN] COMMAND [ARGS...]      (SCREEN as Xvfb's -screen 0 takes it; default 1024x768x24)
#
# Xvfb picks a free display itself (-displayfd) and says which once it takes connections, so runs started at the
# same moment never race for a display number, and there is no authority file to write or clean up: the server
# listens only on its local socket. xvfb-run did both, and under load its clean-up now and then failed and turned
# a passing run into status 5.
set -u
screen="1024x768x24"
if [ "${1-}" = "-s" ]; then
    screen="$2"
    shift 2
fi
[ $# -gt 0 ] || { echo "usage: xrun.sh [-s SCREEN] COMMAND [ARGS...]" >&2; exit 2; }

number_file="$(mktemp)"
Xvfb -displayfd 3 -nolisten tcp -screen 0 "$screen" 3>"$number_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -f "$number_file"' EXIT

# The number is written, with a newline, once the server is ready; give a loaded machine 30 s.
for _ in $(seq 300); do
    grep -q '^[0-9][0-9]*$' "$number_file" 2>/dev/null && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "xrun.sh: Xvfb failed to start" >&2; exit 1; }
    sleep 0.1
done
grep -q '^[0-9][0-9]*$' "$number_file" || { echo "xrun.sh: Xvfb did not become ready" >&2; exit 1; }

DISPLAY=":$(cat "$number_file")" "$@"
