# Sourced by the Windows tests (tests/windows_*.test.sh) after `set -euo pipefail`.
# The Windows build lives in $VXR_WINDOWS_BUILD_DIR (default: build-windows in
# the checkout); scripts/test.sh has built it already, so a test only checks it
# is up to date.

# windows_test_folders <build dir> <work folder name>
# Sets BUILD_DIR, SOURCE_DIR, WINDOWS_DIR and an empty WORK below the build dir.
windows_test_folders() {
  BUILD_DIR="$(cd "$1" && pwd)"
  SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  WINDOWS_DIR="${VXR_WINDOWS_BUILD_DIR:-$SOURCE_DIR/build-windows}"
  WORK="$BUILD_DIR/$2"
  rm -rf "$WORK"
  mkdir -p "$WORK"
}

# windows_test_session
# Builds $WORK/win_probe.exe (window rectangles, fonts, shortcuts asked of the
# system) and starts the test's own display: wine's desktop is the whole screen.
windows_test_session() {
  x86_64-w64-mingw32-gcc-posix -O1 -Wall -Wextra -Werror -I"$SOURCE_DIR/host/include" \
    -o "$WORK/win_probe.exe" "$SOURCE_DIR/tests/windows/win_probe.c" -lgdi32 -lole32 -luuid
  source "$SOURCE_DIR/tests/support/display.sh"
  trap stop_display EXIT
  start_display 2200x1400 "$WORK/xvfb.log"
}
