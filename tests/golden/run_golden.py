#!/usr/bin/env python3
"""Runs one golden script through `formation --headless` and checks it against its .expected file.

    run_golden.py --binary build/formation --script tests/golden/level3.txt [--update]

The script is an ordinary headless input script; a comment line `# checkpoints: T1 T2 ...` names
the ticks at which the dump and the speaker log are taken (a run from power-on for each). The
.expected file beside it holds, per checkpoint, one line per field: short values as they are,
longer ones (video memory in chunks of 256 bytes, the sparkle table and the speaker log in
blocks) as FNV-1a 64 digests. A mismatch names the first field that differs, with both values
where they are short.

With --update, or FORMATION_GOLDEN_UPDATE=1 in the environment, the .expected file is written
from this run instead: only for a change of behaviour that was meant.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

VIDEO_CHUNK = 256
SPARKLE_BLOCK = 32
SPEAKER_BLOCK = 64
INLINE_LIMIT = 400  # longest value kept as it is; longer ones as a digest


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for byte in data:
        h ^= byte
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return f"#{h:016x}"


def compact(value):
    return json.dumps(value, separators=(",", ":"), sort_keys=True, ensure_ascii=True)


def short_or_digest(value):
    text = compact(value)
    return text if len(text) <= INLINE_LIMIT else fnv1a64(text.encode())


def flatten(prefix, value, out):
    """One (key, text) per field; records and short lists of numbers stay whole on one line."""
    if isinstance(value, dict):
        for key in sorted(value):
            flatten(f"{prefix}.{key}" if prefix else key, value[key], out)
    elif isinstance(value, list) and value and all(isinstance(v, dict) for v in value):
        for i, item in enumerate(value):
            flatten(f"{prefix}[{i}]", item, out)
    else:
        out.append((prefix, short_or_digest(value)))


def fields_of(dump, speaker_lines):
    """The fields in the order a difference is best named in: the game's variables first, then
    the object records, the intro's table, the registers, video memory and the speaker."""
    out = []
    for key in ("tick", "cycles", "state", "variables", "skill"):
        flatten(key, dump.pop(key), out)
    for i, record in enumerate(dump.pop("objects")):
        out.append((f"objects[{i}]", compact(record)))  # whole: compared field by field
    intro = dump.pop("intro")
    sparkles = intro.pop("sparkle_table")
    flatten("intro", intro, out)
    out.append(("intro.sparkle_table.length", str(len(sparkles))))
    for start in range(0, len(sparkles), SPARKLE_BLOCK):
        block = sparkles[start:start + SPARKLE_BLOCK]
        out.append((f"intro.sparkle_table[{start}..{start + len(block) - 1}]",
                    fnv1a64(compact(block).encode())))
    video = bytes.fromhex(dump.pop("video"))
    flatten("", dump, out)  # cga, bios, and anything the dump gains later
    for start in range(0, len(video), VIDEO_CHUNK):
        out.append((f"video[0x{start:04x}..0x{start + VIDEO_CHUNK - 1:04x}]",
                    fnv1a64(video[start:start + VIDEO_CHUNK])))
    out.append(("speaker.lines", str(len(speaker_lines))))
    for start in range(0, len(speaker_lines), SPEAKER_BLOCK):
        block = speaker_lines[start:start + SPEAKER_BLOCK]
        first_tick = block[0].split("\t")[0]
        out.append((f"speaker[{start}..{start + len(block) - 1}] from tick {first_tick}",
                    fnv1a64("\n".join(block).encode())))
    return out


def checkpoints_of(script_path):
    with open(script_path) as f:
        for line in f:
            m = re.match(r"#\s*checkpoints:\s*(.*)", line)
            if m:
                return [int(t) for t in m.group(1).split()]
    sys.exit(f"{script_path}: no '# checkpoints: T1 T2 ...' line")


def run(binary, script, tick, workdir):
    dump_path = os.path.join(workdir, "dump.json")
    speaker_path = os.path.join(workdir, "speaker.tsv")
    result = subprocess.run([binary, "--headless", "--input", script, "--ticks", str(tick),
                             "--dump", dump_path, "--speaker-log", speaker_path],
                            capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{script}: formation exited with status {result.returncode} at checkpoint "
                 f"{tick}:\n{result.stderr}")
    with open(dump_path) as f:
        dump = json.load(f)
    with open(speaker_path) as f:
        speaker = f.read().splitlines()[1:]  # past the header
    return dump, speaker


