#!/usr/bin/env bash
# Installs what is missing, checks the house rules, builds with warnings as errors and asserts on, and runs every
# test through CTest; then builds the browser page, runs the unit tests once more as WebAssembly, and runs the
# browser tests; last, the sanitizer run. Ends with a table of each stage's wall time, also when a stage fails.
set -euo pipefail
cd "$(dirname "$0")/.."
ZB_STAGES=(install checks "ci build" "ci tests" "web build" web-unit "browser tests" "asan build" "asan tests")
source scripts/stage_times.sh

stage_begin install
scripts/install.sh

# The house rules, in seconds: the C++ source formatted by .clang-format, every #include allowed by its folder's
# README, every file a README names present (tools/house_rules/README.md).
stage_begin checks
python3 tools/house_rules/house_rules.py

export ZB_PRESET="${ZB_PRESET:-ci}"
stage_begin "ci build"
scripts/build.sh
stage_begin "ci tests"
ctest --preset "$ZB_PRESET" -j2 "$@"

# The browser page: the game built with emscripten, the portable unit tests as WebAssembly under Node (code that
# builds here but not in the browser shows at once), and the page in headless chromium.
stage_begin "web build"
scripts/build-web.sh
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
stage_begin web-unit
cmake --preset web-unit >/dev/null
cmake --build --preset web-unit
ctest --preset web-unit -j2
stage_begin "browser tests"
# The replay tests play the page's games in the native program of the build above, and its games in the page.
export ZB_ZENOBLAST="${ZB_ZENOBLAST:-$PWD/build/$ZB_PRESET/zenoblast}"
# The scores tests serve the page from the real scores server of the same build.
export ZB_ZENOBLAST_SERVER="${ZB_ZENOBLAST_SERVER:-$PWD/build/$ZB_PRESET/zenoblast-server}"
(cd tests/web && node --test)

# ---- Sanitizer run (reliability) ----
# The unit, render and end-to-end tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer (preset
# asan; the window tests, the package and the half-hour attract soak are left out, see tests/sanitizer/README.md;
# the sanitizer options are the test preset's). Any report fails the test that made it. ZB_SANITIZE_RUN=0 skips it.
if [ "${ZB_SANITIZE_RUN:-1}" != 0 ]; then
    stage_begin "asan build"
    ZB_PRESET=asan scripts/build.sh
    stage_begin "asan tests"
    ctest --preset asan -j2
else
    stage_skip "asan build"
    stage_skip "asan tests"
fi
# ---- end of the sanitizer run ----
stage_end ok
