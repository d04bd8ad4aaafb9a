// The built-in sounds, synthesised while packing: a sound is a list of
// parts played one after the other, each a wave gliding from one pitch to
// another with its own loudness and decay, written as a 16-bit mono RIFF
// WAVE at 22050 samples a second. Noise is the same on every pack.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct json_object;

enum class SynthWave { Sine, Square, Saw, Noise, Silence };

struct SynthPart {
    SynthWave wave = SynthWave::Sine;
    double from = 440, to = 440;  // pitch in Hz at the part's start and end
    double ms = 100;
    double volume = 0.8;          // 0 to 1
    double decay = 0;             // per second: loudness falls as exp(-decay * t)
    double vibrato = 0;           // Hz of a 3% pitch wobble; 0 none
    int harmonics = 1;            // sine only: partials 1..n at 1/k loudness
};

constexpr int SYNTH_RATE = 22050;

std::vector<uint8_t> Synth_Wave(const std::vector<SynthPart>& parts);
// "synth": [{"wave", "from", "to", "ms", "volume", "decay", "vibrato", "harmonics"}, ...];
// where names the member in messages.
std::vector<SynthPart> Synth_Read(json_object* value, const std::string& where);
