/*
 * Checks how in-memory WAV and Ogg images become AL buffers, and how images that must be refused
 * are turned away. The WAV half builds its input from byte helpers: a body goes through Chunk into
 * a run of chunks, Riff puts the file header in front, and Audio_ParseWAV gets the result. The Ogg
 * half takes encoded sines from EncodeSine, damages some of them, and looks at the probed fields,
 * the decoded buffer and the printed messages. A buffer name of 0 means refusal throughout. The
 * fixture's context is where returned names are looked up.
 */
#include "runtime/audio/tests/audio_fixture.h"

#include <cstring>
#include <string>

#include "runtime/audio/audio_sound_data.h"
#include "runtime/audio/tests/test_ogg.h"

namespace {

// Writes the low byte first, as RIFF requires, whatever the byte order of the host: 0x01020304
// goes out as 04 03 02 01.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
// The id must have four characters, since exactly four are copied; hence the trailing space in
// "fmt ". The size field counts the body alone: a 3-byte body is stored with size 3 but takes 12
// bytes, 8 of header, 3 of body and 1 of padding.
void Chunk(std::vector<uint8_t>& v, const char* id, const std::vector<uint8_t>& body, bool pad = true) {
    v.insert(v.end(), id, id + 4);
    Put32(v, static_cast<uint32_t>(body.size()));
    v.insert(v.end(), body.begin(), body.end());
    if (pad && (body.size() & 1)) v.push_back(0);
}
// Byte rate and frame size are derived from the arguments, so a case that varies one field stays
// consistent in the others: stereo at 44100 Hz and 8 bits gives 88200 bytes a second and 2 bytes a
// frame.
std::vector<uint8_t> Fmt(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, int extra = 0) {
    std::vector<uint8_t> f;
    Put16(f, format);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, rate * channels * bits / 8);
    Put16(f, static_cast<uint16_t>(channels * bits / 8));
    Put16(f, bits);
    for (int i = 0; i < extra; ++i) f.push_back(0);
    return f;
}
// The header's size covers the WAVE tag and the chunks but not the first 8 bytes: 232 bytes of
// chunks store 236 in an image of 244.
std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks) {
    std::vector<uint8_t> v = {'R', 'I', 'F', 'F'};
    Put32(v, static_cast<uint32_t>(chunks.size() + 4));
    v.insert(v.end(), {'W', 'A', 'V', 'E'});
    v.insert(v.end(), chunks.begin(), chunks.end());
    return v;
}
// Makes two bytes per count whatever format the case declares, so 100 gives 200 bytes: 100 frames
// of mono 16-bit or of stereo 8-bit.
std::vector<uint8_t> Samples(int frames) {
    std::vector<uint8_t> d;
    for (int i = 0; i < frames; ++i) Put16(d, static_cast<uint16_t>(i * 300));
    return d;
}

}  // namespace

using SoundDataTest = AudioFixture;

