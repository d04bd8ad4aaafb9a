// A recording is giflib's output file over a grow buffer of the buffer
// table. Frames pile up as giflib saved images (each owns its raster,
// colour map and extensions) until gif_save or gif_save_buffer spews the
// whole file into the buffer and closes it. Every frame carries its own
// looping extension, then a graphics control block with its delay.
#include "runtime/draw/gif_recording.h"

#include <gif_lib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/data/game_image.h"
#include "runtime/draw/gif_neuquant.h"
#include "runtime/draw/surfaces.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/texture.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console.h"

namespace {

constexpr int kPaletteSize = 256;
constexpr int kBufferStartSize = 16384;

// giflib's screen-description writer (inside EGifSpew) takes a copy of the
// global colour map and drops the pointer it was given, so the recording
// keeps the palette it made and frees it itself.
struct GifRecorder {
    GifFileType* file = nullptr;
    int32_t buffer = -1;
    ColorMapObject* palette = nullptr;
};

// Open recordings by index; a null entry is free. Capacity doubles from 0.
std::vector<GifRecorder*> g_GifTable;

intptr_t BufferOf(GifFileType* gif) { return reinterpret_cast<intptr_t>(gif->UserData); }

// giflib's output: the bytes go to the buffer at its position. A buffer
// that went away (a script deleted it by guessing its index) takes nothing,
// which fails the write instead of raising inside giflib's C frames.
int GIF_WriteCallback(GifFileType* gif, const GifByteType* bytes, int length) {
    Buffer_Standard* buffer = Buffer_Get(int(BufferOf(gif)));
    if (!buffer) return 0;
    buffer->WriteBytes(BUFFER_DT_U8, bytes, length);
    return length;
}

ColorMapObject* FixedPalette() {
    ColorMapObject* map = GifMakeMapObject(kPaletteSize, nullptr);
    if (!map) return nullptr;
    for (int r = 0; r < 8; ++r)
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 4; ++b) {
                GifColorType& c = map->Colors[r * 32 + g * 4 + b];
                c.Red = GifByteType((r + 0.5) * 255 / 8);
                c.Green = GifByteType((g + 0.5) * 255 / 8);
                c.Blue = GifByteType((b + 0.5) * 255 / 4);
            }
    return map;
}

GifRecorder* Recording(int32_t index) {
    return index >= 0 && size_t(index) < g_GifTable.size() ? g_GifTable[size_t(index)] : nullptr;
}

// Frees the table entry and the recording record (giflib's file is already
// closed by then).
void Release(int32_t index) {
    if (g_GifTable[size_t(index)]) GifFreeMapObject(g_GifTable[size_t(index)]->palette);
    delete g_GifTable[size_t(index)];
    g_GifTable[size_t(index)] = nullptr;
}

bool AddExtension(SavedImage* image, int function, int length, const void* bytes) {
    return GifAddExtensionBlock(&image->ExtensionBlockCount, &image->ExtensionBlocks, function, length,
                                static_cast<unsigned char*>(const_cast<void*>(bytes))) == GIF_OK;
}

// Closes giflib's file of a recording that is not written out: its frames go
// with it; the palette stays the recording's until Release.
void CloseUnwritten(GifRecorder* recording) {
    GifFileType* file = recording->file;
    GifFreeSavedImages(file);
    if (file->SColorMap == recording->palette) file->SColorMap = nullptr;
    int error = 0;
    EGifCloseFile(file, &error);
}

// Writes the finished GIF into the recording's buffer and frees the
// recording; the buffer index, or -1 when the recording is bad.
int32_t Finish(int32_t index) {
    GifRecorder* recording = Recording(index);
    if (!recording) return -1;
    const int32_t buffer = recording->buffer;
    const bool bufferThere = Buffer_Get(buffer) != nullptr;
    // EGifSpew closes the file only when it succeeds, and never frees the
    // frames: they are freed here, out of a file of their own.
    bool written = false;
    if (bufferThere) {
        GifFileType frames{};
        frames.SavedImages = recording->file->SavedImages;
        frames.ImageCount = recording->file->ImageCount;
        written = EGifSpew(recording->file) == GIF_OK;
        if (written) GifFreeSavedImages(&frames);
    }
    if (!written) CloseUnwritten(recording);
    Release(index);
    if (!bufferThere) Error_Report("Illegal Buffer Index %d", buffer);
    return buffer;
}

