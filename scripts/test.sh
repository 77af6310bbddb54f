#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install.sh
export ZB_PRESET="${ZB_PRESET:-ci}"
scripts/build.sh
ctest --preset "$ZB_PRESET" -j2 "$@"
