#!/usr/bin/env bash
# The Windows program as a user meets it: the zip that scripts/build_windows.sh
# makes, unpacked and run under wine on Xvfb (tests/windows/wine_program.py says
# what is checked). Usage: windows_program.test.sh <build dir>
set -euo pipefail

source "$(dirname "$0")/windows/windows_test.sh"
windows_test_folders "$1" windows-program

ZIP="$("$SOURCE_DIR/scripts/build_windows.sh" "$WINDOWS_DIR" | tail -1)"
[ -f "$ZIP" ] || { echo "FAIL: no zip from scripts/build_windows.sh"; exit 1; }

windows_test_session

# The team-server cases' own PostgreSQL server, stopped however the test ends.
source "$SOURCE_DIR/tests/windows/pg_server.sh"
trap 'stop_pg_server; stop_display' EXIT
trap 'exit 143' TERM INT
start_pg_server

/usr/bin/python3 "$SOURCE_DIR/tests/windows/wine_program.py" "$ZIP" "$WORK/win_probe.exe" "$WORK" "$SOURCE_DIR"
echo "Windows program: all cases passed (screenshots in $WORK/screenshots)"
