#!/usr/bin/env bash
# Sets up and starts Kiv: installs what is missing, makes a release build and runs it.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kiv/ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_TESTS=OFF
cmake --build build -j "$(nproc)"
exec build/app/kiv "$@"
