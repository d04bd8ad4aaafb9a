#!/usr/bin/env python3
"""The program fuzzer: ORVENA programs made by mutating real ones (the
ready-made kits, the programs the tests run and the program texts written
in the tests' sources), each run by the real orvena-run as a user's program
is. See README.md beside this file."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fuzz_runs  # noqa: E402

# Values that have broken evaluators, counters and loops before.
EXTREMES = ["0", "-1", "1", "0.5", "-0", "1e308", "-1e308", "1e-320", "99999999999999999999", "2147483648",
            "-2147483649", "4294967296", "0.0000001", "123456789012345678901234567890", "\"\"", "\"a\"", "ripetizione"]
PUNCTUATION = list("(){}[]\"<>-+*/=.,:;%&|!?")


def string_literals(text):
    """The program texts written in a C++ source: runs of adjacent string
    literals (across lines) that hold a section keyword, unescaped."""
    programs = []
    literal = r'"((?:[^"\\\n]|\\.)*)"'
    for match in re.finditer(r'(?:' + literal + r'\s*)+', text):
        parts = re.findall(literal, match.group(0))
        joined = "".join(parts)
        if "INIZIA" not in joined and "CICLO CONTINUO" not in joined:
            continue
        try:
            program = bytes(joined, "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")
        except (UnicodeDecodeError, UnicodeEncodeError):
            continue
        if len(program) > 8:
            programs.append(program)
    return programs


def seeds(root):
    found = []
    for folder in (os.path.join(root, "gamedata", "kit pronti"), os.path.join(root, "app", "program", "tests", "programs")):
        for name in sorted(os.listdir(folder)):
            if name.endswith(".txt"):
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    found.append(f.read())
    for top, _, names in sorted(os.walk(os.path.join(root, "app"))):
        if os.sep + "tests" not in top + os.sep:
            continue
        for name in sorted(names):
            if name.endswith((".cpp", ".h")):
                with open(os.path.join(top, name), encoding="utf-8", errors="replace") as f:
                    found.extend(string_literals(f.read()))
    return found


class Programs:
    def __init__(self, build, root):
        self.build = build
        self.seeds = seeds(root)
        self.lines = sorted({line for seed in self.seeds for line in seed.splitlines() if line.strip()})
        self.words = sorted({w for line in self.lines for w in re.findall(r"[A-Za-zàèéìòù_]+", line)})

    def mutate(self, rng, lines):
        what = rng.randrange(14)
        at = rng.randrange(len(lines)) if lines else 0
        if what == 0 and lines:
            del lines[at]
            return "a line deleted"
        if what == 1 and lines:
            lines.insert(at, lines[at])
            return "a line doubled"
        if what == 2 and len(lines) > 1:
            other = rng.randrange(len(lines))
            lines[at], lines[other] = lines[other], lines[at]
            return "two lines swapped"
        if what == 3:
            lines.insert(at, rng.choice(self.lines))
            return "a line of another program"
        if what in (4, 5) and lines:
            numbers = list(re.finditer(r"-?\d+(?:\.\d+)?", lines[at]))
            if numbers:
                m = rng.choice(numbers)
                lines[at] = lines[at][:m.start()] + rng.choice(EXTREMES) + lines[at][m.end():]
                return "a number made extreme"
        if what == 6 and lines:
            words = list(re.finditer(r"[A-Za-zàèéìòù_]+", lines[at]))
            if words:
                m = rng.choice(words)
                lines[at] = lines[at][:m.start()] + rng.choice(self.words) + lines[at][m.end():]
                return "a word replaced"
        if what == 7 and lines:
            line = lines[at]
            cut = rng.randrange(len(line) + 1)
            if rng.random() < 0.5 and line:
                lines[at] = line[:cut] + line[cut + 1:]
                return "a character deleted"
            lines[at] = line[:cut] + rng.choice(PUNCTUATION) + line[cut:]
            return "a character inserted"
        if what == 8 and lines:
            m = list(re.finditer(r"\(([A-Z ]+):\s*([^)]*)\)", lines[at]))
            if m:
                label = rng.choice(m)
                depth = rng.choice([10, 100, 1000, 2000])
                value = "(" * depth + (label.group(2) or "1") + ")" * depth
                lines[at] = lines[at][:label.start(2)] + value + lines[at][label.end(2):]
                return f"an argument {depth} parentheses deep"
        if what == 9:
            terms = rng.choice([100, 1000, 3000])
            lines.insert(at, "x = " + " + ".join(["1"] * terms))
            return f"a sum of {terms} terms"
        if what == 10 and lines:
            end = min(len(lines), at + 1 + rng.randrange(4))
            count = rng.choice(["3", "1000", "99999999999999999999", "-5", "0"])
            lines[at:end] = ["ripeti per " + count + " volte {"] + lines[at:end] + ["}"]
            return f"lines in a loop of {count} passes"
        if what == 11 and lines:
            braces = [i for i, line in enumerate(lines) if line.strip() in ("{", "}", ".")]
            if braces:
                del lines[rng.choice(braces)]
                return "a block's brace taken away"
            lines.insert(at, rng.choice(["{", "}"]))
            return "a brace added"
        if what == 12 and lines:
            lines[at] = lines[at] * rng.choice([2, 10, 100])
            return "a line repeated within itself"
        if what == 13 and lines:
            keep = rng.randrange(len(lines))
            lines[:] = lines[:keep + 1]
            return "the program cut short"
        lines.insert(at, rng.choice(self.lines))
        return "a line of another program"

    def make(self, rng, index):
        seed = rng.randrange(len(self.seeds))
        lines = self.seeds[seed].splitlines()
        done = [self.mutate(rng, lines) for _ in range(1 + rng.randrange(4))]
        return "\n".join(lines) + "\n", f"seed {seed}: " + ", ".join(done)

    def place(self, case, folder, index):
        path = os.path.join(folder, "programma.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(case)
        return path

    def keep(self, case, prefix):
        with open(prefix + ".txt", "w", encoding="utf-8") as f:
            f.write(case)

    @staticmethod
    def accepts_box(first_line):
        # A program's faults are told in Italian by the interpreter, and the
        # game data is whole: the runtime's own box is never due.
        return False


def make_target(build, root, arguments):
    target = Programs(build, root)
    print(f"{len(target.seeds)} seed programs, {len(target.lines)} distinct lines", flush=True)
    return target


if __name__ == "__main__":
    sys.exit(fuzz_runs.main("program", __doc__, 2000, make_target))
