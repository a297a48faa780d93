# Sourced by the tests that run a real program on an X server of their own
# (tests/*.test.sh): the Linux program under Xvfb, the Windows one under wine.

# start_display <width>x<height> <log file>
# An Xvfb display the test owns, in DISPLAY; Xvfb picks a free display number
# itself and writes it to fd 3. Its pid is in XVFB_PID: the caller's EXIT trap
# calls stop_display.
start_display() {
  local size=$1 log=$2
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$log.display" >"$log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 50); do [ -s "$log.display" ] && break; sleep 0.1; done
  if ! [ -s "$log.display" ]; then
    cat "$log"
    echo "FAIL: Xvfb did not start"
    return 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$log.display")"
}

stop_display() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
  return 0
}

# private_home <folder>
# A home of the test's own below <folder>, so the program's documents folder,
# database and settings start empty and land in the scratch folder; Qt on xcb at
# scale 1 whatever the machine's session says.
private_home() {
  export HOME="$1/home" XDG_CONFIG_HOME="$1/home/.config" XDG_DATA_HOME="$1/home/.local/share"
  export XDG_CACHE_HOME="$1/home/.cache" XDG_RUNTIME_DIR="$1/runtime"
  mkdir -p "$HOME/Documents" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  export QT_QPA_PLATFORM=xcb
  unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING
}
