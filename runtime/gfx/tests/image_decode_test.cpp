/*
 * Feeds small images, built in memory, to the PNG, JPEG, GIF and page-format decoders and compares
 * the pixels, sizes and log lines that come back. Most tests go through Decode, which turns the
 * decoder's buffer into colour words and frees it; the others call one format's reader directly
 * and free its buffer themselves. Damaged files and headers with false sizes have to be refused,
 * and for the page format the memory used is bounded too. Pages written by the packer are read
 * back with the runtime's decoder. The last test runs the decoders on worker threads, whose
 * callback stores sizes in a shared result that the test waits on.
 */
#include <gtest/gtest.h>

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/core/memory_manager.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/qoif.h"
#include "runtime/gfx/tests/image_test_support.h"
#include "tools/packgame/page_codec.h"

namespace {

using Pixels = std::vector<uint32_t>;  // words alpha << 24 | blue << 16 | green << 8 | red

// Builds each word by shifting bytes, so the expected values read the same whatever the byte order
// of the machine.
Pixels Words(const uint8_t* pixels, int32_t width, int32_t height) {
    Pixels out(size_t(width) * height);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = uint32_t(pixels[i * 4]) | uint32_t(pixels[i * 4 + 1]) << 8 |
                 uint32_t(pixels[i * 4 + 2]) << 16 | uint32_t(pixels[i * 4 + 3]) << 24;
    return out;
}

// Decodes through the natives' decoder and frees the pixels.
bool Decode(const Bytes& data, int32_t* width, int32_t* height, Pixels* out, bool scalable = false) {
    uint8_t* pixels = nullptr;
    // On failure the output list is left alone and there is nothing to free, but width and height
    // carry what the decoder wrote.
    if (!Image_Decode(data.data(), int32_t(data.size()), scalable, width, height, &pixels)) return false;
    *out = Words(pixels, *width, *height);
    MemoryManager::Free(pixels);
    return true;
}

// The image that ReadPNG keeps and the global scale outlive a test, so both are put back after
// each one.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override { ImageLogStart(); }
    void TearDown() override {
        ImageLogStop();
        ReadPNG_Release();
        GR_Texture_SetGlobalScale(1);
    }
};

TEST_F(ImageTest, PngColourTypesDecodeToRgba) {
    struct Case {
        const char* name;
        int type, depth;
        Bytes samples, palette, transparency;
        Pixels expected;
    };
    // Each image is 2 x 1. With tRNS, index 1 takes 10, 20, 30 and alpha 0x77, giving 0x771E140A,
    // while index 0 keeps its colour at alpha 0. Of 16-bit samples the high byte remains. The
    // single byte 0x80 holds the bits 1 and 0 for two 1-bit pixels, white and then black.
    const Case cases[] = {
        {"rgba", PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}, {0x04030201, 0x08070605}},
        {"rgb", PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}, {}, {}, {0xFF030201, 0xFF060504}},
        {"grey", PNG_COLOR_TYPE_GRAY, 8, {0x80, 0x10}, {}, {}, {0xFF808080, 0xFF101010}},
        {"grey alpha",
         PNG_COLOR_TYPE_GRAY_ALPHA,
         8,
         {0x80, 0x40, 0x10, 0xFF},
         {},
         {},
         {0x40808080, 0xFF101010}},
        {"palette opaque",
         PNG_COLOR_TYPE_PALETTE,
         8,
         {1, 0},
         {9, 9, 9, 10, 20, 30},
         {},
         {0xFF1E140A, 0xFF090909}},
        {"palette with tRNS",
         PNG_COLOR_TYPE_PALETTE,
         8,
         {1, 0},
         {9, 9, 9, 10, 20, 30},
         {0, 0x77},
         {0x771E140A, 0x00090909}},
        {"16-bit rgb",
         PNG_COLOR_TYPE_RGB,
         16,
         {0x12, 0, 0x34, 0, 0x56, 0, 0xAB, 0, 0xCD, 0, 0xEF, 0},
         {},
         {},
         {0xFF563412, 0xFFEFCDAB}},
        {"1-bit grey", PNG_COLOR_TYPE_GRAY, 1, {0x80}, {}, {}, {0xFFFFFFFF, 0xFF000000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes png = TestPng(2, 1, c.type, c.depth, c.samples, c.palette, c.transparency);
        int32_t w = 0, h = 0;
        Pixels pixels;
        ASSERT_TRUE(Decode(png, &w, &h, &pixels));
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 1);
        EXPECT_EQ(pixels, c.expected);
        EXPECT_TRUE(PNG_GetSize(png.data(), int32_t(png.size()), &w, &h));
        // Both sizes in one number: width 2 and height 1 make 21. Other tests here fold sizes the
        // same way.
        EXPECT_EQ(w * 10 + h, 21);
    }
}

