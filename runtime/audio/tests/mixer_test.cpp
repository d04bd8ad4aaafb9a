/*
 * Checks the mixer's arithmetic by playing small made-up waves and comparing the mixed samples
 * with values worked out by hand. Tests make buffers and sources through the fixture, set them up
 * with AL calls, and mix a block at a time with Mix, which also moves the sources on. The output
 * is interleaved stereo, so out[2 * i] is the left and out[2 * i + 1] the right sample of frame i.
 * Tests that need the state between the two steps call Mixer_MixDevice and then
 * Mixer_AdvanceSources themselves. Sources that end are reported to a handler that collects their
 * names in g_ended.
 */
#include "runtime/audio/tests/audio_fixture.h"

#include <cmath>
#include <cstdio>

namespace {

// Half the square root of 2: the share each side gets of a centred mono source, so that the
// squares of both sides add up to 1.
constexpr float kHalfSqrt2 = 0.70710677f;

// The wave holds the given number of cycles over its whole length. An amplitude of 0.5 peaks at
// 16384, half of full scale; one above 1 would not fit in 16 bits.
std::vector<int16_t> Sine16(int frames, double cycles, double amplitude = 0.5) {
    std::vector<int16_t> pcm(frames);
    for (int i = 0; i < frames; ++i)
        pcm[i] = static_cast<int16_t>(std::lround(amplitude * 32767 * std::sin(2 * M_PI * cycles * i / frames)));
    return pcm;
}

// A global, because the handler is a plain function and is passed no pointer to the test.
std::vector<uint32_t> g_ended;
void RecordEnded(const uint32_t* names, int32_t count) { g_ended.insert(g_ended.end(), names, names + count); }

}  // namespace

class MixerTest : public AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        // The list outlives a single test, so names left by the one before are dropped here.
        g_ended.clear();
        previousHandler = Mixer_SetEndedSourcesHandler(RecordEnded);
    }
    void TearDown() override {
        // The earlier handler is put back so that RecordEnded does not stay installed after the
        // test.
        Mixer_SetEndedSourcesHandler(previousHandler);
        AudioFixture::TearDown();
    }
    MixerEndedSourcesHandler previousHandler = nullptr;
};

TEST_F(MixerTest, MonoSineAtUnitStepIsTheSamplesTimesTheChannelGain) {
    auto pcm = Sine16(4800, 10);
    uint32_t s = Source(Buffer(AL_FORMAT_MONO16, pcm.data(), 4800 * 2));
    alSourcei(s, AL_SOURCE_RELATIVE, 1);
    alSourcef(s, AL_GAIN, 0.8f);
    alSourcePlay(s);
    auto out = Mix(1000);
    float peak = 0;
    for (int i = 0; i < 1000; ++i) {
        // The source sits at the listener, so both sides get the same centre gain. The wave's
        // first peak is at frame 120, well inside the block, and comes out near 0.5 * 0.7071 * 0.8
        // = 0.283.
        const float expected = pcm[i] / 32768.0f * kHalfSqrt2 * 0.8f;
        ASSERT_NEAR(out[2 * i], expected, 1e-6f) << i;
        ASSERT_NEAR(out[2 * i + 1], expected, 1e-6f) << i;
        peak = std::max(peak, out[2 * i]);
    }
    EXPECT_NEAR(peak, 0.5f * kHalfSqrt2 * 0.8f, 1e-3f);
    EXPECT_EQ(Record(s)->samplePosition, 1000u);
}

TEST_F(MixerTest, HalfRateBufferIsInterpolatedBetweenFrames) {
    auto pcm = Sine16(1000, 3);
    // 24000 Hz on a 48000 Hz device is half a source frame per output frame: even output frames
    // hit a sample, odd ones the midpoint of two, and 400 output frames use up 200.
    uint32_t s = Source(Buffer(AL_FORMAT_MONO16, pcm.data(), 2000, 24000));
    alSourcei(s, AL_SOURCE_NONSPATIAL, 1);
    alSourcePlay(s);
    auto out = Mix(400);
    for (int i = 0; i < 199; ++i) {
        const float a = pcm[i] / 32768.0f, b = pcm[i + 1] / 32768.0f;
        ASSERT_NEAR(out[2 * (2 * i)], a, 1e-6f) << i;
        ASSERT_NEAR(out[2 * (2 * i + 1)], 0.5f * (a + b), 1e-6f) << i;
    }
    EXPECT_EQ(Record(s)->samplePosition, 200u);
}

