#!/usr/bin/env bash
# Installs what the build needs, builds, and runs every test through CTest: once in a plain
# build with warnings as errors, once under AddressSanitizer and UndefinedBehaviorSanitizer;
# then the fuzzers (the parsers', and the game's that play and draw what they parse) run side by
# side for a bounded time each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
export MESA_SHADER_CACHE_DISABLE=true SDL_AUDIODRIVER=dummy

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGEMTIDE_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "${GEMTIDE_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DGEMTIDE_SANITIZE=ON -DGEMTIDE_BENCH=OFF \
    -DGEMTIDE_WERROR=ON >/dev/null
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi

if [ "${GEMTIDE_SKIP_FUZZ:-0}" != 1 ]; then
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DGEMTIDE_FUZZ=ON -DGEMTIDE_BENCH=OFF -DGEMTIDE_WERROR=ON >/dev/null
  cmake --build build-fuzz -j "$jobs" --target fuzzers
  ctest --test-dir build-fuzz --output-on-failure -L fuzz -j 5
fi
