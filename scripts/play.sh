#!/usr/bin/env bash
# Installs what the game needs, builds it in release mode (build-release/gemtide), and starts
# it; the arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stages.sh

stage set-up
bash scripts/install-deps.sh play

stage build
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DGEMTIDE_BENCH=OFF -DGEMTIDE_TESTS=OFF \
  >/dev/null
# Everything of this tree, so that `cmake --install build-release` finds the icons and the manual.
cmake --build build-release -j "$(nproc)"

stage_summary
trap - EXIT
echo "play: starting build-release/gemtide"
exec build-release/gemtide "$@"
