// The block functions follow the two standards; only the interface and the
// text forms are the runtime's own.
#include "runtime/io/digest.h"

#include <cstdio>
#include <cstring>

namespace {

// n must lie between 1 and 31, because at 0 the right shift would be by 32, which is undefined for
// a 32-bit value. The callers here pass constants from 1 to 30.
uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Folds the 64 bytes in state->block into the running hash and marks the block empty. It does not
// touch the message length, so SHA1_Update counts its bytes itself and SHA1_Final can run padding
// through here uncounted.
void SHA1_ProcessBlock(SHA1_State* state) {
    uint32_t w[80];
    const uint8_t* block = state->block;
    // Words are assembled from bytes, most significant first, so the result does not depend on the
    // machine's byte order: 00 00 01 02 becomes 258. The casts come before the shifts because a
    // promoted signed int could overflow at 24.
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8 |
               block[4 * i + 3];
    // Each further word mixes four earlier ones, so the order matters: w[16] is built from w[13],
    // w[8], w[2] and w[0].
    for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state->hash[0], b = state->hash[1], c = state->hash[2], d = state->hash[3], e = state->hash[4];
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
        // t has to be computed before the registers move, since it reads a and e, which the
        // following lines overwrite. Sums wrap modulo 2^32, as the standard requires.
        uint32_t t = Rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = t;
    }
    // Adding to the old hash instead of replacing it chains the blocks: each result depends on
    // every block before it.
    state->hash[0] += a;
    state->hash[1] += b;
    state->hash[2] += c;
    state->hash[3] += d;
    state->hash[4] += e;
    // SHA1_Update takes its free room from index, so leaving 64 here would give it no room and its
    // loop would not advance.
    state->index = 0;
}

// MD5's four rounds, one macro shape each (RFC 1321, section 3.4).
#define MD5_STEP(f, a, b, c, d, x, s, t) \
    (a) += f((b), (c), (d)) + (x) + (t);  \
    (a) = Rotl((a), (s)) + (b)
