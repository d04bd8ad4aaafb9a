// A whole run of a packed game that opens the debug overlay and builds a
// panel watching one of its instance's variables: the panel shows in the
// presented frame where the script put it, over the room, and its
// reference reads the variable as the game changes it.
#include <vector>

#include "platform/gpu.h"
#include "runtime/draw/debug_overlay.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/input/io_messages.h"
#include "runtime/script/script.h"

namespace {

// Native functions stand in for the game's compiled events: they build a panel through script
// calls in Create, then drive or sample it from Step by counting steps. What they observe goes
// into globals, because RunGame returns only an exit code and the tests check the rest once it has
// come back. Each Step function must set g_NewRoom to end its own run.
constexpr int32_t kWidth = 256, kHeight = 192;

struct Seen {
    int steps = 0;
    int32_t node = -1;
    std::vector<uint8_t> frame;
    double watched = -1;
} g_seen;

void PanelCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "variable_instance_set", {RValue(-1.0), Text("hp"), RValue(42.0)});
    Call(self, "show_debug_overlay", {RValue(true)});
    Call(self, "dbg_view", {Text("Stats"), RValue(true), RValue(16.0), RValue(24.0), RValue(160.0), RValue(100.0)});
    Call(self, "dbg_section", {Text("Player")});
    RValue ref = Call(self, "ref_create", {RValue(-1.0), Text("hp")});
    // The low 32 bits of the reference's payload are the node number that DebugRef_Read takes
    // later.
    g_seen.node = int32_t(uint32_t(ref.v64));
    Call(self, "dbg_watch", {ref, Text("Health")});
    Call(self, "dbg_text", {Text("Score")});
}

void PanelStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_seen.steps;
    // The write comes before the read below, so at step 3 the reference must give 40 + 3 = 43, not
    // the 42 set at creation.
    Call(self, "variable_instance_set", {RValue(-1.0), Text("hp"), RValue(double(40 + g_seen.steps))});
    if (g_seen.steps == 3) {
        g_seen.frame.assign(size_t(kWidth) * kHeight * 4, 0);
        // A failed read empties the buffer, which the test tells apart from a black frame.
        if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_seen.frame.data())) g_seen.frame.clear();
        RValue value;
        if (DebugRef_Read(g_seen.node, &value)) g_seen.watched = double(value);
        g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}

// A panel whose only control is a text input bound to `name`: a click on
// the input and three typed letters change the variable.
std::string g_typedName;

void InputCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    // Starting from empty text means the final value holds the typed letters and nothing else.
    Call(self, "variable_instance_set", {RValue(-1.0), Text("name"), Text("")});
    Call(self, "show_debug_overlay", {RValue(true)});
    Call(self, "dbg_view", {Text("Who"), RValue(true), RValue(16.0), RValue(24.0), RValue(200.0), RValue(100.0)});
    Call(self, "dbg_text_input", {Call(self, "ref_create", {RValue(-1.0), Text("name")}), Text("Name")});
}

void InputStep(CInstance* self, CInstance*, CCode*, RValue*) {
    // Input is spread over steps so that frames run between press, release, typing and the final
    // read; steps without a case just let a frame pass. The point (60, 58) lies inside the view,
    // which spans 16 to 216 across and 24 to 124 down.
    switch (++g_seen.steps) {
        case 2: IO_OnMouseMove(60, 58); IO_OnMouseDown(1, 60, 58); break;
        case 3: IO_OnMouseUp(1, 60, 58); break;
        case 5: for (char c : std::string("Ada")) IO_OnChar(uint32_t(c)); break;
        case 8:
            g_typedName = Call(self, "variable_instance_get", {RValue(-1.0), Text("name")}).CStrOrEmpty();
            g_NewRoom = ROOM_CHANGE_END_GAME;
            break;
    }
}

// Order matters: the last number of each event in a GameSpec is an index into this table, so {3,
// 0, 3} runs InputStep.
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_panel_Create_0", Code_EventAsEntry(PanelCreate), nullptr},
    {"kxl_Object_obj_panel_Step_0", Code_EventAsEntry(PanelStep), nullptr},
    {"kxl_Object_obj_input_Create_0", Code_EventAsEntry(InputCreate), nullptr},
    {"kxl_Object_obj_input_Step_0", Code_EventAsEntry(InputStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
// The 4 counts the entries above without the null terminator, and must follow when events are
// added.
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 4, kNoRecords, kNoRecords, kEntries, nullptr};

class DebugOverlayRunTest : public ProgramRunTest {
protected:
    DebugOverlayRunTest() : ProgramRunTest("debug_overlay_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
        // Overlay state is global to the process, so it is cleared on both sides of a test to keep
        // one test's panel out of the next.
        DbgOverlay_Reset();
    }
    void TearDown() override {
        DbgOverlay_Reset();
        ProgramRunTest::TearDown();
    }
    // Four bytes a pixel, rows from the top: At(252, 188) starts at byte (188 * 256 + 252) * 4 =
    // 193520. The frame must not be empty.
    static const uint8_t* At(int x, int y) { return &g_seen.frame[(size_t(y) * kWidth + size_t(x)) * 4]; }
};

TEST_F(DebugOverlayRunTest, APanelOfTheGameShowsOverTheRoomWhereItWasPut) {
    GameSpec game;
    game.name = "panel";
    game.windowWidth = kWidth;
    game.windowHeight = kHeight;
    game.room = "rm_panel";
    game.instances = {InstanceOf(0, 100001)};
    game.objects = {{"obj_panel", {{0, 0, 0}, {3, 0, 1}}}};
    EXPECT_EQ(RunGame(PackOneRoomGame(game)), 0);

    ASSERT_EQ(g_seen.steps, 3);
    // Stops here on a failed read, since At would index an empty vector.
    ASSERT_FALSE(g_seen.frame.empty());
    EXPECT_EQ(g_seen.watched, 43) << "the reference reads the variable as it is now";
    // The room's colour fills the window outside the panel.
    const uint8_t* room = At(kWidth - 4, kHeight - 4);
    // Sums the differences of the first three channels and ignores the fourth; 8 in each gives 24,
    // which still counts as the room's colour.
    auto differs = [&](int x, int y) {
        const uint8_t* p = At(x, y);
        return std::abs(p[0] - room[0]) + std::abs(p[1] - room[1]) + std::abs(p[2] - room[2]) > 24;
    };
    // The panel spans x 16 to 176 and y 24 to 124. Both counts skip a band about two pixels wide
    // on either side of its edge, so border drawing decides neither.
    int inside = 0, outside = 0;
    for (int y = 26; y < 122; ++y)
        for (int x = 18; x < 174; ++x) inside += differs(x, y);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (x < 14 || x > 178 || y < 22 || y > 126) outside += differs(x, y);
    // Half of the 156 by 96 area, 7488 pixels, is enough, as parts of the panel may come close to
    // the room's colour.
    EXPECT_GT(inside, (156 * 96) / 2) << "the panel covers its rectangle";
    EXPECT_EQ(outside, 0) << "nothing of the overlay outside the panel";
}

TEST_F(DebugOverlayRunTest, TypingIntoATextInputChangesItsVariable) {
    GameSpec game;
    game.name = "input";
    game.windowWidth = kWidth;
    game.windowHeight = kHeight;
    game.room = "rm_input";
    game.instances = {InstanceOf(0, 100001)};
    game.objects = {{"obj_input", {{0, 0, 2}, {3, 0, 3}}}};
    EXPECT_EQ(RunGame(PackOneRoomGame(game)), 0);
    EXPECT_EQ(g_typedName, "Ada");
}

}  // namespace
