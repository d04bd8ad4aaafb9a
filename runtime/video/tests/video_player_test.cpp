#include "runtime/video/video_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/io/async_request.h"
#include "runtime/script/console_log.h"
#include "runtime/video/tests/video_test_support.h"
#include "runtime/video/video_decoder.h"

namespace fs = std::filesystem;

namespace {

// ---- YUY2 to RGBA ------------------------------------------------------------------------

struct Yuy2Case {
    uint8_t group[4];
    uint8_t first[4];
    uint8_t second[4];
};

TEST(VideoConvert, GroupsBecomeTwoPixels) {
    const Yuy2Case cases[] = {
        {{16, 128, 235, 128}, {0, 0, 0, 255}, {255, 255, 255, 255}},
        // Pure red as BT.601 writes it: Y 81, U 90, V 240.
        {{81, 90, 81, 240}, {255, 0, 0, 255}, {255, 0, 0, 255}},
        // Below black and above white clamp instead of wrapping.
        {{0, 0, 255, 255}, {184, 0, 0, 255}, {255, 225, 20, 255}},
    };
    for (const Yuy2Case& c : cases) {
        uint8_t rgba[8] = {};
        Video_ConvertYUY2(c.group, 4, 4, rgba, 2, 1);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(rgba[i], c.first[i], 1) << "group " << int(c.group[0]) << " channel " << i;
            EXPECT_NEAR(rgba[4 + i], c.second[i], 1) << "group " << int(c.group[0]) << " channel " << i;
        }
    }
}

TEST(VideoConvert, RowsFollowThePitchAndAShortSampleStopsAtOnce) {
    // Two rows of one group each, the second row 8 bytes on; the source ends
    // inside the second row's group, so that row is left as it was.
    const uint8_t source[12] = {235, 128, 235, 128, 0, 0, 0, 0, 16, 128, 16, 128};
    std::vector<uint8_t> rgba(2 * 2 * 4, 7);
    Video_ConvertYUY2(source, 10, 8, rgba.data(), 2, 2);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[4], 255);
    EXPECT_EQ(rgba[8], 7) << "a group past the end is not read";
    Video_ConvertYUY2(source, 12, 8, rgba.data(), 2, 2);
    EXPECT_EQ(rgba[8], 0);
    EXPECT_EQ(rgba[15], 255);
}

TEST(VideoConvert, FrameSizesAreCheckedBeforeAnythingIsMade) {
    struct {
        int64_t width, height, bytes;
    } const cases[] = {
        {640, 360, 921600}, {1, 1, 4},   {0, 10, 0},    {10, -1, 0},
        {8192, 4096, int64_t(8192) * 4096 * 4}, {8193, 1, 0}, {8192, 8192, 0}, {int64_t(1) << 40, 1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Video_FrameBytes(c.width, c.height), c.bytes) << c.width << "x" << c.height;
}

// ---- The player --------------------------------------------------------------------------

std::atomic<int64_t> g_now{0};
// Reads of the fake clock by any thread but the test's: the decoding
// thread's looks at the time.
std::thread::id g_testThread;
std::atomic<int> g_decoderReads{0};
std::mutex g_recordLock;
std::vector<std::string> g_events;
std::vector<std::string> g_logLines;
struct AudioRecord {
    int opens = 0, closes = 0, rate = 0, channels = 0;
    std::vector<double> volumes;
} g_audio;
// Written by the decoding thread as it hands over the sound, read by the test.
std::atomic<int64_t> g_audioFrames{0};

int32_t RecordMap(const AsyncMapEntry* entries, int32_t count) {
    std::lock_guard<std::mutex> lock(g_recordLock);
    for (int32_t i = 0; i < count; ++i)
        if (std::string(entries[i].key) == "type" && entries[i].text) g_events.push_back(entries[i].text);
    return int32_t(g_events.size());
}

std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(g_recordLock);
    return g_events;
}