// F takes bits of y where x is set and bits of z elsewhere; G does the same with z as the
// selector. The arguments are parenthesised because the step macro pastes in whole expressions.
#define MD5_F(x, y, z) (((x) & (y)) | (~(x) & (z)))
#define MD5_G(x, y, z) (((x) & (z)) | ((y) & ~(z)))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// Takes any 64 readable bytes, not just a state's own block, so MD5_Update can digest full blocks
// straight from the caller's memory.
void MD5_Transform(uint32_t abcd[4], const uint8_t block[64]) {
    uint32_t x[16];
    // MD5 reads its words least significant byte first, the reverse of SHA-1 above: 01 02 00 00
    // becomes 513.
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
               uint32_t(block[4 * i + 3]) << 24;
    uint32_t a = abcd[0], b = abcd[1], c = abcd[2], d = abcd[3];

    // Rather than shifting four registers, each step names them in rotated order, so the roles are
    // back in place after four steps. Every step reads the result of the one before, so none can
    // be reordered.
    MD5_STEP(MD5_F, a, b, c, d, x[0], 7, 0xd76aa478);
    MD5_STEP(MD5_F, d, a, b, c, x[1], 12, 0xe8c7b756);
    MD5_STEP(MD5_F, c, d, a, b, x[2], 17, 0x242070db);
    MD5_STEP(MD5_F, b, c, d, a, x[3], 22, 0xc1bdceee);
    MD5_STEP(MD5_F, a, b, c, d, x[4], 7, 0xf57c0faf);
    MD5_STEP(MD5_F, d, a, b, c, x[5], 12, 0x4787c62a);
    MD5_STEP(MD5_F, c, d, a, b, x[6], 17, 0xa8304613);
    MD5_STEP(MD5_F, b, c, d, a, x[7], 22, 0xfd469501);
    MD5_STEP(MD5_F, a, b, c, d, x[8], 7, 0x698098d8);
    MD5_STEP(MD5_F, d, a, b, c, x[9], 12, 0x8b44f7af);
    MD5_STEP(MD5_F, c, d, a, b, x[10], 17, 0xffff5bb1);
    MD5_STEP(MD5_F, b, c, d, a, x[11], 22, 0x895cd7be);
    MD5_STEP(MD5_F, a, b, c, d, x[12], 7, 0x6b901122);
    MD5_STEP(MD5_F, d, a, b, c, x[13], 12, 0xfd987193);
    MD5_STEP(MD5_F, c, d, a, b, x[14], 17, 0xa679438e);
    MD5_STEP(MD5_F, b, c, d, a, x[15], 22, 0x49b40821);

    // Round two walks the words in steps of 5 from 1, modulo 16 (1, 6, 11, 0); round three in
    // steps of 3 from 5 (5, 8, 11, 14); round four in steps of 7 from 0 (0, 7, 14, 5).
    MD5_STEP(MD5_G, a, b, c, d, x[1], 5, 0xf61e2562);
    MD5_STEP(MD5_G, d, a, b, c, x[6], 9, 0xc040b340);
    MD5_STEP(MD5_G, c, d, a, b, x[11], 14, 0x265e5a51);
    MD5_STEP(MD5_G, b, c, d, a, x[0], 20, 0xe9b6c7aa);
    MD5_STEP(MD5_G, a, b, c, d, x[5], 5, 0xd62f105d);
    MD5_STEP(MD5_G, d, a, b, c, x[10], 9, 0x02441453);
    MD5_STEP(MD5_G, c, d, a, b, x[15], 14, 0xd8a1e681);
    MD5_STEP(MD5_G, b, c, d, a, x[4], 20, 0xe7d3fbc8);
    MD5_STEP(MD5_G, a, b, c, d, x[9], 5, 0x21e1cde6);
    MD5_STEP(MD5_G, d, a, b, c, x[14], 9, 0xc33707d6);
    MD5_STEP(MD5_G, c, d, a, b, x[3], 14, 0xf4d50d87);
    MD5_STEP(MD5_G, b, c, d, a, x[8], 20, 0x455a14ed);
    MD5_STEP(MD5_G, a, b, c, d, x[13], 5, 0xa9e3e905);
    MD5_STEP(MD5_G, d, a, b, c, x[2], 9, 0xfcefa3f8);
    MD5_STEP(MD5_G, c, d, a, b, x[7], 14, 0x676f02d9);
    MD5_STEP(MD5_G, b, c, d, a, x[12], 20, 0x8d2a4c8a);

    MD5_STEP(MD5_H, a, b, c, d, x[5], 4, 0xfffa3942);
    MD5_STEP(MD5_H, d, a, b, c, x[8], 11, 0x8771f681);
    MD5_STEP(MD5_H, c, d, a, b, x[11], 16, 0x6d9d6122);
    MD5_STEP(MD5_H, b, c, d, a, x[14], 23, 0xfde5380c);
    MD5_STEP(MD5_H, a, b, c, d, x[1], 4, 0xa4beea44);
    MD5_STEP(MD5_H, d, a, b, c, x[4], 11, 0x4bdecfa9);
    MD5_STEP(MD5_H, c, d, a, b, x[7], 16, 0xf6bb4b60);
    MD5_STEP(MD5_H, b, c, d, a, x[10], 23, 0xbebfbc70);
    MD5_STEP(MD5_H, a, b, c, d, x[13], 4, 0x289b7ec6);
    MD5_STEP(MD5_H, d, a, b, c, x[0], 11, 0xeaa127fa);
    MD5_STEP(MD5_H, c, d, a, b, x[3], 16, 0xd4ef3085);
    MD5_STEP(MD5_H, b, c, d, a, x[6], 23, 0x04881d05);
    MD5_STEP(MD5_H, a, b, c, d, x[9], 4, 0xd9d4d039);
    MD5_STEP(MD5_H, d, a, b, c, x[12], 11, 0xe6db99e5);
    MD5_STEP(MD5_H, c, d, a, b, x[15], 16, 0x1fa27cf8);
    MD5_STEP(MD5_H, b, c, d, a, x[2], 23, 0xc4ac5665);

    MD5_STEP(MD5_I, a, b, c, d, x[0], 6, 0xf4292244);
    MD5_STEP(MD5_I, d, a, b, c, x[7], 10, 0x432aff97);
    MD5_STEP(MD5_I, c, d, a, b, x[14], 15, 0xab9423a7);
    MD5_STEP(MD5_I, b, c, d, a, x[5], 21, 0xfc93a039);
    MD5_STEP(MD5_I, a, b, c, d, x[12], 6, 0x655b59c3);
    MD5_STEP(MD5_I, d, a, b, c, x[3], 10, 0x8f0ccc92);
    MD5_STEP(MD5_I, c, d, a, b, x[10], 15, 0xffeff47d);
    MD5_STEP(MD5_I, b, c, d, a, x[1], 21, 0x85845dd1);
    MD5_STEP(MD5_I, a, b, c, d, x[8], 6, 0x6fa87e4f);
    MD5_STEP(MD5_I, d, a, b, c, x[15], 10, 0xfe2ce6e0);
    MD5_STEP(MD5_I, c, d, a, b, x[6], 15, 0xa3014314);
    MD5_STEP(MD5_I, b, c, d, a, x[13], 21, 0x4e0811a1);
    MD5_STEP(MD5_I, a, b, c, d, x[4], 6, 0xf7537e82);
    MD5_STEP(MD5_I, d, a, b, c, x[11], 10, 0xbd3af235);
    MD5_STEP(MD5_I, c, d, a, b, x[2], 15, 0x2ad7d2bb);
    MD5_STEP(MD5_I, b, c, d, a, x[9], 21, 0xeb86d391);

    abcd[0] += a;
    abcd[1] += b;
    abcd[2] += c;
    abcd[3] += d;
}

