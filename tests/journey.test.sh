#!/usr/bin/env bash
# The road of a survey through the real VXR program under Xvfb, driven over the
# accessibility bus (AT-SPI) the way assistive technology drives it: import a
# survey folder, switch the project to imperial units, fill in the customer and
# the service company with its logo, tick two leaks, generate the report, close
# the window; mark a leak repaired, export the work list, fill it in and import
# it back; import a later survey, compare it with the first and write its report;
# search the project table and sort it by a header click, kept for the next start;
# then the database (sqlite3) and the reports (pdftotext) are checked.
# tests/journey.py walks the road; this script gives it an X server, a D-Bus
# session with the accessibility bus, and a home of its own, so the documents
# folder and the database start empty.
#
# Leaves in <build dir>/journey/: project_table.png, detail_page.png, report_page.png, repairs.png, comparison.png,
# project_search.png, report.pdf,
# report.txt, and on failure the accessible tree and a screenshot.
# Usage: journey.test.sh <build dir>
set -uo pipefail

BUILD_DIR="$(cd "$1" && pwd)"
HERE="$(cd "$(dirname "$0")" && pwd)"
PYTHON=/usr/bin/python3

missing=()
for tool in Xvfb dbus-run-session xdotool import convert pdftotext pdftoppm pdfinfo sqlite3; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
"$PYTHON" -c 'import pyatspi, Xlib' 2>/dev/null || missing+=("python3-pyatspi/python3-xlib")
[ -x /usr/libexec/at-spi-bus-launcher ] || missing+=("at-spi2-core")
if [ ${#missing[@]} -gt 0 ]; then
  echo "FAIL: missing ${missing[*]} (scripts/deps.sh installs them)"
  exit 1
fi

source "$HERE/support/display.sh"
WORK="$(mktemp -d)"
cleanup() {
  stop_display
  rm -rf "$WORK"
}
trap cleanup EXIT

# The screen is a little larger than the window (1280x720 at 10,10).
start_display 1300x740 "$WORK/xvfb.log" || exit 1
private_home "$WORK"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 TZ=UTC LANG=C.UTF-8
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS NO_AT_BRIDGE

# dbus-run-session ends the session bus, and with it the accessibility bus that
# the bus starts on demand, when the journey ends.
timeout 300 dbus-run-session -- "$PYTHON" "$HERE/journey.py" "$BUILD_DIR" "$WORK" 2>"$WORK/session.err"
status=$?
if [ "$status" != 0 ]; then
  [ "$status" = 124 ] && echo "FAIL: the journey took longer than 300 s"
  grep -v -e 'Failed to set fd limit' -e 'Activating service' -e 'Successfully activated' \
    -e 'SpiRegistry daemon is running' "$WORK/session.err" | tail -20 | sed 's/^/  stderr: /'
  for run in run1 run2; do
    [ -s "$WORK/$run.err" ] || continue
    # A sanitizer report is shown whole (its stack is the finding); otherwise the last lines.
    if grep -q -e '^==[0-9]*==ERROR: ' -e 'runtime error: ' "$WORK/$run.err"; then
      sed -n -e '/^==[0-9]*==ERROR: /,$p' -e '/runtime error: /,$p' "$WORK/$run.err" | head -80 \
        | sed "s/^/  VXR $run stderr: /"
    else
      tail -5 "$WORK/$run.err" | sed "s/^/  VXR $run stderr: /"
    fi
  done
  echo "journey: 0 passed, 1 failed"
  exit 1
fi
echo "journey: 1 passed, 0 failed"
