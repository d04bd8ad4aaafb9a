#include "tools/packgame/manifest_sprites.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <zlib.h>

#include "runtime/data/skeleton_text.h"
#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_json.h"
#include "tools/packgame/manifest_sequences.h"
#include "tools/packgame/page_codec.h"
#include "tools/packgame/png_pixels.h"
#include "tools/packgame/shelf_packer.h"

namespace {

struct SpriteFrames {
    std::vector<PngPixels> frames;
    int32_t shape = 0;         // 0 precise, 1 rectangle, 2 ellipse, 3 diamond, 4 rotated rectangle
    bool separateMasks = true;  // false: one mask holds every frame's shape
    std::vector<uint8_t> vectorData;  // a vector sprite's data
};

const char* const kMaskShapes[] = {"precise", "rectangle", "ellipse", "diamond", "rotated"};
const char* const kTileModes[] = {"stretch", "repeat", "mirror", "blank", "hide"};

// The automatic box holds the pixels with non-zero alpha of every frame; all
// 0 when no pixel is opaque, so an invisible sprite never gets an inverted box.
void SetBox(SpriteRecord& s, const SpriteFrames& f) {
    if (s.bboxMode == 2) return;
    if (!s.transparent || s.bboxMode == 1) {
        s.left = 0, s.top = 0, s.right = s.width - 1, s.bottom = s.height - 1;
        return;
    }
    int32_t left = s.width, top = s.height, right = -1, bottom = -1;
    for (const PngPixels& p : f.frames)
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width; ++x)
                if (p.rgba[(size_t(y) * p.width + size_t(x)) * 4 + 3]) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
    if (right < 0) left = top = right = bottom = 0;
    s.left = left, s.top = top, s.right = right, s.bottom = bottom;
}

// One mask per frame in the frame's shape: a bit set where alpha is
// non-zero (precise), or inside the ellipse or diamond inscribed in the box;
// rows of (width + 7) / 8 bytes, bit 7 the leftmost pixel. With shared masks
// one mask holds every frame's shape.
void MakeMasks(SpriteRecord& s, const SpriteFrames& f, std::vector<uint8_t>& bits) {
    if (s.collisionKind != 1 || !s.transparent) return;
    const uint32_t row = Sprite_MaskRowBytes(s.width);
    const size_t size = size_t(row) * uint32_t(s.height);
    const size_t count = f.separateMasks ? f.frames.size() : 1;
    bits.assign(size * count, 0);
    const float cx = float(s.left + s.right) / 2, cy = float(s.top + s.bottom) / 2;
    const float rx = cx - float(s.left) + 0.5f, ry = cy - float(s.top) + 0.5f;
    for (size_t i = 0; i < f.frames.size(); ++i) {
        uint8_t* mask = bits.data() + (f.separateMasks ? i : 0) * size;
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width; ++x) {
                bool set;
                if (f.shape == 0) {
                    set = f.frames[i].rgba[(size_t(y) * f.frames[i].width + size_t(x)) * 4 + 3] != 0;
                } else {
                    if (x < s.left || x > s.right || y < s.top || y > s.bottom) continue;
                    const float dx = (float(x) - cx) / rx, dy = (float(y) - cy) / ry;
                    set = f.shape == 2 ? dx * dx + dy * dy < 1 : std::fabs(dx) + std::fabs(dy) < 1;
                }
                if (set) mask[size_t(y) * row + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
            }
    }
    s.maskCount = uint32_t(count);
    s.masks = {bits.data(), uint32_t(bits.size())};
}

