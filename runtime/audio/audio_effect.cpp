// The effect base, the factory, the device figures the classes read, the gain
// every bus carries and the EQ chain.
#include "runtime/audio/audio_effect.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_device.h"
#include "runtime/audio/audio_effect_classes.h"

namespace {

// Ids follow construction order and are not reused when an effect goes away. The counter is
// atomic, so effects built on two threads at once still get different ids.
std::atomic<int32_t> s_nextEffectId{0};

template <typename T>
std::shared_ptr<AudioEffect> Make(const double* parameters) {
    return std::make_shared<T>(parameters);
}

}  // namespace

AudioEffect::AudioEffect() : id(s_nextEffectId++) {}

void AudioEffect::Run(float* samples, int32_t channels, int32_t frames) {
    // Checked before the lock is taken, so a Process override may count on a non-null buffer with
    // at least one channel and one frame.
    if (!samples || channels <= 0 || frames <= 0) return;
    // The mutex is not recursive: a Process or Update override must not call Run, Set or Bypassed
    // on its own object.
    std::lock_guard<std::mutex> lock(m_lock);
    Process(samples, channels, frames);
}

void AudioEffect::Set(int32_t index, float value) {
    std::lock_guard<std::mutex> lock(m_lock);
    Update(index, value);
}

bool AudioEffect::Bypassed() {
    std::lock_guard<std::mutex> lock(m_lock);
    return bypass;
}

int32_t Audio_OutputSampleRate() {
    ALCcontext* context = alcGetCurrentContext();
    ALCdevice_struct* device = context ? alcGetContextsDevice(context) : nullptr;
    return device && device->frequency > 0 ? device->frequency : 48000;
}

int32_t Audio_OutputChannelCount() {
    ALCcontext* context = alcGetCurrentContext();
    ALCdevice_struct* device = context ? alcGetContextsDevice(context) : nullptr;
    const int32_t channels = device ? alFormatChannels(device->format) : 0;
    return channels > 0 ? channels : 2;
}

std::shared_ptr<AudioEffect> AudioEffect_Create(int32_t type, const double* parameters) {
    // Every class reads its whole table; a caller without parameters gets the
    // classes' lowest values rather than a read past nothing.
    static const double kNone[8] = {};
    // The compressor reads up to index 6, so eight zeros are enough for it; a class with a longer
    // table needs a longer array here.
    if (!parameters) parameters = kNone;
    switch (AudioEffectType(type)) {
        case AudioEffectType::Bitcrusher: return Make<BitcrusherEffect>(parameters);
        case AudioEffectType::Delay: return Make<DelayEffect>(parameters);
        case AudioEffectType::Gain: return Make<GainEffect>(parameters);
        case AudioEffectType::HPF2: return Make<HPF2Effect>(parameters);
        case AudioEffectType::LPF2: return Make<LPF2Effect>(parameters);
        case AudioEffectType::Reverb1: return Make<Reverb1Effect>(parameters);
        case AudioEffectType::Tremolo: return Make<TremoloEffect>(parameters);
        case AudioEffectType::PeakEQ: return Make<PeakEQEffect>(parameters);
        case AudioEffectType::HiShelf: return Make<HiShelfEffect>(parameters);
        case AudioEffectType::LoShelf: return Make<LoShelfEffect>(parameters);
        case AudioEffectType::EQ: return Make<EQEffect>(parameters);
        case AudioEffectType::Compressor: return Make<CompressorEffect>(parameters);
    }
    // The enum has a fixed underlying type, so casting an unknown number to it is well defined; it
    // matches no case and ends here. Callers have to test for null.
    return nullptr;
}

// ---- gain ----

GainEffect::GainEffect() {
    // SmoothedValue starts with current at 0, so setting only the target would fade the bus in
    // from silence.
    m_gain.SetBoth(1.0f);
}

GainEffect::GainEffect(const double* parameters) {
    SetBypass(float(parameters[0]));
    m_gain.SetBoth(AudioEffect_Clamp(float(parameters[1]), 0.0f, AL_LARGEST_FLOAT));
}

void GainEffect::Process(float* samples, int32_t channels, int32_t frames) {
    // A unity gain that is not moving leaves the block as it is.
    if (bypass || (m_gain.current == 1.0f && m_gain.target == 1.0f)) {
        for (int32_t f = 0; f < frames; ++f) m_gain.Step();
        return;
    }
    for (int32_t f = 0; f < frames; ++f) {
        const float g = m_gain.Step();
        float* frame = samples + int64_t(f) * channels;
        for (int32_t c = 0; c < channels; ++c) frame[c] *= g;
    }
}

// A new gain is written to target and current alike: it takes effect at the
// next frame.
void GainEffect::Update(int32_t index, float value) {
    if (index == 0) SetBypass(value);
    else if (index == 1) m_gain.SetBoth(AudioEffect_Clamp(value, 0.0f, AL_LARGEST_FLOAT));
}

// ---- EQ ----

EQEffect::EQEffect(const double* parameters) {
    SetBypass(float(parameters[0]));
}

void EQEffect::SetBand(int32_t index, const std::shared_ptr<AudioEffect>& band) {
    if (index < 0 || index >= 8) return;
    // Process walks the band array under this same lock, so a slot is not replaced in the middle
    // of a block. A null band empties its slot.
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_bands[index] = band;
}

void EQEffect::Process(float* samples, int32_t channels, int32_t frames) {
    const int32_t c = std::min(channels, 8);
    m_dry.ResizeAndClear(c, frames);
    // The bands overwrite samples in place, so the input has to be saved before the first one runs
    // for bypass to restore it.
    std::memcpy(m_dry.data, samples, sizeof(float) * size_t(c) * size_t(frames));
    // The strong reference from lock() keeps a band alive while it runs, even if its owner lets go
    // meanwhile. Each band takes its own lock inside the EQ's, so an EQ must not be one of its own
    // bands. Bands run during bypass too, which keeps their state moving.
    for (auto& weak : m_bands)
        if (std::shared_ptr<AudioEffect> band = weak.lock()) band->Run(samples, c, frames);
    if (bypass) std::memcpy(samples, m_dry.data, sizeof(float) * size_t(c) * size_t(frames));
}

void EQEffect::Update(int32_t index, float value) {
    if (index == 0) SetBypass(value);
}
