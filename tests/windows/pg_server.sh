# Sourced by tests/windows_program.test.sh: a throwaway PostgreSQL server for
# the team-server cases, made as tests/support/pg_cluster.cpp makes the Linux
# tests' one: initdb and pg_ctl from Debian's package (VXR_PG_BINDIR, default
# /usr/lib/postgresql/15/bin), a temporary folder (as the user nobody when run
# as root), a free port on 127.0.0.1 with scram-sha-256 passwords. The database
# vxr_team is owned by the role vxr, which logs in with a password, as a team's
# server is set up (docs/TEAM_DATABASE.md).

PG_BIN="${VXR_PG_BINDIR:-/usr/lib/postgresql/15/bin}"

# Runs a server program as the user the server's files belong to.
as_server_user() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
  else
    "$@"
  fi
}

# start_pg_server
# Exports VXR_TEST_PG_DIR (the folder, also the Unix socket's), VXR_TEST_PG_PORT,
# VXR_TEST_PG_USER, VXR_TEST_PG_PASSWORD and VXR_TEST_PG_DATABASE. The superuser
# postgres is reached over the socket without a password.
start_pg_server() {
  [ -x "$PG_BIN/initdb" ] || { echo "FAIL: no $PG_BIN/initdb: install postgresql-15 (scripts/deps.sh)"; return 1; }
  PG_DIR="$(mktemp -d "${TMPDIR:-/tmp}/vxr-wine-pg.XXXXXX")"
  printf 'admin\n' >"$PG_DIR/password"
  if [ "$(id -u)" = 0 ]; then chown -R 65534:65534 "$PG_DIR"; fi
  PG_PORT="$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  ( cd "$PG_DIR" &&
    as_server_user "$PG_BIN/initdb" --no-sync -E UTF8 --locale=C -U postgres --auth-local=trust \
      --auth-host=scram-sha-256 --pwfile="$PG_DIR/password" -D "$PG_DIR/data" &&
    as_server_user "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w \
      -o "-p $PG_PORT -k $PG_DIR -c listen_addresses=127.0.0.1 -c fsync=off" start ) >"$PG_DIR/setup.log" 2>&1 \
    || { cat "$PG_DIR/setup.log" "$PG_DIR/server.log" 2>/dev/null; echo "FAIL: the test's PostgreSQL server did not start"; return 1; }
  PG_RUNNING=1
  export VXR_TEST_PG_DIR="$PG_DIR" VXR_TEST_PG_PORT="$PG_PORT" VXR_TEST_PG_USER=vxr \
    VXR_TEST_PG_PASSWORD="Kennwort-7" VXR_TEST_PG_DATABASE=vxr_team
  psql -X -q -v ON_ERROR_STOP=1 -h "$PG_DIR" -p "$PG_PORT" -U postgres -d postgres \
    -c "CREATE ROLE $VXR_TEST_PG_USER LOGIN PASSWORD '$VXR_TEST_PG_PASSWORD'" \
    -c "CREATE DATABASE $VXR_TEST_PG_DATABASE OWNER $VXR_TEST_PG_USER ENCODING 'UTF8'"
  echo "PostgreSQL server on 127.0.0.1:$PG_PORT ($PG_DIR)"
}

# stop_pg_server: stops the server and removes its folder (nothing if none runs).
stop_pg_server() {
  if [ -n "${PG_RUNNING:-}" ]; then
    as_server_user "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
    PG_RUNNING=
  fi
  if [ -n "${PG_DIR:-}" ]; then
    rm -rf "$PG_DIR"
    PG_DIR=
  fi
}
