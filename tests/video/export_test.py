#!/usr/bin/env python3
"""--export-video, read back with FFmpeg's own tools.

    export_test.py FORMATION

Records a short game headless, exports it, and checks the file with ffprobe and ffmpeg: the
streams, the frame count and duration, the sound in step with the picture (the intro's tune
found in the audio within a frame of its tick), and a decoded frame against the headless
screenshot at its tick. Then the refusals: each leaves no file and no partial file behind.
"""
import json
import os
import resource
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

BINARY = None
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden", "level1.txt")
PIT_HZ = 1193182
FRAME_CYCLES = 19912
FPS = PIT_HZ / FRAME_CYCLES
TICKS = 1500


def run(*args, **kwargs):
    return subprocess.run([BINARY, *args], capture_output=True, text=True, timeout=300, **kwargs)


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_entries",
                          "stream=codec_type,codec_name,width,height,nb_read_frames,sample_rate"
                          ":format=duration", "-of", "json", path],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def decode(path, *filters):
    """The raw output of ffmpeg's decoder: `filters` are its output options."""
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path, *filters, "-"],
                          check=True, capture_output=True, timeout=300).stdout


def png_rgb(path):
    """The 8-bit RGB rows of a PNG as the program writes them (no interlace, filter bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride, rows, previous = width * 3, [], bytearray(width * 3)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = previous[i]
            c = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, b"".join(rows)


class Export(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.recording = os.path.join(cls.folder.name, "game.txt")
        made = run("--headless", "--input", GOLDEN, "--ticks", str(TICKS), "--record",
                   cls.recording)
        assert made.returncode == 0, made.stderr

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def leftovers(self):
        return [n for n in os.listdir(self.folder.name) if ".partial-" in n]

    def cycles_at(self, tick):
        dump = self.path("at.json")
        done = run("--headless", "--input", self.recording, "--ticks", str(tick), "--dump", dump)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(dump) as f:
            return json.load(f)["cycles"]

    def export(self, name, *extra):
        out = self.path(name)
        done = run("--export-video", self.recording, out, *extra)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout + done.stderr, "", "nothing said when not on a terminal")
        return out

    def test_streams_frames_and_duration_in_each_container(self):
        frames = -(-self.cycles_at(TICKS) // FRAME_CYCLES)
        for name, video, audio in [("game.mp4", "h264", "aac"), ("game.webm", "vp9", "opus"),
                                   ("game.mkv", "h264", "opus")]:
            with self.subTest(name):
                info = probe(self.export(name, "--scale", "1"))
                streams = {s["codec_type"]: s for s in info["streams"]}
                self.assertEqual(streams["video"]["codec_name"], video)
                self.assertEqual((streams["video"]["width"], streams["video"]["height"]),
                                 (320, 240))
                self.assertEqual(int(streams["video"]["nb_read_frames"]), frames)
                self.assertEqual(streams["audio"]["codec_name"], audio)
                self.assertEqual(streams["audio"]["sample_rate"], "48000")
                self.assertAlmostEqual(float(info["format"]["duration"]), frames / FPS,
                                       delta=1 / FPS)
        self.assertEqual(self.leftovers(), [])

    def test_the_tune_starts_within_a_frame_of_its_tick(self):
        log = self.path("speaker.tsv")
        run("--headless", "--input", self.recording, "--ticks", str(TICKS), "--speaker-log", log)
        with open(log) as f:
            rows = [line.split("\t") for line in f.read().splitlines()[1:]]
        # The first change that sounds: gate and data open on a count low enough to hear.
        first = next(float(r[0]) for r in rows
                     if r[2] == "1" and r[3] == "1" and 50 <= (int(r[1]) or 65536))
        tick = int(first)
        cycles = self.cycles_at(tick) + (first - tick) * (self.cycles_at(tick + 1) -
                                                          self.cycles_at(tick))
        for name in ("tune.mp4", "tune.webm"):
            with self.subTest(name):
                pcm = decode(self.export(name, "--scale", "1"), "-map", "0:a", "-f", "s16le",
                             "-ac", "1", "-ar", "48000")
                samples = struct.unpack(f"<{len(pcm) // 2}h", pcm)
                heard = next(i for i, s in enumerate(samples) if abs(s) > 1000)
                self.assertAlmostEqual(heard / 48000, cycles / PIT_HZ, delta=1 / FPS)

    def test_a_frame_is_the_screen_at_its_tick(self):
        tick = 1100  # the title, still: the frame shows it up to a tick later
        frame = -(-self.cycles_at(tick) // FRAME_CYCLES)
        shot = self.path("shot.png")
        run("--headless", "--input", self.recording, "--ticks", str(tick), "--screenshot", shot)
        width, height, expected = png_rgb(shot)
        video = self.export("frame.mp4")
        self.assertEqual(probe(video)["streams"][0]["width"], 1280)
        got = decode(video, "-vf", f"select=eq(n\\,{frame}),scale=320:200:flags=area",
                     "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24")
        self.assertEqual(len(got), width * height * 3)
        mean = sum(abs(a - b) for a, b in zip(got, expected)) / len(got)
        self.assertLess(mean, 6.0)
        # The picture is really there, not a black frame that happens to be close.
        self.assertGreater(sum(expected) / len(expected), 2 * mean)

    def test_from_to_and_game_pick_a_part(self):
        cases = [(("--from", "300", "--to", "900"), 300, 900),
                 (("--from", "0.5s", "--to", "0:01"), None, None)]
        for extra, first_tick, last_tick in cases:
            with self.subTest(extra):
                if first_tick is None:
                    start, end = round(0.5 * PIT_HZ), PIT_HZ
                else:
                    start, end = self.cycles_at(first_tick), self.cycles_at(last_tick)
                frames = -(-end // FRAME_CYCLES) - -(-start // FRAME_CYCLES)
                info = probe(self.export("part.mp4", "--scale", "1", *extra))
                video = next(s for s in info["streams"] if s["codec_type"] == "video")
                self.assertEqual(int(video["nb_read_frames"]), frames)
        done = run("--export-video", self.recording, self.path("none.mp4"), "--game", "7")
        self.assertEqual(done.returncode, 2)
        self.assertIn("holds", done.stderr)

    def test_refusals_leave_nothing(self):
        damaged = self.path("damaged.txt")
        with open(self.recording) as f:
            lines = f.read().splitlines()
        with open(damaged, "w") as f:
            f.write("\n".join(lines[:3] + ["12 sideways Left"] + lines[3:]) + "\n")
        foreign = self.path("foreign.txt")
        with open(foreign, "w") as f:
            f.write("\n".join([line if not line.startswith("recording ") else
                               "recording formation 0.1 course 0000000000000000"
                               for line in lines]) + "\n")
        os.makedirs(self.path("folder.mp4"), exist_ok=True)
        cases = [
            ((self.recording, self.path("game.avi")), 2, "does not end in"),
            ((self.recording, self.path("no/such/folder/game.mp4")), 1, "cannot write"),
            ((self.recording, self.path("folder.mp4")), 1, "it is a folder"),
            ((damaged, self.path("damaged.mp4")), 2, "line 4"),
            ((foreign, self.path("foreign.mp4")), 2, "--force"),
            ((self.recording, self.path("x.mp4"), "--from", "1:75"), 2, "--from"),
            ((self.recording, self.path("x.mp4"), "--game", "1", "--to", "9"), 2, "--game"),
        ]
        for args, status, message in cases:
            with self.subTest(args[-1]):
                done = run("--export-video", *args)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(message, done.stderr)
                if not os.path.isdir(args[1]):
                    self.assertFalse(os.path.exists(args[1]))
                self.assertEqual(self.leftovers(), [])

    def test_a_failed_write_leaves_nothing(self):
        # A full disk, as the file size limit makes it: writes fail (SIGXFSZ ignored, as a shell
        # that sets the limit leaves it), and the export says so and removes what it wrote.
        def limit():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (50_000, 50_000))
        out = self.path("full.mp4")
        done = subprocess.run([BINARY, "--export-video", self.recording, out], preexec_fn=limit,
                              capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("File too large", done.stderr)
        self.assertFalse(os.path.exists(out))
        self.assertEqual(self.leftovers(), [])

    def test_a_stopped_export_leaves_nothing(self):
        long_recording = self.path("long.txt")
        made = run("--headless", "--input", GOLDEN, "--ticks", "60000", "--record",
                   long_recording)
        self.assertEqual(made.returncode, 0, made.stderr)
        out = self.path("stopped.mp4")
        export = subprocess.Popen([BINARY, "--export-video", long_recording, out],
                                  stderr=subprocess.PIPE, text=True)
        # Stopped once the encoding is under way: the temporary file has grown.
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline and export.poll() is None:
            partial = self.leftovers()
            if partial and os.path.getsize(self.path(partial[0])) > 0:
                break
            time.sleep(0.01)
        export.send_signal(signal.SIGINT)
        _, err = export.communicate(timeout=120)
        if export.returncode == 0:
            self.skipTest("the export finished before it could be stopped")
        self.assertEqual(export.returncode, 1)
        self.assertIn("stopped", err)
        self.assertFalse(os.path.exists(out))
        self.assertEqual(self.leftovers(), [])


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    unittest.main()
