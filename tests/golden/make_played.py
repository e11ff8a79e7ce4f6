#!/usr/bin/env python3
"""Writes the key script of a played game at one skill level: the keys that clear waves.

Not run by the tests: the committed level*.txt scripts are what runs. This only finds the key
times once, by steering the real program: at every decision tick it runs `formation --headless`
from power-on with the keys so far, reads the dump, and chooses the next keys, as a player
watching the screen would: dodge a bomb coming down over the ship, otherwise go under the
nearest lowest invader of a column whose lane is clear, and fire when the missile's column lies
on it.

    tests/golden/make_played.py build/formation 3 --seed 4 > tests/golden/level3.txt

It writes the script with a comment saying what the run reaches (the waves cleared with their
scores and ticks, the ships lost) and a checkpoints line, and exits with status 1 when the game
ended before the waves were cleared: then try another --seed.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

OBJ_ACTIVE, OBJ_DYING, OBJ_CAN_FIRE = 0x01, 0x02, 0x04
KIND_INVADER, KIND_BOMB = 3, 4
SHIP_WIDTH = 6
INVADER_WIDTH = 6
MISSILE_FROM_SHIP = 3  # the missile leaves from the ship's column + 3
SHIP_MAX_COLUMN = 74
SHIP_MAX_ROW = 183
LOW_ROW = 110  # invaders this low are the ones to shoot first
# The ship plays above the shields (scan lines 160..175), where no shield stands in a lane and
# a missile has less far to climb; it comes down to there by a side lane, clear of the shields.
PLAY_ROW = 142
ENTRY_ROW = 120  # above this the ship is still coming in
FEW_LEFT = 4  # this few invaders left: wait for them rather than chase them
GAPS = (0, 18, 31, 44, 57, 74)  # ship columns between the shields (byte columns 12..69)

# Power-on to the skill menu: the monitor question, the title picture, the intro.
PROLOGUE = [(5, "tap", "y"), (300, "tap", "Space"), (1200, "tap", "Space")]
MENU_TICK = 1500


def video_byte(video, row, column):
    offset = (row & 1) * 0x2000 + (row >> 1) * 80 + column
    return int(video[2 * offset:2 * offset + 2], 16)


class Steerer:
    def __init__(self, binary, level, menu_tick, seed):
        self.binary = binary
        self.seed = seed
        self.events = list(PROLOGUE) + [(menu_tick, "tap", str(level)),
                                        (menu_tick + 20, "tap", "Enter")]
        self.held = set()
        self.lane = None
        self.history = {}
        self.dir = tempfile.mkdtemp(prefix="formation_steer_")

    def script_text(self):
        seed = f"seed {self.seed}\n" if self.seed is not None else ""
        return seed + "".join(f"{t} {a} {k}\n" for t, a, k in self.events)

    def dump_at(self, tick):
        script = os.path.join(self.dir, "keys.txt")
        dump = os.path.join(self.dir, "dump.json")
        with open(script, "w") as f:
            f.write(self.script_text())
        subprocess.run([self.binary, "--headless", "--input", script, "--ticks", str(tick),
                        "--dump", dump], check=True)
        with open(dump) as f:
            return json.load(f)

    def speed(self, slot, tick, column, record=True):
        """Columns a tick of an invader, from where it was seen over the last few hundred ticks."""
        seen = self.history.setdefault(slot, [])
        if record or not seen or seen[-1][0] != tick:
            seen.append((tick, column))
        while len(seen) > 2 and tick - seen[1][0] >= 150:
            seen.pop(0)
        first_tick, first_column = seen[0]
        if tick - first_tick < 20:
            return 0.0
        # A turn at an edge in between makes the estimate useless: then assume none.
        columns = [c for _, c in seen]
        rising = all(b >= a for a, b in zip(columns, columns[1:]))
        falling = all(b <= a for a, b in zip(columns, columns[1:]))
        if not (rising or falling):
            return 0.0
        return (column - first_column) / (tick - first_tick)

    def hold(self, tick, keys):
        for key in sorted(self.held - keys):
            self.events.append((tick, "up", key))
        for key in sorted(keys - self.held):
            self.events.append((tick, "down", key))
        self.held = set(keys)

    def decide(self, tick, d):
        objects = d["objects"]
        ship = objects[0]
        if not ship["flags"] & OBJ_ACTIVE or ship["flags"] & OBJ_DYING:
            self.hold(tick, set())
            return
        c = ship["column"]
        video = d["video"]

        # A new ship comes in at the top: down a side lane that is clear, to the playing row,
        # waiting whenever the formation stands in the way below.
        if ship["row"] < ENTRY_ROW:
            if self.lane is None:
                left = sum(video_byte(video, r, k) != 0
                           for r in range(ship["row"] + 16, 200) for k in range(0, 8))
                right = sum(video_byte(video, r, k) != 0
                            for r in range(ship["row"] + 16, 200) for k in range(72, 80))
                self.lane = 0 if left <= right else SHIP_MAX_COLUMN
            if c != self.lane:
                self.hold(tick, {"Left" if self.lane < c else "Right"})
                return
            below = range(ship["row"] + 16, min(200, ship["row"] + 48))
            ahead = range(max(0, c - 2), min(80, c + SHIP_WIDTH + 2))
            if any(video_byte(video, r, k) != 0 for r in below for k in ahead):
                self.hold(tick, set())
            else:
                self.hold(tick, {"Down"})
            return
        if ship["row"] < PLAY_ROW and self.lane is not None:
            self.hold(tick, {"Down"})  # the last lines of the entry
            return
        self.lane = None

        # Bombs coming down over the ship, or over where it is going: stay out from under them.
        row = ship["row"]
        falling = [b for b in objects if b["kind"] == KIND_BOMB and b["flags"] & OBJ_ACTIVE
                   and row - 80 <= b["row"] <= row + 16]

        def under_bomb(column):
            return any(b["column"] + 2 >= column - 1 and b["column"] <= column + SHIP_WIDTH
                       for b in falling)

        if under_bomb(c):
            escapes = []
            for direction, key in ((-1, "Left"), (1, "Right")):
                k = 1
                while 0 <= c + direction * k <= SHIP_MAX_COLUMN:
                    if not under_bomb(c + direction * k):
                        escapes.append((k, key))
                        break
                    k += 1
            if escapes:
                self.hold(tick, {min(escapes)[1]})
                return

        # When the invaders come down to the ship's row, go down below the shields, through a
        # gap between two of them.
        alive_rows = [o["row"] for o in objects if o["kind"] == KIND_INVADER
                      and o["flags"] & OBJ_ACTIVE and not o["flags"] & OBJ_DYING]
        if alive_rows and max(alive_rows) + 16 >= PLAY_ROW - 8 and row < SHIP_MAX_ROW:
            below = range(row + 16, min(200, row + 20))
            if all(video_byte(video, r, k) == 0 for r in below for k in range(c, c + SHIP_WIDTH)):
                self.hold(tick, {"Down"})
                return
            gap = min(GAPS, key=lambda g: abs(g - c))
            if not under_bomb(gap):
                self.hold(tick, {"Left" if gap < c else "Right"})
                return

        # The lowest living invader of each column whose lane up from the ship is clear, where
        # it will be when a missile fired now reaches it (the missile climbs a line a step).
        # Once they come low, only the lowest row counts: they are the ones that land.
        alive = [o for o in objects if o["kind"] == KIND_INVADER and o["flags"] & OBJ_ACTIVE
                 and not o["flags"] & OBJ_DYING and o["flags"] & OBJ_CAN_FIRE]
        lowest = max((o["row"] for o in alive), default=0)
        missile_delay = d["skill"]["missile_step_delay"]
        missile_flying = objects[1]["flags"] & OBJ_ACTIVE

        # The last few move fast: fire whenever one of them will be where the missile meets it.
        if len(alive) <= FEW_LEFT:
            for o in alive:
                v = self.speed(o["slot"], tick, o["column"], record=False)
                if v == 0:
                    continue
                flight = max(0, row - 10 - (o["row"] + 16)) * missile_delay
                meet = o["column"] + v * flight
                lane = c + MISSILE_FROM_SHIP
                if meet + 1 <= lane <= meet + INVADER_WIDTH - 2:
                    self.hold(tick, set())
                    if not missile_flying:
                        self.events.append((tick, "tap", "Space"))
                    return

        targets = []
        for o in alive:
            if lowest >= LOW_ROW and o["row"] < lowest:
                continue
            flight = max(0, row - 10 - (o["row"] + 16)) * missile_delay
            column = o["column"] + self.speed(o["slot"], tick, o["column"]) * flight
            column = min(max(int(round(column)), 10), 73)
            for lane in range(column + 1, column + INVADER_WIDTH - 1):
                want = lane - MISSILE_FROM_SHIP
                if want < 0 or want > SHIP_MAX_COLUMN:
                    continue
                blocked = any(video_byte(video, r, lane) != 0
                              for r in range(o["row"] + 16, row - 10))
                targets.append((blocked, abs(want - c), want))
        if not targets:
            self.hold(tick, set())
            return
        targets.sort()
        blocked, distance, want = targets[0]
        if distance == 0:
            self.hold(tick, set())
            if not missile_flying:
                self.events.append((tick, "tap", "Space"))
        else:
            step = 1 if want > c else -1
            if under_bomb(c + step):
                self.hold(tick, set())  # wait for the bomb to pass
            else:
                self.hold(tick, {"Right" if step > 0 else "Left"})


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary")
    parser.add_argument("level", type=int)
    parser.add_argument("--waves", type=int, default=2, help="waves to clear")
    parser.add_argument("--limit", type=int, default=200000, help="give up at this tick")
    parser.add_argument("--menu-tick", type=int, default=MENU_TICK,
                        help="when to choose the level: another tick gives another game")
    parser.add_argument("--seed", type=int, help="a seed line for the script: another game")
    args = parser.parse_args()

    steer = Steerer(args.binary, args.level, args.menu_tick, args.seed)
    tick = args.menu_tick + 100
    gone_since = None
    while tick < args.limit:
        d = steer.dump_at(tick)
        s = d["state"]
        if s["wave_number"] > args.waves and d["objects"][0]["flags"] & OBJ_ACTIVE:
            break
        ship_gone = d["objects"][0]["flags"] & OBJ_ACTIVE == 0
        gone_since = gone_since if ship_gone and gone_since is not None else (tick if ship_gone else None)
        if d["variables"]["demo_mode"] or (gone_since is not None and tick - gone_since > 3000):
            sys.stderr.write(f"level {args.level}: the game ended before the waves were "
                             f"cleared, by tick {tick}\n")
            break
        steer.decide(tick, d)
        if os.environ.get("STEER_TRACE"):
            sys.stderr.write(f"{tick} wave {s['wave_number']} left {s['invaders_left']} "
                             f"score {s['score']} ship {d['objects'][0]['column']}\n")
        step = max(4, d["skill"]["ship_step_delay"] // 2)
        tick += step
    steer.hold(tick, set())
    cleared = s["wave_number"] > args.waves
    sys.stderr.write(f"level {args.level}: {'cleared' if cleared else 'NOT cleared'}, wave "
                     f"{s['wave_number']} at tick {tick}, score {s['score']}\n")
    sys.stdout.write(header(steer, args, tick))
    sys.stdout.write(steer.script_text())
    return 0 if cleared else 1


def header(steer, args, end):
    """The script's comment: what the run reaches, read from its dumps, and its checkpoints."""
    waves, lost, count = {}, [], None
    for t in range(args.menu_tick + 500, end + 1000, 250):
        d = steer.dump_at(t)
        wave = d["state"]["wave_number"]
        if wave not in waves:
            waves[wave] = (t, d["state"]["score"])
        ships = d["objects"][0]["count"]
        if count is not None and ships != count:
            lost.append(t)
        count = ships
    seed = f", from seed {args.seed}" if args.seed is not None else ""
    lines = [f"A game played with keys at level {args.level} through {args.waves} waves{seed}. "
             "The ship comes down a side lane and plays above the shields, dodging bombs and "
             "shooting the nearest lowest invader, and goes below the shields when the invaders "
             "come low (keys found by make_played.py)."]
    for wave in sorted(waves):
        if wave >= 2:
            t, score = waves[wave]
            lines.append(f"Wave {wave - 1} is cleared at {score} units (wave {wave} by tick {t}).")
    lines.append("Ships are lost at about ticks " + ", ".join(map(str, lost)) + "." if lost
                 else "No ship is lost.")
    lines.append(f"The keys end at {end}.")
    text = " ".join(lines)
    out, line = [], "#"
    for word in text.split():
        if len(line) + 1 + len(word) > 99:
            out.append(line)
            line = "#"
        line += " " + word
    out.append(line)
    marks = sorted({waves[w][0] for w in waves if w >= 2} | {t - 500 for t in lost if t > 1000})
    marks = [t for t in marks if 0 < t < end] + [end + 250]
    out.append("# checkpoints: " + " ".join(map(str, sorted(set(marks)))))
    return "\n".join(out) + "\n"

if __name__ == "__main__":
    sys.exit(main())
