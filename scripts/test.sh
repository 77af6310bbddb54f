#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test through CTest; then builds the
# browser page, runs the unit tests once more as WebAssembly, and runs the browser tests; last, the sanitizer run.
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

# ---- Sanitizer run (reliability) ----
# The unit, render and end-to-end tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer (preset
# asan; the window tests and the half-hour attract soak are left out, see tests/sanitizer/README.md; the sanitizer
# options are the test preset's). Any report fails the test that made it. ZB_SANITIZE_RUN=0 skips it.
if [ "${ZB_SANITIZE_RUN:-1}" != 0 ]; then
    ZB_PRESET=asan scripts/build.sh
    ctest --preset asan -j2
fi
# ---- end of the sanitizer run ----
