#!/usr/bin/env python3
"""The golden driver names the first differing field, down into a record, and with both values."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_golden  # noqa: E402


def expect(condition, message):
    if not condition:
        print("FAILED:", message)
        sys.exit(1)


def main():
    want = [("tick", "100"), ("objects[12]", '{"column":10,"row":37}'),
            ("state.score", "0"), ("video[0x0000..0x00ff]", "#00000000000000aa")]

    same = run_golden.first_difference(want, list(want))
    expect(same is None, f"equal fields reported as {same}")

    got = list(want)
    got[1] = ("objects[12]", '{"column":10,"row":39}')
    got[2] = ("state.score", "7")
    text = run_golden.first_difference(want, got)
    expect(text == "objects[12].row: expected 37, actual 39", text)

    got = list(want)
    got[3] = ("video[0x0000..0x00ff]", "#00000000000000bb")
    text = run_golden.first_difference(want, got)
    expect(text.startswith("video[0x0000..0x00ff]: digest"), text)

    text = run_golden.first_difference(want, want[:2])
    expect(text.startswith("state.score is missing"), text)
    text = run_golden.first_difference(want, want + [("state.lives", "3")])
    expect(text.startswith("state.lives is new"), text)

    # The whole path: a run written, one field of it changed, the run checked again.
    if len(sys.argv) > 1:
        binary = sys.argv[1]
        with tempfile.TemporaryDirectory() as tmp:
            script = os.path.join(tmp, "t.txt")
            with open(script, "w") as f:
                f.write("# checkpoints: 50 200\n5 tap y\n")
            driver = [sys.executable, run_golden.__file__, "--binary", binary, "--script", script]
            subprocess.run(driver + ["--update"], check=True, capture_output=True)
            expected = script[:-4] + ".expected"
            ok = subprocess.run(driver, capture_output=True, text=True)
            expect(ok.returncode == 0, ok.stdout + ok.stderr)
            with open(expected) as f:
                lines = f.read().split("\n")
            changed = [i for i, line in enumerate(lines) if line.startswith("variables.high_score")]
            lines[changed[-1]] = "variables.high_score = 999"
            with open(expected, "w") as f:
                f.write("\n".join(lines))
            bad = subprocess.run(driver, capture_output=True, text=True)
            expect(bad.returncode == 1, "a changed field passed")
            expect("at tick 200, first differing field: variables.high_score: expected 999, "
                   "actual 0" in bad.stdout, bad.stdout)
    print("golden driver: ok")


if __name__ == "__main__":
    main()
