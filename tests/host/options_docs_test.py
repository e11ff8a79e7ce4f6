#!/usr/bin/env python3
"""The manual page, the players' manual and --help list the same options: the options the program
takes (--help's option list, from the parser itself) are the ones --help's synopsis, the manual
page's SYNOPSIS and OPTIONS, and the Options block of docs/manual.md name, no more and no fewer.

tests/host/options_docs_test.py BINARY MANUAL_PAGE PLAYERS_MANUAL
"""
import re
import subprocess
import sys

OPTION = re.compile(r"--[a-z][a-z-]*")


def help_sets(binary):
    text = subprocess.run([binary, "--help"], capture_output=True, text=True, check=True).stdout
    if "Usage:" in text:
        sys.exit("FAIL: --help carries CLI11's usage block beside its own synopsis")
    synopsis = text.split("Runs:", 1)[1].split("Options:", 1)[0]
    listed = text.split("Options:", 1)[1]
    taken = set()
    for line in listed.splitlines():
        m = re.match(r"\s+(?:-\w,)?(--[a-z][a-z-]*)", line)
        if m:
            taken.add(m.group(1))
        elif line and not line.startswith(" "):
            break  # the footer
    return taken, set(OPTION.findall(synopsis))


def manual_sets(path):
    text = open(path).read().replace("\\-", "-")
    synopsis = text.split(".SH SYNOPSIS", 1)[1].split(".SH ", 1)[0]
    options = text.split(".SH OPTIONS", 1)[1].split("\n.SH ", 1)[0]
    lines = options.splitlines()
    tagged = set()
    for i, line in enumerate(lines):
        if line.strip() == ".TP" and i + 1 < len(lines):
            tagged.update(OPTION.findall(lines[i + 1]))
    return set(OPTION.findall(synopsis)), tagged


def readme_set(path):
    text = open(path).read()
    block = text.split("\n## Options\n", 1)[1].split("```", 2)[1]
    return set(OPTION.findall(block))


def main():
    binary, manual, readme = sys.argv[1:4]
    taken, help_synopsis = help_sets(binary)
    man_synopsis, man_options = manual_sets(manual)
    lists = {
        "--help's synopsis": help_synopsis,
        "the manual page's SYNOPSIS": man_synopsis,
        "the manual page's OPTIONS": man_options,
        "docs/manual.md's Options block": readme_set(readme),
    }
    failed = False
    for name, found in lists.items():
        missing, extra = sorted(taken - found), sorted(found - taken)
        if missing or extra:
            failed = True
            print(f"FAIL: {name}: missing {missing}, not an option {extra}")
    if failed:
        sys.exit(1)
    print(f"{len(taken)} options, the same in --help, the manual page and docs/manual.md")


if __name__ == "__main__":
    main()
