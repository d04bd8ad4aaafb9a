"""A small anti-aliased vector canvas for the scripts that draw pictures:
filled polygons (nonzero winding), round-capped strokes and glyph outlines,
painted opaque one over the other and reduced to pixels.

Every shape is decided on a grid of SS x SS samples a pixel and each pixel
is the mean of its samples, so an edge gets the grey a pen of that width
would leave and nothing depends on the order of floating-point sums across
runs: the same calls give the same bytes.
"""
import math

SS = 8  # samples a pixel, each way


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.sw, self.sh = width * SS, height * SS
        # Each sample's colour and cover (0 or 255), as integers.
        self.r = [0] * (self.sw * self.sh)
        self.g = [0] * (self.sw * self.sh)
        self.b = [0] * (self.sw * self.sh)
        self.a = [0] * (self.sw * self.sh)

    # -- masks: the set of samples a shape covers, as indices ---------------

    def polygon_mask(self, polygons):
        """The samples inside the union of the polygons under the nonzero
        rule; each polygon is a list of (x, y) in pixels."""
        edges = []
        for poly in polygons:
            n = len(poly)
            for i in range(n):
                x0, y0 = poly[i]
                x1, y1 = poly[(i + 1) % n]
                if y0 == y1:
                    continue
                edges.append((x0 * SS, y0 * SS, x1 * SS, y1 * SS))
        covered = set()
        if not edges:
            return covered
        top = max(0, int(math.floor(min(min(e[1], e[3]) for e in edges))))
        bottom = min(self.sh, int(math.ceil(max(max(e[1], e[3]) for e in edges))) + 1)
        for sy in range(top, bottom):
            cy = sy + 0.5
            crossings = []
            for x0, y0, x1, y1 in edges:
                if (y0 <= cy < y1) or (y1 <= cy < y0):
                    t = (cy - y0) / (y1 - y0)
                    crossings.append((x0 + t * (x1 - x0), 1 if y1 > y0 else -1))
            crossings.sort()
            winding = 0
            for k, (cx, d) in enumerate(crossings):
                before = winding
                winding += d
                if before == 0 and winding != 0:
                    start = cx
                elif before != 0 and winding == 0:
                    # Samples whose centre lies between the two crossings.
                    first = max(0, int(math.ceil(start - 0.5)))
                    last = min(self.sw - 1, int(math.floor(cx - 0.5)))
                    row = sy * self.sw
                    covered.update(range(row + first, row + last + 1))
        return covered

    def stroke_mask(self, points, width):
        """The samples within width / 2 of the polyline: round caps and joins."""
        half = width * SS / 2.0
        pts = [(x * SS, y * SS) for x, y in points]
        if len(pts) == 1:
            pts.append(pts[0])
        covered = set()
        h2 = half * half
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            dx, dy = x1 - x0, y1 - y0
            ll = dx * dx + dy * dy
            left = max(0, int(math.floor(min(x0, x1) - half)))
            right = min(self.sw - 1, int(math.ceil(max(x0, x1) + half)))
            top = max(0, int(math.floor(min(y0, y1) - half)))
            bottom = min(self.sh - 1, int(math.ceil(max(y0, y1) + half)))
            for sy in range(top, bottom + 1):
                cy = sy + 0.5
                row = sy * self.sw
                for sx in range(left, right + 1):
                    cx = sx + 0.5
                    if ll == 0:
                        t = 0.0
                    else:
                        t = ((cx - x0) * dx + (cy - y0) * dy) / ll
                        t = 0.0 if t < 0 else 1.0 if t > 1 else t
                    ex, ey = cx - (x0 + t * dx), cy - (y0 + t * dy)
                    if ex * ex + ey * ey <= h2:
                        covered.add(row + sx)
        return covered

    # -- paint --------------------------------------------------------------

    def paint(self, mask, colour):
        """The opaque colour (r, g, b) over the samples of the mask: a shape
        covers what lies under it, and its edge is only as soft as the
        share of a pixel's samples it covers."""
        r, g, b = colour[:3]
        for i in mask:
            self.r[i], self.g[i], self.b[i], self.a[i] = r, g, b, 255

    def fill(self, polygons, colour):
        self.paint(self.polygon_mask(polygons), colour)

    def stroke(self, points, width, colour):
        self.paint(self.stroke_mask(points, width), colour)

    def pixels(self):
        """The picture, rows of (r, g, b, a) with straight alpha: each pixel
        the mean of its samples."""
        out = []
        n = SS * SS
        for y in range(self.height):
            row = []
            for x in range(self.width):
                tr = tg = tb = ta = 0
                for sy in range(y * SS, y * SS + SS):
                    base = sy * self.sw + x * SS
                    for i in range(base, base + SS):
                        a = self.a[i]
                        ta += a
                        tr += self.r[i] * a
                        tg += self.g[i] * a
                        tb += self.b[i] * a
                if ta == 0:
                    row.append((0, 0, 0, 0))
                    continue
                row.append(((tr + ta // 2) // ta, (tg + ta // 2) // ta, (tb + ta // 2) // ta, (ta + n // 2) // n))
            out.append(row)
        return out


# -- shapes as polygons -------------------------------------------------------

def ellipse(cx, cy, rx, ry, steps=72, start=0.0, end=2 * math.pi):
    """Points around an ellipse (or an arc of it, from angle start to end,
    y pointing down)."""
    if end - start >= 2 * math.pi:
        return [(cx + rx * math.cos(start + 2 * math.pi * k / steps), cy + ry * math.sin(start + 2 * math.pi * k / steps))
                for k in range(steps)]
    count = max(2, int(steps * (end - start) / (2 * math.pi)) + 1)
    return [(cx + rx * math.cos(start + (end - start) * k / (count - 1)),
             cy + ry * math.sin(start + (end - start) * k / (count - 1))) for k in range(count)]


def rounded_rect(x0, y0, x1, y1, radius, steps=12):
    """A rectangle's outline with its corners rounded."""
    pts = []
    corners = ((x1 - radius, y0 + radius, -math.pi / 2), (x1 - radius, y1 - radius, 0.0),
               (x0 + radius, y1 - radius, math.pi / 2), (x0 + radius, y0 + radius, math.pi))
    for cx, cy, a in corners:
        for k in range(steps + 1):
            t = a + (math.pi / 2) * k / steps
            pts.append((cx + radius * math.cos(t), cy + radius * math.sin(t)))
    return pts


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def bezier(p0, p1, p2, p3, steps=16):
    """Points of a cubic curve, p0 included."""
    out = []
    for k in range(steps + 1):
        t = k / steps
        u = 1 - t
        out.append((u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
                    u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1]))
    return out
