#!/usr/bin/env bash
# Installs what the build and the tests need, builds, and runs every test through CTest: once
# in a plain build with warnings as errors, then the Debian package made from that build is
# checked, once under AddressSanitizer and UndefinedBehaviorSanitizer; then the fuzzers (the
# parsers', and the game's that play and draw what they parse) run side by side for a bounded
# time each. GEMTIDE_SKIP_PACKAGE, GEMTIDE_SKIP_SANITIZERS and GEMTIDE_SKIP_FUZZ (=1) leave a
# stage out.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stages.sh

stage set-up
bash scripts/install-deps.sh test
jobs=$(nproc)
export MESA_SHADER_CACHE_DISABLE=true SDL_AUDIODRIVER=dummy

stage build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGEMTIDE_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
stage "plain tests"
ctest --test-dir build --output-on-failure -j "$jobs"

stage_unless GEMTIDE_SKIP_PACKAGE package
if [ "${GEMTIDE_SKIP_PACKAGE:-0}" != 1 ]; then
  bash scripts/package-check.sh build
fi

stage_unless GEMTIDE_SKIP_SANITIZERS "sanitizer tests"
if [ "${GEMTIDE_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DGEMTIDE_SANITIZE=ON -DGEMTIDE_BENCH=OFF \
    -DGEMTIDE_WERROR=ON >/dev/null
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi

stage_unless GEMTIDE_SKIP_FUZZ fuzzers
if [ "${GEMTIDE_SKIP_FUZZ:-0}" != 1 ]; then
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DGEMTIDE_FUZZ=ON -DGEMTIDE_BENCH=OFF -DGEMTIDE_WERROR=ON >/dev/null
  cmake --build build-fuzz -j "$jobs" --target fuzzers
  ctest --test-dir build-fuzz --output-on-failure -L fuzz -j 6
fi
