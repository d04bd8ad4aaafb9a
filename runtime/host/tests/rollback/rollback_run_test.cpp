// Rollback games run by the real start-up on packed games of managed
// instances: a two-player sync test that simulates each of 60 frames twice
// and finds no difference; a game that writes a value from outside its
// simulated state into it, whose mismatch is printed and which runs on; and
// a single-player game that is left part-way and returns to the ordinary
// frame.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/host/error_runtime.h"
#include "runtime/host/host_seams.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/console.h"
#include "runtime/script/script.h"

namespace {

// Filled by the log callback that SetUp installs. It is a global because that callback is a lambda
// that captures nothing.
std::vector<std::string> g_lines;

RValue Builtin(CInstance* self, const char* name) {
    RValue value;
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find(name), INT32_MIN, &value);
    return value;
}
double Frame(CInstance* self) {
    return double(Builtin(self, "rollback_current_frame"));
}
bool Running(CInstance* self) {
    return bool(Builtin(self, "rollback_game_running"));
}
// -1 stands for a null object, a missing member and an unset one alike, so an absent member is not
// mistaken for a real 0 such as a key that is not held.
double Member(QVObjectBase* object, const char* name) {
    RValue* value = object ? object->FindMemberByName(name) : nullptr;
    return value && value->kind != VALUE_UNSET ? RValue_ToReal(value) : -1;
}
// The empty struct comes from parsing "{}" with the script function; the members are then set on
// the object behind the returned value.
RValue Struct(std::initializer_list<std::pair<const char*, RValue>> members) {
    RValue made = Call(nullptr, "json_parse", {Text("{}")});
    for (const auto& [name, value] : members) made.pObj->SetMemberValue(name, &value, 0);
    return made;
}
RValue Numbers(std::initializer_list<double> numbers) {
    RValue array = Call(nullptr, "array_create", {RValue(0.0)});
    for (double n : numbers) Call(nullptr, "array_push", {array, RValue(n)});
    return array;
}

// What the games saw.
struct Seen {
    // Kept outside the simulated state, so loading a frame does not take entries back and both
    // simulations of a frame stay on record. frames and xs are appended together: the same index
    // in both is the same step.
    std::vector<double> frames;     // rollback_current_frame at each simulated step of player 0
    std::vector<double> xs;         // player 0's x at those steps
    int startEvents = 0;
    // -1 remains if no start event comes, which no valid player count or flag equals.
    double startPlayers = -1, firstStart = -1;
    std::vector<double> eventIds, prefColours;
    std::vector<double> afterLeave;  // rollback_current_frame in ordinary frames after a reset
    double lastFrame = -1;
    int playerCount = 0;
    // Deliberately not restored when a frame is loaded; DriftStep depends on that to make the two
    // simulations differ.
    int drift = 0;
} g_seen;

// ---- The two-player sync test ----------------------------------------------------------

void CtrlCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    // The input has to be defined before rollback_create_game below; afterwards the call is a
    // script error, as refusal 3 shows. "jump" takes an array because two keys serve it.
    Call(self, "rollback_define_input",
         {Struct({{"left", RValue(37.0)}, {"right", RValue(39.0)}, {"jump", Numbers({32, 38})}})});
    Call(self, "rollback_define_mock_input", {RValue(1.0), Struct({{"left", RValue(65.0)}})});
    Call(self, "rollback_use_player_prefs", {Struct({{"colour", RValue(5.0)}})});
    // With no second argument this starts the local sync test. Passing false as well is refused
    // for two players, as refusal 2 shows.
    Call(self, "rollback_create_game", {RValue(2.0)});
}

// Asks for the start on each step until the game reports that it runs, and reads the frame only
// from then on. Ending at frame 60 leaves frames 0 to 59 simulated, which is the 120 entries the
// test requires.
void CtrlStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (!Running(self)) {
        Call(self, "rollback_start_game");
        return;
    }
    g_seen.lastFrame = Frame(self);
    if (Frame(self) >= 60) g_NewRoom = ROOM_CHANGE_END_GAME;
}