TEST_F(MixerTest, PanningFollowsThePosition) {
    static int16_t pcm[1000];
    for (auto& v : pcm) v = 16384;
    struct Case {
        float x, z;
        float left, right;
    } cases[] = {
        {5, 0, 0.0f, 0.5f},                           // right
        {-5, 0, 0.5f, 0.0f},                          // left
        {0, -5, 0.5f * kHalfSqrt2, 0.5f * kHalfSqrt2},  // ahead
    };
    for (const Case& c : cases) {
        uint32_t s = Source(Buffer(AL_FORMAT_MONO16, pcm, sizeof(pcm)));
        alSourcei(s, AL_SOURCE_RELATIVE, 1);
        // Without a distance model the 5 units of distance do not lower the level, which leaves
        // the panning alone to be measured.
        alSourcei(s, AL_DISTANCE_MODEL, AL_NONE);
        alSource3f(s, AL_POSITION, c.x, 0, c.z);
        alSourcePlay(s);
        auto out = Mix(100);
        EXPECT_NEAR(out[20], c.left, 1e-4f) << c.x << "," << c.z;
        EXPECT_NEAR(out[21], c.right, 1e-4f) << c.x << "," << c.z;
        // Stopped, or it would still sound in the next case's mix.
        alSourceStop(s);
    }
}

TEST_F(MixerTest, StereoSourceKeepsItsSides) {
    static int16_t pcm[200];
    for (int i = 0; i < 100; ++i) {
        pcm[2 * i] = 8192;
        pcm[2 * i + 1] = -16384;
    }
    uint32_t s = Source(Buffer(AL_FORMAT_STEREO16, pcm, sizeof(pcm)));
    alSourcei(s, AL_SOURCE_NONSPATIAL, 1);
    alSourcePlay(s);
    auto out = Mix(50);
    // Sample 10 is the left side of frame 5: 8192 / 32768 = 0.25. A source that is not spatial
    // gets no centre gain.
    EXPECT_FLOAT_EQ(out[10], 0.25f);
    EXPECT_FLOAT_EQ(out[11], -0.5f);
}

TEST_F(MixerTest, GainChangeRampsAcrossTheNextBlock) {
    static int16_t pcm[4800];
    for (auto& v : pcm) v = 16384;
    uint32_t s = Source(Buffer(AL_FORMAT_MONO16, pcm, sizeof(pcm)));
    alSourcei(s, AL_SOURCE_NONSPATIAL, 1);
    alSourcePlay(s);
    // A first block at full gain gives the ramp its starting point. In the next block frame n has
    // 0.5 * (1 - n / 100), so 0.25 at frame 50 and 0.005 at frame 99.
    Mix(100);
    alSourcef(s, AL_GAIN, 0.0f);
    auto out = Mix(100);
    EXPECT_NEAR(out[0], 0.5f, 1e-6f);
    EXPECT_NEAR(out[2 * 50], 0.25f, 1e-5f);
    EXPECT_NEAR(out[2 * 99], 0.5f / 100, 1e-5f);
    out = Mix(100);
    EXPECT_EQ(out[0], 0.0f);
}

TEST_F(MixerTest, SourceEndsInTheBlockThatPassesItsLastFrame) {
    static int16_t pcm[150];
    for (auto& v : pcm) v = 16384;
    uint32_t s = Source(Buffer(AL_FORMAT_MONO16, pcm, sizeof(pcm)));
    alSourcei(s, AL_SOURCE_NONSPATIAL, 1);
    alSourcePlay(s);
    Mix(100);
    EXPECT_EQ(Record(s)->state, AL_PLAYING);
    // 50 of the 150 frames are left, so sound stops at frame 50 of this block and the rest is
    // zero.
    auto out = Mix(100);
    EXPECT_FLOAT_EQ(out[2 * 49], 0.5f);
    EXPECT_EQ(out[2 * 50], 0.0f);
    EXPECT_EQ(out[2 * 99], 0.0f);
    EXPECT_EQ(Record(s)->state, AL_STOPPED);
    EXPECT_EQ(Record(s)->samplePosition, 0u);
    Mix(100);
    EXPECT_EQ(g_ended, std::vector<uint32_t>{s});
}

