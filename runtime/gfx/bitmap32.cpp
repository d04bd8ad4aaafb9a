#include "runtime/gfx/bitmap32.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/memory_manager.h"
#include "runtime/gfx/bitmap.h"

void CBitmap32::Allocate(int32_t w, int32_t h) {
    Free();
    width = w;
    height = h;
    data.length = w * h * 4;
    data.pixels = static_cast<uint32_t*>(MemoryManager::Alloc(size_t(data.length), __FILE__, __LINE__, true));
    valid = true;
}

void CBitmap32::Free() {
    if (data.pixels) MemoryManager::Free(data.pixels);
    data.pixels = nullptr;
    data.length = 0;
    width = height = 0;
    valid = false;
}

CBitmap32::CBitmap32(int32_t w, int32_t h, int32_t colour) {
    Allocate(std::max(w, 1), std::max(h, 1));
    uint32_t bgr = uint32_t(colour);
    uint32_t word = 0xFF000000u | (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
    std::fill(data.pixels, data.pixels + size_t(width) * height, word);
}

CBitmap32::~CBitmap32() {
    Free();
}

void CBitmap32::FromPixels(const uint32_t* words, int32_t w, int32_t h, bool removeBackground, bool smooth,
                           bool keepAlpha) {
    Free();
    if (!words || w <= 0 || h <= 0) return;
    Allocate(w, h);
    size_t count = size_t(w) * h;
    for (size_t i = 0; i < count; ++i) data.pixels[i] = keepAlpha ? words[i] : (words[i] | 0xFF000000u);
    if (removeBackground) RemoveBackground(smooth);
}

void CBitmap32::RemoveBackground(bool smooth) {
    uint32_t* p = data.pixels;
    uint32_t key = p[size_t(height - 1) * width] & 0xFFFFFF;
    size_t count = size_t(width) * height;
    for (size_t i = 0; i < count; ++i)
        if ((p[i] & 0xFFFFFF) == key) p[i] &= 0xFFFFFF;
    auto opaque = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < width && y < height && p[size_t(y) * width + x] > 0x00FFFFFFu;
    };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint32_t& pixel = p[size_t(y) * width + x];
            if (pixel >> 24) continue;
            const int32_t around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : around)
                if (opaque(n[0], n[1])) {
                    pixel = p[size_t(n[1]) * width + n[0]] & 0xFFFFFF;
                    break;
                }
        }
    if (!smooth) return;
    std::vector<bool> clear(count);
    for (size_t i = 0; i < count; ++i) clear[i] = (p[i] >> 24) == 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            if (!clear[size_t(y) * width + x]) continue;
            for (int32_t ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny)
                for (int32_t nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx) {
                    uint32_t& q = p[size_t(ny) * width + nx];
                    if ((q >> 24) >= 32) q -= 32u << 24;
                }
        }
}

void CBitmap32::Assign(const CBitmap32& other) {
    Free();
    if (!other.valid) return;
    Allocate(other.width, other.height);
    std::memcpy(data.pixels, other.data.pixels, size_t(data.length));
}

void CBitmap32::SubBitmap(const CBitmap32& other, int32_t x, int32_t y, int32_t w, int32_t h) {
    Free();
    if (!other.valid || x < 0 || y < 0 || w <= 0 || h <= 0 || int64_t(x) + w > other.width ||
        int64_t(y) + h > other.height)
        return;
    Allocate(w, h);
    for (int32_t row = 0; row < h; ++row)
        std::memcpy(data.pixels + size_t(row) * w, other.data.pixels + size_t(y + row) * other.width + x,
                    size_t(w) * 4);
}

void CBitmap32::GetBoundingBox(float box[4]) const {
    box[0] = box[1] = box[2] = box[3] = 0;
    if (!valid || !data.pixels) return;
    int32_t left = width - 1, top = height - 1, right = 0, bottom = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (data.pixels[size_t(y) * width + x] > 0x00FFFFFFu) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    box[0] = float(left), box[1] = float(top), box[2] = float(right), box[3] = float(bottom);
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32& other) {
    if (!valid || !other.valid) return;
    int32_t w = std::min(width, other.width), h = std::min(height, other.height);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t o = other.data.pixels[size_t(y) * other.width + x];
            uint32_t grey = ((o >> 16 & 0xFF) + (o >> 8 & 0xFF) + (o & 0xFF)) / 3;
            uint32_t& p = data.pixels[size_t(y) * width + x];
            p = std::min(p >> 24, grey) << 24 | (p & 0xFFFFFF);
        }
}

void CBitmap32::Resize(int32_t w, int32_t h) {
    if (!valid || w <= 0 || h <= 0 || (w == width && h == height)) return;
    auto* out = static_cast<uint32_t*>(MemoryManager::Alloc(size_t(w) * h * 4, __FILE__, __LINE__, false));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            out[size_t(y) * w + x] =
                data.pixels[size_t(int64_t(y) * height / h) * width + size_t(int64_t(x) * width / w)];
    MemoryManager::Free(data.pixels);
    data.pixels = out;
    width = w;
    height = h;
    data.length = w * h * 4;
}

namespace {

// The bitmap's pixel words (0xAARRGGBB) when its format is one we read and
// its block holds every row; empty otherwise.
std::vector<uint32_t> BitmapWords(IBitmap* bitmap, bool only32) {
    std::vector<uint32_t> words;
    if (!bitmap || !bitmap->Block()) return words;
    int32_t format = bitmap->GetFormat(), w = bitmap->GetWidth(), h = bitmap->GetHeight();
    if (w <= 0 || h <= 0 || (format != BITMAP_32BIT && (only32 || format != BITMAP_24BIT))) return words;
    int32_t stride = 0;
    const uint8_t* pixels = bitmap->Lock(0, nullptr, &stride);
    int64_t available = int64_t(bitmap->BlockSize()) - (pixels - bitmap->Block());
    int32_t bytes = format == BITMAP_32BIT ? 4 : 3;
    if (stride < int64_t(w) * bytes || int64_t(stride) * h > available) return words;
    words.resize(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = pixels + int64_t(y) * stride + int64_t(x) * bytes;
            uint32_t alpha = bytes == 4 ? p[3] : 0xFF;
            words[size_t(y) * w + x] = alpha << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    bitmap->Unlock(0);
    return words;
}

}  // namespace

void CBitmap32::FromBitmap(IBitmap* bitmap, bool removeBackground, bool smooth) {
    std::vector<uint32_t> words = BitmapWords(bitmap, false);
    Free();
    if (!words.empty())
        FromPixels(words.data(), bitmap->GetWidth(), bitmap->GetHeight(), removeBackground, smooth, false);
}

void CBitmap32::FromBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth) {
    std::vector<uint32_t> words = BitmapWords(bitmap, true);
    Free();
    if (!words.empty())
        FromPixels(words.data(), bitmap->GetWidth(), bitmap->GetHeight(), removeBackground, smooth, true);
}

void CBitmap32::FromStrip(IBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha) {
    if (keepAlpha) FromBitmap32(bitmap, removeBackground, smooth);
    else FromBitmap(bitmap, removeBackground, smooth);
}

TBitmap* CBitmap32::CreateBitmap() const {
    if (!valid || !data.pixels) return nullptr;
    auto* bitmap = new TBitmap;
    bitmap->SetFormat(BITMAP_32BIT);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    uint8_t* pixels = bitmap->Lock(0, nullptr, nullptr);
    std::memcpy(pixels, data.pixels, size_t(width) * height * 4);
    bitmap->Unlock(0);
    return bitmap;
}
