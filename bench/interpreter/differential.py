#!/usr/bin/env python3
"""Runs random assignment programs on two builds and compares what each shows.

    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
        python3 bench/interpreter/differential.py --old OLD/orvena-run [--new build/orvena-run]
            [--programs N] [--seed S] [--keep DIR]

Each program declares a few variables, then assigns them random values in
random order (whole and decimal numbers, negative ones, sums, products,
quotients, powers, brackets, texts, copies of other variables, `non`, names
never declared), some of them again and again in loops (values grown pass
after pass far past 9 * 10^5 and 2^53 among them) and in `se` blocks and
`ripeti finche` loops whose conditions compare names, the loop counter,
numbers and texts joined by the logic words, writes and reads the cells of a
table into sums while loops make the table's name again or destroy it, and
shows each value with `debug`. Every message box and the room each run ends in are compared
byte for byte; the first programs that differ are written out (--keep) so
the difference can be read. A faster evaluator must show exactly what the
old one showed, errors and their order included.
"""
import argparse
import os
import random
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

NAMES = ["a", "b", "c", "conta", "x1"]


def number(rng):
    kind = rng.random()
    if kind < 0.45:
        return str(rng.randint(0, 20))
    if kind < 0.6:
        return str(rng.randint(-50, 50))
    if kind < 0.7:
        return str(rng.randint(0, 10 ** rng.randint(1, 16)))
    if kind < 0.85:
        return f"{rng.randint(0, 99)}.{rng.randint(0, 999)}"
    if kind < 0.9:
        return "0"
    if kind < 0.95:
        # Either side of where the ten-decimal texts change how they are made.
        return rng.choice(["900000.0000000001", "899999.99999999995", "987654.321", "4503599627370495.5",
                           "26747109992174762490078489368265078232580096", "18446744073709551616"])
    return f"-{rng.randint(0, 9)}.{rng.randint(0, 99)}"


def operand(rng, declared):
    kind = rng.random()
    if kind < 0.55 and declared:
        return rng.choice(declared)
    if kind < 0.6:
        return rng.choice(["vero", "falso", "nessuno"])
    return number(rng)


def expression(rng, declared, depth=0):
    kind = rng.random()
    if kind < 0.2:
        return operand(rng, declared)
    if kind < 0.25:
        return '"' + rng.choice(["ciao", "testo", "3", ""]) + '"'
    parts = [operand(rng, declared)]
    for _ in range(rng.randint(1, 4 if depth == 0 else 2)):
        parts.append(rng.choice(["+", "+", "-", "-", "*", "/", "^"]) if rng.random() < 0.97 else "")
        if depth < 1 and rng.random() < 0.15:
            parts.append("(" + expression(rng, declared, depth + 1) + ")")
        else:
            parts.append(operand(rng, declared))
    spaced = rng.random() < 0.7
    return (" " if spaced else "").join(p for p in parts if p != "" or not spaced)


def index(rng, declared):
    kind = rng.random()
    if kind < 0.6:
        return str(rng.randint(1, 4))
    if kind < 0.75:
        return "ripetizione"
    if kind < 0.9:
        return rng.choice(declared)
    return f"{rng.randint(0, 3)}.7"


def table_statement(rng, declared, looped):
    at = f"(NOME: t) (RIGA: {index(rng, declared)}) (COLONNA: {index(rng, declared)})"
    kind = rng.random()
    if kind < 0.4:
        return [f"modifica tabella --> {at} (NUOVO VALORE: {expression(rng, declared, 1)})"]
    if kind < 0.94 or not looped:
        name, total = rng.choice(declared), rng.choice(declared)
        lines = [f"{name} = ottieni dato da tabella --> {at}"]
        if rng.random() < 0.6:
            lines.append(f"{total} = {total} + {name}")
        return lines
    if kind < 0.97:
        return ["crea tabella --> (NOME: t)"]
    return ["distruggi tabella --> (NOME: t)"]


def statement(rng, declared, looped=False):
    name = rng.choice(declared)
    kind = rng.random()
    if kind < 0.12:
        return table_statement(rng, declared, looped)
    kind = rng.random()
    if kind < 0.05:
        return [f"{name} = non {rng.choice(declared + ['vero', 'falso', '0', '1'])}"]
    if kind < 0.08:
        return [f"{name} = {rng.choice(declared)}"]
    return [f"{name} = {expression(rng, declared)}"]