#undef MD5_STEP
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

}  // namespace

// The block is left uninitialised: only bytes below index are data, and SHA1_Final fills the rest.
void SHA1_Init(SHA1_State* state) {
    static const uint32_t kStart[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::memcpy(state->hash, kStart, sizeof kStart);
    state->lengthLow = state->lengthHigh = 0;
    state->index = 0;
    state->computed = state->corrupted = false;
}

void SHA1_Update(SHA1_State* state, const void* bytes, size_t length) {
    // This test comes first, so an empty feed after finishing does not corrupt the state.
    if (length == 0) return;
    if (state->computed || state->corrupted) {
        // The mark is sticky: only SHA1_Init clears it, and SHA1_Final returns 0 until then.
        state->corrupted = true;
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        // Whole bytes at a time: the bit length carries into the high word,
        // and past 2^64 bits the message is too long to digest.
        size_t take = 64 - state->index;
        if (take > length) take = length;
        uint64_t bits = (uint64_t(state->lengthHigh) << 32 | state->lengthLow);
        uint64_t added = uint64_t(take) * 8;
        // An unsigned sum smaller than one of its terms has wrapped past 2^64.
        if (bits + added < bits) {
            state->corrupted = true;
            return;
        }
        bits += added;
        state->lengthLow = uint32_t(bits);
        state->lengthHigh = uint32_t(bits >> 32);
        std::memcpy(state->block + state->index, p, take);
        state->index += uint32_t(take);
        p += take;
        length -= take;
        // A full block is digested at once, so index is below 64 between calls and SHA1_Final has
        // room for its 0x80 byte. Feeding 100 bytes to a new state digests 64 and leaves 36
        // waiting.
        if (state->index == 64) SHA1_ProcessBlock(state);
    }
}

int SHA1_Final(SHA1_State* state) {
    if (state->corrupted) return 0;
    if (state->computed) return 1;
    state->block[state->index++] = 0x80;
    // The length occupies bytes 56 to 63. With 55 bytes waiting, index is now 56 and one block
    // suffices; with 60 it is 61, so three zeros close this block and the length goes into
    // another.
    if (state->index > 56) {
        std::memset(state->block + state->index, 0, 64 - state->index);
        SHA1_ProcessBlock(state);
    }
    std::memset(state->block + state->index, 0, 56 - state->index);
    // The bit count is stored big-endian, high word first: a message of 3 bytes ends with 24 in
    // byte 63.
    for (int i = 0; i < 4; ++i) {
        state->block[56 + i] = uint8_t(state->lengthHigh >> (24 - 8 * i));
        state->block[60 + i] = uint8_t(state->lengthLow >> (24 - 8 * i));
    }
    SHA1_ProcessBlock(state);
    state->computed = true;
    return 1;
}

void SHA1_Bytes(const SHA1_State& state, uint8_t out[20]) {
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) out[4 * i + j] = uint8_t(state.hash[i] >> (24 - 8 * j));
}

