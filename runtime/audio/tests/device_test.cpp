/*
 * Runs output devices in real time, with blocks pulled by a thread rather than by the test. Each
 * case plays a tenth of a second, polls until the source stops and, where pace matters, checks
 * that this took a plausible time. Setup runs from bus graph to device and context to sound;
 * teardown deletes the sound before the context and the graph go.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_device.h"
#include "runtime/audio/mixer.h"
#include "runtime/audio/mixer_bus.h"

namespace {

// Waits until the source has stopped, at most the limit.
// Only a guard against a hang: a loaded machine may starve the mixing thread
// for a long while, and the waits return as soon as the sound stops.
constexpr std::chrono::seconds kHangGuard{60};

// Polls every 5 ms, since the stop happens on the mixing side. Returns false when the limit passes
// first.
bool WaitStopped(uint32_t source, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    int32_t state = 0;
    while (std::chrono::steady_clock::now() < until) {
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// 4800 frames at 48 kHz last 0.1 s. The caller owns pcm and keeps it until the source has stopped.
void PlayTenthOfASecond(std::vector<int16_t>& pcm, uint32_t* buffer, uint32_t* source) {
    pcm.assign(4800, 1000);
    alGenBuffers(1, buffer);
    alBufferData(*buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<int32_t>(pcm.size() * 2), 48000);
    alGenSources(1, source);
    alSourcei(*source, AL_BUFFER, static_cast<int32_t>(*buffer));
    alSourcePlay(*source);
}

}  // namespace

TEST(AudioDevice, PlatformOutputPullsBlocksHeadless) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    MixerBusGraph_Create();
    // A refused call must leave nothing behind, or the valid one after it would be turned down as
    // already up.
    EXPECT_FALSE(QVAL_Init(nullptr, 3));
    ASSERT_TRUE(QVAL_Init(nullptr, 0));
    EXPECT_FALSE(QVAL_Init(nullptr, 0));  // already up
    ALCdevice_struct* device = alcGetContextsDevice(alcGetCurrentContext());
    ASSERT_NE(device, nullptr);
    std::vector<int16_t> pcm;
    uint32_t buffer = 0, source = 0;
    PlayTenthOfASecond(pcm, &buffer, &source);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitStopped(source, kHangGuard));
    // Played at the pace of the output, not at once.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
    // Also clears the current context, so the names are deleted before it.
    QVAL_Shutdown();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    MixerBusGraph_Destroy();
}

TEST(AudioDevice, NullDeviceKeepsTime) {
    MixerBusGraph_Create();
    auto* device = new ALCdevice_null;
    device->updateSize = 480;  // 10 ms blocks keep the test short
    // The panning table and current context must be in place before StartMixing, because the
    // thread may mix at once.
    Mixer_InitPanning(device);
    ALCcontext* context = alcCreateContext(device);
    alcMakeContextCurrent(context);
    device->StartMixing();
    std::vector<int16_t> pcm;
    uint32_t buffer = 0, source = 0;
    PlayTenthOfASecond(pcm, &buffer, &source);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitStopped(source, kHangGuard));
    const auto took = std::chrono::steady_clock::now() - start;
    // The sound spans ten 10 ms blocks; 80 ms leaves two blocks of slack.
    EXPECT_GE(took, std::chrono::milliseconds(80));
    // Closing comes before the deletes here, so no thread is mixing while the records go.
    EXPECT_TRUE(alcCloseDevice(device));  // joins the thread
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    MixerBusGraph_Destroy();
}

TEST(AudioDevice, NoOutputFallsBackToTheNullDevice) {
    // SDL cannot open a driver of this name. Initialisation still succeeds, with a message and the
    // null device in place of an output.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    MixerBusGraph_Create();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(QVAL_Init(nullptr, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Could not initialize audio output device.  Falling back to use dummy output.\n");
    ALCdevice_struct* device = alcGetContextsDevice(alcGetCurrentContext());
    EXPECT_NE(dynamic_cast<ALCdevice_null*>(device), nullptr);
    // Falling back must not leave an error pending for the program's first check.
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    std::vector<int16_t> pcm;
    uint32_t buffer = 0, source = 0;
    PlayTenthOfASecond(pcm, &buffer, &source);
    EXPECT_TRUE(WaitStopped(source, kHangGuard));
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
    QVAL_Shutdown();
    MixerBusGraph_Destroy();
    // The environment outlives the test, so later ones would otherwise inherit the bad driver
    // name.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}
