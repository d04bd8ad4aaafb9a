// A lost GPU context, as the platform's event path reports it, in a whole
// run: the display notices it at its next present, frees the surfaces that
// lived on it, makes a new context and draws on as before.
#include <SDL.h>

#include <vector>

#include "platform/gpu.h"
#include "runtime/core/value.h"
#include "runtime/gfx/display.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runtime_install.h"
#include "runtime/script/script.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/world/game_object.h"

namespace {

constexpr int32_t kWidth = 48, kHeight = 32;
constexpr uint32_t kRoomColour = 0x402000;
constexpr double kSquare = 0x30C0F0;

struct Seen {
    int steps = 0;
    RValue surface;
    bool existedBefore = false;
    bool existsAfter = true;
    int32_t generationBefore = -1, generationAfter = -1;
    double surfaceAfterLoss = -2;
    std::vector<uint8_t> frame;
} g_seen;

// Step 1 makes a surface; step 2 reports the device reset through SDL's own
// queue; by step 4 the frames of steps 2 and 3 were presented.
void Step(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_seen.steps;
    if (g_seen.steps == 1) {
        g_seen.surface = Call(self, "surface_create", {RValue(8.0), RValue(8.0)});
    } else if (g_seen.steps == 2) {
        g_seen.existedBefore = Call(self, "surface_exists", {g_seen.surface}).val != 0;
        g_seen.generationBefore = Display_DeviceGeneration();
        SDL_Event reset{};
        reset.type = SDL_RENDER_DEVICE_RESET;
        SDL_PushEvent(&reset);
    } else if (g_seen.steps == 4) {
        g_seen.existsAfter = Call(self, "surface_exists", {g_seen.surface}).val != 0;
        g_seen.generationAfter = Display_DeviceGeneration();
        // A new surface lives on the new context.
        g_seen.surfaceAfterLoss = Call(self, "surface_create", {RValue(8.0), RValue(8.0)}).val;
    } else if (g_seen.steps == 6) {
        g_seen.frame.assign(size_t(kWidth) * kHeight * 4, 0);
        if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_seen.frame.data())) g_seen.frame.clear();
        g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}

void Draw(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "draw_rectangle_colour",
         {RValue(8.0), RValue(8.0), RValue(23.0), RValue(23.0), RValue(kSquare), RValue(kSquare),
          RValue(kSquare), RValue(kSquare), RValue(0.0)});
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_lost_Step_0", Code_EventAsEntry(Step), nullptr},
    {"kxl_Object_obj_lost_Draw_0", Code_EventAsEntry(Draw), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

class DeviceLostRunTest : public ProgramRunTest {
protected:
    DeviceLostRunTest() : ProgramRunTest("device_lost_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
    }
    void TearDown() override {
        g_seen = Seen{};
        ProgramRunTest::TearDown();
    }

    std::string PackGame() {
        GameHeader header = WindowHeader("device_lost", kWidth, kHeight);
        RoomRecord room = PlainRoom("rm_lost", kWidth, kHeight, kRoomColour);
        room.instances = {InstanceOf(0, 100001)};
        ObjectSource object = ObjectFromSpec({"obj_lost", {{3, 0, 0}, {EVENT_DRAW, 0, 1}}});
        object.visible = true;
        std::vector<RoomRecord> rooms{room};
        std::vector<ObjectSource> objects{object};
        FormWriter writer;
        Pack_GEN8(writer, header);
        Pack_OBJT(writer, objects, header.version);
        Pack_ROOM(writer, rooms);
        return WriteGame(writer.Finish(), "game.win");
    }
};

TEST_F(DeviceLostRunTest, AResetDeviceFreesTheSurfacesAndTheDisplayDrawsOnANewContext) {
    std::string game = PackGame();
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", game}), 0);
    ASSERT_EQ(g_seen.steps, 6);
    EXPECT_TRUE(g_seen.existedBefore);
    EXPECT_FALSE(g_seen.existsAfter) << "a surface of the lost context is freed";
    EXPECT_EQ(g_seen.generationAfter, g_seen.generationBefore + 1) << "one new context";
    EXPECT_GE(g_seen.surfaceAfterLoss, 0);
    // The frame of step 5, drawn after the loss: the room's colour and the square.
    CheckPixels(g_seen.frame, kWidth, kHeight,
                {{15, 15, uint32_t(kSquare), "the square"},
                 {2, 2, kRoomColour, "the room's colour"},
                 {40, 28, kRoomColour, "the room's colour"}});
}

}  // namespace
