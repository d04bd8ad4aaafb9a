#!/usr/bin/env python3
"""Draws the editor dialog's project box, the hint bar's icon, the toolbar's
buttons and the palette's labels and symbol keyboard into
gamedata/sprites/. Run it again after changing a picture here; the packer
reads the PNG files it writes.
"""

from sprite_png import write_png


CLEAR = (0, 0, 0, 0)
RIM = (64, 64, 64, 255)
HEAD = (52, 86, 112, 255)
BODY = (238, 238, 238, 255)


def rounded(width, height, radius, x, y):
    """True inside a rectangle of the size whose corners are rounded."""
    cx = min(max(x, radius), width - 1 - radius)
    cy = min(max(y, radius), height - 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def project_box(x, y):
    # 640 x 400, origin (320, 170): the title on the blue head above the
    # centre, the second text and the button row on the light body.
    w, h = 640, 400
    if not rounded(w, h, 18, x, y):
        return CLEAR
    if not rounded(w, h, 18, x, y) or x < 4 or y < 4 or x >= w - 4 or y >= h - 4:
        return RIM
    if not rounded(w - 8, h - 8, 14, x - 4, y - 4):
        return RIM
    return HEAD if y < 130 else BODY


def hint_icon(x, y):
    # 20 x 20: a small yellow bulb on a dark disc.
    d = (x - 9.5) ** 2 + (y - 9.5) ** 2
    if d > 90:
        return CLEAR
    if (x - 9.5) ** 2 + (y - 8) ** 2 <= 20:
        return (250, 210, 60, 255)
    if 7 <= x <= 12 and 12 <= y <= 15:
        return (200, 200, 200, 255)
    return (52, 86, 112, 255)


def toolbar_icon(kind):
    """48 x 48 toolbar pictures in white on the strip: a disk, an open
    folder, a new page, a closed folder."""
    white, shade = (255, 255, 255, 255), (200, 215, 225, 255)

    def pixel(x, y):
        if kind == "save":
            if 8 <= x < 40 and 8 <= y < 40:
                if 15 <= x < 33 and 8 <= y < 20:
                    return shade
                if 14 <= x < 34 and 26 <= y < 40:
                    return (52, 86, 112, 255)
                return white
        elif kind == "open":
            if 6 <= x < 22 and 10 <= y < 16:
                return white
            if 6 <= x < 42 and 16 <= y < 38 and x - 6 >= (y - 16) // 3:
                return white if y > 20 else shade
        elif kind == "new":
            if 12 <= x < 36 and 6 <= y < 42 and not (x >= 28 and y < 14 and x - 28 > y - 6):
                return white
        elif kind == "folder":
            if 6 <= x < 22 and 10 <= y < 16:
                return shade
            if 6 <= x < 42 and 16 <= y < 38:
                return white
        return CLEAR

    return pixel


def tour_plate(x, y):
    # 200 x 40, origin at the centre: the plate of "Esci dal tutorial".
    return (200, 70, 60, 255) if rounded(200, 40, 12, x, y) else CLEAR


def label_cap(x, y):
    # 27 x 40: the rounded left end of a palette label, white (drawn tinted).
    return (255, 255, 255, 255) if rounded(54, 40, 12, x, y) else CLEAR


def label_body(x, y):
    return (255, 255, 255, 255)


def symbol_keys(x, y):
    # 427 x 183: three rows of seven keys; the first row and column 46
    # pixels, the others 61 apart, as the key lookup reads them.
    def span(v):
        if v < 46:
            return v, 46
        k = (v - 61) // 61
        return v - 61 - 61 * k, 61 if v >= 61 else 0
    if 46 <= x < 61 or 46 <= y < 61:
        return CLEAR
    cx, wx = span(x)
    cy, wy = span(y)
    if wx == 0 or wy == 0:
        return CLEAR
    if cx < 2 or cy < 2 or cx >= wx - 2 or cy >= wy - 2:
        return CLEAR
    inner = min(cx - 2, cy - 2, wx - 3 - cx, wy - 3 - cy)
    return (150, 160, 170, 255) if inner < 2 else (245, 245, 245, 255)


write_png("spr_etichetta_capo.png", 27, 40, label_cap)
write_png("spr_etichetta_striscia.png", 1, 40, label_body)
write_png("spr_tastiera_simboli.png", 427, 183, symbol_keys)


for name, kind in (("spr_salva", "save"), ("spr_apri", "open"), ("spr_nuovo", "new"), ("spr_cartella", "folder")):
    write_png(name + ".png", 48, 48, toolbar_icon(kind))
write_png("spr_esci_tutorial.png", 200, 40, tour_plate)
write_png("spr_finestra_progetto.png", 640, 400, project_box)
write_png("spr_suggerimento.png", 20, 20, hint_icon)
