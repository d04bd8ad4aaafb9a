// The engine on a device the test pulls itself: Ogg sounds decoded on their
// streaming threads, buffer sounds and play queues, each heard in the mixed
// blocks, and what happens when a sound goes while it plays or its file lies.
// Between blocks the test waits for the streaming threads to finish a whole
// step, so a refill never races the mixer however slow the machine is.
// Also heard in the mix: what the sound builtins set (a fade over the test's
// own audio clock, a pitch, loop points); read as the overlay shows them: the
// engine's diagnostics; and every thread the engine started is joined by its
// shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "runtime/audio/tests/builtin_call.h"
#include "runtime/audio/al.h"
#include "runtime/audio/audio_device.h"
#include "runtime/audio/audio_diagnostics.h"
#include "runtime/audio/audio_front.h"
#include "runtime/audio/audio_emitters.h"
#include "runtime/audio/audio_groups.h"
#include "runtime/audio/audio_ogg_channels.h"
#include "runtime/audio/audio_script_sounds.h"
#include "runtime/audio/audio_sound_data.h"
#include "runtime/audio/audio_sounds.h"
#include "runtime/audio/audio_sync_groups.h"
#include "runtime/audio/audio_video_output.h"
#include "runtime/audio/audio_voices.h"
#include "runtime/audio/mixer.h"
#include "runtime/audio/tests/test_ogg.h"
#include "runtime/audio/tests/test_wave.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_registry.h"

namespace {

constexpr int32_t kRate = 48000;
constexpr int32_t kBlock = 4096;

// Waits for a condition with a bound no loaded machine reaches.
bool WaitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A file of this process's own: test runs of other builds share the temporary folder.
std::filesystem::path TestFolder() {
    return std::filesystem::path(testing::TempDir()) / ("audio_tests_" + std::to_string(getpid()));
}
std::filesystem::path TestFile(const char* name) {
    std::filesystem::create_directories(TestFolder());
    return TestFolder() / name;
}

// The threads this process runs now, as the kernel lists them: a thread
// that has been joined is gone from the list.
int32_t ProcessThreads() {
    int32_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// The thread sanitizer's runtime starts a thread of its own with the first
// thread a process makes and keeps it to the end: made before the count is
// taken, it is counted on both sides.
void StartTheSanitizersThread() {
#if defined(__SANITIZE_THREAD__)
    std::thread([] {}).join();
#endif
}

// Two whole steps of every streaming thread after now.
void WaitForSteps() {
    const int64_t start = OggAudio_StepsRun();
    if (start < 0) return;
    ASSERT_TRUE(WaitFor([&] { return OggAudio_StepsRun() >= start + 2; }));
}

class AudioPulled : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        StartTheSanitizersThread();
        m_threadsBefore = ProcessThreads();
        m_device = new ALCdevice_struct;
        m_device->format = AL_FORMAT_STEREO_FLOAT32;
        m_device->frequency = kRate;
        QVAL_UseDeviceForTests(m_device);
        Audio_Init(true);
        // No delayed starts: every play starts at the first frame of the next block.
        Mixer_TickTime = 0;
        Mixer_LastMixTime = 0;
    }
    void TearDown() override {
        Audio_Shutdown();
        Audio_Init(false);
        // Every streaming, sync-group and group-loader thread the test
        // started has been joined by the shutdown. A joined thread can stay
        // listed for a moment: the kernel wakes the joiner before it takes
        // the thread off the list, so a loaded machine can show it.
        EXPECT_TRUE(WaitFor([&] { return ProcessThreads() <= m_threadsBefore; }))
            << ProcessThreads() << " threads against " << m_threadsBefore;
        std::error_code ignored;
        std::filesystem::remove_all(TestFolder(), ignored);
    }

    // A sound asset whose data is the file image; its id.
    int32_t Asset(const std::vector<uint8_t>& image, int32_t kind) {
        m_images.push_back(image);
        int32_t index = Audio_SoundCount();
        Audio_RegisterSound({"tune.ogg", nullptr, kind, 1.0f, 0, index});
        Audio_AttachSoundData(0, index, m_images.back().data(), uint32_t(m_images.back().size()));
        Audio_LoadGroupSounds(0);
        return index;
    }

    // The whole Ogg decoded at once, as 16-bit samples.
    static std::vector<int16_t> WholeDecode(const std::vector<uint8_t>& ogg) {
        SAudioSound sound;
        sound.name = "whole";
        sound.oggData = ogg.data();
        sound.oggSize = uint32_t(ogg.size());
        testing::internal::CaptureStdout();
        uint32_t buffer = DecompressOgg(&sound);
        testing::internal::GetCapturedStdout();
        std::vector<int16_t> samples;
        if (!buffer) return samples;
        alBufferAdoptData(buffer);
        const BufferRecord* record = AL_FindBuffer(alcGetCurrentContext(), buffer);
        const auto* pcm = static_cast<const int16_t*>(record->data);
        samples.assign(pcm, pcm + record->size / 2);
        alDeleteBuffers(1, &buffer);
        return samples;
    }

    static int32_t Play(int32_t sound, bool loop = false, double offset = -1.0) {
        // A tick stamped after the last block would delay the start inside the next one.
        Mixer_TickTime = 0;
        AudioPlayParams params;
        params.sound = sound;
        params.priority = 10;
        params.loop = loop;
        params.offset = offset;
        return Audio_Play(params);
    }

