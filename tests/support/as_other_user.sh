#!/bin/sh
# Runs a test program as an unprivileged user: root may write any file, so
# tests of what a user without write permission meets cannot run as root.
# Exits 77 (CTest's "skipped") when there is no such user to become.
# Usage: as_other_user.sh PROGRAM [ARGUMENTS...]
if [ "$(id -u)" != 0 ]; then
  exec "$@"
fi
if ! command -v setpriv >/dev/null 2>&1; then
  echo "setpriv is missing: cannot run as another user" >&2
  exit 77
fi
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
if ! as_nobody test -x "$1"; then
  echo "$1 cannot be run by the user nobody (a folder above it is closed to others)" >&2
  exit 77
fi
cd /tmp || exit 1
exec setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp "$@"
