// Decoder of the page format. The stream is untrusted: an operation that
// needs bytes past the end, or a stream that ends before every pixel is
// written, refuses the image; runs stop at the last pixel.
#include "runtime/gfx/qoif.h"

#include <bzlib.h>

#include <cstring>

#include "runtime/core/memory_manager.h"

namespace {

constexpr uint32_t kPlain = 0x716F6966u;       // "fioq"
constexpr uint32_t kCompressed = 0x716F7A32u;  // "2zoq"
constexpr int32_t kHeaderSize = 12;
// The most pixels an image may have, as for the other image decoders.
constexpr int64_t kMaxPixels = int64_t(1) << 28;
// The most bytes an operation takes (a tag and four channels): the decoder
// never reads further than this many bytes per pixel into a stream.
constexpr int64_t kMaxOperationBytes = 5;
// The most pixels one byte of stream can write (a two-byte long run of 8224).
constexpr int64_t kMaxPixelsPerByte = 4112;

uint32_t Word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int32_t Signed(uint32_t field, int bits) {
    int32_t value = int32_t(field & ((1u << bits) - 1));
    return value >= (1 << (bits - 1)) ? value - (1 << bits) : value;
}

struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Decodes the operation stream of a plain file into out (width x height pixels).
bool DecodeStream(const uint8_t* data, int32_t size, uint8_t* out, int64_t total) {
    Pixel current;
    Pixel index[64] = {};
    for (auto& entry : index) entry.a = 0;
    int64_t written = 0;
    int32_t at = kHeaderSize;
    auto put = [&](int64_t count) {
        if (count > total - written) count = total - written;
        for (int64_t i = 0; i < count; ++i) std::memcpy(out + (written + i) * 4, &current, 4);
        written += count;
    };
    auto remember = [&] { index[(current.r ^ current.g ^ current.b ^ current.a) & 63] = current; };
    while (written < total) {
        if (at >= size) return false;
        uint8_t b = data[at++];
        if ((b & 0xC0) == 0x00) {
            current = index[b & 63];
            put(1);
        } else if ((b & 0xE0) == 0x40) {
            put(1 + (b & 31));
        } else if ((b & 0xE0) == 0x60) {
            if (at >= size) return false;
            put(1 + ((b & 31) * 256 + data[at++] + 32));
        } else if ((b & 0xC0) == 0x80) {
            current.r = uint8_t(current.r + Signed(b >> 4, 2));
            current.g = uint8_t(current.g + Signed(b >> 2, 2));
            current.b = uint8_t(current.b + Signed(b, 2));
            remember();
            put(1);
        } else if ((b & 0xE0) == 0xC0) {
            if (at >= size) return false;
            uint8_t x = data[at++];
            current.r = uint8_t(current.r + Signed(b, 5));
            current.g = uint8_t(current.g + Signed(x >> 4, 4));
            current.b = uint8_t(current.b + Signed(x, 4));
            remember();
            put(1);
        } else if ((b & 0xF0) == 0xE0) {
            if (at + 2 > size) return false;
            uint32_t v = uint32_t(b) << 16 | uint32_t(data[at]) << 8 | data[at + 1];
            at += 2;
            current.r = uint8_t(current.r + Signed(v >> 15, 5));
            current.g = uint8_t(current.g + Signed(v >> 10, 5));
            current.b = uint8_t(current.b + Signed(v >> 5, 5));
            current.a = uint8_t(current.a + Signed(v, 5));
            remember();
            put(1);
        } else {
            uint8_t* channels[4] = {&current.r, &current.g, &current.b, &current.a};
            for (int c = 0; c < 4; ++c)
                if (b & (8 >> c)) {
                    if (at >= size) return false;
                    *channels[c] = data[at++];
                }
            remember();
            put(1);
        }
    }
    return true;
}

}  // namespace

bool QOIF_GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height) {
    if (!data || size < 8) return false;
    *width = data[4] | data[5] << 8;
    *height = data[6] | data[7] << 8;
    return true;
}

uint8_t* QOIF_Decode(const uint8_t* data, int32_t size, int32_t* width, int32_t* height) {
    if (!data || size < kHeaderSize) return nullptr;
    uint32_t magic = Word(data);
    if (magic != kPlain && magic != kCompressed) return nullptr;
    uint8_t* inflated = nullptr;
    if (magic == kCompressed) {
        // The declared size is only the file's word: the body is inflated no
        // further than an image of the outer size can be read, so a small file
        // cannot ask for gigabytes.
        int64_t outerPixels = int64_t(data[4] | data[5] << 8) * (data[6] | data[7] << 8);
        if (outerPixels == 0 || outerPixels > kMaxPixels) return nullptr;
        unsigned int declared = Word(data + 8);
        if (declared < unsigned(kHeaderSize)) return nullptr;
        int64_t readable = kHeaderSize + outerPixels * kMaxOperationBytes;
        unsigned int length = declared < readable ? declared : unsigned(readable);
        const unsigned int capacity = length;
        inflated = static_cast<uint8_t*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
        if (!inflated) return nullptr;
        int status =
            BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(inflated), &length,
                                       const_cast<char*>(reinterpret_cast<const char*>(data + kHeaderSize)),
                                       unsigned(size - kHeaderSize), 1, 0);
        // A full buffer is what the decoder can read when the body was cut short on purpose.
        if (status == BZ_OUTBUFF_FULL && capacity < declared) {
            status = BZ_OK;
            length = capacity;
        }
        if (status != BZ_OK || length < unsigned(kHeaderSize)) {
            MemoryManager::Free(inflated);
            return nullptr;
        }
        data = inflated;
        size = int32_t(length);
    }
    int32_t w = data[4] | data[5] << 8, h = data[6] | data[7] << 8;
    uint8_t* pixels = nullptr;
    int64_t total = int64_t(w) * h;
    // A stream too short to write every pixel is refused before the pixels are allocated.
    bool plausible = total <= kMaxPixels && total <= (int64_t(size) - kHeaderSize) * kMaxPixelsPerByte + 32;
    if (w > 0 && h > 0 && Word(data) == kPlain && plausible) {
        // Sized from the header the stream belongs to, so a larger inner header cannot overrun.
        pixels = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(total) * 4, __FILE__, __LINE__, false));
        if (pixels && !DecodeStream(data, size, pixels, total)) {
            MemoryManager::Free(pixels);
            pixels = nullptr;
        }
    }
    if (inflated) MemoryManager::Free(inflated);
    if (!pixels) return nullptr;
    *width = w;
    *height = h;
    return pixels;
}
