#!/usr/bin/env bash
# Installs what the game needs, builds it in release mode, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DGEMTIDE_BENCH=OFF >/dev/null
cmake --build build-release -j "$(nproc)" --target gemtide
exec build-release/gemtide "$@"
