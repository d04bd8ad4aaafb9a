#!/usr/bin/env python3
"""Times the interpreter's programs whole process against whole process.

    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
        python3 bench/interpreter/run.py [--runs N] [--cpus 0,1] [--python PATH] [CASE ...]

Each case is the same work written three times: an ORVENA program run by
build/orvena-run (one frame), a Python program run by python3 (the one
running this script, or --python; its path and version are printed) and, when
`love` is installed, a Lua program run by LÖVE (WORK names it). The runs
are interleaved, every command of a round after the other, so a drift of the
machine's speed touches all of them alike; each runtime's empty program is
timed the same way and subtracted from its cases. Figures are medians of
the processes' own user + system seconds.
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PROGRAMS = os.path.join(HERE, "programs")

# case: passes of its loop (for the time a pass)
CASES = {
    "count": 1000000,
    "assign4": 250000,
    "append10k": 10000,
    "append20k": 20000,
    "append40k": 40000,
    "appendend10k": 10000,
    "appendend20k": 20000,
    "appendend40k": 40000,
    "table": 10000,
    "if": 1000000,
    "if4m": 4000000,
    "while": 200000,
    "halve": 1000000,
    "text_if": 1000000,
    "cell_sum": 100000,
    "fractions4": 250000,
    "repeat_sum": 1000000,
    "grow": 1000000,
    "nested": 1000000,
    "call": 100000,
    "draw": 100000,
    "element": 120000,
    "cond_mixed": 250000,
    "cond_brackets": 250000,
    "cond_brackets2": 250000,
    "table_rw": 1000000,
    "nested_text_if": 1000000,
    "step": 1000000,
    "assign_step": 1000000,
    "element_if": 120000,
}
# Cases that run over frames, not in one: their frames, and the ORVENA program
# whose time is taken off theirs instead of the empty one's (the same
# elements made and drawn, with no code), so that what is left is the code.
FRAMES = {"element": 400, "element_if": 400}
BASE = {"element": "element_base", "element_if": "element_base"}
# Cases held against another ORVENA case of the same loop rather than only
# against Python: a condition with brackets or `non` against the plain `se`,
# `aumenta` against the assignment it stands for.
AGAINST = {"cond_mixed": "if", "cond_brackets": "if", "cond_brackets2": "if", "step": "assign_step"}
# The cases the LuaJIT program knows.
LOVE_CASES = {"empty", "count", "assign4", "append10k", "append20k", "table"}
WALK = []
PYTHON = [sys.executable]


def commands(case):
    runners = {
        "orvena": [os.path.join(ROOT, "build", "orvena-run"), os.path.join(PROGRAMS, case + ".txt"), "--frames",
                   str(FRAMES.get(case, 1))] + WALK,
        "python": PYTHON + [os.path.join(PROGRAMS, case + ".py")],
    }
    if shutil.which("love") and case in LOVE_CASES:
        runners["love"] = ["env", "WORK=" + case, "love", os.path.join(HERE, "love")]
    return runners


def cpu_seconds(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=False)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    # A run stopped by a box (a fault, or the walk's guard after 10 seconds
    # without a frame) did less than its work: its time would pass for a fast one.
    boxes = [line for line in run.stdout.splitlines() if line.startswith("MESSAGE:")]
    if run.returncode != 0 or boxes:
        sys.exit(f"run.py: {' '.join(command)} ended with {run.returncode}" + "".join("\n  " + b for b in boxes))
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cpus", default="0,1")
    parser.add_argument("--walk", choices=["reference", "compiled"], help="the form that runs ORVENA's statements")
    parser.add_argument("--python", help="the Python interpreter that runs the twins (this one by default)")
    parser.add_argument("cases", nargs="*", default=list(CASES))
    options = parser.parse_args()
    if options.walk:
        WALK[:] = ["--walk", options.walk]
    if options.python:
        PYTHON[:] = [options.python]
    # The ratios are to this interpreter: name it, as a figure means little without it.
    python_name = subprocess.run(PYTHON + ["-c", "import platform, sys; print(sys.executable + ',', "
                                 "platform.python_implementation(), platform.python_version())"],
                                 capture_output=True, text=True, check=True).stdout.strip()
    os.sched_setaffinity(0, {int(c) for c in options.cpus.split(",")})

    names = ["empty"] + [c for c in options.cases if c in CASES]
    times = {}
    for _ in range(options.runs):
        for case in names:
            for runtime, command in commands(case).items():
                times.setdefault((runtime, case), []).append(cpu_seconds(command))
            if case in BASE:
                base = commands(case)["orvena"]
                base[1] = os.path.join(PROGRAMS, BASE[case] + ".txt")
                times.setdefault(("orvena", BASE[case]), []).append(cpu_seconds(base))
    medians = {key: statistics.median(values) for key, values in times.items()}
    print(f"python: {python_name}")
    print(f"{'case':<14} {'runtime':<7} {'seconds':>8} {'net':>8} {'us/pass':>8} {'x python':>8}")
    for case in names[1:]:
        for runtime in commands(case):
            base = BASE[case] if runtime == "orvena" and case in BASE else "empty"
            net = medians[(runtime, case)] - medians[(runtime, base)]
            python = medians[("python", case)] - medians[("python", "empty")]
            ratio = net / python if python > 0 else float("nan")
            print(f"{case:<14} {runtime:<7} {medians[(runtime, case)]:8.3f} {net:8.3f} "
                  f"{net * 1e6 / CASES[case]:8.3f} {ratio:8.2f}")
    for case, other in AGAINST.items():
        if case in names and other in names:
            # A pass against a pass: the two may run different numbers of passes.
            net = (medians[("orvena", case)] - medians[("orvena", "empty")]) / CASES[case]
            other_net = (medians[("orvena", other)] - medians[("orvena", "empty")]) / CASES[other]
            ratio = net / other_net if other_net > 0 else float("nan")
            print(f"{case} against {other}, ORVENA's net time a pass: {ratio:.2f}x")


if __name__ == "__main__":
    main()
