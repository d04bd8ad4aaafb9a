// Ogg Vorbis sounds decoded whole with the integer decoder, read from memory
// or, for streamed sounds, from their file.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_ogg_internal.h"
#include "runtime/audio/audio_sound_data.h"

// Lets the decoder read a sound's bytes in memory as if they were a file. The decoder keeps the
// source pointer it is opened with, so that source must outlive it.
ov_callbacks AudioOgg_MemoryCallbacks() {
    ov_callbacks callbacks;
    callbacks.read_func = AudioOgg_MemoryRead;
    // Wrapped in a lambda because ov_callbacks wants ogg_int64_t, which need not be the same type
    // as the int64_t of AudioOgg_MemorySeek.
    callbacks.seek_func = [](void* source, ogg_int64_t offset, int whence) {
        return AudioOgg_MemorySeek(source, offset, whence);
    };
    callbacks.close_func = AudioOgg_MemoryClose;
    callbacks.tell_func = AudioOgg_MemoryTell;
    return callbacks;
}

// The return counts bytes, which equals the item count because the decoder asks with a size of 1;
// 0 stands for the end of the data.
size_t AudioOgg_MemoryRead(void* dest, size_t size, size_t count, void* source) {
    auto* src = static_cast<AudioOggMemorySource*>(source);
    const SAudioSound* sound = src->sound;
    if (!sound->oggData || src->position >= sound->oggSize) return 0;
    size_t want = size * count;
    // A product that overflows is taken as a request without limit, which the bytes left then cut
    // down.
    if (size != 0 && want / size != count) want = SIZE_MAX;
    const size_t left = sound->oggSize - src->position;
    // With 100 bytes in all and the position at 90, a request for 64 copies 10.
    const size_t n = want < left ? want : left;
    std::memcpy(dest, sound->oggData + src->position, n);
    src->position += static_cast<uint32_t>(n);
    return n;
}

int AudioOgg_MemorySeek(void* source, int64_t offset, int whence) {
    auto* src = static_cast<AudioOggMemorySource*>(source);
    // Widened to 64 bits, so that a negative or too large target shows up before it is stored in
    // the 32-bit position.
    const int64_t size = src->sound->oggSize;
    int64_t position;
    switch (whence) {
        case SEEK_SET: position = offset; break;
        case SEEK_CUR: position = src->position + offset; break;
        case SEEK_END: position = size - offset; break;
        default: return -1;
    }
    // Before the start is refused like past the end, without moving there.
    if (position < 0) return -1;
    if (position > size) {
        // A target past the end leaves the position at the end, where the next read gives 0, yet
        // the seek still fails.
        src->position = static_cast<uint32_t>(size);
        return -1;
    }
    src->position = static_cast<uint32_t>(position);
    return 0;
}

long AudioOgg_MemoryTell(void* source) { return static_cast<long>(static_cast<AudioOggMemorySource*>(source)->position); }
int AudioOgg_MemoryClose(void*) { return 0; }

// The codes are the OV_ constants of the Vorbis library, such as -3 for OV_HOLE and -133 for
// OV_EBADHEADER. OV_EOF, which is -2, gets the default text.
const char* Audio_OggErrorText(int code) {
    switch (code) {
        case -1: return "The call returned a 'false' status.";
        case -3:
            return "There was an interruption in the data (one of: garbage between pages, loss of sync followed by "
                   "recapture, or a corrupt page)";
        case -128: return "A read from media returned an error.";
        case -129: return "Internal logic fault; indicates a bug or heap/stack corruption.";
        case -130: return "The bitstream makes use of a feature not implemented in this library version.";
        case -131: return "Invalid argument value.";
        case -132: return "Bitstream/page/packet is not Vorbis data.";
        case -133: return "Invalid Vorbis bitstream header.";
        case -134: return "Vorbis version mismatch.";
        case -135: return "Packet data submitted to vorbis_synthesis is not audio data.";
        case -136: return "Invalid packet submitted to vorbis_synthesis.";
        case -137:
            return "Invalid stream section supplied to libvorbis/libvorbisfile, or the requested link is corrupt.";
        case -138: return "Bitstream is not seekable.";
        default: return "Unknown return/error code.";
    }
}

