/*
 * Drives the AL calls by source and buffer name against the fixture's in-memory device, then
 * compares the pending error, the getters and the records behind the names. Reading the error also
 * clears it, so a check for AL_NO_ERROR relies on earlier failures having been read. Playback
 * advances only when a test calls Mix, which keeps positions and states exact. The aligned
 * allocator is checked on its own, without the fixture.
 */
#include "runtime/audio/tests/audio_fixture.h"

#include <cmath>
#include <cstring>
#include <vector>

using AlTest = AudioFixture;

TEST_F(AlTest, SourcePropertyRangesAndErrors) {
    uint32_t s = Source(0);
    struct Case {
        int32_t parameter;
        float value;
        int32_t error;
        float read;  // through alGetSourcef afterwards
    };
    // The rows share one source and run in order, so the last column is the state left behind.
    // Pitch 0 is accepted but stored as 0.001, and the two rejected pitches after it must leave
    // that value alone.
    const Case cases[] = {
        {AL_PITCH, 0.0f, AL_NO_ERROR, 0.001f},
        {AL_PITCH, -1.0f, AL_INVALID_VALUE, 0.001f},
        {AL_PITCH, NAN, AL_INVALID_VALUE, 0.001f},
        {AL_MAX_GAIN, 1.5f, AL_INVALID_VALUE, 1.0f},
        {AL_CONE_OUTER_ANGLE, 361.0f, AL_INVALID_VALUE, 360.0f},
        {AL_CONE_OUTER_GAIN, 0.25f, AL_NO_ERROR, 0.25f},
        {AL_DOPPLER_FACTOR, 2.0f, AL_INVALID_VALUE, 1.0f},
        {AL_REFERENCE_DISTANCE, -0.5f, AL_INVALID_VALUE, 1.0f},
        {AL_BYTE_OFFSET, 12.0f, AL_NO_ERROR, 0.0f},
    };
    for (const Case& c : cases) {
        alSourcef(s, c.parameter, c.value);
        EXPECT_EQ(alGetError(), c.error) << std::hex << c.parameter;
        // No row expects -1, so a getter that writes nothing fails the comparison.
        float v = -1;
        alGetSourcef(s, c.parameter, &v);
        EXPECT_FLOAT_EQ(v, c.read) << std::hex << c.parameter;
    }
    // Position is not a single float, so the parameter itself is refused. Looping below is a known
    // parameter with a bad value, hence the other error code.
    alSourcef(s, AL_POSITION, 1.0f);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    alSourcei(s, AL_LOOPING, 2);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);

    int32_t i = 0;
    alGetSourcei(s, AL_MAX_DISTANCE, &i);  // the largest float, truncated without overflow
    EXPECT_EQ(i, INT32_MAX);
    // Getters report an unknown name, unlike the setter at the end of this test.
    alGetSourcei(999, AL_SOURCE_STATE, &i);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    alGetSourcei(s, AL_SOURCE_STATE, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    // An unknown source is ignored by setters without an error.
    alSourcef(999, AL_GAIN, -5.0f);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(AlTest, GainReadsTheAppliedGainUntilTheMixerRuns) {
    static int16_t pcm[4800] = {};
    uint32_t s = Source(Buffer(AL_FORMAT_MONO16, pcm, sizeof(pcm)));
    alSourcef(s, AL_GAIN, 0.5f);
    float g = 0;
    alGetSourcef(s, AL_GAIN, &g);
    // The getter returns the gain in use, not the one just set, so 0.5 does not show yet.
    EXPECT_FLOAT_EQ(g, 1.0f);
    alSourcePlay(s);
    // 64 of 4800 frames are enough for the new gain to be taken over while the source is still
    // playing.
    Mix(64);
    alGetSourcef(s, AL_GAIN, &g);
    EXPECT_FLOAT_EQ(g, 0.5f);
}

TEST_F(AlTest, BufferDataChecksFormatAndFrameSize) {
    static uint8_t data[16] = {};
    uint32_t b = 0;
    alGenBuffers(1, &b);
    // Each failing row breaks one rule. Six bytes is not a multiple of the 4-byte stereo frame,
    // while 8 bytes would be one whole quad frame, so that row fails on the format alone. The
    // valid row comes last and sets the properties read below.
    struct Case {
        uint32_t name;
        int32_t format;
        int32_t size;
        int32_t error;
    } cases[] = {
        {b, AL_FORMAT_STEREO16, 6, AL_INVALID_VALUE},
        {b, AL_FORMAT_QUAD16, 8, AL_INVALID_ENUM},
        {b, AL_FORMAT_MONO16, 0, AL_INVALID_VALUE},
        {0, AL_FORMAT_MONO16, 2, AL_INVALID_VALUE},
        {b + 7, AL_FORMAT_MONO16, 2, AL_INVALID_VALUE},
        {b, AL_FORMAT_STEREO16, 16, AL_NO_ERROR},
    };
    for (const Case& c : cases) {
        alBufferData(c.name, c.format, data, c.size, 22050);
        EXPECT_EQ(alGetError(), c.error) << c.format << " " << c.size;
    }
    int32_t v = 0;
    alGetBufferi(b, AL_BITS, &v);
    EXPECT_EQ(v, 16);
    alGetBufferi(b, AL_CHANNELS, &v);
    EXPECT_EQ(v, 2);
    alGetBufferi(b, AL_FREQUENCY, &v);
    EXPECT_EQ(v, 22050);
    // Length counts frames, not bytes or samples: 16 bytes / (2 channels * 2 bytes) = 4.
    EXPECT_EQ(AL_FindBuffer(context, b)->length, 4u);
    alGetBufferi(0, AL_SIZE, &v);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    EXPECT_FALSE(alIsBuffer(0));
    EXPECT_TRUE(alIsBuffer(b));
}

TEST_F(AlTest, QueueUnqueueAndStop) {
    static int16_t pcm[100] = {};
    uint32_t b[3] = {Buffer(AL_FORMAT_MONO16, pcm, 200), Buffer(AL_FORMAT_MONO16, pcm, 200), 0};
    uint32_t s = Source(0);
    alSourceQueueBuffers(s, 3, b);  // 0 is skipped
    int32_t queued = 0;
    alGetSourcei(s, AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 2);
    // Queueing onto an empty source makes the first buffer current at once, before any play call.
    EXPECT_EQ(Record(s)->currentBuffer, AL_FindBuffer(context, b[0]));

    uint32_t out[2] = {};
    // Nothing has been processed yet, so the request is refused as a whole and the queue keeps
    // both entries.
    alSourceUnqueueBuffers(s, 1, out);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alGetSourcei(s, AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 2);

    // Stopping marks the whole queue as processed, even though this source never played. That is
    // what lets both buffers be taken off, in the order they were queued.
    alSourceStop(s);
    int32_t processed = 0;
    alGetSourcei(s, AL_BUFFERS_PROCESSED, &processed);
    EXPECT_EQ(processed, 2);
    alSourceUnqueueBuffers(s, 2, out);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(out[0], b[0]);
    EXPECT_EQ(out[1], b[1]);
    // Emptying the queue must also clear the current buffer, or the source would still point at a
    // buffer it no longer owns a place for.
    EXPECT_EQ(Record(s)->currentBuffer, nullptr);
    EXPECT_EQ(Record(s)->queueHead, nullptr);
}

TEST_F(AlTest, BufferPropertyOnlyWhenStoppedOrInitial) {
    static int16_t pcm[100] = {};
    uint32_t b = Buffer(AL_FORMAT_MONO16, pcm, 200);
    uint32_t s = Source(b);
    alSourcePlay(s);
    // Buffer 0 detaches. While playing this is refused and the old buffer stays attached.
    alSourcei(s, AL_BUFFER, 0);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    int32_t has = 0;
    alGetSourcei(s, AL_BUFFER, &has);
    EXPECT_EQ(has, 1);
    // Reaches the stopped state by way of pause; the same detach is then accepted.
    alSourcePause(s);
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    alGetSourcei(s, AL_BUFFER, &has);
    EXPECT_EQ(has, 0);
}

TEST_F(AlTest, OffsetsAreLoweredToTheLengthAndReadOnlyWhilePlaying) {
    static int16_t pcm[1000] = {};
    // At 1000 Hz one frame is one millisecond, so 0.25 s is frame 250.
    uint32_t s = Source(Buffer(AL_FORMAT_MONO16, pcm, sizeof(pcm), 1000));
    alSourcef(s, AL_SEC_OFFSET, 0.25f);
    EXPECT_EQ(Record(s)->samplePosition, 250u);
    float sec = -1;
    alGetSourcef(s, AL_SEC_OFFSET, &sec);
    // The record already holds 250, yet the getter reports 0 until the source plays. No block is
    // mixed in this test, so the position is still exactly 250 afterwards.
    EXPECT_EQ(sec, 0.0f);  // not playing
    alSourcePlay(s);
    alGetSourcef(s, AL_SEC_OFFSET, &sec);
    EXPECT_FLOAT_EQ(sec, 0.25f);
    alSourcef(s, AL_SAMPLE_OFFSET, 5000.0f);
    // Lowered to the length, 1000, which is one past the last frame.
    EXPECT_EQ(Record(s)->samplePosition, 1000u);
}

TEST_F(AlTest, LoopPoints) {
    static int16_t pcm[1000] = {};
    uint32_t b = Buffer(AL_FORMAT_MONO16, pcm, sizeof(pcm), 1000);
    uint32_t s = Source(b);
    // Loop points are set through the source but stored in its buffer's record, which is why the
    // checks read them there. At 1000 Hz, seconds times 1000 gives the frame.
    BufferRecord* r = AL_FindBuffer(context, b);
    alSourceLoopPoint(s, AL_SOURCE_LOOP_END, 0.5);
    EXPECT_EQ(r->loopEnd, 500u);
    // 0.9 s would be frame 900; with the end at 500 the highest start is 499, so the loop keeps at
    // least one frame.
    alSourceLoopPoint(s, AL_SOURCE_LOOP_START, 0.9);  // lowered below the loop end
    EXPECT_EQ(r->loopStart, 499u);
    alSourceLoopPoint(s, AL_SOURCE_LOOP_START, 0.2);
    alSourceLoopPoint(s, AL_SOURCE_LOOP_END, 0.1);  // raised to loop start + 1
    EXPECT_EQ(r->loopEnd, 201u);
    // An end of 0 stands for the end of the buffer, so it becomes 1000 instead of being raised to
    // 201.
    alSourceLoopPoint(s, AL_SOURCE_LOOP_END, 0.0);
    EXPECT_EQ(r->loopEnd, 1000u);
    alSourceLoopPoint(s, AL_SOURCE_LOOP_START, -3.0);  // a negative time is frame 0, not a wrapped number
    EXPECT_EQ(r->loopStart, 0u);
    alSourceLoopPoint(s, AL_LOOPING, 1.0);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
}

TEST_F(AlTest, DeletedSourceNameComesBackReset) {
    uint32_t s = Source(0);
    alSourcef(s, AL_PITCH, 2.0f);
    alSourcei(s, AL_LOOPING, 1);
    alDeleteSources(1, &s);
    // The name stops resolving as soon as the delete returns.
    EXPECT_EQ(Record(s), nullptr);
    uint32_t again = Source(0);
    EXPECT_EQ(again, s);
    float pitch = 0;
    alGetSourcef(again, AL_PITCH, &pitch);
    EXPECT_EQ(pitch, 1.0f);
    // Starts at 1 so that the 0 below must come from the getter.
    int32_t looping = 1;
    alGetSourcei(again, AL_LOOPING, &looping);
    EXPECT_EQ(looping, 0);
    // With s in use again, the next source gets the following number.
    EXPECT_EQ(Source(0), s + 1);
}

TEST_F(AlTest, ErrorIsProcessWideAndReadOnce) {
    alDistanceModel(5);
    // The error raised under the first context is read under the second, and a second read finds
    // it cleared.
    ALCcontext* other = alcCreateContext(&device);
    alcMakeContextCurrent(other);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    alcMakeContextCurrent(context);
    alcDestroyContext(other);
    // The context's own record of the error outlives the read through alGetError.
    EXPECT_EQ(context->lastError, AL_INVALID_VALUE);
    alDistanceModel(AL_LINEAR_DISTANCE);
    EXPECT_EQ(context->distanceModel, AL_LINEAR_DISTANCE);
    alListenerf(AL_GAIN, -1.0f);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    // The first three floats are the forward direction, the last three the up direction.
    const float orientation[6] = {1, 0, 0, 0, 0, 1};
    alListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ(context->listenerAt[0], 1.0f);
    EXPECT_EQ(context->listenerUp[2], 1.0f);
}

TEST(AudioAlignedAlloc, AlignsZeroesAndFrees) {
    EXPECT_EQ(AudioAlignedAlloc(0, 16), nullptr);
    // Adding room for alignment to this size would wrap around to a tiny block, so null is
    // expected instead.
    EXPECT_EQ(AudioAlignedAlloc(SIZE_MAX - 4, 16), nullptr);
    for (size_t alignment : {size_t(0), size_t(16), size_t(64)}) {
        auto* p = static_cast<unsigned char*>(AudioAlignedAlloc(100, alignment));
        ASSERT_NE(p, nullptr);
        // Alignment 0 asks for none and would make the remainder below divide by zero.
        if (alignment) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        }
        for (int i = 0; i < 100; ++i) EXPECT_EQ(p[i], 0);
        AudioAlignedFree(p);
    }
    AudioAlignedFree(nullptr);
}

