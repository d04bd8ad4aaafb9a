#!/usr/bin/env python3
"""The game-data fuzzer: the application's own data.win damaged as disks,
downloads and hands damage files (bits flipped, bytes and words overwritten,
sizes and offsets gone wrong, chunks lost, swapped or cut short), put beside
a copy of the real orvena-run and run with a program of the ready-made
kits, as a user would start it. See README.md beside this file."""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fuzz_runs  # noqa: E402

WORDS = [0, 1, 2, 0xFF, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFF00, 0x10000, 0x40000000]
# The runtime's headers of an error met while the game runs.
EVENT_HEADERS = ("ERROR in", "FATAL ERROR in", "Win32 function failed")
# Of the kinds of damage below, in their order: bits, a byte, a word, a
# chunk's size, a cut, a chunk taken out, two swapped, a range zeroed, a
# table's word.
KIND_WEIGHTS = [3, 3, 3, 1, 1, 1, 1, 3, 3]


def chunks(data):
    """(tag, offset of the header, size) of each chunk, as far as they go."""
    found, at = [], 8
    while at + 8 <= len(data):
        size = struct.unpack_from("<I", data, at + 4)[0]
        found.append((bytes(data[at:at + 4]).decode("latin-1"), at, size))
        if at + 8 + size > len(data):
            break
        at += 8 + size
    return found


def fit_sizes(data, last_too):
    """The header's size made the file's; with last_too the chunk that runs
    past the end made to end there."""
    if len(data) < 8:
        return
    struct.pack_into("<I", data, 4, len(data) - 8)
    if last_too:
        for tag, at, size in chunks(data):
            if at + 8 + size > len(data):
                struct.pack_into("<I", data, at + 4, len(data) - at - 8)


class GameData:
    def __init__(self, build, root, program):
        self.build = build
        with open(os.path.join(build, "data.win"), "rb") as f:
            self.original = f.read()
        with open(program, encoding="utf-8") as f:
            self.program = f.read()

    @staticmethod
    def whole_chunks(data):
        """The chunks of the data as damaged so far that lie wholly inside it."""
        return [c for c in chunks(data) if c[1] + 8 + c[2] <= len(data)]

    def inside(self, rng, data):
        """A byte of a chunk's body (of the file past its header, when no
        whole chunk is left)."""
        present = self.whole_chunks(data)
        tag, at, size = rng.choice(present) if present else ("FORM", 0, max(len(data) - 8, 0))
        return tag, min(at + 8 + (rng.randrange(size) if size else 0), len(data) - 1)

    def mutate(self, rng, data):
        present = self.whole_chunks(data)
        # What is left of a file cut short may hold no whole chunk: its bits are damaged.
        # Damage inside a chunk leaves the rest readable, so the run goes
        # further: it comes three times as often as a chunk lost or moved.
        what = rng.choices(range(9), weights=KIND_WEIGHTS)[0] if present and len(data) > 16 else 0
        if what == 0:
            for _ in range(1 + rng.randrange(8) if len(data) > 8 else 0):
                bit = rng.randrange(64, len(data) * 8)
                data[bit // 8] ^= 1 << (bit % 8)
            return "bits flipped"
        if what == 1:
            tag, at = self.inside(rng, data)
            data[at] = rng.choice([0, 0xFF, rng.randrange(256)])
            return f"a byte of {tag} overwritten"
        if what == 2:
            tag, at = self.inside(rng, data)
            at &= ~3
            if at + 4 <= len(data):
                struct.pack_into("<I", data, at, rng.choice(WORDS))
            return f"a word of {tag} overwritten"
        if what == 3:
            tag, at, size = rng.choice(present)
            if at + 8 <= len(data):
                struct.pack_into("<I", data, at + 4, rng.choice(WORDS + [size + 4, max(size - 4, 0)]))
            return f"the size of {tag} wrong"
        if what == 4:
            cut = rng.randrange(9, len(data))
            del data[cut:]
            mode = rng.randrange(3)
            if mode:
                fit_sizes(data, mode == 2)
            return f"cut at {cut}" + ["", ", the header's size fitted", ", both sizes fitted"][mode]
        if what == 5:
            tag, at, size = rng.choice(present)
            del data[at:at + 8 + size]
            fit_sizes(data, False)
            return f"{tag} taken out"
        if what == 6 and len(present) > 1:
            (ta, a, sa), (tb, b, sb) = sorted(rng.sample(present, 2), key=lambda c: c[1])
            first, second = bytes(data[a:a + 8 + sa]), bytes(data[b:b + 8 + sb])
            data[b:b + 8 + sb] = first
            data[a:a + 8 + sa] = second
            return f"{ta} and {tb} swapped"
        if what == 7:
            tag, at = self.inside(rng, data)
            length = rng.choice([4, 64, 4096])
            data[at:at + length] = bytes(len(data[at:at + length]))
            return f"{length} bytes of {tag} zeroed"
        # A word that is an offset or a count: aimed at the tables chunks start with.
        tag, at, size = rng.choice([c for c in present if c[2] >= 16] or present)
        field = at + 8 + 4 * rng.randrange(min(16, size // 4))
        if field + 4 <= len(data):
            struct.pack_into("<I", data, field, rng.choice(WORDS + [len(data), len(data) - 4]))
        return f"a table word of {tag} overwritten"

    def make(self, rng, index):
        data = bytearray(self.original)
        done = [self.mutate(rng, data) for _ in range(1 + rng.randrange(2))]
        return bytes(data), ", ".join(done)

    def place(self, case, folder, index):
        with open(os.path.join(folder, "data.win"), "wb") as f:
            f.write(case)
        path = os.path.join(folder, "programma.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(self.program)
        return path

    def keep(self, case, prefix):
        with open(prefix + ".win", "wb") as f:
            f.write(case)

    @staticmethod
    def accepts_box(first_line):
        # The loader's own message of what it found wrong is what a damaged
        # file is due; an error framed as an event's, a room's or the
        # device's means the damage got past the loader into the game.
        return not first_line.startswith(EVENT_HEADERS)


def program_argument(parser):
    parser.add_argument("--program", default=os.path.join(fuzz_runs.source_root(), "gamedata", "kit pronti",
                                                          "gioco_automobile.txt"),
                        help="the program each run runs (default: a kit's)")


if __name__ == "__main__":
    sys.exit(fuzz_runs.main("game_data", __doc__, 1000,
                            lambda build, root, arguments: GameData(build, root, arguments.program), program_argument))
