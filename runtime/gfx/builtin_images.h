// The built-in image table: seventeen images carried inside the runtime and
// decoded on demand. Images 1-14 are the particle shapes 0-13 (pixel, disk,
// square, line, star, circle, ring, sphere, flare, spark, explosion, cloud,
// smoke, snow), image 15 the debug overlay's 256 x 128 font, image 16 a 64 x
// 64 PNG glow the particle system keeps; image 0 is decoded by no one.
//
// Layout (little-endian): i32 count, then per image i32 size and i32 offset
// from the table's start; the images follow from offset 256. Images 0-15 are
// "RAW " images (tag, u32 width, u32 height, u32 0, rgba8 rows top first),
// image 16 a PNG. Every shape is white with its form in the alpha channel, so
// a tint colours it. The pixels are drawn here, once, the first time the
// table is asked for.
#pragma once

#include <cstdint>

namespace Graphics {
struct TextureInfo;
}
struct NativeTexture;

constexpr int32_t kBuiltinImageCount = 17;
constexpr int32_t kBuiltinImageDebugFont = 15;
constexpr int32_t kBuiltinImageGlow = 16;

// The table the runtime carries (made on first use).
const uint8_t* BuiltinImage_Table();
// Keeps a table's address and where its last image ends.
void BuiltinImage_InitTable(const uint8_t* table);
// A new native texture of image i; an index outside the table gives the
// decoder no data (null).
NativeTexture* BuiltinImage_Decode(int32_t index);
// Whether an address lies inside the kept table's images, so a texture's
// release never frees memory that points into it.
bool BuiltinImage_Contains(const void* address);
// Image i's encoded bytes; false outside the table.
bool BuiltinImage_Data(int32_t index, const uint8_t** data, int32_t* size);

// The debug font's glyph rectangle for a character code 32-136, in texels of
// image 15; false for other codes.
struct DebugGlyph {
    int32_t x, y, width, height;
};
bool BuiltinImage_DebugGlyph(int32_t code, DebugGlyph* glyph);
