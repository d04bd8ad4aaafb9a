/*
 * Writes pixels as a 12-byte header and a stream of operations, in one pass from the first pixel
 * to the last. Pixels equal to the one before are counted and put out as runs; a differing one
 * becomes a slot number when the table of 64 colours already holds it, else its change from the
 * pixel before. Each operation leans on the previous pixel and the table, so a reader must start
 * both alike and update them in the same order.
 */
#include "tools/packgame/page_codec.h"

#include <cstring>

namespace {

// The stream's operations, by their leading bits; differences are two's
// complement in their fields.
constexpr uint8_t kIndex = 0x00;      // 00iiiiii: the pixel of index slot i
constexpr uint8_t kRun = 0x40;        // 010nnnnn: the pixel again, 1 + n times
constexpr uint8_t kLongRun = 0x60;    // 011nnnnn NNNNNNNN: 33 + n * 256 + N times
constexpr uint8_t kDiff = 0x80;       // 10rrggbb: each channel -2..1 from the last
constexpr uint8_t kLuma = 0xC0;       // 110rrrrr ggggbbbb: red -16..15, green and blue -8..7
constexpr uint8_t kDiffAlpha = 0xE0;  // 1110 and 4 x 5 bits over three bytes: every channel -16..15
constexpr uint8_t kChannels = 0xF0;   // 1111rgba, then a byte for each channel flagged
constexpr uint32_t kShortRunMost = 32, kLongRunMost = 8224;

struct Pixel {
    uint8_t c[4] = {0, 0, 0, 255};
    bool operator==(const Pixel&) const = default;
};

// Six bits, to fit kIndex. Different colours can share a slot, so a hit also needs the whole pixel
// to be equal.
int Hash(const Pixel& p) { return (p.c[0] ^ p.c[1] ^ p.c[2] ^ p.c[3]) & 63; }

bool Within(int value, int low, int high) { return value >= low && value <= high; }

void Word(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A count of 100 gives v = 67 and the bytes 0x60 0x43; 8,225 is split into 0x7F 0xFF for 8,224 and
// 0x40 for the last one. Zero writes nothing.
void PutRun(std::vector<uint8_t>& out, uint32_t count) {
    while (count > 0) {
        const uint32_t n = count < kLongRunMost ? count : kLongRunMost;
        if (n <= kShortRunMost) {
            out.push_back(uint8_t(kRun | (n - 1)));
        } else {
            const uint32_t v = n - 33;
            out.push_back(uint8_t(kLongRun | (v >> 8)));
            out.push_back(uint8_t(v));
        }
        count -= n;
    }
}

void PutChange(std::vector<uint8_t>& out, const Pixel& from, const Pixel& to) {
    int d[4];
    // Differences wrap modulo 256: from 255 to 0 is +1 and still fits the shortest form.
    for (int i = 0; i < 4; ++i) d[i] = int8_t(uint8_t(to.c[i] - from.c[i]));
    if (d[3] == 0 && Within(d[0], -2, 1) && Within(d[1], -2, 1) && Within(d[2], -2, 1)) {
        out.push_back(uint8_t(kDiff | (d[0] & 3) << 4 | (d[1] & 3) << 2 | (d[2] & 3)));
    } else if (d[3] == 0 && Within(d[0], -16, 15) && Within(d[1], -8, 7) && Within(d[2], -8, 7)) {
        out.push_back(uint8_t(kLuma | (d[0] & 31)));
        out.push_back(uint8_t((d[1] & 15) << 4 | (d[2] & 15)));
    } else if (Within(d[0], -16, 15) && Within(d[1], -16, 15) && Within(d[2], -16, 15) && Within(d[3], -16, 15)) {
        const uint32_t v = uint32_t(kDiffAlpha) << 16 | uint32_t(d[0] & 31) << 15 | uint32_t(d[1] & 31) << 10 |
                           uint32_t(d[2] & 31) << 5 | uint32_t(d[3] & 31);
        out.push_back(uint8_t(v >> 16));
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    } else {
        // The flagged bytes are the new channel values themselves, not differences; red has the
        // highest flag bit, alpha the lowest.
        uint8_t flags = 0;
        for (int i = 0; i < 4; ++i)
            if (d[i] != 0) flags |= uint8_t(8 >> i);
        out.push_back(uint8_t(kChannels | flags));
        for (int i = 0; i < 4; ++i)
            if (d[i] != 0) out.push_back(to.c[i]);
    }
}

}  // namespace

std::vector<uint8_t> Page_Encode(const PngPixels& pixels) {
    if (pixels.width == 0 || pixels.height == 0 || pixels.width > 0xFFFF || pixels.height > 0xFFFF) return {};
    const size_t total = size_t(pixels.width) * pixels.height;
    if (pixels.rgba.size() < total * 4) return {};
    std::vector<uint8_t> out;
    out.reserve(total / 16 + 64);
    Word(out, 0x716F6966u);  // "fioq"
    Word(out, pixels.width | pixels.height << 16);
    Word(out, 0);  // the stream's length, filled in below
    Pixel current;
    Pixel index[64];
    // Slots start as four zeros while current starts opaque black, so a first pixel of four zeros
    // hits slot 0 and costs one byte.
    for (Pixel& slot : index) slot.c[3] = 0;
    uint32_t run = 0;
    for (size_t i = 0; i < total; ++i) {
        Pixel p;
        std::memcpy(p.c, &pixels.rgba[i * 4], 4);
        if (p == current) {
            ++run;
            continue;
        }
        // The run repeats the pixel before p, so it has to go out ahead of p.
        PutRun(out, run);
        run = 0;
        const int slot = Hash(p);
        if (index[slot] == p) {
            out.push_back(uint8_t(kIndex | slot));
        } else {
            PutChange(out, current, p);
            index[slot] = p;
        }
        current = p;
    }
    PutRun(out, run);
    // The length counts the 12 header bytes too.
    const uint32_t length = uint32_t(out.size());
    for (int i = 0; i < 4; ++i) out[8 + i] = uint8_t(length >> (8 * i));
    return out;
}
