// The neural-net colour quantiser that learns a 256-colour palette from one
// GIF frame. Three neurons are reserved (black, white and the frame's first
// sampled colour) so that those exact colours always map to themselves; the
// other 253 learn from a sparse, prime-stepped sample of the pixels.
#pragma once

#include <cstdint>

class NeuQuant {
public:
    static constexpr int kNetSize = 256;
    static constexpr int kSmallestFrame = 503;

    // pixels: words with red in bits 0-7, green 8-15, blue 16-23; the
    // caller keeps them alive through Learn.
    NeuQuant(const uint32_t* pixels, int32_t count);

    // Set-up, learning, the sorted colour map and its green index.
    void Run();
    void Learn();
    // Sorts the colour map by green and builds the search index over it.
    void BuildIndex();
    // The position in the sorted colour map of the closest colour.
    int32_t Map(int32_t blue, int32_t green, int32_t red) const;
    // Entry k of the sorted colour map: blue, green, red, original neuron.
    const int32_t* Colour(int32_t k) const { return m_colourMap[k]; }

private:
    int32_t Contest(double blue, double green, double red);
    void MoveNeuron(int32_t j, double a, double blue, double green, double red);
    void MoveNeighbours(int32_t j, int32_t radius, double a, double blue, double green, double red);

    const uint32_t* m_pixels;
    int32_t m_count;
    double m_network[kNetSize][3];  // blue, green, red
    double m_bias[kNetSize];
    double m_frequency[kNetSize];
    int32_t m_colourMap[kNetSize][4];
    int32_t m_greenIndex[256];
};
