// The software mixer. A device thread calls Mixer_MixDevice once per block and
// Mixer_AdvanceSources right after it with the same frame count. Sources are
// read through sample readers with linear interpolation on a 14-bit
// fixed-point position; the same step drives reading and advancing, so both
// agree on where a source is. Gains ramp across a block from the values of the
// previous block to the new ones.
#pragma once

#include <cstdint>

struct ALCcontext;
struct ALCdevice_struct;
struct SourceRecord;
struct BufferRecord;

// One gain per output channel in the device's output order, then the Doppler
// pitch factor; the same layout as a source's applied gains.
struct GainRecord {
    float gains[9];
    float pitchFactor;
};

enum Speaker : int32_t {
    SPEAKER_FRONT_LEFT = 0,
    SPEAKER_FRONT_RIGHT = 1,
    SPEAKER_FRONT_CENTER = 2,
    SPEAKER_LOW_FREQUENCY = 3,
    SPEAKER_BACK_LEFT = 4,
    SPEAKER_BACK_RIGHT = 5,
    SPEAKER_BACK_CENTER = 6,
    SPEAKER_SIDE_LEFT = 7,
    SPEAKER_SIDE_RIGHT = 8,
};

// Speaker layout and panning table for the device's format.
void Mixer_InitPanning(ALCdevice_struct* device);
// Weight of channel j of an a-channel source on output channel k of b.
float Mixer_ChannelWeight(const ALCdevice_struct* device, int32_t a, int32_t b, int32_t j, int32_t k);
// Panning-table index 0..511 of a horizontal direction (0 ahead, 128 right).
int32_t Mixer_PanIndex(float re, float im);
void Mixer_CalcSourceGains(const SourceRecord* source, const ALCcontext* context, const ALCdevice_struct* device,
                           float gain, GainRecord* record);

void Mixer_MixDevice(ALCdevice_struct* device, void* output, int32_t frames);
void Mixer_AdvanceSources(ALCdevice_struct* device, int32_t frames);
void Mixer_MixChannels(const ALCdevice_struct* device, int32_t a, const float* src, int32_t b, float* dst,
                       const float* previous, const float* target, int32_t rampFrames, int32_t offset,
                       int32_t frames);
// The per-output-frame position step of a source on a buffer.
int32_t Mixer_SourceStep(const SourceRecord* source, const BufferRecord* buffer, const ALCdevice_struct* device);

// Sees every block the device mixes, on the device thread, as interleaved
// floats before they are converted for the output: what a listener would
// hear. Returns the previous observer; null for none.
using MixerOutputObserver = void (*)(const float* samples, int32_t channels, int32_t frames);
MixerOutputObserver Mixer_SetOutputObserver(MixerOutputObserver observer);

// Where ended sources go: the playback-end tracker installs itself here. It is
// called on the device thread with no audio lock held.
using MixerEndedSourcesHandler = void (*)(const uint32_t* names, int32_t count);
MixerEndedSourcesHandler Mixer_SetEndedSourcesHandler(MixerEndedSourcesHandler handler);

// The blocks mixed since the last advance, for the audio debug window.
struct MixedBlock {
    void* output;
    int32_t frames;
    int32_t channels;
    int32_t bytesPerSample;
};
struct MixedBlockLog {
    MixedBlock* records;
    int32_t count;
    int32_t capacity;
    int32_t highest;
};
extern MixedBlockLog g_MixedBlockLog;
