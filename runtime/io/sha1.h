// SHA-1 digests (FIPS 180-4).
#pragma once

#include <cstddef>
#include <cstdint>

struct SHA1_CTX {
    uint32_t state[5];
    uint64_t length;      // bytes so far
    uint8_t block[64];
    uint32_t used;        // bytes waiting in block
};

void SHA1_Init(SHA1_CTX* context);
void SHA1_Update(SHA1_CTX* context, const void* bytes, size_t length);
// The 20-byte digest, big-endian words.
void SHA1_Final(uint8_t digest[20], SHA1_CTX* context);
