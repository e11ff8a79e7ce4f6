#!/usr/bin/env python3
"""The window as a player from the desktop meets it, on an X server of its own (run under
xvfb-run; scripts/test does, at 1280 x 720):

scripts/window-desktop.py PART BINARY FOLDER

  fit     with a real window manager (openbox), the window and its frame inside the screen, and
          the window's icon
  panel   the same with a 40-pixel panel (a dock window) at the top: the frame under it
  box     a bad settings file, not started from a terminal, opens a message box saying so
  integer-window, integer-full
          --scaling integer in the window or full screen: a shape within 7 % of 4:3, whole
          pixels where they keep it, sharp scaling (and saying so) where they cannot
  osd     the on-screen display: the F1 hint, the volume bar on F10 and the game's pause drawn
          in the window's pixels, never in the exact --screenshot

Every wait is for a state (a window, a title, a property), with a generous limit.
"""
import ctypes
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xkeys import XKeys  # noqa: E402
from xpicture import XDisplay, read_png, scaled_nearest  # noqa: E402

LIMIT_S = 60


def fail(message):
    sys.exit(f"FAIL: {message}")


def wait_for(what, check, limit=LIMIT_S):
    """check()'s first true value, asked every 50 ms; fails after `limit` seconds."""
    until = time.monotonic() + limit
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > until:
            fail(f"no {what} after {limit} s")
        time.sleep(0.05)


def xprop(*args):
    return subprocess.run(["xprop", *args], capture_output=True, text=True).stdout


def numbers(text):
    """The numbers of an xprop answer, '_NET_WORKAREA(CARDINAL) = 0, 40, 1280, 680'."""
    if "=" not in text:
        return []
    return [int(v) for v in text.split("=", 1)[1].replace(",", " ").split() if v.isdigit()]


def window_named(name):
    """The id of a window whose name is `name` (or starts with it and " - "), else None."""
    out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in out.splitlines():
        parts = line.split(None, 1)
        if len(parts) == 2 and (f'"{name}"' in parts[1] or f'"{name} - ' in parts[1]):
            return int(parts[0], 16)
    return None


def start_window_manager(folder):
    said = open(os.path.join(folder, "openbox.txt"), "w")
    wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=said, stderr=subprocess.STDOUT)

    def running():
        if wm.poll() is not None:
            fail(f"openbox ended ({wm.returncode}): {open(said.name).read()}")
        return "window id #" in xprop("-root", "_NET_SUPPORTING_WM_CHECK")
    wait_for("window manager", running)
    return wm


def start_panel(height):
    """A dock window across the top of the screen that keeps `height` pixels for itself, as a
    desktop's panel does; it lives as long as this process."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
        [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_void_p,
                                    ctypes.c_int]
    x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    width = int(subprocess.run(["xwininfo", "-root"], capture_output=True, text=True)
                .stdout.split("Width:")[1].split()[0])
    panel = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 0, 0, width,
                                    height, 0, 0, 0x404040)

    def atom(name):
        return x11.XInternAtom(display, name.encode(), 0)

    dock = (ctypes.c_ulong * 1)(atom("_NET_WM_WINDOW_TYPE_DOCK"))
    x11.XChangeProperty(display, panel, atom("_NET_WM_WINDOW_TYPE"), atom("ATOM"), 32, 0,
                        dock, 1)
    strut = (ctypes.c_ulong * 12)(0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0)
    x11.XChangeProperty(display, panel, atom("_NET_WM_STRUT_PARTIAL"), atom("CARDINAL"), 32, 0,
                        strut, 12)
    x11.XChangeProperty(display, panel, atom("_NET_WM_STRUT"), atom("CARDINAL"), 32, 0,
                        strut, 4)
    x11.XUnmapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XMapWindow(display, panel)
    x11.XFlush(display)
    # A window mapped while the window manager was still starting may stay unmanaged, its strut
    # unseen: mapped again (a request the manager takes) until the work area shows it.
    asked = [time.monotonic()]

    def kept():
        if numbers(xprop("-root", "_NET_WORKAREA"))[1:2] == [height]:
            return True
        if time.monotonic() - asked[0] > 2:
            x11.XUnmapWindow(display, panel)
            x11.XMapWindow(display, panel)
            x11.XFlush(display)
            asked[0] = time.monotonic()
        return False
    wait_for("panel's strip kept by the window manager", kept)
    return display


def game_environment(folder):
    """The window's settings and scores in folders of the test's own, never the user's."""
    env = dict(os.environ, SDL_AUDIODRIVER="dummy",
               XDG_CONFIG_HOME=os.path.join(folder, "config"),
               XDG_DATA_HOME=os.path.join(folder, "data"),
               XDG_STATE_HOME=os.path.join(folder, "state"))
    return env


def start_game(binary, folder, *args, name="game"):
    log = open(os.path.join(folder, f"{name}.txt"), "w")
    # Not from a terminal: no standard stream is one, as from the desktop's menu.
    return subprocess.Popen([binary, *args], stdin=subprocess.DEVNULL, stdout=log,
                            stderr=subprocess.STDOUT, env=game_environment(folder)), log.name