// "nineSlice": {"left", "top", "right", "bottom", "enabled", "tileModes":
// [left edge, top edge, right edge, bottom edge, centre]}, the modes named
// "stretch", "repeat", "mirror", "blank" (one copy) or "hide". Only the
// versioned record of the layer game model carries it.
void ReadNineSlice(json_object* value, const std::string& where, const ManifestPack& pack, SpriteRecord& s) {
    if (pack.header.gameModel < 2) Manifest_Fail(where, "needs the layer game model (gameModel 2)");
    ManifestMembers m(value, where);
    SpriteNineSlice& n = s.nineSlice;
    Manifest_TakeSigned(m, "left", n.left);
    Manifest_TakeSigned(m, "top", n.top);
    Manifest_TakeSigned(m, "right", n.right);
    Manifest_TakeSigned(m, "bottom", n.bottom);
    for (int32_t margin : {n.left, n.top, n.right, n.bottom})
        if (margin < 0) Manifest_Fail(where, "margins must not be negative");
    bool enabled = true;
    Manifest_TakeFlag(m, "enabled", enabled);
    n.enabled = enabled ? 1 : 0;
    if (json_object* modes = m.Take("tileModes")) {
        Manifest_Array(modes, m.Where("tileModes"));
        if (json_object_array_length(modes) != 5)
            Manifest_Fail(m.Where("tileModes"), "must name the left, top, right, bottom and centre modes");
        for (size_t i = 0; i < 5; ++i) {
            const char* mode = Manifest_Text(json_object_array_get_idx(modes, i), m.Where("tileModes"));
            int32_t found = -1;
            for (int32_t k = 0; k < 5; ++k)
                if (mode && std::strcmp(mode, kTileModes[k]) == 0) found = k;
            if (found < 0)
                Manifest_Fail(m.Where("tileModes"), "modes are \"stretch\", \"repeat\", \"mirror\", \"blank\" or \"hide\"");
            n.tileModes[i] = found;
        }
    }
    m.CheckAllTaken();
    n.present = true;
    s.extended = true;
    s.version = 3;
}

// Vector data of format 8 with one frame: each shape one item, placed in
// the order listed (later shapes over earlier ones). Distances are stored in
// twentieths of a pixel.
struct VectorWords {
    std::vector<uint8_t>& out;
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    }
    void F32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    void Identity() {
        for (float v : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) F32(v);
    }
};

