// A packed game run by the real start-up with "-profiledump <file> 1": the
// report is rewritten every second of the run and once at its end, with the
// step and the frame-pacing wait measured. Time is a test clock that the
// frame pacing's waits and the game's step move on, so "three seconds" is
// exact and nothing depends on the machine's speed.
#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/timing.h"
#include "runtime/host/room_change.h"
#include "runtime/host/run_tick.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/script.h"

namespace {

std::atomic<int64_t> g_now{0};
const TimingClock kClock{[] { return g_now.load(); }, [](int64_t us) { g_now += us; }};

constexpr int64_t kStepWork = 2000;  // microseconds each step takes
std::string g_dumpPath;
int64_t g_startedAt = 0;
// The frame counts the report showed, read by the game as it ran.
std::vector<int> g_countsSeen;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The number after a line's label, or -1 when the report has no such line.
int FrameCount(const std::string& report) {
    const size_t at = report.find("Frame Count:");
    if (at == std::string::npos) return -1;
    return std::stoi(report.substr(at + 12));
}

void GameCreate(CInstance*, CInstance*, CCode*, RValue*) {
    g_startedAt = g_now;
    // Every frame waits out its time on the test clock, with no display timing in the way.
    g_TimingMethodChosen = true;
}

void GameStep(CInstance* self, CInstance*, CCode*, RValue*) {
    g_now += kStepWork;
    Call(self, "abs", {RValue(-1.0)});
    const int count = FrameCount(ReadAll(g_dumpPath));
    if (count > 0 && (g_countsSeen.empty() || g_countsSeen.back() != count)) g_countsSeen.push_back(count);
    if (g_now - g_startedAt >= 3000000) g_NewRoom = ROOM_CHANGE_END_GAME;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_timed_Create_0", Code_EventAsEntry(GameCreate), nullptr},
    {"kxl_Object_obj_timed_Step_0", Code_EventAsEntry(GameStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

class ProfilerRunTest : public ProgramRunTest {
protected:
    ProfilerRunTest() : ProgramRunTest("profiler_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_countsSeen.clear();
        g_now = 1000000;
        Timing_SetClock(&kClock);
        m_chosen = g_TimingMethodChosen;
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        g_TimingMethodChosen = m_chosen;
        ProgramRunTest::TearDown();
    }
    bool m_chosen = false;
};

// The report's row of a name: milliseconds a frame and a call; -1 when missing.
struct Row {
    double perFrame = -1, perCall = -1;
};
Row RowOf(const std::string& report, const std::string& name) {
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(name + " ", 0) != 0) continue;
        Row row;
        std::istringstream(line.substr(name.size())) >> row.perFrame >> row.perCall;
        return row;
    }
    return {};
}

TEST_F(ProfilerRunTest, TheReportIsRewrittenEverySecondAndAtTheEnd) {
    GameSpec game;
    game.name = "timed";
    game.room = "rm_timed";
    game.instances = {InstanceOf(0, 100001)};
    game.objects = {{"obj_timed", {{0, 0, 0}, {3, 0, 1}}}};
    const std::string packed = PackOneRoomGame(game);
    g_dumpPath = (RunDir() / "prof.txt").string();
    ASSERT_EQ(RunArguments({"-game", packed, "-profiledump", g_dumpPath, "1"}), 0);

    // A rewrite after each whole second of the run, about 60 frames apart.
    ASSERT_GE(g_countsSeen.size(), 2u);
    for (size_t i = 0; i < g_countsSeen.size(); ++i) {
        const int expected = 60 * int(i + 1);
        EXPECT_NEAR(g_countsSeen[i], expected, 3) << "rewrite " << i;
    }
    const std::string report = ReadAll(g_dumpPath);
    EXPECT_GT(FrameCount(report), g_countsSeen.back()) << "the end of the run writes the report once more";
    EXPECT_NEAR(FrameCount(report), 180, 3);
    EXPECT_EQ(report.rfind(packed + " (Win32)\n\n", 0), 0u) << report.substr(0, 200);
    // The step costs exactly its work a frame; the wait fills the rest of the frame.
    // The clock moves only by the step's work and the waits, so times are exact.
    EXPECT_EQ(RowOf(report, "[DoAStep]").perCall, kStepWork / 1000.0) << report;
    EXPECT_EQ(RowOf(report, "kxl_Object_obj_timed_Step_0").perCall, kStepWork / 1000.0) << report;
    EXPECT_GT(RowOf(report, "[RoomSpeedSync]").perCall, 10.0) << report;
    EXPECT_EQ(RowOf(report, "abs").perCall, 0.0) << report;
}

}  // namespace
