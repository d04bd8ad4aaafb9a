/*
 * Learns a palette by competition: the constructor lays the neurons along a grey ramp, and Learn
 * pulls the winner for each sampled pixel, with its neighbours, towards that pixel. Run then
 * rounds the network into the integer colour map, which BuildIndex sorts by green. Map and Colour
 * read that sorted map, so they are meaningful only after Run. The pixels are read only while
 * learning.
 */
#include "runtime/draw/gif_neuquant.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr int kLearningCycles = 100;
constexpr int kReserved = 3;
constexpr int kHighest = NeuQuant::kNetSize - 1;
constexpr int kRadiusBiasShift = 6;
constexpr int kInitialBiasedRadius = (NeuQuant::kNetSize / 8) << kRadiusBiasShift;
constexpr int kRadiusDecrement = 30;
constexpr int kAlphaBiasShift = 10;
constexpr int kInitialAlpha = 1 << kAlphaBiasShift;
constexpr double kGamma = 1024.0;
constexpr double kBeta = 1.0 / 1024.0;
constexpr double kBetaGamma = kBeta * kGamma;
constexpr int kSampleFactor = 30;
constexpr int kAlphaDecrement = 30 + (kSampleFactor - 1) / 3;
constexpr int kPrimes[] = {499, 491, 487, 503};

// The low six bits are fraction, so 2048 gives 32. A radius of 1 counts as 0 because
// MoveNeighbours would reach no neuron with it.
int32_t RadiusOf(int32_t biased) {
    int32_t radius = biased >> kRadiusBiasShift;
    return radius <= 1 ? 0 : radius;
}

}  // namespace

NeuQuant::NeuQuant(const uint32_t* pixels, int32_t count) : m_pixels(pixels), m_count(count) {
    for (int i = 0; i < kNetSize; ++i) {
        double level = i < kReserved ? 0.0 : double(i - kReserved) * 255.0 / double(kNetSize - kReserved);
        m_network[i][0] = m_network[i][1] = m_network[i][2] = level;
        m_frequency[i] = 1.0 / kNetSize;
        m_bias[i] = 0.0;
    }
    m_network[1][0] = m_network[1][1] = m_network[1][2] = 255.0;
    for (int32_t& g : m_greenIndex) g = 0;
}

void NeuQuant::Run() {
    Learn();
    for (int i = 0; i < kNetSize; ++i) {
        for (int c = 0; c < 3; ++c) m_colourMap[i][c] = std::clamp(int32_t(m_network[i][c] + 0.5), 0, 255);
        m_colourMap[i][3] = i;
    }
    BuildIndex();
}

// Finds two winners. The nearest neuron gains frequency and loses bias, while the one returned is
// nearest after bias is subtracted. Each contest raises every learning neuron's bias by its
// frequency, so those that seldom win become easier to choose.
int32_t NeuQuant::Contest(double blue, double green, double red) {
    double bestDistance = FLT_MAX, bestBiasedDistance = FLT_MAX;
    int32_t closest = -1, best = -1;
    for (int i = kReserved; i < kNetSize; ++i) {
        const double* n = m_network[i];
        double distance = std::fabs(n[0] - blue) + std::fabs(n[1] - green) + std::fabs(n[2] - red);
        if (distance < bestDistance) bestDistance = distance, closest = i;
        double biased = distance - m_bias[i];
        if (biased < bestBiasedDistance) bestBiasedDistance = biased, best = i;
        m_frequency[i] -= m_frequency[i] * kBeta;
        m_bias[i] += m_frequency[i] * kBetaGamma;
    }
    m_frequency[closest] += kBeta;
    m_bias[closest] -= kBetaGamma;
    return best;
}

// Moves by the fraction a: with a at 0.25, a component of 100 drawn towards 200 becomes 125.
void NeuQuant::MoveNeuron(int32_t j, double a, double blue, double green, double red) {
    double* n = m_network[j];
    n[0] -= a * (n[0] - blue);
    n[1] -= a * (n[1] - green);
    n[2] -= a * (n[2] - red);
}

// The pull fades with distance: at radius 32, q of 16 gives three quarters of a. The radius must
// not be 0, as its square divides. Both bounds are exclusive, so the low limit of 2 keeps reserved
// neurons still.
void NeuQuant::MoveNeighbours(int32_t j, int32_t radius, double a, double blue, double green, double red) {
    const int32_t lo = std::max(j - radius, 2), hi = std::min(j + radius, kNetSize);
    const double square = double(radius) * radius;
    int32_t k = j + 1, m = j - 1;
    for (int32_t q = 0; k < hi || m > lo; ++q, ++k, --m) {
        double factor = a * (square - double(q) * q) / square;
        if (k < hi) MoveNeuron(k, factor, blue, green, red);
        if (m > lo) MoveNeuron(m, factor, blue, green, red);
    }
}

