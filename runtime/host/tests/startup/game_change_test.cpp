// game_change between real processes: a first game (a process forked from
// the test, running the runner) changes to a second game, which changes to a
// third; each is the runner in a process of its own, started with an argument
// vector, in the folder asked for, with the runner block handed down and a
// window and temporary folder of its own. The first process hosts the chain
// until the last game ends, then exits with code 0.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "runtime/core/value.h"
#include "runtime/host/game_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/host_test_support.h"
#include "runtime/script/compiled_code.h"
#include "runtime/window/runner_block.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> PackRoomGame(const char* name) {
    GameHeader header;
    header.version = 15;
    header.configName = "Default";
    header.gameName = name;
    header.displayName = name;
    header.windowWidth = 64;
    header.windowHeight = 48;
    header.roomOrder = {0};
    header.gameSpeed = 30;
    RoomRecord room;
    room.present = true;
    room.name = "rm_child";
    room.caption = "";
    room.creationCode = 0;
    std::vector<RoomRecord> rooms{room};
    FormWriter writer;
    Pack_GEN8(writer, header);
    Pack_ROOM(writer, rooms);
    return writer.Finish();
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A report's "key=value" lines.
std::map<std::string, std::string> ReadReport(const fs::path& path) {
    std::map<std::string, std::string> fields;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        size_t equals = line.find('=');
        if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return fields;
}

// Waits (polling) for a condition that another process brings about; false
// after a minute, which only a broken chain takes.
template <class Condition>
bool WaitFor(Condition condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// ---- The first game, in the forked process --------------------------------------------------

std::string g_folder;
std::string g_firstParameters;

void FirstRoomCreate(CInstance*, CInstance*, CCode*, RValue*) {
    Win32_GameChange(HOST_TEST_GAME_CHANGE_CHILD, g_firstParameters.c_str(), (g_folder + "/child").c_str());
}

// What the first process knows as it exits: whether the last game of the
// chain still runs, and the successor the block names (written by the second
// process, which the first never shared an address space with).
void RecordFirstExit() {
    std::map<std::string, std::string> last = ReadReport(g_folder + "/c.txt");
    pid_t third = last.count("pid") ? pid_t(std::atoi(last["pid"].c_str())) : -1;
    bool thirdRuns = third > 0 && kill(third, 0) == 0;
    std::ofstream(g_folder + "/a.txt") << "thirdruns=" << (thirdRuns ? 1 : 0)
                                       << "\nsuccessor=" << g_pRunnerBlock->inputThreadId << "\n";
}

const CompiledScriptEntry kFirstEntries[] = {
    {"kxl_Room_rm_child_Create", Code_EventAsEntry(FirstRoomCreate), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kFirstProgram{nullptr, 0, 0, 0, 1, kNoRecords, kNoRecords, kFirstEntries, nullptr};

class GameChangeChain : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("orvena_game_change_" + std::to_string(getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "child" / "deeper");
        ASSERT_EQ(mkfifo((m_folder / "release").c_str(), 0600), 0);
        WriteFile(m_folder / "first.win", PackRoomGame("first"));
        WriteFile(m_folder / "second.win", PackRoomGame("second"));
        WriteFile(m_folder / "third.win", PackRoomGame("third"));
    }
    void TearDown() override {
        if (m_first > 0 && waitpid(m_first, nullptr, WNOHANG) == 0) {
            kill(m_first, SIGKILL);
            waitpid(m_first, nullptr, 0);
        }
        fs::remove_all(m_folder);
    }
    std::string At(const char* name) const { return (m_folder / name).string(); }

    fs::path m_folder;
    pid_t m_first = -1;
};

TEST_F(GameChangeChain, EachGameRunsInItsOwnProcessWhileTheFirstHostsTheChain) {
    std::string third = "-game " + At("third.win") + " -headless -report " + At("c.txt") + " -wait " + At("release");
    std::string second = "-game " + At("second.win") + " -headless -report " + At("b.txt") +
                         " -note \"two words\" -next \"" + third + "\" -nextdir /deeper";
    m_first = fork();
    ASSERT_GE(m_first, 0);
    if (m_first == 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        g_folder = m_folder.string();
        g_firstParameters = second;
        std::atexit(RecordFirstExit);
        Code_SetCompiledCode(&kFirstProgram);
        Runtime_InstallAll();
        std::string game = At("first.win");
        std::vector<char*> argv = {const_cast<char*>("orvena"), const_cast<char*>("-game"), game.data(),
                                   const_cast<char*>("-headless")};
        int code = Runner_Main(int(argv.size()), argv.data());
        // Only a game change that failed comes back here.
        std::_Exit(100 + code);
    }

    // The third game waits for the release; the first must still be hosting.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(m_folder / "c.txt"); })) << "the third game never started";
    EXPECT_EQ(waitpid(m_first, nullptr, WNOHANG), 0) << "the first process left before the chain ended";
    {
        std::ofstream release(m_folder / "release");
        release << "x";
    }
    int status = 0;
    ASSERT_TRUE(WaitFor([&] { return waitpid(m_first, &status, WNOHANG) == m_first; }));
    m_first = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::map<std::string, std::string> b = ReadReport(m_folder / "b.txt");
    std::map<std::string, std::string> c = ReadReport(m_folder / "c.txt");
    std::map<std::string, std::string> a = ReadReport(m_folder / "a.txt");
    // The parameters reach the second game as an argument vector, quotes taken off.
    EXPECT_EQ(b["args"], "-game|" + At("second.win") + "|-headless|-report|" + At("b.txt") +
                             "|-note|two words|-next|" + third + "|-nextdir|/deeper");
    EXPECT_EQ(fs::path(b["cwd"]), fs::canonical(m_folder / "child"));
    // The builtin's folder is the current one with the text appended.
    EXPECT_EQ(fs::path(c["cwd"]), fs::canonical(m_folder / "child" / "deeper"));
    for (auto* report : {&b, &c}) {
        EXPECT_EQ((*report)["inherited"], "1");
        EXPECT_EQ((*report)["owns"], "0");
        EXPECT_EQ((*report)["window"], "1");  // a window of its own
        EXPECT_EQ((*report)["tempmode"], "700");
        EXPECT_FALSE(fs::exists((*report)["temp"])) << "left behind: " << (*report)["temp"];
    }
    EXPECT_NE(b["temp"], c["temp"]);
    EXPECT_EQ(a["thirdruns"], "0");
    EXPECT_EQ(a["successor"], c["pid"]);
}

// ---- The runner block -------------------------------------------------------------------------

// A variable left in the environment that names a descriptor of something
// else (here a file) is no block: the process makes its own and writes
// nothing into that file.
TEST(RunnerBlock, AVariableNamingSomethingElseIsIgnored) {
    fs::path file = fs::temp_directory_path() / ("orvena_not_a_block_" + std::to_string(getpid()));
    std::ofstream(file) << std::string(56, 'x');
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int descriptor = open(file.c_str(), O_RDWR);
        char number[16];
        std::snprintf(number, sizeof number, "%X", descriptor);
        setenv(kRunnerBlockVariable, number, 1);
        SharedRunnerBlock_Init();
        g_pRunnerBlock->clientWidth = 99;
        bool made = g_OwnsWindow && SharedRunnerBlock_Descriptor() != descriptor;
        std::_Exit(made ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(file);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, std::string(56, 'x'));
    fs::remove(file);
}

}  // namespace
