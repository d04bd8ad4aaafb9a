/*
 * Records live input, saves it to a file in the test's temporary folder, loads it again and checks
 * that the frames played back give the same input. Recording and playback both run inside the
 * frame update, so each Frame call records or replays one frame. The fixture swaps the host log,
 * the save folder and the map services for fakes, which fill the globals below.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

#include "runtime/core/random.h"
#include "runtime/input/input_playback.h"
#include "runtime/input/tests/input_test_support.h"
#include "runtime/io/async_request.h"
#include "runtime/io/file_services.h"
#include "runtime/io/load_save.h"
#include "runtime/script/console_log.h"

namespace {

// Globals, because the hooks that fill or return them are lambdas without captures; the folder
// must also outlive the call, as the service returns a reference to it.
std::vector<std::string> g_lines;
std::string g_folder;
int g_stops = 0;

class InputPlaybackTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        InputPlayback_Reset();
        g_lines.clear();
        g_stops = 0;
        g_folder = ::testing::TempDir();
        m_previousSink = HostLog_SetSink([](HostConsole, const char* line) { g_lines.push_back(line); });
        m_previousFiles = g_FileServices;
        g_FileServices.saveFolder = []() -> const std::string& { return g_folder; };
        // The end of a playback posts its System event with a map of its own.
        m_previousMaps = g_AsyncMapServices;
        // Counts a stop only for a map with the single entry type = ReplayPlaybackStopped, so
        // other events do not disturb g_stops.
        g_AsyncMapServices.create = [](const AsyncMapEntry* entries, int32_t count) {
            if (count == 1 && std::string(entries[0].key) == "type" && entries[0].text &&
                std::string(entries[0].text) == "ReplayPlaybackStopped")
                ++g_stops;
            return 1;
        };
    }
    // Waiting requests are dropped first, while the fake map services that made their maps are
    // still in place. The base fixture goes last, the reverse of SetUp.
    void TearDown() override {
        AsyncRequests_Reset();
        g_AsyncMapServices = m_previousMaps;
        g_FileServices = m_previousFiles;
        HostLog_SetSink(m_previousSink);
        InputPlayback_Reset();
        InputTest::TearDown();
    }
    HostLogSink m_previousSink = nullptr;
    AsyncMapServices m_previousMaps;
    FileServices m_previousFiles;
};

}  // namespace

TEST_F(InputPlaybackTest, KeyboardRecordingReplaysKeysAndRandomNumbers) {
    Random_SetSeed(1234);
    InputPlayback_StartRecording(4);
    // Measured after the start, so that the difference below is the first frame alone: 773 * 4 =
    // 3092 bytes.
    size_t header = g_InputPlayback.record.size();
    IO_OnKeyDown(65, false);
    Frame();
    EXPECT_EQ(g_InputPlayback.record.size() - header, 773u * 4) << "keyboard only: 773 values a frame";
    Frame();
    IO_OnKeyUp(65);
    Frame();
    // Drawn after the recording took the generator's state; the load has to bring this same number
    // back.
    uint32_t firstDraw = Random_Next32();

    // Cleared so that the list holds only what the refused second start prints. That start leaves
    // the running recording and its flags as they were.
    g_lines.clear();
    InputPlayback_StartRecording(4);
    EXPECT_EQ(g_lines, std::vector<std::string>{"Input already recording, can't record\n"});
    EXPECT_EQ(g_InputPlayback.recordFlags, 4);

    InputPlayback_Save("replay.bin");
    EXPECT_FALSE(g_InputPlayback.hasRecordBuffer);
    Frame();  // not recording any more

    // A different seed, so that the draw after the load can match only if the file's state was put
    // back.
    Random_SetSeed(99);
    InputPlayback_Load("replay.bin");
    // Three frames: neither the refused start nor the frame after the save added one.
    EXPECT_EQ(g_InputPlayback.frameCount, 3);
    EXPECT_EQ(Random_Next32(), firstDraw) << "the generator continues from the recorded state";
    InputPlayback_StartPlayback();
    struct Expect {
        bool held, pressed, released;
    } frames[] = {{true, true, false}, {true, false, false}, {false, false, true}};
    for (const Expect& e : frames) {
        Frame();
        EXPECT_EQ(IO_KeyCheck(65), e.held);
        EXPECT_EQ(IO_KeyPressedCheck(65), e.pressed);
        EXPECT_EQ(IO_KeyReleasedCheck(65), e.released);
    }
    EXPECT_EQ(g_stops, 0);
    // The fourth frame finds the three recorded ones used up and ends the playback. The count is
    // taken just before it, so that exactly one new request is seen.
    int32_t pending = AsyncRequests_Count();
    Frame();
    EXPECT_EQ(g_stops, 1);
    EXPECT_EQ(AsyncRequests_Count(), pending + 1) << "the System event waits for the asynchronous pass";
    EXPECT_FALSE(g_InputPlayback.playing);
    std::remove((g_folder + "replay.bin").c_str());
}

// Flag 1 records device 0 only, so playback may overwrite that device and no other.
TEST_F(InputPlaybackTest, DeviceZeroRecordingLeavesOtherDevicesLive) {
    InputPlayback_StartRecording(1);
    IO_OnMouseDown(1, 3, 4);
    Frame();
    InputPlayback_Save("mouse.bin");
    // Clears the live press on device 0, so the one seen later must come from the recording.
    IO_Clear();
    InputPlayback_Load("mouse.bin");
    InputPlayback_StartPlayback();
    // A live contact on device 2 arrives during the playback and counts there as button 1.
    IO_OnPointer(2, 9, 9, true);
    Frame();
    EXPECT_TRUE(IO_DevicePressedCheck(1, 0)) << "device 0 from the recording";
    EXPECT_TRUE(IO_DevicePressedCheck(1, 2)) << "device 2 live";
    std::remove((g_folder + "mouse.bin").c_str());
}

TEST_F(InputPlaybackTest, WrongVersionAndMissingFilesPlayNothing) {
    // Only the first word, the version, is set; the other 39 are 0. The data is packed with zlib
    // because the loader unpacks a file before it looks at the version.
    int32_t words[40] = {20816};
    uLongf size = compressBound(sizeof words);
    std::vector<uint8_t> packed(size);
    // On entry size is the room in the buffer, on return the packed length; only that many bytes
    // are written to the file.
    compress(packed.data(), &size, reinterpret_cast<const Bytef*>(words), sizeof words);
    ASSERT_TRUE(LoadSave_WriteSaveFile("old.bin", packed.data(), int64_t(size)));
    InputPlayback_Load("old.bin");
    InputPlayback_Load("missing.bin");
    EXPECT_EQ(g_lines,
              (std::vector<std::string>{"Version mismatch in input playback 20816 to 20817 \n",
                                        "Unable to load file unable to playback input missing.bin\n"}));
    g_lines.clear();
    // Both loads failed, so there is nothing to play. The frame prints one line and leaves the
    // live key press in place.
    InputPlayback_StartPlayback();
    IO_OnKeyDown(66, false);
    Frame();
    EXPECT_TRUE(IO_KeyPressedCheck(66)) << "live input stays";
    EXPECT_EQ(g_lines, std::vector<std::string>{"Unable to find PlayBuffer, can't playback frame\n"});
    std::remove((g_folder + "old.bin").c_str());
}
