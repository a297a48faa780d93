#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh

# Paths below the checkout are hashed relative to it, so another clone reuses the cache.
export CCACHE_BASEDIR="$PWD"
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j2

cd "$BUILD_DIR"
if [ -x ./VXR ]; then
  exec ./VXR "$@"
else
  exec ./vxr_preview "$@"
fi
