// Image decoding: PNG, JPEG and GIF into rgba8 pixels (rows top to bottom,
// bytes red, green, blue, alpha), the header-only size probes, the box-filter
// rescale behind the global texture scale, and the PNG writer.
//
// Image data is untrusted: every decoder stops at the end of its input and
// fails (null pixels, -1 sizes) rather than read or write out of bounds.
// Pixels are memory-manager memory the caller frees, except those of ReadPNG,
// which belong to the one cached decoder until ReadPNG_Release.
#pragma once

#include <cstdint>

// Kinds by the first little-endian 32-bit word.
enum ImageKind : int32_t { IMAGE_UNKNOWN, IMAGE_PNG, IMAGE_GIF, IMAGE_JPEG, IMAGE_QOIF, IMAGE_RAW };
ImageKind Image_Kind(const uint8_t* data, int32_t size);

// The global texture scale (1 at start): decoding with scaling allowed halves
// an image while the remaining factor is at least 2.
int32_t GR_Texture_GetGlobalScale();
void GR_Texture_SetGlobalScale(int32_t scale);

uint8_t* ReadPNG(const uint8_t* data, int32_t size, int32_t* width, int32_t* height, bool scale);
void ReadPNG_Release();
bool PNG_GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height);

uint8_t* ReadGIF(const uint8_t* data, int32_t size, int32_t* width, int32_t* height, bool bleed);
bool GIF_GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height);

uint8_t* ReadJPEG(const uint8_t* data, int32_t size, int32_t* width, int32_t* height);
bool JPEG_GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height);

// Box-filtered resample of 32-bit pixels; destination may be the source when shrinking.
void Bitmap_Rescale(int32_t newWidth, int32_t newHeight, uint8_t* destination, int32_t sourceWidth,
                    int32_t sourceHeight, const uint8_t* source);
// Halves width x height pixels in place by the global texture scale, never below 2 in either side.
void Image_ApplyGlobalScale(uint8_t* pixels, int32_t* width, int32_t* height);

// Writes rgba8 pixels as an 8-bit RGBA PNG at a resolved path; false on any failure.
bool Image_WritePNG(const char* path, const uint8_t* pixels, int32_t width, int32_t height);
// The same for a name in the save area, whose missing folders are made.
bool write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height);

// Any supported encoded image (PNG, JPEG, GIF, the page format) into pixels
// the caller frees; false when it cannot decode. Installed as the natives' decoder.
bool Image_Decode(const uint8_t* data, int32_t size, bool scalable, int32_t* width, int32_t* height,
                  uint8_t** pixels);
void Image_Init();

// Decodes on a job worker (after the tasks holding token, when token >= 0)
// and calls back there with the pixels (the callee owns them) or, on failure,
// null and -1 sizes. False when data, size or callback is missing or no job
// could be queued. PNG halves by the global texture scale when scale is set;
// GIF decodes with bleeding; the page format never scales.
using ImageDecodeCallback = void (*)(uint8_t* pixels, int32_t width, int32_t height, void* user,
                                     int32_t flag);
bool PNG_DecodeAsync(const uint8_t* data, int32_t size, ImageDecodeCallback callback, void* user,
                     int32_t token, bool scale);
bool GIF_DecodeAsync(const uint8_t* data, int32_t size, ImageDecodeCallback callback, void* user,
                     int32_t token, int32_t flag);
bool JPEG_DecodeAsync(const uint8_t* data, int32_t size, ImageDecodeCallback callback, void* user,
                      int32_t token, int32_t flag);
bool QOIF_DecodeAsync(const uint8_t* data, int32_t size, ImageDecodeCallback callback, void* user,
                      int32_t token, int32_t flag);