// Pushes to both vectors on every call, with -1 for an event without a preferences struct, so the
// entries of the two stay paired. The kind is checked before pObj is used as a struct.
void CtrlRollbackEvent(CInstance* self, CInstance*, CCode*, RValue*) {
    g_seen.eventIds.push_back(double(Builtin(self, "rollback_event_id")));
    RValue param = Builtin(self, "rollback_event_param");
    RValue* prefs = param.pObj ? param.pObj->FindMemberByName("preferences") : nullptr;
    g_seen.prefColours.push_back(prefs && prefs->Kind() == VALUE_STRUCT ? Member(prefs->pObj, "colour") : -1);
}

// Shared by the controller and the player object, so startEvents counts receiving instances, not
// starts: one controller and two players make 3.
void AnyStartEvent(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_seen.startEvents;
    RValue param = Builtin(self, "rollback_event_param");
    g_seen.startPlayers = Member(param.pObj, "num_players");
    g_seen.firstStart = Member(param.pObj, "first_start");
}

// Numbers the players in order of creation, 0 and then 1. PlayerStep relies on this to record
// player 0 alone.
void PlayerCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    self->SetMemberReal("player_id", g_seen.playerCount++, 0);
}

// Records the frame and x before moving, so an entry shows the state the step began with; a second
// simulation repeats it only if that state was restored. Player 1 is left out because its entries
// would break the pairing of 2f and 2f + 1.
void PlayerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (!Running(self)) return;
    RValue input = Call(self, "rollback_get_input");
    if (Member(self, "player_id") == 0) {
        g_seen.frames.push_back(Frame(self));
        g_seen.xs.push_back(self->m_x);
    }
    // Held keys of the local devices (none here) and player 1's random bits
    // move the instance; both are the same when a frame is simulated again.
    self->SetPosition(self->m_x + 1 + float(Member(input.pObj, "right")) - float(Member(input.pObj, "left")),
                      self->m_y + float(Member(input.pObj, "jump")));
}

// ---- A plain game after a rollback game, in the same process ----

struct PlainSeen {
    int steps = 0, draws = 0;
    double runningAtStart = -1, frameAtStart = -1;
} g_plain;

void PlainStep(CInstance* self, CInstance*, CCode*, RValue*) {
    // Looks on the very first step, before anything in this game could change the values, so a
    // session left by the previous game would show here.
    if (g_plain.steps++ == 0) {
        g_plain.runningAtStart = Running(self);
        g_plain.frameAtStart = Frame(self);
    }
    // The step that sets this is not drawn: 30 steps give 29 draws.
    if (g_plain.steps >= 30) g_NewRoom = ROOM_CHANGE_END_GAME;
}
void PlainDraw(CInstance*, CInstance*, CCode*, RValue*) { ++g_plain.draws; }

// ---- The drifting game -----------------------------------------------------------------

void DriftCtrlCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    // One player without a second argument still gets the sync test, so each frame is simulated
    // twice and compared.
    Call(self, "rollback_create_game", {RValue(1.0)});
}
// Unlike CtrlStep this never calls rollback_start_game: the one-player game begins to run without
// it.
void DriftCtrlStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (!Running(self)) return;
    g_seen.lastFrame = Frame(self);
    if (Frame(self) >= 10) g_NewRoom = ROOM_CHANGE_END_GAME;
}
// x from a count kept outside the game: every simulation of a frame gives another.
void DriftStep(CInstance* self, CInstance*, CCode*, RValue*) {
    // The count goes up on every simulation, so frame 0 puts x at 0 the first time and at 1 the
    // second.
    if (Running(self)) self->SetPosition(float(g_seen.drift++), self->m_y);
}

// ---- The single-player game that is left -----------------------------------------------

void LeaveCtrlCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    // The false turns the sync test off: frames are then simulated once each, in single-player
    // mode.
    Call(self, "rollback_create_game", {RValue(1.0), RValue(false)});
}
// Goes through three phases: waiting, running, and left. Running() is false both before the start
// and after leaving, so frames recorded by RunnerStep tell the two apart. After leaving, five
// ordinary frames are noted before the game ends.
void LeaveCtrlStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (Running(self)) {
        if (Frame(self) == 30) Call(self, "rollback_leave_game");
        return;
    }
    if (g_seen.frames.empty()) return;  // not started yet
    g_seen.afterLeave.push_back(Frame(self));
    if (g_seen.afterLeave.size() >= 5) g_NewRoom = ROOM_CHANGE_END_GAME;
}
// Records x before moving by 2, so n recorded frames span 2 * (n - 1) pixels: 30 frames give 58.
void RunnerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (!Running(self)) return;
    g_seen.frames.push_back(Frame(self));
    g_seen.xs.push_back(self->m_x);
    self->SetPosition(self->m_x + 2, self->m_y);
}

