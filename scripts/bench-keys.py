#!/usr/bin/env python3
"""Presses the arrow keys on an X display through the XTest extension, as a player would.

scripts/bench-keys.py START SECONDS: waits START seconds, then for SECONDS taps Left and Right in
turn (held 120 ms, one every 400 to 500 ms) into the window under the screen's centre.
scripts/bench-keys.py focus START: waits START seconds, presses Right, takes the keyboard focus
away from the window half a second later, and lets go of Right only after another 1.5 s.
"""
import ctypes
import random
import sys
import time

XK_LEFT, XK_RIGHT = 0xFF51, 0xFF53


def main():
    focus = sys.argv[1] == "focus"
    start = float(sys.argv[2] if focus else sys.argv[1])
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
    x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                          ctypes.c_ulong]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("bench-keys: cannot open the display")
    screen = x11.XDefaultScreen(display)
    # Without a window manager the keyboard follows the pointer: put it over the window.
    xtst.XTestFakeMotionEvent(display, -1, x11.XDisplayWidth(display, screen) // 2,
                              x11.XDisplayHeight(display, screen) // 2, 0)
    x11.XFlush(display)
    keys = [x11.XKeysymToKeycode(display, XK_LEFT), x11.XKeysymToKeycode(display, XK_RIGHT)]
    time.sleep(start)
    if focus:
        xtst.XTestFakeKeyEvent(display, keys[1], 1, 0)
        x11.XFlush(display)
        time.sleep(0.5)
        x11.XSetInputFocus(display, 0, 0, 0)  # to no window at all
        x11.XFlush(display)
        time.sleep(1.5)
        xtst.XTestFakeKeyEvent(display, keys[1], 0, 0)
        x11.XFlush(display)
        return
    end = time.monotonic() + float(sys.argv[2])
    pace = random.Random(1)
    turn = 0
    while time.monotonic() < end:
        key = keys[turn % 2]
        xtst.XTestFakeKeyEvent(display, key, 1, 0)
        x11.XFlush(display)
        time.sleep(0.12)
        xtst.XTestFakeKeyEvent(display, key, 0, 0)
        x11.XFlush(display)
        # A random pause on top, so that the presses fall at every point of the frame and of
        # the ship's step rather than at a few (400 ms is almost 24 frames exactly).
        time.sleep(0.28 + pace.uniform(0, 0.1))
        turn += 1


if __name__ == "__main__":
    main()
