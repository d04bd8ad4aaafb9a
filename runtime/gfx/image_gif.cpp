// GIF through giflib: only the first image is used, placed at its position
// on the logical screen; indices outside the colour table read as black.
#include <gif_lib.h>

#include <cstring>

#include "runtime/core/memory_manager.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/script/console_log.h"

namespace {

struct MemoryReader {
    const uint8_t* data;
    int32_t length;
    int32_t position;
};

// Refuses a read past the end, which giflib reports as a read error.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    if (count < 0 || count > reader->length - reader->position) return 0;
    std::memcpy(out, reader->data + reader->position, size_t(count));
    reader->position += count;
    return count;
}

GifFileType* Open(MemoryReader* reader) {
    int error = 0;
    return DGifOpen(reader, ReadFromMemory, &error);
}

void Close(GifFileType* gif) {
    int error = 0;
    DGifCloseFile(gif, &error);
}

int32_t TransparentIndex(const SavedImage& image) {
    for (int i = 0; i < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = image.ExtensionBlocks[i];
        if (block.Function == GRAPHICS_EXT_FUNC_CODE && block.ByteCount == 4 && (block.Bytes[0] & 1))
            return block.Bytes[3];
    }
    return -1;
}

// Transparent pixels take the average colour of the opaque ones around them,
// so filtering at their edges does not pull in a stray colour.
void Bleed(uint8_t* pixels, int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = pixels + (size_t(y) * width + x) * 4;
            if (p[3] != 0) continue;
            int32_t sum[3] = {}, count = 0;
            for (int32_t ny = y - 1; ny <= y + 1; ++ny)
                for (int32_t nx = x - 1; nx <= x + 1; ++nx) {
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    const uint8_t* q = pixels + (size_t(ny) * width + nx) * 4;
                    if (q[3] == 0) continue;
                    for (int c = 0; c < 3; ++c) sum[c] += q[c];
                    ++count;
                }
            if (count)
                for (int c = 0; c < 3; ++c) p[c] = uint8_t(sum[c] / count);
        }
}

}  // namespace

bool GIF_GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height) {
    *width = *height = -1;
    if (!data || size <= 0) return false;
    MemoryReader reader{data, size, 0};
    GifFileType* gif = Open(&reader);
    if (!gif) return false;
    *width = gif->SWidth;
    *height = gif->SHeight;
    Close(gif);
    return true;
}

uint8_t* ReadGIF(const uint8_t* data, int32_t size, int32_t* width, int32_t* height, bool bleed) {
    *width = *height = -1;
    MemoryReader reader{data, data ? size : 0, 0};
    GifFileType* gif = data && size > 0 ? Open(&reader) : nullptr;
    if (!gif || DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1 || gif->SWidth <= 0 || gif->SHeight <= 0) {
        if (gif) Close(gif);
        Log_Debug("ReadGIF :: a GIF error occured\n");
        return nullptr;
    }
    const SavedImage& image = gif->SavedImages[0];
    int32_t w = gif->SWidth, h = gif->SHeight;
    auto* pixels = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(w) * h * 4, __FILE__, __LINE__, true));
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    if (map && image.RasterBits) {
        int32_t transparent = TransparentIndex(image);
        const GifImageDesc& desc = image.ImageDesc;
        for (int32_t row = 0; row < desc.Height; ++row)
            for (int32_t column = 0; column < desc.Width; ++column) {
                int32_t x = desc.Left + column, y = desc.Top + row;
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                int32_t index = image.RasterBits[size_t(row) * desc.Width + column];
                uint8_t* p = pixels + (size_t(y) * w + x) * 4;
                if (index < map->ColorCount) {
                    p[0] = map->Colors[index].Red;
                    p[1] = map->Colors[index].Green;
                    p[2] = map->Colors[index].Blue;
                }
                p[3] = index == transparent ? 0 : 255;
            }
        if (bleed) Bleed(pixels, w, h);
    }
    Close(gif);
    *width = w;
    *height = h;
    return pixels;
}
