// Image kinds, the global texture scale, the box-filter rescale and the one
// decoder the natives call for every encoded image.
#include "runtime/gfx/image_decode.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/memory_manager.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/qoif.h"

bool Image_DecodePNG(const uint8_t* data, int32_t size, bool scale, int32_t* width, int32_t* height,
                     uint8_t** pixels);

namespace {

int32_t g_globalScale = 1;

}  // namespace

ImageKind Image_Kind(const uint8_t* data, int32_t size) {
    if (!data || size < 4) return IMAGE_UNKNOWN;
    uint32_t word =
        uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    if (word == 0x474E5089u) return IMAGE_PNG;
    if (word == 0x38464947u) return IMAGE_GIF;
    if ((word & 0xFFFFFFu) == 0xFFD8FFu) return IMAGE_JPEG;
    if (word == 0x716F6966u || word == 0x716F7A32u) return IMAGE_QOIF;
    if (word == 0x20574152u) return IMAGE_RAW;
    return IMAGE_UNKNOWN;
}

int32_t GR_Texture_GetGlobalScale() {
    return g_globalScale;
}
void GR_Texture_SetGlobalScale(int32_t scale) {
    g_globalScale = std::max(1, scale);
}

// Destination pixel (x, y) averages, per channel and truncated, the source
// block from ((x * step) >> 16, (y * step) >> 16) up to the next pixel's
// start, at least one pixel wide: for a halving, the 2 x 2 block. Every block
// starts at or after the pixel written, so shrinking in place is safe.
void Bitmap_Rescale(int32_t newWidth, int32_t newHeight, uint8_t* destination, int32_t sourceWidth,
                    int32_t sourceHeight, const uint8_t* source) {
    if (newWidth <= 0 || newHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
    int64_t xStep = (int64_t(sourceWidth) << 16) / newWidth,
            yStep = (int64_t(sourceHeight) << 16) / newHeight;
    for (int32_t y = 0; y < newHeight; ++y) {
        int32_t top = int32_t((y * yStep) >> 16);
        int32_t bottom = std::clamp(int32_t(((y + 1) * yStep) >> 16), top + 1, sourceHeight);
        for (int32_t x = 0; x < newWidth; ++x) {
            int32_t left = int32_t((x * xStep) >> 16);
            int32_t right = std::clamp(int32_t(((x + 1) * xStep) >> 16), left + 1, sourceWidth);
            uint32_t sum[4] = {};
            for (int32_t sy = top; sy < bottom; ++sy)
                for (int32_t sx = left; sx < right; ++sx)
                    for (int c = 0; c < 4; ++c) sum[c] += source[(size_t(sy) * sourceWidth + sx) * 4 + c];
            uint32_t count = uint32_t((bottom - top) * (right - left));
            for (int c = 0; c < 4; ++c)
                destination[(size_t(y) * newWidth + x) * 4 + c] = uint8_t(sum[c] / count);
        }
    }
}

void Image_ApplyGlobalScale(uint8_t* pixels, int32_t* width, int32_t* height) {
    for (int32_t factor = g_globalScale; factor >= 2 && *width >= 2 && *height >= 2; factor /= 2) {
        Bitmap_Rescale(*width / 2, *height / 2, pixels, *width, *height, pixels);
        *width /= 2;
        *height /= 2;
    }
}

bool Image_Decode(const uint8_t* data, int32_t size, bool scalable, int32_t* width, int32_t* height,
                  uint8_t** pixels) {
    uint8_t* out = nullptr;
    *width = *height = -1;
    switch (Image_Kind(data, size)) {
        case IMAGE_PNG:
            if (Image_DecodePNG(data, size, scalable, width, height, pixels)) return true;
            *width = *height = -1;
            return false;
        case IMAGE_GIF:
            out = ReadGIF(data, size, width, height, true);
            break;
        case IMAGE_JPEG:
            out = ReadJPEG(data, size, width, height);
            break;
        case IMAGE_QOIF:
            out = QOIF_Decode(data, size, width, height);
            break;
        default:
            return false;
    }
    if (!out) return false;
    *pixels = out;
    return true;
}

void Image_Init() {
    Graphics_SetImageDecoder(Image_Decode);
}