// ---- Instances made inside the simulation -----------------------------------------------

int g_sparkCreates = 0, g_sparkCleanUps = 0, g_cleanUpsInGame = -1;
// Counted in frame 30 while the game still runs; -1 means that frame was never reached.
double g_sparksLeft = -1;
void SpawnCtrlCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "rollback_create_game", {RValue(1.0)});
}
// Every tenth frame from frame 5 a spark; at frame 30 the game ends.
void SpawnerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (!Running(self)) return;
    const int frame = int(Frame(self));
    g_seen.lastFrame = frame;
    // The last argument is an object index: 2 is obj_spark by its place in the test's object list,
    // so reordering that list would create something else. The condition holds at frames 5, 15 and
    // 25.
    if (frame % 10 == 5) Call(self, "instance_create_depth", {RValue(0.0), RValue(0.0), RValue(0.0), RValue(2.0)});
    if (frame >= 30) {
        // Both numbers are taken before the game ends, because the end runs the clean-up event of
        // the remaining sparks too and would hide how many the loads destroyed.
        g_sparksLeft = double(Call(self, "instance_number", {RValue(2.0)}));
        g_cleanUpsInGame = g_sparkCleanUps;
        g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}
// This counter and the one in SparkCleanUp lie outside the simulated state, so they add up over
// repeated simulations instead of being rolled back.
void SparkCreate(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_sparkCreates;
}
void SparkCleanUp(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_sparkCleanUps;
}

// ---- What the builtins refuse ----------------------------------------------------------

std::vector<std::string> g_answers;
// Picks the case in RefuseCreate and the expected message in kRefusals; the two must keep the same
// order.
int g_refusal = 0;
// One refusal per run: the first error ends the game.
void RefuseCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    // Set before the switch so that the game also ends if the call is accepted; the test then
    // fails on the exit code instead of running on.
    g_NewRoom = ROOM_CHANGE_END_GAME;
    switch (g_refusal) {
    case 0:
        // std::to_string writes a double with six decimals, hence "-1.000000" in the test. Both
        // answers are stored before the call that is refused.
        g_answers.push_back(std::to_string(double(Builtin(self, "rollback_confirmed_frame"))));
        g_answers.push_back(Builtin(self, "rollback_api_server").CStrOrEmpty());
        Call(self, "rollback_create_game", {RValue(0.0)});
        break;
    case 1: Call(self, "rollback_create_game", {RValue(5.0)}); break;
    case 2: Call(self, "rollback_create_game", {RValue(2.0), RValue(false)}); break;
    case 3:
        // Joining fails with a warning and not an error, yet it closes the definitions:
        // rollback_define_input below is refused although no game was created.
        g_answers.push_back(std::to_string(double(Call(self, "rollback_join_game"))));
        Call(self, "rollback_define_player", {RValue(-1.0)});  // the same object: accepted
        Call(self, "rollback_define_input_frame_delay", {RValue(3.0)});  // allowed at any time
        Call(self, "rollback_define_input", {Struct({{"a", RValue(65.0)}})});
        break;
    case 4:
        Call(self, "rollback_join_game");
        // Object 0 differs from the -1 accepted in case 3, so this is a real change and comes too
        // late.
        Call(self, "rollback_define_player", {RValue(0.0)});
        break;
    }
}

