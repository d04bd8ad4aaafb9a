#!/usr/bin/env python3
"""Draws the palette bar's eleven category icons into gamedata/sprites/
(spr_icone_palette_0.png to _10.png): a coloured plate each, with one
picture that says what the category holds.

The bar always draws them at 0.75, picking the nearest texel, so a 48 x 48
frame shows as 36 x 36 screen pixels. Each picture is therefore drawn on
that 36 x 36 grid and spread over the frame so that whichever texel the
bar picks for a screen pixel holds that pixel's grid pixel: on the screen
each edge has exactly the grey drawn for it and no stroke loses or gains a
column. Run it again after changing a picture here; the packer reads the
PNG files it writes.
"""
import math

from sprite_png import write_png
from truetype_outline import Font
from vector_canvas import Canvas, bezier, ellipse, rect, rounded_rect

GRID = 36   # the picture as the bar shows it
FRAME = 48  # the sprite's frame
WHITE = (255, 255, 255)
INK = 3.2   # the pictures' line width, in screen pixels


def texel_cell(t):
    """The grid pixel a texel holds. At 0.75 screen pixel 3k + j samples the
    frame at 4k + 2 / 3, 4k + 2 and 4k + 3 1/3 for j = 0, 1, 2: the middle
    sample falls on the edge between texels 4k + 1 and 4k + 2 and may round
    to either, so both hold grid pixel 3k + 1."""
    return 3 * (t // 4) + (0, 1, 1, 2)[t % 4]


def centred_text(font, text, size, cx, cy, tracking=0.0):
    """The text's outlines with their ink centred on (cx, cy)."""
    polygons, _ = font.text_polygons(text, size, 0, 0, tracking)
    xs = [x for poly in polygons for x, _ in poly]
    ys = [y for poly in polygons for _, y in poly]
    dx, dy = cx - (min(xs) + max(xs)) / 2, cy - (min(ys) + max(ys)) / 2
    return [[(x + dx, y + dy) for x, y in poly] for poly in polygons]


def shade(colour, f):
    return tuple(max(0, min(255, int(round(c * f)))) for c in colour)


def plate(c, colour):
    """The rounded square behind every picture, with a darker rim so that it
    stands out from the toolbar's green."""
    c.fill([rounded_rect(0.5, 0.5, 35.5, 35.5, 7.5)], shade(colour, 0.55))
    c.fill([rounded_rect(2, 2, 34, 34, 6)], colour)


def braces(c, colour):
    # "{ }": a block that holds other lines, as the constructs do.
    def brace(x, mirror):
        s = -1 if mirror else 1
        pts = bezier((x + 4 * s, 7), (x - 1 * s, 7), (x + 0.5 * s, 13), (x - 0.5 * s, 16), 10)
        pts += bezier((x - 0.5 * s, 16), (x - 1 * s, 17.5), (x - 3 * s, 18), (x - 4 * s, 18), 6)[1:]
        pts += bezier((x - 4 * s, 18), (x - 3 * s, 18), (x - 1 * s, 18.5), (x - 0.5 * s, 20), 6)[1:]
        pts += bezier((x - 0.5 * s, 20), (x + 0.5 * s, 23), (x - 1 * s, 29), (x + 4 * s, 29), 10)[1:]
        c.stroke(pts, INK, WHITE)
    brace(10.5, False)
    brace(25.5, True)


def function(c, colour, sans_italic):
    # "f(x)": a function of a value.
    c.fill(centred_text(sans_italic, "f(x)", 17.5, 18, 18, -0.3), WHITE)


def paint_palette(c, colour):
    # A painter's palette: a cream board with its thumb hole and four paints.
    c.fill([ellipse(18, 18.5, 14, 11, 96)], (250, 240, 215))
    c.fill([ellipse(23.5, 24.5, 3, 2.6, 48)], colour)
    for (x, y), paint in (((10.5, 16), (230, 40, 40)), ((16.5, 11.5), (250, 200, 0)), ((23.5, 12.5), (50, 140, 255)),
                          ((11.5, 23), (40, 170, 60))):
        c.fill([ellipse(x, y, 3.2, 3.2, 48)], paint)


def notes(c, colour):
    # Two joined eighth notes.
    for x, y in ((11.5, 27), (24.5, 24.5)):
        head = [(x + 4 * math.cos(t) * math.cos(-0.45) - 2.9 * math.sin(t) * math.sin(-0.45),
                 y + 4 * math.cos(t) * math.sin(-0.45) + 2.9 * math.sin(t) * math.cos(-0.45))
                for t in (2 * math.pi * k / 64 for k in range(64))]
        c.fill([head], WHITE)
    c.fill([rect(13.8, 9, 16.2, 26.5), rect(26.8, 6.5, 29.2, 24)], WHITE)
    c.fill([[(13.8, 8.5), (29.2, 6), (29.2, 10.5), (13.8, 13)]], WHITE)


def speaker(c, colour):
    # A loudspeaker with two waves.
    c.fill([[(5.5, 14), (10.5, 14), (17, 8), (17, 28), (10.5, 22), (5.5, 22)]], WHITE)
    for r in (5.5, 10.5):
        c.stroke(ellipse(17.5, 18, r, r, 96, -0.85, 0.85), INK * 0.85, WHITE)


def letters(c, colour, serif_bold):
    # "Aa": a capital and a small letter, as a font's sample shows its face.
    c.fill(centred_text(serif_bold, "Aa", 21, 18, 18.5, -0.6), WHITE)


def box_with_x(c, colour, sans_italic):
    # An open box with an x on its side: a name that holds a value.
    c.fill([[(7, 14), (29, 14), (29, 30), (7, 30)]], WHITE)
    c.fill([[(7, 14), (3, 8.5), (14, 8.5), (16.5, 14)], [(29, 14), (33, 8.5), (22, 8.5), (19.5, 14)]], shade(WHITE, 0.82))
    c.fill(centred_text(sans_italic, "x", 21, 18, 22.5), shade(colour, 0.8))


def teddy(c, colour):
    # A teddy bear's head: the toy box of ready-made programs.
    fur, light, dark = (150, 90, 45), (225, 180, 130), (60, 35, 20)
    for x in (9.5, 26.5):
        c.fill([ellipse(x, 10.5, 5, 5, 64)], fur)
        c.fill([ellipse(x, 10.5, 2.5, 2.5, 48)], light)
    c.fill([ellipse(18, 19.5, 12, 11, 96)], fur)
    c.fill([ellipse(18, 24, 5.5, 4.5, 64)], light)
    c.fill([ellipse(18, 22, 2.4, 1.8, 48)], dark)
    c.stroke([(18, 22.5), (18, 25.5)], 1.3, dark)
    for x in (13.5, 22.5):
        c.fill([ellipse(x, 16.5, 1.8, 1.8, 48)], dark)


def keyboard(c, colour):
    # A keyboard: two rows of keys and a space bar between two more, the
    # gaps wide enough to stay open in a window drawn smaller.
    c.fill([rounded_rect(4, 9, 32, 28, 2.5)], WHITE)
    key = shade(colour, 0.75)
    for y in (11, 16):
        for k in range(5):
            c.fill([rect(6.5 + 5 * k, y, 9.5 + 5 * k, y + 3)], key)
    c.fill([rect(6.5, 21, 9.5, 24), rect(11.5, 21, 24.5, 24), rect(26.5, 21, 29.5, 24)], key)


def undo_arrow(c, colour):
    # The arrow that turns back.
    c.stroke([(12, 13)] + ellipse(21, 19.5, 6.5, 6.5, 96, -math.pi / 2, math.pi / 2) + [(14, 26)], INK, WHITE)
    c.fill([[(4.5, 13), (13, 6.5), (13, 19.5)]], WHITE)


def camera(c, colour):
    # A camera: the code taken as a picture.
    c.fill([rounded_rect(12, 8, 21, 13, 1.5)], WHITE)
    c.fill([rounded_rect(5, 11, 31, 29, 3)], WHITE)
    c.fill([ellipse(18, 20, 6.5, 6.5, 96)], shade(colour, 0.7))
    c.fill([ellipse(18, 20, 4, 4, 64)], WHITE)
    c.fill([ellipse(18, 20, 2.3, 2.3, 64)], shade(colour, 0.7))
    c.fill([rect(25, 13.5, 28.5, 16)], shade(colour, 0.7))


def main():
    sans_italic = Font("Liberation Sans", "Bold Italic")
    serif_bold = Font("DejaVu Serif", "Bold")
    icons = (  # by the category's frame
        ((200, 70, 60), braces),
        ((230, 125, 25), lambda c, k: function(c, k, sans_italic)),
        ((40, 55, 115), paint_palette),
        ((145, 75, 195), notes),
        ((20, 140, 150), speaker),
        ((205, 55, 130), lambda c, k: letters(c, k, serif_bold)),
        ((180, 120, 40), lambda c, k: box_with_x(c, k, sans_italic)),
        ((240, 185, 40), teddy),
        ((85, 95, 115), keyboard),
        ((85, 80, 185), undo_arrow),
        ((25, 150, 205), camera),
    )
    for frame, (colour, draw) in enumerate(icons):
        c = Canvas(GRID, GRID)
        plate(c, colour)
        draw(c, colour)
        grid = c.pixels()
        write_png("spr_icone_palette_%d.png" % frame, FRAME, FRAME, lambda x, y: grid[texel_cell(y)][texel_cell(x)])


main()