TEST_F(ImageTest, ReadPngKeepsItsImageUntilReleased) {
    Bytes first = TestPng(1, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4});
    Bytes second = TestPng(2, 1, PNG_COLOR_TYPE_RGBA, 8, {9, 9, 9, 9, 9, 9, 9, 9});
    int32_t w = 0, h = 0;
    const uint8_t* pixels = ReadPNG(first.data(), int32_t(first.size()), &w, &h, false);
    ASSERT_NE(pixels, nullptr);
    // The first image has not been released, so this call ignores the new data and returns the
    // first one again, 1 pixel wide.
    pixels = ReadPNG(second.data(), int32_t(second.size()), &w, &h, false);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(Words(pixels, w, h), Pixels{0x04030201});
    ReadPNG_Release();
    pixels = ReadPNG(second.data(), int32_t(second.size()), &w, &h, false);
    EXPECT_EQ(w, 2);
}

TEST_F(ImageTest, GlobalScaleHalvesWhileBothSidesAllow) {
    // 4 x 2: two 2 x 2 blocks, the second averaging 10, 20, 30, 41 to 25 (truncated).
    Bytes samples;
    // Eight grey values, the top row and then the bottom row. The right block holds 10, 20, 30 and
    // 41, which sum to 101; a quarter of that is 25, or 0x19.
    for (int v : {0, 0, 10, 20, 0, 0, 30, 41})
        samples.insert(samples.end(), {uint8_t(v), uint8_t(v), uint8_t(v), 255});
    // A scale of 4 asks for two halvings, 4 x 2 to 2 x 1 and then once more.
    GR_Texture_SetGlobalScale(4);
    int32_t w = 0, h = 0;
    Pixels pixels;
    ASSERT_TRUE(Decode(TestPng(4, 2, PNG_COLOR_TYPE_RGBA, 8, samples), &w, &h, &pixels, true));
    EXPECT_EQ(w, 2);  // the second halving would leave a side below 1
    EXPECT_EQ(h, 1);
    EXPECT_EQ(pixels, (Pixels{0xFF000000, 0xFF191919}));
    // The width is already 1, so not even the first halving is allowed and the image stays 1 x
    // 300.
    ASSERT_TRUE(Decode(TestPng(1, 300, PNG_COLOR_TYPE_GRAY, 8, Bytes(300, 7)), &w, &h, &pixels, true));
    EXPECT_EQ(w * 1000 + h, 1300);
}

TEST_F(ImageTest, JpegDecodesGreyAndColour) {
    int32_t w = 0, h = 0;
    Pixels pixels;
    Bytes grey = TestJpeg(8, 8, 1, Bytes(64, 0x80));
    ASSERT_TRUE(Decode(grey, &w, &h, &pixels));
    EXPECT_EQ(pixels, Pixels(64, 0xFF808080));
    Bytes colour;
    for (int i = 0; i < 64; ++i) colour.insert(colour.end(), {200, 40, 90});
    ASSERT_TRUE(Decode(TestJpeg(8, 8, 3, colour), &w, &h, &pixels));
    uint32_t p = pixels[27];
    // JPEG is lossy and converts colours on the way, so the channels are compared within 3. The
    // alpha is made up by the decoder and has to be exact.
    EXPECT_NEAR(int(p & 0xFF), 200, 3);
    EXPECT_NEAR(int(p >> 8 & 0xFF), 40, 3);
    EXPECT_NEAR(int(p >> 16 & 0xFF), 90, 3);
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_TRUE(JPEG_GetSize(grey.data(), int32_t(grey.size()), &w, &h));
    EXPECT_EQ(w * 100 + h, 808);
}

TEST_F(ImageTest, GifTransparentIndexAndBleed) {
    // Index 0 transparent (its colour 1, 2, 3), index 1 red, index 2 blue.
    Bytes palette = {1, 2, 3, 200, 0, 0, 0, 0, 100};
    Bytes indices = {0, 1, 2, 0, 0, 0};
    Bytes gif = TestGif(3, 2, indices, palette, 0);
    int32_t w = 0, h = 0;
    uint8_t* plain = ReadGIF(gif.data(), int32_t(gif.size()), &w, &h, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Words(plain, w, h),
              (Pixels{0x00030201, 0xFF0000C8, 0xFF640000, 0x00030201, 0x00030201, 0x00030201}));
    MemoryManager::Free(plain);
    // The last argument turns the bleed on. In the lower middle, red 200 and blue 100 are the
    // opaque neighbours, diagonal included, and average to red 100 and blue 50: 0x00320064. The
    // upper left touches only the red pixel and takes its colour whole.
    uint8_t* bled = ReadGIF(gif.data(), int32_t(gif.size()), &w, &h, true);
    ASSERT_NE(bled, nullptr);
    // Each transparent pixel averages its opaque neighbours only; alpha stays 0.
    EXPECT_EQ(Words(bled, w, h),
              (Pixels{0x000000C8, 0xFF0000C8, 0xFF640000, 0x000000C8, 0x00320064, 0x00320064}));
    MemoryManager::Free(bled);
    EXPECT_TRUE(GIF_GetSize(gif.data(), int32_t(gif.size()), &w, &h));
    EXPECT_EQ(w * 10 + h, 32);
}