// Waits for something the decoding thread does; the bound is only there so a
// broken player fails the test instead of hanging it.
bool WaitFor(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits until the decoding thread has looked at the clock twice more: it
// has since decided once what the time it read is due, whatever it decided.
bool DecoderLookedAtTheClock() {
    const int from = g_decoderReads.load();
    return WaitFor([from] { return g_decoderReads.load() >= from + 2; });
}

// Milliseconds on the fake clock.
void ClockAt(double milliseconds) {
    g_now = int64_t(milliseconds * 10000);
}

std::vector<uint8_t> Frame() {
    std::vector<uint8_t> pixels(size_t(Video_GetWidth()) * Video_GetHeight() * 4, 0);
    if (!Video_CopyFrame(pixels.data(), int32_t(Video_GetWidth()), int32_t(Video_GetHeight()))) pixels.clear();
    return pixels;
}

// The top-left pixel's colour index in the writer's table (0 red, 1 green,
// 2 blue, 3 white), -1 when it is none of them.
int TopColour() {
    std::vector<uint8_t> pixels = Frame();
    if (pixels.empty()) return -1;
    const int colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int i = 0; i < 4; ++i)
        if (std::abs(pixels[0] - colours[i][0]) < 12 && std::abs(pixels[1] - colours[i][1]) < 12 &&
            std::abs(pixels[2] - colours[i][2]) < 12)
            return i;
    return -1;
}

class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClockAt(0);
        g_events.clear();
        g_logLines.clear();
        g_audio = AudioRecord{};
        g_audioFrames = 0;
        m_savedMaps = g_AsyncMapServices;
        g_AsyncMapServices = AsyncMapServices{};
        g_AsyncMapServices.create = RecordMap;
        m_savedServices = g_VideoServices;
        VideoServices& services = g_VideoServices;
        g_testThread = std::this_thread::get_id();
        services.now = [] {
            if (std::this_thread::get_id() != g_testThread) g_decoderReads.fetch_add(1);
            return g_now.load();
        };
        services.audioOpen = [](int32_t rate, int32_t channels) {
            ++g_audio.opens;
            g_audio.rate = rate;
            g_audio.channels = channels;
            return true;
        };
        services.audioWrite = [](const float*, int32_t frames) { g_audioFrames += frames; };
        services.audioSetVolume = [](double volume) { g_audio.volumes.push_back(volume); };
        services.audioClose = [] { ++g_audio.closes; };
        m_savedSink = HostLog_SetSink([](HostConsole, const char* line) { g_logLines.push_back(line); });
    }
    void TearDown() override {
        Video_Shutdown();
        HostLog_SetSink(m_savedSink);
        g_VideoServices = m_savedServices;
        AsyncRequests_Reset();
        g_AsyncMapServices = m_savedMaps;
    }

    // Runs the per-frame step, the clock 10 ms on each time, until the player is released.
    void ProcessUntilReleased() {
        ASSERT_TRUE(WaitFor([] {
            g_now += 100000;
            Video_Process();
            return Video_State() == VIDEO_RELEASED;
        }));
    }

    std::string Clip(bool audio = true) { return m_files.Write("clip.mkv", 64, 48, 6, 30, audio); }

    VideoFiles m_files{"video_player"};
    AsyncMapServices m_savedMaps;
    VideoServices m_savedServices;
    HostLogSink m_savedSink = nullptr;
};

