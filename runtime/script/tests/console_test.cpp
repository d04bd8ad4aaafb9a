/*
 * Drives the runner, debug, verbose and error-text consoles and compares what arrives at each
 * destination. A temporary file stands in for standard output, log files go to a scratch folder,
 * and a callback collects lines in a global vector. Console settings are process-wide, so the
 * fixture resets them before and after each test.
 */
#include "runtime/script/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_callbackLines;
void Callback(const char* line) {
    g_callbackLines.push_back(line);
}

// Binary mode keeps line breaks as they were written, so a comparison sees the exact bytes.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps test processes running at the same time out of
        // each other's files.
        m_dir = fs::temp_directory_path() / ("console_test_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
        m_stdout = std::tmpfile();
        Console_Reset();
        Console_SetStandardOutput(m_stdout);
        g_callbackLines.clear();
    }
    void TearDown() override {
        // Reset comes before the close, so the consoles are not left with a closed stream as their
        // output.
        Console_Reset();
        std::fclose(m_stdout);
        fs::remove_all(m_dir);
    }
    // Returns what was written since SetUp, not just the newest lines, because the file is never
    // cut back. The flush and rewind are needed to switch the stream from writing to reading;
    // reading on to the end lets later output follow on behind.
    std::string Stdout() {
        std::fflush(m_stdout);
        std::rewind(m_stdout);
        std::string text;
        char buffer[512];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, m_stdout)) > 0) text.append(buffer, got);
        return text;
    }
    std::string Path(const char* name) const { return (m_dir / name).string(); }

    fs::path m_dir;
    FILE* m_stdout = nullptr;
};

TEST_F(ConsoleTest, LinesReachStandardOutputTheCallbackAndTheirOwnFile) {
    Console_SetRunnerOutputFile(Path("run.log").c_str());
    Console_SetLogCallback(Callback);
    g_pRunnerConsole->Output("ERROR!!! :: %s\n", "boom");
    g_pDebugConsole->Output("debug %d\n", 7);
    // A null format produces no line at all: neither the output nor the callback list below has a
    // third entry.
    g_pRunnerConsole->Output(nullptr);
    EXPECT_EQ(Stdout(), "ERROR!!! :: boom\ndebug 7\n");
    EXPECT_EQ(g_callbackLines, (std::vector<std::string>{"ERROR!!! :: boom\n", "debug 7\n"}));
    EXPECT_EQ(ReadFile(Path("run.log")), "ERROR!!! :: boom\n");  // the debug line has no file
    g_pRunnerConsole->Output("second\n");
    // The file is read while the console is still in use, so each line must be on disk when Output
    // returns, and the second must append, not replace.
    EXPECT_EQ(ReadFile(Path("run.log")), "ERROR!!! :: boom\nsecond\n");
}

TEST_F(ConsoleTest, VerboseLinesAreDroppedUntilDebugOutputIsGiven) {
    g_pVerboseConsole->Output("start-up step\n");
    EXPECT_EQ(Stdout(), "");
    Console_SetDebugOutputFile(Path("dbg.log").c_str());
    g_pVerboseConsole->Output("Create Window\n");
    g_pRunnerConsole->Output("runner\n");
    EXPECT_EQ(ReadFile(Path("dbg.log")), "Create Window\n");
    EXPECT_FALSE(fs::exists(m_dir / "run.log"));
}

// Both "\r\n" and "\n\r" become one "\n", but two pairs in a row stay two breaks, so the blank
// line after "c" survives.
TEST_F(ConsoleTest, NewGameModelWritesPlainLineBreaks) {
    Console_SetNewGameModel(true);
    g_pDebugConsole->Output("a\r\nb\n\rc\r\n\r\n");
    EXPECT_EQ(Stdout(), "a\nb\nc\n\n");
    Console_SetNewGameModel(false);
    g_pDebugConsole->Output("a\r\n");
    EXPECT_EQ(Stdout(), "a\nb\nc\n\na\r\n");
}

TEST_F(ConsoleTest, AFileThatCannotBeOpenedLosesTheLineSilently) {
    Console_SetRunnerOutputFile(Path("no/such/folder/run.log").c_str());
    g_pRunnerConsole->Output("kept on standard output\n");
    EXPECT_EQ(Stdout(), "kept on standard output\n");
}

TEST_F(ConsoleTest, ErrorTextConsoleGrowsAndKeepsEveryByte) {
    TErrStreamConsole text;
    EXPECT_STREQ(text.Text(), "");
    std::string line(10000, 'p'), expected;
    for (int i = 0; i < 15; ++i) {
        // The leading letter runs from 'a' to 'o' and never equals the filler 'p', so a lost,
        // repeated or misplaced piece changes the text. Fifteen pieces make 150,000 bytes.
        line[0] = char('a' + i);
        char* at = text.Output("%s", line.c_str());
        EXPECT_EQ(std::string(at), line);
        expected += line;
    }
    EXPECT_GT(text.Capacity(), TErrStreamConsole::START_CAPACITY);
    EXPECT_EQ(std::string(text.Text()), expected);

    // Output returns where its own piece begins inside the whole text, so writing a zero there
    // takes back exactly that last piece.
    char* cut = text.Output("stack entry\n");
    *cut = 0;
    EXPECT_EQ(std::string(text.Text()), expected);

    // One output is cut at the scratch size.
    TErrStreamConsole big;
    std::string longLine(TErrStreamConsole::OUTPUT_LIMIT + 100, 'z');
    big.Output("%s", longLine.c_str());
    // The limit counts the terminating zero, which leaves one character less for text.
    EXPECT_EQ(std::strlen(big.Text()), TErrStreamConsole::OUTPUT_LIMIT - 1);
}

TEST_F(ConsoleTest, DummyConsoleDiscards) {
    DummyConsole dummy;
    EXPECT_TRUE(dummy.Active());
    EXPECT_EQ(dummy.Output("x %d", 1), nullptr);
    EXPECT_EQ(Stdout(), "");
}

}  // namespace
