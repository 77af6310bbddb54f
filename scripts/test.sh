#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test through CTest; then builds the
# browser page and runs the browser tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install.sh
export ZB_PRESET="${ZB_PRESET:-ci}"
scripts/build.sh
ctest --preset "$ZB_PRESET" -j2 "$@"

# The browser page: the game built with emscripten, and the page in headless chromium.
scripts/build-web.sh
(cd tests/web && node --test)