    // Mixes blocks into the left channel's samples, letting the streaming
    // threads finish two steps before each block.
    std::vector<float> Pull(int32_t frames) {
        std::vector<float> left;
        std::vector<float> block(size_t(kBlock) * 2);
        while (int32_t(left.size()) < frames) {
            WaitForSteps();
            Mixer_MixDevice(m_device, block.data(), kBlock);
            Mixer_AdvanceSources(m_device, kBlock);
            for (int32_t i = 0; i < kBlock; ++i) left.push_back(block[size_t(i) * 2]);
        }
        left.resize(size_t(frames));
        return left;
    }

    // The gain the mix applies to a sample, read off the first loud one.
    static float GainOf(const std::vector<float>& out, const std::vector<int16_t>& samples, size_t channels,
                        size_t from = 0) {
        for (size_t i = 0; i < out.size() && (from + i) * channels < samples.size(); ++i)
            if (std::abs(samples[(from + i) * channels]) > 4000) return out[i] * 32768.0f / samples[(from + i) * channels];
        return 0.0f;
    }

    // The first frame where the output differs from the samples (from frame
    // `from`, every `channels`-th sample), or -1 when all agree.
    static int64_t FirstDifference(const std::vector<float>& out, size_t outFrom, const std::vector<int16_t>& samples,
                                   size_t channels, size_t from, size_t count, float gain) {
        for (size_t i = 0; i < count; ++i) {
            float want = gain * samples[(from + i) * channels] / 32768.0f;
            if (std::fabs(out[outFrom + i] - want) > 1e-4f) return int64_t(i);
        }
        return -1;
    }

    ALCdevice_struct* m_device = nullptr;
    std::vector<std::vector<uint8_t>> m_images;
    int32_t m_threadsBefore = 0;
};

using OggChannels = AudioPulled;

TEST_F(OggChannels, AStreamAndACompressedSoundDecodeOnTheirThreadAsTheWholeFileDoes) {
    struct Case {
        const char* what;
        int channels;
        bool stream;
    } cases[] = {{"compressed mono", 1, false}, {"streamed mono", 1, true}, {"streamed stereo", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> ogg = EncodeSine(c.channels, kRate, 30000);
        std::vector<int16_t> whole = WholeDecode(ogg);
        ASSERT_EQ(whole.size(), size_t(30000 * c.channels));
        int32_t sound;
        if (c.stream) {
            std::filesystem::path file = TestFile("stream_test.ogg");
            std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(ogg.data()), std::streamsize(ogg.size()));
            sound = Audio_CreateStream(file.string().c_str());
            EXPECT_GE(sound, AUDIO_STREAM_BASE);
            EXPECT_EQ(Audio_SoundType(sound), 1);
        } else {
            sound = Asset(ogg, 102);
        }
        int32_t voice = Play(sound);
        ASSERT_GT(voice, AUDIO_VOICE_THRESHOLD);
        std::vector<float> out = Pull(30000 + 2 * kBlock);
        float gain = GainOf(out, whole, size_t(c.channels));
        ASSERT_GT(gain, 0.3f);
        EXPECT_EQ(FirstDifference(out, 0, whole, size_t(c.channels), 0, 30000, gain), -1);
        for (size_t i = 30000; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
        // The channel ended: the tick retires the voice and reports it ended by itself.
        WaitForSteps();
        Audio_Tick();
        EXPECT_FALSE(Audio_IsPlaying(voice));
        AudioEndedVoice ended[4];
        ASSERT_EQ(Audio_TakeEndedVoices(ended, 4), 1);
        EXPECT_EQ(ended[0].voiceId, voice);
        EXPECT_FALSE(ended[0].wasStopped);
        if (c.stream) {
            EXPECT_EQ(Audio_DestroyStream(sound), 1);
        }
    }
}

TEST_F(OggChannels, APlayFromAnOffsetAndASeekContinueWhereTheWholeDecodeIs) {
    std::vector<uint8_t> ogg = EncodeSine(1, kRate, 48000);
    std::vector<int16_t> whole = WholeDecode(ogg);
    int32_t sound = Asset(ogg, 102);

    int32_t fromQuarter = Play(sound, false, 0.25);
    std::vector<float> out = Pull(8192);
    float gain = GainOf(out, whole, 1, 12000);
    EXPECT_EQ(FirstDifference(out, 0, whole, 1, 12000, 8192, gain), -1);
    Audio_StopVoice(Audio_FindVoice(fromQuarter), true);
    Pull(kBlock);

    int32_t voice = Play(sound);
    out = Pull(2 * kBlock);
    EXPECT_EQ(FirstDifference(out, 0, whole, 1, 0, 2 * kBlock, gain), -1);
    Audio_SetTrackPosition(voice, 0.5f);
    out = Pull(3 * kBlock);
    EXPECT_EQ(FirstDifference(out, 0, whole, 1, 24000, 3 * kBlock, gain), -1);
    EXPECT_NEAR(Audio_GetTrackPosition(voice), 0.5 + 3.0 * kBlock / kRate, 1.0 / kRate);
}

// A looping sound whose loop end is the end of its data goes on at its loop
// start without a gap, across the streaming buffers.
TEST_F(OggChannels, ALoopThatEndsAtTheEndOfTheDataGoesOnAtItsStart) {
    std::vector<uint8_t> ogg = EncodeSine(1, kRate, 20000);
    std::vector<int16_t> whole = WholeDecode(ogg);
    int32_t sound = Asset(ogg, 102);
    Audio_GetSound(sound)->loopStart = 0.25;  // 12000: every pass after the first plays 12000 - 19999
    Play(sound, true);
    std::vector<float> out = Pull(20000 + 3 * 8000);
    float gain = GainOf(out, whole, 1);
    EXPECT_EQ(FirstDifference(out, 0, whole, 1, 0, 20000, gain), -1);
    for (size_t pass = 0; pass < 3; ++pass)
        EXPECT_EQ(FirstDifference(out, 20000 + pass * 8000, whole, 1, 12000, 8000, gain), -1) << pass;
}

// The same at the mixer: a buffer looping from frame 40 to its last frame.
TEST_F(OggChannels, ABufferLoopingToItsLastFrameWrapsToItsLoopStart) {
    std::vector<int16_t> samples(100);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(1000 + 200 * i);
    uint32_t buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), 200, kRate);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, int32_t(buffer));
    alSourcei(source, AL_LOOPING, 1);
    alSourceLoopPoint(source, AL_SOURCE_LOOP_START, 40.5 / kRate);
    alSourceLoopPoint(source, AL_SOURCE_LOOP_END, 0.0);
    alSourcei(source, AL_SOURCE_RELATIVE, 1);
    alSourcePlay(source);
    std::vector<float> block(2 * 256);
    Mixer_MixDevice(m_device, block.data(), 256);
    Mixer_AdvanceSources(m_device, 256);
    std::vector<float> left;
    for (size_t i = 0; i < 256; ++i) left.push_back(block[2 * i]);
    const float gain = left[0] * 32768.0f / samples[0];
    for (size_t i = 0; i < 256; ++i) {
        size_t at = i < 100 ? i : 40 + (i - 100) % 60;
        ASSERT_NEAR(left[i], gain * samples[at] / 32768.0f, 1e-5f) << i;
    }
    int32_t state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
}

