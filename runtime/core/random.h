// The runtime's one random generator: WELL512a over 16 words, seeded by a
// 16-bit linear congruential sequence. Every draw of scripts and of the runtime
// (random, shuffles, choose, particle spreads) comes from it, so saving and
// restoring its state replays the same numbers. Main thread only, no lock.
#pragma once

#include <cstdint>

// A copy of the whole generator: the words, then the index, then the seed.
struct RandomStateRecord {
    uint32_t m_state[16];
    uint32_t m_index;
    uint32_t m_seed;
};

// Stores the seed and refills the state; at program start the state is as
// Random_SetSeed(0) leaves it.
void Random_SetSeed(uint32_t seed);
uint32_t Random_GetSeed();
uint32_t Random_Next32();
// The next output modulo |n| (|-2^31| is 2^31); 0 for n = 0.
uint32_t Random_IntBelow(int32_t n);
// Uniform in [0, x) for positive x.
double Random_Real(double x);
void Random_GetState(RandomStateRecord* record);
void Random_SetState(const RandomStateRecord* record);
