/*
 * Converts between PNG bytes and tightly packed rgba8 through libpng's simplified API.
 */
#include "tools/packgame/png_pixels.h"

#include <png.h>

bool Png_Decode(const std::vector<uint8_t>& file, PngPixels& pixels, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
        error = image.message;
        return false;
    }
    // Must be set between the two read calls: PNG_IMAGE_SIZE and the conversion in the second call
    // both follow it.
    image.format = PNG_FORMAT_RGBA;
    pixels.width = image.width;
    pixels.height = image.height;
    pixels.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

std::vector<uint8_t> Png_Encode(const PngPixels& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = pixels.width;
    image.height = pixels.height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // Without a buffer this call only finds the size needed; the second one writes the file and
    // sets size to the bytes used.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.rgba.data(), 0, nullptr)) return {};
    std::vector<uint8_t> file(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, pixels.rgba.data(), 0, nullptr)) return {};
    file.resize(size);
    return file;
}
