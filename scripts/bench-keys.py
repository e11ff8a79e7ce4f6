#!/usr/bin/env python3
"""Presses the arrow keys on an X display through the XTest extension, as a player would.

scripts/bench-keys.py START SECONDS: waits for the window under test (up to a minute), then START
seconds more, then for SECONDS taps Left and Right in turn (held 120 ms, one every 400 to 500 ms)
into the window under the screen's centre.
scripts/bench-keys.py focus START: waits for the window, then START seconds, presses Right, takes
the keyboard focus away from the window half a second later, and lets go of Right only after
another 1.5 s.
"""
import random
import sys
import time

from xkeys import XKeys

XK_LEFT, XK_RIGHT = 0xFF51, 0xFF53


def main():
    focus = sys.argv[1] == "focus"
    start = float(sys.argv[2] if focus else sys.argv[1])
    x = XKeys("bench-keys")
    keys = [x.code(XK_LEFT), x.code(XK_RIGHT)]
    x.wait_title("", 60)  # a slow machine opens the window late: its time counts from there
    time.sleep(start)
    if focus:
        x.key(keys[1], True)
        time.sleep(0.5)
        x.set_focus(0)  # to no window at all
        time.sleep(1.5)
        x.key(keys[1], False)
        return
    end = time.monotonic() + float(sys.argv[2])
    pace = random.Random(1)
    turn = 0
    while time.monotonic() < end:
        key = keys[turn % 2]
        x.key(key, True)
        time.sleep(0.12)
        x.key(key, False)
        # A random pause on top, so that the presses fall at every point of the frame and of
        # the ship's step rather than at a few (400 ms is almost 24 frames exactly).
        time.sleep(0.28 + pace.uniform(0, 0.1))
        turn += 1


if __name__ == "__main__":
    main()
