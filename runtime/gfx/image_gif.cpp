// GIF through giflib: only the first image is read, placed at its position
// on the logical screen; indices outside the colour table read as black.
// Sizes are checked against what the data can hold before anything of
// their size is allocated.
#include <gif_lib.h>

#include <cstring>
#include <vector>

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

// The most pixels size bytes of LZW data can decode to: each code takes at
// least three bits and stands for at most 4096 pixels. Headers that claim
// more are refused before anything of their size is allocated.
bool Plausible(int64_t pixels, int32_t size) {
    return pixels > 0 && pixels <= (int64_t(1) << 28) && pixels <= int64_t(size) * 8 / 3 * 4096 + (1 << 20);
}

// The first image of the file: its descriptor (with its colour map, which
// stays the file's) and raster, rows in display order, and the transparent
// index of the graphics-control block before it (-1 none). Extensions are
// read block by block; nothing past the first image is read.
struct FirstImage {
    GifImageDesc desc{};
    std::vector<GifByteType> raster;
    int32_t transparent = -1;
};

bool ReadFirstImage(GifFileType* gif, int32_t size, FirstImage& out) {
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
        if (type == TERMINATE_RECORD_TYPE) return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                out.transparent = (block[1] & 1) ? block[4] : -1;
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
        out.desc = gif->Image;
        int32_t w = out.desc.Width, h = out.desc.Height;
        if (w <= 0 || h <= 0 || !Plausible(int64_t(w) * h, size)) return false;
        out.raster.resize(size_t(w) * size_t(h));
        if (!out.desc.Interlace) {
            for (int32_t row = 0; row < h; ++row)
                if (DGifGetLine(gif, &out.raster[size_t(row) * w], w) == GIF_ERROR) return false;
            return true;
        }
        static const int32_t kOffsets[4] = {0, 4, 2, 1}, kJumps[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int32_t row = kOffsets[pass]; row < h; row += kJumps[pass])
                if (DGifGetLine(gif, &out.raster[size_t(row) * w], w) == GIF_ERROR) return false;
        return true;
    }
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
    bool plausible = Plausible(int64_t(gif->SWidth) * gif->SHeight, size);
    if (plausible) *width = gif->SWidth, *height = gif->SHeight;
    Close(gif);
    return plausible;
}

uint8_t* ReadGIF(const uint8_t* data, int32_t size, int32_t* width, int32_t* height, bool bleed) {
    *width = *height = -1;
    MemoryReader reader{data, data ? size : 0, 0};
    GifFileType* gif = data && size > 0 ? Open(&reader) : nullptr;
    FirstImage image;
    if (!gif || gif->SWidth <= 0 || gif->SHeight <= 0 ||
        !Plausible(int64_t(gif->SWidth) * gif->SHeight, size) || !ReadFirstImage(gif, size, image)) {
        if (gif) Close(gif);
        Log_Debug("ReadGIF :: a GIF error occured\n");
        return nullptr;
    }
    int32_t w = gif->SWidth, h = gif->SHeight;
    auto* pixels = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(w) * h * 4, __FILE__, __LINE__, true));
    const ColorMapObject* map = image.desc.ColorMap ? image.desc.ColorMap : gif->SColorMap;
    if (map) {
        const GifImageDesc& desc = image.desc;
        for (int32_t row = 0; row < desc.Height; ++row)
            for (int32_t column = 0; column < desc.Width; ++column) {
                int32_t x = desc.Left + column, y = desc.Top + row;
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                int32_t index = image.raster[size_t(row) * desc.Width + column];
                uint8_t* p = pixels + (size_t(y) * w + x) * 4;
                if (index < map->ColorCount) {
                    p[0] = map->Colors[index].Red;
                    p[1] = map->Colors[index].Green;
                    p[2] = map->Colors[index].Blue;
                }
                p[3] = index == image.transparent ? 0 : 255;
            }
        if (bleed) Bleed(pixels, w, h);
    }
    Close(gif);
    *width = w;
    *height = h;
    return pixels;
}
