#!/usr/bin/env bash
# Builds the font generator with the project's CI preset and writes assets/fonts/hyperspace.ttf.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
cmake --preset ci >/dev/null
cmake --build --preset ci --target make_font
mkdir -p assets/fonts
build/ci/tools/make_font/make_font assets/fonts/hyperspace.ttf