TEST_F(MixerTest, LoopingWrapsToTheLoopStart) {
    static int16_t pcm[300];
    for (int i = 0; i < 300; ++i) pcm[i] = static_cast<int16_t>(i * 100);
    uint32_t b = Buffer(AL_FORMAT_MONO16, pcm, sizeof(pcm), 1000);
    uint32_t s = Source(b);
    alSourcei(s, AL_LOOPING, 1);
    alSourcei(s, AL_SOURCE_NONSPATIAL, 1);
    // Loop points are in seconds: at 1000 Hz they are frames 100 and 200. Output frame 200
    // therefore plays frame 100 again, and after 250 frames the position is 150.
    alSourceLoopPoint(s, AL_SOURCE_LOOP_START, 0.1);
    alSourceLoopPoint(s, AL_SOURCE_LOOP_END, 0.2);
    device.frequency = 1000;
    alSourcePlay(s);
    auto out = Mix(250);
    EXPECT_NEAR(out[2 * 199], 199 * 100 / 32768.0f, 1e-6f);
    EXPECT_NEAR(out[2 * 200], 100 * 100 / 32768.0f, 1e-6f);
    EXPECT_NEAR(out[2 * 249], 149 * 100 / 32768.0f, 1e-6f);
    EXPECT_EQ(Record(s)->samplePosition, 150u);
    // A step past the loop end lands at loop start + the excess modulo the loop length.
    alSourcef(s, AL_PITCH, 1.0f);
    // 190 + 235 = 425 is 225 past the loop end; modulo the loop length of 100 that is 25, so the
    // position becomes 125.
    Record(s)->samplePosition = 190;
    Mix(235);
    EXPECT_EQ(Record(s)->samplePosition, 125u);
    EXPECT_EQ(Record(s)->state, AL_PLAYING);
}

TEST_F(MixerTest, QueuedBuffersPlayInTurn) {
    static int16_t first[1000], second[1000];
    for (int i = 0; i < 1000; ++i) {
        first[i] = 1000;
        second[i] = 2000;
    }
    uint32_t b[2] = {Buffer(AL_FORMAT_MONO16, first, sizeof(first)), Buffer(AL_FORMAT_MONO16, second, sizeof(second))};
    uint32_t s = Source(0);
    alSourceQueueBuffers(s, 2, b);
    alSourcei(s, AL_SOURCE_NONSPATIAL, 1);
    alSourcePlay(s);
    Mix(750);
    // The first buffer has 250 frames left, so the change to the second falls inside this block
    // and leaves the position at 500 in it.
    auto out = Mix(750);
    EXPECT_NEAR(out[2 * 249], 1000 / 32768.0f, 1e-6f);
    EXPECT_NEAR(out[2 * 251], 2000 / 32768.0f, 1e-6f);
    EXPECT_EQ(Record(s)->currentBuffer, AL_FindBuffer(context, b[1]));
    EXPECT_EQ(Record(s)->samplePosition, 500u);
    EXPECT_EQ(Record(s)->buffersProcessed, 1);
    Mix(750);
    EXPECT_EQ(Record(s)->state, AL_STOPPED);
    EXPECT_EQ(Record(s)->buffersProcessed, 2);
    // The source is reported once, when the queue runs out, and not once for each buffer.
    EXPECT_EQ(g_ended, std::vector<uint32_t>{s});
}

TEST_F(MixerTest, UnmixableFormatIsSilentButEndsOnTime) {
    static double pcm[100] = {};
    uint32_t s = Source(Buffer(AL_FORMAT_MONO_DOUBLE_EXT, pcm, sizeof(pcm)));
    alSourcePlay(s);
    testing::internal::CaptureStdout();
    // The 100 frames last into the second block of 60, and each of the two blocks prints the
    // message.
    auto out = Mix(60);
    Mix(60);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "no mixing function for 1 source channels 8 source bytes\n"
                       "no mixing function for 1 source channels 8 source bytes\n");
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(Record(s)->state, AL_STOPPED);
}