def side(rng, declared):
    kind = rng.random()
    if kind < 0.5:
        return rng.choice(declared)
    if kind < 0.6:
        return "ripetizione"
    if kind < 0.75:
        return '"' + rng.choice(["ciao", "testo", "3", ""]) + '"'
    return number(rng)


def condition(rng, declared):
    """Comparisons of names, the loop counter, numbers and texts, a "non"
    before some, joined by the logic words."""
    parts = []
    for k in range(1 if rng.random() < 0.6 else rng.randint(2, 4)):
        if k:
            parts.append(rng.choice(["e", "o", "o_esclusivamente"]))
        if rng.random() < 0.15:
            parts.append("non")
        parts += [side(rng, declared), rng.choice(["<", ">", "=", "<=", ">=", "!="]), side(rng, declared)]
    return " ".join(parts)


def program(rng):
    declared = rng.sample(NAMES, rng.randint(2, len(NAMES)))
    lines = ["INIZIA"]
    for name in declared:
        # A first value that names a variable is evaluated in the declaration
        # pass, before the names have values of their own: a name that leads
        # back to itself expands until the run's time limit, which no two runs
        # meet at the same statement.
        lines.append(f"{name} = {number(rng) if rng.random() < 0.8 else expression(rng, [])}")
    lines.append("crea tabella --> (NOME: t)")
    for _ in range(rng.randint(4, 12)):
        kind = rng.random()
        if kind < 0.2:
            lines.append(f"ripeti per {rng.randint(1, 30)} volte {{")
            for _ in range(rng.randint(1, 4)):
                if rng.random() < 0.3:
                    # A block the loop's passes turn on and off, a value its
                    # condition reads changed in the same pass.
                    lines.append(f"se {condition(rng, declared)} {{")
                    lines += statement(rng, declared, True)
                    lines.append("}")
                lines += statement(rng, declared, True)
            lines.append("}")
        elif kind < 0.3:
            # The logic words apply from the left: the counter's comparison
            # last ends the loop, whatever the rest of the condition reads.
            lines.append("w = 0")
            lines.append(f"ripeti finche {condition(rng, declared)} e w < {rng.randint(1, 40)} {{")
            for _ in range(rng.randint(1, 3)):
                lines += statement(rng, declared)
            lines.append("w = w + 1")
            lines.append("}")
            lines.append("debug w")
        elif kind < 0.37:
            name = rng.choice(declared)
            step = rng.choice([" * 7.5", " * 1.5 + 0.25", " * 13 / 3", " * -3.3", " * 1.0001"])
            lines += [f"ripeti per {rng.randint(10, 120)} volte {{", f"{name} = {name}{step}", "}"]
        else:
            lines += statement(rng, declared)
        if rng.random() < 0.6:
            lines.append(f"debug {rng.choice(declared)}")
    for name in declared:
        lines.append(f"debug {name}")
    lines.append("CICLO CONTINUO")
    return "\n".join(lines) + "\n"


def shown(binary, path):
    try:
        run = subprocess.run([binary, path, "--frames", "2"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             check=False, timeout=60)
    except subprocess.TimeoutExpired:
        return b"(no end within a minute)\n"
    return run.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--old", required=True)
    parser.add_argument("--new", default=os.path.join(ROOT, "build", "orvena-run"))
    parser.add_argument("--programs", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", default="differential-out")
    options = parser.parse_args()
    rng = random.Random(options.seed)
    os.makedirs(options.keep, exist_ok=True)
    lines = differing = 0
    for n in range(options.programs):
        text = program(rng)
        lines += text.count("\n")
        path = os.path.join(options.keep, f"program-{n}.txt")
        with open(path, "w") as out:
            out.write(text)
        old, new = shown(options.old, path), shown(options.new, path)
        if old == new:
            os.remove(path)
            continue
        differing += 1
        with open(path + ".old", "wb") as out:
            out.write(old)
        with open(path + ".new", "wb") as out:
            out.write(new)
        print(f"differs: {path}", file=sys.stderr)
    print(f"{options.programs} programs, {lines} lines, {differing} differing")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
