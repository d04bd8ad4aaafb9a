// The sounds scripts make at run time, each kind in a table of its own with
// its own id range: buffer sounds (100000 + slot) made from PCM bytes of a
// script buffer, play queues (200000 + slot) to which such bytes are
// appended while they play, and streams (300000 + slot) that play an Ogg file
// through an Ogg channel. A freed slot is reused by the next create of its
// kind. Main thread only.
//
// A buffer sound's AL buffer points straight into the script buffer's
// memory: the front end keeps that buffer's reference count raised until the
// buffer sound is freed or handed back, so the bytes outlive every play.
#pragma once

#include <cstdint>
#include <vector>

struct SAudioSound;
struct SAudioVoice;

constexpr int32_t AUDIO_BUFFER_SOUND_BASE = 100000;
constexpr int32_t AUDIO_QUEUE_BASE = 200000;
constexpr int32_t AUDIO_STREAM_BASE = 300000;

inline bool Audio_IsQueueId(int64_t id) {
    return id >= AUDIO_QUEUE_BASE && id < AUDIO_STREAM_BASE;
}

// The record of an id in 100000 - 399999, or null (a destroyed stream too).
SAudioSound* Audio_GetScriptSound(int32_t id);

// bytes + offset holds length bytes of PCM; sampleBits 8 or 16; channels 1
// means stereo, 0 and 2 mono. The id, or -1.
int32_t Audio_CreateBufferSound(const uint8_t* bytes, int32_t bufferIndex, int32_t sampleBits, int32_t rate,
                                int32_t offset, int32_t length, int32_t channels);
// Stops its voices, frees it; the index of the buffer it was made from, or -1.
int32_t Audio_FreeBufferSound(int32_t id);

int32_t Audio_CreatePlayQueue(int32_t sampleBits, int32_t rate, int32_t channels, bool events);
// Appends the bytes to the queue's source; the queue voice's id, or -1.
int32_t Audio_QueueBufferSound(int32_t queueId, const uint8_t* bytes, int32_t bufferIndex, int32_t offset,
                               int32_t length);
// Gives back the buffers the voice's source has finished.
void Audio_DrainQueueBuffers(SAudioVoice* voice, int32_t queueId, bool shutdown);
bool Audio_FreePlayQueue(int32_t id);

// A buffer a play queue gave back: the script buffer it came from (-1 when
// none matched) and whether the queue was shutting down.
struct AudioQueueRecord {
    int32_t queueId;
    int32_t bufferIndex;
    bool shutdown;
};
std::vector<AudioQueueRecord> Audio_TakeQueueRecords();

// A stream of the Ogg file at the (resolved) path; its id.
int32_t Audio_CreateStream(const char* path);
// 1, or -1 when the id names no live stream.
int32_t Audio_DestroyStream(int32_t id);

// Once per tick: fades of buffer sounds and queues, queues' finished buffers.
void Audio_ScriptSoundsTick(int64_t now);
// Frees the destroyed streams no channel plays any more.
void Audio_FreeDestroyedStreams();
void Audio_FreeScriptSounds();
