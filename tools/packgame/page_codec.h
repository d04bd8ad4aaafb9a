// The runtime's compact page format ("fioq"), written for the packer's
// texture pages. It decodes in a few passes of a byte loop where a PNG page
// is inflated and unfiltered row by row, and the mostly empty room around
// the packed frames costs two bytes per 8,224 pixels. Lossless: the pixels
// read back are those written, alpha-zero colours included.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/packgame/png_pixels.h"

// Empty when a side is 0 or above 65,535 (the header's 16-bit sizes).
std::vector<uint8_t> Page_Encode(const PngPixels& pixels);
