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

# The real-display tests (labels "display" and "e2e") start their own Xvfb with openbox
# (tests/display/run_on_x.sh) and fail when they cannot start; the display suite's gallery of
# dialogs and cards is written to build-test/gallery/.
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
  # Each target starts from its seeds in tests/fuzz/corpus/<name>; what it finds new goes
  # to a scratch folder, so the committed seeds stay as they are. One line per target gives
  # the count of inputs it ran; a target that fails shows the end of its log.
  for target in build-fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    seeds="tests/fuzz/corpus/${name#fuzz_}"
    found=$(mktemp -d)
    log="$found.log"
    if ! "$target" -max_total_time="${KIV_FUZZ_SECONDS:-20}" -print_final_stats=1 "$found" \
        $( [ -d "$seeds" ] && echo "$seeds" ) > "$log" 2>&1; then
      tail -n 40 "$log"
      rm -rf "$found" "$log"
      exit 1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "Fuzzed $name for ${KIV_FUZZ_SECONDS:-20} s: ${runs:-?} inputs"
    rm -rf "$found" "$log"
  done
fi