TEST_F(OggChannels, AnOggThatLiesAboutItsStreamFailsThatSoundAlone) {
    std::vector<uint8_t> good = EncodeSine(1, kRate, 200000);
    struct Case {
        const char* what;
        uint8_t channels;
        uint32_t rate;
    } cases[] = {{"six channels", 6, kRate}, {"no channels", 0, kRate}, {"a rate past 2^31", 1, 0x80000000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> lying = good;
        OggLieAboutStream(lying, c.channels, c.rate);
        EXPECT_TRUE(WholeDecode(lying).empty());
        int32_t sound = Asset(lying, 102);
        testing::internal::CaptureStdout();
        int32_t voice = Play(sound);
        ASSERT_GT(voice, AUDIO_VOICE_THRESHOLD);
        std::vector<float> out = Pull(kBlock);
        WaitForSteps();
        Audio_Update();
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("Error (thread index 0): ov_open"), std::string::npos) << printed;
        EXPECT_FALSE(Audio_IsPlaying(voice));
        for (float sample : out) ASSERT_EQ(sample, 0.0f);
    }
    // The sound that tells the truth still plays beside them.
    int32_t sound = Asset(good, 102);
    int32_t voice = Play(sound);
    std::vector<float> out = Pull(kBlock);
    EXPECT_TRUE(Audio_IsPlaying(voice));
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 0.2f);
    // A stream cut short plays what it holds and ends.
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(good.size() * 7 / 10));
    const size_t held = WholeDecode(cut).size();
    ASSERT_GT(held, 48000u);
    ASSERT_LT(held, 200000u - 2 * kBlock);
    int32_t shortSound = Asset(cut, 102);
    Audio_StopVoice(Audio_FindVoice(voice), true);
    int32_t shortVoice = Play(shortSound);
    out = Pull(200000);
    EXPECT_GT(*std::max_element(out.begin(), out.begin() + 48000), 0.2f);
    for (size_t i = held + kBlock; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
    WaitForSteps();
    Audio_Update();
    EXPECT_FALSE(Audio_IsPlaying(shortVoice));
}

using ScriptSounds = AudioPulled;

