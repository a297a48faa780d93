#!/usr/bin/python3
"""What the host tests do to a window the way a user's desktop would.

  host_x11.py wait TITLE [SECONDS [PID]]
                                     waits for a shown top-level window with that
                                     title (of the process PID if given: several
                                     programs may show one); prints "ID X Y WIDTH HEIGHT"
  host_x11.py close ID               asks the window to close (WM_DELETE_WINDOW),
                                     as a window manager's close button does
"""
import sys
import time

from Xlib import X, display, error, protocol


def title_of(d, window):
    try:
        name = window.get_full_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"))
        if name is not None:
            return name.value.decode("utf-8", "replace")
        name = window.get_wm_name()
        return name.decode("latin-1") if isinstance(name, bytes) else name
    except error.XError:
        return None


def pid_of(d, window):
    try:
        pid = window.get_full_property(d.intern_atom("_NET_WM_PID"), X.AnyPropertyType)
        return pid.value[0] if pid is not None and len(pid.value) else None
    except error.XError:
        return None


def wait(title, seconds, pid=None):
    d = display.Display()
    root = d.screen().root
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for window in root.query_tree().children:
            try:
                if window.get_attributes().map_state != X.IsViewable or title_of(d, window) != title:
                    continue
                if pid is not None and pid_of(d, window) != pid:
                    continue
                geometry = window.get_geometry()
                origin = root.translate_coords(window, 0, 0)
            except error.XError:
                continue
            print(window.id, origin.x, origin.y, geometry.width, geometry.height)
            return 0
        time.sleep(0.2)
    print(f"no window titled {title!r} within {seconds} s", file=sys.stderr)
    return 1


def close(window_id):
    d = display.Display()
    window = d.create_resource_object("window", window_id)
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    d.sync()
    return 0


def main(argv):
    if len(argv) >= 2 and argv[0] == "wait":
        return wait(argv[1], float(argv[2]) if len(argv) > 2 else 30.0, int(argv[3]) if len(argv) > 3 else None)
    if len(argv) == 2 and argv[0] == "close":
        return close(int(argv[1]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
