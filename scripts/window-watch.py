#!/usr/bin/env python3
"""Drives scripts/window-watch's window: one step a line of argv[1], each waited for.

  title-has:TEXT       until the window's title holds TEXT
  title-lacks:TEXT     until a window's title is there without TEXT
  games-kept:N         until the scores file in $XDG_DATA_HOME holds N games
  key:NAME             taps the key (an X keysym name)
  watch-from:SECONDS   until the title shows a replay at SECONDS or later; fails if one shows
                       between 0:01 and then (the watch ran from power-on instead)
Every wait gives up after 90 s.
"""
import json
import os
import re
import subprocess
import sys
import time

from xkeys import XKeys

LIMIT_S = 90


def title():
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        m = re.search(r'"(formation[^"]*)"', line)
        if m:
            return m.group(1)
    return None


def wait(what, test):
    end = time.monotonic() + LIMIT_S
    while time.monotonic() < end:
        if test():
            return
        time.sleep(0.03)
    sys.exit(f"FAIL: waited in vain for {what}; the title: {title()!r}")


def games_kept():
    try:
        with open(os.path.join(os.environ["XDG_DATA_HOME"], "formation", "scores.json")) as f:
            return len(json.load(f).get("games", []))
    except (OSError, ValueError):
        return 0  # not written yet, or being replaced


def watch_from(seconds):
    def test():
        t = title()
        m = re.search(r"replay (\d+):(\d+) / ", t or "")
        if not m:
            return False
        at = int(m.group(1)) * 60 + int(m.group(2))
        if 1 <= at < seconds:
            sys.exit(f"FAIL: the watch went through {at} s before its game at {seconds} s: {t!r}")
        return at >= seconds
    wait(f"a replay from {seconds} s", test)


def main():
    x = None  # made once the window is there, which the pointer must be over
    for step in sys.argv[1].splitlines():
        kind, arg = step.split(":", 1)
        if kind == "title-has":
            wait(f"a title with {arg!r}", lambda: arg in (title() or ""))
        elif kind == "title-lacks":
            wait(f"a title without {arg!r}", lambda: title() is not None and arg not in title())
        elif kind == "games-kept":
            wait(f"{arg} games kept", lambda: games_kept() >= int(arg))
        elif kind == "key":
            x = x or XKeys("window-watch")
            code = x.code(arg)
            x.key(code, True)
            time.sleep(0.08)
            x.key(code, False)
        elif kind == "watch-from":
            watch_from(int(arg))
        else:
            sys.exit(f"FAIL: no step {kind!r}")


if __name__ == "__main__":
    main()