TEST_F(ImageTest, DamagedImagesFailWithTheirMessage) {
    Bytes png = TestPng(16, 16, PNG_COLOR_TYPE_RGBA, 8, Bytes(16 * 16 * 4, 0x5A));
    Bytes grey(256);
    // 37 is odd, so i * 37 modulo 256 takes every byte value once and the picture is far from
    // flat.
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 37);
    Bytes jpeg = TestJpeg(16, 16, 1, grey);
    Bytes gif = TestGif(16, 16, Bytes(256, 1), {0, 0, 0, 255, 255, 255}, -1);
    struct Case {
        const char* name;
        Bytes data;
        const char* message;
    };
    // A null message means that only the failure is checked, not what is logged.
    const Case cases[] = {
        {"png cut in its data", Bytes(png.begin(), png.begin() + long(png.size()) / 2),
         "ReadPNG :: a PNG error occured\n"},
        {"png cut in its header", Bytes(png.begin(), png.begin() + 12), "ReadPNG :: a PNG error occured\n"},
        {"png without signature", Bytes{0x89, 'P', 'N', 'G', 0, 0, 0, 0, 0, 0}, "Not a PNG\n"},
        {"gif cut", Bytes(gif.begin(), gif.begin() + long(gif.size()) - 12),
         "ReadGIF :: a GIF error occured\n"},
        {"gif header only", Bytes(gif.begin(), gif.begin() + 6), nullptr},
        {"jpeg header only", Bytes(jpeg.begin(), jpeg.begin() + 4), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole list is compared with one message below, so lines from the case before must be
        // gone.
        ImageLogLines().clear();
        int32_t w = 0, h = 0;
        Pixels pixels;
        EXPECT_FALSE(Decode(c.data, &w, &h, &pixels));
        if (c.message) {
            EXPECT_EQ(ImageLogLines(), std::vector<std::string>{c.message});
        }
    }
    int32_t w = 0, h = 0;
    // A PNG's signature and IHDR chunk take 33 bytes, so 30 end inside the header. Both sizes
    // become -1, which the next line folds into -11.
    EXPECT_EQ(ReadPNG(png.data(), 30, &w, &h, false), nullptr);
    EXPECT_EQ(w * 10 + h, -11);
    EXPECT_FALSE(JPEG_GetSize(jpeg.data(), 4, &w, &h));
    EXPECT_FALSE(GIF_GetSize(gif.data(), 5, &w, &h));
    // A JPEG cut after its header fails rather than make up the rest in grey.
    Bytes cut(jpeg.begin(), jpeg.begin() + long(jpeg.size()) * 2 / 3);
    Pixels pixels;
    EXPECT_FALSE(Decode(cut, &w, &h, &pixels));
}