TEST_F(VideoPlayerTest, PlaysFramesOnItsClockAndEndsWithItsEvents) {
    std::string clip = Clip();
    ASSERT_FALSE(clip.empty());
    ASSERT_TRUE(Video_Open(clip.c_str()));
    EXPECT_EQ(Video_GetWidth(), 64u);
    EXPECT_EQ(Video_GetHeight(), 48u);
    EXPECT_NEAR(Video_GetDuration(), 200, 40);
    EXPECT_EQ(Video_GetDrawStatus(), 0);

    // The first frame is due at once: its top half red, its bottom half black.
    ASSERT_TRUE(WaitFor([] { return TopColour() == 0; }));
    EXPECT_EQ(Video_FrameBufferSize(), 64 * 48 * 4);
    std::vector<uint8_t> pixels = Frame();
    size_t bottom = (size_t(47) * 64 + 63) * 4;
    EXPECT_LT(pixels[bottom] + pixels[bottom + 1] + pixels[bottom + 2], 30);
    EXPECT_EQ(pixels[bottom + 3], 255);
    EXPECT_EQ(Video_GetStatus(), 2);
    EXPECT_EQ(Events(), std::vector<std::string>{"video_start"});

    // The next frame waits for the clock.
    ClockAt(20);
    EXPECT_EQ(Video_GetPosition(), 20);
    ASSERT_TRUE(DecoderLookedAtTheClock());
    EXPECT_EQ(TopColour(), 0) << "frame 1 is not due before 33 ms";
    ClockAt(40);
    ASSERT_TRUE(WaitFor([] { return TopColour() == 1; }));

    // The sound went to the audio output meanwhile.
    EXPECT_EQ(g_audio.opens, 1);
    EXPECT_EQ(g_audio.rate, 48000);
    EXPECT_EQ(g_audio.channels, 2);
    EXPECT_GT(g_audioFrames.load(), 0);

    ClockAt(10000);
    ASSERT_TRUE(WaitFor([] { return Video_State() == VIDEO_ENDED; }));
    EXPECT_EQ(TopColour(), 1) << "the last frame (5, green) stays after the end";
    EXPECT_EQ(Video_GetStatus(), 0);
    Video_Process();
    // Closing until the decoding thread has gone, which it may do at once.
    EXPECT_TRUE(Video_State() == VIDEO_CLOSING || Video_State() == VIDEO_CLOSED) << Video_State();
    EXPECT_EQ(Events(), std::vector<std::string>{"video_start"}) << "no end before the thread is gone";
    ProcessUntilReleased();
    EXPECT_EQ(Events(), (std::vector<std::string>{"video_start", "video_end"}));
    EXPECT_EQ(Video_GetDrawStatus(), -1);
    EXPECT_TRUE(Frame().empty()) << "the frame buffer goes with the video";
    EXPECT_EQ(g_audio.closes, 1);
    EXPECT_EQ(AsyncRequests_Count(), 2);

    // Released, the player opens the next video.
    ASSERT_TRUE(Video_Open(clip.c_str()));
    EXPECT_EQ(Video_GetStatus() == 1 || Video_GetStatus() == 2, true);
}

TEST_F(VideoPlayerTest, LoopingRestartsAtTheBeginningWithoutAnEnd) {
    std::string clip = Clip(false);
    ASSERT_TRUE(Video_Open(clip.c_str()));
    Video_EnableLoop(true);
    EXPECT_TRUE(Video_IsLooping());
    ASSERT_TRUE(WaitFor([] { return TopColour() == 0; }));
    // Frame 5 (green, 167 ms) is the last; then the clock starts again at 0 with frame 0 (red).
    ClockAt(180);
    ASSERT_TRUE(WaitFor([] { return TopColour() == 0 && Video_GetPosition() < 150; }));
    EXPECT_EQ(Events(), (std::vector<std::string>{"video_start", "video_start"}));
    EXPECT_EQ(Video_GetStatus(), 2);
    Video_Process();
    EXPECT_EQ(Video_State(), VIDEO_PLAYING);

    // A close ends it all the same.
    Video_Close();
    EXPECT_EQ(Video_State(), VIDEO_ENDED);
    ProcessUntilReleased();
    EXPECT_EQ(Events().back(), "video_end");
}

TEST_F(VideoPlayerTest, PauseFreezesTheClockResumeAndSeekStartItAgain) {
    std::string clip = Clip(false);
    ASSERT_TRUE(Video_Open(clip.c_str()));
    ASSERT_TRUE(WaitFor([] { return Video_GetStatus() == 2; }));
    ClockAt(10);
    Video_Pause();
    EXPECT_EQ(Video_GetStatus(), 3);
    ClockAt(500);
    EXPECT_EQ(Video_GetPosition(), 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Video_GetStatus(), 3) << "a paused video does not run to its end";

    Video_Resume();
    EXPECT_EQ(Video_GetStatus(), 2);
    EXPECT_EQ(Video_GetPosition(), 10);
    ClockAt(520);
    EXPECT_EQ(Video_GetPosition(), 30);

    // Frame 3 (white) starts at 100 ms.
    Video_SeekTo(110);
    ASSERT_TRUE(WaitFor([] { return TopColour() == 3; }));
    EXPECT_EQ(Video_GetPosition(), 110);
    EXPECT_EQ(Events(), (std::vector<std::string>{"video_start", "video_start", "video_start"}));

    // Paused, it still closes.
    Video_Pause();
    Video_Close();
    ProcessUntilReleased();
    EXPECT_EQ(Events().back(), "video_end");
}