TEST_F(AlTest, DeletingABufferStillInUseLeavesNoSourceHoldingIt) {
    static int16_t pcm[100] = {};
    uint32_t b[2] = {Buffer(AL_FORMAT_MONO16, pcm, 200), Buffer(AL_FORMAT_MONO16, pcm, 200)};
    uint32_t queuedSource = Source(0);
    alSourceQueueBuffers(queuedSource, 2, b);
    uint32_t plain = Source(b[0]);
    alSourcePlay(plain);
    alSourcePlay(queuedSource);
    // Both sources are playing and hold b[0]. The one with a single buffer must stop and let go,
    // while the queued one moves on to b[1].
    alDeleteBuffers(1, &b[0]);
    EXPECT_EQ(Record(plain)->currentBuffer, nullptr);
    EXPECT_EQ(Record(plain)->state, AL_STOPPED);
    EXPECT_EQ(Record(queuedSource)->currentBuffer, AL_FindBuffer(context, b[1]));
    EXPECT_EQ(Record(queuedSource)->queueHead, AL_FindBuffer(context, b[1]));
    EXPECT_EQ(Record(queuedSource)->buffersQueued, 1);
    // At equal rates, 100 frames also use up the 100 samples of b[1], so the queued source ends as
    // stopped.
    Mix(100);  // nothing reads the freed record
    EXPECT_EQ(Record(queuedSource)->state, AL_STOPPED);
}