TEST_F(ScriptSounds, ABufferSoundPlaysItsSamplesAndStopsWhenFreedWhilePlaying) {
    std::vector<int16_t> samples(6000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(std::lround(9000 * std::sin(i * 0.01)));
    std::vector<int16_t> padded(10, 0);
    padded.insert(padded.end(), samples.begin(), samples.end());
    const auto* bytes = reinterpret_cast<const uint8_t*>(padded.data());
    int32_t sound = Audio_CreateBufferSound(bytes, 7, 16, kRate, 20, int32_t(samples.size() * 2), 0);
    ASSERT_EQ(sound, AUDIO_BUFFER_SOUND_BASE);
    EXPECT_FLOAT_EQ(Audio_SoundLength(sound), 6000.0f / kRate);
    int32_t voice = Play(sound, true);
    std::vector<float> out = Pull(kBlock);
    float gain = GainOf(out, samples, 1);
    ASSERT_GT(gain, 0.3f);
    EXPECT_EQ(FirstDifference(out, 0, samples, 1, 0, kBlock, gain), -1);
    // Freed while it plays: the voice stops first, then its buffer goes.
    EXPECT_EQ(Audio_FreeBufferSound(sound), 7);
    EXPECT_FALSE(Audio_IsPlaying(voice));
    padded.assign(padded.size(), 0x7FFF);  // the bytes are the script's to change now
    out = Pull(kBlock);
    for (float sample : out) ASSERT_EQ(sample, 0.0f);
    EXPECT_EQ(Audio_FreeBufferSound(sound), -1);
    // The slot is taken again by the next buffer sound.
    EXPECT_EQ(Audio_CreateBufferSound(bytes, 8, 8, kRate, 0, 100, 1), AUDIO_BUFFER_SOUND_BASE);
}

TEST_F(ScriptSounds, APlayQueuePlaysItsBuffersInTurnAndHandsEachBack) {
    std::vector<std::vector<int16_t>> parts;
    for (int part = 0; part < 3; ++part) {
        std::vector<int16_t> samples(1500);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(2000 * (part + 1) + int(i));
        parts.push_back(samples);
    }
    testing::internal::CaptureStdout();
    int32_t queue = Audio_CreatePlayQueue(16, kRate, 0, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "create queue 200000\n");
    int32_t queueVoice = -1;
    for (int part = 0; part < 3; ++part)
        queueVoice = Audio_QueueBufferSound(queue, reinterpret_cast<const uint8_t*>(parts[size_t(part)].data()),
                                            10 + part, 0, 3000);
    ASSERT_GT(queueVoice, AUDIO_VOICE_THRESHOLD);
    int32_t voice = Play(queue);
    ASSERT_GT(voice, queueVoice);  // the queue's voice takes a new id when it starts
    testing::internal::CaptureStdout();
    EXPECT_EQ(Play(queue), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: Can only play one instance of each audio queue.\n");
    std::vector<int16_t> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    std::vector<float> out = Pull(2 * kBlock);
    float gain = GainOf(out, all, 1);
    ASSERT_GT(gain, 0.3f);
    EXPECT_EQ(FirstDifference(out, 0, all, 1, 0, all.size(), gain), -1);
    for (size_t i = all.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f);
    Audio_Tick();
    std::vector<AudioQueueRecord> records = Audio_TakeQueueRecords();
    ASSERT_EQ(records.size(), 3u);
    for (int part = 0; part < 3; ++part) {
        EXPECT_EQ(records[size_t(part)].queueId, queue);
        EXPECT_EQ(records[size_t(part)].bufferIndex, 10 + part);
        EXPECT_FALSE(records[size_t(part)].shutdown);
    }
    // Two buffers still queued when the queue is freed come back at once, as a shutdown.
    Audio_QueueBufferSound(queue, reinterpret_cast<const uint8_t*>(parts[0].data()), 20, 0, 3000);
    Audio_QueueBufferSound(queue, reinterpret_cast<const uint8_t*>(parts[1].data()), 21, 0, 3000);
    EXPECT_TRUE(Audio_FreePlayQueue(queue));
    records = Audio_TakeQueueRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].bufferIndex, 20);
    EXPECT_EQ(records[1].bufferIndex, 21);
    EXPECT_TRUE(records[0].shutdown && records[1].shutdown);
    EXPECT_FALSE(Audio_FreePlayQueue(queue));
}

TEST_F(ScriptSounds, AStreamDestroyedWhilePlayingStopsAndGoesOnceItsChannelHasStopped) {
    std::vector<uint8_t> ogg = EncodeSine(1, kRate, 48000);
    std::filesystem::path file = TestFile("destroyed_stream.ogg");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(ogg.data()), std::streamsize(ogg.size()));
    int32_t stream = Audio_CreateStream(file.string().c_str());
    int32_t voice = Play(stream, true);
    std::vector<float> out = Pull(kBlock);
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 0.2f);
    EXPECT_EQ(Audio_DestroyStream(stream), 1);
    EXPECT_EQ(Audio_GetSound(stream), nullptr);
    EXPECT_EQ(Audio_DestroyStream(stream), -1);
    out = Pull(kBlock);
    for (float sample : out) ASSERT_EQ(sample, 0.0f);
    Audio_Update();
    EXPECT_FALSE(Audio_IsPlaying(voice));
    // Its slot is free again once the tick let it go.
    EXPECT_EQ(Audio_CreateStream(file.string().c_str()), stream);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Audio_DestroyStream(400001), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "audio_destroy_stream : Invalid stream id: 400001\n");
}

