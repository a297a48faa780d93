#!/usr/bin/env bash
# The Windows installer as a user and an IT department meet it: the MSI that
# scripts/build_windows.sh makes, installed, upgraded and removed with wine's
# msiexec on Xvfb (tests/windows/wine_installer.py says what is checked).
# Usage: windows_installer.test.sh <build dir>
# The Windows build lives in $VXR_WINDOWS_BUILD_DIR (default: build-windows in
# the checkout); scripts/test.sh has built it already, so this only checks it
# is up to date.
set -euo pipefail

BUILD_DIR="$(cd "$1" && pwd)"
SOURCE_DIR="$(cd "$(dirname "$0")/.." && pwd)"
WINDOWS_DIR="${VXR_WINDOWS_BUILD_DIR:-$SOURCE_DIR/build-windows}"
WORK="$BUILD_DIR/windows-installer"
rm -rf "$WORK"
mkdir -p "$WORK"

# The installer's path is the line before the zip's.
MSI="$("$SOURCE_DIR/scripts/build_windows.sh" "$WINDOWS_DIR" | tail -2 | head -1)"
[ -f "$MSI" ] && [[ "$MSI" == *.msi ]] || { echo "FAIL: no installer from scripts/build_windows.sh"; exit 1; }

x86_64-w64-mingw32-gcc-posix -O1 -Wall -Wextra -Werror -I"$SOURCE_DIR/host/include" \
  -o "$WORK/win_probe.exe" "$SOURCE_DIR/tests/windows/win_probe.c" -lgdi32 -lole32 -luuid

# wine's desktop is the whole screen.
source "$SOURCE_DIR/tests/support/display.sh"
trap stop_display EXIT
start_display 2200x1400 "$WORK/xvfb.log"

/usr/bin/python3 "$SOURCE_DIR/tests/windows/wine_installer.py" "$MSI" "$WORK/win_probe.exe" "$WORK" "$SOURCE_DIR"
echo "Windows installer: all cases passed (screenshots in $WORK/screenshots)"
