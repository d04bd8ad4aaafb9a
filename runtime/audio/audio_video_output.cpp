/*
 * Plays interleaved float blocks through one AL source fed from a pool of 32 buffers, all in one
 * global state guarded by its mutex. Opening creates the source and fills the free list; each
 * write takes back the buffers already played, then copies its block, queues it and starts the
 * source if it is idle. Closing undoes all of this, and an output that is not open ignores writes
 * and volume changes.
 */
#include "runtime/audio/audio_video_output.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_front.h"

namespace {

constexpr int32_t kBuffers = 32;

// Each queued AL buffer points into its own block until the mixer has played it.
struct VideoOutput {
    std::mutex mutex;
    bool open = false;
    int32_t rate = 0;
    int32_t channels = 0;
    uint32_t source = 0;
    uint32_t buffers[kBuffers] = {};
    std::vector<float> blocks[kBuffers];
    std::vector<uint32_t> free;  // buffers neither queued nor playing
};

VideoOutput g_output;

// Takes back the buffers the mixer finished; under the output's mutex.
void Reclaim() {
    int32_t processed = 0;
    alGetSourcei(g_output.source, AL_BUFFERS_PROCESSED, &processed);
    for (int32_t i = 0; i < processed; ++i) {
        uint32_t name = 0;
        alSourceUnqueueBuffers(g_output.source, 1, &name);
        if (name) g_output.free.push_back(name);
    }
}

// The caller holds the mutex. Stopping first makes the queued buffers count as processed, so
// Reclaim can unqueue them; the source then goes before the buffers, and the blocks are cleared
// last because the buffers point into them.
void CloseLocked() {
    if (!g_output.open) return;
    alSourceStop(g_output.source);
    Reclaim();
    alSourcei(g_output.source, AL_BUFFER, 0);
    alDeleteSources(1, &g_output.source);
    alDeleteBuffers(kBuffers, g_output.buffers);
    for (auto& block : g_output.blocks) block.clear();
    g_output.free.clear();
    g_output.open = false;
}

}  // namespace

bool VideoAudio_Open(int32_t sampleRate, int32_t channels) {
    std::lock_guard<std::mutex> guard(g_output.mutex);
    CloseLocked();
    if (channels != 1 && channels != 2) return false;
    if (!Audio_IsOn() || !alcGetCurrentContext() || sampleRate <= 0) return true;  // silent
    alGenSources(1, &g_output.source);
    alGenBuffers(kBuffers, g_output.buffers);
    if (Audio_ReportALError("VideoAudio_Open") != AL_NO_ERROR) return true;
    // Heard as it was recorded: beside the listener, on every speaker it names.
    alSourcei(g_output.source, AL_SOURCE_RELATIVE, 1);
    alSourcei(g_output.source, AL_DISTANCE_MODEL, AL_NONE);
    g_output.free.assign(g_output.buffers, g_output.buffers + kBuffers);
    g_output.rate = sampleRate;
    g_output.channels = channels;
    g_output.open = true;
    return true;
}

void VideoAudio_Write(const float* samples, int32_t frames) {
    std::lock_guard<std::mutex> guard(g_output.mutex);
    if (!g_output.open || !samples || frames <= 0) return;
    Reclaim();
    if (g_output.free.empty()) return;
    const uint32_t buffer = g_output.free.back();
    g_output.free.pop_back();
    // A buffer's block has the same index as its name in buffers: with names 7, 8 and 9, buffer 9
    // uses blocks[2]. The block may be overwritten because its buffer came off the free list.
    size_t slot = 0;
    while (slot + 1 < size_t(kBuffers) && g_output.buffers[slot] != buffer) ++slot;
    std::vector<float>& block = g_output.blocks[slot];
    block.assign(samples, samples + size_t(frames) * size_t(g_output.channels));
    alBufferData(buffer, g_output.channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32, block.data(),
                 int32_t(block.size() * sizeof(float)), g_output.rate);
    alSourceQueueBuffers(g_output.source, 1, &buffer);
    int32_t state = AL_INITIAL;
    alGetSourcei(g_output.source, AL_SOURCE_STATE, &state);
    // The source starts here on the first block, and again after it ran dry and stopped; a paused
    // one stays paused.
    if (state != AL_PLAYING && state != AL_PAUSED) alSourcePlay(g_output.source);
}

void VideoAudio_SetVolume(double volume) {
    std::lock_guard<std::mutex> guard(g_output.mutex);
    if (g_output.open) alSourcef(g_output.source, AL_GAIN, float(volume < 0 ? 0 : volume));
}

void VideoAudio_Close() {
    std::lock_guard<std::mutex> guard(g_output.mutex);
    CloseLocked();
}
