// The effects that work sample by sample without filters: the bitcrusher, the
// tremolo and its oscillator, and the compressor. (The gain lives with the
// effect base: every bus carries one.)
#include <algorithm>
#include <cmath>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_effect_classes.h"

// ---- bitcrusher ----

BitcrusherEffect::BitcrusherEffect(const double* parameters) {
    SetBypass(float(parameters[0]));
    m_gain.SetBoth(AudioEffect_Clamp(float(parameters[1]), 0.0f, AL_LARGEST_FLOAT));
    // Clamping before the cast keeps NaN and huge values away from the integer conversion.
    // Fractions are dropped: 2.9 gives a factor of 2.
    m_factor = int32_t(AudioEffect_Clamp(float(parameters[2]), 1.0f, 100.0f));
    m_resolution = int32_t(AudioEffect_Clamp(float(parameters[3]), 2.0f, 16.0f));
    m_mix.SetBoth(AudioEffect_Clamp(float(parameters[4]), 0.0f, 1.0f));
}

void BitcrusherEffect::Update(int32_t index, float value) {
    switch (index) {
        case 0: SetBypass(value); break;
        // Only the target is written, so the gain glides from where it is; the constructor sets
        // both and starts at the final value.
        case 1: m_gain.target = AudioEffect_Clamp(value, 0.0f, AL_LARGEST_FLOAT); break;
        case 2: m_factor = int32_t(AudioEffect_Clamp(value, 1.0f, 100.0f)); break;
        case 3: m_resolution = int32_t(AudioEffect_Clamp(value, 2.0f, 16.0f)); break;
        case 4: m_mix.SetTarget(AudioEffect_Clamp(value, 0.0f, 1.0f)); break;
        default: break;
    }
}

// Positive values quantise to L - 1 steps and negative ones to L, so +1 stays
// representable as -1 does.
void BitcrusherEffect::Process(float* samples, int32_t channels, int32_t frames) {
    const int32_t c = std::min(channels, 8);
    for (int32_t f = 0; f < frames; ++f) {
        const float g = m_gain.Step();
        const float m = m_mix.Step();
        // A resolution of 2 to 16 gives 2 to 32768 levels, so the divisor below is at least 1 even
        // when it is levels - 1.
        const int32_t levels = int32_t(std::pow(2.0, double(m_resolution - 1)));
        float* frame = samples + int64_t(f) * c;
        for (int32_t k = 0; k < c; ++k) {
            const float x = frame[k];
            // One counter serves all channels, so they capture on the same frame: with a factor of
            // 4, frames 0, 4 and 8 are taken and the others repeat them.
            if (m_counter == 0) {
                float held = x * g;
                if (held > 1.0f) held = 1.0f;
                if (held < -1.0f) held = -1.0f;
                m_held[k] = held;
            }
            if (!bypass) {
                const float s = float(m_held[k] > 0.0f ? levels - 1 : levels);
                // The rounded value is stored and rounded again on each held frame, which changes
                // nothing while the resolution stays the same. At 4 bits there are 8 levels: 0.4
                // becomes round(2.8) / 7 = 0.4286, and -0.4 becomes round(-3.2) / 8 = -0.375.
                m_held[k] = std::round(s * m_held[k]) / s;
                frame[k] = (1.0f - m) * x + m * m_held[k];
            }
        }
        // The factor is at least 1, so the modulo is defined. If it drops from 100 to 4 with the
        // counter at 50, 51 % 4 brings the counter back into range at 3.
        m_counter = (m_counter + 1) % m_factor;
    }
}

// ---- LFO ----

namespace {

constexpr int32_t kTableSize = 512;
constexpr int32_t kShapes = 5;

// Each row holds one period with values from 0 to 1. SetShape's number picks the row, so the order
// matters, and a new shape needs kShapes and the clamp in SetShape raised together.
struct LfoTables {
    float table[kShapes][kTableSize];
    LfoTables() {
        for (int32_t i = 0; i < kTableSize; ++i) {
            const float x = float(i) / float(kTableSize);
            table[0][i] = 1.0f - x;
            table[1][i] = x;
            table[2][i] = (1.0f + std::sin(6.2831855f * x - 3.1415927f / 2.0f)) / 2.0f;
            table[3][i] = x < 0.5f ? 0.0f : 1.0f;
            table[4][i] = x < 0.5f ? 2.0f * x : 2.0f - 2.0f * x;
        }
    }
};

// Built once per process, by the first oscillator.
const LfoTables& Tables() {
    static const LfoTables tables;
    return tables;
}

}  // namespace

