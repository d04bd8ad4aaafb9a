// The audio window's view of the mixer: the last block it put out, copied on
// the device thread into a fixed buffer under a lock. The observer is put in
// when the window first asks, and only where no other observer listens.
#include <algorithm>
#include <iterator>
#include <mutex>

#include "runtime/audio/audio_diagnostics.h"
#include "runtime/audio/mixer.h"

namespace {

std::mutex g_mixLock;
float g_mixSamples[8192];
int32_t g_mixCount = 0, g_mixChannels = 0;

void ObserveMix(const float* samples, int32_t channels, int32_t frames) {
    if (channels <= 0 || frames <= 0) return;
    std::lock_guard<std::mutex> hold(g_mixLock);
    const int32_t kept = std::min<int32_t>(frames, int32_t(std::size(g_mixSamples)) / channels);
    std::copy(samples, samples + size_t(kept) * size_t(channels), g_mixSamples);
    g_mixCount = kept * channels;
    g_mixChannels = channels;
}

}  // namespace

bool Audio_LastMixedBlock(std::vector<float>& samples, int32_t& channels) {
    const MixerOutputObserver previous = Mixer_SetOutputObserver(ObserveMix);
    if (previous && previous != ObserveMix) {
        Mixer_SetOutputObserver(previous);
        return false;
    }
    std::lock_guard<std::mutex> hold(g_mixLock);
    if (g_mixCount == 0) return false;
    samples.assign(g_mixSamples, g_mixSamples + g_mixCount);
    channels = g_mixChannels;
    return true;
}