std::string SHA1_Text(const SHA1_State& state) {
    char text[41];
    // Each call writes 8 digits and a terminator, which the next call overwrites; the last one
    // lands in text[40].
    for (int i = 0; i < 5; ++i) std::snprintf(text + 8 * i, 9, "%08x", state.hash[i]);
    return std::string(text, 40);
}

void MD5_Init(MD5_State* state) {
    state->count[0] = state->count[1] = 0;
    state->abcd[0] = 0x67452301;
    state->abcd[1] = 0xefcdab89;
    state->abcd[2] = 0x98badcfe;
    state->abcd[3] = 0x10325476;
}

void MD5_Update(MD5_State* state, const void* bytes, uint32_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    // The bit count also tells how many bytes wait in the block, so no separate index is kept.
    uint32_t position = (state->count[0] >> 3) & 63;
    // The shift drops the top three bits of the length, which are added to the high word below.
    // For 2^29 bytes the low word gains 0 and the high word 1.
    uint32_t low = state->count[0] + (length << 3);
    if (low < state->count[0]) ++state->count[1];
    state->count[0] = low;
    state->count[1] += length >> 29;
    uint32_t i = 0;
    uint32_t room = 64 - position;
    if (length >= room) {
        std::memcpy(state->block + position, p, room);
        MD5_Transform(state->abcd, state->block);
        // With 10 bytes waiting and 200 fed, 54 complete the first block, two more are digested
        // from offsets 54 and 118, and the 18 bytes from 182 are kept.
        for (i = room; i + 63 < length; i += 64) MD5_Transform(state->abcd, p + i);
        position = 0;
    }
    std::memcpy(state->block + position, p + i, length - i);
}

void MD5_Final(MD5_State* state) {
    // The length must be saved first, because feeding the padding through MD5_Update raises the
    // count.
    uint32_t saved[2] = {state->count[0], state->count[1]};
    uint32_t position = (state->count[0] >> 3) & 63;
    static const uint8_t kPadding[64] = {0x80};
    // Padding runs to 56 modulo 64 and has at least one byte, the 0x80: 60 waiting bytes take 60
    // more, and 56 take the full 64.
    MD5_Update(state, kPadding, position < 56 ? 56 - position : 120 - position);
    uint8_t tail[8];
    for (int w = 0; w < 2; ++w)
        for (int b = 0; b < 4; ++b) tail[4 * w + b] = uint8_t(saved[w] >> (8 * b));
    // These eight bytes fill the block exactly, so this call runs the last transform and abcd is
    // final afterwards.
    MD5_Update(state, tail, 8);
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b) state->digest[4 * w + b] = uint8_t(state->abcd[w] >> (8 * b));
}

std::string MD5_Text(const MD5_State& state) {
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", state.digest[i]);
    return std::string(text, 32);
}

std::string Digest_MD5Text(const void* bytes, size_t length) {
    MD5_State state;
    MD5_Init(&state);
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    // Its update counts in 32 bits: feed a long input in pieces.
    while (length > 0) {
        // A full piece is 2^30 bytes, a multiple of 64, so piece boundaries fall on block
        // boundaries.
        uint32_t piece = length > 0x40000000u ? 0x40000000u : uint32_t(length);
        MD5_Update(&state, p, piece);
        p += piece;
        length -= piece;
    }
    MD5_Final(&state);
    return MD5_Text(state);
}

std::string Digest_SHA1Text(const void* bytes, size_t length) {
    SHA1_State state;
    SHA1_Init(&state);
    SHA1_Update(&state, bytes, length);
    SHA1_Final(&state);
    return SHA1_Text(state);
}
