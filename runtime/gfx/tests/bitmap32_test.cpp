/*
 * Loads small hand-written pixel arrays into a CBitmap32, applies one operation at a time and
 * compares the resulting words, row by row, with expected values. A refused operation shows in the
 * valid flag.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/gfx/bitmap32.h"

namespace {

std::vector<uint32_t> Pixels(const CBitmap32& b) {
    return std::vector<uint32_t>(b.data.pixels, b.data.pixels + size_t(b.width) * b.height);
}

TEST(Bitmap32, ConstructionAndBoundingBox) {
    // Sizes below 1 become 1, hence 1 * 10 + 1 = 11. The colour 0x112233 is stored with its three
    // bytes reversed and full alpha.
    CBitmap32 tiny(0, -5, 0x112233);
    EXPECT_EQ(tiny.GetWidth() * 10 + tiny.GetHeight(), 11);
    EXPECT_EQ(Pixels(tiny), std::vector<uint32_t>{0xFF332211u});

    CBitmap32 b;
    const uint32_t clear[6] = {};
    b.FromPixels(clear, 3, 2, false, false, true);
    float box[4];
    b.GetBoundingBox(box);
    // With every pixel clear the box is inside out: left is width - 1 = 2 and top is height - 1 =
    // 1, while right and bottom are 0.
    EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{2, 1, 0, 0}));  // left above right
    const uint32_t some[6] = {0, 0, 0, 0, 0xFF000000u, 0x01000000u};
    b.FromPixels(some, 3, 2, false, false, true);
    b.GetBoundingBox(box);
    EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{1, 1, 2, 1}));
    CBitmap32 invalid;
    invalid.GetBoundingBox(box);
    EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{0, 0, 0, 0}));
}

TEST(Bitmap32, BackgroundRemovalAndSmoothing) {
    // Key colour 0x0000FF (first pixel of the last row) also appears at the top left.
    const uint32_t source[9] = {0x0000FF, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00,
                                0x00FF00, 0x0000FF, 0xFF0000, 0xFF0000};
    CBitmap32 b;
    b.FromPixels(source, 3, 3, true, false, false);
    EXPECT_EQ(Pixels(b),
              (std::vector<uint32_t>{0x0000FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u,
                                     0xFF00FF00u, 0x00FF0000u, 0xFFFF0000u, 0xFFFF0000u}));
    b.FromPixels(source, 3, 3, true, true, false);
    // Each pixel loses 32 of alpha for every transparent pixel around it (itself included when transparent).
    EXPECT_EQ(Pixels(b)[1] >> 24, 0xFFu - 32);
    // Pixel 3 (column 0, row 1) lies between the transparent pixels 0 and 6 and loses 2 * 32;
    // pixel 8 touches neither and stays at 0xFF.
    EXPECT_EQ(Pixels(b)[3] >> 24, 0xFFu - 64);
    EXPECT_EQ(Pixels(b)[8] >> 24, 0xFFu);
}

TEST(Bitmap32, CropResizeAndAlpha) {
    const uint32_t source[4] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
    CBitmap32 b;
    b.FromPixels(source, 2, 2, false, false, true);
    CBitmap32 part;
    part.SubBitmap(b, 1, 0, 1, 2);
    EXPECT_EQ(Pixels(part), (std::vector<uint32_t>{0xFF000002u, 0xFF000004u}));
    // Column 1 plus width 2 passes the source's width of 2: the request is refused, not clipped.
    part.SubBitmap(b, 1, 1, 2, 1);
    EXPECT_FALSE(part.valid);
    // Columns 0 to 3 read source columns 0, 0, 1, 1 (x * 2 / 4), without blending.
    b.Resize(4, 1);
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0xFF000001u, 0xFF000001u, 0xFF000002u, 0xFF000002u}));
    CBitmap32 grey(4, 1, 0x303030);
    b.SetAlphaFromBitmap(grey);
    EXPECT_EQ(Pixels(b)[0], 0x30000001u);
}

}  // namespace
