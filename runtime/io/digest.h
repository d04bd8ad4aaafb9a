// Message digests: SHA-1 (FIPS 180-1, RFC 3174) and MD5 (RFC 1321) as small
// incremental state machines (initialise, feed bytes, finish). A state is a
// plain record on the caller's stack: nothing is allocated or shared, so any
// thread may digest with its own state.
//
// Every producer of digest text in the runtime uses the two text forms here:
// SHA-1 as the five hash words in "%08x" (40 lower-case digits, the usual
// hexadecimal form of the 20 bytes), MD5 as the 16 bytes in "%02x" (32).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SHA1_State {
    uint32_t hash[5];
    uint32_t lengthLow, lengthHigh;  // message length in bits
    uint8_t block[64];
    uint32_t index;  // bytes waiting in block
    bool computed;
    bool corrupted;  // fed after finishing, or the bit length overflowed
};

void SHA1_Init(SHA1_State* state);
void SHA1_Update(SHA1_State* state, const void* bytes, size_t length);
// 1 when the digest is ready (also on a second call, which changes nothing);
// 0 for a corrupted state.
int SHA1_Final(SHA1_State* state);
// The finished digest as 20 bytes, each hash word big-endian.
void SHA1_Bytes(const SHA1_State& state, uint8_t out[20]);
std::string SHA1_Text(const SHA1_State& state);

struct MD5_State {
    uint32_t count[2];  // message length in bits, low word first
    uint32_t abcd[4];
    uint8_t block[64];
    uint8_t digest[16];  // filled by MD5_Final
};

void MD5_Init(MD5_State* state);
void MD5_Update(MD5_State* state, const void* bytes, uint32_t length);
void MD5_Final(MD5_State* state);
std::string MD5_Text(const MD5_State& state);

// Whole-input conveniences over the machines above.
std::string Digest_MD5Text(const void* bytes, size_t length);
std::string Digest_SHA1Text(const void* bytes, size_t length);
