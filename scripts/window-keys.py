#!/usr/bin/env python3
"""Presses keys on an X display through the XTest extension, as a player would.

scripts/window-keys.py SECONDS:KEY ...: puts the pointer over the screen's centre (where the
window is), then at each time, counted from the start, taps KEY (an X keysym name: F1, F12,
space, Right). Each tap holds the key for 80 ms. KEY "focus-away" takes the keyboard focus from
every window, "focus-back" gives it back to the window that had it.
"""
import sys
import time

from xkeys import XKeys


def main():
    x = XKeys("window-keys")
    start = time.monotonic()
    had_focus = 0
    for item in sys.argv[1:]:
        at, name = item.split(":", 1)
        if name in ("focus-away", "focus-back"):
            time.sleep(max(0.0, start + float(at) - time.monotonic()))
            if name == "focus-away":
                had_focus = x.focus()
                x.set_focus(0)  # to no window at all
            else:
                x.set_focus(had_focus)
            continue
        code = x.code(name)
        time.sleep(max(0.0, start + float(at) - time.monotonic()))
        x.key(code, True)
        time.sleep(0.08)
        x.key(code, False)


if __name__ == "__main__":
    main()
