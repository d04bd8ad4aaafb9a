// Delay and reverb. Both mix a wet signal with the dry one and both ramp the
// controls that would click if they jumped: the delay's time, feedback and mix
// and the reverb's mix glide over 720 frames.
#include <algorithm>
#include <cmath>

#include "runtime/audio/audio_effect_classes.h"

// ---- delay ----

void DelayLine::ResizeAndClear(int32_t newChannels, int32_t newFrames) {
    AudioBuffer::ResizeAndClear(newChannels, newFrames);
    position.assign(size_t(std::max(channels, 0)), 0);
}

DelayEffect::DelayEffect(const double* parameters) {
    SetBypass(float(parameters[0]));
    m_time.SetBoth(AudioEffect_Clamp(float(parameters[1]), 0.0f, 5.0f));
    m_feedback.SetBoth(AudioEffect_Clamp(float(parameters[2]), 0.0f, 1.0f));
    m_mix.SetBoth(AudioEffect_Clamp(float(parameters[3]), 0.0f, 1.0f));
    m_line.sampleRate = Audio_OutputSampleRate();
    // Five seconds and one frame: the longest delay reads a frame written
    // exactly that long ago.
    m_line.ResizeAndClear(Audio_OutputChannelCount(), int32_t(float(m_line.sampleRate) * 5.0f + 1.0f));
}

void DelayEffect::Update(int32_t index, float value) {
    switch (index) {
        case 0: SetBypass(value); break;
        case 1: m_time.SetTarget(AudioEffect_Clamp(value, 0.0f, 5.0f)); break;
        case 2: m_feedback.SetTarget(AudioEffect_Clamp(value, 0.0f, 1.0f)); break;
        case 3: m_mix.SetTarget(AudioEffect_Clamp(value, 0.0f, 1.0f)); break;
        default: break;
    }
}

// The line keeps the channel count of the device it was built for; channels
// beyond it (a device opened later with more) pass through dry.
void DelayEffect::Process(float* samples, int32_t channels, int32_t frames) {
    const int32_t lineChannels = m_line.channels;
    const int32_t lineFrames = m_line.frames;
    if (!m_line.data || lineFrames <= 0) return;
    const int32_t c = std::min(channels, lineChannels);
    const float rate = float(m_line.sampleRate);
    for (int32_t f = 0; f < frames; ++f) {
        const float time = m_time.Step();
        const float feedback = m_feedback.Step();
        const float mixed = m_mix.Step();
        const float mix = bypass ? 0.0f : mixed;
        const float ds = rate * time;
        const int32_t d = int32_t(ds);
        const float frac = ds - float(d);
        float* frame = samples + int64_t(f) * channels;
        for (int32_t ch = 0; ch < c; ++ch) {
            const float x = frame[ch];
            const int32_t p = m_line.position[size_t(ch)];
            int32_t i0 = p - d;
            while (i0 < 0) i0 += lineFrames;
            int32_t i1 = i0 - 1;
            while (i1 < 0) i1 += lineFrames;
            const float s0 = m_line.data[int64_t(i0) * lineChannels + ch];
            const float s1 = m_line.data[int64_t(i1) * lineChannels + ch];
            const float delayed = s0 + (s1 - s0) * frac;
            const int32_t next = (p + 1) % lineFrames;
            m_line.position[size_t(ch)] = next;
            m_line.data[int64_t(next) * lineChannels + ch] = x + feedback * delayed;
            frame[ch] = (1.0f - mix) * x + mix * delayed;
        }
    }
}

// ---- reverb ----

