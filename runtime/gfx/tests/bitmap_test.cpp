/*
 * Checks how a TBitmap builds its block (a header followed by packed rows) and how pixels travel
 * between raw memory, BitmapLoader, TBitmap and CBitmap32. Format and size are set first, Lock
 * then gives access to the block, and the From... calls read it into 32-bit words. Sizes that do
 * not fit the block must end in a null block or an invalid CBitmap32, not in a read past the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "runtime/core/memory_manager.h"
#include "runtime/gfx/bitmap.h"
#include "runtime/gfx/bitmap32.h"

namespace {

std::vector<uint32_t> Words(const CBitmap32& b) {
    return std::vector<uint32_t>(b.data.pixels, b.data.pixels + size_t(b.width) * b.height);
}

TEST(TBitmap, LockMakesAClearedBlockAndEveryChangeCounts) {
    TBitmap b;
    EXPECT_EQ(b.GetFormat(), BITMAP_32BIT);
    EXPECT_EQ(b.Changes(), -1);
    b.SetFormat(BITMAP_24BIT);
    b.SetWidth(5);
    b.SetHeight(2);
    // The count starts at -1 and each of the three setters adds one: -1 + 3 = 2.
    EXPECT_EQ(b.Changes(), 2);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    uint8_t* pixels = b.Lock(1, &row, &stride);
    // 5 pixels * 3 bytes: rows are packed, not padded to a multiple of four, so row 1 starts 15
    // bytes in.
    EXPECT_EQ(stride, 15);
    EXPECT_EQ(row, pixels + 15);
    EXPECT_EQ(b.BlockSize(), 15 * 2 + BITMAP_HEADER_SIZE);
    EXPECT_EQ(pixels, b.Block() + BITMAP_HEADER_SIZE);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(pixels[i], 0);
    const int32_t strides[][2] = {{BITMAP_1BIT, 2}, {BITMAP_4BIT, 8}, {BITMAP_8BIT, 16}, {BITMAP_16BIT, 32}};
    for (auto [format, expected] : strides) EXPECT_EQ(Bitmap_Stride(format, 16), expected);
}

TEST(TBitmap, LoadersAndCopiesKeepThePixelsAndRefuseShortBlocks) {
    const uint32_t pixels[6] = {0xFF0000FFu, 0x80FF0000u, 1, 2, 3, 4};
    BitmapLoader loader(reinterpret_cast<const uint8_t*>(pixels), 3, 2);
    EXPECT_FALSE(loader.Query());
    ASSERT_EQ(loader.GetCount(), 1);
    // Indexes start at 0, so with a count of 1, index 1 is already past the end and gives null.
    EXPECT_EQ(loader.GetBitmap(1), nullptr);
    std::unique_ptr<IBitmap> loaded(loader.GetBitmap(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetWidth(), 3);
    EXPECT_EQ(loaded->GetHeight(), 2);
    EXPECT_EQ(std::memcmp(loaded->Lock(0, nullptr, nullptr), pixels, sizeof pixels), 0);

    TBitmap copy;
    copy.Assign(loaded.get());
    EXPECT_EQ(copy.GetWidth(), 3);
    EXPECT_EQ(std::memcmp(copy.Lock(0, nullptr, nullptr), pixels, sizeof pixels), 0);

    // A block whose header claims more rows than it holds is refused (and freed).
    auto* lying = static_cast<uint8_t*>(MemoryManager::Alloc(BITMAP_HEADER_SIZE + 8, __FILE__, __LINE__, true));
    lying[8] = BITMAP_HEADER_SIZE;
    lying[16] = 100, lying[20] = 100;
    TBitmap attached;
    // Attach takes the block over even when it refuses it, so the test must not free it again.
    // Only 8 bytes follow the header, far too few for the size it claims.
    attached.Attach(lying, BITMAP_HEADER_SIZE + 8);
    EXPECT_EQ(attached.Block(), nullptr);
    CBitmap32 fromNothing;
    fromNothing.FromBitmap(&attached, false, false);
    EXPECT_FALSE(fromNothing.valid);
}

TEST(TBitmap, Bitmap32ReadsAndWritesTheRowsByFormat) {
    // 24 bits: bytes blue, green, red; every pixel becomes opaque.
    TBitmap rgb;
    // Format and size come before Lock because the block is made from them: here 2 * 3 = 6 bytes
    // of pixels.
    rgb.SetFormat(BITMAP_24BIT);
    rgb.SetWidth(2);
    rgb.SetHeight(1);
    uint8_t* p = rgb.Lock(0, nullptr, nullptr);
    const uint8_t bytes[6] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    std::memcpy(p, bytes, 6);
    CBitmap32 opaque;
    opaque.FromBitmap(&rgb, false, false);
    EXPECT_EQ(Words(opaque), (std::vector<uint32_t>{0xFF302010u, 0xFF605040u}));
    // FromBitmap32 does not convert: a 24-bit source leaves the target invalid, where FromBitmap
    // accepted it.
    CBitmap32 only32;
    only32.FromBitmap32(&rgb, false, false);
    EXPECT_FALSE(only32.valid);
    // 32 bits: alpha kept by FromBitmap32 and the strip with keepAlpha, not by FromBitmap.
    const uint32_t words[2] = {0x80112233u, 0x00445566u};
    BitmapLoader loader(reinterpret_cast<const uint8_t*>(words), 2, 1);
    std::unique_ptr<IBitmap> b(loader.GetBitmap(0));
    CBitmap32 kept, strip, made;
    kept.FromStrip(b.get(), false, false, true);
    EXPECT_EQ(Words(kept), (std::vector<uint32_t>{0x80112233u, 0x00445566u}));
    // Without keepAlpha every alpha becomes 0xFF, even that of the second word, which was 0.
    strip.FromStrip(b.get(), false, false, false);
    EXPECT_EQ(Words(strip), (std::vector<uint32_t>{0xFF112233u, 0xFF445566u}));
    // Back into a 32-bit bitmap, byte for byte.
    std::unique_ptr<TBitmap> out(kept.CreateBitmap());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetFormat(), BITMAP_32BIT);
    EXPECT_EQ(std::memcmp(out->Lock(0, nullptr, nullptr), words, 8), 0);
    // A width set after the block was made would run past it: refused.
    out->SetWidth(64);
    // A row of 64 pixels needs 64 * 4 = 256 bytes, but the block was made for 2 pixels, 8 bytes.
    made.FromBitmap32(out.get(), false, false);
    EXPECT_FALSE(made.valid);
    EXPECT_EQ(CBitmap32().CreateBitmap(), nullptr);
}

}  // namespace