TEST_F(ScriptSounds, AMissingStreamFileReleasesTheVoiceAndSaysWhy) {
    int32_t stream = Audio_CreateStream("/nonexistent/folder/missing.ogg");
    int32_t voice = Play(stream);
    ASSERT_GT(voice, AUDIO_VOICE_THRESHOLD);
    testing::internal::CaptureStdout();
    WaitForSteps();
    Audio_Tick();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Error (thread index 0): Could not open Ogg file /nonexistent/folder/missing.ogg\n"),
              std::string::npos)
        << printed;
    EXPECT_FALSE(Audio_IsPlaying(voice));
    // It is reported ended once, and the next play on its source ends as itself.
    Audio_Tick();
    AudioEndedVoice ended[4];
    ASSERT_EQ(Audio_TakeEndedVoices(ended, 4), 1);
    EXPECT_EQ(ended[0].voiceId, voice);
    std::vector<uint8_t> ogg = EncodeSine(1, kRate, 4000);
    int32_t next = Play(Asset(ogg, 102));
    Pull(4000 + 2 * kBlock);
    WaitForSteps();
    Audio_Tick();
    Audio_Tick();
    ASSERT_EQ(Audio_TakeEndedVoices(ended, 4), 1);
    EXPECT_EQ(ended[0].voiceId, next);
}

}  // namespace

namespace {

using SyncGroups = AudioPulled;

// Mixes blocks until the group stops (or the bound is reached); the left channel.
void PullGroup(ALCdevice_struct* device, int32_t group, int32_t most, std::vector<float>& left) {
    std::vector<float> block(size_t(kBlock) * 2);
    while (int32_t(left.size()) < most && SyncGroup_IsPlaying(group)) {
        // Two whole steps of the group's thread pass between blocks, so it has refilled.
        const int64_t steps = SyncGroup_StepsRun(group);
        ASSERT_TRUE(WaitFor([&] { return SyncGroup_StepsRun(group) >= steps + 2; }));
        Mixer_MixDevice(device, block.data(), kBlock);
        Mixer_AdvanceSources(device, kBlock);
        for (int32_t i = 0; i < kBlock; ++i) left.push_back(block[size_t(i) * 2]);
    }
}

TEST_F(SyncGroups, TracksPlayInLockstepMixedIntoOneSourceUntilTheLongestEnds) {
    std::vector<uint8_t> shortOgg = EncodeSine(1, kRate, 20000), longOgg = EncodeSine(1, kRate, 30000);
    std::vector<int16_t> a = WholeDecode(shortOgg), b = WholeDecode(longOgg);
    int32_t first = Asset(shortOgg, 102), second = Asset(longOgg, 102);
    int32_t group = SyncGroup_Create(false);
    EXPECT_EQ(group, 0);
    SyncGroup_Start(group);  // without tracks: nothing
    EXPECT_EQ(SyncGroup_Play(group, first), 0);
    EXPECT_EQ(SyncGroup_Play(group, second), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(SyncGroup_Play(group, Asset(TestWave(1, kRate, 100, [](uint32_t) { return int16_t(0); }), 101)), -1);
    EXPECT_EQ(SyncGroup_Play(group, Asset(EncodeSine(1, 22050, 2000), 102)), -1);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Error: cannot play uncompressed sounds in a sync group\n"), std::string::npos);
    EXPECT_NE(printed.find("Sync group 0 uses assets with a sample rate of 48000Hz, but asset tune has a sample "
                           "rate of 22050Hz\n"),
              std::string::npos)
        << printed;
    Mixer_TickTime = 0;
    SyncGroup_Start(group);
    ASSERT_TRUE(WaitFor([&] { return SyncGroup_IsPlaying(group); }));
    std::vector<float> out;
    PullGroup(m_device, group, 30000 + 8 * kBlock, out);
    EXPECT_FALSE(SyncGroup_IsPlaying(group));
    ASSERT_GE(out.size(), 30000u);
    std::vector<int16_t> mixed(30000);
    for (size_t i = 0; i < mixed.size(); ++i) {
        float sum = float(i < a.size() ? a[i] : 0);
        sum = std::clamp(sum, -32767.0f, 32767.0f);
        sum = float(int16_t(sum)) + float(b[i]);
        mixed[i] = int16_t(std::clamp(sum, -32767.0f, 32767.0f));
    }
    float gain = GainOf(out, mixed, 1);
    ASSERT_GT(gain, 0.3f);
    EXPECT_EQ(FirstDifference(out, 0, mixed, 1, 0, mixed.size(), gain), -1);
    SyncGroup_Destroy(group);
    EXPECT_EQ(SyncGroup_Create(true), 0);  // the slot is taken again
}

}  // namespace

namespace {

using AudioGroups = AudioPulled;

// A second group loads on its thread (progress 100 once seen loaded), plays,
// and unloads only once its last voice has faded out; its file data then
// comes back to be freed, and its sounds hold no pointer into it.
TEST_F(AudioGroups, AGroupLoadsOnItsThreadAndUnloadsOnlyWhenItsVoicesAreGone) {
    Audio_RegisterGroup("audiogroup_default");
    Audio_RegisterGroup("music");
    std::vector<uint8_t> wave = TestWave(1, kRate, 48000, [](uint32_t i) { return int16_t(i % 2 ? 8000 : -8000); });
    Audio_RegisterSound({"drum.wav", nullptr, 101, 1.0f, 1, 0});
    Audio_RegisterSound({"bell.wav", nullptr, 101, 1.0f, 1, 1});
    Audio_PrepareGroups();
    EXPECT_EQ(Audio_GroupAssetCount(1), 2);
    EXPECT_FALSE(Audio_GroupIsLoaded(1));
    EXPECT_EQ(Audio_GroupLoadProgress(0), 100);
    // The group's file: both sounds' data inside one block the engine takes.
    auto* file = static_cast<uint8_t*>(std::malloc(2 * wave.size()));
    std::memcpy(file, wave.data(), wave.size());
    std::memcpy(file + wave.size(), wave.data(), wave.size());
    Audio_AttachSoundData(1, 0, file, uint32_t(wave.size()));
    Audio_AttachSoundData(1, 1, file + wave.size(), uint32_t(wave.size()));
    testing::internal::CaptureStdout();
    EXPECT_EQ(Play(0), -1);
    ASSERT_TRUE(Audio_GroupLoad(1, file));
    EXPECT_FALSE(Audio_GroupLoad(1, nullptr));  // loading already
    ASSERT_TRUE(WaitFor([] {
        Audio_Tick();
        return Audio_GroupIsLoaded(1);
    }));
    EXPECT_EQ(Audio_NextCompletedGroupLoad(), 1);
    EXPECT_EQ(Audio_NextCompletedGroupLoad(), -1);
    EXPECT_EQ(Audio_GroupLoadProgress(1), 100);
    int32_t voice = Play(0, true);
    ASSERT_GT(voice, AUDIO_VOICE_THRESHOLD);
    std::vector<float> out = Pull(kBlock);
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 0.1f);
    ASSERT_TRUE(Audio_GroupUnload(1));
    EXPECT_FALSE(Audio_GroupUnload(0));
    Audio_Tick();  // the soft stop runs its course over two ticks
    EXPECT_EQ(Audio_NextReleasedGroupData(), nullptr) << "a voice of the group still plays";
    Audio_Tick();
    Audio_Tick();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Audio group 1 -> Loading...\nAudio group 1 -> Loaded\nAudio group 1 -> Unloading...\n"
                           "Audio group 1 -> Unloaded\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(Audio_NextReleasedGroupData(), file);
    std::free(file);
    EXPECT_EQ(Audio_GetSound(0)->data.data, nullptr);
    EXPECT_FALSE(Audio_IsPlaying(voice));
    EXPECT_EQ(Play(0), -1);
}

}  // namespace