AudioLFO::AudioLFO() {
    Tables();
}

void AudioLFO::SetFrequency(float f) {
    m_frequency = AudioEffect_Clamp(f, 0.0f, 20.0f);
    m_increment = m_frequency / float(m_rate);
}

void AudioLFO::SetSampleRate(int32_t rate) {
    if (rate <= 0) return;
    m_rate = rate;
    // Recomputed from the stored frequency, so rate and frequency can be set in either order.
    m_increment = m_frequency / float(m_rate);
}

void AudioLFO::SetShape(float shape) {
    m_shape = int32_t(AudioEffect_Clamp(shape, 0.0f, 4.0f));
}

// The offset shifts the phase by its change, so a second channel can run a
// fixed part of a period behind the first.
void AudioLFO::SetOffset(float offset) {
    const float o = AudioEffect_Clamp(offset, 0.0f, 1.0f);
    // Only the difference is added, so repeating an offset moves nothing. Going from 0.25 to 0.75
    // with the phase at 0.6 gives 1.1, which wraps to 0.1.
    m_phase += o - m_offset;
    m_offset = o;
    while (m_phase >= 1.0f) m_phase -= 1.0f;
    while (m_phase < 0.0f) m_phase += 1.0f;
}

float AudioLFO::Next() {
    const float* t = Tables().table[m_shape];
    const float p = AudioEffect_Clamp(m_phase, 0.0f, 1.0f) * float(kTableSize);
    const int32_t i = int32_t(p);
    const float frac = p - float(i);
    // The phase can be exactly 1 when SetOffset adds 1 to a tiny negative phase and the sum rounds
    // up; i is then 512 and wraps to entry 0.
    const int32_t i0 = i >= kTableSize ? i - kTableSize : i;
    // Entry 511 is followed by entry 0: a phase of 0.999 gives p = 511.488, a blend of 51.2% of
    // entry 511 and 48.8% of entry 0.
    const int32_t i1 = i + 1 >= kTableSize ? i - (kTableSize - 1) : i + 1;
    const float value = t[i0] + frac * (t[i1] - t[i0]);
    m_phase += m_increment;
    while (m_phase >= 1.0f) m_phase -= 1.0f;
    return value;
}

// ---- tremolo ----

namespace {

constexpr int32_t kOddChannels[4] = {1, 3, 5, 7};

}  // namespace

TremoloEffect::TremoloEffect(const double* parameters) {
    SetBypass(float(parameters[0]));
    for (AudioLFO& lfo : m_lfo) lfo.SetFrequency(float(parameters[1]));
    for (int32_t k : kOddChannels) m_lfo[k].SetOffset(float(parameters[3]));
    for (AudioLFO& lfo : m_lfo) lfo.SetShape(float(parameters[4]));
    m_intensity.SetBoth(AudioEffect_Clamp(float(parameters[2]), 0.0f, 1.0f));
    const int32_t rate = Audio_OutputSampleRate();
    for (AudioLFO& lfo : m_lfo) lfo.SetSampleRate(rate);
}

void TremoloEffect::Update(int32_t index, float value) {
    switch (index) {
        case 0: SetBypass(value); break;
        case 1:
            for (AudioLFO& lfo : m_lfo) lfo.SetFrequency(value);
            break;
        case 2: m_intensity.target = AudioEffect_Clamp(value, 0.0f, 1.0f); break;
        case 3:
            for (int32_t k : kOddChannels) m_lfo[k].SetOffset(value);
            break;
        case 4:
            for (AudioLFO& lfo : m_lfo) lfo.SetShape(value);
            break;
        default: break;
    }
}

// The oscillators run on while bypassed, so the channels keep their phases.
void TremoloEffect::Process(float* samples, int32_t channels, int32_t frames) {
    const int32_t c = std::min(channels, 8);
    for (int32_t f = 0; f < frames; ++f) {
        const float intensity = m_intensity.Step();
        float* frame = samples + int64_t(f) * c;
        for (int32_t k = 0; k < c; ++k) {
            const float v = m_lfo[k].Next();
            // The oscillator stays within 0 to 1, so the tremolo only lowers the level: at
            // intensity 0.5 the gain moves between 0.5 and 1.
            if (!bypass) frame[k] = (1.0f - intensity) * frame[k] + intensity * v * frame[k];
        }
    }
}

// ---- compressor ----

