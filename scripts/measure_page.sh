#!/usr/bin/env bash
# Measures the browser page's frame rate in headless chromium (software rasteriser) with the display overlay off and
# in each display mode and level, printed as ratios to the overlay-off page. Run it by hand on a quiet machine after
# scripts/build-web.sh; it is not a test (the figures depend on the machine and its load).
#
# usage: scripts/measure_page.sh [SECONDS]      (default 8 per run)
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/web/site/zenoblast.wasm ] || { echo "measure_page: build the page first (scripts/build-web.sh)" >&2; exit 1; }
ZB_MEASURE_SECONDS="${1:-8}" node tests/web/measure_page.js
