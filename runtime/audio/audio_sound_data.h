// A playable sound: what the decoders need of it (its name, its Ogg bytes or,
// for a streamed sound, its file, and the facts the probe fills in) and what
// the engine keeps besides (gain, pitch, loop points, its data and AL buffer).
// The sound table (audio_sounds.h) owns the records of the sound assets.
#pragma once

#include <cstdint>

#include "runtime/audio/audio_fade.h"
#include "runtime/data/chunk_in.h"

struct SAudioSound {
    const char* name = "";
    const uint8_t* oggData = nullptr;
    uint32_t oggSize = 0;
    bool streamed = false;
    const char* path = nullptr;  // UTF-8; streamed sounds only
    float length = 0.0f;         // seconds; 0 or less until known
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int64_t totalSamples = 0;

    // What the engine keeps of a playable sound besides.
    SAudioFade gain;                // set at once to an asset's volume
    float pitch = 1.0f;
    double loopStart = 0.0, loopEnd = 0.0;  // seconds; 0 for none
    ImageBytes data;                // the audio file's bytes inside the game data; none until attached
    int32_t dataIndex = -1;         // its entry in its group's AUDO table
    uint32_t alBuffer = 0;          // 0: none; all ones once an unload deleted it
    bool compressed = false;        // Ogg decoded while playing
    bool decompressOnLoad = false;  // Ogg decoded whole into the AL buffer at load
    float startPosition = 0.0f;     // where voices start when the play gives no offset
    int32_t group = 0;

    // Sounds scripts make at run time (buffer sounds, play queues, streams).
    int32_t bufferIndex = -1;       // the script buffer a buffer sound was made from
    bool destroyed = false;         // a stream a script destroyed: no longer resolves
    int32_t sampleFormat = 0;       // play queues: 1 = 8-bit, 2 = 16-bit
    int32_t queueChannels = 0;      // play queues: 0 mono, 1 stereo, 2 3-D
    struct SAudioVoice* queueVoice = nullptr;
    bool isPlayQueue = false;
    bool postsQueueEvents = false;

    // Streamed and compressed sounds play through a decoding channel, never an AL buffer.
    bool ChannelPlayed() const { return streamed || compressed; }
};

// A RIFF WAVE image as an AL buffer that points into the image; 0 on failure.
uint32_t Audio_ParseWAV(const uint8_t* bytes, uint32_t size);
// PCM frames of 1 or 2 channels at 8 or 16 bits as an AL buffer; 0 on failure.
uint32_t Audio_UploadPCM(const uint8_t* bytes, uint32_t size, int32_t channels, int32_t bits, int32_t rate);
// The whole Ogg sound decoded into an AL buffer; 0 on failure. The block is
// AudioAlignedAlloc'd: the sound loader hands it to the buffer to own.
uint32_t DecompressOgg(SAudioSound* sound);
void Audio_ProbeOggInfo(SAudioSound* sound);
const char* Audio_OggErrorText(int code);

// The in-memory data source the decoder reads a sound's Ogg bytes through.
struct AudioOggMemorySource {
    const SAudioSound* sound;
    uint32_t position;
};
size_t AudioOgg_MemoryRead(void* dest, size_t size, size_t count, void* source);
int AudioOgg_MemorySeek(void* source, int64_t offset, int whence);
long AudioOgg_MemoryTell(void* source);
int AudioOgg_MemoryClose(void* source);