namespace {

using VideoSound = AudioPulled;

// A video's decoding thread writes its sound block by block; the mixer plays
// the blocks in order, and a closed output takes no more.
TEST_F(VideoSound, BlocksWrittenFromTheVideosThreadPlayInOrder) {
    ASSERT_TRUE(VideoAudio_Open(kRate, 2));
    EXPECT_FALSE(VideoAudio_Open(kRate, 6));
    ASSERT_TRUE(VideoAudio_Open(kRate, 1));
    std::vector<float> samples(3000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * float(std::sin(double(i) * 0.05));
    std::thread decoder([&] {
        for (size_t at = 0; at < samples.size(); at += 1000) VideoAudio_Write(samples.data() + at, 1000);
    });
    decoder.join();
    std::vector<float> block(size_t(kBlock) * 2);
    Mixer_MixDevice(m_device, block.data(), kBlock);
    Mixer_AdvanceSources(m_device, kBlock);
    const float gain = block[2 * 10] / samples[10];
    ASSERT_GT(gain, 0.3f);
    for (size_t i = 0; i < samples.size(); ++i) ASSERT_NEAR(block[2 * i], gain * samples[i], 1e-5f) << i;
    for (size_t i = samples.size(); i < size_t(kBlock); ++i) ASSERT_EQ(block[2 * i], 0.0f) << i;
    VideoAudio_SetVolume(0.5);
    VideoAudio_Write(samples.data(), 1000);
    Mixer_MixDevice(m_device, block.data(), kBlock);
    Mixer_AdvanceSources(m_device, kBlock);
    EXPECT_NEAR(block[2 * 10], 0.5f * gain * samples[10], 1e-5f);
    VideoAudio_Close();
    VideoAudio_Write(samples.data(), 1000);
    Mixer_MixDevice(m_device, block.data(), kBlock);
    for (float sample : block) ASSERT_EQ(sample, 0.0f);
}

}  // namespace

namespace {

// The engine's threads while they run, and after the shutdown: a stream on
// its streaming thread, a sync group on its own thread and a group that
// loads on its loader thread, none of them stopped before the shutdown.
using EngineThreads = AudioPulled;

TEST_F(EngineThreads, TheShutdownJoinsTheStreamingSyncGroupAndLoaderThreads) {
    Audio_RegisterGroup("audiogroup_default");
    Audio_RegisterGroup("music");
    std::vector<uint8_t> ogg = EncodeSine(1, kRate, 96000);
    int32_t stream = Asset(ogg, 102);
    ASSERT_GT(Play(stream, true), AUDIO_VOICE_THRESHOLD);
    int32_t group = SyncGroup_Create(true);
    ASSERT_EQ(SyncGroup_Play(group, Asset(ogg, 102)), 0);
    SyncGroup_Start(group);
    std::vector<uint8_t> wave = TestWave(1, kRate, 4800, [](uint32_t) { return int16_t(100); });
    Audio_RegisterSound({"late.wav", nullptr, 101, 1.0f, 1, 0});
    Audio_PrepareGroups();
    // The group's file data as the front end reads it: the shutdown frees it.
    auto* file = static_cast<uint8_t*>(MemoryManager::Alloc(wave.size(), __FILE__, __LINE__, false));
    std::memcpy(file, wave.data(), wave.size());
    Audio_AttachSoundData(1, 0, file, uint32_t(wave.size()));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Audio_GroupLoad(1, file));
    ASSERT_TRUE(WaitFor([&] { return SyncGroup_IsPlaying(group); }));
    Pull(kBlock);
    // The streaming thread and the sync group's are running (the loader may be done).
    EXPECT_GE(ProcessThreads(), m_threadsBefore + 2);
    Audio_Shutdown();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(WaitFor([&] { return ProcessThreads() <= m_threadsBefore; }))
        << ProcessThreads() << " threads against " << m_threadsBefore;
}

}  // namespace

