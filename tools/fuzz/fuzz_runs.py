"""What both fuzzers share: the real orvena-run in a folder of its own, one
run of it with what the user would see and the time of each of its frames,
and the verdict on the run.

A run is a finding when it ended of a signal (a crash: the runner never ends
so, but for a quit signal it was sent); when it hung: one of its frames
held the program longer than the ten-second stop plus a frame (its own
longest other frame, at least a thirtieth of a second) and a margin for a
loaded machine, or no frame ended for that long; or when it showed the runtime's own error box in English where the
user is due an Italian one (which of those a target accepts is its own:
the loader's message of a damaged game data file is one). A run that goes
on frame after frame, however slowly, is no hang (the run room's own low
frame rate stop is for it); one that takes longer than a cap is ended and
counted as slow. Everything else (an Italian box, the loader's message, a
run that ends in the editor) is what a user may see of a damaged input, and
no finding.
"""

import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field

FRAME = 1.0 / 30
STOP = 10.0
# Seconds a frame may take past the stop and a frame before it is a hang:
# the machine this runs on is shared and its load comes and goes.
DEFAULT_MARGIN = 1.5
# A run that no frame ended for this long past a hang is ended: it is a
# finding either way, and the fuzz goes on.
KILL_AFTER = 20.0
# A run still going frame by frame after this long is ended as slow.
SLOW_CAP = 180.0

# What the runtime reads beside its program besides the game data.
BESIDE = ("estensioni", "kit pronti")


def source_root():
    return os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def find_build(build):
    build = os.path.abspath(build or os.path.join(source_root(), "build"))
    runner = os.path.join(build, "orvena-run")
    if not os.access(runner, os.X_OK):
        sys.exit(f"no orvena-run in {build}: build the project first (see tools/fuzz/README.md)")
    return build


def make_runner_folder(build, parent):
    """A folder holding orvena-run and everything it reads beside itself, so
    that its game data can be replaced without touching the build."""
    folder = tempfile.mkdtemp(prefix="runner_", dir=parent)
    for name in os.listdir(build):
        path = os.path.join(build, name)
        if name == "orvena-run" or name == "data.win" or name.endswith((".so", ".ttf")):
            shutil.copy2(path, folder)
        elif name in BESIDE and os.path.isdir(path):
            shutil.copytree(path, os.path.join(folder, name), symlinks=True)
    return folder


@dataclass
class Run:
    seconds: float
    code: int
    ended: str  # "" when it ended by itself, else "hung" or "slow" (ended by the fuzzer)
    frames: list  # the seconds each frame took, the time to the first frame's end first
    tail: float  # from the last frame's end to the process's end
    output: str
    error_tail: str
    runtime_boxes: list  # the first line of each of the runtime's own error boxes, in order

    @property
    def signal(self):
        return -self.code if self.code < 0 and not self.ended else 0

    def messages(self):
        return [line[9:] for line in self.output.splitlines() if line.startswith("MESSAGE: ")]

    def room(self):
        rooms = [line[6:] for line in self.output.splitlines() if line.startswith("ROOM: ")]
        return rooms[-1] if rooms else "(none: no ROOM line)"

    def longest_frame(self):
        return max(self.frames + [self.tail], default=self.seconds)

    def hang(self, margin):
        """The seconds a frame held the program past the stop, a frame and
        the margin, and the seconds it was allowed (None when none did).
        The frame added is the program's own: the stop ends the statements,
        and the frame's other work (the program's thousands of elements
        stepped and drawn, the room left for the editor) follows, as long
        as it takes in any of the run's other frames (at least a thirtieth
        of a second). The time to the first frame's end holds the start and
        the time after the last the end: each is bounded as a frame is."""
        spans = self.frames + [self.tail] if self.frames else [self.seconds]
        for k, span in enumerate(spans):
            allowed = STOP + max([FRAME] + spans[:k] + spans[k + 1:]) + margin
            if span > allowed:
                return span, allowed
        return None


def tail(path, size=65536):
    with open(path, "rb") as f:
        f.seek(0, os.SEEK_END)
        f.seek(max(0, f.tell() - size))
        return f.read().decode("utf-8", "replace")


# The runtime's error box opens with this rule (its layout of every error
# it reports), then its text; a script error's text stands between rows of
# hashes.
RULE = "___________________________________________"


def runtime_boxes(path):
    """The first line of text of every error box of the runtime's own in a
    run's output, read through whole: a loop of boxes writes millions of
    lines and the one that matters may be among the first."""
    found, after_rule = [], False
    with open(path, "rb") as f:
        for raw in f:
            if not raw.startswith(b"MESSAGE: "):
                continue
            line = raw[9:].decode("utf-8", "replace").rstrip("\r\n")
            if after_rule and line.strip("#"):
                found.append(line)
                after_rule = False
            elif line == RULE:
                after_rule = True
    return found


