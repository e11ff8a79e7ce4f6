#!/usr/bin/env python3
"""Presses keys on an X display through the XTest extension, as a player would.

scripts/window-keys.py ITEM ...: waits (up to a minute) for the window under test, puts the
pointer over the screen's centre (where the window is), then takes the items in turn:
  SECONDS:KEY    at SECONDS, counted from the window's appearance or the last title waited for,
                 taps KEY (an X keysym name: F1, F12, space, Right), held for 80 ms. KEY
                 "focus-away" takes the keyboard focus from every window, "focus-back" gives it
                 back to the window that had it.
  ?LIMIT:REGEX   waits until the window's title matches REGEX and prints it ("title: ..."); fails
                 after LIMIT seconds without. The clock starts over there.
Waiting for states rather than for fixed times keeps a slow machine from sending a key before
the window can take it.
"""
import sys
import time

from xkeys import XKeys

WINDOW_LIMIT = 60


def main():
    x = XKeys("window-keys")
    x.wait_title("", WINDOW_LIMIT)
    start = time.monotonic()
    had_focus = 0
    for item in sys.argv[1:]:
        at, name = item.split(":", 1)
        if at.startswith("?"):
            print(f"title: {x.wait_title(name, float(at[1:]))}", flush=True)
            start = time.monotonic()
            continue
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