// The tests refer to these rows by position: the third number of each event in an ObjectSpec is an
// index here. Add new rows just before the null one; a row put in the middle shifts all later
// indexes.
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_ctrl_Create_0", Code_EventAsEntry(CtrlCreate), nullptr},
    {"kxl_Object_obj_ctrl_Step_0", Code_EventAsEntry(CtrlStep), nullptr},
    {"kxl_Object_obj_ctrl_Other_78", Code_EventAsEntry(CtrlRollbackEvent), nullptr},
    {"kxl_Object_obj_any_Other_77", Code_EventAsEntry(AnyStartEvent), nullptr},
    {"kxl_Object_obj_player_Create_0", Code_EventAsEntry(PlayerCreate), nullptr},
    {"kxl_Object_obj_player_Step_0", Code_EventAsEntry(PlayerStep), nullptr},
    {"kxl_Object_obj_drift_ctrl_Create_0", Code_EventAsEntry(DriftCtrlCreate), nullptr},
    {"kxl_Object_obj_drift_ctrl_Step_0", Code_EventAsEntry(DriftCtrlStep), nullptr},
    {"kxl_Object_obj_drift_Step_0", Code_EventAsEntry(DriftStep), nullptr},
    {"kxl_Object_obj_leave_ctrl_Create_0", Code_EventAsEntry(LeaveCtrlCreate), nullptr},
    {"kxl_Object_obj_leave_ctrl_Step_0", Code_EventAsEntry(LeaveCtrlStep), nullptr},
    {"kxl_Object_obj_runner_Step_0", Code_EventAsEntry(RunnerStep), nullptr},
    {"kxl_Object_obj_refuse_Create_0", Code_EventAsEntry(RefuseCreate), nullptr},
    {"kxl_Object_obj_spawn_ctrl_Create_0", Code_EventAsEntry(SpawnCtrlCreate), nullptr},
    {"kxl_Object_obj_spawner_Step_0", Code_EventAsEntry(SpawnerStep), nullptr},
    {"kxl_Object_obj_spark_Create_0", Code_EventAsEntry(SparkCreate), nullptr},
    {"kxl_Object_obj_spark_CleanUp_0", Code_EventAsEntry(SparkCleanUp), nullptr},
    {"kxl_Object_obj_plain_Step_0", Code_EventAsEntry(PlainStep), nullptr},
    {"kxl_Object_obj_plain_Draw_0", Code_EventAsEntry(PlainDraw), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
// 19 is the number of rows in kEntries without the closing null row, and has to change with them.
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 19, kNoRecords, kNoRecords, kEntries, nullptr};

