#!/usr/bin/env bash
# The VXR program as a user meets it, under Xvfb: the main window "VXR" at its
# place and size (also on a screen scaled by 1.5), exit code 0 when the window is
# closed, and exit code 1 with the message when the library refuses the view.
#
# On Linux the monitor's DPI is 96 times the screen's scale factor as Qt sees it
# (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS or Xft.dpi); here QT_SCALE_FACTOR=1.5
# stands for a 144 DPI monitor.
# Usage: host.test.sh <build dir>
set -uo pipefail

BUILD_DIR="$(cd "$1" && pwd)"
HELPER="$(cd "$(dirname "$0")" && pwd)/host_x11.py"
PYTHON=/usr/bin/python3

source "$(dirname "$0")/support/display.sh"
WORK="$(mktemp -d)"
cleanup() {
  stop_display
  rm -rf "$WORK"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

start_display 2560x1600 "$WORK/xvfb.log" || exit 1
private_home "$WORK"

# Waits up to $2 seconds for process $1; sets $status to its exit code, or fails.
wait_exit() {
  local pid=$1 seconds=$2
  for _ in $(seq $((seconds * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      status=$?
      return 0
    fi
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  status=timeout
  return 1
}

# Starts the program with the given environment, checks its window and closes it.
window_case() {
  local name=$1 expected=$2
  shift 2
  local log="$WORK/$name"
  env "$@" "$BUILD_DIR/VXR" >"$log.out" 2>"$log.err" &
  local pid=$!
  local found
  if ! found="$("$PYTHON" "$HELPER" wait VXR 60)"; then
    fail "$name: no window titled VXR"
    sed 's/^/  stderr: /' "$log.err" | tail -20
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return
  fi
  read -r id geometry <<<"$found"
  [ "$geometry" = "$expected" ] || fail "$name: window at/size $geometry, expected $expected"
  "$PYTHON" "$HELPER" close "$id"
  if ! wait_exit "$pid" 30; then
    fail "$name: still running 30 s after its window was closed"
  elif [ "$status" != 0 ]; then
    fail "$name: exit code $status after closing, expected 0"
    sed 's/^/  stderr: /' "$log.err" | tail -20
  fi
  echo "$name: window $geometry, exit code $status"
}

window_case unscaled "10 10 1280 720"
window_case scaled_1_5 "15 15 1920 1080" QT_SCALE_FACTOR=1.5

# An installation whose application library refuses to make the view.
refusing="$WORK/refusing"
mkdir -p "$refusing/data"
cp "$BUILD_DIR/VXR" "$BUILD_DIR"/libvxr_*plugin.so "$refusing/"
cp "$BUILD_DIR/host_testing/refusing_app.so" "$refusing/data/app.so"
"$refusing/VXR" >"$WORK/refusing.out" 2>"$WORK/refusing.err" &
if ! wait_exit $! 30; then
  fail "refused view: still running"
else
  [ "$status" = 1 ] || fail "refused view: exit code $status, expected 1"
  grep -qx "Failed to create view controller." "$WORK/refusing.err" \
    || fail "refused view: standard error lacks the line; it has: $(cat "$WORK/refusing.err")"
  "$PYTHON" "$HELPER" wait VXR 1 >/dev/null 2>&1 && fail "refused view: a window was shown"
  echo "refused view: exit code $status"
fi

# An installation without its application library.
missing="$WORK/missing"
mkdir -p "$missing/data"
cp "$BUILD_DIR/VXR" "$BUILD_DIR"/libvxr_*plugin.so "$missing/"
"$missing/VXR" >"$WORK/missing.out" 2>"$WORK/missing.err" &
if ! wait_exit $! 30; then
  fail "missing library: still running"
else
  [ "$status" = 1 ] || fail "missing library: exit code $status, expected 1"
  grep -q "Cannot load the application library" "$WORK/missing.err" \
    || fail "missing library: standard error lacks the reason; it has: $(cat "$WORK/missing.err")"
  grep -qx "Failed to create view controller." "$WORK/missing.err" \
    || fail "missing library: standard error lacks the refusal line; it has: $(cat "$WORK/missing.err")"
  echo "missing library: exit code $status"
fi

[ "$failures" -eq 0 ] && echo "host: all cases passed"
exit $((failures > 0))