namespace {

// What the sound builtins set is heard in the mixed output: a gain fade over
// time (the audio clock is the test's), a pitch change and loop points.
class MixedBuiltins : public AudioPulled {
protected:
    void SetUp() override {
        AudioPulled::SetUp();
        s_now = 5'000'000'000;
        Audio_SetClockForTests([] { return s_now; });
        Code_Function_Free();
        Audio_Install();
        Function_Sound_Init();
    }
    void TearDown() override {
        Code_Function_Free();
        AudioPulled::TearDown();
        Audio_SetClockForTests(nullptr);
    }
    static RValue Call(const char* name, std::vector<RValue> args) { return CallBuiltin(name, std::move(args)); }
    // A mono sound of 16-bit samples; its id.
    int32_t Samples(uint32_t frames, int16_t (*sampleAt)(uint32_t)) {
        return Asset(TestWave(1, kRate, frames, [sampleAt](uint32_t i) { return sampleAt(i); }), 101);
    }
    // Plays through the builtin, as a script does, stamped by a tick at the
    // test's time so it starts at the next block's first frame.
    static double PlayBuiltin(int32_t sound, bool loop) {
        Audio_Tick();
        return Call("audio_play_sound", {RValue(sound), RValue(10), RValue(loop)}).val;
    }

    static inline int64_t s_now = 0;
};

int16_t Ramp(uint32_t i) {
    return int16_t(int32_t(i % 30000) - 15000);
}

TEST_F(MixedBuiltins, AGainFadeFallsOverItsTimeInTheMixedOutput) {
    const int64_t start = s_now;
    double voice = PlayBuiltin(Samples(96000, [](uint32_t) { return int16_t(16000); }), true);
    ASSERT_GT(voice, AUDIO_VOICE_THRESHOLD);
    const float full = Pull(kBlock).back();
    ASSERT_GT(full, 0.1f);
    Call("audio_sound_gain", {RValue(voice), RValue(0.0), RValue(1000)});
    struct Step {
        int64_t milliseconds;
        double gain;
    } steps[] = {{250, 0.75}, {500, 0.5}, {750, 0.25}, {1000, 0.0}, {1400, 0.0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.milliseconds);
        s_now = start + step.milliseconds * 1'000'000;
        Audio_Tick();
        EXPECT_NEAR(Call("audio_sound_get_gain", {RValue(voice)}).val, step.gain, 1e-6);
        Pull(kBlock);  // the block the new gain ramps across
        const std::vector<float> steady = Pull(kBlock);
        EXPECT_NEAR(steady.front() / full, step.gain, 1e-4);
        EXPECT_NEAR(steady.back() / full, step.gain, 1e-4);
    }
}

TEST_F(MixedBuiltins, APitchChangeReadsTheSamplesAtItsRate) {
    const int32_t sound = Samples(96000, Ramp);
    double voice = PlayBuiltin(sound, false);
    ASSERT_GT(voice, AUDIO_VOICE_THRESHOLD);
    const std::vector<float> before = Pull(kBlock);
    const float gain = before[100] * 32768.0f / Ramp(100);
    ASSERT_GT(gain, 0.3f);
    for (int32_t i = 0; i < kBlock; ++i) ASSERT_NEAR(before[size_t(i)], gain * Ramp(uint32_t(i)) / 32768.0f, 1e-4) << i;
    Call("audio_sound_pitch", {RValue(voice), RValue(2.0)});
    EXPECT_EQ(Call("audio_sound_get_pitch", {RValue(voice)}).val, 2.0);
    // From the next block on, every output frame moves two frames through the sound.
    const std::vector<float> after = Pull(kBlock);
    for (int32_t i = 0; i < kBlock; ++i)
        ASSERT_NEAR(after[size_t(i)], gain * Ramp(uint32_t(kBlock + 2 * i)) / 32768.0f, 1e-4) << i;
}

TEST_F(MixedBuiltins, LoopPointsSetOnAVoiceBringItBackToTheLoopStart) {
    const int32_t sound = Samples(48000, Ramp);
    double voice = PlayBuiltin(sound, true);
    ASSERT_GT(voice, AUDIO_VOICE_THRESHOLD);
    Call("audio_sound_loop_start", {RValue(voice), RValue(0.125)});  // frame 6000
    Call("audio_sound_loop_end", {RValue(voice), RValue(0.25)});     // frame 12000
    EXPECT_EQ(Call("audio_sound_get_loop_start", {RValue(voice)}).val, 0.125);
    EXPECT_EQ(Call("audio_sound_get_loop_end", {RValue(voice)}).val, 0.25);
    const std::vector<float> out = Pull(12000 + 2 * 6000 + 100);
    const float gain = out[100] * 32768.0f / Ramp(100);
    ASSERT_GT(gain, 0.3f);
    // Up to the loop end the sound as it is; then the loop, again and again.
    for (uint32_t i = 0; i < out.size(); ++i) {
        const uint32_t frame = i < 12000 ? i : 6000 + (i - 12000) % 6000;
        ASSERT_NEAR(out[i], gain * Ramp(frame) / 32768.0f, 1e-4) << i;
    }
}

}  // namespace