// Standard error of the run, kept in a file while this lives.
class CapturedStderr {
public:
    // Works on descriptor 2 itself, so it catches output however it is written. The flush comes
    // first so that text buffered earlier goes to the old target and not into the file.
    explicit CapturedStderr(std::string path) : m_path(std::move(path)) {
        std::fflush(stderr);
        m_saved = dup(2);
        const int file = open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, 2);
        close(file);
    }
    // Needed when a failed ASSERT leaves the test before Text() is called, and when a test never
    // calls it.
    ~CapturedStderr() { Restore(); }
    // Ends the capture before reading, since buffered text must reach the file first. Later output
    // goes to the real standard error; a second call reads the same file again.
    std::string Text() {
        Restore();
        std::ifstream in(m_path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    // Acts once: m_saved at -1 marks the work as done, so the destructor after Text() does not
    // close the descriptor twice. The flush must precede dup2, or the last buffered text would
    // miss the file.
    void Restore() {
        if (m_saved < 0) return;
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
    }
    std::string m_path;
    int m_saved = -1;
};

class RollbackRunTest : public ProgramRunTest {
protected:
    RollbackRunTest() : ProgramRunTest("orvena_rollback_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        // Globals outlive a test, so what one game recorded must not reach the next. g_plain and
        // the spark counters are not reset here; the tests that use them do it.
        g_seen = Seen{};
        g_lines.clear();
        m_previousLog = Console_SetLogCallback([](const char* line) { g_lines.push_back(line); });
    }
    void TearDown() override {
        Console_SetLogCallback(m_previousLog);
        ProgramRunTest::TearDown();
    }

    // A room of the instances given, all on the layer "Instances".
    std::string Pack(const char* name, std::vector<ObjectSpec> objects, std::vector<int32_t> instanceObjects) {
        GameSpec game;
        game.name = name;
        game.room = "rm_rollback";
        game.objects = std::move(objects);
        // Drops any instances the spec starts with, so the room holds just the ones listed.
        game.instances.clear();
        std::vector<int32_t> ids;
        for (size_t i = 0; i < instanceObjects.size(); ++i) {
            // Ids follow the order of the list: {0, 1, 1} gives 100001 for object 0 and 100002 and
            // 100003 for object 1. The layer below must name the same ids.
            ids.push_back(int32_t(100001 + i));
            game.instances.push_back(InstanceOf(instanceObjects[i], ids.back()));
        }
        // Takes the ids by copy, so the callback does not depend on the local vector, and replaces
        // all the layers of the room with this one.
        game.roomSetup = [ids](RoomRecord& room) {
            RoomLayerSource layer;
            layer.name = "Instances";
            layer.id = 1;
            layer.kind = int32_t(RoomLayerKind::Instances);
            layer.instances = ids;
            room.layers = {layer};
        };
        return PackOneRoomGame(game);
    }
    // Compares beginnings only, so a line may carry more text after the part given. A line shorter
    // than start does not match.
    static bool LineStarts(const std::string& start) {
        for (const std::string& line : g_lines)
            if (line.compare(0, start.size(), start) == 0) return true;
        return false;
    }
    static int LinesStarting(const std::string& start) {
        int n = 0;
        for (const std::string& line : g_lines) n += line.compare(0, start.size(), start) == 0;
        return n;
    }

private:
    ConsoleLogCallback m_previousLog = nullptr;
};

TEST_F(RollbackRunTest, ATwoPlayerSyncTestOfManagedInstancesRunsSixtyFramesWithoutAMismatch) {
    // Each event is type, subtype and row of kEntries: {7, 78, 2} is Other_78, handled by
    // CtrlRollbackEvent. The players carry a trailing true that the controller lacks; they are the
    // instances whose steps are repeated.
    std::vector<ObjectSpec> objects = {
        {"obj_ctrl", {{0, 0, 0}, {3, 0, 1}, {7, 78, 2}, {7, 77, 3}}},
        {"obj_player", {{0, 0, 4}, {3, 0, 5}, {7, 77, 3}}, -1, true},
    };
    std::string game = Pack("synctest", objects, {0, 1, 1});
    CapturedStderr err((RunDir() / "stderr.txt").string());
    ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);
    const std::string stderrText = err.Text();
    for (const std::string& error : g_capturedErrors) ADD_FAILURE() << error;

    EXPECT_TRUE(LineStarts("Starting in local synctest mode, all events will fire twice."));
    // The preferences announced for each player come back through the snapshot encoding.
    EXPECT_EQ(g_seen.eventIds, (std::vector<double>{1014, 1014}));
    EXPECT_EQ(g_seen.prefColours, (std::vector<double>{5, 5}));
    // The start event reached the controller and both players once.
    EXPECT_EQ(g_seen.startEvents, 3);
    EXPECT_EQ(g_seen.startPlayers, 2);
    EXPECT_EQ(g_seen.firstStart, 1);
    // Every frame simulated twice, the second time from the saved state of
    // the frame before: the same frame number and the same x again.
    ASSERT_GE(g_seen.frames.size(), 120u);
    // Frame f fills entries 2f and 2f + 1, so frame 7 is at 14 and 15. The ASSERT above keeps the
    // highest index read, 119, in range.
    for (size_t f = 0; f < 60; ++f) {
        EXPECT_EQ(g_seen.frames[2 * f], double(f)) << "first simulation of frame " << f;
        EXPECT_EQ(g_seen.frames[2 * f + 1], double(f)) << "second simulation of frame " << f;
        EXPECT_EQ(g_seen.xs[2 * f], g_seen.xs[2 * f + 1]) << "x restored for frame " << f;
    }
    // Entry 118 is the first simulation of frame 59 and entry 0 that of frame 0, so 59 moves lie
    // between them.
    EXPECT_EQ(g_seen.xs[118] - g_seen.xs[0], 59.0f) << "player 0 moves one pixel a frame, no key held";
    EXPECT_EQ(g_seen.lastFrame, 60);
    EXPECT_FALSE(LineStarts("============= Diff ============="));
    EXPECT_EQ(stderrText.find("does not match"), std::string::npos) << stderrText;
}

