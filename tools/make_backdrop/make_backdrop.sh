#!/usr/bin/env bash
# Builds the cabinet picture's generator with the project's CI preset and writes assets/backdrop.png.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
cmake --preset ci >/dev/null
cmake --build --preset ci --target make_backdrop
build/ci/tools/make_backdrop/make_backdrop assets/backdrop.png
