// DSP effects as the bus graph runs them. Every effect works in place on
// interleaved f32 frames (sample of channel c in frame f at f * channels + c),
// keeps its processing state (filter memories, delay lines, envelopes, LFO
// phases) from block to block, and takes parameter changes between frames.
//
// Threads: Process runs on the device thread, Update on the main thread, on the
// same object. Each object has its own small lock, taken by Run and Update, so
// a parameter and the coefficients computed from it are never seen half
// written; an update waits at most for the block that is running.
//
// Parameter index 0 is bypass in every class. A bypassed effect still runs its
// state forward (filters, delay lines, LFOs) so switching it back on does not
// jump; only the output is the input.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

enum class AudioEffectType : int32_t {
    Bitcrusher = 0,
    Delay = 1,
    Gain = 2,
    HPF2 = 3,
    LPF2 = 4,
    Reverb1 = 5,
    Tremolo = 6,
    PeakEQ = 7,
    HiShelf = 8,
    LoShelf = 9,
    EQ = 10,
    Compressor = 11,
};
constexpr int32_t AUDIO_EFFECT_TYPE_COUNT = 12;

class AudioEffect {
public:
    AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;
    virtual ~AudioEffect() = default;

    // Process under the object's lock: what the bus graph calls.
    void Run(float* samples, int32_t channels, int32_t frames);
    // A parameter from the main thread, under the same lock.
    void Set(int32_t index, float value);
    bool Bypassed();

    // Process id: from a process-wide counter, first 0.
    const int32_t id;

protected:
    virtual void Process(float* samples, int32_t channels, int32_t frames) = 0;
    virtual void Update(int32_t index, float value) = 0;
    // A NaN counts as set.
    void SetBypass(float value) { bypass = !(value == 0.0f); }
    // Held by Run and Set around Process and Update.
    std::mutex& ObjectLock() { return m_lock; }

    bool bypass = false;

private:
    std::mutex m_lock;
};

// What the effect classes read of the output device: its sample rate (48000
// without a device) and channel count (2 without a device).
int32_t Audio_OutputSampleRate();
int32_t Audio_OutputChannelCount();

// A value that follows its target by one pole per frame, about 240 frames to
// settle: changes of level do not click.
struct SmoothedValue {
    static constexpr float kA = 0.97415977f;  // e^(-2π/240)
    float target = 0;
    float a = kA;
    float oneMinusA = 1.0f - kA;
    float current = 0;

    void SetBoth(float v) { target = current = v; }
    float Step() {
        if (current != target) current = oneMinusA * target + a * current;
        return current;
    }
};

// A value that moves in equal steps over 720 frames to a new target.
struct RampedValue {
    static constexpr int32_t kLength = 720;
    float target = 0;
    float current = 0;
    float step = 0;
    int32_t remaining = 0;
    int32_t length = kLength;

    void SetBoth(float v) {
        target = current = v;
        step = 0;
        remaining = 0;
    }
    void SetTarget(float v) {
        target = v;
        step = (target - current) / float(length);
        remaining = length;
    }
    float Step() {
        if (remaining > 0) {
            current += step;
            --remaining;
        } else {
            current = target;
            step = 0;
        }
        return current;
    }
};

// The effect of a type built from its parameter array (doubles, index 0
// bypass, as many as the type's table has); none for an unknown type.
std::shared_ptr<AudioEffect> AudioEffect_Create(int32_t type, const double* parameters);

// A smoothed volume on all channels. The one every mixer bus carries is built
// without parameters: gain 1, not bypassed.
class GainEffect : public AudioEffect {
public:
    GainEffect();
    explicit GainEffect(const double* parameters);
    float TargetGain() const { return m_gain.target; }

protected:
    void Process(float* samples, int32_t channels, int32_t frames) override;
    void Update(int32_t index, float value) override;

private:
    SmoothedValue m_gain;
};

// Clamps as the parameter tables do: above the maximum is the maximum, then
// anything not above the minimum (NaN too) is the minimum.
inline float AudioEffect_Clamp(float v, float lo, float hi) {
    if (v > hi) v = hi;
    if (!(v > lo)) v = lo;
    return v;
}
