#!/usr/bin/env bash
# Sets up and runs every test: installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the GoogleTest suites through CTest, then builds the
# fuzz targets with clang/libFuzzer and runs each for a bounded time.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export CCACHE_DIR="${CCACHE_DIR:-$PWD/.ccache}"

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIV_SANITIZE=ON -DKIV_TESTS=ON \
      -DCMAKE_CXX_FLAGS="-O1"
cmake --build build-test -j "$jobs"
# The display suite (label "display") starts its own Xvfb and openbox and fails when they
# cannot start; its gallery of dialogs and cards is written to build-test/gallery/.
ctest --test-dir build-test --output-on-failure -j "$jobs" --timeout 300

if [ -f tests/fuzz/CMakeLists.txt ]; then
  CC=clang CXX=clang++ cmake -S tests/fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug
  cmake --build build-fuzz -j "$jobs"
  for target in build-fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    echo "Fuzzing $(basename "$target") for ${KIV_FUZZ_SECONDS:-20} s"
    "$target" -max_total_time="${KIV_FUZZ_SECONDS:-20}" -print_final_stats=0 2>&1 | tail -n 3
  done
fi
