#!/usr/bin/env python3
"""Draws the colour and note pages' pictures and the project screens' into
gamedata/sprites/.

The pages' panel, the swatch, the piano key, the twelve note pictures, the
name label's end and middle; the project screens' background, a project's
icon and the rename and delete icons. White parts are tinted by the code.
Run it again after changing a picture here; the packer reads the PNG files.
"""
import math

from sprite_png import write_png

CLEAR = (0, 0, 0, 0)


def rounded(w, h, r, inside, rim=None, rim_width=0):
    def pixel(x, y):
        cx = min(max(x, r), w - 1 - r)
        cy = min(max(y, r), h - 1 - r)
        d = math.hypot(x - cx, y - cy)
        if d > r:
            return CLEAR
        if rim and (d > r - rim_width or x < rim_width or y < rim_width or x >= w - rim_width or y >= h - rim_width):
            return rim
        return inside
    return pixel


# The panel behind a page: 700 x 600, origin at its top centre.
write_png("spr_pannello_pagina.png", 700, 600, rounded(700, 600, 16, (236, 240, 246, 235), (150, 160, 180, 255), 3))
# A swatch: a white square 90 x 90 with a soft rim, tinted by its colour.
write_png("spr_campione_colore.png", 90, 90, rounded(90, 90, 10, (255, 255, 255, 255), (200, 200, 200, 255), 2))
# A piano key: 85 x 525, white with a grey rim (the black keys are tinted).
write_png("spr_tasto_piano.png", 85, 525, rounded(85, 525, 6, (255, 255, 255, 255), (120, 120, 120, 255), 2))

# The note pictures: a note head and stem in the note's own hue, 60 x 48.
HUES = [0, 30, 55, 120, 180, 220, 280, 15, 45, 150, 200, 250]


def hue_rgb(h):
    h = h / 60.0
    c = 230
    x = int(c * (1 - abs(h % 2 - 1)))
    return [(c, x, 0), (x, c, 0), (0, c, x), (0, x, c), (x, 0, c), (c, 0, x)][int(h) % 6]


for frame, hue in enumerate(HUES):
    colour = hue_rgb(hue) + (255,)

    def note(x, y, colour=colour):
        if ((x - 22) / 13.0) ** 2 + ((y - 36) / 9.0) ** 2 <= 1:
            return colour
        if 33 <= x <= 36 and 6 <= y <= 36:
            return colour
        if 36 <= x <= 48 and 6 <= y <= 10 + (x - 36) // 3:
            return colour
        return CLEAR
    write_png("spr_note_%d.png" % frame, 60, 48, note)

# The name label: its rounded left end, 27 x 40, and one middle column 1 x 38.
write_png("spr_etichetta_nome_fine.png", 27, 40,
          lambda x, y: (255, 255, 255, 255) if math.hypot(max(20 - x, 0), max(abs(y - 19.5) - 12.5, 0)) <= 20 else CLEAR)
write_png("spr_etichetta_nome_corpo.png", 1, 38, lambda x, y: (255, 255, 255, 255))

# The project screens' background: a cool blue, lighter at the bottom.
write_png("spr_sfondo_progetti.png", 1300, 700,
          lambda x, y: (40 + y * 40 // 700, 70 + y * 60 // 700, 120 + y * 70 // 700, 255))


# A project's icon: a page with a folded corner and three lines, 100 x 100.
def page(x, y):
    if x < 15 or x > 85 or y < 5 or y > 95:
        return CLEAR
    if x - 15 + (95 - y) > 160:
        return CLEAR
    if x > 65 and y < 25 and (x - 65) + (25 - y) <= 20:
        return (190, 200, 215, 255)
    if 25 <= x <= 75 and y in range(40, 80, 12) and y % 12 < 4:
        return (90, 110, 150, 255)
    if x < 18 or x > 82 or y < 8 or y > 92:
        return (90, 110, 150, 255)
    return (250, 250, 252, 255)


write_png("spr_progetto.png", 100, 100, page)


# The row icons, 26 x 26: frame 0 delete (a red cross), frame 1 rename (a pencil).
def cross(x, y):
    if math.hypot(x - 12.5, y - 12.5) > 12.5:
        return CLEAR
    if abs(x - y) <= 2 or abs(x + y - 25) <= 2:
        if 5 <= x <= 20:
            return (255, 255, 255, 255)
    return (210, 50, 50, 255)


def pencil(x, y):
    if math.hypot(x - 12.5, y - 12.5) > 12.5:
        return CLEAR
    if abs(x + y - 25) <= 2 and 6 <= x <= 19:
        return (255, 255, 255, 255)
    return (50, 120, 210, 255)


write_png("spr_azioni_progetto_0.png", 26, 26, cross)
write_png("spr_azioni_progetto_1.png", 26, 26, pencil)
