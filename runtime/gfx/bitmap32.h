// 32-bit bitmaps for sprite code: pixel words 0xAARRGGBB (blue in the lowest
// byte), rows top to bottom. A pixel is opaque when its alpha is not 0.
// An invalid bitmap (bad source or rectangle) has no pixels and size 0.
#pragma once

#include <cstdint>

class IBitmap;
class TBitmap;

struct CBitmap32 {
    bool valid = false;
    int32_t width = 0, height = 0;
    struct {
        int32_t length = 0;  // bytes
        uint32_t* pixels = nullptr;
    } data;

    CBitmap32() = default;
    // Width and height at least 1, every pixel opaque in the BGR colour.
    CBitmap32(int32_t width, int32_t height, int32_t colour);
    ~CBitmap32();
    CBitmap32(const CBitmap32&) = delete;
    CBitmap32& operator=(const CBitmap32&) = delete;

    // From pixel words; without keepAlpha every pixel is made opaque. Then the
    // background steps: the first pixel of the last row is the key colour, made
    // transparent everywhere; transparent pixels take a neighbour's colour; with
    // smooth, pixels next to transparent ones lose 32 of alpha per neighbour.
    void FromPixels(const uint32_t* words, int32_t width, int32_t height, bool removeBackground, bool smooth,
                    bool keepAlpha);
    // From a 24- or 32-bit bitmap (bytes blue, green, red as stored), every
    // pixel made opaque; any other format, or a bitmap without whole rows of
    // data, leaves it empty and invalid. Then the background steps.
    void FromBitmap(IBitmap* bitmap, bool removeBackground, bool smooth);
    // From a 32-bit bitmap only, its rows as they are, alpha kept.
    void FromBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth);
    void FromStrip(IBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha);
    // A new 32-bit bitmap of the same size holding the pixels; null when invalid.
    TBitmap* CreateBitmap() const;
    void Assign(const CBitmap32& other);
    void SubBitmap(const CBitmap32& other, int32_t x, int32_t y, int32_t width, int32_t height);
    // left, top, right, bottom of the opaque pixels; (w - 1, h - 1, 0, 0) when none.
    void GetBoundingBox(float box[4]) const;
    void SetAlphaFromBitmap(const CBitmap32& other);
    void Resize(int32_t width, int32_t height);
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }

private:
    void Allocate(int32_t w, int32_t h);
    void Free();
    void RemoveBackground(bool smooth);
};