BUILTIN_ROUTINE(F_GifOpen) {
    result = -1.0;
    if (argc < 2) return Error_Report("gif_open: must specify dimensions for gif");
    const int32_t width = QVGetInt32(args, 0), height = QVGetInt32(args, 1);
    const int32_t background = argc > 2 ? Gif_FixedPaletteIndex(QVGetInt32(args, 2)) : 0;
    // A recording of no pixels (or too many to index) could never hold a frame.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return;

    size_t slot = 0;
    while (slot < g_GifTable.size() && g_GifTable[slot]) ++slot;
    if (slot == g_GifTable.size()) g_GifTable.resize(g_GifTable.empty() ? 1 : g_GifTable.size() * 2, nullptr);

    const int32_t buffer = Buffer_Create(kBufferStartSize, BUFFER_TYPE_GROW, 1);
    if (buffer < 0) return;
    int error = 0;
    GifFileType* file = EGifOpen(reinterpret_cast<void*>(intptr_t(buffer)), GIF_WriteCallback, &error);
    if (!file) {
        Buffer_Delete(buffer);
        return;
    }
    file->SWidth = width;
    file->SHeight = height;
    file->SColorResolution = 8;
    file->SBackGroundColor = background;
    file->SColorMap = FixedPalette();
    g_GifTable[slot] = new GifRecorder{file, buffer, file->SColorMap};
    result = double(slot);
}

