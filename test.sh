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
# A package the build uses but deps.sh does not give would break the build on a new machine.
.ci/check-deps build-test

# The real-display tests (CTest label e2e) need an X server with a window manager: the
# one KIV_TEST_DISPLAY names, else a private Xvfb with openbox started here and ended when
# this script ends. A server that does not come up fails the run.
x_pids=()
stop_x() { for pid in "${x_pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap stop_x EXIT
if [ -z "${KIV_TEST_DISPLAY:-}" ]; then
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  x_pids+=($!)
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  if [ ! -s "$display_file" ]; then
    echo "test.sh: Xvfb did not start" >&2
    exit 1
  fi
  KIV_TEST_DISPLAY=":$(head -n 1 "$display_file")"
  export KIV_TEST_DISPLAY
  rm -f "$display_file"
  DISPLAY=$KIV_TEST_DISPLAY openbox >/dev/null 2>&1 &
  x_pids+=($!)
fi
# Tests on the real clock (the link tools against the simulator) mostly wait: they run
# beside the others instead of taking their places.
ctest --test-dir build-test --output-on-failure -L realtime -j 8 --timeout 900 > build-test/realtime.log 2>&1 &
realtime=$!
ctest --test-dir build-test --output-on-failure -LE realtime -j "$jobs" --timeout 300
if ! wait "$realtime"; then
  cat build-test/realtime.log
  exit 1
fi
tail -n 3 build-test/realtime.log

if [ -f tests/fuzz/CMakeLists.txt ]; then
  CC=clang CXX=clang++ cmake -S tests/fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug
  cmake --build build-fuzz -j "$jobs"
  .ci/check-deps build-fuzz
  for target in build-fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    echo "Fuzzing $(basename "$target") for ${KIV_FUZZ_SECONDS:-20} s"
    "$target" -max_total_time="${KIV_FUZZ_SECONDS:-20}" -print_final_stats=0 2>&1 | tail -n 3
  done
fi
