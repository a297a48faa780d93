#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Only the program
# is built (the host VXR, the application library data/app.so, the plug-ins and
# the assets); ./scripts/test.sh builds the tests and benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh program

# Paths below the checkout are hashed relative to it, so another clone reuses the cache.
export CCACHE_BASEDIR="$PWD"
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# VXR depends on the library, the plug-ins and the assets.
cmake --build "$BUILD_DIR" -j2 --target VXR

cd "$BUILD_DIR"
exec ./VXR "$@"