// "vector": {"shapes": [{"colour": [red, green, blue] or [red, green, blue,
// alpha], "points": [[x, y], ...]}]}: convex polygons of at least three
// points in pixels, each filled in one colour. The sprite's size is the
// extent of the points from (0, 0).
// Instead of "colour" a shape may give "gradient": {"radial": false or true,
// "stops": [[ratio 0..255, red, green, blue(, alpha)], ...]}: a linear
// gradient runs from the left edge of the shape's box to its right edge, a
// radial one from the box's centre to its edges.
// Or "bitmap": {"file": a PNG file, "repeat": false or true}: the image at
// its own size from the top-left corner of the shape's box, its edge pixels
// drawn on past it, or repeated over the shape. With "alpha": a PNG file, the
// file is a JPEG written as it stands, with the PNG's alpha (the PNG being
// the JPEG's size) deflated beside it. A sprite with bitmaps is written in
// format 7, which carries the pixels with the data.
// The sprite may also give "frames": its frame entries, PNG files put on
// texture pages (a shader current while the sprite is drawn samples the
// first entry's top-left texel for solid fills and lines).
// A shape may also give "depth" (its depth in the frame, else its place in
// the list counted from 1) and "clip" (a clip depth: the shape is then a
// clip layer that masks the shapes after it up to that depth, and is not
// itself seen).
void ReadVector(json_object* value, const std::string& where, ManifestPack& pack, SpriteRecord& s, SpriteFrames& f) {
    ManifestMembers m(value, where);
    json_object* shapes = m.Take("shapes");
    if (!shapes) Manifest_Fail(where, "has no shapes");
    Manifest_Array(shapes, m.Where("shapes"));
    m.CheckAllTaken();
    const size_t count = json_object_array_length(shapes);
    if (count == 0) Manifest_Fail(m.Where("shapes"), "must hold at least one shape");
    struct Shape {
        uint32_t colour = 0;
        std::vector<float> points;
        bool gradient = false, radial = false;
        bool bitmap = false, repeat = false;
        PngPixels pixels;
        std::vector<uint8_t> jpeg;  // with pixels giving only the alpha
        uint32_t depth = 0, clip = 0;
        std::vector<std::pair<uint32_t, uint32_t>> stops;  // ratio, colour
    };
    auto readColour = [](json_object* colour, size_t first, const std::string& at) {
        const size_t channels = json_object_array_length(colour) - first;
        if (channels != 3 && channels != 4) Manifest_Fail(at, "must hold red, green, blue and maybe alpha");
        uint32_t c = 0xff000000u;
        for (size_t k = 0; k < channels; ++k) {
            const uint32_t v = uint32_t(Manifest_Unsigned(json_object_array_get_idx(colour, first + k), at, 255));
            c = (c & ~(0xffu << (8 * k))) | v << (8 * k);
        }
        return c;
    };
    std::vector<Shape> list(count);
    float right = 0, bottom = 0;
    for (size_t i = 0; i < count; ++i) {
        const std::string at = m.Where("shapes") + "[" + std::to_string(i) + "]";
        ManifestMembers shape(json_object_array_get_idx(shapes, i), at);
        json_object* colour = shape.Take("colour");
        json_object* gradient = shape.Take("gradient");
        json_object* bitmap = shape.Take("bitmap");
        json_object* points = shape.Take("points");
        list[i].depth = uint32_t(i + 1);
        Manifest_TakeUnsigned(shape, "depth", list[i].depth);
        Manifest_TakeUnsigned(shape, "clip", list[i].clip);
        shape.CheckAllTaken();
        if (int(colour != nullptr) + int(gradient != nullptr) + int(bitmap != nullptr) != 1 || !points)
            Manifest_Fail(at, "needs one of a colour, a gradient or a bitmap, and points");
        if (bitmap) {
            ManifestMembers b(bitmap, shape.Where("bitmap"));
            json_object* file = b.Take("file");
            json_object* alpha = b.Take("alpha");
            json_object* repeat = b.Take("repeat");
            b.CheckAllTaken();
            if (!file) Manifest_Fail(b.Where("file"), "is missing");
            const std::string name = Manifest_Text(file, b.Where("file")) ? Manifest_Text(file, b.Where("file")) : "";
            std::string error;
            if (alpha) {
                // A JPEG as it stands; its alpha from the PNG's, which must be its size.
                const char* mask = Manifest_Text(alpha, b.Where("alpha"));
                if (!mask || !Png_Decode(pack.ReadFile(mask), list[i].pixels, error))
                    Manifest_Fail(b.Where("alpha"), "must name a PNG image: " + error);
                list[i].jpeg = pack.ReadFile(name);
                if (list[i].jpeg.size() < 2 || list[i].jpeg[0] != 0xff || list[i].jpeg[1] != 0xd8)
                    Manifest_Fail(name, "is not a JPEG image");
            } else if (!Png_Decode(pack.ReadFile(name), list[i].pixels, error)) {
                Manifest_Fail(name, "is not a PNG image: " + error);
            }
            if (list[i].pixels.width == 0 || list[i].pixels.height == 0 || list[i].pixels.width > 4096 ||
                list[i].pixels.height > 4096)
                Manifest_Fail(name, "must be 1 to 4096 pixels wide and high");
            list[i].bitmap = true;
            list[i].repeat = repeat && Manifest_Boolean(repeat, b.Where("repeat"));
        } else if (colour) {
            Manifest_Array(colour, shape.Where("colour"));
            list[i].colour = readColour(colour, 0, shape.Where("colour"));
        } else {
            ManifestMembers g(gradient, shape.Where("gradient"));
            json_object* radial = g.Take("radial");
            json_object* stops = g.Take("stops");
            g.CheckAllTaken();
            list[i].gradient = true;
            list[i].radial = radial && Manifest_Boolean(radial, g.Where("radial"));
            if (!stops) Manifest_Fail(g.Where("stops"), "is missing");
            Manifest_Array(stops, g.Where("stops"));
            const size_t n = json_object_array_length(stops);
            if (n == 0 || n > 15) Manifest_Fail(g.Where("stops"), "must hold 1 to 15 stops");
            for (size_t k = 0; k < n; ++k) {
                json_object* stop = json_object_array_get_idx(stops, k);
                Manifest_Array(stop, g.Where("stops"));
                if (json_object_array_length(stop) < 1) Manifest_Fail(g.Where("stops"), "each stop starts with its ratio");
                const uint32_t ratio = uint32_t(Manifest_Unsigned(json_object_array_get_idx(stop, 0), g.Where("stops"), 255));
                list[i].stops.emplace_back(ratio, readColour(stop, 1, g.Where("stops")));
            }
        }
        Manifest_Array(points, shape.Where("points"));
        const size_t n = json_object_array_length(points);
        if (n < 3 || n > 65536) Manifest_Fail(shape.Where("points"), "must hold 3 to 65536 points");
        for (size_t k = 0; k < n; ++k) {
            json_object* p = json_object_array_get_idx(points, k);
            Manifest_Array(p, shape.Where("points"));
            if (json_object_array_length(p) != 2) Manifest_Fail(shape.Where("points"), "each point must hold x and y");
            const float x = float(Manifest_Number(json_object_array_get_idx(p, 0), shape.Where("points")));
            const float y = float(Manifest_Number(json_object_array_get_idx(p, 1), shape.Where("points")));
            if (!(x >= 0 && y >= 0 && x <= 16384 && y <= 16384))
                Manifest_Fail(shape.Where("points"), "points must lie in 0..16384");
            right = std::max(right, x), bottom = std::max(bottom, y);
            list[i].points.push_back(x * 20), list[i].points.push_back(y * 20);
        }
    }
    // The least (or, with most, the largest) x or y of a shape's points.
    auto p0 = [](const std::vector<float>& p, size_t axis, bool most) {
        float v = p[axis];
        for (size_t k = axis; k < p.size(); k += 2) v = most ? std::max(v, p[k]) : std::min(v, p[k]);
        return v;
    };
    size_t bitmaps = 0;
    for (const Shape& shape : list) bitmaps += shape.bitmap ? 1 : 0;
    const uint32_t format = bitmaps > 0 ? 7 : 8;
    VectorWords w{f.vectorData};
    w.U32(0x80000000u);  // no JPEG tables; the format follows
    w.U32(format);
    w.U32(uint32_t(count + bitmaps));
    std::vector<uint32_t> itemOf(count);
    uint32_t items = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t n = list[i].points.size() / 2;
        if (list[i].bitmap && !list[i].jpeg.empty()) {
            // Kind 2: the JPEG, then its alpha bytes, one a pixel, deflated.
            const PngPixels& px = list[i].pixels;
            std::vector<uint8_t> opacity(size_t(px.width) * px.height);
            for (size_t k = 0; k < opacity.size(); ++k) opacity[k] = px.rgba[k * 4 + 3];
            uLongf packed = compressBound(uLong(opacity.size()));
            std::vector<uint8_t> deflated(packed);
            if (compress(deflated.data(), &packed, opacity.data(), uLong(opacity.size())) != Z_OK)
                Manifest_Fail(where, "a bitmap's alpha cannot be compressed");
            deflated.resize(packed);
            const std::vector<uint8_t>& jpeg = list[i].jpeg;
            w.U32(2), w.U32(uint32_t(1000 + i)), w.U32(2), w.U32(px.width), w.U32(px.height);
            w.U32(uint32_t(jpeg.size())), w.U32(uint32_t(deflated.size())), w.U32(0);
            w.out.insert(w.out.end(), jpeg.begin(), jpeg.end());
            w.out.insert(w.out.end(), deflated.begin(), deflated.end());
            while (w.out.size() % 4) w.out.push_back(0);
            ++items;
        } else if (list[i].bitmap) {
            // Kind 6: four bytes a pixel, blue, green, red, alpha.
            const PngPixels& px = list[i].pixels;
            w.U32(2), w.U32(uint32_t(1000 + i)), w.U32(6), w.U32(px.width), w.U32(px.height);
            w.U32(uint32_t(px.rgba.size())), w.U32(0), w.U32(0);
            for (size_t k = 0; k + 3 < px.rgba.size(); k += 4)
                for (size_t c : {2, 1, 0, 3}) w.out.push_back(px.rgba[k + c]);
            ++items;
        }
        itemOf[i] = items++;
        w.U32(1), w.U32(uint32_t(i));
        for (uint32_t b : {0u, uint32_t(right * 20), 0u, uint32_t(bottom * 20)}) w.U32(b);
        w.U32(1);                             // one subshape
        w.U32(1), w.U32(0), w.U32(1);         // one fill, no lines, one mesh
        if (list[i].bitmap) {
            // Vector units onto the bitmap's pixels from the box's top-left corner.
            const float x0 = p0(list[i].points, 0, false), y0 = p0(list[i].points, 1, false);
            w.U32(3), w.U32(list[i].repeat ? 0 : 1), w.U32(uint32_t(1000 + i));
            for (float v : {0.05f, 0.f, -x0 * 0.05f, 0.f, 0.05f, -y0 * 0.05f, 0.f, 0.f, 1.f}) w.F32(v);
        } else if (!list[i].gradient) {
            w.U32(1), w.U32(list[i].colour);  // solid
        } else {
            // The shape's box onto the gradient square of ±16384 units.
            float x0 = p0(list[i].points, 0, false), x1 = p0(list[i].points, 0, true);
            float y0 = p0(list[i].points, 1, false), y1 = p0(list[i].points, 1, true);
            const float sx = x1 > x0 ? 32768.f / (x1 - x0) : 1, sy = y1 > y0 ? 32768.f / (y1 - y0) : 1;
            w.U32(2), w.U32(list[i].radial ? 1 : 0);
            if (format >= 8) w.U32(0xffffffffu);
            for (float v : {sx, 0.f, -16384.f - x0 * sx, 0.f, sy, -16384.f - y0 * sy, 0.f, 0.f, 1.f}) w.F32(v);
            w.U32(uint32_t(list[i].stops.size()));
            for (const auto& [ratio, c] : list[i].stops) w.U32(ratio), w.U32(c);
        }
        w.U32(0), w.U32(0), w.U32(0xffffffffu);
        for (uint32_t k : {uint32_t(n), 0u, uint32_t(n - 2), 0u, 0u, uint32_t(n), uint32_t(n), 0u, 0u}) w.U32(k);
        const std::vector<float>& p = list[i].points;
        for (float v : p) w.F32(v);
        for (size_t k = 1; k + 1 < n; ++k) w.U32(0), w.U32(uint32_t(k)), w.U32(uint32_t(k + 1));  // a fan
        // The outline's edges, and per point the outward direction that
        // moves each of its two edges out by one unit.
        for (size_t k = 0; k < n; ++k) w.U32(uint32_t(k)), w.U32(uint32_t((k + 1) % n));
        double area = 0;
        for (size_t k = 0; k < n; ++k)
            area += double(p[2 * k]) * p[2 * ((k + 1) % n) + 1] - double(p[2 * ((k + 1) % n)]) * p[2 * k + 1];
        const float outward = area > 0 ? -1.f : 1.f;
        auto normal = [&](size_t from, float out[2]) {
            const size_t to = (from + 1) % n;
            const float dx = p[2 * to] - p[2 * from], dy = p[2 * to + 1] - p[2 * from + 1];
            const float len = std::hypot(dx, dy);
            out[0] = len > 0 ? outward * -dy / len : 0;
            out[1] = len > 0 ? outward * dx / len : 0;
        };
        for (size_t k = 0; k < n; ++k) {
            float a[2], b[2];
            normal((k + n - 1) % n, a);
            normal(k, b);
            const float d = 1 + a[0] * b[0] + a[1] * b[1];
            w.F32(d > 0.01f ? (a[0] + b[0]) / d : 0), w.F32(d > 0.01f ? (a[1] + b[1]) / d : 0);
        }
    }
    w.U32(0), w.U32(1);
    for (float b : {0.f, right * 20, 0.f, bottom * 20}) w.F32(b);
    w.U32(0), w.U32(0), w.U32(0);  // no masks
    w.U32(uint32_t(count));
    for (float b : {0.f, right * 20, 0.f, bottom * 20}) w.F32(b);
    for (size_t i = 0; i < count; ++i) {
        w.U32(1), w.U32(itemOf[i]), w.U32(list[i].depth), w.U32(list[i].clip);
        for (int k = 0; k < 4; ++k) w.U32(256);
        for (int k = 0; k < 4; ++k) w.U32(0);
        for (int k = 0; k < 4; ++k) w.F32(0);
        w.Identity();
    }
    s.extended = true;
    s.kind = 1;
    s.vectorFormat = format;
    s.vectorData = {f.vectorData.data(), uint32_t(f.vectorData.size())};
    s.width = std::max(1, int32_t(right)), s.height = std::max(1, int32_t(bottom));
    s.left = 0, s.top = 0, s.right = int32_t(right), s.bottom = int32_t(bottom);
    s.collisionKind = 0;
    s.bboxMode = 2;
}

