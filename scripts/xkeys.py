"""The X server's keyboard through the XTest extension, as a player's: what scripts/bench-keys.py,
scripts/window-keys.py and scripts/bench-audio.py press keys with. Not run on its own."""
import ctypes
import re
import sys
import time


class XKeys:
    """The display in DISPLAY, with the pointer put over the screen's centre: without a window
    manager the keyboard follows the pointer, and the window under test is centred."""

    def __init__(self, who):
        self.x11 = x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xtst = xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
        x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_int)]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        x11.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x11.XFree.argtypes = [ctypes.c_void_p]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                           ctypes.c_ulong]
        xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                              ctypes.c_int, ctypes.c_ulong]
        self.who = who
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            sys.exit(f"{who}: cannot open the display")
        screen = x11.XDefaultScreen(self.display)
        xtst.XTestFakeMotionEvent(self.display, -1, x11.XDisplayWidth(self.display, screen) // 2,
                                  x11.XDisplayHeight(self.display, screen) // 2, 0)
        x11.XFlush(self.display)

    def code(self, key):
        """The keycode of a keysym, given as its number or its X name (F1, space, Right)."""
        keysym = self.x11.XStringToKeysym(key.encode()) if isinstance(key, str) else key
        if keysym == 0:
            sys.exit(f"{self.who}: no key named {key}")
        return self.x11.XKeysymToKeycode(self.display, keysym)

    def key(self, code, down):
        self.xtst.XTestFakeKeyEvent(self.display, code, 1 if down else 0, 0)
        self.x11.XFlush(self.display)

    def move(self, x, y):
        """Puts the pointer at (x, y) on the screen: without a window manager the keyboard goes
        to the window under it."""
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XFlush(self.display)

    def focus(self):
        """The window that has the keyboard focus."""
        window, revert = ctypes.c_ulong(0), ctypes.c_int(0)
        self.x11.XGetInputFocus(self.display, ctypes.byref(window), ctypes.byref(revert))
        return window.value

    def set_focus(self, window):
        """Gives the keyboard focus to `window`; 0 for no window at all."""
        self.x11.XSetInputFocus(self.display, window, 1, 0)
        self.x11.XFlush(self.display)

    def titles(self):
        """The names of the top-level windows (the window under test calls itself formation)."""
        x11 = self.x11
        root, parent = ctypes.c_ulong(0), ctypes.c_ulong(0)
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint(0)
        if not x11.XQueryTree(self.display, x11.XDefaultRootWindow(self.display), ctypes.byref(root),
                              ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count)):
            return []
        names = []
        XA_WM_NAME, ANY_TYPE = 39, 0
        for i in range(count.value):
            kind, size, items, after = ctypes.c_ulong(0), ctypes.c_int(0), ctypes.c_ulong(0), \
                ctypes.c_ulong(0)
            data = ctypes.c_void_p()
            # WM_NAME as whatever type it was set in (STRING or UTF8_STRING; the title is ASCII).
            if x11.XGetWindowProperty(self.display, children[i], XA_WM_NAME, 0, 1024, 0, ANY_TYPE,
                                      ctypes.byref(kind), ctypes.byref(size), ctypes.byref(items),
                                      ctypes.byref(after), ctypes.byref(data)) == 0 and data:
                if size.value == 8 and items.value:
                    names.append(ctypes.string_at(data, items.value).decode("utf-8", "replace"))
                x11.XFree(data)
        if children:
            x11.XFree(children)
        return names

    def title(self):
        """The window under test's title, or None while it has none."""
        return next((t for t in self.titles() if t.startswith("formation")), None)

    def wait_title(self, pattern, limit):
        """Waits until the window's title matches `pattern` (a regular expression; "" for any
        title: the window is there) and returns it; exits after `limit` seconds without."""
        end = time.monotonic() + limit
        last = None
        while True:
            last = self.title()
            if last is not None and re.search(pattern, last):
                return last
            if time.monotonic() > end:
                sys.exit(f"{self.who}: after {limit} s the window's title is {last!r}, "
                         f"not /{pattern}/")
            time.sleep(0.02)
