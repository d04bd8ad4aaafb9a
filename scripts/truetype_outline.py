"""Glyph outlines of a TrueType font, for the pictures that show letters.

Reads only what an outline needs (the character map, the glyph locations,
the outlines and the advances), flattens each quadratic curve into short
lines and hands back polygons in pixels, y pointing down, for the vector
canvas to fill. The font is found by its family and style through
fontconfig, as the packer finds the game's fonts.
"""
import struct
import subprocess


def font_file(family, style):
    """The file of the installed face; a face fontconfig only stands in for
    is refused, so a picture is never drawn in a font it did not name."""
    found = subprocess.run(["fc-match", "-f", "%{family}\n%{style}\n%{file}", family + ":style=" + style],
                           check=True, capture_output=True, text=True).stdout.split("\n")
    families = [f.strip() for f in found[0].split(",")]
    styles = [s.strip() for s in found[1].split(",")]
    if family not in families or style not in styles:
        raise SystemExit("the font %s %s is not installed (scripts/setup installs it)" % (family, style))
    return found[2]


class Font:
    def __init__(self, family, style):
        with open(font_file(family, style), "rb") as f:
            self.data = f.read()
        count = struct.unpack_from(">H", self.data, 4)[0]
        self.tables = {}
        for k in range(count):
            tag, _, offset, length = struct.unpack_from(">4sIII", self.data, 12 + 16 * k)
            self.tables[tag.decode("latin-1")] = (offset, length)
        head = self.tables["head"][0]
        self.units = struct.unpack_from(">H", self.data, head + 18)[0]
        self.long_loca = struct.unpack_from(">h", self.data, head + 50)[0] == 1
        self.metrics = struct.unpack_from(">H", self.data, self.tables["hhea"][0] + 34)[0]
        self.cmap = self._read_cmap()

    def _read_cmap(self):
        base = self.tables["cmap"][0]
        count = struct.unpack_from(">H", self.data, base + 2)[0]
        for k in range(count):
            platform, encoding, offset = struct.unpack_from(">HHI", self.data, base + 4 + 8 * k)
            sub = base + offset
            if (platform, encoding) in ((3, 1), (0, 3)) and struct.unpack_from(">H", self.data, sub)[0] == 4:
                return sub
        raise SystemExit("the font has no Unicode character map")

    def glyph_index(self, char):
        sub, code = self.cmap, ord(char)
        segs = struct.unpack_from(">H", self.data, sub + 6)[0] // 2
        ends = sub + 14
        starts = ends + 2 * segs + 2
        deltas = starts + 2 * segs
        ranges = deltas + 2 * segs
        for s in range(segs):
            end = struct.unpack_from(">H", self.data, ends + 2 * s)[0]
            if code > end:
                continue
            start = struct.unpack_from(">H", self.data, starts + 2 * s)[0]
            if code < start:
                return 0
            delta = struct.unpack_from(">h", self.data, deltas + 2 * s)[0]
            range_offset = struct.unpack_from(">H", self.data, ranges + 2 * s)[0]
            if range_offset == 0:
                return (code + delta) & 0xFFFF
            at = ranges + 2 * s + range_offset + 2 * (code - start)
            glyph = struct.unpack_from(">H", self.data, at)[0]
            return (glyph + delta) & 0xFFFF if glyph else 0
        return 0

    def advance(self, glyph):
        hmtx = self.tables["hmtx"][0]
        return struct.unpack_from(">H", self.data, hmtx + 4 * min(glyph, self.metrics - 1))[0]

    def _glyph_span(self, glyph):
        loca = self.tables["loca"][0]
        if self.long_loca:
            a, b = struct.unpack_from(">II", self.data, loca + 4 * glyph)
        else:
            a, b = (2 * v for v in struct.unpack_from(">HH", self.data, loca + 2 * glyph))
        return self.tables["glyf"][0] + a, b - a

    def contours(self, glyph):
        """The glyph's contours in font units, y up: lists of (x, y, on_curve)."""
        at, length = self._glyph_span(glyph)
        if length == 0:
            return []
        n = struct.unpack_from(">h", self.data, at)[0]
        if n < 0:
            return self._composite(at + 10)
        ends = struct.unpack_from(">%dH" % n, self.data, at + 10)
        points = ends[-1] + 1 if n else 0
        p = at + 10 + 2 * n
        p += 2 + struct.unpack_from(">H", self.data, p)[0]
        flags = []
        while len(flags) < points:
            f = self.data[p]
            p += 1
            flags.append(f)
            if f & 8:
                flags.extend([f] * self.data[p])
                p += 1

        def coords(short_bit, same_bit):
            nonlocal p
            values, v = [], 0
            for f in flags:
                if f & short_bit:
                    d = self.data[p]
                    p += 1
                    v += d if f & same_bit else -d
                elif not f & same_bit:
                    v += struct.unpack_from(">h", self.data, p)[0]
                    p += 2
                values.append(v)
            return values

        xs = coords(2, 16)
        ys = coords(4, 32)
        out, first = [], 0
        for end in ends:
            out.append([(xs[i], ys[i], bool(flags[i] & 1)) for i in range(first, end + 1)])
            first = end + 1
        return out

    def _composite(self, p):
        out = []
        while True:
            flags, glyph = struct.unpack_from(">HH", self.data, p)
            p += 4
            if flags & 1:
                dx, dy = struct.unpack_from(">hh", self.data, p)
                p += 4
            else:
                dx, dy = struct.unpack_from(">bb", self.data, p)
                p += 2
            if not flags & 2:
                raise SystemExit("a composite glyph placed by its points is not read here")
            xx, yy, xy, yx = 1.0, 1.0, 0.0, 0.0
            if flags & 8:
                xx = yy = struct.unpack_from(">h", self.data, p)[0] / 16384.0
                p += 2
            elif flags & 0x40:
                xx, yy = (v / 16384.0 for v in struct.unpack_from(">hh", self.data, p))
                p += 4
            elif flags & 0x80:
                xx, xy, yx, yy = (v / 16384.0 for v in struct.unpack_from(">hhhh", self.data, p))
                p += 8
            for contour in self.contours(glyph):
                out.append([(x * xx + y * yx + dx, x * xy + y * yy + dy, on) for x, y, on in contour])
            if not flags & 0x20:
                return out

    def text_polygons(self, text, size, left, baseline, tracking=0.0):
        """The text's outlines at `size` pixels to the em, its pen starting at
        (left, baseline); `tracking` pixels more between letters. Also
        returns the pen's end."""
        scale = size / self.units
        polygons, pen = [], left
        for char in text:
            glyph = self.glyph_index(char)
            for contour in self.contours(glyph):
                polygons.append([(pen + x * scale, baseline - y * scale) for x, y in _flatten(contour)])
            pen += self.advance(glyph) * scale + tracking
        return polygons, pen


def _flatten(contour, steps=8):
    """A closed contour's quadratic curves as points: between two off-curve
    points lies an implied on-curve one at their middle."""
    n = len(contour)
    start = next((i for i in range(n) if contour[i][2]), None)
    if start is None:
        a, b = contour[0], contour[1]
        contour = [((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, True)] + contour[1:] + contour[:1]
        start = 0
    ring = contour[start:] + contour[:start]
    out = [(ring[0][0], ring[0][1])]
    current = ring[0]
    control = None
    for point in ring[1:] + ring[:1]:
        if point[2]:
            if control is None:
                out.append((point[0], point[1]))
            else:
                out.extend(_quad(current, control, point, steps))
            current, control = point, None
        elif control is None:
            control = point
        else:
            mid = ((control[0] + point[0]) / 2, (control[1] + point[1]) / 2, True)
            out.extend(_quad(current, control, mid, steps))
            current, control = mid, point
    return out


def _quad(p0, p1, p2, steps):
    pts = []
    for k in range(1, steps + 1):
        t = k / steps
        u = 1 - t
        pts.append((u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0], u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]))
    return pts