def frame_ends(path):
    ends = []
    try:
        with open(path, encoding="ascii", errors="replace") as f:
            for line in f:
                parts = line.split()
                if len(parts) == 2 and line.endswith("\n"):
                    ends.append(float(parts[1]))
    except (OSError, ValueError):
        pass
    return ends


def run_program(folder, program_path, frames, margin):
    """One run, watched frame by frame; its output is kept to its end only
    (a loop of boxes writes millions of lines)."""
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    out_path, err_path, log_path = (os.path.join(folder, name) for name in ("run.out", "run.err", "frames.log"))
    started = time.monotonic()
    ended = ""
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        process = subprocess.Popen([os.path.join(folder, "orvena-run"), program_path, "--frames", str(frames),
                                    "--frame-log", log_path], stdout=out, stderr=err, env=env, start_new_session=True)
        while True:
            try:
                process.wait(timeout=0.5)
                break
            except subprocess.TimeoutExpired:
                pass
            now = time.monotonic() - started
            ends = frame_ends(log_path)
            spans = [b - a for a, b in zip([0.0] + ends, ends)]
            if now - (ends[-1] if ends else 0.0) > STOP + max([FRAME] + spans) + margin + KILL_AFTER:
                ended = "hung"
            elif now > SLOW_CAP:
                ended = "slow"
            if ended:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
                break
    seconds = time.monotonic() - started
    ends = frame_ends(log_path)
    spans = [b - a for a, b in zip([0.0] + ends, ends)]
    return Run(seconds, process.returncode, ended, spans, seconds - (ends[-1] if ends else 0.0), tail(out_path),
               tail(err_path, 4000), runtime_boxes(out_path))


@dataclass
class Tally:
    runs: int = 0
    signals: int = 0
    hangs: int = 0
    english: int = 0  # runs that showed the runtime's English box where an Italian one is due
    unrepeated: int = 0  # hangs that did not come again when their case ran alone
    slow: int = 0  # still going frame by frame at the cap
    stopped: int = 0  # runs the ten-second stop ended
    longest_run: float = 0.0
    longest_frame: float = 0.0
    findings: list = field(default_factory=list)
    rooms: dict = field(default_factory=dict)  # runs by the room they ended in ("" for none)


def verdict(run, margin, accepts_box):
    if run.signal:
        return f"signal {run.signal} ({signal.Signals(run.signal).name})"
    if run.ended == "hung":
        return f"hang: no frame ended for {run.tail:.1f} s"
    held = run.hang(margin)
    if held:
        return f"hang: a frame of {held[0]:.1f} s, {held[1]:.1f} s allowed"
    english = [line for line in run.runtime_boxes if not accepts_box(line)]
    if english:
        return f"english: the runtime's own box \"{english[0][:120]}\"" + \
            (f" and {len(english) - 1} more" if len(english) > 1 else "")
    return None


