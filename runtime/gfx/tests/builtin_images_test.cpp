/*
 * Checks the table of built-in images at two levels: the raw bytes of its directory, and single
 * pixels of the pictures it points to. The directory gives a size and an offset for each image;
 * Word reads those fields, and RawAlpha uses the same reader on an image's own header to find a
 * pixel. The shape and glyph tests then probe a few telling points instead of comparing whole
 * pictures.
 */
#include "runtime/gfx/builtin_images.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/gfx/image_decode.h"

namespace {

// Puts the word together from single bytes, lowest first, so the result depends neither on the
// host's byte order nor on the alignment of the address.
uint32_t Word(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// The alpha of one pixel of a raw image.
uint8_t RawAlpha(int32_t image, int32_t x, int32_t y) {
    const uint8_t* data = nullptr;
    int32_t size = 0;
    EXPECT_TRUE(BuiltinImage_Data(image, &data, &size));
    // A 16-byte header comes first, with the width at byte 4; alpha is the last of a pixel's four
    // bytes. In a 64-wide image, pixel (32, 32) has it at 16 + (32 * 64 + 32) * 4 + 3 = 8339.
    return data[16 + (size_t(y) * Word(data + 4) + size_t(x)) * 4 + 3];
}

TEST(BuiltinImages, TableHoldsSeventeenImagesOneAfterAnother) {
    const uint8_t* table = BuiltinImage_Table();
    ASSERT_EQ(Word(table), 17u);
    // The directory takes 4 + 17 * 8 = 140 bytes; the first image starts at 256, and each later
    // one exactly where the previous ends.
    uint32_t expected = 256;
    for (int32_t i = 0; i < kBuiltinImageCount; ++i) {
        uint32_t size = Word(table + 4 + 8 * i), offset = Word(table + 8 + 8 * i);
        EXPECT_EQ(offset, expected) << i;
        expected += size;
        const uint8_t* image = table + offset;
        if (i < 15) {
            // 16 header bytes + 64 * 64 * 4 = 16400; the font is likewise 16 + 256 * 128 * 4 =
            // 131088.
            EXPECT_EQ(size, 16400u) << i;
            EXPECT_EQ(std::memcmp(image, "RAW ", 4), 0);
            EXPECT_EQ(Word(image + 4), 64u);
        } else if (i == kBuiltinImageDebugFont) {
            EXPECT_EQ(size, 131088u);
            EXPECT_EQ(Word(image + 4), 256u);
            EXPECT_EQ(Word(image + 8), 128u);
        } else {
            EXPECT_EQ(Image_Kind(image, int32_t(size)), IMAGE_PNG);
            int32_t w = 0, h = 0;
            EXPECT_TRUE(PNG_GetSize(image, int32_t(size), &w, &h));
            EXPECT_EQ(w, 64);
            EXPECT_EQ(h, 64);
        }
    }
    const uint8_t* data = nullptr;
    int32_t size = 0;
    EXPECT_FALSE(BuiltinImage_Data(kBuiltinImageCount, &data, &size));
    EXPECT_FALSE(BuiltinImage_Data(-1, &data, &size));
}

TEST(BuiltinImages, ContainsCoversTheWholeTableAndNothingPastIt) {
    const uint8_t* table = BuiltinImage_Table();
    BuiltinImage_InitTable(table);
    uint32_t lastOffset = Word(table + 8 + 8 * 16), lastSize = Word(table + 4 + 8 * 16);
    EXPECT_TRUE(BuiltinImage_Contains(table));
    // The end is exclusive: the last byte of image 16 still belongs to the table, the next one
    // does not.
    EXPECT_TRUE(BuiltinImage_Contains(table + lastOffset + lastSize - 1));
    EXPECT_FALSE(BuiltinImage_Contains(table + lastOffset + lastSize));
    EXPECT_FALSE(BuiltinImage_Contains(table - 1));
}

TEST(BuiltinImages, ParticleShapesHaveTheirForm) {
    // Image 1 + shape: disk (1), square (2), ring (6), circle (5).
    EXPECT_EQ(RawAlpha(2, 32, 32), 255);
    EXPECT_EQ(RawAlpha(2, 0, 0), 0);
    EXPECT_EQ(RawAlpha(3, 5, 5), 255);
    EXPECT_EQ(RawAlpha(3, 1, 1), 0);
    EXPECT_EQ(RawAlpha(7, 32, 32), 0);      // a ring is empty in its middle
    // The ring is probed 22 pixels from the centre and the circle 28; a bound of 200 leaves room
    // for a soft edge.
    EXPECT_GT(RawAlpha(7, 32 + 22, 32), 200);
    EXPECT_EQ(RawAlpha(6, 32, 32), 0);
    EXPECT_GT(RawAlpha(6, 32 + 28, 32), 200);
}

TEST(BuiltinImages, DebugFontGlyphsSitInTheirRectangles) {
    DebugGlyph at;
    ASSERT_TRUE(BuiltinImage_DebugGlyph('@', &at));
    EXPECT_EQ(at.height + 2, 15);  // the debug text's line height
    ASSERT_TRUE(BuiltinImage_DebugGlyph('H', &at));
    EXPECT_EQ(at.x, 94);
    EXPECT_EQ(at.y, 32);
    EXPECT_EQ(at.width, 11);
    ASSERT_TRUE(BuiltinImage_DebugGlyph(136, &at));
    EXPECT_EQ(at.y, 103);
    EXPECT_FALSE(BuiltinImage_DebugGlyph(31, &at));
    EXPECT_FALSE(BuiltinImage_DebugGlyph(137, &at));

    // H: both stems set, its middle column empty at the top, its border clear.
    BuiltinImage_DebugGlyph('H', &at);
    // With x = 94 and width 11, the stems are probed at columns 95 and 103, the gap at 99 and the
    // clear border at 94.
    EXPECT_EQ(RawAlpha(kBuiltinImageDebugFont, at.x + 1, at.y + 3), 255);
    EXPECT_EQ(RawAlpha(kBuiltinImageDebugFont, at.x + at.width - 2, at.y + 3), 255);
    EXPECT_EQ(RawAlpha(kBuiltinImageDebugFont, at.x + 5, at.y + 1), 0);
    EXPECT_EQ(RawAlpha(kBuiltinImageDebugFont, at.x, at.y + 3), 0);
}

}  // namespace
