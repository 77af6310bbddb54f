#!/usr/bin/env bash
# Builds the browser page into build/web with Debian's emscripten: first the asset embedder for this machine, then
# the game as WebAssembly beside the page's own files. Extra arguments go to the build tool.
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
cmake -S tools/embed_assets -B build/web-tools -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/web-tools
cmake --preset web >/dev/null
cmake --build --preset web "$@"
