#!/usr/bin/env python3
"""Every file the program is named, tried as a hostile user would.

    hostile_files_test.py formation

For each reader (--input, --verify, --replay, --scores, --config) a table of bad inputs made
here, at test time: a folder, a device (a link to /dev/zero), a FIFO, a link to a folder, an
empty file, one over the size cap (sparse), one nested past the limits, a NUL, a byte-order
mark and bytes that are not UTF-8. Each case checks the exit status, the message, that the
message is one escaped line, and that nothing at the path or beside it changed. Then the
outputs: a full standard output, a write that fails, a link written through.
"""
import os
import signal
import stat
import subprocess
import sys
import tempfile

FORMATION = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def run(args, folder, env=None, preexec_fn=None, stdout=subprocess.DEVNULL):
    environment = dict(os.environ)
    environment.pop("DISPLAY", None)
    environment.pop("WAYLAND_DISPLAY", None)
    environment.update({"XDG_DATA_HOME": folder + "/xdg-data", "XDG_CONFIG_HOME": folder + "/cfg",
                        "SDL_AUDIODRIVER": "dummy"})
    environment.update(env or {})
    # A FIFO that blocked would stop here: the limit turns a hang into a failure.
    done = subprocess.run([FORMATION] + args, cwd=folder, env=environment, stdout=stdout,
                          stderr=subprocess.PIPE, timeout=60, preexec_fn=preexec_fn)
    return done.returncode, done.stderr


def snapshot(folder):
    """What is in the folder: each name with its kind, link target and content."""
    seen = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        status = os.lstat(path)
        if stat.S_ISLNK(status.st_mode):
            seen[name] = ("link", os.readlink(path))
        elif stat.S_ISREG(status.st_mode):
            with open(path, "rb") as f:
                seen[name] = ("file", status.st_size, f.read(4096), status.st_mtime_ns)
        else:
            seen[name] = (stat.S_IFMT(status.st_mode), status.st_mtime_ns)
    return seen


def one_escaped_line_each(message):
    """Every line of the message is text: no control byte, valid UTF-8, and short."""
    try:
        text = message.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return all(len(line) < 700 and all(c >= " " or c == "\t" for c in line)
               for line in text.split("\n"))


def make_recording(folder):
    status, message = run(["--headless", "--ticks", "60", "--record", "rec.txt"], folder)
    assert status == 0, message
    with open(os.path.join(folder, "rec.txt"), "rb") as f:
        return f.read()


# The readers: how each is asked to read PATH, and what its size cap is.
READERS = {
    "input": (["--headless", "--ticks", "5", "--input"], 32),
    "verify": (["--verify"], 32),
    "replay": (["--replay"], 32),
    "scores": (["--headless", "--ticks", "5", "--scores"], 16),
    "config": (["--headless", "--ticks", "5", "--config"], 1),
}
VALID_SCORES = b'{"format": "formation-scores", "version": 1, "high_score": 25, "initials": "ABC"}'
DAMAGED = "The game starts from a high score of 0"  # what --scores says of a damaged file


def cases(recording):
    """(name, how to make it, {reader: (exit status, words the message holds)})."""
    nodes = {r: (2, "not a regular file") for r in READERS}
    return [
        ("folder", lambda p: os.mkdir(p), {r: (2, "a folder, not a regular file") for r in READERS}),
        ("device", lambda p: os.symlink("/dev/zero", p),
         {r: (2, "a device, not a regular file") for r in READERS}),
        ("fifo", lambda p: os.mkfifo(p), {r: (2, "a FIFO, not a regular file") for r in READERS}),
        ("link to a folder", lambda p: (os.mkdir(p + "-real"), os.symlink(p + "-real", p)), nodes),
        ("empty", lambda p: open(p, "wb").close(),
         {"input": (0, ""), "verify": (2, "is damaged: it is empty"),
          "replay": (2, "is damaged: it is empty"), "scores": (0, "not a scores file"),
          "config": (0, "")}),
        ("huge", lambda p: os.truncate(open(p, "wb").name, 40 * 1024 * 1024),
         {"input": (2, "larger than 32 MB"), "verify": (2, "larger than 32 MB"),
          "replay": (2, "larger than 32 MB"), "scores": (0, "larger than 16 MB"),
          "config": (2, "larger than 1 MB")}),
        ("nested", None,
         {"input": (2, "more than 4000000 key events"), "verify": (2, "more than 4000000 key events"),
          "replay": (2, "more than 4000000 key events"), "scores": (0, "nested more than 64 deep"),
          "config": (2, "a key of more than 16 dotted parts")}),
        ("NUL", None, {r: (0 if r == "scores" else 2, "a NUL byte (\\x00)") for r in READERS}),
        ("byte-order mark", None,
         {"input": (0, ""), "verify": (0, ""), "scores": (0, ""), "config": (0, "")}),
        ("not UTF-8", None,
         {"input": (2, "\\xff\\x1b[2J"), "verify": (2, "\\xff\\x1b[2J"), "replay": (2, "\\xff\\x1b[2J"),
          "scores": (0, "\\xff"), "config": (2, "")}),
    ]


