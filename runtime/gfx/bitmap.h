// Windows-bitmap-style images for the sprite code: a TBitmap keeps a data
// block laid out as a bitmap file without its two-byte "BM" signature (a
// 12-byte file header whose word at 8 is the pixel offset, a 40-byte
// BITMAPINFOHEADER at 12, then the pixels at that offset), plus its own
// width, height, format and stride. A BitmapLoader holds one 32-bit block
// built from pixels and hands out TBitmaps over copies of it.
//
// Blocks made here put their pixels at the offset they record (52), rows in
// the bitmap's own order. Every block read from elsewhere (Assign, Attach)
// is checked against its size before a pixel of it is touched.
#pragma once

#include <cstdint>

// Formats and their rows: 1 one bit a pixel (width / 8 bytes), 2 four bits
// (width / 2), 3 eight bits (width), 4 fifteen and 5 sixteen bits (2 x
// width), 6 24 bits (3 x width), 7 32 bits (4 x width).
enum BitmapFormat : int32_t {
    BITMAP_1BIT = 1, BITMAP_4BIT, BITMAP_8BIT, BITMAP_15BIT, BITMAP_16BIT, BITMAP_24BIT, BITMAP_32BIT,
};
constexpr int32_t BITMAP_HEADER_SIZE = 52;

int32_t Bitmap_Stride(int32_t format, int32_t width);

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() const = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void SetFormat(int32_t format) = 0;
    virtual int32_t GetFormat() const = 0;
    // The pixels (a cleared block is made when there is none); the row's
    // start and the stride through the out pointers when asked.
    virtual uint8_t* Lock(int32_t row, uint8_t** rowStart, int32_t* stride) = 0;
    virtual void Unlock(int32_t token) = 0;
    virtual void Assign(const IBitmap* other) = 0;
    virtual void Free() = 0;
    virtual void* Extra() const = 0;  // always null
    virtual void Attach(uint8_t* block, int32_t size) = 0;
    // The data block and its size (null, 0 without data).
    virtual const uint8_t* Block() const = 0;
    virtual int32_t BlockSize() const = 0;
};

class TBitmap : public IBitmap {
public:
    TBitmap() = default;
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void SetWidth(int32_t width) override;
    int32_t GetWidth() const override { return m_width; }
    void SetHeight(int32_t height) override;
    int32_t GetHeight() const override { return m_height; }
    void SetFormat(int32_t format) override;
    int32_t GetFormat() const override { return m_format; }
    uint8_t* Lock(int32_t row, uint8_t** rowStart, int32_t* stride) override;
    void Unlock(int32_t) override {}
    void Assign(const IBitmap* other) override;
    void Free() override;
    void* Extra() const override { return nullptr; }
    // Takes the block over: pixels at its recorded offset, size from its
    // header, 32 bits a pixel; a block too small for what it claims is freed
    // and leaves the bitmap without data.
    void Attach(uint8_t* block, int32_t size) override;
    const uint8_t* Block() const override { return m_block; }
    int32_t BlockSize() const override { return m_blockSize; }
    int32_t Stride() const { return m_stride; }
    int32_t Changes() const { return m_changes; }

private:
    void Release();
    uint8_t* m_block = nullptr;
    uint8_t* m_pixels = nullptr;
    int32_t m_blockSize = 0;
    int32_t m_format = BITMAP_32BIT;
    int32_t m_width = 0, m_height = 0;
    int32_t m_stride = 0;
    int32_t m_changes = -1;
};

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual bool Query() const = 0;  // always false
    virtual int32_t GetCount() const = 0;
    // A new bitmap the caller deletes; null past the count.
    virtual IBitmap* GetBitmap(int32_t index) const = 0;
};

class BitmapLoader : public IBitmapLoader {
public:
    // A 32-bit block of the width x height pixels (4 bytes each).
    BitmapLoader(const uint8_t* pixels, int32_t width, int32_t height);
    ~BitmapLoader() override;
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;
    bool Query() const override { return false; }
    int32_t GetCount() const override { return m_block ? 1 : 0; }
    IBitmap* GetBitmap(int32_t index) const override;

private:
    uint8_t* m_block = nullptr;
    int32_t m_size = 0;
};
