#!/usr/bin/env python3
"""Every variable the game defines is in the headless dump.

    game_data_test.py OBJDUMP libformation_game.a formation

Lists the writable data of the game library (objects in .data and .bss, the anonymous
namespace's and functions' statics included) and checks each is shown by the dump: the groups
below by their symbol, the run variables by their name under "variables". A variable added to
the game and left out of the dump fails here.
"""
import json
import os
import subprocess
import sys
import tempfile

WRITABLE = (".data", ".bss", ".data.rel", ".data.rel.local", ".tdata", ".tbss")

# Variables the dump shows as a group of their own, by the key it shows them under.
GROUPS = {
    "game_state": "state",
    # The run's variables are one record, shown as the listed run variables (dump_coverage_test
    # holds the list to the view), the skill, the objects and the intro's sparkles.
    "run_variables": "variables",
    "sparkle_table": "intro.sparkle_table",
    "twinkle_cursor": "intro.twinkle_cursor",
}
# Run variables the dump names differently from the code.
RENAMED = {"initials_characters": "initials"}


def writable_symbols(objdump, library):
    """Names of the data objects in writable sections: 'VALUE FLAGS SECTION<tab>SIZE NAME'."""
    out = subprocess.run([objdump, "-t", "-C", library], check=True, capture_output=True,
                         text=True).stdout
    names = set()
    for line in out.splitlines():
        left, tab, right = line.partition("\t")
        if not tab or " O " not in left or left.split()[-1] not in WRITABLE:
            continue
        name = right.split(None, 1)[1].strip()
        if name.startswith(("_", ".")) or "asan" in name or "ubsan" in name:
            continue  # the compiler's and the sanitizers' own
        names.add(name.split("::")[-1])
    return names


def main():
    objdump, library, binary = sys.argv[1:4]
    symbols = writable_symbols(objdump, library)
    if "game_state" not in symbols:
        print(f"FAILED: no 'game_state' among the writable symbols of {library}: {sorted(symbols)}")
        return 1
    with tempfile.TemporaryDirectory() as tmp:
        dump_path = os.path.join(tmp, "dump.json")
        subprocess.run([binary, "--headless", "--ticks", "10", "--dump", dump_path], check=True)
        with open(dump_path) as f:
            dump = json.load(f)
    missing = []
    for name in sorted(symbols):
        if name in GROUPS:
            group, _, member = GROUPS[name].partition(".")
            shown = group in dump and (not member or member in dump[group])
        else:
            shown = RENAMED.get(name, name) in dump["variables"]
        if not shown:
            missing.append(name)
    if missing:
        print("FAILED: variables of the game that the dump does not show: " + ", ".join(missing))
        print("Show them through src/game/flow/state_view (a run variable also goes in its list).")
        return 1
    print(f"every one of the game's {len(symbols)} writable variables is in the dump")
    return 0


if __name__ == "__main__":
    sys.exit(main())