void NeuQuant::Learn() {
    const int32_t n = m_count;
    if (n <= 0) return;
    const int32_t samples = n / kSampleFactor;
    // Frames under 3000 pixels take fewer than a hundred samples; they decay
    // after every sample so that the whole schedule still runs its course.
    const int32_t delta = std::max(1, samples / kLearningCycles);
    int32_t alpha = kInitialAlpha;
    int32_t biasedRadius = kInitialBiasedRadius;
    int32_t radius = RadiusOf(biasedRadius);
    int32_t step = kPrimes[3];
    // A step that does not divide the pixel count visits every pixel before repeating one.
    for (int p = 0; p < 3; ++p)
        if (n % kPrimes[p] != 0) {
            step = kPrimes[p];
            break;
        }
    int64_t position = 0;
    for (int32_t i = 0; i < samples; ++i) {
        const uint32_t pixel = m_pixels[position];
        const double blue = double((pixel >> 16) & 0xFF), green = double((pixel >> 8) & 0xFF),
                     red = double(pixel & 0xFF);
        // Set before the search below, so the first sample matches a reserved neuron and moves
        // nothing.
        if (i == 0) m_network[2][0] = blue, m_network[2][1] = green, m_network[2][2] = red;
        int32_t j = -1;
        for (int r = 0; r < kReserved && j < 0; ++r)
            if (m_network[r][0] == blue && m_network[r][1] == green && m_network[r][2] == red) j = r;
        if (j < 0) j = Contest(blue, green, red);
        if (j >= kReserved) {
            double a = double(alpha) / double(kInitialAlpha);
            MoveNeuron(j, a, blue, green, red);
            if (radius > 0) MoveNeighbours(j, radius, a, blue, green, red);
        }
        position += step;
        while (position >= n) position -= n;
        // Integer division sets the pace: the first decay takes alpha from 1024 to 998 and the
        // radius from 32 to 30.
        if ((i + 1) % delta == 0) {
            alpha -= alpha / kAlphaDecrement;
            biasedRadius -= biasedRadius / kRadiusDecrement;
            radius = RadiusOf(biasedRadius);
        }
    }
}

// Selection sort swaps whole rows, keeping the neuron number with its colour. A green held by
// entries 4 to 6 indexes 5, the middle of its run; absent greens below the next one index 7.
// Greens must lie in 0 to 255, which Run's clamp ensures.
void NeuQuant::BuildIndex() {
    int32_t previous = 0, start = 0;
    for (int i = 0; i < kNetSize; ++i) {
        int smallest = i;
        for (int j = i + 1; j < kNetSize; ++j)
            if (m_colourMap[j][1] < m_colourMap[smallest][1]) smallest = j;
        if (smallest != i)
            for (int c = 0; c < 4; ++c) std::swap(m_colourMap[i][c], m_colourMap[smallest][c]);
        const int32_t green = m_colourMap[i][1];
        if (green != previous) {
            m_greenIndex[previous] = (start + i) >> 1;
            for (int32_t g = previous + 1; g < green; ++g) m_greenIndex[g] = i;
            previous = green;
            start = i;
        }
    }
    m_greenIndex[previous] = (start + kHighest) >> 1;
    for (int32_t g = previous + 1; g < 256; ++g) m_greenIndex[g] = kHighest;
}

// Searches outwards from the green index in both directions. As greens are sorted, a direction
// ends once its green difference alone reaches the best distance. The starting 1000 exceeds the
// largest distance between byte colours, 765, so such a colour always finds an entry.
int32_t NeuQuant::Map(int32_t blue, int32_t green, int32_t red) const {
    int32_t bestDistance = 1000, best = -1;
    int32_t i = m_greenIndex[std::clamp(green, 0, 255)], m = i - 1;
    auto consider = [&](int32_t at, int32_t greenDifference) {
        int32_t distance = std::abs(greenDifference) + std::abs(m_colourMap[at][0] - blue);
        if (distance >= bestDistance) return;
        distance += std::abs(m_colourMap[at][2] - red);
        if (distance < bestDistance) bestDistance = distance, best = at;
    };
    while (i < kNetSize || m >= 0) {
        if (i < kNetSize) {
            int32_t difference = m_colourMap[i][1] - green;
            if (difference >= bestDistance) i = kNetSize;
            else consider(i++, difference);
        }
        if (m >= 0) {
            int32_t difference = green - m_colourMap[m][1];
            if (difference >= bestDistance) m = -1;
            else consider(m--, difference);
        }
    }
    return best;
}