namespace {

// What the debug overlay shows of audio, read back as it would draw it: the
// source rows, the emitter census and the sync-group lines.
using AudioDiagnostics = MixedBuiltins;

TEST_F(AudioDiagnostics, SourceRowsEmitterCensusAndSyncGroupLinesShowTheEngineAsItIs) {
    const int32_t sound = Samples(48000, [](uint32_t) { return int16_t(16000); });
    ASSERT_GT(PlayBuiltin(sound, false), AUDIO_VOICE_THRESHOLD);
    Pull(kBlock);
    std::vector<ALSourceRow> rows;
    ASSERT_TRUE(Audio_GetSourceSnapshot(rows));
    std::vector<const ALSourceRow*> playing;
    for (const ALSourceRow& row : rows)
        if (row.state == 1) playing.push_back(&row);
    ASSERT_EQ(playing.size(), 1u);
    const ALSourceRow& row = *playing[0];
    EXPECT_EQ(row.bufferText, "tune.ogg");  // the buffer is named by the sound's file
    EXPECT_GT(row.buffer, 0);
    EXPECT_EQ(row.position, kBlock);
    EXPECT_FLOAT_EQ(row.fraction, float(kBlock) / 48000.0f);
    EXPECT_EQ(row.gain, 65535);
    for (const ALSourceRow& other : rows) {
        if (&other == &row) continue;
        EXPECT_EQ(other.bufferText, "none") << other.source;
    }

    // Three emitters, the middle one freed: two in use, the highest index 2, three slots.
    for (int i = 0; i < 3; ++i) Call("audio_emitter_create", {});
    Call("audio_emitter_free", {RValue(1)});
    int32_t highest = 0, total = 0;
    EXPECT_EQ(Audio_GetEmitterStats(&highest, &total), 2);
    EXPECT_EQ(highest, 2);
    EXPECT_EQ(total, 3);
    std::vector<std::string> window = Audio_DebugWindowRows();
    ASSERT_EQ(window.size(), rows.size() + 1);
    EXPECT_EQ(window[0], "Emitters 2 in use, highest 2, 3 slots");
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "Source %d : buffer %d (tune.ogg) : %d processed %d queued : gain 65535 : sample %d (%.3f) : playing",
                  row.source, row.buffer, row.buffersProcessed, row.buffersQueued, kBlock,
                  double(kBlock) / 48000.0);
    EXPECT_NE(std::find(window.begin(), window.end(), expected), window.end()) << expected;

    // No group chosen yet: the count alone. A playing group: its lines, green while its track has data.
    std::vector<AudioOverlayLine> lines = Audio_SyncGroupDebugLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Audio Sync Count 0");
    const int32_t group = SyncGroup_Create(false);
    std::vector<uint8_t> ogg = EncodeSine(1, kRate, 30000);
    const int64_t frames = int64_t(WholeDecode(ogg).size());
    ASSERT_EQ(SyncGroup_Play(group, Asset(ogg, 102)), 0);
    Call("audio_sync_group_debug", {RValue(group)});
    EXPECT_EQ(g_AudioDebugFlags, 0x40000020u);
    SyncGroup_Start(group);
    ASSERT_TRUE(WaitFor([&] { return SyncGroup_IsPlaying(group); }));
    const int64_t steps = SyncGroup_StepsRun(group);
    ASSERT_TRUE(WaitFor([&] { return SyncGroup_StepsRun(group) >= steps + 2; }));
    lines = Audio_SyncGroupDebugLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "Audio Sync Count 1 Debug 0, 1 channels, 0 fails");
    EXPECT_EQ(lines[1].text, "");
    EXPECT_EQ(lines[2].text, std::to_string(lines[1].bars) + " buffers queued");
    EXPECT_GE(lines[1].bars, 1);
    SyncGroupDebug debug;
    ASSERT_TRUE(SyncGroup_GetDebug(group, debug));
    std::snprintf(expected, sizeof expected, "Channel 0 : tune : %lld bytes 1 channels 48000 hz synclen %lld (%lld)",
                  (long long)(frames * 2), (long long)debug.channels[0].syncLength, (long long)frames);
    EXPECT_EQ(lines[3].text, expected);
    EXPECT_EQ(lines[3].colour, 0x00FF00u);
    SyncGroup_Destroy(group);

    // With audio off there is nothing to show.
    Audio_Shutdown();
    Audio_Init(false);
    EXPECT_FALSE(Audio_GetSourceSnapshot(rows));
    EXPECT_EQ(Audio_GetEmitterStats(&highest, &total), 0);
    EXPECT_EQ(highest, -1);
    EXPECT_TRUE(Audio_DebugWindowRows().empty());
    EXPECT_TRUE(Audio_SyncGroupDebugLines().empty());
}

}  // namespace