TEST_F(SoundDataTest, WavImages) {
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        bool parses;
        int32_t format;
    };
    std::vector<uint8_t> plain, extended, withList, dataFirst, float32, wide, quad, lying, noData, shortFmt;
    Chunk(plain, "fmt ", Fmt(1, 1, 22050, 16));
    Chunk(plain, "data", Samples(100));
    Chunk(extended, "fmt ", Fmt(1, 2, 44100, 8, 2));
    Chunk(extended, "data", Samples(100));
    Chunk(withList, "fmt ", Fmt(1, 1, 8000, 8));
    // Three bytes of body bring a pad byte; a parser that stepped by the bare size would look for
    // the data header one byte early.
    Chunk(withList, "LIST", {1, 2, 3});
    Chunk(withList, "data", Samples(10));
    Chunk(dataFirst, "data", Samples(10));
    Chunk(dataFirst, "fmt ", Fmt(1, 1, 8000, 16));
    Chunk(float32, "fmt ", Fmt(3, 1, 8000, 32));
    Chunk(float32, "data", Samples(10));
    // The 24 bytes of data below are eight whole 3-byte frames, so the sample width is the reason
    // to refuse, not a partial frame.
    Chunk(wide, "fmt ", Fmt(1, 1, 8000, 24));
    Chunk(wide, "data", Samples(12));
    Chunk(quad, "fmt ", Fmt(1, 4, 8000, 16));
    Chunk(quad, "data", Samples(16));
    Chunk(lying, "fmt ", Fmt(1, 1, 8000, 16));
    Chunk(lying, "data", Samples(10));
    // The fmt chunk takes 24 bytes and the data chunk 28, so this is index 28, the low byte of the
    // data size, which goes from 20 to 255. Another sample count above would move the index.
    lying[lying.size() - 24] = 0xFF;  // the data chunk claims far more than the image holds
    Chunk(noData, "fmt ", Fmt(1, 1, 8000, 16));
    std::vector<uint8_t> noRate, noChannels, oddData;
    Chunk(noRate, "fmt ", Fmt(1, 1, 0, 16));
    Chunk(noRate, "data", Samples(10));
    Chunk(noChannels, "fmt ", Fmt(1, 0, 8000, 16));
    Chunk(noChannels, "data", Samples(10));
    Chunk(oddData, "fmt ", Fmt(1, 2, 8000, 16));
    Chunk(oddData, "data", Samples(3));  // 6 bytes: not whole stereo frames
    Chunk(shortFmt, "fmt ", std::vector<uint8_t>(14, 0));
    Chunk(shortFmt, "data", Samples(10));
    Case cases[] = {
        {"plain", Riff(plain), true, AL_FORMAT_MONO16},
        {"fmt of 18 bytes", Riff(extended), true, AL_FORMAT_STEREO8},
        {"odd LIST before data", Riff(withList), true, AL_FORMAT_MONO8},
        {"data before fmt", Riff(dataFirst), false, 0},
        {"float", Riff(float32), false, 0},
        {"24-bit", Riff(wide), false, 0},
        {"4 channels", Riff(quad), false, 0},
        {"lying data size", Riff(lying), false, 0},
        {"no data", Riff(noData), false, 0},
        {"a rate of 0", Riff(noRate), false, 0},
        {"no channels", Riff(noChannels), false, 0},
        {"data of part of a frame", Riff(oddData), false, 0},
        {"fmt below 16", Riff(shortFmt), false, 0},
        {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, 0},
        {"tiny", {'R', 'I', 'F'}, false, 0},
    };
    for (const Case& c : cases) {
        uint32_t b = Audio_ParseWAV(c.image.data(), static_cast<uint32_t>(c.image.size()));
        EXPECT_EQ(b != 0, c.parses) << c.what;
        // A refused image has no record to look up, so the format is compared just when a buffer
        // came back.
        if (b) {
            EXPECT_EQ(AL_FindBuffer(context, b)->format, c.format) << c.what;
        }
    }
    // The buffer points into the image: nothing is copied.
    std::vector<uint8_t> image = Riff(plain);
    uint32_t b = Audio_ParseWAV(image.data(), static_cast<uint32_t>(image.size()));
    const BufferRecord* r = AL_FindBuffer(context, b);
    // RIFF header 12, fmt header 8, fmt body 16, data header 8: the samples start at byte 44.
    EXPECT_EQ(r->data, image.data() + 12 + 8 + 16 + 8);
    // Length counts frames, not bytes: 200 bytes at 2 bytes a frame.
    EXPECT_EQ(r->length, 100u);
    EXPECT_EQ(r->frequency, 22050);
    // Every truncation of a good image is refused without reading past its end.
    for (size_t n = 0; n + 1 < image.size(); ++n) {
        // Copying the cut gives it an end of its own, so a read too far leaves the vector instead
        // of landing in the rest of the image.
        std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<long>(n));
        EXPECT_EQ(Audio_ParseWAV(cut.data(), static_cast<uint32_t>(cut.size())), 0u) << n;
    }
}

TEST_F(SoundDataTest, OggRefusesWhatIsNotOgg) {
    // The first four bytes are a genuine page marker and the rest is filler, so a look at the
    // marker alone would not refuse it.
    std::vector<uint8_t> junk(300, 0x5A);
    std::memcpy(junk.data(), "OggS", 4);
    SAudioSound sound;
    sound.name = "junk";
    sound.oggData = junk.data();
    sound.oggSize = static_cast<uint32_t>(junk.size());
    testing::internal::CaptureStdout();
    EXPECT_EQ(DecompressOgg(&sound), 0u);
    std::string printed = testing::internal::GetCapturedStdout();
    // rfind from position 0 is a prefix test. The text between "Error " and " opening" is left
    // unchecked.
    EXPECT_EQ(printed.rfind("Decoding ogg junk ...\nError ", 0), 0u) << printed;
    EXPECT_NE(printed.find(" opening ogg stream for junk\n"), std::string::npos);

    Audio_ProbeOggInfo(&sound);
    EXPECT_EQ(sound.sampleRate, 0);
    SAudioSound empty;
    EXPECT_EQ(DecompressOgg(&empty), 0u);
    SAudioSound streamed;
    streamed.name = "music";
    streamed.streamed = true;
    testing::internal::CaptureStdout();
    Audio_ProbeOggInfo(&streamed);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: No path found for asset 'music'\n");
}

