#!/usr/bin/env python3
"""Presses keys on an X display through the XTest extension, as a player would.

scripts/window-keys.py SECONDS:KEY ...: puts the pointer over the screen's centre (where the
window is), then at each time, counted from the start, taps KEY (an X keysym name: F1, F12,
space, Right). Each tap holds the key for 80 ms.
"""
import ctypes
import sys
import time


def main():
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
    x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                          ctypes.c_ulong]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("window-keys: cannot open the display")
    screen = x11.XDefaultScreen(display)
    # Without a window manager the keyboard follows the pointer: put it over the window.
    xtst.XTestFakeMotionEvent(display, -1, x11.XDisplayWidth(display, screen) // 2,
                              x11.XDisplayHeight(display, screen) // 2, 0)
    x11.XFlush(display)
    start = time.monotonic()
    for item in sys.argv[1:]:
        at, name = item.split(":", 1)
        keysym = x11.XStringToKeysym(name.encode())
        if keysym == 0:
            sys.exit(f"window-keys: no key named {name}")
        code = x11.XKeysymToKeycode(display, keysym)
        time.sleep(max(0.0, start + float(at) - time.monotonic()))
        xtst.XTestFakeKeyEvent(display, code, 1, 0)
        x11.XFlush(display)
        time.sleep(0.08)
        xtst.XTestFakeKeyEvent(display, code, 0, 0)
        x11.XFlush(display)


if __name__ == "__main__":
    main()
