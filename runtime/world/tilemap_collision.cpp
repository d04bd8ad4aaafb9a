// Tilemap collision tests. Every test visits only the cells under the
// shape's bounds; a cell counts when its effective word has a tile index
// whose frame-table entry (for the map's animation frame) is not 0.
#include "runtime/world/tilemap_collision.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/tilemap.h"
#include "runtime/world/tilemap_elements.h"

namespace {

// Edges in room pixels. A tile cell's right and bottom edges lie outside it, while a shape's
// bounds include theirs, so the two kinds are not interchangeable: Overlap takes the cell first,
// ForPixels takes it second.
struct Box {
    float left, top, right, bottom;
};

// What every test needs of a map; Prepare answers false when nothing can hit.
struct TileScene {
    // The pointers are borrowed, so a scene is built on the stack for one test and dropped with
    // it. The fields hold usable values only after Prepare has answered true.
    const CTilemap* map = nullptr;
    TilesetInfo tileset;
    const CSprite* sprite = nullptr;
    const uint8_t* mask = nullptr;
    bool precise = false;
    int32_t perRow = 0;
    float ox = 0, oy = 0, tw = 0, th = 0;
    int32_t frame = 0;

    // The image cell of the cell's effective word; 0 when it does not count.
    uint32_t Counting(uint32_t word) const {
        // Index 0 is the empty tile and is answered without asking the tileset, so 0 can serve
        // callers as the single "no hit" value.
        uint32_t index = word & TILE_INDEX_MASK;
        return index ? tileset.Cell(index, frame) : 0;
    }
    Box CellBox(int32_t cx, int32_t cy) const {
        float left = ox + float(cx) * tw, top = oy + float(cy) * th;
        return {left, top, left + tw, top + th};
    }
    // Whether the tile's shape covers room pixel (px, py) of the cell.
    bool Solid(uint32_t word, uint32_t cell, const Box& box, float px, float py) const {
        // Without a precise collision sprite the whole cell is solid, and the mask is never read.
        if (!precise) return true;
        TileCorner c[4];
        Tile_GetMaskCorners(int32_t(cell), perRow, int32_t(tw), int32_t(th), word, c);
        // Sampling at the pixel's centre keeps reflected tiles in their own region. With 16-pixel
        // tiles and a region starting at x 16, the pixel 3 in from the left reads 16 + 3.5 = 19;
        // mirrored, it reads 32 - 3.5 = 28, and pixel 0 reads 31 rather than 32, which belongs to
        // the next region.
        float fx = (px + 0.5f - box.left) / tw, fy = (py + 0.5f - box.top) / th;
        if (!(fx >= 0 && fx < 1 && fy >= 0 && fy < 1)) return false;
        // Corner 0 is the origin, corner 1 the end of the cell's horizontal axis and corner 3 the
        // end of its vertical one. Both fractions feed both coordinates because a quarter turn
        // lays the cell's horizontal axis along the image's vertical one.
        float x = float(c[0].x) + float(c[1].x - c[0].x) * fx + float(c[3].x - c[0].x) * fy;
        float y = float(c[0].y) + float(c[1].y - c[0].y) * fx + float(c[3].y - c[0].y) * fy;
        return sprite->MaskBitSet(int32_t(x), int32_t(y), mask);
    }
};

bool Prepare(const CTilemap& map, float ox, float oy, TileScene& s) {
    if (!map.HasCells()) return false;
    s.map = &map;
    s.tileset = Tileset_Info(map.m_tileset);
    // The sizes are checked before anything divides by them, here and in CellSpan and Solid.
    if (!s.tileset || s.tileset.tileWidth <= 0 || s.tileset.tileHeight <= 0) return false;
    s.sprite = Sprite_Get(s.tileset.collisionSprite);
    if (!s.sprite) return false;
    // Frame 0 of the collision sprite holds the shapes of all image cells; animation picks another
    // cell through s.frame, not another mask frame.
    s.mask = s.sprite->GetMask(0);
    // A 64-pixel-wide sprite with 16-pixel tiles gives 4 regions a row. A sprite narrower than one
    // tile gives 0, refused below because Tile_GetMaskCorners divides by it.
    s.perRow = s.sprite->m_width / s.tileset.tileWidth;
    if (!s.mask || s.perRow <= 0) return false;
    s.precise = s.sprite->m_collisionKind == 1;
    s.ox = ox, s.oy = oy;
    s.tw = float(s.tileset.tileWidth), s.th = float(s.tileset.tileHeight);
    s.frame = int32_t(map.m_frame);
    return true;
}

// The cells [first, last] under [low, high] on one axis; false when none.
bool CellSpan(float low, float high, float origin, float size, int32_t count, int32_t& first, int32_t& last) {
    // Both ends are inclusive: with origin 0 and size 16, a shape ending exactly at 32 also
    // reaches cell 2. A span from -5 to 40 over 3 cells gives a = -1 and b = 2, cut to cells 0 to
    // 2.
    double a = std::floor((double(low) - origin) / size), b = std::floor((double(high) - origin) / size);
    // Written as a negated condition so that a NaN, which fails every comparison, leaves here.
    // Only then are the values clamped and converted, so huge coordinates stay within the map's
    // cell range.
    if (!(b >= 0 && a < count)) return false;  // also NaN
    first = int32_t(std::max(a, 0.0));
    last = int32_t(std::min(b, double(count - 1)));
    return first <= last;
}

// Visits the counting cells under the box, column by column; visit answers
// true to stop.
template <class Visit>
bool ForCells(const TileScene& s, const Box& bounds, Visit visit) {
    int32_t c0, c1, r0, r1;
    // Either axis missing the map ends the visit, so shapes wholly outside it touch no cell.
    // Tilemap_HitPoint does not go through here and treats outside points differently.
    if (!CellSpan(bounds.left, bounds.right, s.ox, s.tw, s.map->m_width, c0, c1) ||
        !CellSpan(bounds.top, bounds.bottom, s.oy, s.th, s.map->m_height, r0, r1))
        return false;
    for (int32_t cx = c0; cx <= c1; ++cx)
        for (int32_t cy = r0; cy <= r1; ++cy) {
            uint32_t word = s.map->Effective(s.map->At(cx, cy));
            uint32_t cell = s.Counting(word);
            if (cell && visit(word, cell, s.CellBox(cx, cy))) return true;
        }
    return false;
}

// Room pixels of the box that are also in the cell, each tried until one answers true.
template <class Pixel>
bool ForPixels(const Box& bounds, const Box& cell, Pixel pixel) {
    int32_t x0 = int32_t(std::floor(std::max(bounds.left, cell.left)));
    // The cell's right edge is outside it, hence the -1: a cell from 16 to 32 offers pixels 16 to
    // 31, while bounds ending at 20.5 still offer pixel 20.
    int32_t x1 = int32_t(std::floor(std::min(bounds.right, cell.right - 1)));
    int32_t y0 = int32_t(std::floor(std::max(bounds.top, cell.top)));
    int32_t y1 = int32_t(std::floor(std::min(bounds.bottom, cell.bottom - 1)));
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            if (pixel(float(x), float(y))) return true;
    return false;
}

Box Normalised(float x1, float y1, float x2, float y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// A cell (right and bottom edges outside it) and a shape's bounds (edges inside) overlap.
bool Overlap(const Box& cell, const Box& shape) {
    // The comparisons are strict only on the cell's far edges. For a cell from 16 to 32, a shape
    // starting at 32 misses it and one ending at 16 touches it.
    return cell.right > shape.left && cell.left <= shape.right && cell.bottom > shape.top && cell.top <= shape.bottom;
}

// The segment meets the box (edges included): the segment clipped to each slab.
bool SegmentMeetsBox(float x1, float y1, float x2, float y2, const Box& b) {
    // t0 to t1 is the part of the segment still inside every slab seen so far. From (0,0) to
    // (10,10) against x 4 to 6 and y 7 to 9, x leaves 0.4 to 0.6, y raises t0 to 0.7, and the
    // segment misses.
    double t0 = 0, t1 = 1;
    const double d[2] = {double(x2) - x1, double(y2) - y1}, p[2] = {x1, y1};
    const double lo[2] = {b.left, b.top}, hi[2] = {b.right, b.bottom};
    for (int axis = 0; axis < 2; ++axis) {
        // A segment parallel to the slab cannot be divided by its length on that axis; it is
        // either within the slab all along or never. A zero-length segment takes this path twice
        // and becomes a point test.
        if (d[axis] == 0) {
            if (p[axis] < lo[axis] || p[axis] > hi[axis]) return false;
            continue;
        }
        double a = (lo[axis] - p[axis]) / d[axis], c = (hi[axis] - p[axis]) / d[axis];
        // A segment running towards lower coordinates meets the far edge first, so its two
        // crossings are put in order.
        if (a > c) std::swap(a, c);
        t0 = std::max(t0, a);
        t1 = std::min(t1, c);
        if (t0 > t1) return false;
    }
    return true;
}

// The ellipse in the box contains the point (a flat ellipse is its line).
bool EllipseHolds(const Box& e, float x, float y) {
    double rx = (double(e.right) - e.left) / 2, ry = (double(e.bottom) - e.top) / 2;
    double dx = x - (e.left + rx), dy = y - (e.top + ry);
    // On a zero radius the value 2 stands for "off the line", since its square alone exceeds 1.
    // Otherwise, for a box 10 by 6 at the origin, (8,3) gives 0.36 and is held, while (9,5) gives
    // about 1.08 and is not.
    double nx = rx > 0 ? dx / rx : (dx == 0 ? 0 : 2), ny = ry > 0 ? dy / ry : (dy == 0 ? 0 : 2);
    return nx * nx + ny * ny <= 1;
}

// The ellipse meets the box: the box point nearest its centre lies in it.
bool EllipseMeetsBox(const Box& e, const Box& b) {
    float cx = (e.left + e.right) / 2, cy = (e.top + e.bottom) / 2;
    // Clamping each axis by itself is enough because the box and the ellipse share their axes: it
    // makes nx and ny as small as the box allows, independently of each other.
    return EllipseHolds(e, std::clamp(cx, b.left, b.right), std::clamp(cy, b.top, b.bottom));
}

}  // namespace

void Tile_GetMaskCorners(int32_t frame, int32_t tilesPerRow, int32_t tileWidth, int32_t tileHeight, uint32_t word,
                         TileCorner out[4]) {
    // Requires tilesPerRow above 0, which Prepare ensures for the tests here. Image cell 6 in rows
    // of 4 with 16-pixel tiles starts at (32, 16).
    int32_t left = (frame % tilesPerRow) * tileWidth, top = (frame / tilesPerRow) * tileHeight;
    int32_t right = left + tileWidth, bottom = top + tileHeight;
    if (word & TILE_TRANSFORMS) {
        // Swapping edges before the corners are listed makes the reflection happen first and the
        // turn second; the other order would give a different picture for quarter turns.
        if (word & TILE_MIRROR) std::swap(left, right);
        if (word & TILE_FLIP) std::swap(top, bottom);
    }
    TileCorner c[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    // With turn 1 the list starts at the image's bottom-left corner, so an unreflected 16 by 16
    // cell 0 shows image pixel (0, 15) at its top-left.
    int turn = (word & TILE_TRANSFORMS) ? int(word >> 30) : 0;
    // Turning the list by one moves each corner's image a quarter clockwise.
    for (int i = 0; i < 4; ++i) out[i] = c[(i + 4 - turn) % 4];
}

bool Tilemap_HitPoint(const CTilemap& map, float originX, float originY, float x, float y) {
    TileScene s;
    if (!Prepare(map, originX, originY, s)) return false;
    // A NaN would pass through the clamp below and have no integer value to convert to.
    if (std::isnan(x) || std::isnan(y)) return false;
    // A point off the map tests the nearest edge cell, at the cell's pixel
    // nearest the point, so a precise shape is read only inside its own region.
    const auto Cell = [](float p, float origin, float size, int32_t count) {
        double c = std::floor((double(p) - origin) / size);
        return int32_t(std::clamp(c, 0.0, double(count - 1)));
    };
    int32_t cx = Cell(x, s.ox, s.tw, map.m_width), cy = Cell(y, s.oy, s.th, map.m_height);
    uint32_t word = map.Effective(map.At(cx, cy));
    uint32_t cell = s.Counting(word);
    if (!cell) return false;
    Box box = s.CellBox(cx, cy);
    // For a map 4 cells of 16 wide at origin 0, x = 500 picks cell 3, spanning 48 to 64, and is
    // tested at pixel 63; x = -10 is tested at pixel 0.
    float px = std::clamp(std::floor(x), box.left, box.right - 1);
    float py = std::clamp(std::floor(y), box.top, box.bottom - 1);
    return s.Solid(word, cell, box, px, py);
}

bool Tilemap_HitRect(const CTilemap& map, float originX, float originY, float x1, float y1, float x2, float y2,
                     bool precise) {
    TileScene s;
    if (!Prepare(map, originX, originY, s)) return false;
    Box r = Normalised(x1, y1, x2, y2);
    return ForCells(s, r, [&](uint32_t word, uint32_t cell, const Box& box) {
        // Pixels matter only when both the caller and the collision sprite ask for them; otherwise
        // the first counting cell under the rectangle settles it.
        if (!(s.precise && precise)) return true;
        if (!Overlap(box, r)) return false;
        return ForPixels(r, box, [&](float px, float py) { return s.Solid(word, cell, box, px, py); });
    });
}

bool Tilemap_HitEllipse(const CTilemap& map, float originX, float originY, float x1, float y1, float x2, float y2,
                        bool precise) {
    TileScene s;
    if (!Prepare(map, originX, originY, s)) return false;
    Box e = Normalised(x1, y1, x2, y2);
    return ForCells(s, e, [&](uint32_t word, uint32_t cell, const Box& box) {
        // ForCells covers the ellipse's whole bounding box, so cells in its corners still have to
        // be ruled out.
        if (!(s.precise && precise)) return EllipseMeetsBox(e, box);
        if (!Overlap(box, e)) return false;
        return ForPixels(e, box, [&](float px, float py) {
            return EllipseHolds(e, px, py) && s.Solid(word, cell, box, px, py);
        });
    });
}

bool Tilemap_HitLine(const CTilemap& map, float originX, float originY, float x1, float y1, float x2, float y2,
                     bool precise) {
    TileScene s;
    if (!Prepare(map, originX, originY, s)) return false;
    Box bounds = Normalised(x1, y1, x2, y2);
    return ForCells(s, bounds, [&](uint32_t word, uint32_t cell, const Box& box) {
        // The bounds of a diagonal line hold many cells it never crosses. This drops them before
        // any pixel is walked, using the endpoints as given, since the normalised bounds lose the
        // line's direction.
        if (!SegmentMeetsBox(x1, y1, x2, y2, box)) return false;
        if (!(s.precise && precise)) return true;
        return ForPixels(bounds, box, [&](float px, float py) {
            return SegmentMeetsBox(x1, y1, x2, y2, {px, py, px + 1, py + 1}) && s.Solid(word, cell, box, px, py);
        });
    });
}

bool Tilemap_HitInstance(const CTilemap& map, float originX, float originY, CInstance* instance, float x, float y,
                         bool precise) {
    TileScene s;
    if (!instance || !Prepare(map, originX, originY, s)) return false;
    // An instance's own mask sprite replaces its drawn sprite when set; a negative index means
    // none. This is settled before the instance is moved.
    const CSprite* own = Sprite_Get(instance->m_maskIndex >= 0 ? instance->m_maskIndex : instance->m_spriteIndex);
    if (!own || own->m_numFrames <= 0) return false;

    // The instance tries the place and is put back whatever happens.
    struct Restore {
        // Must be filled before m_x and m_y change below, as its initialisers read the current
        // state. Being a destructor, it also runs on every later return, after the cells have been
        // visited.
        CInstance* instance;
        float x, y, box[4];
        uint32_t flags;
        ~Restore() {
            instance->m_x = x, instance->m_y = y;
            instance->m_bboxLeft = box[0], instance->m_bboxTop = box[1];
            instance->m_bboxRight = box[2], instance->m_bboxBottom = box[3];
            instance->RestoreFlags(flags);
        }
    } restore{instance,
              instance->m_x,
              instance->m_y,
              {instance->m_bboxLeft, instance->m_bboxTop, instance->m_bboxRight, instance->m_bboxBottom},
              instance->m_instanceFlags};
    instance->m_x = x, instance->m_y = y;
    instance->ComputeBoundingBox();
    Box own_box{instance->m_bboxLeft, instance->m_bboxTop, instance->m_bboxRight, instance->m_bboxBottom};
    // One precise side is enough. If only the instance is precise, Solid answers true across the
    // cell and the instance's mask decides.
    const bool exact = precise && (s.precise || own->m_collisionKind == 1);
    const int32_t frame = int32_t(instance->m_imageIndex);
    // The mask is placed at whole pixels, halves rounding away from zero: 10.5 becomes 11 and
    // -10.5 becomes -11.
    const int32_t ix = int32_t(std::lround(x)), iy = int32_t(std::lround(y));
    return ForCells(s, own_box, [&](uint32_t word, uint32_t cell, const Box& box) {
        float l = std::max(own_box.left, box.left), r = std::min(own_box.right, box.right);
        float t = std::max(own_box.top, box.top), b = std::min(own_box.bottom, box.bottom);
        if (l > r || t > b) return false;
        // The overlap must take in a pixel centre on both axes. From 10 to 10.4 both floors are
        // 10, no hit; from 10 to 10.5 they are 10 and 11, a hit. Boxes that merely touch at a
        // whole coordinate, such as 32, do not collide.
        if (!exact)
            return std::floor(l + 0.49999f) != std::floor(r + 0.5f) && std::floor(t + 0.49999f) != std::floor(b + 0.5f);
        return ForPixels(own_box, box, [&](float px, float py) {
            return s.Solid(word, cell, box, px, py) &&
                   own->CollisionPoint(frame, ix, iy, instance->m_imageXScale, instance->m_imageYScale,
                                       instance->m_imageAngle, int32_t(px), int32_t(py));
        });
    });
}

namespace {

// The element's map when it can be tested; a missing tileset is reported as
// the test names itself.
const CTilemap* Testable(int32_t id, const char* test, float& ox, float& oy) {
    TilemapElementRef ref = TilemapElement_Find(id);
    // An absent element or a map without cells is a quiet miss; only a map that has cells but no
    // tileset raises the error.
    if (!ref || !ref.map->HasCells()) return nullptr;
    if (!Tileset_Info(ref.map->m_tileset)) {
        Error_Report("%s() - could not find tileset for this map", test);
        return nullptr;
    }
    // Written only when a map is returned, so callers must check the pointer before using the
    // origin, as the && in each of them does.
    ox = ref.Left(), oy = ref.Top();
    return ref.map;
}

}  // namespace

bool Tilemap_PointPlace(float x, float y, int32_t id) {
    float ox, oy;
    const CTilemap* map = Testable(id, "Tilemap_PointPlace", ox, oy);
    return map && Tilemap_HitPoint(*map, ox, oy, x, y);
}

bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int32_t id, bool precise) {
    float ox, oy;
    const CTilemap* map = Testable(id, "Tilemap_CollisionRect", ox, oy);
    return map && Tilemap_HitRect(*map, ox, oy, x1, y1, x2, y2, precise);
}

bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int32_t id, bool precise) {
    float ox, oy;
    const CTilemap* map = Testable(id, "Tilemap_CollisionRect", ox, oy);
    return map && Tilemap_HitEllipse(*map, ox, oy, x1, y1, x2, y2, precise);
}

bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int32_t id, bool precise) {
    float ox, oy;
    const CTilemap* map = Testable(id, "Tilemap_CollisionLine", ox, oy);
    return map && Tilemap_HitLine(*map, ox, oy, x1, y1, x2, y2, precise);
}

bool Tilemap_InstancePlace(CInstance* instance, float x, float y, int32_t id, bool precise) {
    float ox, oy;
    // The map is looked up before the instance is examined, so a missing tileset is reported even
    // when instance is null.
    const CTilemap* map = Testable(id, "Tilemap_InstancePlace", ox, oy);
    return map && Tilemap_HitInstance(*map, ox, oy, instance, x, y, precise);
}
