#!/usr/bin/env python3
"""Fits the scripted classic run's jumps to the level the run meets.

The run's touches (tests/testdata/classic_run/touches.txt) are bursts of fire at a steady beat and
jumps placed where the hero would otherwise die. When the content's tuning changes the level, the
jumps stop fitting and the hero dies early. This script plays the run with the program, finds the
first death before the target frame, tries a jump (or a long or double one) a little before what
killed the hero, keeps the first that carries the hero past it, and goes on until the hero lives to
the target frame. After the target the script stops jumping, so the next gap or monster ends the run.

Usage: scripts/fit_demo_touches.py PROGRAM [--target FRAMES] [--jobs N] [--touches FILE] [--start FRAME]
The program is the built grave-runner; the jumps already in the file are the starting point (a new
start frame, which gives another level, starts with none).
"""

import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "testdata", "classic_run")
HEADER = [
    "# The scripted classic run's touches: FRAME left|right [FRAMES], by the game's frame counter.",
    "# Left jumps, right fires: a burst of fire at a steady beat, and jumps where the level needs them",
    "# (scripts/fit_demo_touches.py places them). Past its target frame the hero stops jumping.",
]
FIRE_START, FIRE_EVERY, FIRE_HOLD = 110, 14, 6


def read_touches(path):
    """The start frame and the jumps of a touches file."""
    start, jumps = 0, []
    if not os.path.exists(path):
        return start, jumps
    for line in open(path):
        words = line.split("#", 1)[0].split()
        if len(words) == 2 and words[0] == "start":
            start = int(words[1])
        elif len(words) >= 2 and words[1] == "left":
            jumps.append((int(words[0]), int(words[2]) if len(words) > 2 else 1))
    return start, sorted(jumps)


START = 0


def write_touches(path, jumps, target):
    fires = [(f, FIRE_HOLD) for f in range(START + FIRE_START, target + 600, FIRE_EVERY)]
    events = sorted([(f, "left", n) for f, n in jumps] + [(f, "right", n) for f, n in fires])
    with open(path, "w") as out:
        out.write("\n".join(HEADER) + "\n")
        out.write(f"start {START}\n")
        for frame, side, hold in events:
            out.write(f"{frame} {side} {hold}\n")


def play(program, jumps, target, frames, work):
    """The run's frame lines by frame, its event lines, and (death frame, cause) or None."""
    folder = tempfile.mkdtemp(dir=work)
    touches = os.path.join(folder, "touches.txt")
    trace = os.path.join(folder, "trace.txt")
    write_touches(touches, jumps, target)
    environment = dict(os.environ, ALSOFT_DRIVERS="null")
    subprocess.run([program, "--headless", "--classic-run", "--frames", str(frames), "--run-profile",
                    os.path.join(DATA, "profile.json"), "--run-touches", touches, "--run-trace", trace,
                    "--documents", os.path.join(folder, "documents"), "--caches", os.path.join(folder, "caches")],
                   env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    frame_lines, events = {}, []
    if os.path.exists(trace):
        for line in open(trace):
            words = line.split()
            if words and words[0] == "f":
                frame_lines[int(words[1])] = words
            elif words and words[0] == "e":
                events.append(words)
    shutil.rmtree(folder, ignore_errors=True)
    deaths = [e for e in events if e[2] == "death"]
    return frame_lines, events, (int(deaths[0][1]), int(deaths[0][3])) if deaths else None


def fatal_frame(frame_lines, events, death):
    """The frame of what killed the hero: the fatal hurt, or the last frame it stood before a fall."""
    hurts = [int(e[1]) for e in events if e[2] == "hurt" and int(e[4]) < 1]
    if hurts:
        return hurts[0]
    stood = [f for f, w in frame_lines.items() if f < death[0] and w[8] == "0"]
    return max(stood) if stood else death[0]


def survives(events, death, fatal):
    if any(e[2] == "hurt" and int(e[4]) < 1 and int(e[1]) <= fatal + 40 for e in events):
        return False
    return death is None or death[0] > fatal + 60


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--target", type=int, default=3600)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--touches", default=os.path.join(DATA, "touches.txt"))
    parser.add_argument("--start", type=int, default=None,
                        help="the game frame the run starts at, which picks its level (default: the file's)")
    options = parser.parse_args()
    global START
    start, jumps = read_touches(options.touches)
    START = start if options.start is None else options.start
    if options.start is not None and options.start != start:
        jumps = []
    work = tempfile.mkdtemp()
    try:
        jumps = [j for j in jumps if j[0] < options.target]
        frame_lines, events, death = play(options.program, jumps, options.target, options.target + 3000, work)
        while death is not None and death[0] < options.target:
            fatal = fatal_frame(frame_lines, events, death)
            print(f"the hero dies at frame {death[0]} (cause {death[1]}) from frame {fatal}", flush=True)
            candidates = []
            # A gap is cleared from its very edge, a monster from further off.
            if death[1] == 0:
                for back, hold in ((1, 12), (2, 12), (1, 20), (3, 8), (2, 6)):
                    if not any(abs(fatal - back - j[0]) < 4 for j in jumps):
                        candidates.append([(fatal - back, hold)])
            for back in (14, 22, 8, 30, 18, 40, 4, 50, 26, 34, 12, 16, 20, 44, 56, 64):
                if not any(abs(fatal - back - j[0]) < 8 for j in jumps):
                    candidates.append([(fatal - back, 6)])
            for shape in ([(0, 16)], [(0, 6), (14, 6)], [(0, 16), (20, 6)]):
                for back in (20, 30, 12, 40, 50, 60, 8):
                    if not any(abs(fatal - back - j[0]) < 6 for j in jumps):
                        candidates.append([(fatal - back + d, hold) for d, hold in shape])
            fixed = None
            for start in range(0, len(candidates), options.jobs):
                batch = candidates[start:start + options.jobs]
                with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
                    results = list(pool.map(
                        lambda c: (c, play(options.program, sorted(jumps + c), options.target, fatal + 120, work)),
                        batch))
                for candidate, (_, trial_events, trial_death) in results:
                    if survives(trial_events, trial_death, fatal):
                        fixed = candidate
                        break
                if fixed:
                    break
            if not fixed:
                print(f"no jump carries the hero past frame {fatal}; the touches are left as they were", file=sys.stderr)
                return 1
            jumps = sorted(jumps + fixed)
            print(f"  jumps at {[j[0] for j in fixed]}", flush=True)
            write_touches(options.touches, jumps, options.target)
            frame_lines, events, death = play(options.program, jumps, options.target, options.target + 3000, work)
        write_touches(options.touches, jumps, options.target)
        print(f"the hero lives to frame {death[0] if death else 'the end'}; {len(jumps)} jumps", flush=True)
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
