// A RIFF WAVE image of 16-bit PCM for tests that play sounds: `frames` frames
// of `channels` channels at `rate`, every channel of frame i holding
// sampleAt(i).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

template <class SampleAt>
std::vector<uint8_t> TestWave(int channels, int rate, uint32_t frames, SampleAt sampleAt) {
    const uint32_t dataBytes = frames * uint32_t(channels) * 2;
    std::vector<uint8_t> bytes(44 + dataBytes);
    auto u32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    auto u16 = [&](size_t at, uint16_t v) {
        bytes[at] = uint8_t(v);
        bytes[at + 1] = uint8_t(v >> 8);
    };
    std::memcpy(&bytes[0], "RIFF", 4);
    u32(4, 36 + dataBytes);
    std::memcpy(&bytes[8], "WAVEfmt ", 8);
    u32(16, 16);
    u16(20, 1);  // PCM
    u16(22, uint16_t(channels));
    u32(24, uint32_t(rate));
    u32(28, uint32_t(rate * channels * 2));
    u16(32, uint16_t(channels * 2));
    u16(34, 16);
    std::memcpy(&bytes[36], "data", 4);
    u32(40, dataBytes);
    size_t at = 44;
    for (uint32_t i = 0; i < frames; ++i) {
        uint16_t sample = uint16_t(int16_t(sampleAt(i)));
        for (int c = 0; c < channels; ++c, at += 2) u16(at, sample);
    }
    return bytes;
}