TEST_F(RollbackRunTest, AWriteFromOutsideTheSimulatedStateIsReportedAndTheGameRunsOn) {
    std::vector<ObjectSpec> objects = {
        {"obj_drift_ctrl", {{0, 0, 6}, {3, 0, 7}}},
        {"obj_drift", {{3, 0, 8}}, -1, true},
    };
    std::string game = Pack("drift", objects, {0, 1});
    CapturedStderr err((RunDir() / "stderr.txt").string());
    // A mismatch is only reported: the run still returns 0.
    ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);
    const std::string stderrText = err.Text();

    EXPECT_NE(stderrText.find("Checksum for frame 1 does not match saved ("), std::string::npos) << stderrText;
    EXPECT_NE(stderrText.find("Checksum for frame 9 does not match saved ("), std::string::npos) << stderrText;
    // At least one diff for each of the frames 1 to 9.
    EXPECT_GE(LinesStarting("============= Diff ============="), 9);
    // The two numbers are the x of the first and the second simulation, taken from the first two
    // values of the drift count.
    EXPECT_TRUE(LineStarts("Instance 0 (obj_drift) diff in i_x: 0.000000 1.000000"));
    EXPECT_TRUE(LineStarts("=========== End Diff ==========="));
    EXPECT_TRUE(LineStarts("** state summary **"));
    EXPECT_EQ(g_seen.lastFrame, 10) << "the run goes on after a mismatch";
}

// The session ends with its game: the next game of the process starts with
// none, at frame 0, on the ordinary frame that draws every step.
TEST_F(RollbackRunTest, TheNextGameOfTheProcessStartsWithoutTheSession) {
    std::vector<ObjectSpec> objects = {
        {"obj_drift_ctrl", {{0, 0, 6}, {3, 0, 7}}},
        {"obj_drift", {{3, 0, 8}}, -1, true},
    };
    std::string rollbackGame = Pack("drift", objects, {0, 1});
    {
        // The inner scope ends the capture before the second game runs.
        CapturedStderr err((RunDir() / "stderr.txt").string());
        ASSERT_EQ(RunArguments({"-game", rollbackGame, "-noaudio"}), 0);
    }
    // Shows that the first game really had a session that reached frame 10; without that the
    // checks below would prove nothing.
    ASSERT_EQ(g_seen.lastFrame, 10);
    g_plain = PlainSeen{};
    std::string plainGame = Pack("plain", {{"obj_plain", {{3, 0, 17}, {8, 0, 18}}}}, {0});
    ASSERT_EQ(RunArguments({"-game", plainGame, "-noaudio"}), 0);
    // 0 is a definite "not running"; the initial -1 would mean that the plain game never made a
    // step.
    EXPECT_EQ(g_plain.runningAtStart, 0);
    EXPECT_EQ(g_plain.frameAtStart, 0);
    EXPECT_EQ(g_plain.steps, 30);
    EXPECT_EQ(g_plain.draws, 29) << "every step but the one that ends the game is drawn";
}

TEST_F(RollbackRunTest, ASinglePlayerGameSimulatesEachFrameOnceAndLeavingResetsAtTheNextFrame) {
    std::vector<ObjectSpec> objects = {
        {"obj_leave_ctrl", {{0, 0, 9}, {3, 0, 10}, {7, 77, 3}}},
        {"obj_runner", {{3, 0, 11}}, -1, true},
    };
    std::string game = Pack("single", objects, {0, 1});
    ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);
    for (const std::string& error : g_capturedErrors) ADD_FAILURE() << error;

    EXPECT_TRUE(LineStarts("Starting in single player mode."));
    EXPECT_EQ(g_seen.startEvents, 1);
    EXPECT_EQ(g_seen.startPlayers, 1);
    std::vector<double> once;
    for (int f = 0; f < 30; ++f) once.push_back(f);
    // Comparing the whole list catches a repeated or skipped frame as well as a frame simulated
    // after leaving.
    EXPECT_EQ(g_seen.frames, once) << "each frame simulated once, until the game is left in frame 30";
    EXPECT_EQ(g_seen.xs.back() - g_seen.xs.front(), 58.0f);
    EXPECT_EQ(LinesStarting("Resetting the game state"), 1);
    // Back on the ordinary frame: no session, frame 0, not running.
    EXPECT_EQ(g_seen.afterLeave, (std::vector<double>{0, 0, 0, 0, 0}));
}

