// Whole runs of a packed game that draw textures made while the game runs and
// that resize the game's window, read back as a user sees them: the presented
// frame and the sizes the scripts read.
#include <cstdlib>
#include <vector>

#include "platform/gpu.h"
#include "runtime/core/value.h"
#include "runtime/gfx/builtin_images.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/texture.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/world/game_object.h"

namespace {

constexpr int32_t kWidth = 64, kHeight = 48;
constexpr int kResizeSettleSteps = 15;  // past the frames a resize waits before the device follows

enum class Mode { Textures, Resize };

struct Seen {
    Mode mode = Mode::Textures;
    int steps = 0;
    int32_t kept = -1;  // a texture that lives through the run
    std::vector<uint8_t> frame;
    double windowAfter[2] = {}, displayBefore[2] = {}, displayAfter[2] = {};
    int32_t deviceAfterOneStep[2] = {}, deviceSettled[2] = {};
} g_seen;

double Number(CInstance* self, const char* name) { return double(Call(self, name)); }

void ResizerStep(CInstance* self) {
    if (g_seen.steps == 1) {
        g_seen.displayBefore[0] = Number(self, "display_get_width");
        g_seen.displayBefore[1] = Number(self, "display_get_height");
        Call(self, "window_set_size", {RValue(100.0), RValue(80.0)});
    } else if (g_seen.steps == 2) {
        g_seen.windowAfter[0] = Number(self, "window_get_width");
        g_seen.windowAfter[1] = Number(self, "window_get_height");
        g_seen.displayAfter[0] = Number(self, "display_get_width");
        g_seen.displayAfter[1] = Number(self, "display_get_height");
        g_seen.deviceAfterOneStep[0] = Display_GetWindowWidth();
        g_seen.deviceAfterOneStep[1] = Display_GetWindowHeight();
    } else if (g_seen.steps == kResizeSettleSteps) {
        g_seen.deviceSettled[0] = Display_GetWindowWidth();
        g_seen.deviceSettled[1] = Display_GetWindowHeight();
        g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}

void PainterStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_seen.steps;
    if (g_seen.mode == Mode::Resize) return ResizerStep(self);
    if (g_seen.steps < 3) return;
    g_seen.frame.assign(size_t(kWidth) * kHeight * 4, 0);
    if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_seen.frame.data())) g_seen.frame.clear();
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

// Clears to red, then draws the particle disk (image 2, 64 x 64) at half size
// twice: green from a texture kept for the run, blue from one made, drawn and
// freed within this event.
void PainterDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_seen.mode != Mode::Textures) return;
    if (g_seen.kept < 0) g_seen.kept = GR_Texture_Create_From_Native(BuiltinImage_Decode(2), 64, 64);
    Call(self, "draw_clear", {RValue(double(0x0000FF))});
    GR_Texture_Draw(g_seen.kept, 0, 0, 0, 0, 0.5f, 0.5f, 0, 0x00FF00, 1.0);
    int32_t brief = GR_Texture_Create_From_Native(BuiltinImage_Decode(2), 64, 64);
    GR_Texture_Draw(brief, 0, 0, 32, 0, 0.5f, 0.5f, 0, 0xFF0000, 1.0);
    GR_Texture_Free(brief);
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_painter_Step_0", Code_EventAsEntry(PainterStep), nullptr},
    {"kxl_Object_obj_painter_Draw_0", Code_EventAsEntry(PainterDraw), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

class TextureFrameRunTest : public ProgramRunTest {
protected:
    TextureFrameRunTest() : ProgramRunTest("texture_frame_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
    }
    void TearDown() override {
        g_seen = Seen{};
        ProgramRunTest::TearDown();
    }
    std::string PackGame() {
        GameHeader header = WindowHeader("texture_frame", kWidth, kHeight);
        RoomRecord room = PlainRoom("rm_paint", kWidth, kHeight, 0);
        room.instances = {RoomInstanceEntry{}};
        ObjectSource object = ObjectFromSpec({"obj_painter", {{3, 0, 0}, {EVENT_DRAW, 0, 1}}});
        object.visible = true;
        std::vector<RoomRecord> rooms{room};
        std::vector<ObjectSource> objects{object};
        std::vector<uint32_t> globals;
        FormWriter writer;
        Pack_GEN8(writer, header);
        Pack_GLOB(writer, globals);
        Pack_OBJT(writer, objects, header.version);
        Pack_ROOM(writer, rooms);
        return WriteGame(writer.Finish(), "texture_frame.win");
    }
    // The presented pixel as blue << 16 | green << 8 | red.
    static uint32_t At(int32_t x, int32_t y) { return FramePixel(g_seen.frame, kWidth, x, y); }
};

TEST_F(TextureFrameRunTest, TexturesDrawnAfterAClearShowInTheFrameEvenWhenFreedInTheSameEvent) {
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", PackGame(), "-noaudio"}), 0);
    ASSERT_FALSE(g_seen.frame.empty());
    struct Case {
        int32_t x, y;
        uint32_t colour;
        const char* what;
    } cases[] = {
        {16, 16, 0x00FF00, "the kept texture's disk"},
        {48, 16, 0xFF0000, "the freed texture's disk"},
        {1, 1, 0x0000FF, "outside the kept disk's round edge: the clear colour"},
        {33, 1, 0x0000FF, "outside the freed disk's round edge: not a plain square"},
        {50, 40, 0x0000FF, "below both disks"},
    };
    for (const Case& c : cases) EXPECT_EQ(At(c.x, c.y), c.colour) << std::hex << At(c.x, c.y) << " " << c.what;
}

// The window takes its new size at once; the display is the monitor, which a
// window never resizes; the device's back buffer follows once the resize has
// settled for its few frames, offscreen as on a desktop.
TEST_F(TextureFrameRunTest, AResizedWindowReportsItsSizeAndTheDeviceFollows) {
    g_seen.mode = Mode::Resize;
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", PackGame(), "-noaudio"}), 0);
    ASSERT_EQ(g_seen.steps, kResizeSettleSteps);
    EXPECT_EQ(g_seen.windowAfter[0], 100);
    EXPECT_EQ(g_seen.windowAfter[1], 80);
    EXPECT_GT(g_seen.displayBefore[0], 0);
    EXPECT_EQ(g_seen.displayAfter[0], g_seen.displayBefore[0]);
    EXPECT_EQ(g_seen.displayAfter[1], g_seen.displayBefore[1]);
    // A script's size is final: the back buffer has it by the next frame, so
    // no frame is presented stretched from the old size.
    EXPECT_EQ(g_seen.deviceAfterOneStep[0], 100);
    EXPECT_EQ(g_seen.deviceAfterOneStep[1], 80);
    EXPECT_EQ(g_seen.deviceSettled[0], 100);
    EXPECT_EQ(g_seen.deviceSettled[1], 80);
}

}  // namespace
