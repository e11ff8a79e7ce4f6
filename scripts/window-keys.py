#!/usr/bin/env python3
"""Presses keys on an X display through the XTest extension, as a player would.

scripts/window-keys.py SECONDS:KEY ...: puts the pointer over the screen's centre (where the
window is), then at each time, counted from the start, taps KEY (an X keysym name: F1, F12,
space, Right). Each tap holds the key for 80 ms. KEY "focus-away" takes the keyboard focus from
every window, "focus-back" gives it back to the window that had it.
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
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_int)]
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
    had_focus = ctypes.c_ulong(0)
    for item in sys.argv[1:]:
        at, name = item.split(":", 1)
        if name in ("focus-away", "focus-back"):
            time.sleep(max(0.0, start + float(at) - time.monotonic()))
            if name == "focus-away":
                revert = ctypes.c_int(0)
                x11.XGetInputFocus(display, ctypes.byref(had_focus), ctypes.byref(revert))
                x11.XSetInputFocus(display, 0, 1, 0)  # to no window at all
            else:
                x11.XSetInputFocus(display, had_focus.value, 1, 0)
            x11.XFlush(display)
            continue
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
