#!/usr/bin/env python3
"""Sending games to a real formation-board on 127.0.0.1 (SQLite in a temporary folder): from
`formation --submit`, and from the window ([board] url, F8 after a game) under Xvfb.

    submit_test.py --board build/formation-board --formation build/formation [--window]

--window runs the window's cases too: the test must then run under `xvfb-run -a`, and the keys
are pressed through XTest (scripts/xkeys.py). Every wait is for a state (a line said, a status
on the board) with a generous limit.
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
GOLDEN = os.path.join(ROOT, "tests", "golden")
ARGS = None
WAIT_S = 120


def wait_for(what, check, limit_s=WAIT_S):
    deadline = time.monotonic() + limit_s
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.02)


def get(url):
    with urllib.request.urlopen(url, timeout=WAIT_S) as answer:
        return json.loads(answer.read())


class SubmitTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="formation_submit_")
        cls.log = open(os.path.join(cls.folder, "board.log"), "w+")
        # One address sends every case here: no flood limit in the way.
        cls.board = subprocess.Popen(
            [ARGS.board, "serve", "--db", "sqlite:" + os.path.join(cls.folder, "board.db"),
             "--listen", "127.0.0.1:0", "--per-minute", "1000"],
            stdout=subprocess.PIPE, stderr=cls.log, text=True)
        line = cls.board.stdout.readline()
        if "listening on " not in line:
            cls.tearDownClass()
            raise AssertionError("the board did not start: " + line)
        cls.url = line.split("listening on ")[1].split()[0]
        # A game a player played at level 1: 225 points, the initials ACD.
        cls.played = os.path.join(cls.folder, "played.rec")
        subprocess.run([ARGS.formation, "--headless", "--input",
                        os.path.join(GOLDEN, "highscore.txt"), "--ticks", "12000", "--record",
                        cls.played], check=True, timeout=WAIT_S)

    @classmethod
    def tearDownClass(cls):
        if cls.board.poll() is None:
            cls.board.send_signal(signal.SIGTERM)
            cls.board.wait(timeout=WAIT_S)
        cls.board.stdout.close()
        cls.log.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def games_on_board(self):
        """How many games the board holds: the ids are given in order from 1."""
        count = 0
        while True:
            try:
                get(f"{self.url}/api/games/{count + 1}")
            except urllib.error.HTTPError:
                return count
            count += 1

    def settled(self, game_id):
        def look():
            game = get(f"{self.url}/api/games/{game_id}")
            return game if game["status"] != "queued" else None
        return wait_for(f"game {game_id} re-played", look)

    def submit(self, *options):
        return subprocess.run([ARGS.formation, "--submit", *options], capture_output=True,
                              text=True, timeout=WAIT_S)

    def queued_id(self, text):
        found = re.search(r"queued the game as (\d+)", text)
        self.assertIsNotNone(found, text)
        return int(found.group(1))

    def test_submit_sends_the_recording_and_prints_the_answer(self):
        path = self.played
        with open(path, "rb") as f:
            recording = f.read()
        # What the board keeps: the recording without its lines of comment, which name the file.
        self.assertTrue(recording.startswith(b"# formation --record"), recording[:80])
        sent = b"".join(l for l in recording.splitlines(keepends=True) if not l.startswith(b"#"))
        done = self.submit(path, "--board", self.url, "--game", "1")
        self.assertEqual(done.returncode, 0, done.stderr)
        game = self.settled(self.queued_id(done.stdout))
        self.assertEqual((game["status"], game["game"], game["score"], game["initials"]),
                         ("verified", 1, 225, "ACD"), game)
        with urllib.request.urlopen(f"{self.url}/api/games/{game['id']}/recording") as answer:
            self.assertEqual(answer.read(), sent)
        # The board's refusal, with its reason, on standard error: the same game again.
        again = self.submit(path, "--board", self.url + "/", "--game", "1")
        self.assertEqual(again.returncode, 1)
        self.assertIn("refused the game (409)", again.stderr)
        self.assertIn(f"as game {game['id']}", again.stderr)

    def test_refused_before_anything_is_sent(self):
        before = self.games_on_board()
        port = self.url.rsplit(":", 1)[1]
        cases = [
            # (the command line after --submit, what standard error says)
            ([self.played, "--board", f"http://example.com:{port}"], "plain http to another"),
            ([self.played, "--board", f"http://u:secret@127.0.0.1:{port}"], "user or a password"),
            ([self.played, "--board", f"ftp://127.0.0.1:{port}"], "not an https:// address"),
            ([self.played, "--board", f"{self.url}/?x=1"], "query or a fragment"),
            ([os.path.join(self.folder, "none.rec"), "--board", self.url], "does not exist"),
            ([self.played], "go together"),
            ([self.played, "--board", self.url, "--game", "0"], "games count from 1"),
            ([self.played, "--board", self.url, "--seed", "3"], "go together"),
        ]
        for options, said in cases:
            with self.subTest(options=options):
                done = self.submit(*options)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(said, done.stderr)
                self.assertEqual(done.stdout, "")
        self.assertEqual(self.games_on_board(), before)

    def test_an_unreachable_board_is_said(self):
        done = self.submit(self.played, "--board", "http://127.0.0.1:1")
        self.assertEqual(done.returncode, 1)
        self.assertIn("could not be reached", done.stderr)


class WindowSubmitTest(SubmitTest):
    """The window with a settings file of the test's own: the high-score game played by its
    script, F8 pressed once the window offers the game."""

    @classmethod
    def setUpClass(cls):
        if not ARGS.window:
            raise unittest.SkipTest("the window's cases run with --window, under xvfb-run")
        super().setUpClass()

    def window(self, settings, name):
        home = os.path.join(self.folder, name)
        for sub in ("config/formation", "data", "state"):
            os.makedirs(os.path.join(home, sub), exist_ok=True)
        with open(os.path.join(home, "config", "formation", "formation.toml"), "w") as f:
            f.write(settings)
        # Under the sanitizers, the system's D-Bus library (which SDL loads) keeps a buffer to the
        # end: a leak of the system's, not ours.
        suppressions = os.path.join(home, "lsan.supp")
        with open(suppressions, "w") as f:
            f.write("leak:libdbus-1.so\n")
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_STATE_HOME=os.path.join(home, "state"), SDL_AUDIODRIVER="dummy",
                   LSAN_OPTIONS="suppressions=" + suppressions)
        said = open(os.path.join(home, "said.txt"), "w+")
        # The game's entry is over by tick 10,000 (about 10 s); the run goes on long enough
        # after it for F8 and the answer, then ends by itself.
        process = subprocess.Popen([ARGS.formation, "--input",
                                    os.path.join(GOLDEN, "highscore.txt"), "--ticks", "30000"],
                                   stdout=said, stderr=said, env=env)

        def text():
            said.seek(0)
            return said.read()

        def close():
            return process.wait(timeout=WAIT_S)

        self.addCleanup(said.close)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        return text, close

    def press_f8(self):
        sys.path.insert(0, os.path.join(ROOT, "scripts"))
        from xkeys import XKeys
        keys = XKeys("submit_test")
        code = keys.code("F8")
        keys.key(code, True)
        time.sleep(0.08)
        keys.key(code, False)

    def test_f8_sends_the_game_just_played(self):
        text, close = self.window(f'[board]\nurl = "{self.url}"\n', "with_board")
        wait_for("the offer", lambda: "F8 sends this game (225 points)" in text())
        self.press_f8()
        said = wait_for("the board's answer",
                        lambda: re.search(r"queued the game as (\d+)", text()))
        game = self.settled(int(said.group(1)))
        self.assertEqual((game["status"], game["game"], game["score"], game["level"],
                          game["initials"]), ("verified", 1, 225, 1, "ACD"), game)
        # The run cut at the game's end, and nothing of the player's files: no comment lines.
        with urllib.request.urlopen(f"{self.url}/api/games/{game['id']}/recording") as answer:
            lines = answer.read().decode().splitlines()
        self.assertEqual([l for l in lines if l.startswith("#")], [])
        self.assertTrue(lines[-1].startswith("stop "), lines[-3:])
        self.assertLess(int(lines[-1].split()[1]), 30000)
        self.assertEqual(close(), 0, text())

    def test_without_a_board_nothing_is_sent(self):
        before = self.games_on_board()
        text, close = self.window("", "without_board")
        # The game is over and its entry done (the intro's random draws follow) before F8.
        wait_for("the game's end", lambda: os.path.exists(
            os.path.join(self.folder, "without_board", "data", "formation", "scores.json")))
        self.press_f8()
        wait_for("F8's answer", lambda: "no score board is set" in text())
        self.assertEqual(close(), 0, text())
        self.assertEqual(self.games_on_board(), before)

    # The command line's cases ran in the class above.
    test_submit_sends_the_recording_and_prints_the_answer = None
    test_refused_before_anything_is_sent = None
    test_an_unreachable_board_is_said = None


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--board", required=True)
    parser.add_argument("--formation", required=True)
    parser.add_argument("--window", action="store_true")
    ARGS, rest = parser.parse_known_args()
    program = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False)
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