TEST_F(MixerTest, MaskedOutSourceIsSilentYetAdvances) {
    static int16_t pcm[100];
    for (auto& v : pcm) v = 16384;
    uint32_t s = Source(Buffer(AL_FORMAT_MONO16, pcm, sizeof(pcm)));
    // Applies to the next play, so it has to come before alSourcePlay.
    alNextPlayListenerMask(2);
    alSourcePlay(s);
    auto out = Mix(60);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(Record(s)->samplePosition, 60u);
    Mix(60);
    EXPECT_EQ(Record(s)->state, AL_STOPPED);
}

TEST_F(MixerTest, SixteenBitOutputClampsAndTruncates) {
    Close();
    Open(AL_FORMAT_STEREO16);
    static float pcm[3] = {1.5f, -1.5f, 0.99999f};
    uint32_t s = Source(Buffer(AL_FORMAT_MONO_FLOAT32, pcm, sizeof(pcm)));
    alSourcei(s, AL_SOURCE_NONSPATIAL, 1);
    alSourcef(s, AL_MAX_GAIN, 1.0f);
    alSourcePlay(s);
    std::vector<int16_t> out(6, 7);
    Mixer_MixDevice(&device, out.data(), 3);
    // 1.5 and -1.5 are held at the ends of the 16-bit range. 0.99999 * 32768 is 32767.67, which is
    // cut to 32767.
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[2], -32768);
    EXPECT_EQ(out[4], 32767);
    EXPECT_EQ(g_MixedBlockLog.count, 1);
    EXPECT_EQ(g_MixedBlockLog.records[0].bytesPerSample, 2);
    // Mixing adds a record to the block log and advancing empties it, so the log is read between
    // the two.
    Mixer_AdvanceSources(&device, 3);
    EXPECT_EQ(g_MixedBlockLog.count, 0);
}

TEST_F(MixerTest, NothingIsWrittenWithoutAContext) {
    alcMakeContextCurrent(nullptr);
    std::vector<float> out(8, -99.0f);
    Mixer_MixDevice(&device, out.data(), 4);
    EXPECT_EQ(out[0], -99.0f);
    // The context is made current again for the fixture's TearDown.
    alcMakeContextCurrent(context);
}

TEST_F(MixerTest, OffsetAtTheEndReadsNothingOutOfBounds) {
    static int16_t pcm[10];
    uint32_t s = Source(Buffer(AL_FORMAT_MONO16, pcm, sizeof(pcm)));
    // The buffer's frames are 0 to 9, so offset 10 is one past the last.
    alSourcef(s, AL_SAMPLE_OFFSET, 10.0f);
    alSourcePlay(s);
    auto out = Mix(8);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(Record(s)->state, AL_STOPPED);
}

TEST_F(MixerTest, DelayedStartBeginsAtTheStampedOffset) {
    static int16_t pcm[4800];
    for (auto& v : pcm) v = 16384;
    uint32_t s = Source(Buffer(AL_FORMAT_MONO16, pcm, sizeof(pcm)));
    alSourcei(s, AL_SOURCE_NONSPATIAL, 1);
    Mixer_LastMixTime = 1'000'000'000;
    Mixer_TickTime = Mixer_LastMixTime + 1'000'000;  // 1 ms = 48 frames after the last mix
    alSourcePlay(s);
    std::vector<float> out(200, -99.0f);
    Mixer_MixDevice(&device, out.data(), 100);
    EXPECT_EQ(out[2 * 47], 0.0f);
    EXPECT_FLOAT_EQ(out[2 * 48], 0.5f);
    // 100 - 48 = 52 frames of the source were heard in this block, and the advance below moves it
    // by these and not by 100.
    EXPECT_EQ(Record(s)->delayedStartFrames, 52);
    Mixer_AdvanceSources(&device, 100);
    EXPECT_EQ(Record(s)->samplePosition, 52u);
    // The tick time is a global, so it is cleared to keep later tests from starting with a delay.
    Mixer_TickTime = 0;
}