namespace {

constexpr int32_t kCombEven[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int32_t kCombOdd[8] = {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640};
constexpr int32_t kAllpassEven[4] = {556, 441, 341, 225};
constexpr int32_t kAllpassOdd[4] = {579, 464, 364, 248};
constexpr float kInputGain = 0.015f;
constexpr float kAllpassFeedback = 0.5f;
constexpr float kDampScale = 0.4f;
constexpr float kRoomScale = 0.28f;
constexpr float kRoomOffset = 0.7f;

}  // namespace

Reverb1Effect::Reverb1Effect(const double* parameters) {
    // Four channel pairs; odd channels get sizes 23 samples longer so the two
    // sides of a pair do not ring alike. The sizes do not follow the rate.
    for (int32_t pass = 0; pass < 4; ++pass) {
        for (const int32_t* sizes : {kCombEven, kCombOdd})
            for (int32_t i = 0; i < 8; ++i) {
                Comb comb;
                comb.buffer.assign(size_t(sizes[i]), 0.0f);
                m_combs.push_back(std::move(comb));
            }
        for (const int32_t* sizes : {kAllpassEven, kAllpassOdd})
            for (int32_t i = 0; i < 4; ++i) {
                Allpass allpass;
                allpass.buffer.assign(size_t(sizes[i]), 0.0f);
                allpass.feedback = kAllpassFeedback;
                m_allpasses.push_back(std::move(allpass));
            }
    }
    SetBypass(float(parameters[0]));
    SetSize(float(parameters[1]));
    SetDamp(float(parameters[2]));
    m_mix.SetBoth(AudioEffect_Clamp(float(parameters[3]), 0.0f, 1.0f));
}

void Reverb1Effect::SetSize(float value) {
    m_room = AudioEffect_Clamp(value, 0.0f, 1.0f) * kRoomScale + kRoomOffset;
    const float feedback = AudioEffect_Clamp(m_room, 0.0f, 1.0f);
    for (Comb& comb : m_combs) comb.feedback = feedback;
}

void Reverb1Effect::SetDamp(float value) {
    m_damp = AudioEffect_Clamp(value, 0.0f, 1.0f) * kDampScale;
    const float damp1 = AudioEffect_Clamp(m_damp, 0.0f, 1.0f);
    for (Comb& comb : m_combs) {
        comb.damp1 = damp1;
        comb.damp2 = 1.0f - damp1;
    }
}

void Reverb1Effect::Update(int32_t index, float value) {
    switch (index) {
        case 0: SetBypass(value); break;
        case 1: SetSize(value); break;
        case 2: SetDamp(value); break;
        case 3: m_mix.SetTarget(AudioEffect_Clamp(value, 0.0f, 1.0f)); break;
        default: break;
    }
}

// With the mix at 0 (or bypassed) the output is the input while the network
// keeps filling, so raising the mix brings in a tail that is already there.
void Reverb1Effect::Process(float* samples, int32_t channels, int32_t frames) {
    const int32_t c = std::min(channels, 8);
    for (int32_t f = 0; f < frames; ++f) {
        const float mixed = m_mix.Step();
        const float mix = bypass ? 0.0f : mixed;
        float* frame = samples + int64_t(f) * c;
        for (int32_t k = 0; k < c; ++k) {
            const float x = frame[k];
            const float in = x * kInputGain;
            float acc = 0.0f;
            for (int32_t i = 8 * k; i < 8 * k + 8; ++i) {
                Comb& comb = m_combs[size_t(i)];
                float& cell = comb.buffer[size_t(comb.index)];
                const float y = cell;
                comb.store = y * comb.damp2 + comb.store * comb.damp1;
                cell = in + comb.store * comb.feedback;
                if (++comb.index >= int32_t(comb.buffer.size())) comb.index = 0;
                acc += y;
            }
            for (int32_t i = 4 * k; i < 4 * k + 4; ++i) {
                Allpass& allpass = m_allpasses[size_t(i)];
                float& cell = allpass.buffer[size_t(allpass.index)];
                const float b = cell;
                const float out = b - acc;
                cell = acc + b * allpass.feedback;
                if (++allpass.index >= int32_t(allpass.buffer.size())) allpass.index = 0;
                acc = out;
            }
            frame[k] = (1.0f - mix) * x + mix * acc;
        }
    }
}
