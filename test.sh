#!/usr/bin/env bash
# Sets up and runs every test: installs what is missing, builds with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer, runs the GoogleTest suites through CTest, then builds the
# fuzz targets with clang/libFuzzer and runs each for a bounded time.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# The compiler cache lives outside the checkout, so that a fresh clone on the same machine
# builds from it; paths are taken relative to the checkout, so clones in other folders share
# the objects of the program. The test programs' objects are shared by clones in the same
# folder only: the precompiled header they are compiled with records the folder it was built in.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kiv/ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
# The test programs share one precompiled header (cmake/KivModules.cmake); the cache reuses
# the objects built with it only with this sloppiness.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"

# A missing sanitizer runtime would fail the first link only, after the whole compile: say
# at once which package gives it.
CXX=clang++ .ci/check-sanitizer-runtime

# The test build uses clang, as the fuzz build does: it compiles these sources in half of
# GCC's time, and its UndefinedBehaviorSanitizer checks more (float-to-integer overflow).
CC=clang CXX=clang++ cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIV_SANITIZE=ON \
      -DKIV_TESTS=ON -DCMAKE_CXX_FLAGS="-O1"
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
  # to a scratch folder, so the committed seeds stay as they are. The targets run side by
  # side, one per core, each for the same bounded time. One line per target gives the count
  # of inputs it ran; a target that fails shows the end of its log.
  fuzz_one() {
    local target=$1 name seeds found log runs
    name=$(basename "$target")
    seeds="tests/fuzz/corpus/${name#fuzz_}"
    found=$(mktemp -d)
    log="$found.log"
    if ! "$target" -max_total_time="${KIV_FUZZ_SECONDS:-20}" -print_final_stats=1 "$found" \
        $( [ -d "$seeds" ] && echo "$seeds" ) > "$log" 2>&1; then
      echo "Fuzz target $name failed:"
      tail -n 40 "$log"
      rm -rf "$found" "$log"
      return 1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "Fuzzed $name for ${KIV_FUZZ_SECONDS:-20} s: ${runs:-?} inputs"
    rm -rf "$found" "$log"
  }
  export -f fuzz_one
  targets=()
  for target in build-fuzz/fuzz_*; do
    [ -x "$target" ] && targets+=("$target")
  done
  printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$1"' _ {}
fi
