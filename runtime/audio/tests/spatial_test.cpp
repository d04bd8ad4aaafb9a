/*
 * Checks the mixer's spatial arithmetic without playing anything: panning tables, speaker maps,
 * channel weights, distance models, cones, Doppler and listener orientation. Tests set fields on
 * the fixture's device and context or on a local SourceRecord, call one mixer function and compare
 * numbers. Mixer_InitPanning derives the table and the speaker map from the device's format, so it
 * has to run again after a format change. Mixer_CalcSourceGains then writes gains per output
 * channel and a pitch factor into a GainRecord.
 */
#include "runtime/audio/tests/audio_fixture.h"

#include <cmath>

namespace {
// Equal-power share of a sound halfway between two speakers: the squares of both gains add up to
// 1.
constexpr float kHalfSqrt2 = 0.70710677f;
}

using SpatialTest = AudioFixture;

TEST_F(SpatialTest, PanningTableEntries) {
    // Entries run clockwise from straight ahead, 128 to a quarter turn: 128 is right, 256 behind,
    // 384 left. Entry 320 is therefore midway between behind and left.
    struct Case {
        int32_t format, entry, speaker;
        float gain;
    } cases[] = {
        {AL_FORMAT_STEREO_FLOAT32, 0, SPEAKER_FRONT_LEFT, kHalfSqrt2},
        {AL_FORMAT_STEREO_FLOAT32, 0, SPEAKER_FRONT_RIGHT, kHalfSqrt2},
        {AL_FORMAT_STEREO_FLOAT32, 128, SPEAKER_FRONT_RIGHT, 1.0f},
        {AL_FORMAT_STEREO_FLOAT32, 128, SPEAKER_FRONT_LEFT, 0.0f},
        {AL_FORMAT_STEREO_FLOAT32, 384, SPEAKER_FRONT_LEFT, 1.0f},
        {AL_FORMAT_STEREO_FLOAT32, 256, SPEAKER_FRONT_LEFT, kHalfSqrt2},
        {AL_FORMAT_STEREO_FLOAT32, 256, SPEAKER_FRONT_RIGHT, kHalfSqrt2},
        {AL_FORMAT_MONO_FLOAT32, 77, SPEAKER_FRONT_CENTER, 1.0f},
        {AL_FORMAT_61CHN32, 256, SPEAKER_BACK_CENTER, 1.0f},   // straight behind
        {AL_FORMAT_61CHN32, 320, SPEAKER_BACK_CENTER, kHalfSqrt2},  // halfway back-center to side-left
        {AL_FORMAT_61CHN32, 320, SPEAKER_SIDE_LEFT, kHalfSqrt2},
        {AL_FORMAT_51CHN32, 0, SPEAKER_FRONT_CENTER, 1.0f},
        {AL_FORMAT_51CHN32, 0, SPEAKER_LOW_FREQUENCY, 0.0f},
    };
    for (const Case& c : cases) {
        device.format = c.format;
        Mixer_InitPanning(&device);
        EXPECT_NEAR(device.panningTable[c.entry][c.speaker], c.gain, 1e-5f)
            << std::hex << c.format << std::dec << " entry " << c.entry << " speaker " << c.speaker;
    }
}

TEST_F(SpatialTest, OutputChannelOrders) {
    // The map goes from output channel to speaker number, and the two differ once a layout leaves
    // speakers out: 6.1 skips 4 and 5, so its output 4 is speaker 6.
    struct Case {
        int32_t format, numChan;
        std::vector<int32_t> map;
    } cases[] = {
        {AL_FORMAT_MONO16, 1, {SPEAKER_FRONT_CENTER}},
        {AL_FORMAT_STEREO16, 2, {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT}},
        {AL_FORMAT_QUAD32, 4, {0, 1, 4, 5}},
        {AL_FORMAT_51CHN32, 6, {0, 1, 2, 3, 4, 5}},
        {AL_FORMAT_61CHN32, 7, {0, 1, 2, 3, 6, 7, 8}},
        {AL_FORMAT_71CHN32, 8, {0, 1, 2, 3, 4, 5, 7, 8}},
    };
    for (const Case& c : cases) {
        device.format = c.format;
        Mixer_InitPanning(&device);
        // Must stop the test on a mismatch, because the next line reads numChan entries of the
        // map.
        ASSERT_EQ(device.NumChan, c.numChan);
        EXPECT_EQ(std::vector<int32_t>(device.speakerMap, device.speakerMap + c.numChan), c.map);
    }
}

