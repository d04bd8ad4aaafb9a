// What the decoders need of a sound: its name, its Ogg bytes (or, for a
// streamed sound, its file) and the facts the probe fills in. The sound
// records module owns the full record.
#pragma once

#include <cstdint>

struct SAudioSound {
    const char* name = "";
    const uint8_t* oggData = nullptr;
    uint32_t oggSize = 0;
    bool streamed = false;
    const char* path = nullptr;  // UTF-8; streamed sounds only
    float length = 0.0f;         // seconds
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int64_t totalSamples = 0;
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
