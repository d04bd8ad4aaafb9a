#include <cstdio>
#include <string>

#include "runtime/host/host_flags.h"
#include "runtime/input/input_record.h"
#include "runtime/input/tests/input_test_support.h"

using InputRecordTest = InputTest;

TEST_F(InputRecordTest, CommandLineFileRecordsAndPlaysFrames) {
    std::string path = ::testing::TempDir() + "input_record_test.bin";
    IO_Shutdown();
    g_RecordFile = path;
    IO_Init();
    Frame();
    // Five frames: A down, held, B down, both up, nothing.
    IO_OnKeyDown(65, false);
    Frame();
    Frame();
    IO_OnKeyDown(66, false);
    IO_OnChar('q');
    Frame();
    IO_OnKeyUp(65);
    Frame();
    IO_OnMouseMove(12, 34);
    Frame();
    IO_Shutdown();
    g_RecordFile.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    EXPECT_EQ(std::ftell(f), 6 * IO_FILE_RECORD_SIZE);
    std::fclose(f);

    g_PlaybackFile = path;
    IO_Init();
    IO_OnKeyDown(70, false);  // live input is not used while playing back
    struct Expect {
        bool heldA, pressedA, releasedA, heldB;
    } frames[] = {{false, false, false, false}, {true, true, false, false}, {true, false, false, false},
                  {true, false, false, true},   {false, false, true, true}, {false, false, false, true},
                  {false, false, false, true}};  // past the end: no edges, the held keys of the last
    int n = 0;
    for (const Expect& e : frames) {
        Frame();
        EXPECT_EQ(IO_KeyCheck(65), e.heldA) << n;
        EXPECT_EQ(IO_KeyPressedCheck(65), e.pressedA) << n;
        EXPECT_EQ(IO_KeyReleasedCheck(65), e.releasedA) << n;
        EXPECT_EQ(IO_KeyCheck(66), e.heldB) << n;
        EXPECT_FALSE(IO_KeyCheck(70)) << n;
        ++n;
    }
    EXPECT_STREQ(IO_GetKeyboardString(), "q");
    EXPECT_EQ(g_IOFrame.mouseX, 12);
    IO_Shutdown();
    g_PlaybackFile.clear();
    IO_Init();
    std::remove(path.c_str());
}
