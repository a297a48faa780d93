#!/usr/bin/env bash
# Two VXR programs on one team server, driven over the accessibility bus as
# tests/journey.test.sh drives one: A imports a survey and B's project table
# shows it unasked; a leak B saves shows in A; both save the same leak and the
# second gets "changed on another computer"; the server stops in the middle of
# a save and the program says so, keeps nothing of it and goes on once the
# server is back; B writes the report with A's photos.
# tests/team_journey.py walks the road; this script gives it an X server, a
# D-Bus session with the accessibility bus, a throwaway PostgreSQL cluster (as
# the user nobody when run as root, a free port on 127.0.0.1) and a home for
# each program, both pointed at the cluster by VXR_DATABASE_URL.
#
# Leaves in <build dir>/team_journey/: b_table_after_import.png, a_after_b_saved.png,
# conflict_dialog.png, server_lost.png, b_photos_from_server.png, report.pdf, report.txt,
# report_images/ (the report's pictures), and on failure
# the accessible trees and screenshots of both programs, their output and the
# server's log.
# Usage: team_journey.test.sh <build dir>
set -uo pipefail

BUILD_DIR="$(cd "$1" && pwd)"
HERE="$(cd "$(dirname "$0")" && pwd)"
PYTHON=/usr/bin/python3

missing=()
for tool in Xvfb dbus-run-session xdotool import convert pdftotext pdfimages psql; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
"$PYTHON" -c 'import pyatspi, Xlib' 2>/dev/null || missing+=("python3-pyatspi/python3-xlib")
[ -x /usr/libexec/at-spi-bus-launcher ] || missing+=("at-spi2-core")
PG_BIN="${VXR_PG_BINDIR:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -t/ -k4 -n | tail -1)}"
[ -x "$PG_BIN/initdb" ] || missing+=("postgresql-15")
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || missing+=("setpriv (util-linux)")
  AS_SERVER="setpriv --reuid=65534 --regid=65534 --clear-groups"
else
  AS_SERVER=""
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "FAIL: missing ${missing[*]} (scripts/deps.sh installs them)"
  exit 1
fi

source "$HERE/support/display.sh"
WORK="$(mktemp -d)"
# The cluster's folder belongs to the server's user; the socket is there too.
PG_DIR="$(mktemp -d)"
[ -n "$AS_SERVER" ] && chown 65534:65534 "$PG_DIR"
PG_PORT="$("$PYTHON" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
# Commits reach the kernel as on a real server (a stop with "immediate" must
# keep them); only the flushes to the disk are left out.
PG_OPTIONS="-p $PG_PORT -k $PG_DIR -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off"
pg_ctl_() { (cd "$PG_DIR" && $AS_SERVER "$PG_BIN/pg_ctl" -D "$PG_DIR/data" "$@"); }

cleanup() {
  pg_ctl_ -m immediate -w stop >/dev/null 2>&1
  stop_display
  rm -rf "$WORK" "$PG_DIR"
}
trap cleanup EXIT

echo admin >"$PG_DIR/password"
[ -n "$AS_SERVER" ] && chown 65534:65534 "$PG_DIR/password"
if ! (cd "$PG_DIR" && $AS_SERVER "$PG_BIN/initdb" --no-sync -E UTF8 --locale=C -U postgres --auth-local=trust \
        --auth-host=scram-sha-256 --pwfile="$PG_DIR/password" -D "$PG_DIR/data") >"$WORK/initdb.log" 2>&1; then
  cat "$WORK/initdb.log"
  echo "FAIL: initdb did not make the test cluster"
  exit 1
fi
if ! pg_ctl_ -l "$PG_DIR/server.log" -w -o "$PG_OPTIONS" start >"$WORK/pg_ctl.log" 2>&1; then
  cat "$WORK/pg_ctl.log" "$PG_DIR/server.log"
  echo "FAIL: the test cluster did not start"
  exit 1
fi
psql -X -q -h "$PG_DIR" -p "$PG_PORT" -U postgres -d postgres -c "CREATE DATABASE vxr" || exit 1

# The screen holds the two windows (1280x720 each) side by side.
start_display 2600x740 "$WORK/xvfb.log" || exit 1
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
for who in a b; do
  # Each program's home: its own documents folder, settings and password file.
  home="$WORK/$who/home"
  mkdir -p "$home/Documents" "$home/.config" "$home/.local/share" "$home/.cache"
  echo "127.0.0.1:$PG_PORT:vxr:postgres:admin" >"$home/.pgpass"
  chmod 600 "$home/.pgpass"
done
private_home "$WORK/a"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 TZ=UTC LANG=C.UTF-8
export VXR_DATABASE_URL="postgresql://postgres@127.0.0.1:$PG_PORT/vxr?sslmode=disable"
# What the driver needs to reach the cluster, stop it and start it again.
export TEAM_PG_BIN="$PG_BIN" TEAM_PG_DIR="$PG_DIR" TEAM_PG_PORT="$PG_PORT" TEAM_PG_OPTIONS="$PG_OPTIONS" \
  TEAM_PG_AS="$AS_SERVER"
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS NO_AT_BRIDGE PGPASSWORD PGHOST PGPORT PGUSER PGDATABASE

timeout 300 dbus-run-session -- "$PYTHON" "$HERE/team_journey.py" "$BUILD_DIR" "$WORK" 2>"$WORK/session.err"
status=$?
if [ "$status" != 0 ]; then
  [ "$status" = 124 ] && echo "FAIL: the team journey took longer than 300 s"
  grep -v -e 'Failed to set fd limit' -e 'Activating service' -e 'Successfully activated' \
    -e 'SpiRegistry daemon is running' "$WORK/session.err" | tail -20 | sed 's/^/  stderr: /'
  for who in A B; do
    [ -s "$WORK/$who.err" ] || continue
    if grep -q -e '^==[0-9]*==ERROR: ' -e 'runtime error: ' "$WORK/$who.err"; then
      sed -n -e '/^==[0-9]*==ERROR: /,$p' -e '/runtime error: /,$p' "$WORK/$who.err" | head -80 \
        | sed "s/^/  VXR $who stderr: /"
    else
      tail -5 "$WORK/$who.err" | sed "s/^/  VXR $who stderr: /"
    fi
  done
  mkdir -p "$BUILD_DIR/team_journey" && cp "$PG_DIR/server.log" "$BUILD_DIR/team_journey/server.log" 2>/dev/null
  for log in A.out A.err B.out B.err; do cp "$WORK/$log" "$BUILD_DIR/team_journey/vxr_$log" 2>/dev/null; done
  tail -8 "$PG_DIR/server.log" | sed 's/^/  server: /'
  echo "team_journey: 0 passed, 1 failed"
  exit 1
fi
echo "team_journey: 1 passed, 0 failed"
