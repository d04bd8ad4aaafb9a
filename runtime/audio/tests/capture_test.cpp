// Capture and recording: the ring that never splits a sample, the packets
// turned into 16 kHz mono, and the recorders scripts start and stop on the
// capture devices (a test list of devices whose packets the test hands in).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/audio/audio_capture.h"
#include "runtime/audio/audio_front.h"
#include "runtime/audio/audio_recording.h"

namespace {

TEST(CaptureRing, HoldsOneSampleLessThanItsBytesAndNeverSplitsOne) {
    CaptureRing ring(64000);
    std::vector<uint8_t> bytes(70000, 7);
    EXPECT_EQ(ring.Write(bytes.data(), 70000), 63998);  // 31,999 samples; the rest is dropped
    EXPECT_EQ(ring.Write(bytes.data(), 2), 0);
    std::vector<uint8_t> out(64000);
    EXPECT_EQ(ring.Read(out.data(), 3), 2);  // whole samples only
    EXPECT_EQ(ring.Available(), 63996);
    EXPECT_EQ(ring.Write(bytes.data(), 5), 2);
    EXPECT_EQ(ring.Read(out.data(), 64000), 63998);
    EXPECT_EQ(ring.Available(), 0);
}

TEST(CaptureConvert, PacketsBecomeSixteenKilohertzMono) {
    std::vector<float> mono(160), stereo(2 * 480);
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = float(i) / 200.0f;
    for (size_t i = 0; i < 480; ++i) {
        stereo[2 * i] = 0.5f;
        stereo[2 * i + 1] = float(i % 3) / 10.0f;
    }
    std::vector<int16_t> out(2048);
    ASSERT_EQ(Capture_Convert(mono.data(), 160, 1, 16000, out.data(), 2048), 160);
    for (size_t i = 0; i < 160; ++i) EXPECT_EQ(out[i], int16_t(std::trunc(mono[i] * 32767.0f))) << i;
    // 48 kHz stereo: one sample per three frames, the two channels averaged.
    ASSERT_EQ(Capture_Convert(stereo.data(), 480, 2, 48000, out.data(), 2048), 160);
    EXPECT_EQ(out[0], int16_t(std::trunc((0.5f * 32767.0f + 0.0f) * 0.5f)));
    EXPECT_EQ(out[1], int16_t(std::trunc((0.5f * 32767.0f + 0.0f) * 0.5f)));  // frame 3
    EXPECT_EQ(Capture_Convert(stereo.data(), 480, 4, 48000, out.data(), 2048), 0);
    EXPECT_EQ(Capture_Convert(mono.data(), 160, 1, 16000, out.data(), 100), 0);  // would not fit: dropped
}

class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        Capture_UseDevicesForTests({"mic A", "mic B"});
        Audio_Init(true);
    }
    void TearDown() override {
        Audio_Shutdown();
        Audio_Init(false);
        Capture_UseDevicesForTests({});
    }
};

TEST_F(Recording, ARecorderDeliversWhatItsDeviceCapturedAndItsSlotIsReused) {
    ASSERT_EQ(Audio_RecorderCount(), 2);
    std::string name;
    ASSERT_TRUE(Audio_RecorderInfo(1, &name));
    EXPECT_EQ(name, "mic B");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Audio_RecorderInfo(2, &name));
    EXPECT_EQ(Audio_StartRecording(-1), -1);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "audio_get_recorder_info: device 2 not available\naudio_start_recording: device -1 out of range\n");

    ASSERT_EQ(Audio_StartRecording(0), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Audio_StartRecording(0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "audio_start_recording: device 0 already recording\n");
    // One second in packets of 10 ms arrives whole, sample for sample.
    std::vector<float> packet(160);
    for (int p = 0; p < 100; ++p) {
        for (size_t i = 0; i < packet.size(); ++i) packet[i] = float(p) / 200.0f;
        Capture_PushForTests("mic A", packet.data(), 160);
    }
    EXPECT_EQ(Audio_RecorderAvailableBytes(0), 32000);
    std::vector<int16_t> samples(16000);
    EXPECT_EQ(Audio_RecorderRead(0, samples.data(), 32000), 32000);
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(samples[15999], int16_t(std::trunc(99.0f / 200.0f * 32767.0f)));
    EXPECT_EQ(Audio_RecorderAvailableBytes(0), 0);

    EXPECT_EQ(Audio_StopRecording(0), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Audio_StopRecording(0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "audio_stop_recording : recorder 0 is not currently recording\n");
    EXPECT_EQ(Audio_StartRecording(1), 0);  // the first empty slot again
    EXPECT_EQ(Audio_RecorderAvailableBytes(1), 0);
}

}  // namespace
