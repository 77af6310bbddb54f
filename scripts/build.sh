#!/usr/bin/env bash
# Configures and builds with a CMake preset (default "release"); extra arguments go to the build tool.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${ZB_PRESET:-release}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" "$@"