def write_expected(path, script_name, results):
    with open(path, "w") as f:
        f.write(f"# Golden digests of {script_name}: one line per field, per checkpoint.\n")
        f.write("# Regenerate only for a change of behaviour that was meant:\n")
        f.write("#   FORMATION_GOLDEN_UPDATE=1 ctest --test-dir build -R golden\n")
        for tick, fields in results:
            f.write(f"@ checkpoint {tick}\n")
            for key, value in fields:
                f.write(f"{key} = {value}\n")


def read_expected(path):
    results, fields = [], None
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            m = re.match(r"@ checkpoint (\d+)$", line)
            if m:
                fields = []
                results.append((int(m.group(1)), fields))
                continue
            key, sep, value = line.partition(" = ")
            if not sep or fields is None:
                sys.exit(f"{path}:{number}: not a field line: {line}")
            fields.append((key, value))
    return results


def describe(text):
    return "a digest" if text.startswith("#") else text


def first_difference(expected, actual):
    """The first field whose value differs, as a sentence; None when they agree."""
    actual_map = dict(actual)
    expected_keys = [k for k, _ in expected]
    for key, want in expected:
        if key not in actual_map:
            return f"{key} is missing from the run (expected {describe(want)})"
        got = actual_map[key]
        if got == want:
            continue
        # A record kept whole: name the first of its fields that differs.
        if want.startswith("{") and got.startswith("{"):
            w, g = json.loads(want), json.loads(got)
            for sub in list(w) + [s for s in g if s not in w]:
                if w.get(sub) != g.get(sub):
                    return (f"{key}.{sub}: expected {compact(w.get(sub))}, "
                            f"actual {compact(g.get(sub))}")
        if want.startswith("#") or got.startswith("#"):
            return f"{key}: digest {want} expected, {got} actual"
        return f"{key}: expected {want}, actual {got}"
    for key, got in actual:
        if key not in expected_keys:
            return f"{key} is new in the run (value {describe(got)}); not in the expected file"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--expected", help="default: the script's name with .expected")
    parser.add_argument("--update", action="store_true",
                        help="write the expected file from this run (FORMATION_GOLDEN_UPDATE=1)")
    args = parser.parse_args()
    update = args.update or os.environ.get("FORMATION_GOLDEN_UPDATE", "") not in ("", "0")
    expected_path = args.expected or os.path.splitext(args.script)[0] + ".expected"
    name = os.path.basename(args.script)

    results = []
    with tempfile.TemporaryDirectory(prefix="formation_golden_") as workdir:
        for tick in checkpoints_of(args.script):
            dump, speaker = run(args.binary, args.script, tick, workdir)
            if dump["tick"] != tick:
                print(f"{name}: note: the run stopped at tick {dump['tick']}, before checkpoint "
                      f"{tick} (the game restarted the machine)")
            results.append((tick, fields_of(dump, speaker)))

    if update:
        write_expected(expected_path, name, results)
        print(f"{name}: wrote {expected_path}")
        return 0
    if not os.path.exists(expected_path):
        print(f"{name}: no {expected_path}; make it with FORMATION_GOLDEN_UPDATE=1")
        return 1
    expected = read_expected(expected_path)
    if [t for t, _ in expected] != [t for t, _ in results]:
        print(f"{name}: checkpoints {[t for t, _ in results]} in the script, "
              f"{[t for t, _ in expected]} in {expected_path}")
        return 1
    failed = False
    for (tick, want), (_, got) in zip(expected, results):
        difference = first_difference(want, got)
        if difference is not None:
            differing = sum(1 for (k, v) in want if dict(got).get(k) != v)
            print(f"{name}: at tick {tick}, first differing field: {difference} "
                  f"({differing} field(s) differ at this checkpoint)")
            failed = True
            break  # later checkpoints follow from the first difference
    if failed:
        print("If the change of behaviour was meant, regenerate: "
              "FORMATION_GOLDEN_UPDATE=1 ctest --test-dir build -R golden")
        return 1
    print(f"{name}: {len(results)} checkpoint(s) agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
