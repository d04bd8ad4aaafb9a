/*
 * Reads a sound's parts from JSON and renders parts into the bytes of a WAVE file. Synth_Read
 * fills gaps with the defaults of SynthPart and checks ranges; Synth_Wave computes the samples
 * part by part, then writes header and data. One phase and one noise generator run through all
 * parts of a sound, so a part's samples can depend on those before it.
 */
#include "tools/packgame/sound_synth.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_json.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}
// Low half first, as RIFF is little-endian: 0x12345678 becomes 78 56 34 12.
void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

// A small fixed generator, so the packed game is the same on every build.
struct Noise {
    // Must not be zero: the shifts and exclusive-ors would then yield zero for ever. From any
    // other start they never reach it, so Next stays between -1 and 1.
    uint32_t state = 0x12345678u;
    double Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 2147483648.0 - 1.0;
    }
};

// Phase counts cycles, not radians; square and saw use only its fraction. The sine sum is divided
// by its total weight (1.5 for two harmonics) to stay within -1 to 1.
double Sample(const SynthPart& part, double phase, Noise& noise) {
    switch (part.wave) {
    case SynthWave::Sine: {
        double value = 0, weight = 0;
        for (int k = 1; k <= std::max(part.harmonics, 1); ++k) {
            value += std::sin(2 * kPi * phase * k) / k;
            weight += 1.0 / k;
        }
        return value / weight;
    }
    case SynthWave::Square: return phase - std::floor(phase) < 0.5 ? 1.0 : -1.0;
    case SynthWave::Saw: return 2 * (phase - std::floor(phase)) - 1;
    case SynthWave::Noise: return noise.Next();
    case SynthWave::Silence: return 0;
    }
    return 0;
}

struct WaveName {
    const char* name;
    SynthWave wave;
};
constexpr WaveName kWaves[] = {{"sine", SynthWave::Sine},   {"square", SynthWave::Square},
                               {"saw", SynthWave::Saw},     {"noise", SynthWave::Noise},
                               {"silence", SynthWave::Silence}};

}  // namespace

std::vector<uint8_t> Synth_Wave(const std::vector<SynthPart>& parts) {
    std::vector<int16_t> samples;
    Noise noise;
    double phase = 0;
    for (const SynthPart& part : parts) {
        // Rounded down: 100 ms is 2205 samples, 1 ms is 22. The fade is at most 44 samples, and 5
        // for those 22; below 4 samples it is 0 and neither fade division is reached.
        const int count = int(part.ms * SYNTH_RATE / 1000);
        // A few milliseconds of fade at both ends keep the parts from clicking.
        const int fade = std::min(count / 4, SYNTH_RATE / 500);
        for (int i = 0; i < count; ++i) {
            const double t = double(i) / SYNTH_RATE;
            // Reaches exactly 1 at the last sample, so the glide ends on part.to; a single sample
            // would otherwise divide by zero.
            const double along = count > 1 ? double(i) / (count - 1) : 0;
            double pitch = part.from + (part.to - part.from) * along;
            if (part.vibrato > 0) pitch *= 1 + 0.03 * std::sin(2 * kPi * part.vibrato * t);
            // Adding up steps, rather than multiplying pitch by time, keeps the wave continuous
            // while the pitch moves and from one part to the next. At 441 Hz a step is 0.02, so a
            // cycle takes 50 samples.
            phase += pitch / SYNTH_RATE;
            double level = part.volume * std::exp(-part.decay * t);
            if (i < fade) level *= double(i) / fade;
            if (count - 1 - i < fade) level *= double(count - 1 - i) / fade;
            const double value = std::clamp(Sample(part, phase, noise) * level, -1.0, 1.0);
            samples.push_back(int16_t(std::lround(value * 32000)));
        }
    }
    std::vector<uint8_t> out;
    const uint32_t dataSize = uint32_t(samples.size() * 2);
    PutTag(out, "RIFF");
    // The bytes after this field: 4 for WAVE, 24 for the fmt chunk, 8 for the data chunk's head,
    // then the samples.
    Put32(out, 36 + dataSize);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, SYNTH_RATE);
    // Bytes per second, followed by bytes per sample frame and bits per sample; all three must
    // change together with the sample format.
    Put32(out, SYNTH_RATE * 2);
    Put16(out, 2);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataSize);
    for (int16_t sample : samples) Put16(out, uint16_t(sample));
    return out;
}

std::vector<SynthPart> Synth_Read(json_object* value, const std::string& where) {
    Manifest_Array(value, where);
    std::vector<SynthPart> parts;
    for (size_t i = 0; i < json_object_array_length(value); ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        json_object* item = json_object_array_get_idx(value, i);
        // Without "to" the pitch holds.
        const bool glides = json_object_is_type(item, json_type_object) && json_object_object_get_ex(item, "to", nullptr);
        ManifestMembers m(item, at);
        SynthPart part;
        if (json_object* v = m.Take("wave")) {
            const char* name = Manifest_Text(v, m.Where("wave"));
            const WaveName* found = nullptr;
            for (const WaveName& w : kWaves)
                if (name && std::strcmp(w.name, name) == 0) found = &w;
            // Manifest_Fail must not return, as found is dereferenced next.
            if (!found) Manifest_Fail(m.Where("wave"), "must be sine, square, saw, noise or silence");
            part.wave = found->wave;
        }
        const struct {
            const char* key;
            double* field;
            double low, high;
        } numbers[] = {{"from", &part.from, 1, 20000},  {"to", &part.to, 1, 20000},
                       {"ms", &part.ms, 1, 10000},      {"volume", &part.volume, 0, 1},
                       {"decay", &part.decay, 0, 1000}, {"vibrato", &part.vibrato, 0, 100}};
        for (const auto& number : numbers)
            if (json_object* v = m.Take(number.key)) {
                *number.field = Manifest_Number(v, m.Where(number.key));
                // Written as a negated range test so that NaN is refused as well.
                if (!(*number.field >= number.low && *number.field <= number.high))
                    Manifest_Fail(m.Where(number.key), "is out of range");
            }
        // Without this, a part giving only "from": 880 would glide to the default of 440.
        if (!glides) part.to = part.from;
        Manifest_TakeSigned(m, "harmonics", part.harmonics);
        if (part.harmonics < 1 || part.harmonics > 16) Manifest_Fail(m.Where("harmonics"), "must be from 1 to 16");
        m.CheckAllTaken();
        parts.push_back(part);
    }
    if (parts.empty()) Manifest_Fail(where, "must hold at least one part");
    return parts;
}
