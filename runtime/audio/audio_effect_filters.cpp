// Second-order filters: high- and low-pass, peak and the two shelves, with the
// usual cookbook coefficients in the Q form, run in direct form I. A change of
// frequency, q or gain recomputes the coefficients and keeps the state, so a
// sweep while sound plays does not restart the filter.
#include <algorithm>
#include <cmath>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_effect_classes.h"

// Caps the value at 20000 or half the output rate, whichever is lower, then raises it to at least
// 10. With an output rate of 32000 the cap is 16000, so 18000 becomes 16000 and 3 becomes 10.
float AudioEffect_FrequencyRule(float value) {
    const float upper = std::min(20000.0f, float(Audio_OutputSampleRate()) / 2.0f);
    float f = std::min(value, upper);
    // The test is written in the negative so that a NaN, which std::min lets through as its first
    // argument, also ends up as 10.
    if (!(f > 10.0f)) f = 10.0f;
    return f;
}

// Reads the parameters in table order: bypass, frequency, q, gain. HPF2 and LPF2 have only three
// entries, so reading a fourth for them would run past the end of their table.
BiquadEffect::BiquadEffect(AudioEffectType type, const double* parameters) : m_type(type) {
    SetBypass(float(parameters[0]));
    m_freq = AudioEffect_FrequencyRule(float(parameters[1]));
    m_q = AudioEffect_Clamp(float(parameters[2]), 1.0f, 100.0f);
    if (m_type != AudioEffectType::HPF2 && m_type != AudioEffectType::LPF2)
        m_gain = AudioEffect_Clamp(float(parameters[3]), 0.000001f, AL_LARGEST_FLOAT);
    Recompute();
}

void BiquadEffect::Recompute() {
    const float rate = float(Audio_OutputSampleRate());
    const float w0 = 6.2831855f * m_freq / rate;
    const float cs = std::cos(w0);
    const float sn = std::sin(w0);
    const float alpha = sn / (2.0f * m_q);
    // Gain is a linear amplitude. The formulas reach A squared at the peak or on the shelf, so a
    // gain of 4 gives A = 2 and a boost of 4.
    const float A = std::sqrt(m_gain);
    const float sA = std::sqrt(A);
    // Values that pass the input unchanged, used for a type with no case below.
    float a0 = 1, b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    switch (m_type) {
        case AudioEffectType::HPF2:
            a0 = 1 + alpha;
            b0 = (1 + cs) / 2;
            b1 = -(1 + cs);
            b2 = (1 + cs) / 2;
            a1 = -2 * cs;
            a2 = 1 - alpha;
            break;
        // For a steady input b0 + b1 + b2 and a0 + a1 + a2 both come to 2 * (1 - cs), so the level
        // of the lowest frequencies stays as it was.
        case AudioEffectType::LPF2:
            a0 = 1 + alpha;
            b0 = (1 - cs) / 2;
            b1 = 1 - cs;
            b2 = (1 - cs) / 2;
            a1 = -2 * cs;
            a2 = 1 - alpha;
            break;
        // A gain of 1 makes A = 1 and the b terms equal to the a terms, so the signal passes
        // unchanged.
        case AudioEffectType::PeakEQ:
            a0 = 1 + alpha / A;
            b0 = 1 + alpha * A;
            b1 = -2 * cs;
            b2 = 1 - alpha * A;
            a1 = -2 * cs;
            a2 = 1 - alpha / A;
            break;
        case AudioEffectType::HiShelf:
            a0 = (A + 1) - (A - 1) * cs + 2 * sA * alpha;
            b0 = A * ((A + 1) + (A - 1) * cs + 2 * sA * alpha);
            b1 = -2 * A * ((A - 1) + (A + 1) * cs);
            b2 = A * ((A + 1) + (A - 1) * cs - 2 * sA * alpha);
            a1 = 2 * ((A - 1) - (A + 1) * cs);
            a2 = (A + 1) - (A - 1) * cs - 2 * sA * alpha;
            break;
        case AudioEffectType::LoShelf:
            a0 = (A + 1) + (A - 1) * cs + 2 * sA * alpha;
            b0 = A * ((A + 1) - (A - 1) * cs + 2 * sA * alpha);
            b1 = 2 * A * ((A - 1) - (A + 1) * cs);
            b2 = A * ((A + 1) - (A - 1) * cs - 2 * sA * alpha);
            a1 = -2 * ((A - 1) + (A + 1) * cs);
            a2 = (A + 1) + (A - 1) * cs - 2 * sA * alpha;
            break;
        default:
            break;
    }
    // Dividing by a0 here lets Process run without a division or a sixth coefficient.
    m_c = {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

void BiquadEffect::Update(int32_t index, float value) {
    const bool hasGain = m_type != AudioEffectType::HPF2 && m_type != AudioEffectType::LPF2;
    switch (index) {
        // Bypass plays no part in the coefficients, so nothing needs recomputing.
        case 0: SetBypass(value); return;
        case 1: m_freq = AudioEffect_FrequencyRule(value); break;
        case 2: m_q = AudioEffect_Clamp(value, 1.0f, 100.0f); break;
        case 3:
            if (!hasGain) return;
            m_gain = AudioEffect_Clamp(value, 0.000001f, AL_LARGEST_FLOAT);
            break;
        default: return;
    }
    Recompute();
}

// The state moves on while bypassed, so switching bypass off continues from
// the signal as it is rather than from stale memories.
void BiquadEffect::Process(float* samples, int32_t channels, int32_t frames) {
    const int32_t c = std::min(channels, 8);
    const Coefficients k = m_c;
    for (int32_t f = 0; f < frames; ++f) {
        float* frame = samples + int64_t(f) * c;
        for (int32_t ch = 0; ch < c; ++ch) {
            const float x = frame[ch];
            const float y = k.b0 * x + k.b1 * m_x1[ch] + k.b2 * m_x2[ch] - k.a1 * m_y1[ch] - k.a2 * m_y2[ch];
            // The older value moves on before the newer one is overwritten; the other order would
            // lose a sample of history.
            m_x2[ch] = m_x1[ch];
            m_y2[ch] = m_y1[ch];
            m_x1[ch] = x;
            m_y1[ch] = y;
            if (!bypass) frame[ch] = y;
        }
    }
}
