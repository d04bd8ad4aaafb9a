// PNG through libpng: the cached decoder of ReadPNG, the header probe and the
// writer. Whatever the source's depth and colour type, the output is 8-bit
// RGBA, four bytes a pixel; the memory reader raises a libpng error rather
// than hand out bytes past the end of the data.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "runtime/core/memory_manager.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/io/load_save.h"
#include "runtime/script/console_log.h"

namespace {

// Both directions run libpng behind setjmp landings, with what must outlive a jump kept outside
// the jumping frame. For reading, Decode checks the signature and header, sets the transforms and,
// unless only probing, fills one pixel block held by the decoder. DecodeNew wraps that for
// ReadPNG, which keeps the decoder in g_cached, and for Image_DecodePNG, which hands the pixels
// over and deletes the rest. For writing, write_png_file resolves the path, Image_WritePNG builds
// the row table, and WriteStages encodes to the open file.
struct PNGDecoder {
    bool error = false;
    const uint8_t* data = nullptr;
    int32_t length = 0;
    int32_t position = 0;
    int32_t width = 0, height = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    uint8_t* pixels = nullptr;
    png_bytep* rows = nullptr;
};

// Null when no image is held. A failed decode leaves it null, so the next ReadPNG tries again.
PNGDecoder* g_cached = nullptr;

// position never passes length, because Decode starts it at 8 only after checking for 8 bytes and
// each read is bounded by what remains. The difference is therefore not negative when it becomes a
// size_t.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* decoder = static_cast<PNGDecoder*>(png_get_io_ptr(png));
    if (count > size_t(decoder->length - decoder->position)) png_error(png, "read past the end of the data");
    std::memcpy(out, decoder->data + decoder->position, count);
    decoder->position += int32_t(count);
}

// Receives libpng's warnings, which do not end a decode or a write.
void Silent(png_structp, png_const_charp) {}