def content(case, reader, recording):
    """The bytes of the cases whose bytes depend on the reader."""
    script = reader in ("input", "verify", "replay")
    if case == "nested":
        if script:  # a typed string of 2.1 M characters asks for 4.2 M key events
            return recording.replace(b"\nstop", b'\n0 type "' + b"a" * 2_100_000 + b'"\nstop')
        if reader == "scores":
            return b"[" * 1_000_000
        return b"[keys]\n" + b"a." * 35_000 + b"a = 1\n"
    if case == "NUL":
        if script:
            return recording.replace(b"\nstop", b"\n10 tap Enter\x00junk\nstop")
        if reader == "scores":
            return VALID_SCORES + b"\x00garbage"
        return b"[window]\nscale = 2\x00\n"
    if case == "byte-order mark":
        body = recording if script else VALID_SCORES if reader == "scores" else b"[window]\nscale = 2\n"
        return b"\xef\xbb\xbf" + body
    if case == "not UTF-8":
        if script:
            return recording.replace(b"\nstop", b"\n10 tap \xff\x1b[2J\nstop")
        if reader == "scores":
            return b'{"format": "\xff\x1b[2J"}'
        return b"[\xff\x1b[2J]\n"
    raise KeyError(case)


def reader_cases():
    with tempfile.TemporaryDirectory(prefix="formation_hostile_") as top:
        recording = make_recording(top)
        # A build without a window does not read --replay at all.
        status, message = run(["--replay", "nothing-here"], top)
        readers = [r for r in READERS if r != "replay" or b"nothing-here" in message]
        for number, (case, make, expected) in enumerate(cases(recording)):
            for reader in readers:
                if reader not in expected:
                    continue
                folder = os.path.join(top, f"{number}-{reader}")
                os.mkdir(folder)
                path = os.path.join(folder, "the file")
                if make is not None:
                    make(path)
                else:
                    with open(path, "wb") as f:
                        f.write(content(case, reader, recording))
                before = snapshot(folder)
                args, _ = READERS[reader]
                status, message = run(args + [path], folder)
                want_status, words = expected[reader]
                what = f"{reader} / {case}: exit {status}, {message[:300]!r}"
                check(status == want_status, what + f" (wanted exit {want_status})")
                check(words.encode() in message, what + f" (wanted {words!r})")
                if status != 0:
                    check(b"the file" in message, what + " (the message names the file)")
                check(one_escaped_line_each(message), what + " (one escaped line)")
                check(snapshot(folder) == before, f"{reader} / {case}: the folder changed")
        check(stat.S_ISCHR(os.stat("/dev/zero").st_mode), "/dev/zero is still a device")


def output_cases():
    with tempfile.TemporaryDirectory(prefix="formation_outputs_") as folder:
        recording = make_recording(folder)
        # A full standard output is a failure, said as the system says it.
        with open("/dev/full", "wb") as full:
            for args in (["--verify", "rec.txt"], ["--write-config", "-"]):
                status, message = run(args, folder, stdout=full)
                check(status == 1 and b"standard output: No space left on device" in message,
                      f"{args} > /dev/full: exit {status}, {message!r}")
        # A write that fails leaves every path as it was, and nothing beside it.
        for name in ("dump.json", "shot.png", "speaker.tsv", "new.txt"):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(b"old")
        os.symlink("/dev/null", os.path.join(folder, "device-link.png"))
        before = snapshot(folder)

        def small_files():
            import resource
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (10, 10))

        for option, name in (("--dump", "dump.json"), ("--screenshot", "shot.png"),
                             ("--speaker-log", "speaker.tsv"), ("--record", "new.txt")):
            status, message = run(["--headless", "--ticks", "3000", option, name], folder,
                                  preexec_fn=small_files)
            check(status == 1 and b"File too large" in message,
                  f"{option} failing: {status} {message!r}")
            check(snapshot(folder) == before, f"a failed {option} changed the folder")
        status, message = run(["--headless", "--ticks", "5", "--screenshot", "device-link.png"],
                              folder)
        check(status == 1 and b"a device, not a regular file" in message,
              f"screenshot onto a device: {status} {message!r}")
        check(snapshot(folder) == before and stat.S_ISCHR(os.stat("/dev/null").st_mode),
              "a screenshot onto a link to a device changed something")
        # Through a link: the file it leads to is replaced, and the link stays.
        os.symlink("dump.json", os.path.join(folder, "dump-link.json"))
        status, message = run(["--headless", "--ticks", "5", "--dump", "dump-link.json"], folder)
        check(status == 0, f"dump through a link: {status} {message!r}")
        check(os.path.islink(os.path.join(folder, "dump-link.json")), "the link stays a link")
        with open(os.path.join(folder, "dump.json"), "rb") as f:
            check(f.read(1) == b"{", "the link's target holds the dump")
        del recording


reader_cases()
output_cases()
if failures:
    print(f"{len(failures)} case(s) failed")
    sys.exit(1)
print("every hostile file was refused cleanly")