// "frames": PNG files of one size (any sizes for a vector sprite, whose
// entries are only its pages).
void ReadFrames(json_object* frames, const std::string& where, ManifestPack& pack, SpriteFrames& f, bool sameSize) {
    Manifest_Array(frames, where);
    if (json_object_array_length(frames) == 0) Manifest_Fail(where, "must name at least one PNG file");
    for (size_t i = 0; i < json_object_array_length(frames); ++i) {
        const char* file = Manifest_Text(json_object_array_get_idx(frames, i), where);
        if (!file) Manifest_Fail(where, "must name PNG files");
        PngPixels pixels;
        std::string error;
        if (!Png_Decode(pack.ReadFile(file), pixels, error)) Manifest_Fail(file, "is not a PNG image: " + error);
        if (sameSize && i > 0 && (pixels.width != f.frames[0].width || pixels.height != f.frames[0].height))
            Manifest_Fail(file, "is not the size of the sprite's first frame");
        if (pixels.width > 32767 || pixels.height > 32767) Manifest_Fail(file, "is too large for a sprite frame");
        f.frames.push_back(std::move(pixels));
    }
}

// A skeleton sprite: {"json": file, "atlas": file, "pages": [PNG files in
// the atlas's page order]}. Each page becomes a texture page of its own with
// one entry over all of it; the two texts are stored scrambled.
void ReadSkeleton(json_object* value, const std::string& where, ManifestPack& pack, SpriteRecord& s) {
    ManifestMembers m(value, where);
    json_object* json = m.Take("json");
    json_object* atlas = m.Take("atlas");
    json_object* pages = m.Take("pages");
    if (!json || !atlas || !pages) Manifest_Fail(where, "needs \"json\", \"atlas\" and \"pages\"");
    const char* jsonFile = Manifest_Text(json, m.Where("json"));
    const char* atlasFile = Manifest_Text(atlas, m.Where("atlas"));
    Manifest_Array(pages, m.Where("pages"));
    const size_t pageCount = json_object_array_length(pages);
    if (pageCount == 0) Manifest_Fail(m.Where("pages"), "must name at least one PNG file");
    m.CheckAllTaken();
    const std::vector<uint8_t>& jsonBytes = pack.ReadFile(jsonFile);
    const std::vector<uint8_t>& atlasBytes = pack.ReadFile(atlasFile);
    std::vector<uint8_t> block(jsonBytes);
    SkeletonText_Scramble(block.data(), block.size());
    std::vector<uint8_t> atlasText(atlasBytes);
    SkeletonText_Scramble(atlasText.data(), atlasText.size());
    block.insert(block.end(), atlasText.begin(), atlasText.end());
    for (size_t i = 0; i < pageCount; ++i) {
        const char* file = Manifest_Text(json_object_array_get_idx(pages, i), m.Where("pages"));
        if (!file) Manifest_Fail(m.Where("pages"), "must name PNG files");
        const std::vector<uint8_t>& png = pack.ReadFile(file);
        PngPixels pixels;
        std::string error;
        if (!Png_Decode(png, pixels, error)) Manifest_Fail(file, "is not a PNG image: " + error);
        if (pixels.width > 32767 || pixels.height > 32767) Manifest_Fail(file, "is too large for a texture page");
        TexturePage t;
        t.width = pixels.width, t.height = pixels.height;
        t.data = {png.data(), uint32_t(png.size())};
        TexturePageEntry e;
        e.sourceWidth = e.targetWidth = e.boundingWidth = int16_t(pixels.width);
        e.sourceHeight = e.targetHeight = e.boundingHeight = int16_t(pixels.height);
        e.texture = int16_t(pack.pages.size());
        pack.pages.push_back(t);
        s.frames.push_back(uint32_t(pack.entries.size()));
        pack.entries.push_back(e);
        const uint32_t record[3] = {pixels.width, pixels.height, 0};
        const auto* bytes = reinterpret_cast<const uint8_t*>(record);
        block.insert(block.end(), bytes, bytes + sizeof record);
    }
    s.kind = 2;
    s.extended = true;
    s.version = 3;
    s.skeletonVersion = 3;
    s.skeletonJsonLength = uint32_t(jsonBytes.size());
    s.skeletonAtlasLength = uint32_t(atlasBytes.size());
    s.skeletonPageCount = uint32_t(pageCount);
    pack.files.push_back(std::move(block));
    s.skeletonBlock = {pack.files.back().data(), uint32_t(pack.files.back().size())};
    s.collisionKind = 0;
}