// An error handler must not return to libpng, so this jumps to the landing last set on the same
// png structure. The message is dropped; the landings log their own.
[[noreturn]] void Jump(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void DestroyStructures(PNGDecoder* decoder) {
    // info and endInfo may still be null here if creating them failed. Clearing the pointers
    // afterwards makes a second call do nothing.
    if (decoder->png) png_destroy_read_struct(&decoder->png, &decoder->info, &decoder->endInfo);
    decoder->png = nullptr;
    decoder->info = decoder->endInfo = nullptr;
}

// For decoders made with new only. pixels is null when the caller has taken it over, and whatever
// is left here is freed, including a partly decoded image.
void DeleteDecoder(PNGDecoder* decoder) {
    DestroyStructures(decoder);
    if (decoder->pixels) MemoryManager::Free(decoder->pixels);
    if (decoder->rows) MemoryManager::Free(decoder->rows);
    delete decoder;
}

// Whether the data can hold the image its header claims, before anything
// of the image's size is allocated: the filtered rows (a filter byte and
// the packed samples each) come out of deflate, which never expands a byte
// to more than 1032. A few kilobytes of slack cover tiny images.
bool Plausible(const PNGDecoder* decoder, int bitsPerPixel) {
    png_uint_32 width = png_get_image_width(decoder->png, decoder->info);
    png_uint_32 height = png_get_image_height(decoder->png, decoder->info);
    if (width == 0 || height == 0 || uint64_t(width) * height > (uint64_t(1) << 28)) return false;
    // The 7 rounds a row up to whole bytes. At 10 pixels of 1 bit, (10 + 7) / 8 + 1 is 3 bytes. A
    // 10000 x 10000 image at 32 bits needs 40001 x 10000 = 400010000 bytes, so anything shorter
    // than 387603 bytes of data is refused.
    uint64_t rowBytes = (uint64_t(width) * uint64_t(bitsPerPixel) + 7) / 8 + 1;
    return rowBytes * height <= uint64_t(decoder->length) * 1032 + 4096;
}

// Reads the header and sets the transforms; with decode set, also the image
// (into the decoder's own buffer). No C++ object with a destructor lives in
// this frame, so libpng's long jump out of it is safe.
bool Decode(PNGDecoder* decoder, bool decode) {
    if (decoder->length < 8 || png_sig_cmp(decoder->data, 0, 8) != 0) {
        Log_Debug("Not a PNG\n");
        return false;
    }
    // The signature has been checked here, so reading resumes after it, and png_set_sig_bytes
    // below tells libpng the same. Without both, libpng would look for the signature in the wrong
    // bytes.
    decoder->position = 8;
    decoder->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Jump, Silent);
    if (!decoder->png) return false;
    decoder->info = png_create_info_struct(decoder->png);
    decoder->endInfo = png_create_info_struct(decoder->png);
    if (!decoder->info || !decoder->endInfo) return false;
    // Any libpng error from here on lands in this branch. The buffers are stored in the decoder
    // and not in locals, so the caller can still free them after the jump.
    if (setjmp(png_jmpbuf(decoder->png))) {
        decoder->error = true;
        Log_Debug("ReadPNG :: a PNG error occured\n");
        return false;
    }
    png_set_read_fn(decoder->png, decoder, ReadFromMemory);
    png_set_sig_bytes(decoder->png, 8);
    png_read_info(decoder->png, decoder->info);
    int depth = png_get_bit_depth(decoder->png, decoder->info);
    int type = png_get_color_type(decoder->png, decoder->info);
    // Uses the depth and channels of the file, before any transform, because that is the form in
    // which the rows leave deflate.
    if (!Plausible(decoder, depth * png_get_channels(decoder->png, decoder->info)))
        png_error(decoder->png, "a header that claims more than the data can hold");
    bool transparency = png_get_valid(decoder->png, decoder->info, PNG_INFO_tRNS) != 0;
    if (depth == 16) png_set_strip_16(decoder->png);
    // Expanding turns palette entries into RGB, widens small grey samples to 8 bits and turns a
    // tRNS chunk into alpha. A 4-bit grey image without tRNS becomes 8-bit grey here, three bytes
    // after the grey step and four after the filler. With tRNS the alpha already exists, so no
    // filler is added.
    if (type == PNG_COLOR_TYPE_PALETTE || depth < 8 || transparency) png_set_expand(decoder->png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(decoder->png);
    if (!(type & PNG_COLOR_MASK_ALPHA) && !transparency) png_set_filler(decoder->png, 0xFF, PNG_FILLER_AFTER);
    // Has to follow the transforms: only then does png_get_rowbytes report the converted row,
    // which the check below compares with four bytes a pixel.
    png_read_update_info(decoder->png, decoder->info);
    decoder->width = int32_t(png_get_image_width(decoder->png, decoder->info));
    decoder->height = int32_t(png_get_image_height(decoder->png, decoder->info));
    size_t rowBytes = png_get_rowbytes(decoder->png, decoder->info);
    if (decoder->width <= 0 || decoder->height <= 0 || rowBytes != size_t(decoder->width) * 4 ||
        int64_t(decoder->width) * decoder->height > (int64_t(1) << 28))
        png_error(decoder->png, "unsupported size or layout");
    // A probe ends here with pixels and rows still null, so its caller has only the libpng
    // structures to destroy.
    if (!decode) return true;
    decoder->pixels =
        static_cast<uint8_t*>(MemoryManager::Alloc(rowBytes * decoder->height, __FILE__, __LINE__, true));
    decoder->rows = static_cast<png_bytep*>(
        MemoryManager::Alloc(sizeof(png_bytep) * decoder->height, __FILE__, __LINE__, false));
    // The rows lie back to back in one block, so the caller gets plain contiguous pixels and the
    // row table is needed only by libpng.
    for (int32_t i = 0; i < decoder->height; ++i) decoder->rows[i] = decoder->pixels + size_t(i) * rowBytes;
    png_read_image(decoder->png, decoder->rows);
    return true;
}

// Decodes into a fresh decoder; its pixels are taken over by the caller when taken is set.
PNGDecoder* DecodeNew(const uint8_t* data, int32_t size) {
    auto* decoder = new PNGDecoder;
    decoder->data = data;
    // Null data counts as length 0, which fails the signature test before the pointer is read.
    decoder->length = data ? size : 0;
    if (!Decode(decoder, true)) {
        DeleteDecoder(decoder);
        return nullptr;
    }
    return decoder;
}

}  // namespace