// Decodes the sound into one 16-bit buffer and returns its AL name. The result is 0 when the
// stream does not open, has a bad header or no usable length; a stream that breaks off later still
// yields a buffer name.
uint32_t DecompressOgg(SAudioSound* sound) {
    if (!sound || !sound->oggData || sound->oggSize == 0) return 0;
    const char* name = sound->name ? sound->name : "";
    std::printf("Decoding ogg %s ...\n", name);
    AudioOggMemorySource source{sound, 0};
    OggVorbis_File vf;
    const int opened = ov_open_callbacks(&source, &vf, nullptr, 0, AudioOgg_MemoryCallbacks());
    if (opened != 0) {
        std::printf("Error %d opening ogg stream for %s\n", opened, name);
        return 0;
    }
    // From here on the stream is open, so each return has to pass through ov_clear.
    const vorbis_info* info = ov_info(&vf, -1);
    const int channels = info ? info->channels : 0;
    const long rate = info ? info->rate : 0;
    // Only mono and stereo have a buffer format; a header that claims
    // anything else (or no rate) fails this sound alone.
    if ((channels != 1 && channels != 2) || rate <= 0 || rate > 0x7FFFFFFFL) {
        std::printf("Error %d opening ogg stream for %s\n", OV_EBADHEADER, name);
        ov_clear(&vf);
        return 0;
    }
    const ogg_int64_t total = ov_pcm_total(&vf, -1);
    // A lying or unseekable stream gives a negative or absurd total; the
    // buffer's size must fit the library's 32-bit size.
    const long long size = total < 0 ? 0 : static_cast<long long>(total) * (channels == 1 ? 2 : 4);
    // One second of stereo at 44100 Hz is 44100 * 4 = 176400 bytes.
    if (size <= 0 || size > 0x7FFFFFFFLL) {
        std::printf("ERROR: failed to allocate buffer of %lld bytes for sound %s\n", size, name);
        ov_clear(&vf);
        return 0;
    }
    // The declared length is the stream's own claim: the samples are decoded
    // into memory that grows with what really comes, never sized by the claim.
    std::vector<char> pcm;
    long long n = 0;
    while (n < size) {
        // Asks for at most 65536 bytes at a time and never beyond size, so 176400 bytes take at
        // least three reads.
        const long room = static_cast<long>(std::min<long long>(size - n, 65536));
        // Grown by the room asked for, though a read may bring less; n counts the bytes that
        // really hold samples.
        pcm.resize(static_cast<size_t>(n + room));
        const long got = ov_read(&vf, pcm.data() + n, static_cast<int>(room), nullptr);
        if (got < 1) {
            if (got < 0) std::printf("ov_read error: %d\n", static_cast<int>(got));
            break;
        }
        n += got;
    }
    // A short stream is only reported; the buffer below takes the n bytes that came.
    if (n != size) std::printf("Ogg unexpected decompressed size: %d (expected: %lld)\n", static_cast<int>(n), size);
    // The samples move to an aligned block of their own, since pcm ends with this call.
    void* block = n > 0 ? AudioAlignedAlloc(static_cast<size_t>(n), 16) : nullptr;
    if (block) std::memcpy(block, pcm.data(), static_cast<size_t>(n));
    pcm = {};
    uint32_t buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, block, static_cast<int32_t>(n),
                 static_cast<int32_t>(rate));
    Audio_ReportALError("DecompressOgg: alBufferData");
    ov_clear(&vf);
    // A buffer that did not take the block (nothing decoded) must not leak it.
    const BufferRecord* record = AL_FindBuffer(alcGetCurrentContext(), buffer);
    if (!record || record->data != block) AudioAlignedFree(block);
    return buffer;
}

// Fills in rate, channels, sample count and length without decoding the samples. A sound that
// cannot be opened keeps the values it had.
void Audio_ProbeOggInfo(SAudioSound* sound) {
    if (!sound) return;
    OggVorbis_File vf;
    AudioOggMemorySource source{sound, 0};
    FILE* file = nullptr;
    if (sound->streamed) {
        if (!sound->path) {
            std::printf("Warning: No path found for asset '%s'\n", sound->name ? sound->name : "");
            return;
        }
        file = std::fopen(sound->path, "rb");
        if (!file) return;
        // Only a failed open leaves the file for this function to close; after a good one it
        // belongs to the decoder.
        if (ov_open(file, &vf, nullptr, 0) != 0) {
            std::fclose(file);
            return;
        }
    } else if (!sound->oggData || ov_open_callbacks(&source, &vf, nullptr, 0, AudioOgg_MemoryCallbacks()) != 0) {
        return;
    }
    const vorbis_info* info = ov_info(&vf, -1);
    const ogg_int64_t total = ov_pcm_total(&vf, -1);
    sound->sampleRate = info ? static_cast<int32_t>(info->rate) : 0;
    sound->channels = info ? info->channels : 0;
    sound->totalSamples = total;
    // The code -131 is OV_EINVAL, given when the total cannot be known, and a rate of 0 would
    // divide by zero; both give length 0. 88200 samples at 44100 Hz give 2 seconds.
    sound->length = total == -131 || sound->sampleRate <= 0 ? 0.0f
                                                            : static_cast<float>(total) / sound->sampleRate;
    ov_clear(&vf);  // closes the file too
}
