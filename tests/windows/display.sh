# Sourced by the Windows tests: an Xvfb display of their own (wine's desktop is
# the whole screen), in DISPLAY, ended when the test's shell exits.
# Usage: start_display <log file>
start_display() {
  local display
  for display in $(seq 140 180); do
    [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
  done
  Xvfb ":$display" -screen 0 2200x1400x24 -nolisten tcp >"$1" 2>&1 &
  XVFB_PID=$!
  trap 'kill $XVFB_PID 2>/dev/null || true' EXIT
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  export DISPLAY=":$display"
}
