// JPEG through libjpeg from memory. The library's fatal errors jump back here
// and fail the decode with its message on the debug console. Data that ends
// before the image does fails too (the library would fill the rest with
// grey), and so does a header that claims more than the data can hold.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "runtime/core/memory_manager.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/script/console_log.h"

namespace {

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf landing;
};

[[noreturn]] void ErrorExit(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    Log_Debug("ReadJPEG :: %s\n", text);
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->landing, 1);
}

// Warnings are quiet, but running out of data ends the decode: the rest of
// the image would be made up.
void Warn(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) info->err->error_exit(info);
}

// Sequential Huffman data spends at least two bits (a DC code and an end of
// block) on every 8 x 8 block of the first component; progressive and
// arithmetic-coded data can pack more, and are held only to the size cap.
bool Plausible(const jpeg_decompress_struct& info, int32_t size) {
    uint64_t w = info.image_width, h = info.image_height;
    if (w == 0 || h == 0 || w * h > (uint64_t(1) << 28)) return false;
    if (info.progressive_mode || info.arith_code) return true;
    uint64_t blocks = ((w + 7) / 8) * ((h + 7) / 8);
    return blocks * 2 <= uint64_t(size) * 8 + 4096;
}

// Decodes (or, with header only, sizes) the image. No object with a
// destructor lives in this frame, so the long jump out of libjpeg is safe.
bool Run(const uint8_t* data, int32_t size, bool headerOnly, int32_t* width, int32_t* height, uint8_t** out) {
    jpeg_decompress_struct info;
    JpegError error;
    uint8_t* volatile pixels = nullptr;
    uint8_t* volatile row = nullptr;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = ErrorExit;
    error.manager.emit_message = Warn;
    jpeg_create_decompress(&info);
    if (setjmp(error.landing)) {
        jpeg_destroy_decompress(&info);
        if (pixels) MemoryManager::Free(pixels);
        if (row) MemoryManager::Free(row);
        return false;
    }
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    int header = jpeg_read_header(&info, TRUE);
    if (header != JPEG_HEADER_OK || !Plausible(info, size)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (headerOnly) {
        jpeg_calc_output_dimensions(&info);
        *width = int32_t(info.output_width);
        *height = int32_t(info.output_height);
        jpeg_destroy_decompress(&info);
        return true;
    }
    jpeg_start_decompress(&info);
    int32_t w = int32_t(info.output_width), h = int32_t(info.output_height),
            components = info.output_components;
    if (w <= 0 || h <= 0 || (components != 1 && components != 3 && components != 4) ||
        int64_t(w) * h > (int64_t(1) << 28)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    row = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(w) * components, __FILE__, __LINE__, false));
    pixels = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(w) * h * 4, __FILE__, __LINE__, false));
    while (info.output_scanline < info.output_height) {
        uint8_t* target = pixels + size_t(info.output_scanline) * w * 4;
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&info, rows, 1);
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* s = row + x * components;
            uint8_t* d = target + x * 4;
            if (components == 1) {
                d[0] = d[1] = d[2] = s[0];
                d[3] = 255;
            } else if (components == 3) {
                d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
            } else {
                d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = s[3];
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    MemoryManager::Free(row);
    *width = w;
    *height = h;
    *out = pixels;
    return true;
}

}  // namespace

uint8_t* ReadJPEG(const uint8_t* data, int32_t size, int32_t* width, int32_t* height) {
    *width = *height = -1;
    uint8_t* pixels = nullptr;
    if (!data || size <= 0 || !Run(data, size, false, width, height, &pixels)) {
        *width = *height = -1;
        return nullptr;
    }
    return pixels;
}

bool JPEG_GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height) {
    *width = *height = -1;
    if (!data || size <= 0) return false;
    uint8_t* unused = nullptr;
    if (Run(data, size, true, width, height, &unused)) return true;
    *width = *height = -1;
    return false;
}
