#!/usr/bin/env python3
"""Draws the pictures of the palette's construct items and of the function
group buttons into gamedata/sprites/.

A construct item is its template in words: the lines it inserts, written in
the editor's face, the section words in the code box's blue and the block
words in its magenta, the comments in grey, so a student sees on the item
what will stand in the code. A group button names the group of function
categories it opens, under a small picture of it. Both are drawn at their
size (the palette never scales them), so each letter lies on the screen's
pixels as it does here. The letters come from the outlines of Debian's
DejaVu and Liberation fonts through truetype_outline.py, anti-aliased by
vector_canvas.py one line of text at a time and laid over the plate. Run it
again after changing a picture here; the packer reads the PNG files it
writes.
"""
import math

from sprite_png import write_png
from truetype_outline import Font
from vector_canvas import Canvas, ellipse, rect

CLEAR = (0, 0, 0, 0)
RIM = (40, 40, 40)
TEXT = (40, 40, 40)
SECTION = (20, 40, 200)    # INIZIA, CICLO CONTINUO
BLOCK = (170, 20, 150)     # aumenta, ripeti per, se ...
COMMENT = (95, 95, 95)


class Picture:
    """A plate and the layers laid over it in order, each a patch of
    anti-aliased ink of one colour."""

    def __init__(self, width, height, plate):
        self.width, self.height, self.plate = width, height, plate
        self.layers = []  # (left, top, rows of (r, g, b, a))

    def ink(self, polygons, colour):
        xs = [x for poly in polygons for x, _ in poly]
        ys = [y for poly in polygons for _, y in poly]
        left, top = int(math.floor(min(xs))) - 1, int(math.floor(min(ys))) - 1
        w, h = int(math.ceil(max(xs))) - left + 2, int(math.ceil(max(ys))) - top + 2
        if left < 0 or top < 0 or left + w > self.width or top + h > self.height:
            raise SystemExit("ink outside the picture at (%d, %d)" % (left, top))
        c = Canvas(w, h)
        c.fill([[(x - left, y - top) for x, y in poly] for poly in polygons], colour)
        self.layers.append((left, top, c.pixels()))

    def text(self, font, runs, size, x, baseline):
        """Runs of (text, colour) one after the other from the pen at x; the
        pen's end."""
        for words, colour in runs:
            polygons, end = font.text_polygons(words, size, x, baseline)
            if any(len(p) > 2 for p in polygons):
                self.ink(polygons, colour)
            x = end
        return x

    def write(self, name):
        grid = [[self.plate(x, y) for x in range(self.width)] for y in range(self.height)]
        for left, top, rows in self.layers:
            for j, row in enumerate(rows):
                for i, (r, g, b, a) in enumerate(row):
                    if a == 0:
                        continue
                    under = grid[top + j][left + i]
                    grid[top + j][left + i] = tuple((c * a + u * (255 - a) + 127) // 255
                                                    for c, u in zip((r, g, b), under[:3])) + (under[3],)
        write_png(name, self.width, self.height, lambda x, y: grid[y][x])


def width_of(font, words, size):
    return font.text_polygons(words, size, 0, 0)[1]


# -- the construct items: square plates with a dark rim, the words in them --

def square_plate(width, height, colour):
    def pixel(x, y):
        if x < 2 or y < 2 or x >= width - 2 or y >= height - 2:
            return RIM + (255,)
        return colour + (255,)
    return pixel


def constructs(mono, mono_bold):
    # The program's two sections: 280 x 280.
    p = Picture(280, 280, square_plate(280, 280, (250, 236, 190)))
    for top, word, when in ((56, "INIZIA", "// una sola volta all'inizio"), (180, "CICLO CONTINUO", "// in continuazione")):
        p.text(mono_bold, [(word, SECTION)], 24, 20, top)
        p.text(mono, [("// il codice da eseguire", COMMENT)], 14, 20, top + 32)
        p.text(mono, [(when, COMMENT)], 14, 20, top + 52)
    p.write("spr_costrutto_inizia.png")

    # Increment and decrement: 280 x 70, the statement's word over the rest of it.
    for frame, (word, colour) in enumerate((("aumenta", (200, 235, 200)), ("diminuisci", (240, 205, 205)))):
        p = Picture(280, 70, square_plate(280, 70, colour))
        p.text(mono_bold, [(word, BLOCK)], 21, 18, 29)
        p.text(mono, [("nome_della_variabile di 10", TEXT)], 15, 18, 54)
        p.write("spr_costrutto_aumenta_%d.png" % frame)

    # The three blocks: 250 x 160, the head line over its braces.
    blocks = (
        ("spr_costrutto_ripeti_per.png", (200, 220, 250), [("i=0", TEXT)],
         [("ripeti per", BLOCK), (" 10 volte", TEXT)], ["// codice da ripetere", "aumenta i di 1"]),
        ("spr_costrutto_ripeti_finche.png", (215, 200, 250), None,
         [("ripeti finche", BLOCK), (" x<10", TEXT)], ["// codice da ripetere", "// finche x<10 è vera"]),
        ("spr_costrutto_se.png", (250, 215, 180), None,
         [("se", BLOCK), (" x=10", TEXT)], ["// codice da eseguire", "// se x=10 è vera"]),
    )
    for name, colour, before, head, inside in blocks:
        p = Picture(250, 160, square_plate(250, 160, colour))
        top = 22
        if before:
            p.text(mono, before, 14, 16, top + 8)
            top += 14
        p.text(mono_bold, head, 18, 16, top + 24)
        p.text(mono_bold, [("{", BLOCK)], 16, 16, top + 48)
        for k, line in enumerate(inside):
            p.text(mono, [(line, COMMENT if line.startswith("//") else TEXT)], 13, 34, top + 68 + 19 * k)
        p.text(mono_bold, [("}", BLOCK)], 16, 16, top + 68 + 19 * len(inside) + 4)
        p.write(name)