// Headers whose sizes the data cannot hold are refused before anything of
// that size is allocated, and so are sizes past the cap whatever the data.
TEST_F(ImageTest, LyingHeadersAreRefused) {
    // Overwrites two bytes in place: 16384 is 0x4000, stored as 40 00 for PNG and JPEG
    // (big-endian) and as 00 40 for GIF.
    auto put16 = [](Bytes& b, size_t at, uint32_t v, bool bigEndian) {
        b[at] = uint8_t(bigEndian ? v >> 8 : v);
        b[at + 1] = uint8_t(bigEndian ? v : v >> 8);
    };
    Bytes png = TestPng(16, 16, PNG_COLOR_TYPE_RGBA, 8, Bytes(16 * 16 * 4, 0x5A));
    Bytes bigPng = png;
    // IHDR's width and height (big-endian 32-bit at 16 and 20) with its CRC made good again.
    for (size_t at : {16u, 20u}) bigPng[at] = 0, bigPng[at + 1] = 0, put16(bigPng, at + 2, 16384, true);
    // The chunk type at 12 and IHDR's 13 data bytes make the 17 bytes that the CRC at 29 covers.
    // Without the new CRC the file could be refused for its checksum and not for its size.
    uint32_t crc = uint32_t(crc32(0, bigPng.data() + 12, 17));
    for (int i = 0; i < 4; ++i) bigPng[29 + i] = uint8_t(crc >> (24 - 8 * i));

    Bytes gif = TestGif(16, 16, Bytes(256, 1), {0, 0, 0, 255, 255, 255}, -1);
    Bytes bigScreen = gif, bigImage = gif;
    // The logical screen's width and height follow the six-byte GIF signature, low byte first.
    put16(bigScreen, 6, 60000, false), put16(bigScreen, 8, 60000, false);
    const size_t descriptor = 13 + 256 * 3;  // after the screen and its 256-colour table
    // 0x2C opens an image descriptor. The check makes sure that the sizes below go into the
    // descriptor and not somewhere else.
    ASSERT_EQ(gif[descriptor], 0x2C);
    // The introducer byte and the left and top positions take five bytes, so width and height are
    // at +5 and +7.
    put16(bigImage, descriptor + 5, 16000, false), put16(bigImage, descriptor + 7, 16000, false);

    Bytes grey(256, 0x40);
    Bytes jpeg = TestJpeg(16, 16, 1, grey);
    Bytes bigJpeg = jpeg, hugeJpeg = jpeg;
    // Finds the baseline frame marker FF C0. After it come two bytes of length and one of
    // precision, then height at +5 and width at +7.
    size_t frame = 0;
    while (frame + 1 < jpeg.size() && !(jpeg[frame] == 0xFF && jpeg[frame + 1] == 0xC0)) ++frame;
    // If no marker was found, the search ended at the last byte, and this stops the test before
    // anything is written past the end.
    ASSERT_LT(frame + 9, jpeg.size());
    put16(bigJpeg, frame + 5, 4000, true), put16(bigJpeg, frame + 7, 4000, true);
    put16(hugeJpeg, frame + 5, 60000, true), put16(hugeJpeg, frame + 7, 60000, true);

    const std::pair<const char*, Bytes*> cases[] = {
        {"png of 16384 x 16384 in a few hundred bytes", &bigPng},
        {"gif screen of 60000 x 60000", &bigScreen},
        {"gif image of 16000 x 16000", &bigImage},
        {"baseline jpeg of 4000 x 4000", &bigJpeg},
        {"jpeg past the size cap", &hugeJpeg},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        int32_t w = 0, h = 0;
        Pixels pixels;
        EXPECT_FALSE(Decode(*data, &w, &h, &pixels));
        // A refused image reports its width as -1, not the size its header claims.
        EXPECT_EQ(w, -1);
    }
    int32_t w = 0, h = 0;
    EXPECT_FALSE(PNG_GetSize(bigPng.data(), int32_t(bigPng.size()), &w, &h));
    EXPECT_FALSE(GIF_GetSize(bigScreen.data(), int32_t(bigScreen.size()), &w, &h));
    EXPECT_FALSE(JPEG_GetSize(bigJpeg.data(), int32_t(bigJpeg.size()), &w, &h));
    // The untouched images still decode.
    Pixels pixels;
    // Shows that the changed sizes caused the refusals and not something in the files they were
    // copied from.
    EXPECT_TRUE(Decode(png, &w, &h, &pixels));
    EXPECT_TRUE(Decode(gif, &w, &h, &pixels));
    EXPECT_TRUE(Decode(jpeg, &w, &h, &pixels));
}

// An interlaced GIF stores its rows in four passes; for ten rows the order is 0, 8, 4, 2, 6, 1, 3,
// 5, 7, 9. The decoder has to put them back in place.
TEST_F(ImageTest, InterlacedGifRowsComeOutInDisplayOrder) {
    Bytes indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};  // one pixel a row
    Bytes palette;
    for (int i = 0; i < 10; ++i) palette.insert(palette.end(), {uint8_t(i * 20), 0, 0});
    Bytes gif = TestGif(1, 10, indices, palette, -1, true);
    int32_t w = 0, h = 0;
    Pixels pixels;
    ASSERT_TRUE(Decode(gif, &w, &h, &pixels));
    ASSERT_EQ(pixels.size(), 10u);
    // Row n uses palette entry n, whose red is 20 * n, so a misplaced row shows by its colour, and
    // the failure prints its number.
    for (uint32_t row = 0; row < 10; ++row) EXPECT_EQ(pixels[row], 0xFF000000u | row * 20) << row;
}

