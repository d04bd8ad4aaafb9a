// The built-in sounds are made while packing: their waves hold the pitch and
// length the manifest gives; a part the manifest gets wrong is refused.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tools/packgame/manifest_json.h"
#include "tools/packgame/sound_synth.h"

namespace {

// Turns the 16-bit samples after the 44-byte header into values from -1 up to just under 1; a
// buffer that is too short or lacks the RIFF tag gives an empty list.
std::vector<double> Samples(const std::vector<uint8_t>& wave) {
    std::vector<double> samples;
    if (wave.size() < 44 || std::memcmp(wave.data(), "RIFF", 4) != 0) return samples;
    // Low byte comes first, so bytes 0x00 0xC0 read as -16384 and become -0.5; an odd last byte is
    // dropped.
    for (size_t at = 44; at + 1 < wave.size(); at += 2)
        samples.push_back(int16_t(uint16_t(wave[at]) | uint16_t(wave[at + 1]) << 8) / 32768.0);
    return samples;
}

// The pitch in Hz with the strongest self-likeness between 50 and 400 Hz.
double Pitch(const std::vector<double>& samples) {
    double best = -1;
    int bestLag = 0;
    const size_t span = std::min<size_t>(samples.size(), 8192);
    // A lag of one period lines the wave up with itself; longer lags sum fewer products, which
    // favours one period over its multiples.
    for (int lag = SYNTH_RATE / 400; lag <= SYNTH_RATE / 50; ++lag) {
        double sum = 0;
        for (size_t i = 0; i + size_t(lag) < span; ++i) sum += samples[i] * samples[i + size_t(lag)];
        if (sum > best) best = sum, bestLag = lag;
    }
    // Lags are whole samples, so the result is quantized and callers need a tolerance.
    return bestLag ? double(SYNTH_RATE) / bestLag : 0;
}

TEST(SoundSynth, APartLastsItsTimeAtItsPitch) {
    SynthPart part;
    part.from = part.to = 220;
    part.ms = 500;
    const std::vector<double> samples = Samples(Synth_Wave({part}));
    EXPECT_EQ(samples.size(), size_t(SYNTH_RATE / 2));
    EXPECT_NEAR(Pitch(samples), 220, 3);
    SynthPart silence;
    silence.wave = SynthWave::Silence;
    for (double sample : Samples(Synth_Wave({silence}))) ASSERT_EQ(sample, 0);
}

TEST(SoundSynth, AManifestPartOutOfRangeOrOfNoKnownWaveIsRefused) {
    // Each text breaks one rule: wave name, frequency, volume, empty list, unknown key.
    const char* const refused[] = {R"([{"wave": "organ"}])", R"([{"from": 0}])", R"([{"volume": 2}])", R"([])",
                                   R"([{"pitch": 3}])"};
    for (const char* text : refused) {
        json_object* value = json_tokener_parse(text);
        EXPECT_THROW(Synth_Read(value, "synth"), ManifestError) << text;
        // EXPECT_THROW carries on after a failure, so this release is still reached.
        json_object_put(value);
    }
}

}  // namespace
