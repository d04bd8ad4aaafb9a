// The skeleton texts of the game data (a skeleton sprite's JSON and atlas)
// are stored scrambled: a one-byte key starts at a fixed seed; each byte has
// the key added (the writer) or subtracted (the reader), modulo 256, and the
// key then becomes key × (key + 1) modulo 256.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t kSkeletonTextSeed = 0x5B;

inline void SkeletonText_Scramble(uint8_t* bytes, size_t length) {
    uint8_t key = kSkeletonTextSeed;
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = uint8_t(bytes[i] + key);
        key = uint8_t(key * (key + 1));
    }
}

inline void SkeletonText_Unscramble(uint8_t* bytes, size_t length) {
    uint8_t key = kSkeletonTextSeed;
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = uint8_t(bytes[i] - key);
        key = uint8_t(key * (key + 1));
    }
}