TEST_F(ImageTest, WrittenPngReadsBack) {
    std::string path = ::testing::TempDir() + "image_written.png";
    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_TRUE(Image_WritePNG(path.c_str(), pixels, 3, 1));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // The buffer is far larger than a file of three pixels needs and is then cut to the number of
    // bytes read.
    Bytes data(4096);
    data.resize(std::fread(data.data(), 1, data.size(), file));
    std::fclose(file);
    std::remove(path.c_str());
    int32_t w = 0, h = 0;
    Pixels out;
    ASSERT_TRUE(Decode(data, &w, &h, &out));
    EXPECT_EQ(out, (Pixels{0x04030201, 0x08070605, 0x0C0B0A09}));
    // The folder does not exist, so the file cannot be opened and the writer reports false.
    EXPECT_FALSE(Image_WritePNG((::testing::TempDir() + "missing/dir/x.png").c_str(), pixels, 3, 1));
}

// Page-format files: a 12-byte header then the operation stream.
Bytes Page(int32_t width, int32_t height, const Bytes& stream) {
    // The new bytes start as zero, so the four header bytes after the sizes, 8 to 11, stay 0 for
    // an uncompressed page.
    Bytes out(12 + stream.size());
    const uint8_t header[8] = {
        'f', 'i', 'o', 'q', uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)};
    std::copy(header, header + 8, out.begin());
    std::copy(stream.begin(), stream.end(), out.begin() + 12);
    return out;
}

// Wraps a page in bzip2: another signature, the inner page's width and height copied from its
// bytes 4 to 7, the inner length as four bytes with the lowest first, then the compressed page,
// its own header included.
Bytes Compressed(const Bytes& inner) {
    // bzip2 can make small input larger; double the size plus 600 bytes leaves room for that.
    std::vector<char> buffer(inner.size() * 2 + 600);
    unsigned int length = unsigned(buffer.size());
    BZ2_bzBuffToBuffCompress(buffer.data(), &length,
                             const_cast<char*>(reinterpret_cast<const char*>(inner.data())),
                             unsigned(inner.size()), 9, 0, 0);
    uint32_t size = uint32_t(inner.size());
    Bytes out(12 + length);
    const uint8_t header[12] = {'2',
                                'z',
                                'o',
                                'q',
                                inner[4],
                                inner[5],
                                inner[6],
                                inner[7],
                                uint8_t(size),
                                uint8_t(size >> 8),
                                uint8_t(size >> 16),
                                uint8_t(size >> 24)};
    std::copy(header, header + 12, out.begin());
    std::copy(buffer.begin(), buffer.begin() + length, out.begin() + 12);
    return out;
}

