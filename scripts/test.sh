#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then runs the
# fuzz target for about a minute and the whole suite again under AddressSanitizer
# and UndefinedBehaviorSanitizer.
# With CI=true the plain build is left out and the suite runs once, under the
# sanitizers (see below).
# Usage: ./scripts/test.sh [ctest arguments...]
# SKIP_FUZZ=1 and SKIP_SANITIZE=1 leave out the fuzzing and the sanitizer run.
set -euo pipefail
cd "$(dirname "$0")/.."
SOURCE_DIR="$PWD"

./scripts/deps.sh

# The Windows program (VXR.exe, data\app.so, Qt and the mingw runtime), its
# zip and its installer, cross-built with the kit in ../shared/windows-kit; the
# suite runs them under wine (windows_program, windows_installer).
export VXR_WINDOWS_BUILD_DIR="${VXR_WINDOWS_BUILD_DIR:-$SOURCE_DIR/build-windows}"
./scripts/build_windows.sh "$VXR_WINDOWS_BUILD_DIR"

# Paths below the checkout are hashed relative to it, so another clone reuses the cache.
export CCACHE_BASEDIR="$PWD"
# The precompiled headers are cacheable only with these.
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export QT_QPA_PLATFORM=offscreen

# In CI (CI=true) the suite runs once, in the sanitizer build: two full builds do
# not fit the time a CI run may take on two cores. Elsewhere the plain build's
# suite runs first and the sanitizer suite after it. SANITIZE_ONLY=0/1 overrides.
SANITIZE_ONLY="${SANITIZE_ONLY:-$([ "${CI:-}" = true ] && [ "${SKIP_SANITIZE:-0}" != 1 ] && echo 1 || echo 0)}"

if [ "$SANITIZE_ONLY" != 1 ]; then
  BUILD_DIR="${BUILD_DIR:-build}"
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$BUILD_DIR" -j2
  (cd "$BUILD_DIR" && ctest --output-on-failure "$@")
fi

# libFuzzer over the description file and the path rules; a crash fails the run
# and leaves its input in build-fuzz/crash-*.
if [ "${SKIP_FUZZ:-0}" != 1 ]; then
  FUZZ_DIR="${FUZZ_BUILD_DIR:-build-fuzz}"
  cmake -S fuzz -B "$FUZZ_DIR" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
  cmake --build "$FUZZ_DIR" -j2
  scratch="$(mktemp -d)"
  trap 'rm -rf "$scratch"' EXIT
  "$FUZZ_DIR/fuzz_description_file" -max_total_time=60 -print_final_stats=1 \
    -artifact_prefix="$FUZZ_DIR/" "$scratch" fuzz/corpus
fi

# The whole suite under ASan and UBSan. The Windows tests are left out: they
# cross-compile with mingw, which builds none of our code under the sanitizers.
# -O1 -g1 (line tables only) keeps the build short and the reports readable.
if [ "${SKIP_SANITIZE:-0}" != 1 ]; then
  ASAN_DIR="${ASAN_BUILD_DIR:-build-asan}"
  # The benchmarks are built (not run) here when this is the only build, so
  # that they keep compiling.
  cmake -S . -B "$ASAN_DIR" -G Ninja -DVXR_SANITIZE=ON -DVXR_BUILD_BENCH="$([ "$SANITIZE_ONLY" = 1 ] && echo ON || echo OFF)" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1"
  cmake --build "$ASAN_DIR" -j2
  # intercept_tls_get_addr=0: GCC 12's sanitizer runtime follows the blocks of
  # dynamic TLS through __tls_get_addr, and after many short-lived threads (the
  # PDF layer's decoding pools) it may hold a block with a bogus range, on which
  # LeakSanitizer's tracer crashes at exit ("Tracer caught signal 11", seen with
  # test_pdf_layout on some machines). Without them the suite finds no leak either.
  export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:intercept_tls_get_addr=0"
  export LSAN_OPTIONS="suppressions=$SOURCE_DIR/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  if [ "$SANITIZE_ONLY" = 1 ]; then
    # The only suite of this run: every test, the Windows ones too.
    (cd "$ASAN_DIR" && ctest --output-on-failure "$@")
  else
    (cd "$ASAN_DIR" && ctest --output-on-failure -E '^windows_(host|program|installer)$' "$@")
  fi
fi