def fuzz(name, target, count, jobs, seed, out_dir, margin, frames, work, only=None):
    """Runs `count` cases on `jobs` workers, each in a runner folder of its
    own, and writes every finding to out_dir. The target makes each case
    (make(rng, index) -> (case, description), case `index` from the seed and
    its index alone, so `--seed S --only N` makes it again), puts it where the
    runner finds it (place(case, folder, index) -> the program's path), keeps
    a finding's input (keep(case, path without extension)) and says which of
    the runtime's own boxes a user may be shown (accepts_box(first line))."""
    os.makedirs(out_dir, exist_ok=True)
    tally = Tally()
    workers = [make_runner_folder(target.build, work) for _ in range(jobs)]
    print(f"{name}: {1 if only is not None else count} runs on {jobs} workers, seed {seed}, {frames} frames each; "
          f"a frame past {STOP:.0f} s, the run's longest other frame and {margin} s is a hang", flush=True)
    free = list(workers)

    def one(index):
        # Each case from a generator of its own: the same seed makes the same
        # cases whatever the workers' order, and none is held past its run.
        case, description = target.make(random.Random(seed * 1000003 + index), index)
        folder = free.pop()
        try:
            program = target.place(case, folder, index)
            return index, description, run_program(folder, program, frames, margin)
        finally:
            free.append(folder)

    def found(index, description, run, why, again=None):
        tally.signals += why.startswith("signal")
        tally.hangs += why.startswith("hang")
        tally.english += why.startswith("english")
        tally.findings.append(index)
        prefix = os.path.join(out_dir, f"{name}_{index:05d}")
        target.keep(target.make(random.Random(seed * 1000003 + index), index)[0], prefix)
        with open(prefix + ".why", "w", encoding="utf-8") as f:
            f.write(f"{why}\n{description}\n(--seed {seed} --only {index})\n")
            for label, seen in [("", run)] + ([(" (run again alone)", again)] if again else []):
                frames_text = " ".join(f"{span:.2f}" for span in seen.frames)
                f.write(f"frames{label} (s): {frames_text}; then {seen.tail:.2f} to the end\n")
            f.write(f"\n--- standard output (end) ---\n{run.output[-4000:]}"
                    f"\n--- standard error (end) ---\n{run.error_tail}\n")
        print(f"  finding {index}: {why} ({description})", flush=True)

    # A hang is only a hang when it comes again: on a shared machine a run
    # may wait for the processor for seconds. Each is run once more after
    # the rest, alone.
    held = []
    indices = [only] if only is not None else range(count)
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for index, description, run in pool.map(one, indices):
            tally.runs += 1
            tally.longest_run = max(tally.longest_run, run.seconds)
            tally.longest_frame = max(tally.longest_frame, run.longest_frame())
            tally.slow += run.ended == "slow"
            tally.rooms[run.room()] = tally.rooms.get(run.room(), 0) + 1
            if any(m.startswith("Esecuzione fermata! Il programma non ha finito un fotogramma") for m in run.messages()):
                tally.stopped += 1
            if run.ended == "slow":
                print(f"  case {index}: still going frame by frame at {SLOW_CAP:.0f} s, ended ({description})",
                      flush=True)
            why = verdict(run, margin, target.accepts_box)
            if why and why.startswith("hang"):
                held.append((index, description, run, why))
                print(f"  case {index}: {why}, to be run again alone ({description})", flush=True)
            elif why:
                found(index, description, run, why)
            if tally.runs % 100 == 0:
                print(f"  {tally.runs} runs, {tally.signals} signals, {len(held)} hangs to run again, "
                      f"{tally.english} English boxes, longest frame {tally.longest_frame:.1f} s", flush=True)
    for index, description, run, why in held:
        _, _, again = one(index)
        if verdict(again, margin, target.accepts_box):
            found(index, description, run, why, again)
        else:
            tally.unrepeated += 1
            print(f"  case {index}: no hang when run alone (the longest frame {again.longest_frame():.1f} s): "
                  f"the machine's load, no finding", flush=True)
    for folder in workers:
        shutil.rmtree(folder, ignore_errors=True)
    figures = (f"{tally.signals} ended of a signal, {tally.hangs} hung, {tally.english} showed an English box"
               if tally.findings else "no signal, no hang, no English box")
    print(f"{name}: {tally.runs} runs, {figures} ({tally.unrepeated} hangs not repeated alone); "
          f"{tally.stopped} stopped at the ten seconds, {tally.slow} ended as "
          f"slow at {SLOW_CAP:.0f} s; the longest frame {tally.longest_frame:.1f} s, the longest run "
          f"{tally.longest_run:.1f} s" + (f"; findings in {out_dir}" if tally.findings else ""), flush=True)
    ended = ", ".join(f"{count} in {room or 'no room (the game did not start)'}"
                      for room, count in sorted(tally.rooms.items(), key=lambda item: -item[1]))
    print(f"{name}: runs by the room they ended in: {ended}", flush=True)
    return tally


def main(name, description, default_count, make_target, more_arguments=None):
    """A fuzzer's command line: its options, its target made from them
    (make_target(build, source_root, arguments)), the fuzz, and an exit code
    of 1 when anything was found."""
    import argparse
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--runs", type=int, default=default_count, help="how many runs (default %(default)s)")
    parser.add_argument("--jobs", type=int, default=4, help="runs at once (default %(default)s)")
    parser.add_argument("--seed", type=int, default=1, help="the seed of every choice (default %(default)s)")
    parser.add_argument("--frames", type=int, default=20, help="frames each run asks for (default %(default)s)")
    parser.add_argument("--margin", type=float, default=DEFAULT_MARGIN,
                        help="seconds a frame may take past the stop and a frame (default %(default)s)")
    parser.add_argument("--build", help="the build folder (default: build beside the sources)")
    parser.add_argument("--out", default="fuzz_findings", help="where findings go (default %(default)s)")
    parser.add_argument("--only", type=int, help="run only the case of this number (a finding, made again)")
    if more_arguments:
        more_arguments(parser)
    args = parser.parse_args()
    target = make_target(find_build(args.build), source_root(), args)
    with tempfile.TemporaryDirectory(prefix="orvena_fuzz_") as work:
        tally = fuzz(name, target, args.runs, args.jobs, args.seed, os.path.abspath(args.out), args.margin,
                     args.frames, work, args.only)
    return 1 if tally.findings else 0
