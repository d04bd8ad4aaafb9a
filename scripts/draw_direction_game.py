#!/usr/bin/env python3
"""Draws the direction game's pictures into gamedata/sprites/.

The board grid, the three levels' paths, the character's four frames, the
coin, the goal and the victory's light. Run it again after changing a
picture here; the packer reads the PNG files it writes.
"""
import math

from sprite_png import write_png


CLEAR = (0, 0, 0, 0)
SQUARE = 50


def grid(x, y):
    # Eleven squares a side; the lines fall on the squares' corners.
    if x % SQUARE == 0 or y % SQUARE == 0:
        return (70, 90, 140, 255)
    return (240, 244, 255, 255)


def path(squares, rows_above=0):
    """A picture of the path's squares, (column, row) from the start square,
    whose top-left corner is the picture's (0, 50 * rows_above)."""
    columns = max(c for c, _ in squares) + 1
    rows = max(r for _, r in squares) + 1 + rows_above

    def pixel(x, y):
        square = (x // SQUARE, y // SQUARE - rows_above)
        if square not in squares:
            return CLEAR
        inner = min(x % SQUARE, y % SQUARE, SQUARE - 1 - x % SQUARE, SQUARE - 1 - y % SQUARE)
        return (200, 150, 60, 255) if inner < 3 else (250, 220, 130, 255)

    return columns * SQUARE, rows * SQUARE, pixel


def disc(x, y, cx, cy, r):
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r


EYES = ((13, 16), (27, 16))


def body(x, y):
    # A rounded block 32 x 34, corners of radius 8.
    cx, cy = min(max(x + 0.5, 12), 28), min(max(y + 0.5, 12), 30)
    inside = 4 <= x < 36 and 4 <= y < 38 and disc(x, y, cx, cy, 8)
    return (255, 255, 255, 255) if inside else CLEAR


def eyes(x, y):
    for cx, cy in EYES:
        if disc(x, y, cx + 1, cy, 2):
            return (0, 0, 0, 255)
        if disc(x, y, cx, cy, 5):
            return (255, 255, 255, 255)
    return CLEAR


def eyelids(x, y):
    return (255, 255, 255, 255) if any(disc(x, y, cx, cy, 5.5) for cx, cy in EYES) else CLEAR


def details(x, y):
    shine = any(disc(x, y, cx - 2, cy - 2, 1.2) for cx, cy in EYES)
    mouth = 26 <= y <= 27 and 15 <= x <= 24
    return (255, 255, 255, 255) if shine or mouth else CLEAR


def coin(x, y):
    if disc(x, y, 12, 12, 11):
        return (160, 110, 10, 255) if not disc(x, y, 12, 12, 9) else (250, 200, 40, 255)
    return CLEAR


def goal(x, y):
    # A chequered flag square, drawn at a tenth of its size.
    if not disc(x, y, 200, 200, 196):
        return CLEAR
    if not disc(x, y, 200, 200, 170):
        return (40, 160, 60, 255)
    return (30, 30, 30, 255) if (x // 60 + y // 60) % 2 else (255, 255, 255, 255)


def light(x, y):
    dx, dy = x + 0.5 - 150, y + 0.5 - 150
    r = math.hypot(dx, dy)
    if r > 148:
        return CLEAR
    ray = (math.cos(8 * math.atan2(dy, dx)) + 1) / 2
    a = int(255 * ray * (1 - r / 148))
    return (255, 255, 255, a)


if __name__ == "__main__":
    write_png("spr_griglia_gioco.png", 551, 551, grid)
    for name, squares, above in (
        ("spr_percorso_1.png", {(0, 0), (0, 1), (0, 2), (0, 3)}, 0),
        ("spr_percorso_2.png", {(0, 0), (0, 1), (0, 2), (1, 2), (2, 2), (3, 2)}, 0),
        ("spr_percorso_3.png", {(0, 0), (1, 0), (2, 0), (2, -1), (3, -1), (4, -1)}, 1),
    ):
        write_png(name, *path(squares, above))
    for n, frame in enumerate((body, eyes, eyelids, details)):
        write_png("spr_personaggio_%d.png" % n, 40, 40, frame)
    write_png("spr_moneta.png", 24, 24, coin)
    write_png("spr_traguardo.png", 400, 400, goal)
    write_png("spr_luce_vittoria.png", 300, 300, light)
