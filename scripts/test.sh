#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test through CTest; then builds the
# browser page, runs the unit tests once more as WebAssembly, and runs the browser tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install.sh
export ZB_PRESET="${ZB_PRESET:-ci}"
scripts/build.sh
ctest --preset "$ZB_PRESET" -j2 "$@"

# The browser page: the game built with emscripten, the portable unit tests as WebAssembly under Node (code that
# builds here but not in the browser shows at once), and the page in headless chromium.
scripts/build-web.sh
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
cmake --preset web-unit >/dev/null
cmake --build --preset web-unit
ctest --preset web-unit -j2
(cd tests/web && node --test)