# -- the function group buttons: rounded plates, a picture over the name ----

def rounded_plate(width, height, radius, colour):
    def pixel(x, y):
        cx = min(max(x, radius), width - 1 - radius)
        cy = min(max(y, radius), height - 1 - radius)
        d = math.hypot(x - cx, y - cy)
        if d > radius:
            return CLEAR
        if d > radius - 2 or x < 2 or y < 2 or x >= width - 2 or y >= height - 2:
            return RIM + (255,)
        return colour + (255,)
    return pixel


def centred(p, font, words, size, cx, baseline, colour):
    p.text(font, [(words, colour)], size, cx - width_of(font, words, size) / 2, baseline)


def shade(colour, f):
    return tuple(max(0, min(255, int(round(c * f)))) for c in colour)


def shapes(p, ink, fonts):
    # A circle, a square and a triangle: drawing and pictures.
    p.ink([ellipse(24, 26, 10, 10, 64)], ink)
    p.ink([rect(37, 16, 56, 35)], ink)
    p.ink([[(59, 36), (70, 16), (74, 36)]], shade(ink, 1.3))


def operations(p, ink, fonts):
    # The four operations: numbers and calculation.
    bold = fonts["sans_bold"]
    for k, sign in enumerate("+−×÷"):
        centred(p, bold, sign, 19, 28 + 24 * (k % 2), 25 + 19 * (k // 2), ink)


def controls(p, ink, fonts):
    # A slider over a button: the controls a program puts on its screen.
    p.ink([rect(14, 16, 66, 20)], ink)
    p.ink([ellipse(44, 18, 6, 6, 48)], ink)
    p.ink([rect(22, 29, 58, 41)], ink)


def note(p, ink, fonts):
    # Two joined eighth notes: sounds and melodies.
    for x, y in ((31, 37), (51, 33)):
        p.ink([[(x + 5 * math.cos(t) * math.cos(-0.45) - 3.6 * math.sin(t) * math.sin(-0.45),
                 y + 5 * math.cos(t) * math.sin(-0.45) + 3.6 * math.sin(t) * math.cos(-0.45))
                for t in (2 * math.pi * k / 64 for k in range(64))]], ink)
    p.ink([rect(34, 15, 37, 36), rect(54, 11, 57, 32), [(34, 14), (57, 10), (57, 15), (34, 19)]], ink)


def letters(p, ink, fonts):
    # "Abc": texts, their files and the dates written in them.
    centred(p, fonts["serif_bold"], "Abc", 25, 40, 37, ink)


def things(p, ink, fonts):
    # A ball and a box: the program's objects and the rest.
    p.ink([ellipse(26, 27, 11, 11, 64)], ink)
    p.ink([[(42, 21), (50, 14), (70, 14), (62, 21)]], shade(ink, 1.3))
    p.ink([rect(42, 21, 62, 39), [(62, 21), (70, 14), (70, 32), (62, 39)]], ink)


def groups(sans_bold, fonts):
    buttons = (  # by the group's frame
        ((242, 157, 157), shapes, ["Grafica"]),
        ((242, 242, 157), operations, ["Numeri", "e calcoli"]),
        ((157, 242, 157), controls, ["Interfaccia"]),
        ((157, 242, 242), note, ["Suoni", "e melodie"]),
        ((157, 157, 242), letters, ["Testi", "e date"]),
        ((242, 157, 242), things, ["Oggetti", "e altro"]),
    )
    # One size for every name: the largest the widest of them leaves a
    # margin of 4 pixels inside the rim at.
    size = 15
    while max(width_of(sans_bold, line, size) for _, _, lines in buttons for line in lines) > 80 - 2 * 6:
        size -= 0.5
    for frame, (colour, draw, lines) in enumerate(buttons):
        p = Picture(80, 95, rounded_plate(80, 95, 6, colour))
        draw(p, shade(colour, 0.45), fonts)
        first = 68 if len(lines) == 1 else 60
        for k, line in enumerate(lines):
            centred(p, sans_bold, line, size, 40, first + 17 * k, TEXT)
        p.write("spr_gruppi_funzioni_%d.png" % frame)


def main():
    mono = Font("DejaVu Sans Mono", "Book")
    mono_bold = Font("DejaVu Sans Mono", "Bold")
    fonts = {"sans_bold": Font("DejaVu Sans", "Bold"), "serif_bold": Font("DejaVu Serif", "Bold")}
    constructs(mono, mono_bold)
    groups(Font("Liberation Sans", "Bold"), fonts)


main()
