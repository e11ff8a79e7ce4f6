#!/usr/bin/env python3
"""Times the sound through a real sound server, for scripts/bench.

scripts/bench-audio.py OUT ROUNDS SECONDS BINARY...: starts a private PulseAudio daemon with a
null sink (48 kHz, mono) and, under the X display this runs in, ROUNDS times for each binary in
turn: starts the window, answers the monitor question, presses Space at the title picture
through XTest and times the first sample of the tune that follows, read back from the sink's
monitor. Then plays each binary's demo game for SECONDS and counts the underruns the server saw.
Writes "stats NAME VALUE" lines to OUT/audio-N.txt, N the binary's place.
"""
import array
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from xkeys import XKeys

RATE = 48000
LOUD = 1000  # a sample above this is the tune, not silence


def main():
    out, rounds, seconds, binaries = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4:]
    runtime = tempfile.mkdtemp(prefix="formation-pulse-")
    socket = os.path.join(runtime, "socket")
    log = os.path.join(runtime, "log.txt")
    env = dict(os.environ, HOME=runtime, XDG_RUNTIME_DIR=runtime, PULSE_SERVER=f"unix:{socket}",
               SDL_AUDIODRIVER="pulseaudio")
    daemon = subprocess.Popen(
        ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
         "--log-level=debug", f"--log-target=file:{log}",
         "-L", f"module-native-protocol-unix socket={socket} auth-anonymous=1",
         "-L", "module-null-sink sink_name=bench rate=48000 channels=1"],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(50):
            if subprocess.run(["pactl", "info"], env=env, capture_output=True).returncode == 0:
                break
            time.sleep(0.1)
        subprocess.run(["pactl", "set-default-sink", "bench"], env=env, check=True)
        latencies = {b: [] for b in binaries}
        keys = Keys()
        for r in range(rounds):
            for b in binaries:
                ms = key_to_sample(b, env, keys, r)
                if ms is not None:
                    latencies[b].append(ms)
        underruns = {}
        for b in binaries:
            before = count_underruns(log)
            ticks = 20000 + round(seconds * 910.83)
            subprocess.run([b, "--input", os.path.join(out, "demo-keys.txt"), "--ticks", str(ticks)],
                           env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            time.sleep(0.5)
            underruns[b] = count_underruns(log) - before
        for i, b in enumerate(binaries):
            with open(os.path.join(out, f"audio-{i}.txt"), "w") as f:
                values = latencies[b]
                print(f"stats audio_presses_timed {len(values)}", file=f)
                if values:
                    print(f"stats audio_key_to_sample_median_ms {statistics.median(values):.1f}", file=f)
                    print(f"stats audio_key_to_sample_worst_ms {max(values):.1f}", file=f)
                print(f"stats audio_play_seconds {seconds:.0f}", file=f)
                print(f"stats audio_underruns {underruns[b]}", file=f)
    finally:
        daemon.terminate()
        daemon.wait()
        shutil.rmtree(runtime, ignore_errors=True)


def count_underruns(log):
    try:
        with open(log, errors="replace") as f:
            return sum("Implicit underrun" in line for line in f)
    except FileNotFoundError:
        return 0


class Keys:
    """XTest key presses into the window under the screen's centre."""

    def __init__(self):
        self.x = XKeys("bench-audio")

    def tap(self, keysym):
        code = self.x.code(keysym)
        self.x.key(code, True)
        pressed = time.monotonic()
        time.sleep(0.1)
        self.x.key(code, False)
        return pressed


def key_to_sample(binary, env, keys, round_number):
    record = subprocess.Popen(["parec", "-d", "bench.monitor", "--latency-msec=2", "--format=s16le",
                               f"--rate={RATE}", "--channels=1", "--raw"],
                              env=env, stdout=subprocess.PIPE, bufsize=0)
    first = []

    def read():
        while not first:
            chunk = record.stdout.read(256)
            now = time.monotonic()
            if not chunk:
                return
            samples = array.array("h", chunk[: len(chunk) // 2 * 2])
            for i, s in enumerate(samples):
                if abs(s) > LOUD:
                    first.append(now - (len(samples) - i) / RATE)
                    return

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    game = subprocess.Popen([binary, "--ticks", "6000"], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    time.sleep(2.0)
    keys.tap(0x79)  # Y: a colour monitor; the title picture follows, silent
    # The press falls at a different point of a frame each round.
    time.sleep(1.5 + (round_number % 5) * 0.0037)
    pressed = keys.tap(0x20)  # Space ends the title: its tune starts a few ticks later
    reader.join(timeout=3)
    game.wait()
    record.kill()
    record.wait()
    return (first[0] - pressed) * 1000 if first else None


if __name__ == "__main__":
    main()