TEST_F(SpatialTest, StereoSourceWeightsOnFiveOne) {
    device.format = AL_FORMAT_51CHN32;
    Mixer_InitPanning(&device);
    // Output order: FL FR FC LFE BL BR.
    const float left[6] = {1, 0, kHalfSqrt2, 0, 1, 0};
    const float right[6] = {0, 1, kHalfSqrt2, 0, 0, 1};
    for (int k = 0; k < 6; ++k) {
        // The arguments after the device are source channel count, output channel count, source
        // channel and output channel.
        EXPECT_FLOAT_EQ(Mixer_ChannelWeight(&device, 2, 6, 0, k), left[k]) << k;
        EXPECT_FLOAT_EQ(Mixer_ChannelWeight(&device, 2, 6, 1, k), right[k]) << k;
    }
    EXPECT_FLOAT_EQ(Mixer_ChannelWeight(&device, 1, 6, 0, 3), 1.0f);
    // Folding stereo to mono takes each side at 0.7071; a source of three channels, below, gets no
    // weight at all.
    EXPECT_FLOAT_EQ(Mixer_ChannelWeight(&device, 2, 1, 1, 0), kHalfSqrt2);
    EXPECT_FLOAT_EQ(Mixer_ChannelWeight(&device, 3, 2, 0, 0), 0.0f);
    // A 3-D source sends its full gain to the low-frequency channel.
    SourceRecord s;
    s.relative = 1;
    s.position[0] = 10;
    GainRecord r;
    Mixer_CalcSourceGains(&s, context, &device, 0.5f, &r);
    // Output 3 is the low-frequency channel. The 0.1 is inverse distance at 10 with reference 1
    // and rolloff 1: 1 / (1 + 9).
    EXPECT_FLOAT_EQ(r.gains[3], 0.5f * 0.1f);
}

TEST_F(SpatialTest, PanIndex) {
    EXPECT_EQ(Mixer_PanIndex(1, 0), 0);
    EXPECT_EQ(Mixer_PanIndex(0, 1), 128);
    EXPECT_EQ(Mixer_PanIndex(-1, 0), 256);
    EXPECT_EQ(Mixer_PanIndex(0, -1), 384);
    // With no direction at all the index falls back to straight ahead.
    EXPECT_EQ(Mixer_PanIndex(0, 0), 0);
    EXPECT_EQ(Mixer_PanIndex(1, 1), 64);
}

TEST_F(SpatialTest, DistanceModels) {
    // Inverse at 5 gives 1 / (1 + (5 - 1)) = 0.2; at 20 the clamped model uses 10 and gives 0.1.
    // Linear at 150 would be -0.5 and stops at 0. Exponent at 4 gives 4^-2 = 1/16, or 2^-2 when
    // clamped to 2. The scaled inverse model reaches 0 at the maximum distance, and an unknown
    // model attenuates nothing.
    struct Case {
        int32_t model;
        float ref, max, roll, dist, gain;
    } cases[] = {
        {AL_INVERSE_DISTANCE_CLAMPED, 1, 10, 1, 5, 0.2f},
        {AL_INVERSE_DISTANCE_CLAMPED, 1, 10, 1, 20, 0.1f},
        {AL_INVERSE_DISTANCE, 1, 10, 1, 20, 0.05f},
        {AL_LINEAR_DISTANCE, 0, 100, 1, 50, 0.5f},
        {AL_LINEAR_DISTANCE, 0, 100, 1, 150, 0.0f},
        {AL_LINEAR_DISTANCE_CLAMPED, 10, 100, 1, 5, 1.0f},
        {AL_EXPONENT_DISTANCE, 1, 10, 2, 4, 1.0f / 16},
        {AL_EXPONENT_DISTANCE_CLAMPED, 1, 2, 2, 4, 0.25f},
        {AL_INVERSE_DISTANCE_SCALED, 1, 10, 1, 10, 0.0f},
        {AL_EXPONENT_DISTANCE_SCALED, 1, 10, 1, 1, 1.0f},
        {AL_NONE, 1, 10, 1, 100, 1.0f},
        {0x1234, 1, 10, 1, 100, 1.0f},
    };
    for (const Case& c : cases) {
        SourceRecord s;
        s.relative = 1;
        s.nonSpatial = 1;  // every channel carries the attenuated gain
        s.distanceModel = c.model;
        s.referenceDistance = c.ref;
        s.maxDistance = c.max;
        s.rolloffFactor = c.roll;
        s.position[2] = -c.dist;
        GainRecord r;
        Mixer_CalcSourceGains(&s, context, &device, 1.0f, &r);
        EXPECT_NEAR(r.gains[0], c.gain, 1e-5f) << std::hex << c.model << std::dec << " dist " << c.dist;
        EXPECT_EQ(r.pitchFactor, 1.0f);
    }
}

