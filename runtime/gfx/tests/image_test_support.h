// Encoders that make test images in memory: PNG of any colour type, JPEG and
// GIF, so decoders are checked against images built in the test.
#pragma once

#include <gif_lib.h>
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "runtime/script/console_log.h"

using Bytes = std::vector<uint8_t>;
// Declared ahead of its body because Collect, just below, already needs it.
inline std::vector<std::string>& ImageLogLines();

namespace image_test {

inline void AppendPng(png_structp png, png_bytep data, png_size_t count) {
    // The io pointer is the output vector that TestPng registered with png_set_write_fn.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

inline int AppendGif(GifFileType* gif, const GifByteType* data, int count) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + count);
    // giflib compares this with the count it asked for and treats a smaller number as a write
    // error.
    return count;
}

inline void Collect(HostConsole, const char* line) {
    // The line is copied into a string, so it stays readable after the logger reuses its buffer.
    ImageLogLines().push_back(line);
}

}  // namespace image_test

// Samples are packed rows, top first, already in the layout of the colour type and depth; height
// must not be 0, since it divides the sample size. The palette is a run of RGB triples, and an
// empty palette or transparency leaves its chunk out.
inline Bytes TestPng(int32_t width, int32_t height, int colourType, int depth, const Bytes& samples,
                     const Bytes& palette = {}, const Bytes& transparency = {}) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, image_test::AppendPng, nullptr);
    png_set_IHDR(png, info, width, height, depth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    // Adding 2 to i, rather than taking 2 from the unsigned size, keeps an empty palette from
    // wrapping round; an incomplete last triple is dropped.
    for (size_t i = 0; i + 2 < palette.size(); i += 3)
        colours.push_back({palette[i], palette[i + 1], palette[i + 2]});
    if (!colours.empty()) png_set_PLTE(png, info, colours.data(), int(colours.size()));
    // One alpha byte for each palette entry, from entry 0 up. No colour key is passed, so this
    // only suits palette images.
    if (!transparency.empty())
        png_set_tRNS(png, info, const_cast<png_bytep>(transparency.data()), int(transparency.size()),
                     nullptr);
    // Writes the header chunks, so the palette and transparency have to be set before it and the
    // rows can only follow it.
    png_write_info(png, info);
    // The stride comes from the data, so it holds for any depth: 3 by 2 RGBA at 8 bits is 24
    // bytes, 12 a row.
    size_t rowBytes = samples.size() / size_t(height);
    for (int32_t y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(samples.data() + y * rowBytes));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

inline Bytes TestJpeg(int32_t width, int32_t height, int components, const Bytes& samples) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer the library allocates the output itself; the pointer and size are final
    // only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that must be set first.
    jpeg_set_defaults(&info);
    // Even quality 100 is lossy, so decoded samples may differ slightly from the input.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The library advances next_scanline with each row written. At width 4 with 3 components,
        // row 2 starts at byte 24.
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + size_t(info.next_scanline) * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    // Destroying the compressor leaves the memory buffer to the caller, so it is freed here once
    // copied.
    std::free(buffer);
    return out;
}

// With interlaced set, the rows are stored in the four passes' order.
inline Bytes TestGif(int32_t width, int32_t height, const Bytes& indices, const Bytes& palette,
                     int transparent, bool interlaced = false) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, image_test::AppendGif, &error);
    // The map always has 256 entries, so any index byte is valid; those beyond the given palette
    // stay black.
    std::vector<GifColorType> colours(256);
    for (size_t i = 0; i + 2 < palette.size(); i += 3)
        colours[i / 3] = {palette[i], palette[i + 1], palette[i + 2]};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    if (transparent >= 0) {
        // The 1 switches transparency on and the last byte names the transparent index. The
        // extension applies to the image that follows, so it goes before the image descriptor; a
        // negative index leaves it out.
        uint8_t control[4] = {1, 0, 0, uint8_t(transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr);
    std::vector<int32_t> rows;
    // First row and step of each pass: a height of 8 gives the order 0, 4, 2, 6, 1, 3, 5, 7.
    const int32_t offsets[4] = {0, 4, 2, 1}, jumps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
        for (int32_t y = interlaced ? offsets[pass] : 0; y < height; y += interlaced ? jumps[pass] : 1)
            rows.push_back(y);
    // The indices are always given top to bottom; interlacing changes only the order in which rows
    // are written.
    for (int32_t y : rows)
        EGifPutLine(gif, const_cast<GifPixelType*>(indices.data() + size_t(y) * width), width);
    // Closing writes the trailer, so the output is complete only from here on.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

inline std::vector<std::string>& ImageLogLines() {
    static std::vector<std::string> lines;
    return lines;
}

inline void ImageLogStart() {
    // Cleared before the sink is set, so lines from an earlier test cannot be taken for new ones.
    ImageLogLines().clear();
    HostLog_SetSink(image_test::Collect);
}

inline void ImageLogStop() {
    // Only the sink goes; the collected lines stay for the test to check.
    HostLog_SetSink(nullptr);
}