def framed_geometry(window):
    """The window's inside on the screen, and its frame's (left, right, top, bottom)."""
    info = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True,
                          text=True).stdout
    field = {k.strip(): v.strip() for k, v in
             (line.split(":", 1) for line in info.splitlines() if ":" in line)}
    inside = (int(field["Absolute upper-left X"]), int(field["Absolute upper-left Y"]),
              int(field["Width"]), int(field["Height"]))
    extents = numbers(xprop("-id", str(window), "_NET_FRAME_EXTENTS"))
    return inside, extents


def check_fits(binary, folder, panel_height):
    screen = numbers(xprop("-root", "_NET_WORKAREA")) or [0, 0, 1280, 720]
    game, log = start_game(binary, folder, "--no-scores", "--ticks", "100000")
    window = wait_for("game window", lambda: window_named("formation"))
    wait_for("frame", lambda: len(framed_geometry(window)[1]) == 4 and
             any(framed_geometry(window)[1]))

    # Settled: the same place twice, 300 ms apart.
    def settled():
        first = framed_geometry(window)
        time.sleep(0.3)
        return first if first == framed_geometry(window) else None
    (x, y, width, height), (left, right, top, bottom) = wait_for("settled window", settled)
    icon = numbers(xprop("-id", str(window), "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"))
    if icon[:2] != [64, 64] or len(icon) != 2 + 64 * 64 or not any(icon[2:]):
        fail(f"the window has no 64 x 64 icon: {icon[:4]}")
    game.terminate()
    game.wait()
    area_x, area_y, area_width, area_height = screen[:4]
    print(f"work area {area_width} x {area_height} at +{area_x}+{area_y}; window {width} x "
          f"{height} at +{x}+{y}, frame {left} {right} {top} {bottom}")
    if area_y != panel_height:
        fail(f"the work area starts at {area_y}, not under the {panel_height}-pixel panel")
    if not (x - left >= area_x and y - top >= area_y and x + width + right <= area_x + area_width
            and y + height + bottom <= area_y + area_height):
        fail("the window's frame is not inside the work area")
    if abs(width * 3 - height * 4) > 4:
        fail(f"the window is {width} x {height}, not 4:3")
    said = open(log).read()
    if "does not fit" not in said:
        fail(f"a 960 x 720 window on a {area_width} x {area_height} area said nothing:\n{said}")


