// PNG files to and from rgba8 pixels (rows top to bottom), for the packer's
// texture pages. Nothing here is used by the runtime, which decodes its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngPixels {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes
};

// Any PNG libpng reads, converted to rgba8; false (with libpng's reason) when it cannot.
bool Png_Decode(const std::vector<uint8_t>& file, PngPixels& pixels, std::string& error);
// An 8-bit RGBA PNG of the pixels; empty when libpng refuses.
std::vector<uint8_t> Png_Encode(const PngPixels& pixels);
