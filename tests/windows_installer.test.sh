#!/usr/bin/env bash
# The Windows installer as a user and an IT department meet it: the MSI that
# scripts/build_windows.sh makes, installed, upgraded and removed with wine's
# msiexec on Xvfb (tests/windows/wine_installer.py says what is checked).
# Usage: windows_installer.test.sh <build dir>
set -euo pipefail

source "$(dirname "$0")/windows/windows_test.sh"
windows_test_folders "$1" windows-installer

# The installer's path is the line before the zip's.
MSI="$("$SOURCE_DIR/scripts/build_windows.sh" "$WINDOWS_DIR" | tail -2 | head -1)"
[ -f "$MSI" ] && [[ "$MSI" == *.msi ]] || { echo "FAIL: no installer from scripts/build_windows.sh"; exit 1; }

windows_test_session

/usr/bin/python3 "$SOURCE_DIR/tests/windows/wine_installer.py" "$MSI" "$WORK/win_probe.exe" "$WORK" "$SOURCE_DIR"
echo "Windows installer: all cases passed (screenshots in $WORK/screenshots)"
