#!/usr/bin/env python3
"""Writes a program of 16,000 lines for timing start-up and memory.

    python3 bench/interpreter/big_program.py > big.txt
    /usr/bin/time -f "%U %S %M" build/orvena-run big.txt --frames 1

Assignments with brackets and products, `se` blocks, counted loops and
`ripeti finche` loops, fifty names among them: the tokenizer, the
statement-start marking and the block records each meet their share, and
the start section runs once.
"""
import sys

LINES = 16000


def main():
    lines = ["INIZIA"]
    i = 0
    while len(lines) < LINES:
        name = "v%d" % (i % 50)
        shape = i % 7
        if shape == 0:
            lines.append("%s = %d" % (name, i))
        elif shape == 1:
            lines.append("%s = (%s + 3) / 2" % (name, name))
        elif shape == 2:
            lines += ["se %s > 500 {" % name, "%s = %s - 1" % (name, name), "}"]
        elif shape == 3:
            lines.append("%s = %s * 2 + 1" % (name, name))
        elif shape == 4:
            lines += ["ripeti per 2 volte {", "%s = %s + ripetizione" % (name, name), "}"]
        elif shape == 5:
            lines += ["w = 0", "ripeti finche w < 2 {", "w = w + 1", "}"]
        else:
            lines.append("%s = %s + 1" % (name, name))
        i += 1
    lines.append("CICLO CONTINUO")
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