TEST(PageCodec, Operations) {
    struct Case {
        const char* name;
        int32_t width;
        Bytes stream;
        Pixels expected;
    };
    // Decoding starts from opaque black. In "small differences" 0x95 is the bits 10 01 01 01, a
    // tag and +1 for red, green and blue, giving 0xFF010101. 0xAA holds three times 10, which is
    // -2, so 1 wraps to 0xFF and the next pixel is 0xFD. In "luma" the bits after 110 are 00001,
    // 0010 and 1111: red +1, green +2, blue -1.
    const Case cases[] = {
        {"index first gives the zero word", 2, {0x00, 0x40}, {0, 0}},
        {"small differences", 3, {0x95, 0xAA, 0xAA}, {0xFF010101, 0xFFFFFFFF, 0xFFFDFDFD}},
        {"alpha only", 2, {0xF1, 0x33, 0x40}, {0x33000000, 0x33000000}},
        {"every channel", 1, {0xFF, 1, 2, 3, 4}, {0x04030201}},
        {"luma", 1, {0xC1, 0x2F}, {0xFFFF0201}},
        {"four-channel difference", 1, {0xE0, 0x80, 0x21}, {0x00010001}},
        {"run after index repeats it, index untouched",
         4,
         {0xF8, 9, 0x09, 0x00, 0x41},
         {0xFF000009, 0, 0, 0}},
        {"run stops at the last pixel", 2, {0x5F}, {0xFF000000, 0xFF000000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = Page(c.width, 1, c.stream);
        int32_t w = 0, h = 0;
        uint8_t* pixels = QOIF_Decode(file.data(), int32_t(file.size()), &w, &h);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(Words(pixels, w, h), c.expected);
        MemoryManager::Free(pixels);
    }
    // The longest run of one operation: the 13 low bits of 7F FF are 8191, and this form starts at
    // 33, so it covers 8224 pixels, the whole width.
    Bytes longRun = Page(8224, 1, {0x7F, 0xFF});
    int32_t w = 0, h = 0;
    uint8_t* pixels = QOIF_Decode(longRun.data(), int32_t(longRun.size()), &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(Words(pixels, w, h), Pixels(8224, 0xFF000000));
    MemoryManager::Free(pixels);
}

TEST(PageCodec, CompressedAndRefusedFiles) {
    // 0xFF sets all four channels, and 0x42 repeats the pixel three times (0x40 is a run of one),
    // which fills the 2 x 2 page.
    Bytes inner = Page(2, 2, {0xFF, 10, 20, 30, 40, 0x42});
    Bytes outer = Compressed(inner);
    int32_t w = 0, h = 0;
    uint8_t* pixels = QOIF_Decode(outer.data(), int32_t(outer.size()), &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(Words(pixels, w, h), Pixels(4, 0x281E140A));
    MemoryManager::Free(pixels);
    EXPECT_TRUE(QOIF_GetSize(outer.data(), int32_t(outer.size()), &w, &h));
    EXPECT_EQ(w * 10 + h, 22);

    // Compression may be applied once; a compressed page inside another is refused.
    Bytes twice = Compressed(outer);
    Bytes badBzip = outer;
    // The bzip2 data starts at byte 12, so this damages the compressed stream and leaves the page
    // header as it was.
    badBzip[20] ^= 0xFF;
    Bytes wrongLength = outer;
    wrongLength[8] = 4;  // smaller than the inflated body
    const Bytes refused[] = {
        twice,
        badBzip,
        wrongLength,
        Page(0, 1, {0x40}),
        Page(3, 1, {0x40}),        // stream ends before the last pixel
        Page(1, 1, {0xFF}),        // channel bytes missing
        Page(1, 1, {0xE0, 0x80}),  // second byte missing
        Bytes{'f', 'i', 'o', 'q', 1, 0, 1},
        Bytes{'q', 'o', 'i', 'f', 1, 0, 1, 0, 0, 0, 0, 0, 0x40},
    };
    for (const auto& file : refused) {
        // Prints the position in the list, as these cases have no names.
        SCOPED_TRACE(&file - refused);
        EXPECT_EQ(QOIF_Decode(file.data(), int32_t(file.size()), &w, &h), nullptr);
    }
}

// The sizes in a header are only words of the file: a few bytes must not
// make the decoder take gigabytes before it finds the stream cannot fill them.
TEST(PageCodec, HeaderSizesAreCheckedBeforeAllocating) {
    // The header asks for 65535 x 65535 pixels, about 17 GB at four bytes each, while the stream
    // can fill 8224 of them.
    Bytes huge = Page(65535, 65535, {0x7F, 0xFF});
    Bytes inflatesFar = Compressed(Page(2, 2, {0xFF, 10, 20, 30, 40, 0x42}));
    // Taken as a signed 32-bit number this would be negative, so it tests the handling of large
    // lengths as well as the allocation.
    const uint32_t fourGigabytes = 0xFFFFFFF0u;
    std::memcpy(&inflatesFar[8], &fourGigabytes, 4);
    struct Case {
        const char* name;
        // A reference, not a copy: the two files above have to outlive the table.
        const Bytes& file;
        bool decodes;
    } cases[] = {
        {"a 2 x 2 body declared as four gigabytes", inflatesFar, true},
        {"65535 x 65535 from a two-byte stream", huge, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t used, free, peakBefore, peakAfter;
        MemoryManager_HeapStats(&used, &free, &peakBefore);
        int32_t w = 0, h = 0;
        uint8_t* pixels = QOIF_Decode(c.file.data(), int32_t(c.file.size()), &w, &h);
        MemoryManager_HeapStats(&used, &free, &peakAfter);
        // Compares the heap's peak before and after the call, so memory taken and freed again
        // inside the decoder counts too. The limit is 64 MiB.
        EXPECT_LT(peakAfter - peakBefore, int64_t(64) << 20);
        // A declared length that is too large still decodes, unlike the one in the test above that
        // is too small for the body.
        EXPECT_EQ(pixels != nullptr, c.decodes);
        if (pixels) {
            EXPECT_EQ(Words(pixels, w, h), Pixels(4, 0x281E140A));
            MemoryManager::Free(pixels);
        }
    }
}

// The packer's pages read back as the pixels it wrote, through every
// operation of the stream and across the edges of each one's range: runs of
// every length class, differences at their bounds and wrapping past 0 and
// 255, alpha changes small and large, colours found again in the index, and
// the colour of fully transparent pixels.
TEST(PageCodec, PackedPagesReadBackAsWritten) {
    // Splits each word into its bytes, lowest first, which gives the order red, green, blue,
    // alpha.
    auto rgba = [](std::initializer_list<uint32_t> words) {
        PngPixels p;
        for (uint32_t w : words)
            for (int c = 0; c < 4; ++c) p.rgba.push_back(uint8_t(w >> (8 * c)));
        return p;
    };
    // Takes the pixels by value and returns them extended, so calls can be nested; the innermost
    // run comes first in the image.
    auto repeat = [](PngPixels p, uint32_t word, size_t n) {
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < 4; ++c) p.rgba.push_back(uint8_t(word >> (8 * c)));
        return p;
    };
    PngPixels noise;
    // A fixed seed gives the same noise in every run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Mostly near the last pixel, now and then anywhere.
        const uint32_t last = i ? uint32_t(noise.rgba[size_t(i - 1) * 4]) | uint32_t(noise.rgba[size_t(i - 1) * 4 + 1]) << 8 |
                                      uint32_t(noise.rgba[size_t(i - 1) * 4 + 2]) << 16 |
                                      uint32_t(noise.rgba[size_t(i - 1) * 4 + 3]) << 24
                                : 0;
        // The top four bits are below 4 for 4 of 16 values, so about a quarter of the pixels are
        // arbitrary. For the rest, each byte of the step is 0 to 3 less 1, a change of -1 to +2
        // apart from borrows and carries between the bytes.
        const uint32_t word = (seed >> 28) < 4 ? seed : last + ((seed >> 8) & 0x03030303u) - 0x01010101u;
        for (int c = 0; c < 4; ++c) noise.rgba.push_back(uint8_t(word >> (8 * c)));
    }
    // In the run case the first pixel of a colour cannot be part of its run. So 33 pixels leave a
    // run of 32, the most that one byte holds, and 8225 leave 8224, the most that two bytes hold.
    struct Case {
        const char* name;
        PngPixels pixels;
    } cases[] = {
        {"transparent black first, then the starting opaque black", rgba({0x00000000, 0xFF000000, 0xFF000000})},
        {"runs of 1, 32, 33, 8224 and 8225",
         repeat(repeat(repeat(repeat(repeat(rgba({}), 0x11223344, 1), 0x55667788, 32), 0x11223344, 33), 0x99AABBCC,
                       8224),
                0x11223344, 8225)},
        {"small differences at their bounds and wrapping",
         rgba({0xFF000000, 0xFF010101, 0xFFFFFFFF, 0xFF000000, 0xFFFEFEFE, 0xFF000000})},
        {"luma bounds", rgba({0xFF808080, 0xFF878790, 0xFF80808F, 0xFF787870, 0xFF808080, 0xFF7F7F80})},
        {"alpha steps small and large", rgba({0x10808080, 0x1F707070, 0x0F8F8F8F, 0x80808080, 0x00808080, 0xFF808080})},
        {"one channel at a time beyond every difference", rgba({0xFF000000, 0xFF000080, 0xFF008080, 0xFF808080, 0x00808080})},
        {"colours found again in the index", rgba({0xFF123456, 0xFF654321, 0xFF123456, 0xFF654321, 0x00000000, 0xFF123456})},
        {"transparent pixels keep their colour", rgba({0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FF0000})},
        {"noise", noise},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts as a single row, with its width taken from the number of pixels it
        // lists.
        c.pixels.width = uint32_t(c.pixels.rgba.size() / 4);
        c.pixels.height = 1;
        // As a row and, where it divides, as a page of several rows.
        for (uint32_t rows : {1u, 2u}) {
            // An odd number of pixels cannot be split into two equal rows, so such a case runs
            // only as one row.
            if (c.pixels.width % rows) continue;
            PngPixels page = c.pixels;
            page.width /= rows;
            page.height = rows;
            const Bytes file = Page_Encode(page);
            int32_t w = 0, h = 0;
            uint8_t* pixels = QOIF_Decode(file.data(), int32_t(file.size()), &w, &h);
            ASSERT_NE(pixels, nullptr);
            EXPECT_EQ(w, int32_t(page.width));
            EXPECT_EQ(h, int32_t(page.height));
            EXPECT_TRUE(std::equal(page.rgba.begin(), page.rgba.end(), pixels));
            MemoryManager::Free(pixels);
        }
    }
    // A page's empty room is runs: an empty 2048 x 2048 page is two bytes
    // per 8,224 pixels after its first, and sizes a header cannot hold are refused.
    PngPixels empty;
    empty.width = empty.height = 2048;
    empty.rgba.assign(size_t(2048) * 2048 * 4, 0);
    const Bytes file = Page_Encode(empty);
    // 12 bytes of header and one for the first pixel. The other 4,194,303 pixels need 511 runs, as
    // 510 cover 4,194,240 and adding 8223 rounds the division up. With two bytes a run the file
    // has 1035 bytes.
    EXPECT_EQ(file.size(), 12 + 1 + 2 * ((size_t(2048) * 2048 - 1 + 8223) / 8224));
    PngPixels wide;
    // One more than a 16-bit width can hold; the encoder answers with an empty file.
    wide.width = 65536;
    wide.height = 1;
    wide.rgba.assign(size_t(65536) * 4, 0);
    EXPECT_TRUE(Page_Encode(wide).empty());
}

}  // namespace

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "runtime/core/job_manager.h"

namespace {

// Shared by the test and the worker threads: the lock guards the sizes, and the atomic counter
// lets the test wait without taking it.
struct AsyncResult {
    std::mutex lock;
    std::vector<std::pair<int32_t, int32_t>> sizes;  // by user index
    std::atomic<int> done{0};
};

// The callback is a plain function and its user pointer carries an index, so it finds the result
// here. Set before the first decode is queued and cleared only after the workers have stopped.
AsyncResult* g_async = nullptr;

// Runs once for each finished decode and owns the pixels it is given; they are null when the
// decode failed.
void Collect(uint8_t* pixels, int32_t width, int32_t height, void* user, int32_t) {
    {
        std::lock_guard<std::mutex> hold(g_async->lock);
        g_async->sizes[size_t(reinterpret_cast<intptr_t>(user))] = {width, height};
    }
    if (pixels) MemoryManager::Free(pixels);
    // Counted last, so when the test sees five, all sizes are stored and all pixels freed.
    g_async->done.fetch_add(1);
}

TEST(ImageAsync, DecodesOnWorkersAndReportsFailures) {
    JobManager manager;
    manager.Init(3);
    manager.StartThreads();
    g_pJobManager = &manager;
    AsyncResult result;
    // All five slots exist before any worker runs, so callbacks never resize the list. A slot
    // still at 0, 0 was never reported.
    result.sizes.assign(5, {0, 0});
    g_async = &result;
    // The file buffers are locals that live until after StopThreads, so they are there for as long
    // as a worker may read them.
    Bytes png = TestPng(4, 2, PNG_COLOR_TYPE_RGB, 8, Bytes(24, 9));
    Bytes gif = TestGif(3, 1, {0, 1, 0}, {0, 0, 0, 9, 9, 9}, -1);
    Bytes jpeg = TestJpeg(8, 8, 1, Bytes(64, 7));
    // A 2 x 2 page whose stream is the single byte 0x43, a run of four pixels of the starting
    // colour.
    Bytes page = {'f', 'i', 'o', 'q', 2, 0, 2, 0, 0, 0, 0, 0, 0x43};
    // Forty bytes hold the whole header but not the image data. The decode is still accepted
    // below, and its failure arrives through the callback as -1, -1.
    Bytes cut(png.begin(), png.begin() + 40);
    EXPECT_TRUE(
        PNG_DecodeAsync(png.data(), int32_t(png.size()), Collect, reinterpret_cast<void*>(0), -1, false));
    EXPECT_TRUE(GIF_DecodeAsync(gif.data(), int32_t(gif.size()), Collect, reinterpret_cast<void*>(1), -1, 0));
    EXPECT_TRUE(
        JPEG_DecodeAsync(jpeg.data(), int32_t(jpeg.size()), Collect, reinterpret_cast<void*>(2), -1, 0));
    EXPECT_TRUE(
        QOIF_DecodeAsync(page.data(), int32_t(page.size()), Collect, reinterpret_cast<void*>(3), -1, 0));
    EXPECT_TRUE(
        PNG_DecodeAsync(cut.data(), int32_t(cut.size()), Collect, reinterpret_cast<void*>(4), -1, false));
    // Without a callback or without data the request is refused at once. Nothing is queued, so the
    // count stays at five.
    EXPECT_FALSE(PNG_DecodeAsync(png.data(), int32_t(png.size()), nullptr, nullptr, -1, false));
    EXPECT_FALSE(QOIF_DecodeAsync(nullptr, 10, Collect, nullptr, -1, 0));
    // A minute at most, as a guard against a hang: the workers may be slow to get a core.
    for (int i = 0; i < 30000 && result.done.load() < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The workers have to stop before the two globals are cleared, since a late callback would
    // still use g_async.
    manager.StopThreads();
    g_pJobManager = nullptr;
    g_async = nullptr;
    // Checked only after the clean-up: ASSERT leaves the test at once, and the globals must not be
    // left pointing at its locals.
    ASSERT_EQ(result.done.load(), 5);
    EXPECT_EQ(result.sizes,
              (std::vector<std::pair<int32_t, int32_t>>{{4, 2}, {3, 1}, {8, 8}, {2, 2}, {-1, -1}}));
}

}  // namespace
