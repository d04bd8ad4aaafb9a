// The microphone's level in a run whose capture device is SDL's disk audio
// driver reading a file: a steady square wave of magnitude m, as the device
// delivers it (32-bit float mono at the rate asked for). The first reading
// is 0, later ones come to m, and the run's end leaves no recording open.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/runhost/tests/elements_run_support.h"
#include "runtime/audio/audio_capture.h"
#include "runtime/audio/audio_recording.h"
#include "runtime/input/io_messages.h"

namespace {

using namespace elements_run;

constexpr float kMagnitude = 8000;

class MicrophoneRun : public ElementsRun {
protected:
    MicrophoneRun() : ElementsRun("microphone_run") {}

    // A minute of the wave at 16000 Hz: 32 samples of +m, 32 of -m.
    std::string WriteWave() {
        const std::string path = (SaveArea().parent_path() / "microphone.raw").string();
        std::filesystem::create_directories(SaveArea().parent_path());
        std::vector<float> samples(16000 * 60);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = ((i / 32) % 2 ? -kMagnitude : kMagnitude) / 32767.0f;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
        return path;
    }
};

// Waits, within a bound, until the recorder holds at least `bytes`: each
// frame then delivers a block of that size at least, however slowly the
// device thread runs on a loaded machine.
void AwaitRecorded(int bytes) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Audio_RecorderAvailableBytes(0) < bytes && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST_F(MicrophoneRun, TheLevelStartsAt0AndComesToTheInputsMagnitudeAndTheRunsEndStopsTheRecording) {
    const ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    const ScopedEnv input("SDL_DISKAUDIOFILEIN", WriteWave());
    const ScopedEnv output("SDL_DISKAUDIOFILE", (SaveArea().parent_path() / "speakers.raw").string());
    std::string first, level;
    int recorders = -1, startedAfter = -2;
    const ProgramRunResult result = Run(
        "INIZIA\nv0 = ottieni volume microfono\nCICLO CONTINUO\nv = ottieni volume microfono\n", 40, [&](int frame) {
            if (frame == 1) recorders = Audio_RecorderCount();
            if (frame >= 2 && frame < 30) AwaitRecorded(4000);
            if (frame == 30) {
                first = ProgramValue("v0");
                level = ProgramValue("v");
                IO_OnKeyDown(27, false);
            }
            if (frame == 31) IO_OnKeyUp(27);
            if (frame == 38) {
                // What the next run's microphone does: its start is not refused.
                startedAfter = Audio_StartRecording(0);
                if (startedAfter >= 0) Audio_StopRecording(startedAfter);
            }
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.lastRoom, "Editor");
    ASSERT_EQ(recorders, 1);
    EXPECT_EQ(first, "0");
    ASSERT_NE(level, "(none)");
    EXPECT_NEAR(std::stod(level), kMagnitude, kMagnitude * 0.01);
    EXPECT_GE(startedAfter, 0);
}

// One delivery of 40 bytes folds in its first 3 samples: the first starts
// the level at its own magnitude, the two silent ones bring it down by 0.997
// each; the samples after them are not read.
TEST_F(MicrophoneRun, ADeliveryFoldsInAnEighthOfItsSamplesStartingAtTheFirst) {
    Capture_UseDevicesForTests({"prova"});
    std::vector<float> packet(20, 0.0f);
    packet[0] = -1000 / 32767.0f;
    packet[3] = 30000 / 32767.0f;
    std::string before, after;
    Run("INIZIA\nv = ottieni volume microfono\nCICLO CONTINUO\nv = ottieni volume microfono\n", 6, [&](int frame) {
        if (frame == 2) {
            before = ProgramValue("v");
            Capture_PushForTests("prova", packet.data(), int32_t(packet.size()));
        }
        if (frame == 5) after = ProgramValue("v");
    });
    Capture_UseDevicesForTests({});
    EXPECT_EQ(before, "0");
    ASSERT_NE(after, "(none)");
    EXPECT_NEAR(std::stod(after), 1000 * 0.997 * 0.997, 0.01);
}

}  // namespace
