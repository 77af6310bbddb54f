#!/usr/bin/env bash
# Builds the icon generator with the project's CI preset and writes assets/icon.png and, from it, the page's
# assets/favicon.ico.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
cmake --preset ci >/dev/null
cmake --build --preset ci --target make_icon
build/ci/tools/make_icon/make_icon assets/icon.png
build/ci/tools/make_icon/make_icon --favicon assets/favicon.ico assets/icon.png
