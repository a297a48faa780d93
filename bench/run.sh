#!/usr/bin/env bash
# Builds the benchmarks (release build in build-bench/; BUILD_DIR and
# BENCH_BUILD_TYPE choose another) and runs them all,
# printing one table. Extra arguments go to every benchmark (e.g. --runs 3).
# Each benchmark also runs alone on real data: see the usage line at the top of
# its source (--survey DIR, --db FILE, --keep DIR).
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_BASEDIR="$PWD"
BUILD_DIR="${BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${BENCH_BUILD_TYPE:-Release}" -DVXR_BUILD_TESTS=ON -DVXR_BUILD_BENCH=ON >/dev/null
benches=(bench_import bench_team_import bench_startup bench_team_startup bench_project_search bench_detail_page bench_report bench_work_list bench_compare)
targets=()
for b in "${benches[@]}"; do
  [ -f "bench/$b.cpp" ] && targets+=("$b")
done
cmake --build "$BUILD_DIR" -j2 --target "${targets[@]}" >/dev/null

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
echo "machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "build type: $(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$BUILD_DIR/CMakeCache.txt")"
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD)"
for b in "${targets[@]}"; do
  echo "running $b ..." >&2
  # A benchmark that prints only its table rows leaves grep nothing to pass on,
  # which is no failure.
  if ! "$BUILD_DIR/$b" "$@" 2>/dev/null | tee -a "$out" | { grep -v '^|' >&2 || true; }; then
    echo "$b failed" >&2
    exit 1
  fi
done
echo
echo "| operation | time (median) | reference | ratio | target | notes |"
echo "|---|---|---|---|---|---|"
grep '^|' "$out"
