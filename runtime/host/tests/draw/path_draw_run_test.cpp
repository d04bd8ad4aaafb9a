// Paths and motion-planning grids drawn by a game's draw event, read back
// from the presented frame: the grid's cells red where blocked and green
// where free, and a path drawn over them in the draw colour.
#include <cstdlib>
#include <vector>

#include "platform/gpu.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/world/game_object.h"

namespace {

// Runs a packed one-room game to its end and checks pixels of the window it showed. The create
// handler builds a motion grid and a path, the draw handler paints both each time it runs, and the
// third step copies the window into g_seen and ends the game. The handlers are plain functions, so
// g_seen carries the handles and the frame between them and to the test body, which looks at the
// frame only after the run returns.
constexpr int32_t kWidth = 64, kHeight = 48;

struct Seen {
    int steps = 0;
    RValue grid, path;
    std::vector<uint8_t> frame;
} g_seen;

void DrawerCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    // Four by three cells of 16 pixels cover the 64 x 48 window exactly. Cell (1, 0), blocked
    // below, spans x 16 to 31 and y 0 to 15, so the test samples it at (24, 8).
    g_seen.grid = Call(self, "mp_grid_create", {RValue(0.0), RValue(0.0), RValue(4.0), RValue(3.0), RValue(16.0),
                                                RValue(16.0)});
    Call(self, "mp_grid_add_cell", {g_seen.grid, RValue(1.0), RValue(0.0)});
    g_seen.path = Call(self, "path_add");
    Call(self, "path_set_closed", {g_seen.path, RValue(0.0)});
    Call(self, "path_add_point", {g_seen.path, RValue(4.0), RValue(40.0), RValue(100.0)});
    Call(self, "path_add_point", {g_seen.path, RValue(60.0), RValue(40.0), RValue(100.0)});
}

void DrawerStep(CInstance*, CInstance*, CCode*, RValue*) {
    // The first two steps only count, leaving time for a drawn frame to reach the window before it
    // is read.
    if (++g_seen.steps < 3) return;
    g_seen.frame.assign(size_t(kWidth) * kHeight * 4, 0);
    // A failed read empties the buffer, so the test stops at its emptiness check instead of
    // comparing zeroed pixels.
    if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_seen.frame.data())) g_seen.frame.clear();
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

void DrawerDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    // The grid goes first because its filled cells would otherwise cover the path.
    Call(self, "mp_grid_draw", {g_seen.grid});
    Call(self, "draw_set_colour", {RValue(double(0xFFFFFF))});
    Call(self, "draw_path", {g_seen.path, RValue(0.0), RValue(0.0), RValue(1.0)});
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_drawer_Create_0", Code_EventAsEntry(DrawerCreate), nullptr},
    {"kxl_Object_obj_drawer_Step_0", Code_EventAsEntry(DrawerStep), nullptr},
    {"kxl_Object_obj_drawer_Draw_0", Code_EventAsEntry(DrawerDraw), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kEntries, nullptr};

class PathDrawRunTest : public ProgramRunTest {
protected:
    PathDrawRunTest() : ProgramRunTest("path_draw_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
    }
    void TearDown() override {
        g_seen = Seen{};
        ProgramRunTest::TearDown();
    }

    std::string PackGame() {
        GameHeader header = WindowHeader("path_draw", kWidth, kHeight);
        RoomRecord room = PlainRoom("rm_draw", kWidth, kHeight, 0);
        room.instances = {RoomInstanceEntry{}};
        // The last number of each handler is its index in kEntries, so the two must keep the same
        // order: create 0, step 1, draw 2.
        ObjectSource object = ObjectFromSpec({"obj_drawer", {{0, 0, 0}, {3, 0, 1}, {EVENT_DRAW, 0, 2}}});
        object.visible = true;
        std::vector<RoomRecord> rooms{room};
        std::vector<ObjectSource> objects{object};
        std::vector<uint32_t> globals;
        FormWriter writer;
        Pack_GEN8(writer, header);
        Pack_GLOB(writer, globals);
        Pack_OBJT(writer, objects, header.version);
        Pack_ROOM(writer, rooms);
        return WriteGame(writer.Finish(), "path_draw.win");
    }

    // The presented pixel as blue << 16 | green << 8 | red.
    static uint32_t At(int32_t x, int32_t y) { return FramePixel(g_seen.frame, kWidth, x, y); }
    // Compares the three colour bytes separately and ignores the top byte: with the default
    // tolerance 0x008800 matches 0x008000, but 0x008900 does not.
    static bool Near(uint32_t seen, uint32_t expected, int tolerance = 8) {
        for (int shift = 0; shift <= 16; shift += 8)
            if (std::abs(int((seen >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance) return false;
        return true;
    }
};

TEST_F(PathDrawRunTest, TheGridAndThePathAppearInTheFrame) {
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", PackGame(), "-noaudio"}), 0);
    ASSERT_FALSE(g_seen.frame.empty());
    EXPECT_TRUE(Near(At(24, 8), 0x0000FF)) << std::hex << At(24, 8) << " the blocked cell is red";
    EXPECT_TRUE(Near(At(8, 8), 0x008000)) << std::hex << At(8, 8) << " a free cell is green";
    EXPECT_TRUE(Near(At(40, 24), 0x008000)) << std::hex << At(40, 24);
    // The path runs along y = 40 from x = 4; its strip stops one step short of the end.
    bool white = Near(At(30, 40), 0xFFFFFF) || Near(At(30, 39), 0xFFFFFF);
    // A line at y = 40 may land on either neighbouring pixel row, so white in row 39 or 40 passes.
    EXPECT_TRUE(white) << std::hex << At(30, 39) << " " << At(30, 40);
    EXPECT_TRUE(Near(At(30, 44), 0x008000)) << "off the path: the grid";
}

}  // namespace