namespace {

// The names along a record list, walked forward, checked against the walk back.
template <class Record>
std::vector<uint32_t> Names(Record* head, Record* tail, Record* Record::*next, Record* Record::*previous) {
    // The backward walk inserts at the front, so both lists read head to tail and differ if a
    // previous link or the tail is stale. The member pointers let one walk serve the context lists
    // and a source's queue.
    std::vector<uint32_t> forward, backward;
    for (Record* r = head; r; r = r->*next) forward.push_back(r->name);
    for (Record* r = tail; r; r = r->*previous) backward.insert(backward.begin(), r->name);
    EXPECT_EQ(forward, backward);
    return forward;
}

}  // namespace

TEST_F(AlTest, ListsStayLinkedWhateverPlaceIsRemoved) {
    uint32_t s[4];
    alGenSources(4, s);
    uint32_t head = s[0], middle = s[2], tail = s[3];
    // Removes from the middle, then the tail, then the head, leaving s[1] as both ends of the
    // list.
    alDeleteSources(1, &middle);
    alDeleteSources(1, &tail);
    alDeleteSources(1, &head);
    auto sources = [&] {
        return Names(context->sourceHead, context->sourceTail, &SourceRecord::next, &SourceRecord::previous);
    };
    EXPECT_EQ(sources(), (std::vector<uint32_t>{s[1]}));
    uint32_t again = 0;
    alGenSources(1, &again);
    // A new record joins at the tail, wherever its name falls in number order.
    EXPECT_EQ(sources(), (std::vector<uint32_t>{s[1], again}));

    static int16_t pcm[100] = {};
    uint32_t b[4];
    for (uint32_t& name : b) name = Buffer(AL_FORMAT_MONO16, pcm, 200);
    uint32_t queued = Source(0);
    // Each buffer is now in two lists, the context's and this queue, through separate links; a
    // delete has to unlink it from both.
    alSourceQueueBuffers(queued, 4, b);
    auto buffers = [&] {
        return Names(context->bufferHead, context->bufferTail, &BufferRecord::next, &BufferRecord::previous);
    };
    auto queue = [&] {
        SourceRecord* r = Record(queued);
        return Names(r->queueHead, r->queueTail, &BufferRecord::queueNext, &BufferRecord::queuePrevious);
    };
    alDeleteBuffers(1, &b[2]);
    alDeleteBuffers(1, &b[3]);
    alDeleteBuffers(1, &b[0]);
    EXPECT_EQ(buffers(), (std::vector<uint32_t>{b[1]}));
    EXPECT_EQ(queue(), (std::vector<uint32_t>{b[1]}));
    EXPECT_EQ(Record(queued)->buffersQueued, 1);
    EXPECT_EQ(Record(queued)->currentBuffer, AL_FindBuffer(context, b[1]));
    // Appending after the removals shows that both tail pointers were repaired, not just the
    // heads.
    uint32_t extra = Buffer(AL_FORMAT_MONO16, pcm, 200);
    alSourceQueueBuffers(queued, 1, &extra);
    EXPECT_EQ(buffers(), (std::vector<uint32_t>{b[1], extra}));
    EXPECT_EQ(queue(), (std::vector<uint32_t>{b[1], extra}));
}