uint8_t* ReadPNG(const uint8_t* data, int32_t size, int32_t* width, int32_t* height, bool scale) {
    // While a decoder is cached, data, size and scale are not looked at: call ReadPNG_Release
    // before asking for another image.
    if (!g_cached) {
        g_cached = DecodeNew(data, size);
        if (!g_cached) {
            *width = *height = -1;
            return nullptr;
        }
        // Changes the stored sizes along with the pixels, so later calls report the reduced size
        // too and do not shrink twice.
        if (scale) Image_ApplyGlobalScale(g_cached->pixels, &g_cached->width, &g_cached->height);
    }
    *width = g_cached->width;
    *height = g_cached->height;
    return g_cached->pixels;
}

// Ends the life of every pointer ReadPNG returned for this image. Calling it with nothing cached
// does nothing.
void ReadPNG_Release() {
    if (!g_cached) return;
    DeleteDecoder(g_cached);
    g_cached = nullptr;
}

bool PNG_GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height) {
    // This decoder is on the stack, so only its structures are destroyed; DeleteDecoder would call
    // delete on it. The size reported is the file's own, without the global scale.
    PNGDecoder decoder;
    decoder.data = data;
    decoder.length = data ? size : 0;
    bool ok = Decode(&decoder, false);
    DestroyStructures(&decoder);
    *width = ok ? decoder.width : -1;
    *height = ok ? decoder.height : -1;
    return ok;
}

// Works apart from the cache, so it neither disturbs nor returns the image ReadPNG holds. On
// failure the outputs are left as they were.
bool Image_DecodePNG(const uint8_t* data, int32_t size, bool scale, int32_t* width, int32_t* height,
                     uint8_t** pixels) {
    PNGDecoder* decoder = DecodeNew(data, size);
    if (!decoder) return false;
    if (scale) Image_ApplyGlobalScale(decoder->pixels, &decoder->width, &decoder->height);
    *width = decoder->width;
    *height = decoder->height;
    *pixels = decoder->pixels;
    // Must come before DeleteDecoder, which would otherwise free the pixels just given to the
    // caller.
    decoder->pixels = nullptr;
    DeleteDecoder(decoder);
    return true;
}

namespace {

// A short write, as on a full disk, becomes a libpng error and lands in the stage WriteStages is
// at.
void WriteToFile(png_structp png, png_bytep data, png_size_t count) {
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, count, file) != count) png_error(png, "write failed");
}

void FlushNothing(png_structp) {}

// Each stage has its own landing so the message names the stage that failed.
bool WriteStages(std::FILE* file, png_structp png, png_infop info, png_bytep* rows, int32_t width,
                 int32_t height) {
    // There is one jump buffer per png, so each setjmp replaces the previous landing and must
    // stand before the calls it covers. The jump ends in this frame, which lets Image_WritePNG
    // free the rows and close the file on either outcome.
    if (setjmp(png_jmpbuf(png))) {
        Log_Debug("[write_png_file] Error during init_io\n");
        return false;
    }
    png_set_write_fn(png, file, WriteToFile, FlushNothing);
    if (setjmp(png_jmpbuf(png))) {
        Log_Debug("[write_png_file] Error during writing header\n");
        return false;
    }
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (setjmp(png_jmpbuf(png))) {
        Log_Debug("[write_png_file] Error during writing bytes");
        return false;
    }
    png_write_image(png, rows);
    if (setjmp(png_jmpbuf(png))) {
        Log_Debug("[write_png_file] Error during end of write");
        return false;
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool Image_WritePNG(const char* path, const uint8_t* pixels, int32_t width, int32_t height) {
    // Checked before fopen, because opening with "wb" empties an existing file.
    if (!path || !pixels || width <= 0 || height <= 0) return false;
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool ok = false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Jump, Silent);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png) {
        Log_Debug("[write_png_file] png_create_write_struct failed\n");
    } else if (!info) {
        Log_Debug("[write_png_file] png_create_info_struct failed\n");
    } else {
        auto* rows = static_cast<png_bytep*>(
            MemoryManager::Alloc(sizeof(png_bytep) * size_t(height), __FILE__, __LINE__, false));
        // libpng takes non-const row pointers, but writing only reads the rows.
        for (int32_t y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(pixels + size_t(y) * width * 4);
        ok = WriteStages(file, png, info, rows, width, height);
        MemoryManager::Free(rows);
    }
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(file);
    return ok;
}

bool write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height) {
    char path[2048];
    if (LoadSave_ResolveSavePath(path, sizeof path, name) < 0 || !path[0]) return false;
    // fopen makes no folders, so this has to come first.
    File_CreatePathDirectory(path);
    return Image_WritePNG(path, pixels, width, height);
}