void ReadSprite(json_object* item, const std::string& where, ManifestPack& pack, SpriteRecord& s,
                SpriteFrames& f) {
    ManifestMembers m(item, where);
    if (json_object* v = m.Take("name")) s.name = Manifest_Text(v, m.Where("name"));
    if (!s.name) Manifest_Fail(where, "has no name");
    if (json_object* v = m.Take("skeleton")) {
        ReadSkeleton(v, m.Where("skeleton"), pack, s);
        if (json_object* o = m.Take("origin")) {
            Manifest_Array(o, m.Where("origin"));
            if (json_object_array_length(o) != 2) Manifest_Fail(m.Where("origin"), "must hold x and y");
            s.xOrigin = Manifest_Signed32(json_object_array_get_idx(o, 0), m.Where("origin"));
            s.yOrigin = Manifest_Signed32(json_object_array_get_idx(o, 1), m.Where("origin"));
        }
        m.CheckAllTaken();
        return;
    }
    if (json_object* v = m.Take("vector")) {
        ReadVector(v, m.Where("vector"), pack, s, f);
        if (json_object* frames = m.Take("frames")) ReadFrames(frames, m.Where("frames"), pack, f, false);
        if (json_object* o = m.Take("origin")) {
            Manifest_Array(o, m.Where("origin"));
            if (json_object_array_length(o) != 2) Manifest_Fail(m.Where("origin"), "must hold x and y");
            s.xOrigin = Manifest_Signed32(json_object_array_get_idx(o, 0), m.Where("origin"));
            s.yOrigin = Manifest_Signed32(json_object_array_get_idx(o, 1), m.Where("origin"));
        }
        m.CheckAllTaken();
        return;
    }
    json_object* frames = m.Take("frames");
    if (!frames) Manifest_Fail(where, "has no frames");
    ReadFrames(frames, m.Where("frames"), pack, f, true);
    s.width = int32_t(f.frames[0].width);
    s.height = int32_t(f.frames[0].height);
    if (json_object* v = m.Take("origin")) {
        Manifest_Array(v, m.Where("origin"));
        if (json_object_array_length(v) != 2) Manifest_Fail(m.Where("origin"), "must hold x and y");
        s.xOrigin = Manifest_Signed32(json_object_array_get_idx(v, 0), m.Where("origin"));
        s.yOrigin = Manifest_Signed32(json_object_array_get_idx(v, 1), m.Where("origin"));
    }
    Manifest_TakeFlag(m, "transparent", s.transparent);
    Manifest_TakeFlag(m, "smooth", s.smooth);
    Manifest_TakeFlag(m, "preload", s.preload);
    if (json_object* v = m.Take("mask")) {
        const char* kind = Manifest_Text(v, m.Where("mask"));
        f.shape = -1;
        for (int32_t k = 0; k < 5; ++k)
            if (kind && std::strcmp(kind, kMaskShapes[k]) == 0) f.shape = k;
        if (f.shape < 0)
            Manifest_Fail(m.Where("mask"),
                          "must be \"precise\", \"rectangle\", \"ellipse\", \"diamond\" or \"rotated\"");
        // The two rectangles are tested by their box (turned with the
        // instance for the rotated one); every other shape through masks.
        s.collisionKind = f.shape == 1 ? 0 : f.shape == 4 ? 2 : 1;
    }
    Manifest_TakeFlag(m, "separateMasks", f.separateMasks);
    if (json_object* v = m.Take("nineSlice")) ReadNineSlice(v, m.Where("nineSlice"), pack, s);
    if (json_object* v = m.Take("sequence")) {
        // Only the versioned record of the layer game model carries it.
        if (pack.header.gameModel < 2) Manifest_Fail(m.Where("sequence"), "needs the layer game model (gameModel 2)");
        Manifest_ReadSequence(v, m.Where("sequence"), pack, s.sequence);
        s.sequence.present = true;
        s.extended = true;
        s.version = 3;
    }
    if (json_object* v = m.Take("boundingBox")) {
        if (json_object_is_type(v, json_type_array)) {
            if (json_object_array_length(v) != 4)
                Manifest_Fail(m.Where("boundingBox"), "must hold left, top, right and bottom");
            int32_t box[4];
            for (size_t i = 0; i < 4; ++i)
                box[i] = Manifest_Signed32(json_object_array_get_idx(v, i), m.Where("boundingBox"));
            // Inclusive edges inside the frame, as the runtime's boxes are.
            if (box[0] < 0 || box[1] < 0 || box[0] > box[2] || box[1] > box[3] || box[2] >= s.width ||
                box[3] >= s.height)
                Manifest_Fail(m.Where("boundingBox"), "must lie inside the frame with left <= right, top <= bottom");
            s.bboxMode = 2;
            s.left = box[0], s.top = box[1], s.right = box[2], s.bottom = box[3];
        } else {
            const char* mode = Manifest_Text(v, m.Where("boundingBox"));
            if (!mode || (std::strcmp(mode, "automatic") && std::strcmp(mode, "full")))
                Manifest_Fail(m.Where("boundingBox"), "must be \"automatic\", \"full\" or [left, top, right, bottom]");
            s.bboxMode = std::strcmp(mode, "full") == 0 ? 1 : 0;
        }
    }
    m.CheckAllTaken();
}

}  // namespace