def check_box(binary, folder):
    config = os.path.join(folder, "config", "formation")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "formation.toml"), "w") as f:
        f.write("[window]\nscale = 17\n")
    game, log = start_game(binary, folder, "--no-scores", name="box")
    box = wait_for("message box", lambda: window_named("formation") or game.poll() is not None)
    if game.poll() is not None:
        fail(f"the program ended ({game.returncode}) without a box:\n{open(log).read()}")
    x, y, width, height = XDisplay().geometry(box)
    if width > 960 or height > 400:
        fail(f"the window that opened ({width} x {height}) is no message box")
    keys = XKeys("window-desktop")
    keys.move(x + width // 2, y + height // 2)
    code = keys.code("Return")
    keys.key(code, True)
    keys.key(code, False)
    status = wait_for("end after the box", lambda: game.poll() is not None and [game.returncode])
    said = open(log).read()
    if status != [2] or "formation.toml:2: [window] scale is 17" not in said:
        fail(f"the bad settings file ended with {status}:\n{said}")
    print(f"a message box, {width} x {height}, said: {said.strip()}")


def check_osd(binary, folder):
    # At the monitor question nothing moves, so that the window's pixels change only for the
    # display. Then a game, paused by the game's own key at its end: the run stops paused.
    script = os.path.join(folder, "pause-keys.txt")
    with open(script, "w") as f:
        f.write("300 tap y\n1500 tap Space\n3000 tap Space\n4500 tap Enter\n9000 tap ScrollLock\n")
    exact = os.path.join(folder, "paused-window.png")
    game, log = start_game(binary, folder, "--no-scores", name="osd")
    window = wait_for("game window", lambda: window_named("formation"))
    screen = XDisplay()

    def lit(picture, x0, y0, x1, y1):
        return any(picture.at(x, y) for y in range(y0, y1) for x in range(x0, x1))

    def hint_and_question():
        p = screen.picture(window)
        w, h = p.width, p.height
        shown = lit(p, 0, 0, w // 3, h // 8) and lit(p, 0, h * 3 // 8, w, h * 5 // 8)
        return p if shown else None
    hint = wait_for("the F1 hint over the monitor question", hint_and_question)

    def still():
        first = screen.picture(window)
        time.sleep(0.5)
        second = screen.picture(window)
        return second if first.pixels == second.pixels and first.differing(hint) else None
    quiet = wait_for("the hint gone", still)
    top_left = hint.differing(quiet)
    if top_left is None or top_left[2] > quiet.width // 2 or top_left[3] > quiet.height // 4:
        fail(f"the F1 hint did not show at the top left: {top_left}")
    keys = XKeys("window-desktop")
    keys.move(hint.width // 2, hint.height // 2)
    code = keys.code("F10")
    keys.key(code, True)
    keys.key(code, False)
    volume = wait_for("volume bar", lambda: screen.picture(window).differing(quiet))
    if volume[1] < quiet.height // 2:
        fail(f"the volume bar is not at the bottom: {volume}")
    game.terminate()
    game.wait()

    game, log = start_game(binary, folder, "--no-scores", "--scaling", "nearest", "--input",
                           script, "--ticks", "12000", "--screenshot", exact, name="osd-paused")
    window = wait_for("game window", lambda: window_named("formation"))
    wait_for("pause in the title", lambda: "paused" in xprop("-id", str(window), "WM_NAME"))
    time.sleep(0.1)  # the title is set just before the frame that draws the pause
    paused = screen.picture(window)
    game.wait()
    headless = os.path.join(folder, "paused-headless.png")
    subprocess.run([binary, "--headless", "--input", script, "--ticks", "12000", "--screenshot",
                    headless], check=True, env=game_environment(folder))
    if open(exact, "rb").read() != open(headless, "rb").read():
        fail("the window's --screenshot differs from the headless one: the display reached it")
    # The window shows the exact picture scaled, and differs from it only in the middle, where
    # the pause's line stands.
    width, height = paused.width, paused.height
    shown = min(width, height * 4 // 3)
    where = ((width - shown) // 2, (height - shown * 3 // 4) // 2, shown, shown * 3 // 4)
    expected = scaled_nearest(read_png(exact), width, height, where)
    box = paused.differing(expected)
    if box is None:
        fail("the paused window shows no pause line")
    x0, y0, x1, y1 = box
    if not (x0 > width // 8 and x1 < width * 7 // 8 and y0 > height // 3 and y1 < height * 2 // 3):
        fail(f"the window differs from the exact picture outside the pause line: {box}")
    print(f"hint at {top_left}, volume bar at {volume}; the pause line at {box}, and the exact "
          f"screenshot as headless")


def check_integer(binary, folder, fullscreen):
    """--scaling integer in a game (its blue background shows the picture's rectangle): the
    shape within 7 % of 4:3, whole pixels where they keep it, and said where they cannot."""
    script = os.path.join(folder, "game-keys.txt")
    with open(script, "w") as f:
        f.write("300 tap y\n1500 tap Space\n3000 tap Space\n4500 tap Enter\n")
    args = ["--no-scores", "--scaling", "integer", "--input", script, "--ticks", "100000"]
    game, log = start_game(binary, folder, *args, *(["--fullscreen"] if fullscreen else []),
                           name="integer")
    window = wait_for("game window", lambda: window_named("formation"))
    wait_for("the game", lambda: "level" in xprop("-id", str(window), "WM_NAME"))
    screen = XDisplay()

    def picture_rect():
        p = screen.picture(window)
        x0, y0 = p.width // 2, p.height // 2  # the background at the middle's left edge
        row = [p.at(x, y0) for x in range(p.width)]
        column = [p.at(x0, y) for y in range(p.height)]
        blue = row[row.index(next(v for v in row if v != 0))] if any(row) else 0
        if blue == 0 or (blue & 0xFF) < 0x80 or (blue >> 16) > 0x40:
            return None
        xs = [x for x, v in enumerate(row) if v != 0]
        ys = [y for y, v in enumerate(column) if v != 0]
        # In play nothing in the picture is black: one unbroken run across and down.
        if len(xs) != xs[-1] + 1 - xs[0] or len(ys) != ys[-1] + 1 - ys[0]:
            return None
        return p.width, p.height, xs[0], ys[0], len(xs), len(ys)

    def settled():
        first = picture_rect()
        time.sleep(0.3)
        return first if first and first == picture_rect() else None
    width, height, x, y, w, h = wait_for("the picture's blue background", settled)
    game.terminate()
    game.wait()
    said = open(log).read()
    shape = w * 3 / (h * 4)
    whole = w % 320 == 0 and h % 200 == 0
    print(f"integer scaling in {width} x {height}: the picture {w} x {h} at +{x}+{y}, "
          f"{abs(shape - 1) * 100:.1f} % off 4:3, {'whole pixels' if whole else 'sharp'}")
    if abs(shape - 1) > 0.07:
        fail(f"a shape {abs(shape - 1) * 100:.0f} % off 4:3")
    if not whole and "integer scaling: no whole pixels near 4:3" not in said:
        fail(f"integer scaling fell back without saying so:\n{said}")
    return w, h


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    part, binary, folder = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    os.makedirs(folder, exist_ok=True)
    if part == "fit":
        wm = start_window_manager(folder)
        check_fits(binary, folder, 0)
    elif part == "panel":
        wm = start_window_manager(folder)
        start_panel(40)
        check_fits(binary, folder, 40)
    elif part == "box":
        wm = start_window_manager(folder)
        check_box(binary, folder)
    elif part in ("integer-window", "integer-full"):
        wm = start_window_manager(folder)
        check_integer(binary, folder, part == "integer-full")
    elif part == "osd":
        wm = None
        check_osd(binary, folder)
    else:
        sys.exit(__doc__)
    if wm is not None:
        wm.terminate()
        wm.wait()


if __name__ == "__main__":
    main()
