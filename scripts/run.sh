#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game; arguments go to the game (see README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install.sh
scripts/build.sh
exec build/"${ZB_PRESET:-release}"/zenoblast "$@"