TEST_F(VideoPlayerTest, VolumeReachesTheAudioStreamOnlyWhenThereIsOne) {
    EXPECT_EQ(Video_GetVolume(), 1.0) << "no player";
    Video_SetVolume(0.5);
    EXPECT_TRUE(g_audio.volumes.empty());

    std::string silent = m_files.Write("silent.mkv", 32, 32, 2, 30, false);
    ASSERT_TRUE(Video_Open(silent.c_str()));
    Video_SetVolume(0.5);
    Video_Process();
    EXPECT_EQ(Video_GetVolume(), 1.0) << "no audio stream, no channel";
    EXPECT_TRUE(g_audio.volumes.empty());
    Video_Close();
    ProcessUntilReleased();

    ASSERT_TRUE(Video_Open(Clip().c_str()));
    Video_SetVolume(0.25);
    EXPECT_EQ(Video_GetVolume(), 0.25);
    EXPECT_EQ(g_audio.volumes, std::vector<double>{0.25});
    Video_Process();
    EXPECT_EQ(g_audio.volumes, std::vector<double>{0.25}) << "set once, not again every frame";
}

TEST_F(VideoPlayerTest, AVideoOpenedWhileAnotherIsActiveIsRefused) {
    std::string clip = Clip(false);
    ASSERT_TRUE(Video_Open(clip.c_str()));
    EXPECT_FALSE(Video_Open(clip.c_str()));
    EXPECT_EQ(g_logLines, std::vector<std::string>{"Please close video player before attempting to play a new one\n"});
    EXPECT_NE(Video_State(), VIDEO_RELEASED) << "the first video plays on";
}

TEST_F(VideoPlayerTest, DamagedOrLyingFilesFailCleanlyOrEndByThemselves) {
    std::string clip = Clip();
    ASSERT_FALSE(clip.empty());
    std::ifstream in(clip, std::ios::binary);
    std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string garbage;
    for (size_t i = 0; i < 20000; ++i) garbage.push_back(char((i * 2654435761u) >> 13));
    struct {
        const char* name;
        std::string bytes;
    } const cases[] = {
        {"empty.mkv", ""},
        {"garbage.mkv", garbage},
        {"half.mkv", whole.substr(0, whole.size() / 2)},
        {"header_only.mkv", whole.substr(0, 200)},
        {"lying.mkv", whole.substr(0, whole.size() / 3) + garbage},
        {"flipped.mkv", [&] {
             std::string bytes = whole;
             for (size_t i = 300; i < bytes.size(); i += 97) bytes[i] = char(~bytes[i]);
             return bytes;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path path = m_files.Dir() / c.name;
        std::ofstream(path, std::ios::binary).write(c.bytes.data(), std::streamsize(c.bytes.size()));
        g_logLines.clear();
        g_events.clear();
        ClockAt(0);
        if (!Video_Open(path.c_str())) {
            EXPECT_EQ(g_logLines, std::vector<std::string>{"Video player being freed\n"});
            EXPECT_EQ(Video_State(), VIDEO_RELEASED) << "the player is discarded";
            EXPECT_TRUE(Events().empty()) << "no event for a failed opening";
            continue;
        }
        ProcessUntilReleased();
        EXPECT_EQ(Events().back(), "video_end");
    }
    EXPECT_FALSE(Video_Open((m_files.Dir() / "missing.mkv").c_str()));
    EXPECT_EQ(Video_GetDuration(), 0);
}

}  // namespace