TEST(OggMemorySource, ReadSeekTell) {
    const uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    SAudioSound sound;
    sound.oggData = bytes;
    sound.oggSize = 10;
    AudioOggMemorySource src{&sound, 0};
    uint8_t out[16] = {};
    // The result counts bytes, not items: 2 * 3 gives 6, where fread would return 3. The next
    // reads get the remaining 4, then 0 at the end.
    EXPECT_EQ(AudioOgg_MemoryRead(out, 2, 3, &src), 6u);
    EXPECT_EQ(out[5], 5);
    EXPECT_EQ(AudioOgg_MemoryRead(out, 1, 16, &src), 4u);
    EXPECT_EQ(AudioOgg_MemoryRead(out, 1, 16, &src), 0u);
    // The rows run in order on one source, so SEEK_CUR builds on the row before: 3 + 2 = 5.
    // SEEK_END counts back from the end, 10 - 4 = 6. A target past the end fails yet leaves the
    // position at 10, and the last two failures keep it there.
    struct Case {
        int64_t offset;
        int whence, result;
        long position;
    } cases[] = {
        {3, SEEK_SET, 0, 3}, {2, SEEK_CUR, 0, 5}, {4, SEEK_END, 0, 6},
        {20, SEEK_SET, -1, 10}, {1, 7, -1, 10}, {-30, SEEK_CUR, -1, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AudioOgg_MemorySeek(&src, c.offset, c.whence), c.result) << c.offset << " " << c.whence;
        EXPECT_EQ(AudioOgg_MemoryTell(&src), c.position) << c.offset << " " << c.whence;
    }
    EXPECT_EQ(AudioOgg_MemoryClose(&src), 0);
    EXPECT_STREQ(Audio_OggErrorText(-132), "Bitstream/page/packet is not Vorbis data.");
    // A code without a message of its own gets the general text.
    EXPECT_STREQ(Audio_OggErrorText(-2), "Unknown return/error code.");
}


TEST_F(SoundDataTest, OggDecodesWholeIntoAnOwnedBuffer) {
    struct Case {
        int channels;
        long rate, frames;
        int32_t format;
    } cases[] = {
        {2, 44100, 44100, AL_FORMAT_STEREO16},
        {1, 22050, 11025, AL_FORMAT_MONO16},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> ogg = EncodeSine(c.channels, c.rate, c.frames);
        // EncodeSine returns an empty vector when the encoder cannot be started; stop here rather
        // than decode nothing.
        ASSERT_GT(ogg.size(), 100u);
        SAudioSound sound;
        sound.name = "sine";
        sound.oggData = ogg.data();
        sound.oggSize = static_cast<uint32_t>(ogg.size());
        Audio_ProbeOggInfo(&sound);
        EXPECT_EQ(sound.sampleRate, c.rate);
        EXPECT_EQ(sound.channels, c.channels);
        // Counts frames, not samples over all channels: the stereo case expects 44100, not 88200.
        EXPECT_EQ(sound.totalSamples, c.frames);
        EXPECT_NEAR(sound.length, static_cast<float>(c.frames) / c.rate, 1e-6f);

        testing::internal::CaptureStdout();
        uint32_t b = DecompressOgg(&sound);
        // The exact match also proves that an intact stream prints no complaint about its size.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Decoding ogg sine ...\n");
        ASSERT_NE(b, 0u);
        alBufferAdoptData(b);
        const BufferRecord* r = AL_FindBuffer(context, b);
        EXPECT_EQ(r->size, c.frames * c.channels * 2);
        EXPECT_EQ(r->format, c.format);
        EXPECT_EQ(r->frequency, c.rate);
        // The tone survives: its peak sits near the encoded amplitude.
        const auto* pcm = static_cast<const int16_t*>(r->data);
        int peak = 0;
        // The size is in bytes, so half of it is the sample count over all channels.
        for (int32_t i = 0; i < r->size / 2; ++i) peak = std::max(peak, std::abs(static_cast<int>(pcm[i])));
        EXPECT_NEAR(peak / 32768.0, 0.5, 0.1);
    }
    // A stream that claims hours decodes what it holds, in memory of that size.
    {
        std::vector<uint8_t> lying = EncodeSine(1, 22050, 22050);
        // Claims 476280000 frames, over 950 MB of mono 16-bit PCM, for one second of sound.
        OggLieAboutLength(lying, 22050ull * 3600 * 6);
        SAudioSound sound;
        sound.name = "lying";
        sound.oggData = lying.data();
        sound.oggSize = static_cast<uint32_t>(lying.size());
        testing::internal::CaptureStdout();
        uint32_t b = DecompressOgg(&sound);
        testing::internal::GetCapturedStdout();
        ASSERT_NE(b, 0u);
        alBufferAdoptData(b);
        // What the stream holds, give or take its last block; never what it claims.
        EXPECT_GE(AL_FindBuffer(context, b)->size, 44100);
        // The margin of 8192 bytes is 4096 mono frames.
        EXPECT_LE(AL_FindBuffer(context, b)->size, 44100 + 2 * 4096);
    }
    // A stream cut short decodes what is there and says the size was unexpected.
    std::vector<uint8_t> ogg = EncodeSine(1, 22050, 22050);
    ogg.resize(ogg.size() / 2);
    SAudioSound cut;
    cut.name = "cut";
    cut.oggData = ogg.data();
    cut.oggSize = static_cast<uint32_t>(ogg.size());
    testing::internal::CaptureStdout();
    uint32_t b = DecompressOgg(&cut);
    std::string printed = testing::internal::GetCapturedStdout();
    if (b != 0) alBufferAdoptData(b);
    // Either outcome passes: refusal, or a buffer together with the message. A silent short decode
    // fails.
    EXPECT_TRUE(b == 0 || printed.find("Ogg unexpected decompressed size") != std::string::npos) << printed;
}
