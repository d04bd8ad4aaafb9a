// RIFF WAVE images into AL buffers. The image is untrusted: every chunk is
// checked against the end of the data before its body is read.
#include <cstring>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_sound_data.h"

namespace {

uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

uint32_t Audio_UploadPCM(const uint8_t* bytes, uint32_t size, int32_t channels, int32_t bits, int32_t rate) {
    uint32_t buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR || buffer == 0) return 0;
    int32_t format = 0;
    if (channels == 1 && bits == 8) format = AL_FORMAT_MONO8;
    else if (channels == 1 && bits == 16) format = AL_FORMAT_MONO16;
    else if (channels == 2 && bits == 8) format = AL_FORMAT_STEREO8;
    else if (channels == 2 && bits == 16) format = AL_FORMAT_STEREO16;
    // A size beyond what a buffer records is refused like any other bad size;
    // without a rate the sound would never advance, so it could never end.
    if (format == 0 || size > 0x7FFFFFFFu || rate <= 0) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    alBufferData(buffer, format, bytes, static_cast<int32_t>(size), rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

uint32_t Audio_ParseWAV(const uint8_t* bytes, uint32_t size) {
    if (!bytes || size <= 3) return 0;
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return 0;
    bool haveFormat = false;
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    uint64_t at = 12;
    while (at + 8 <= size) {
        const uint8_t* id = bytes + at;
        const uint32_t length = U32(bytes + at + 4);
        const uint64_t body = at + 8;
        if (body + length > size) return 0;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (length < 16) return 0;
            format = U16(bytes + body);
            channels = U16(bytes + body + 2);
            rate = U32(bytes + body + 4);
            bits = U16(bytes + body + 14);
            if (format != 1) return 0;
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!haveFormat) return 0;
            return Audio_UploadPCM(bytes + body, length, channels, bits,
                                   rate > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(rate));
        }
        at = body + length + (length & 1u);
    }
    return 0;
}
