#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/core/runner_flags.h"
#include "runtime/input/input_record.h"
#include "runtime/input/tests/input_test_support.h"
#include "runtime/io/file_services.h"
#include "runtime/io/load_save.h"

namespace {

// The recording goes to the save area: a save folder of this test's own.
class InputRecordTest : public InputTest {
protected:
    void SetUp() override {
        m_save = ::testing::TempDir() + "input_record_save_" + std::to_string(getpid()) + "/";
        m_program = ::testing::TempDir() + "input_record_program_" + std::to_string(getpid()) + "/";
        m_saved = g_FileServices;
        g_FileServices.programFolder = Program;
        g_FileServices.saveFolder = Save;
        InputTest::SetUp();
    }
    void TearDown() override {
        InputTest::TearDown();
        g_FileServices = m_saved;
        std::filesystem::remove_all(m_save);
        std::filesystem::remove_all(m_program);
    }
    static const std::string& Program() { return m_program; }
    static const std::string& Save() { return m_save; }
    static inline std::string m_save, m_program;
    FileServices m_saved;
};

TEST_F(InputRecordTest, CommandLineFileRecordsIntoTheSaveAreaAndPlaysFrames) {
    // A plain name is taken inside the save area, its folders made.
    std::string path = m_save + "records/input.bin";
    IO_Shutdown();
    g_RunnerFlags.recordFile = "records/input.bin";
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
    g_RunnerFlags.recordFile.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    EXPECT_EQ(std::ftell(f), 6 * IO_FILE_RECORD_SIZE);
    std::fclose(f);

    g_RunnerFlags.playbackFile = "records/input.bin";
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
    g_RunnerFlags.playbackFile.clear();
    IO_Init();
    std::remove(path.c_str());
}

TEST_F(InputRecordTest, RecordingNeverWritesOutsideTheSaveArea) {
    std::filesystem::create_directories(m_program);
    std::string outside = m_program + "precious.txt";
    std::ofstream(outside) << "keep";
    IO_Shutdown();
    g_RunnerFlags.recordFile = outside;
    IO_Init();
    Frame();
    IO_Shutdown();
    g_RunnerFlags.recordFile.clear();
    std::ifstream in(outside);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
    // Taken into the save area under the same name instead.
    EXPECT_EQ(std::filesystem::file_size(m_save + "precious.txt"), IO_FILE_RECORD_SIZE);

    // A path outside both folders is refused: nothing is written anywhere.
    std::string stray = ::testing::TempDir() + "input_record_stray_" + std::to_string(getpid()) + ".bin";
    g_RunnerFlags.recordFile = stray;
    IO_Init();
    Frame();
    IO_Shutdown();
    g_RunnerFlags.recordFile.clear();
    EXPECT_FALSE(std::filesystem::exists(stray));
    IO_Init();
}

}  // namespace
