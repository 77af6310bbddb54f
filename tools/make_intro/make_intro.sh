#!/usr/bin/env bash
# Builds the intro jingle generator against the game's synthesiser and writes assets/music/intro.mp3.
# Needs g++ and lame (scripts/install.sh installs both).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(mktemp -d)"
trap 'rm -rf "$build"' EXIT
g++ -std=c++20 -O2 -I"$root" -o "$build/make_intro" "$root/tools/make_intro/make_intro.cpp" \
    "$root"/platform/audio/{param_timeline,wavetable,audio_graph,offline_render}.cpp -lpthread
mkdir -p "$root/assets/music"
"$build/make_intro" "$root/assets/music/intro.mp3"
