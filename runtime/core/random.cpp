// WELL512a generator state and draws.
#include "runtime/core/random.h"

namespace {

struct RandomState {
    uint32_t state[16];
    uint32_t index;
    uint32_t seed;
};

constexpr RandomState Seeded(uint32_t seed) {
    RandomState s{};
    uint32_t v = seed;
    for (uint32_t& word : s.state) {
        v = (v * 214013u + 2531011u) >> 16;
        word = v;
    }
    s.index = 0;
    s.seed = seed;
    return s;
}

// Constant-initialised, so a draw made by another global's constructor already
// sees the seed-0 state.
constinit RandomState g_random = Seeded(0);

}  // namespace

void Random_SetSeed(uint32_t seed) { g_random = Seeded(seed); }

uint32_t Random_GetSeed() { return g_random.seed; }

uint32_t Random_Next32() {
    uint32_t* state = g_random.state;
    uint32_t i = g_random.index;
    uint32_t a = state[i];
    uint32_t c = state[(i + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = state[(i + 9) & 15];
    c ^= c >> 11;
    a = state[i] = b ^ c;
    uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
    i = (i + 15) & 15;
    a = state[i];
    state[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    g_random.index = i;
    return state[i];
}

uint32_t Random_IntBelow(int32_t n) {
    uint32_t bound = n < 0 ? 0u - (uint32_t)n : (uint32_t)n;
    uint32_t output = Random_Next32();
    // A bound of 0 has no values below it; answer 0 rather than divide by zero.
    return bound ? output % bound : 0;
}

double Random_Real(double x) {
    double unit = Random_Next32() * (1.0 / 4294967296.0);
    return x == 1.0 ? unit : unit * x;
}

void Random_GetState(RandomStateRecord* record) {
    for (int i = 0; i < 16; ++i) record->m_state[i] = g_random.state[i];
    record->m_index = g_random.index;
    record->m_seed = g_random.seed;
}

void Random_SetState(const RandomStateRecord* record) {
    for (int i = 0; i < 16; ++i) g_random.state[i] = record->m_state[i];
    // An index beyond the 16 words would read outside the state.
    g_random.index = record->m_index & 15;
    g_random.seed = record->m_seed;
}
