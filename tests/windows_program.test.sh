#!/usr/bin/env bash
# The Windows program as a user meets it: the zip that scripts/build_windows.sh
# makes, unpacked and run under wine on Xvfb (tests/windows/wine_program.py says
# what is checked). Usage: windows_program.test.sh <build dir>
# The Windows build lives in $VXR_WINDOWS_BUILD_DIR (default: build-windows in
# the checkout); scripts/test.sh has built it already, so this only checks it
# is up to date.
set -euo pipefail

BUILD_DIR="$(cd "$1" && pwd)"
SOURCE_DIR="$(cd "$(dirname "$0")/.." && pwd)"
WINDOWS_DIR="${VXR_WINDOWS_BUILD_DIR:-$SOURCE_DIR/build-windows}"
WORK="$BUILD_DIR/windows-program"
rm -rf "$WORK"
mkdir -p "$WORK"

ZIP="$("$SOURCE_DIR/scripts/build_windows.sh" "$WINDOWS_DIR" | tail -1)"
[ -f "$ZIP" ] || { echo "FAIL: no zip from scripts/build_windows.sh"; exit 1; }

x86_64-w64-mingw32-gcc-posix -O1 -Wall -Wextra -Werror -I"$SOURCE_DIR/host/include" \
  -o "$WORK/win_probe.exe" "$SOURCE_DIR/tests/windows/win_probe.c" -lgdi32 -lole32 -luuid

# wine's desktop is the whole screen.
source "$SOURCE_DIR/tests/support/display.sh"
trap stop_display EXIT
start_display 2200x1400 "$WORK/xvfb.log"

/usr/bin/python3 "$SOURCE_DIR/tests/windows/wine_program.py" "$ZIP" "$WORK/win_probe.exe" "$WORK" "$SOURCE_DIR"
echo "Windows program: all cases passed (screenshots in $WORK/screenshots)"