BUILTIN_ROUTINE(F_GifAddSurface) {
    result = -1.0;
    GifRecorder* recording = Recording(QVGetInt32(args, 0));
    const int32_t surface = QVGetInt32(args, 1);
    const int32_t delay = QVGetInt32(args, 2);
    const int32_t xOffset = argc >= 5 ? QVGetInt32(args, 3) : 0;
    const int32_t yOffset = argc >= 5 ? QVGetInt32(args, 4) : 0;
    const bool learned = argc >= 6 ? QVGetInt32(args, 5) != 0 : true;
    if (!recording || !GR_Surface_Exists(surface)) return;
    const int32_t format = GR_Surface_Get_Format(surface);
    if (format != SURFACE_RGBA8UNORM) {
        if (g_pDebugConsole)
            g_pDebugConsole->Output("gif_add_surface - can't add surface with format %s, must be %s\n",
                                    GR_Surface_Format_Name(format), "surface_rgba8unorm");
        return;
    }
    GifFileType* file = recording->file;
    const int32_t width = file->SWidth, height = file->SHeight;
    const int64_t count = int64_t(width) * height;
    if (learned && count < NeuQuant::kSmallestFrame) return Error_Report("Gif too small");

    NativeTexture* native = GR_Texture_Get_Native(GR_Surface_Get_Texture(surface));
    uint8_t* pixels = native ? Graphics::ReadTexturePixels(native, 0, 0, native->width, native->height) : nullptr;
    if (!pixels) {
        result = 0.0;
        return;
    }
    const int32_t surfaceWidth = native->width, surfaceHeight = native->height;
    // The frame's pixels, 0 (black) where the frame reaches past the surface.
    std::vector<uint32_t> frame(size_t(count), 0);
    std::vector<bool> covered(size_t(count), false);
    for (int32_t i = 0; i < height; ++i) {
        const int64_t sy = int64_t(i) + yOffset;
        if (sy < 0 || sy >= surfaceHeight) continue;
        for (int32_t j = 0; j < width; ++j) {
            const int64_t sx = int64_t(j) + xOffset;
            if (sx < 0 || sx >= surfaceWidth) continue;
            std::memcpy(&frame[size_t(i) * width + j], pixels + (sy * surfaceWidth + sx) * 4, 4);
            covered[size_t(i) * width + j] = true;
        }
    }
    MemoryManager::Free(pixels);

    auto* raster = static_cast<GifByteType*>(std::malloc(size_t(count)));
    if (!raster) return;
    std::memset(raster, file->SBackGroundColor, size_t(count));
    ColorMapObject* colours = nullptr;
    if (learned) {
        NeuQuant quantiser(frame.data(), int32_t(count));
        quantiser.Run();
        colours = GifMakeMapObject(kPaletteSize, nullptr);
        for (int k = 0; colours && k < kPaletteSize; ++k) {
            const int32_t* c = quantiser.Colour(k);
            colours->Colors[k] = GifColorType{GifByteType(c[2]), GifByteType(c[1]), GifByteType(c[0])};
        }
        for (int64_t p = 0; p < count; ++p) {
            const uint32_t word = frame[size_t(p)];
            raster[p] = GifByteType(quantiser.Map(int32_t(word >> 16 & 0xFF), int32_t(word >> 8 & 0xFF),
                                                  int32_t(word & 0xFF)));
        }
    } else {
        colours = GifMakeMapObject(kPaletteSize, file->SColorMap ? file->SColorMap->Colors : nullptr);
        for (int64_t p = 0; p < count; ++p)
            if (covered[size_t(p)]) raster[p] = GifByteType(Gif_FixedPaletteIndex(int32_t(frame[size_t(p)])));
    }
    if (!colours) {
        std::free(raster);
        return;
    }

    SavedImage* image = GifMakeSavedImage(file, nullptr);
    if (!image) {
        std::free(raster);
        GifFreeMapObject(colours);
        return;
    }
    // From here the saved image owns the raster and colour map.
    image->ImageDesc = GifImageDesc{0, 0, width, height, false, colours};
    image->RasterBits = raster;
    static const unsigned char kLoop[3] = {1, 0, 0};
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, delay, NO_TRANSPARENT_COLOR};
    GifByteType controlBytes[4];
    const int controlLength = EGifGCBToExtension(&control, controlBytes);
    AddExtension(image, APPLICATION_EXT_FUNC_CODE, 11, "NETSCAPE2.0");
    AddExtension(image, CONTINUE_EXT_FUNC_CODE, 3, kLoop);
    AddExtension(image, GRAPHICS_EXT_FUNC_CODE, controlLength, controlBytes);
    result = 0.0;
}

BUILTIN_ROUTINE(F_GifSave) {
    result = -1.0;
    const int32_t index = QVGetInt32(args, 0);
    const char* name = QVGetString(args, 1);
    if (!Recording(index)) return;
    const std::string fileName = name ? name : "";
    const int32_t buffer = Finish(index);
    if (Buffer_Standard* b = Buffer_Get(buffer)) b->Save(fileName.c_str(), 0, -1);
    Buffer_Delete(buffer);
    result = 0.0;
}

BUILTIN_ROUTINE(F_GifSaveBuffer) {
    result = double(Finish(QVGetInt32(args, 0)));
}

}  // namespace

void GifRecording_RegisterBuiltins() {
    if (!g_NewGameModel) return;
    Code_Function_Add("gif_add_surface", F_GifAddSurface, -1, 0);
    Code_Function_Add("gif_save", F_GifSave, 2, 0);
    Code_Function_Add("gif_save_buffer", F_GifSaveBuffer, 1, 0);
    Code_Function_Add("gif_open", F_GifOpen, -1, 0);
}

int32_t Gif_FixedPaletteIndex(int32_t colour) {
    const uint32_t c = uint32_t(colour);
    return int32_t((c & 0xFF) >> 5) * 32 + int32_t((c >> 8 & 0xFF) >> 5) * 4 + int32_t((c >> 16 & 0xFF) >> 6);
}

void GifRecording_FreeAll() {
    for (size_t index = 0; index < g_GifTable.size(); ++index) {
        if (!g_GifTable[index]) continue;
        CloseUnwritten(g_GifTable[index]);
        Release(int32_t(index));
    }
    g_GifTable.clear();
}