void Manifest_PackSprites(json_object* value, ManifestPack& pack) {
    if (!value) return;
    Manifest_Array(value, "sprites");
    std::vector<SpriteRecord> sprites(json_object_array_length(value));
    std::vector<SpriteFrames> frames(sprites.size());
    std::vector<ShelfSize> sizes;
    for (size_t i = 0; i < sprites.size(); ++i) {
        json_object* item = json_object_array_get_idx(value, i);
        if (!item) continue;
        sprites[i].present = true;
        ReadSprite(item, "sprites[" + std::to_string(i) + "]", pack, sprites[i], frames[i]);
        for (const PngPixels& p : frames[i].frames) sizes.push_back({p.width, p.height});
        if (sprites[i].kind != 0) continue;
        SetBox(sprites[i], frames[i]);
        pack.maskBits.emplace_back();
        MakeMasks(sprites[i], frames[i], pack.maskBits.back());
    }

    std::vector<ShelfPlace> places;
    std::vector<ShelfPage> sides;
    if (!Shelf_PackApart(sizes, SPRITE_PAGE_ALONE, SPRITE_PAGE_SMALLEST, SPRITE_PAGE_SIZE, SPRITE_PAGE_GAP, places,
                         sides))
        Manifest_Fail("sprites", "has a frame larger than a texture page");
    std::vector<PngPixels> pages(sides.size());
    for (size_t k = 0; k < pages.size(); ++k) {
        pages[k].width = sides[k].width;
        pages[k].height = sides[k].height;
        pages[k].rgba.assign(size_t(sides[k].width) * sides[k].height * 4, 0);
    }
    // Frames are placed in the order they were listed; entries follow that order.
    uint32_t firstPage = uint32_t(pack.pages.size());
    size_t placed = 0;
    for (size_t i = 0; i < sprites.size(); ++i) {
        for (const PngPixels& p : frames[i].frames) {
            const ShelfPlace& at = places[placed++];
            PngPixels& page = pages[at.page];
            for (uint32_t y = 0; y < p.height; ++y)
                std::memcpy(&page.rgba[((size_t(at.y) + y) * page.width + at.x) * 4], &p.rgba[size_t(y) * p.width * 4],
                            size_t(p.width) * 4);
            TexturePageEntry e;
            e.sourceX = int16_t(at.x), e.sourceY = int16_t(at.y);
            e.sourceWidth = e.targetWidth = e.boundingWidth = int16_t(p.width);
            e.sourceHeight = e.targetHeight = e.boundingHeight = int16_t(p.height);
            e.texture = int16_t(firstPage + at.page);
            sprites[i].frames.push_back(uint32_t(pack.entries.size()));
            pack.entries.push_back(e);
        }
    }
    for (const PngPixels& page : pages) {
        pack.files.push_back(Page_Encode(page));
        if (pack.files.back().empty()) Manifest_Fail("sprites", "a texture page cannot be encoded");
        TexturePage t;
        t.width = page.width;
        t.height = page.height;
        t.data = {pack.files.back().data(), uint32_t(pack.files.back().size())};
        pack.pages.push_back(t);
    }
    Pack_SPRT(pack.writer, sprites, pack.header.gameModel >= 2);
}
