#!/usr/bin/env python3
"""formation-board end to end: the real server on 127.0.0.1, real recordings made by the
headless runner, and the database it is given: a SQLite file, or a throwaway PostgreSQL cluster
that this test starts (initdb into a temporary folder, a private port) and stops at the end,
pass or fail.

    board_test.py --board build/formation-board --formation build/formation --backend sqlite
    board_test.py ... --backend postgresql   (skips, saying why, where initdb is absent)

Every wait is for a state (a line printed, a status in the database) with a generous limit.
"""
import argparse
import concurrent.futures
import glob
import json
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN = os.path.join(HERE, "..", "golden")
ARGS = None
WAIT_S = 120  # the limit of any wait for a state


def wait_for(what, check, limit_s=WAIT_S):
    deadline = time.monotonic() + limit_s
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.02)


class Cluster:
    """A PostgreSQL cluster of the test's own, run as an unprivileged user when we are root
    (initdb refuses root), in a folder that user owns."""

    def __init__(self, folder):
        candidates = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
        self.bin = os.path.dirname(candidates[-1])
        self.folder = folder
        self.data = os.path.join(folder, "data")
        self.port = free_port()
        self.prefix = []
        if os.geteuid() == 0:
            user = pwd.getpwnam("nobody")
            os.chown(folder, user.pw_uid, user.pw_gid)
            self.prefix = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}",
                           "--clear-groups", "--"]
        self.started = False

    def run(self, tool, *args):
        done = subprocess.run(self.prefix + [os.path.join(self.bin, tool), *args],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                              cwd=self.folder, timeout=WAIT_S)
        if done.returncode != 0:
            raise AssertionError(f"{tool} failed: {done.stderr}")

    def start(self):
        self.run("initdb", "-D", self.data, "-U", "board", "-A", "trust", "--no-sync")
        self.started = True
        # The free port may be taken by someone else before the server binds it: another try
        # on another port.
        for attempt in range(3):
            try:
                self.run("pg_ctl", "-D", self.data, "-l", os.path.join(self.folder, "log"), "-w",
                         "-t", str(WAIT_S), "-o",
                         f"-p {self.port} -k {self.folder} -c listen_addresses=127.0.0.1 "
                         "-c fsync=off -c max_connections=300", "start")
                return
            except AssertionError:
                if attempt == 2:
                    raise
                self.port = free_port()

    def restart(self):
        self.run("pg_ctl", "-D", self.data, "-m", "fast", "-w", "-t", str(WAIT_S), "restart")

    def database(self, name):
        self.run("createdb", "-h", "127.0.0.1", "-p", str(self.port), "-U", "board", name)
        return f"postgresql://board@127.0.0.1:{self.port}/{name}"

    def stop(self):
        if self.started:
            subprocess.run(self.prefix + [os.path.join(self.bin, "pg_ctl"), "-D", self.data,
                                          "-m", "immediate", "-w", "stop"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=self.folder,
                           timeout=WAIT_S)
            self.started = False


def copy(recording, n):
    """The recording with a comment of its own in front: the same game, sent as another
    submission (the board takes a byte-for-byte copy once)."""
    return f"# copy {n}\n".encode() + recording


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Board:
    """One `formation-board serve`, on any free port of 127.0.0.1."""

    def __init__(self, db, *options):
        # Its complaints go to a file, which a failure prints: a pipe nobody reads could fill
        # and stop the server.
        self.log = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen(
            [ARGS.board, "serve", "--db", db, "--listen", "127.0.0.1:0", *options],
            stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.process.stdout.readline()
        if "listening on " not in line:
            self.process.kill()
            self.process.wait()
            raise AssertionError("the board did not start: " + line + self.complaints())
        self.url = line.split("listening on ")[1].split()[0]

    def complaints(self):
        self.log.seek(0)
        return self.log.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=WAIT_S)
        self.process.stdout.close()
        self.log.close()

    def request(self, method, path, body=None, address=None):
        request = urllib.request.Request(self.url + path, data=body, method=method)
        if address:
            request.add_header("X-Forwarded-For", address)
        try:
            with urllib.request.urlopen(request, timeout=WAIT_S) as answer:
                return answer.status, answer.read()
        except urllib.error.HTTPError as error:
            return error.code, error.read()

    def json(self, method, path, body=None, address=None):
        status, data = self.request(method, path, body, address)
        return status, json.loads(data)

    def submit(self, recording, query="", address="10.0.0.1"):
        return self.json("POST", "/api/games" + query, recording, address)

    def settled(self, game_id):
        """The game once it is no longer queued."""
        def look():
            _, game = self.json("GET", f"/api/games/{game_id}")
            return game if game["status"] != "queued" else None
        return wait_for(f"game {game_id} to be re-played", look)


class BoardTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="formation_board_")
        cls.cluster = None
        cls.board = None
        cls.processes = []
        try:
            cls.set_up()
        except BaseException:
            cls.tearDownClass()  # unittest does not, when this fails
            raise

    @classmethod
    def set_up(cls):
        if ARGS.backend == "postgresql":
            os.chmod(cls.folder, 0o711)  # the cluster's user passes through to its own folder
            os.mkdir(os.path.join(cls.folder, "pg"))
            cls.cluster = Cluster(os.path.join(cls.folder, "pg"))
            cls.cluster.start()
        cls.databases = 0
        # A game a player played at level 1, scoring 225 and typing ACD; the same keys left to
        # run on through the attract cycle's demos, long enough that its re-play takes a while;
        # and a recording of demo games only.
        cls.played = cls.record("highscore.txt", 12000)
        cls.played_long = cls.record("highscore.txt", 4500000)
        cls.demo = cls.record("demo.txt", 72000)
        # What the long re-play costs on this machine and build, so that the limits the tests
        # set are a fixed multiple of it, never a figure of one machine.
        start = time.monotonic()
        subprocess.run([ARGS.board, "check"], input=cls.played_long, check=True,
                       stdout=subprocess.DEVNULL, timeout=WAIT_S)
        cls.long_replay_s = time.monotonic() - start
        start = time.monotonic()
        subprocess.run([ARGS.board, "check"], input=cls.played, check=True,
                       stdout=subprocess.DEVNULL, timeout=WAIT_S)
        cls.short_replay_s = time.monotonic() - start
        # The shared server: the client's address from X-Forwarded-For, so that each case
        # speaks from an address of its own.
        cls.board = Board(cls.new_db(), "--trust-proxy", "--per-minute", "5", "--workers", "4",
                          "--max-bytes", "65536", "--max-ticks", "200000")

    @classmethod
    def tearDownClass(cls):
        if cls.board:
            cls.board.stop()
        for process in cls.processes:
            if process.poll() is None:
                process.kill()
                process.wait()
        if cls.cluster:
            cls.cluster.stop()
        shutil.rmtree(cls.folder, ignore_errors=True)

    @classmethod
    def record(cls, script, ticks):
        path = os.path.join(cls.folder, f"{script}.{ticks}.rec")
        subprocess.run([ARGS.formation, "--headless", "--input", os.path.join(GOLDEN, script),
                        "--ticks", str(ticks), "--record", path], check=True, timeout=WAIT_S)
        with open(path, "rb") as f:
            return f.read()

    @classmethod
    def new_db(cls):
        cls.databases += 1
        name = f"board{cls.databases}"
        if cls.cluster:
            return cls.cluster.database(name)
        return "sqlite:" + os.path.join(cls.folder, name + ".db")

    def verifier(self, db, *options):
        process = subprocess.Popen([ARGS.board, "verify", "--db", db, *options],
                                   stdout=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def test_a_played_game_counts_with_the_replayed_score(self):
        status, answer = self.board.submit(self.played, address="10.1.0.1")
        self.assertEqual(status, 202, answer)
        game = self.board.settled(answer["id"])
        self.assertEqual((game["status"], game["score"], game["level"], game["initials"]),
                         ("verified", 225, 1, "ACD"), game)
        _, board = self.board.json("GET", "/api/board?level=1&limit=100")
        self.assertIn(answer["id"], [e["id"] for e in board["entries"]])
        status, body = self.board.request("GET", f"/api/games/{answer['id']}/recording")
        self.assertEqual((status, body), (200, self.played))

    def test_refusals_say_why(self):
        lines = self.played.decode().splitlines(keepends=True)
        # The ship no longer fires: fewer points than the 225 the client still claims.
        no_fire = "".join(l for l in lines if "Space" not in l.split("#")[0]).encode()
        digest = next(l for l in lines if l.startswith("recording ")).split()[4]
        foreign = self.played.replace(digest.encode(), b"0123456789abcdef", 1)
        cut = "".join(lines[:-1]).encode()  # the stop line is gone
        cut_in_line = self.played[:len(self.played) - len(lines[-1]) - 3]
        oversized = self.played.replace(b"seed", b"#" * 70000 + b"\nseed", 1)
        too_long = self.played.replace(b"stop 12000", b"stop 300000")
        # (body, query, HTTP status, a part of the answer's error, or of the re-play's reason)
        cases = [
            (no_fire, "?score=225", 202, "points, not the 225 claimed"),
            (foreign, "", 422, "course 0123456789abcdef"),
            (cut, "", 400, "no stop line"),
            (cut_in_line, "", 400, "does not read"),
            (oversized, "", 413, "bytes"),
            (too_long, "", 413, "300000 ticks"),
            (self.demo, "", 202, "no game a player played"),
            (self.demo, "?game=1", 202, "game 1 is a demo game"),
            (self.played, "?game=2", 202, "no game 2"),
            (b"seed 4\n5 tap y\n", "", 400, "not a recording"),
            (self.played, "?score=many", 400, "?score="),
        ]
        for n, (body, query, status, says) in enumerate(cases):
            with self.subTest(case=n, says=says):
                got, answer = self.board.submit(body, query, address=f"10.2.0.{n}")
                self.assertEqual(got, status, answer)
                if status != 202:
                    self.assertIn(says, answer["error"])
                    continue
                game = self.board.settled(answer["id"])
                self.assertEqual(game["status"], "refused", game)
                self.assertIn(says, game["reason"])
                self.assertIsNone(game["score"])
        # The edited game, claiming nothing, counts with what it re-plays to.
        _, answer = self.board.submit(copy(no_fire, "unclaimed"), address="10.2.1.1")
        game = self.board.settled(answer["id"])
        self.assertEqual(game["status"], "verified")
        self.assertLess(game["score"], 225)

    def test_a_flood_from_one_address_is_refused(self):
        answers = [self.board.submit(copy(self.played, f"flood {n}"), address="10.3.0.1")
                   for n in range(7)]
        self.assertEqual([s for s, _ in answers], [202] * 5 + [429] * 2)
        self.assertIn("in the last minute", answers[-1][1]["error"])
        # Another address is not held back by it.
        self.assertEqual(self.board.submit(copy(self.played, "flood 7"), address="10.3.0.2")[0],
                         202)

    def test_a_copy_sent_again_is_the_first_one(self):
        first = self.board.submit(copy(self.played, "again"), address="10.5.0.1")
        again = self.board.submit(copy(self.played, "again"), address="10.5.0.2")
        self.assertEqual(first[0], 202)
        self.assertEqual(again[0], 409, again)
        self.assertEqual(again[1]["id"], first[1]["id"])
        self.assertIn(f"as game {first[1]['id']}", again[1]["error"])
        # Another game of the same recording is another submission.
        other = self.board.submit(copy(self.played, "again"), "?game=1", address="10.5.0.3")
        self.assertEqual(other[0], 202, other)

    def test_a_hundred_at_once_lose_nothing(self):
        # Each from an address of its own; every other one claims its score, the rest claim
        # nothing, and every tenth is a demo: all must settle, each as it should.
        def submit(n):
            body = self.demo if n % 10 == 9 else self.played
            query = "?score=225" if n % 2 == 0 and n % 10 != 9 else ""
            return n, self.board.submit(copy(body, f"hundred {n}"), query,
                                        address=f"10.4.{n // 100}.{n % 100}")

        with concurrent.futures.ThreadPoolExecutor(max_workers=100) as pool:
            results = list(pool.map(submit, range(100)))
        self.assertEqual([status for _, (status, _) in results], [202] * 100)
        ids = [answer["id"] for _, (_, answer) in results]
        self.assertEqual(len(set(ids)), 100)
        for n, (_, answer) in results:
            game = self.board.settled(answer["id"])
            expected = "refused" if n % 10 == 9 else "verified"
            self.assertEqual(game["status"], expected, game)
        entries = []
        while True:
            _, page = self.board.json("GET", f"/api/board?level=1&offset={len(entries)}&limit=37")
            entries += page["entries"]
            if len(page["entries"]) < 37:
                break
        on_board = {e["id"] for e in entries}
        self.assertTrue({i for (n, _), i in zip(results, ids) if n % 10 != 9} <= on_board)
        self.assertEqual(len(on_board), len(entries))  # no entry twice across the pages
        self.assertEqual([e["rank"] for e in entries], list(range(1, len(entries) + 1)))
        order = [(-e["score"], e["id"]) for e in entries]
        self.assertEqual(order, sorted(order))

    def test_a_job_whose_worker_was_killed_is_finished_by_another(self):
        db = self.new_db()
        queue = Board(db, "--workers", "0")
        limit = f"{max(2.5, 5 * self.long_replay_s):.1f}"
        lease = f"{float(limit) + 1:.1f}"
        try:
            # Caught holding the job: stopped while it re-plays, then killed. The re-play takes
            # well over half a second here, many times a look; should a worker finish first,
            # another is tried with a new job, a few times.
            for attempt in range(5):
                _, answer = queue.submit(copy(self.played_long, attempt))
                game_id = answer["id"]
                worker = self.verifier(db, "--workers", "1", "--lease-seconds", lease,
                                       "--verify-seconds", limit)
                wait_for("the worker to take the job",
                         lambda: queue.json("GET", f"/api/games/{game_id}")[1]["attempts"] == 1)
                worker.send_signal(signal.SIGSTOP)
                held = queue.json("GET", f"/api/games/{game_id}")[1]["status"] == "queued"
                worker.kill()
                worker.wait()
                if held:
                    break
            self.assertTrue(held, "no worker was caught holding its job")
            other = self.verifier(db, "--until-empty", "--lease-seconds", lease,
                                  "--verify-seconds", limit)
            other.wait(timeout=WAIT_S)
            game = queue.settled(game_id)
            self.assertEqual((game["status"], game["score"], game["attempts"]),
                             ("verified", 225, 2), game)
        finally:
            queue.stop()

    def test_the_database_restarted_under_the_board(self):
        if not self.cluster:
            self.skipTest("a PostgreSQL server restart")
        _, before = self.board.submit(copy(self.played, "before restart"), address="10.6.0.1")
        self.assertEqual(self.board.settled(before["id"])["status"], "verified")
        self.cluster.restart()
        # The pooled connections and the workers' own are made again as they are next used.
        status, after = self.board.submit(copy(self.played, "after restart"), address="10.6.0.1")
        self.assertEqual(status, 202, after)
        self.assertEqual(self.board.settled(after["id"])["status"], "verified")

    def test_a_restart_keeps_the_queued_jobs(self):
        db = self.new_db()
        first = Board(db, "--workers", "0")
        ids = [first.submit(copy(self.played, n))[1]["id"] for n in range(3)]
        self.assertEqual({first.json("GET", f"/api/games/{i}")[1]["status"] for i in ids},
                         {"queued"})
        first.stop()
        second = Board(db, "--workers", "2")
        try:
            for i in ids:
                self.assertEqual(second.settled(i)["status"], "verified")
        finally:
            second.stop()

    def test_a_replay_past_its_time_is_refused_and_reverify_replays_all(self):
        db = self.new_db()
        queue = Board(db, "--workers", "0")
        try:
            _, slow = queue.submit(self.played_long)
            _, quick = queue.submit(self.played)
            # A limit far from both re-plays' costs, between them by their ratio.
            self.assertGreater(self.long_replay_s, 9 * self.short_replay_s,
                               "the re-plays cost too alike here")
            limit = max(0.1, (self.short_replay_s * self.long_replay_s) ** 0.5)
            worker = self.verifier(db, "--until-empty", "--verify-seconds", f"{limit:.2f}")
            worker.wait(timeout=WAIT_S)
            game = queue.settled(slow["id"])
            self.assertEqual(game["status"], "refused")
            self.assertIn(f"longer than the {float(f'{limit:.2f}'):g} s", game["reason"])
            self.assertEqual(queue.settled(quick["id"])["status"], "verified")
            # After an upgrade every entry is re-played again; with a generous limit the slow
            # one now counts, and the quick one stays as it was.
            out = subprocess.run([ARGS.board, "reverify", "--db", db, "--workers", "2",
                                  "--verify-seconds", "600", "--lease-seconds", "601"],
                                 check=True, capture_output=True, text=True, timeout=WAIT_S)
            self.assertIn("re-played 2 games: 1 as before, 1 changed", out.stdout)
            self.assertEqual(queue.json("GET", f"/api/games/{slow['id']}")[1]["score"], 225)
        finally:
            queue.stop()


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--board", required=True)
    parser.add_argument("--formation", required=True)
    parser.add_argument("--backend", choices=["sqlite", "postgresql"], required=True)
    ARGS, rest = parser.parse_known_args()
    if ARGS.backend == "postgresql" and not glob.glob("/usr/lib/postgresql/*/bin/initdb"):
        print("SKIP: no PostgreSQL server binaries (/usr/lib/postgresql/*/bin/initdb); "
              "scripts/deps ci installs them")
        return 77
    program = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
