#!/usr/bin/env bash
# Builds the logo generator with the project's CI preset and writes assets/logo.png.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
cmake --preset ci >/dev/null
cmake --build --preset ci --target make_logo
build/ci/tools/make_logo/make_logo assets/logo.png
