// The data of a vector sprite: pre-triangulated shapes and bitmaps (the
// items) and a timeline of frames that place items with a transform and a
// colour change.
//
// The bytes come from the game data or a file and are not trusted: the
// reader bounds every count and every offset by what the data holds, and
// refuses data whose indices (triangle corners, fringe edges, fill and line
// styles, placed items) point outside their arrays, so that drawing can use
// them without checking again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Row-major 2-D part of a transform: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct VectorMatrix {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

struct VectorGradientEntry {
    uint32_t ratio = 0;   // 0..255
    uint32_t colour = 0;  // bytes lowest first: red, green, blue, alpha
};

struct VectorFillStyle {
    uint32_t kind = 0;  // 1 solid, 2 gradient, 3 bitmap, anything else empty
    uint32_t colour = 0;
    // Gradient.
    uint32_t shape = 0;  // 0 linear, 1 radial
    int32_t extra = -1;
    std::vector<VectorGradientEntry> entries;
    int32_t textureId = -1;
    // Bitmap.
    uint32_t mode = 0;  // bit 0 set: clipped, clear: repeated
    uint32_t bitmapId = 0;
    int32_t bitmapItem = -1;  // index among the items read before this one
    VectorMatrix matrix;
};

struct VectorMesh {
    uint32_t first = 0;
    int32_t fillStyle = -1, lineStyle = -1;
    std::vector<float> fillVerts;        // x, y pairs
    std::vector<uint16_t> kept;          // pairs, kept and not drawn
    std::vector<uint16_t> fillTris;      // three corners each
    std::vector<float> lineVerts;
    std::vector<uint16_t> lineTris;
    std::vector<uint16_t> fillEdges;     // fringe edges: pairs of fill vertices
    std::vector<float> fillOffsets;      // one x, y direction per fill vertex
    std::vector<uint16_t> lineEdges;
    std::vector<float> lineOffsets;
};

struct VectorSubshape {
    std::vector<VectorFillStyle> fills;
    std::vector<uint32_t> lineColours;
    std::vector<VectorMesh> meshes;
};

enum VectorItemType : uint32_t { VECTOR_ITEM_SHAPE = 1, VECTOR_ITEM_BITMAP = 2 };

struct VectorItem {
    uint32_t type = 0;
    uint32_t id = 0;
    // Shape.
    std::array<uint32_t, 4> bounds{};
    std::vector<VectorSubshape> subshapes;
    // Bitmap.
    uint32_t bitmapKind = 0;
    int32_t width = 0, height = 0;
    int32_t entryIndex = -1;  // index into the sprite's frame entries, -1: its own data
    const uint8_t* bitmapData = nullptr;  // below format 8: image, alpha and palette blocks
    uint32_t blockSizes[3] = {};
    // Below format 8, decoded when read so that nothing points into the data
    // later: raw and palette kinds as rgba8 rows of width x height pixels,
    // image file kinds as the file's bytes (JPEG tables put in front).
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> encoded;
    int32_t textureId = -1;
};

struct VectorObject {
    uint32_t drawable = 0;
    uint32_t itemId = 0;
    uint32_t depth = 0;
    uint32_t clipDepth = 0;
    int32_t mul[4] = {256, 256, 256, 256};  // red, green, blue, alpha
    int32_t add[4] = {};
    int32_t fringeAdd[4] = {};  // the additions with red 0
    float scaled[4] = {};
    VectorMatrix matrix;
};

struct VectorFrame {
    float left = 0, right = 0, top = 0, bottom = 0;
    std::vector<VectorObject> objects;
};

struct VectorData {
    uint32_t format = 4;
    std::vector<std::unique_ptr<VectorItem>> items;
    uint32_t timelineValue = 0;
    float left = 0, right = 0, top = 0, bottom = 0;
    uint32_t maskWidth = 0, maskHeight = 0;
    std::vector<VectorFrame> frames;
    // Each stored mask rebuilt as one bit per pixel, rows of (width + 7) / 8
    // bytes, bit 7 leftmost.
    std::vector<std::vector<uint8_t>> masks;
};

// Reads size bytes of vector data. On failure returns null and, when error
// is given, says what was wrong.
std::unique_ptr<VectorData> VectorData_Read(const uint8_t* data, size_t size, std::string* error = nullptr);

// The colour of a gradient at position t (clamped to 0..255).
uint32_t VectorGradient_ColourAt(const std::vector<VectorGradientEntry>& entries, int32_t t);
