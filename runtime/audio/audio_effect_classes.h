// The effect classes behind the effect types. Each is built from its type's
// parameter array (index 0 bypass) with the same clamps the script side uses,
// and takes later changes through Update (see audio_effect.h for threads).
// Every class but the delay and the gain works on at most 8 channels and uses
// that count as its stride, so a bus of more channels is outside them.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/audio/audio_effect.h"
#include "runtime/audio/mixer_bus.h"

// Runs up to eight other effects (the bands) in series on at most 8 channels.
// It holds its bands weakly: a band whose owner let it go is skipped.
class EQEffect : public AudioEffect {
public:
    explicit EQEffect(const double* parameters);
    void SetBand(int32_t index, const std::shared_ptr<AudioEffect>& band);

protected:
    void Process(float* samples, int32_t channels, int32_t frames) override;
    void Update(int32_t index, float value) override;

private:
    std::weak_ptr<AudioEffect> m_bands[8];
    AudioBuffer m_dry;
};

// ---- second-order filters (direct form I, one state per channel) ----

class BiquadEffect : public AudioEffect {
public:
    struct Coefficients {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    const Coefficients& Coeffs() const { return m_c; }
    float Frequency() const { return m_freq; }

protected:
    BiquadEffect(AudioEffectType type, const double* parameters);
    void Process(float* samples, int32_t channels, int32_t frames) override;
    void Update(int32_t index, float value) override;
    void Recompute();

    AudioEffectType m_type;
    float m_freq = 0;
    float m_q = 1;
    float m_gain = 1;  // peak and shelves only
    Coefficients m_c;
    float m_x1[8] = {}, m_x2[8] = {}, m_y1[8] = {}, m_y2[8] = {};
};

class HPF2Effect : public BiquadEffect {
public:
    explicit HPF2Effect(const double* p) : BiquadEffect(AudioEffectType::HPF2, p) {}
};
class LPF2Effect : public BiquadEffect {
public:
    explicit LPF2Effect(const double* p) : BiquadEffect(AudioEffectType::LPF2, p) {}
};
class PeakEQEffect : public BiquadEffect {
public:
    explicit PeakEQEffect(const double* p) : BiquadEffect(AudioEffectType::PeakEQ, p) {}
};
class HiShelfEffect : public BiquadEffect {
public:
    explicit HiShelfEffect(const double* p) : BiquadEffect(AudioEffectType::HiShelf, p) {}
};
class LoShelfEffect : public BiquadEffect {
public:
    explicit LoShelfEffect(const double* p) : BiquadEffect(AudioEffectType::LoShelf, p) {}
};

// The cutoff of a filter: at most 20000 and half the output rate, at least 10.
float AudioEffect_FrequencyRule(float value);

// ---- delay and reverb ----

// An interleaved ring of frames with a write position per channel.
class DelayLine : public AudioBuffer {
public:
    void ResizeAndClear(int32_t channels, int32_t frames) override;
    std::vector<int32_t> position;
    int32_t sampleRate = 48000;
};

// A feedback echo of up to 5 seconds with a fractional, linearly interpolated
// delay; time, feedback and mix glide over 720 frames.
class DelayEffect : public AudioEffect {
public:
    explicit DelayEffect(const double* parameters);
    const DelayLine& Line() const { return m_line; }

protected:
    void Process(float* samples, int32_t channels, int32_t frames) override;
    void Update(int32_t index, float value) override;

private:
    RampedValue m_time, m_feedback, m_mix;
    DelayLine m_line;
};

// Eight damped feedback combs in parallel, then four allpasses in series, per
// channel, with no cross-feed between channels.
class Reverb1Effect : public AudioEffect {
public:
    explicit Reverb1Effect(const double* parameters);
    float CombFeedback() const { return m_combs.front().feedback; }
    float CombDamp1() const { return m_combs.front().damp1; }
    float CombDamp2() const { return m_combs.front().damp2; }

protected:
    void Process(float* samples, int32_t channels, int32_t frames) override;
    void Update(int32_t index, float value) override;

private:
    struct Comb {
        float damp1 = 0, damp2 = 0, feedback = 0, store = 0;
        std::vector<float> buffer;
        int32_t index = 0;
    };
    struct Allpass {
        float feedback = 0.5f;
        std::vector<float> buffer;
        int32_t index = 0;
    };
    void SetSize(float value);
    void SetDamp(float value);

    float m_room = 0, m_damp = 0;
    RampedValue m_mix;
    std::vector<Comb> m_combs;        // 64: channel k has 8k .. 8k+7
    std::vector<Allpass> m_allpasses;  // 32: channel k has 4k .. 4k+3
};

// ---- sample-by-sample effects ----

// Sample-rate reduction (hold every factor-th input) and bit-depth reduction,
// mixed with the dry signal.
class BitcrusherEffect : public AudioEffect {
public:
    explicit BitcrusherEffect(const double* parameters);

protected:
    void Process(float* samples, int32_t channels, int32_t frames) override;
    void Update(int32_t index, float value) override;

private:
    SmoothedValue m_gain;
    int32_t m_factor = 1;
    int32_t m_resolution = 16;
    RampedValue m_mix;
    float m_held[8] = {};
    int32_t m_counter = 0;
};

// A table-driven low-frequency oscillator: falling ramp, rising ramp, sine
// from its minimum, square, triangle.
class AudioLFO {
public:
    AudioLFO();
    void SetFrequency(float f);
    void SetSampleRate(int32_t rate);
    void SetShape(float shape);
    void SetOffset(float offset);
    // The value at the current phase, then the phase moves on.
    float Next();
    float Phase() const { return m_phase; }

private:
    int32_t m_rate = 48000;
    int32_t m_shape = 0;
    float m_frequency = 1;
    float m_phase = 0;
    float m_increment = 1.0f / 48000.0f;
    float m_offset = 0;
};

class TremoloEffect : public AudioEffect {
public:
    explicit TremoloEffect(const double* parameters);

protected:
    void Process(float* samples, int32_t channels, int32_t frames) override;
    void Update(int32_t index, float value) override;

private:
    SmoothedValue m_intensity;
    AudioLFO m_lfo[8];
};

// A peak compressor: a decibel gain computer over the frame's loudest channel,
// an attack/release envelope, smoothed input and output gains.
class CompressorEffect : public AudioEffect {
public:
    explicit CompressorEffect(const double* parameters);
    float EnvelopeDb() const { return m_envelope; }

protected:
    void Process(float* samples, int32_t channels, int32_t frames) override;
    void Update(int32_t index, float value) override;

private:
    SmoothedValue m_inGain, m_outGain;
    float m_threshold = 0.125f, m_ratio = 4, m_attack = 0.05f, m_release = 0.25f;
    float m_envelope = 0;
    struct {
        float attackCoef = 0;
        int32_t attackRate = 48000;
        float releaseCoef = 0;
        int32_t releaseRate = 48000;
        float attackTime = -1;
        float releaseTime = -1;
    } m_follower;
};