// A spark made in a frame the sync test then loads again: the load destroys
// the first copy with its clean-up event and the second simulation makes it
// anew, so each spark is made twice and one of each is left.
TEST_F(RollbackRunTest, AnInstanceMadeAfterALoadedFrameGoesWithItsCleanUpAndIsMadeAgain) {
    g_sparkCreates = g_sparkCleanUps = 0;
    g_cleanUpsInGame = -1;
    g_sparksLeft = -1;
    std::vector<ObjectSpec> objects = {
        {"obj_spawn_ctrl", {{0, 0, 13}}},
        {"obj_spawner", {{3, 0, 14}}, -1, true},
        {"obj_spark", {{0, 0, 15}, {12, 0, 16}}, -1, true},
    };
    // Only objects 0 and 1 are placed in the room, so every spark counted comes from SpawnerStep.
    std::string game = Pack("spawn", objects, {0, 1});
    CapturedStderr err((RunDir() / "stderr.txt").string());
    ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);
    const std::string stderrText = err.Text();
    for (const std::string& error : g_capturedErrors) ADD_FAILURE() << error;
    EXPECT_EQ(g_seen.lastFrame, 30);
    EXPECT_EQ(g_sparkCreates, 6) << "frames 5, 15 and 25, each simulated twice";
    EXPECT_EQ(g_cleanUpsInGame, 3) << "the first copy of each, destroyed by the load of its frame";
    EXPECT_EQ(g_sparksLeft, 3);
    EXPECT_EQ(g_sparkCleanUps, 6) << "and the three left at the game's end";
    // The sparks made again must equal the first ones in the compared state, or the checksums
    // would differ.
    EXPECT_EQ(stderrText.find("does not match"), std::string::npos) << stderrText;
}

// Indexed by the test parameter, which is also the case number in RefuseCreate. The parameter
// range follows the size of this array, so a new message needs a matching case.
const char* const kRefusals[] = {
    "rollback_create_game, number of players set to 0 but must be in the range 1 to 4.",
    "rollback_create_game, number of players set to 5 but must be in the range 1 to 4.",
    "Multiplayer rollback is only supported in the zentrix target.",
    "rollback_define_input must be called before rollback_create_game and rollback_join_game.",
    "rollback_define_player must be called before rollback_create_game and rollback_join_game.",
};

class RollbackRefusalTest : public RollbackRunTest, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override {
        // The error and the quit flag are globals that outlive the run, so both are cleared before
        // the base fixture is taken down.
        Error_ResetState();  // the error that ended this run is not the next run's
        g_QuitPosted = false;
        RollbackRunTest::TearDown();
    }
};

// Each refusal is a script error, shown in the error dialog; it ends the game.
TEST_P(RollbackRefusalTest, MultiplayerAndOutOfOrderDefinitionsAreRefused) {
    g_refusal = GetParam();
    g_answers.clear();
    std::string game = Pack("refuse", {{"obj_refuse", {{0, 0, 12}}}}, {0});
    EXPECT_EQ(RunArguments({"-game", game, "-noaudio"}), 1);
    ASSERT_FALSE(m_dialogs.requests.empty());
    EXPECT_EQ(m_dialogs.requests[0].kind, DialogKind::Error);
    // Searched for within the text, since the dialog may show more than the message.
    EXPECT_NE(m_dialogs.requests[0].text.find(kRefusals[g_refusal]), std::string::npos) << m_dialogs.requests[0].text;
    if (g_refusal == 0) {
        EXPECT_EQ(g_answers, (std::vector<std::string>{"-1.000000", "https://api.orvena.invalid"}))
            << "no session: no confirmed frame";
    }
    if (g_refusal == 3) {
        EXPECT_EQ(g_answers, std::vector<std::string>{"0.000000"}) << "rollback_join_game answers false";
        EXPECT_TRUE(LineStarts("Warning: You can only join multiplayer games in the zentrix target."));
    }
}
INSTANTIATE_TEST_SUITE_P(EachRefusal, RollbackRefusalTest, ::testing::Range(0, int(std::size(kRefusals))));

// An "api_env=" value on the program's command line names the server the
// session's API is reached at.
TEST_F(RollbackRefusalTest, TheCommandLinesApiEnvironmentNamesTheServer) {
    // TEST_F on this fixture has no parameter, so the case is set directly instead of with
    // GetParam(). Case 0 is used because it reads the server before its call is refused.
    g_refusal = 0;
    g_answers.clear();
    std::string game = Pack("refuse", {{"obj_refuse", {{0, 0, 12}}}}, {0});
    EXPECT_EQ(RunArguments({"-game", game, "-noaudio", "api_env=play.example.test"}), 1);
    ASSERT_EQ(g_answers.size(), 2u);
    EXPECT_EQ(g_answers[1], "https://play.example.test");
}

}  // namespace
