// A whole run of a packed game that switches off the drawing of the
// application surface and draws it itself, moved right, in its post-draw
// event: the window shows the room only where the game put it.
#include <vector>

#include "platform/gpu.h"
#include "runtime/core/instance.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/script.h"

namespace {

constexpr int32_t kWidth = 64, kHeight = 48;
constexpr uint32_t kBlue = 0xFF0000;

struct Seen {
    int steps = 0;
    bool drawnByGame = false;
    std::vector<std::vector<uint8_t>> frames;
} g_seen;

void OnStep(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_seen.steps;
    if (g_seen.steps >= 2) {
        std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4, 0);
        if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, frame.data())) frame.clear();
        g_seen.frames.push_back(std::move(frame));
    }
    if (g_seen.steps == 2) {
        Call(nullptr, "application_surface_draw_enable", {RValue(false)});
        g_seen.drawnByGame = true;
    }
    if (g_seen.steps == 3) g_NewRoom = ROOM_CHANGE_END_GAME;
}

void OnPostDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    if (!g_seen.drawnByGame) return;
    RValue surface;
    Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find("application_surface"), 0, &surface);
    Call(self, "draw_surface", {surface, RValue(32.0), RValue(0.0)});
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_keeper_Step_0", Code_EventAsEntry(OnStep), nullptr},
    {"kxl_Object_obj_keeper_Draw_77", Code_EventAsEntry(OnPostDraw), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

class AppSurfaceRunTest : public ProgramRunTest {
protected:
    AppSurfaceRunTest() : ProgramRunTest("app_surface_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
    }
};

TEST_F(AppSurfaceRunTest, WithItsDrawingOffTheRoomShowsOnlyWhereTheGameDrawsIt) {
    GameSpec game;
    game.name = "appsurface";
    game.room = "rm_blue";
    game.windowWidth = kWidth, game.windowHeight = kHeight;
    game.instances = {InstanceOf(0, 100001)};
    game.objects = {{"obj_keeper", {{3, 0, 0}, {8, 77, 1}}}};
    game.roomSetup = [](RoomRecord& room) {
        room.width = kWidth, room.height = kHeight;
        RoomLayerSource background;
        background.name = "Background";
        background.id = 1;
        background.kind = int32_t(RoomLayerKind::Background);
        background.depth = 100;
        background.background.colour = 0xFF000000u | kBlue;
        RoomLayerSource instances;
        instances.name = "Instances";
        instances.id = 2;
        instances.kind = int32_t(RoomLayerKind::Instances);
        instances.instances = {100001};
        room.layers = {background, instances};
    };
    std::string packed = PackOneRoomGame(game);
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", packed, "-noaudio"}), 0);
    for (const std::string& error : g_capturedErrors) ADD_FAILURE() << error;
    ASSERT_EQ(g_seen.frames.size(), 2u);
    CheckPixels(g_seen.frames[0], kWidth, kHeight,
                {{10, 10, kBlue, "the room, drawn by the program"}, {50, 10, kBlue, "the room's right side"}});
    CheckPixels(g_seen.frames[1], kWidth, kHeight, {{50, 10, kBlue, "the room where the game drew it"}});
    ASSERT_FALSE(g_seen.frames[1].empty());
    EXPECT_FALSE(NearColour(FramePixel(g_seen.frames[1], kWidth, 10, 10), kBlue))
        << "the program drew the application surface although the game switched that off";
}

}  // namespace
