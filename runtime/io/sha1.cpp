/*
 * Computes a SHA-1 digest over bytes fed in pieces of any size. Init sets the start state, Update
 * gathers input into 64-byte blocks and folds each full one into the state, and Final pads through
 * Update and writes the digest. Final leaves the context padded, so Init must run before it is
 * used again.
 */
#include "runtime/io/sha1.h"

#include <cstring>

namespace {

// n must stay within 1 to 31, since a shift by 32 is undefined; the callers pass 1, 5 and 30.
uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void Transform(uint32_t state[5], const uint8_t block[64]) {
    uint32_t w[80];
    // Assembled by shifts, so the words are big-endian on any host.
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t)block[4 * i] << 24 | (uint32_t)block[4 * i + 1] << 16 | (uint32_t)block[4 * i + 2] << 8 |
               block[4 * i + 3];
    for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        uint32_t t = Rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

}  // namespace

void SHA1_Init(SHA1_CTX* context) {
    static const uint32_t kStart[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::memcpy(context->state, kStart, sizeof kStart);
    context->length = 0;
    context->used = 0;
}

void SHA1_Update(SHA1_CTX* context, const void* bytes, size_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    context->length += length;
    while (length > 0) {
        size_t take = 64 - context->used;
        if (take > length) take = length;
        std::memcpy(context->block + context->used, p, take);
        context->used += (uint32_t)take;
        p += take;
        length -= take;
        // A full block is folded in at once, so used is below 64 between calls and take is never
        // 0.
        if (context->used == 64) {
            Transform(context->state, context->block);
            context->used = 0;
        }
    }
}

void SHA1_Final(uint8_t digest[20], SHA1_CTX* context) {
    // Taken before padding, because Update adds the padding to length too.
    uint64_t bits = context->length * 8;
    uint8_t pad = 0x80;
    SHA1_Update(context, &pad, 1);
    // With 3 bytes used, the 0x80 makes 4 and 52 zeros reach 56; with 56 used, the zeros run
    // through the block's end and fill a second one to 56.
    uint8_t zero = 0;
    while (context->used != 56) SHA1_Update(context, &zero, 1);
    uint8_t tail[8];
    for (int i = 0; i < 8; ++i) tail[i] = (uint8_t)(bits >> (56 - 8 * i));
    // These 8 bytes complete the block, which triggers the last Transform before state is read.
    SHA1_Update(context, tail, 8);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = (uint8_t)(context->state[i] >> (24 - 8 * j));
}