CompressorEffect::CompressorEffect(const double* parameters) {
    SetBypass(float(parameters[0]));
    m_threshold = AudioEffect_Clamp(float(parameters[2]), 0.001f, 1.0f);
    m_ratio = AudioEffect_Clamp(float(parameters[3]), 1.0f, AL_LARGEST_FLOAT);
    m_attack = AudioEffect_Clamp(float(parameters[4]), 0.001f, 0.1f);
    m_release = AudioEffect_Clamp(float(parameters[5]), 0.01f, 1.0f);
    m_inGain.SetBoth(AudioEffect_Clamp(float(parameters[1]), 0.0f, AL_LARGEST_FLOAT));
    m_outGain.SetBoth(AudioEffect_Clamp(float(parameters[6]), 0.0f, AL_LARGEST_FLOAT));
    const int32_t rate = Audio_OutputSampleRate();
    m_follower.attackRate = m_follower.releaseRate = rate;
    // Starting values only: Process compares these times with the parameters and recomputes a
    // coefficient on the first frame where they differ.
    m_follower.attackTime = 0.05f;
    m_follower.releaseTime = 0.25f;
    m_follower.attackCoef = std::exp(-1.0f / (0.05f * float(rate)));
    m_follower.releaseCoef = std::exp(-1.0f / (0.25f * float(rate)));
}

void CompressorEffect::Update(int32_t index, float value) {
    switch (index) {
        case 0: SetBypass(value); break;
        case 1: m_inGain.target = AudioEffect_Clamp(value, 0.0f, AL_LARGEST_FLOAT); break;
        case 2: m_threshold = AudioEffect_Clamp(value, 0.001f, 1.0f); break;
        case 3: m_ratio = AudioEffect_Clamp(value, 1.0f, AL_LARGEST_FLOAT); break;
        case 4: m_attack = AudioEffect_Clamp(value, 0.001f, 0.1f); break;
        case 5: m_release = AudioEffect_Clamp(value, 0.01f, 1.0f); break;
        case 6: m_outGain.target = AudioEffect_Clamp(value, 0.0f, AL_LARGEST_FLOAT); break;
        default: break;
    }
}

// The envelope is in decibels above the threshold; the gain computer turns it
// into a reduction of (1 - 1/ratio) of it. A bypassed frame is left as it
// came and the output gain holds still.
void CompressorEffect::Process(float* samples, int32_t channels, int32_t frames) {
    const int32_t c = std::min(channels, 8);
    // Computed once per block, since Set waits for the object's lock and the threshold cannot
    // change before Process returns. Its lower limit of 0.001 keeps the logarithm finite, at -60
    // dB.
    const double thresholdDb = 20.0 * std::log10(double(m_threshold));
    float y[8];
    for (int32_t f = 0; f < frames; ++f) {
        const float gi = m_inGain.Step();
        float* frame = samples + int64_t(f) * c;
        float peak = 0.0f;
        for (int32_t k = 0; k < c; ++k) {
            y[k] = gi * frame[k];
            // The loudest channel decides one gain for the whole frame, so compression does not
            // shift the balance between channels.
            peak = std::max(peak, std::fabs(y[k]));
        }
        // Silence must not reach the logarithm. It counts as 0 dB over, like any peak below the
        // threshold, so the envelope falls back towards 0.
        float over = peak > 0.0f ? float(20.0 * std::log10(double(peak)) - thresholdDb) : 0.0f;
        if (!(over > 0.0f)) over = 0.0f;
        if (m_attack != m_follower.attackTime) {
            // This coefficient closes about 63% of the gap to the new level within the attack
            // time: 2400 frames for 0.05 s at 48000.
            m_follower.attackCoef = std::exp(-1.0f / (m_attack * float(m_follower.attackRate)));
            m_follower.attackTime = m_attack;
        }
        if (m_release != m_follower.releaseTime) {
            m_follower.releaseCoef = std::exp(-1.0f / (m_release * float(m_follower.releaseRate)));
            m_follower.releaseTime = m_release;
        }
        const float coef = over > m_envelope ? m_follower.attackCoef : m_follower.releaseCoef;
        m_envelope = over + (m_envelope - over) * coef;
        if (bypass) continue;
        // With a threshold of 0.125 (-18.06 dB), a ratio of 4 and a steady peak of 0.5 (-6.02 dB),
        // the envelope settles at 12.04. Then 3.01 - 12.04 = -9.03 dB, a gain of 0.354, and the
        // peak becomes 0.177, which is 3.01 dB above the threshold. A ratio of 1 leaves the gain
        // at 1.
        const float gain = std::pow(10.0f, (m_envelope / m_ratio - m_envelope) / 20.0f);
        const float go = m_outGain.Step();
        for (int32_t k = 0; k < c; ++k) frame[k] = y[k] * gain * go;
    }
}