TEST_F(SpatialTest, OriginConeLimitsAndDoppler) {
    SourceRecord s;
    s.relative = 1;
    GainRecord r;
    context->listenerGain = 0.5f;
    Mixer_CalcSourceGains(&s, context, &device, 0.8f, &r);
    // A source at the listener has no direction and is panned as if ahead: 0.7071 * 0.8 * 0.5 =
    // 0.283 on both sides.
    EXPECT_NEAR(r.gains[0], kHalfSqrt2 * 0.8f * 0.5f, 1e-6f);
    EXPECT_NEAR(r.gains[1], kHalfSqrt2 * 0.8f * 0.5f, 1e-6f);
    // The context outlives this check, so the gain goes back to 1 before the next ones.
    context->listenerGain = 1.0f;

    s.nonSpatial = 1;
    Mixer_CalcSourceGains(&s, context, &device, 2.0f, &r);  // the maximum gain of 1 wins
    EXPECT_FLOAT_EQ(r.gains[0], 1.0f);

    // Cone inner 60, outer 120, outer gain 0: a listener 90 degrees off the axis gets half.
    s.position[0] = 1;
    // The axis points along -z while the listener lies along -x. The 90 degrees are compared with
    // 60 and 120 directly, not with their halves: (90 - 60) / (120 - 60) = 0.5 of the way to the
    // outer gain. Since nonSpatial is still set, panning does not touch the result.
    s.direction[2] = -1;
    s.coneInnerAngle = 60;
    s.coneOuterAngle = 120;
    s.coneOuterGain = 0;
    s.distanceModel = AL_NONE;
    Mixer_CalcSourceGains(&s, context, &device, 1.0f, &r);
    EXPECT_NEAR(r.gains[0], 0.5f, 1e-5f);

    // A source in world space coming towards the listener at a tenth of the speed of sound.
    SourceRecord moving;
    moving.position[2] = -10;
    moving.velocity[2] = 34.33f;
    Mixer_CalcSourceGains(&moving, context, &device, 1.0f, &r);
    EXPECT_NEAR(r.pitchFactor, 343.3f / (343.3f - 34.33f), 1e-4f);
    // A non-spatial source gets no Doppler shift, even with a velocity.
    moving.nonSpatial = 1;
    Mixer_CalcSourceGains(&moving, context, &device, 1.0f, &r);
    EXPECT_EQ(r.pitchFactor, 1.0f);
}

TEST_F(SpatialTest, ListenerOrientationTurnsTheScene) {
    // The listener faces +x: a source at +x is straight ahead, one at -z to the left.
    const float orientation[6] = {1, 0, 0, 0, 1, 0};
    alListenerfv(AL_ORIENTATION, orientation);
    // Left non-relative, so the listener's orientation applies to its position.
    SourceRecord s;
    s.distanceModel = AL_NONE;
    s.position[2] = -5;
    GainRecord r;
    Mixer_CalcSourceGains(&s, context, &device, 1.0f, &r);
    EXPECT_NEAR(r.gains[0], 1.0f, 1e-5f);
    EXPECT_NEAR(r.gains[1], 0.0f, 1e-5f);
}
