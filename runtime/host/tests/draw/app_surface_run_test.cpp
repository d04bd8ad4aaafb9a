// Whole runs of packed games. One switches off the drawing of the
// application surface and draws it itself, moved right, in its post-draw
// event: the window shows the room only where the game put it. Another
// resizes its surfaces to their own sizes every frame and keeps them.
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

// A surface drawn red in the first step and resized to its own size, as the
// run controller resizes the application surface, in every later one: the
// game draws it in each draw event.
double g_surface = -1;

void ResizeStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_seen.steps;
    if (g_seen.steps == 1) {
        g_surface = double(Call(self, "surface_create", {RValue(16.0), RValue(16.0)}));
        Call(self, "surface_set_target", {RValue(g_surface)});
        Call(self, "draw_clear_alpha", {RValue(double(0x0000FF)), RValue(1.0)});
        Call(self, "surface_reset_target", {});
        return;
    }
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4, 0);
    if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, frame.data())) frame.clear();
    g_seen.frames.push_back(std::move(frame));
    Call(self, "surface_resize", {RValue(g_surface), RValue(16.0), RValue(16.0)});
    RValue surface;
    Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find("application_surface"), 0, &surface);
    Call(self, "surface_resize", {surface, RValue(double(kWidth)), RValue(double(kHeight))});
    if (g_seen.steps == 4) g_NewRoom = ROOM_CHANGE_END_GAME;
}

void ResizeDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "draw_surface", {RValue(g_surface), RValue(0.0), RValue(0.0)});
}

// What each of two games run one after the other in the process sees at its
// second step: its application surface's size and the id of a surface it
// makes. The first game then asks for another size, switches the surface's
// drawing off and ends at once.
struct GameStart {
    double appWidth = -1, appHeight = -1, surfaceId = -1;
    std::vector<uint8_t> frame;
};
std::vector<GameStart> g_starts;

void EndingStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (++g_seen.steps != 2) return;
    RValue app;
    Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find("application_surface"), 0, &app);
    GameStart start;
    start.appWidth = double(Call(self, "surface_get_width", {app}));
    start.appHeight = double(Call(self, "surface_get_height", {app}));
    start.surfaceId = double(Call(self, "surface_create", {RValue(8.0), RValue(8.0)}));
    start.frame.assign(size_t(kWidth) * kHeight * 4, 0);
    if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, start.frame.data())) start.frame.clear();
    g_starts.push_back(std::move(start));
    Call(self, "surface_resize", {app, RValue(32.0), RValue(24.0)});
    Call(self, "application_surface_draw_enable", {RValue(false)});
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_keeper_Step_0", Code_EventAsEntry(OnStep), nullptr},
    {"kxl_Object_obj_keeper_Draw_77", Code_EventAsEntry(OnPostDraw), nullptr},
    {"kxl_Object_obj_resizer_Step_0", Code_EventAsEntry(ResizeStep), nullptr},
    {"kxl_Object_obj_resizer_Draw_0", Code_EventAsEntry(ResizeDraw), nullptr},
    {"kxl_Object_obj_ender_Step_0", Code_EventAsEntry(EndingStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 5, kNoRecords, kNoRecords, kEntries, nullptr};

// The game's room, all blue, with its one instance (id 100001).
void BlueRoom(RoomRecord& room) {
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
}

class AppSurfaceRunTest : public ProgramRunTest {
protected:
    AppSurfaceRunTest() : ProgramRunTest("app_surface_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
        g_surface = -1;
        g_starts.clear();
    }

    // The game of the blue room, its one instance of the given object.
    std::string PackBlueGame(const char* name, int32_t object, std::vector<ObjectSpec> objects) const {
        GameSpec game;
        game.name = name;
        game.room = "rm_blue";
        game.windowWidth = kWidth, game.windowHeight = kHeight;
        game.instances = {InstanceOf(object, 100001)};
        game.objects = std::move(objects);
        game.roomSetup = BlueRoom;
        return PackOneRoomGame(game);
    }
};

TEST_F(AppSurfaceRunTest, WithItsDrawingOffTheRoomShowsOnlyWhereTheGameDrawsIt) {
    std::string packed = PackBlueGame("appsurface", 0, {{"obj_keeper", {{3, 0, 0}, {8, 77, 1}}}});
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

// A resize to the size a surface has keeps it as it is: the red drawn into
// it once is still drawn frames later, and the application surface, resized
// to its size every frame, shows the room as before.
TEST_F(AppSurfaceRunTest, AResizeToItsOwnSizeKeepsASurfaceAndWhatIsDrawnOnIt) {
    std::string packed =
        PackBlueGame("sameresize", 1, {{"obj_keeper", {{3, 0, 0}, {8, 77, 1}}}, {"obj_resizer", {{3, 0, 2}, {8, 0, 3}}}});
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", packed, "-noaudio"}), 0);
    for (const std::string& error : g_capturedErrors) ADD_FAILURE() << error;
    ASSERT_EQ(g_seen.frames.size(), 3u);
    for (const std::vector<uint8_t>& frame : g_seen.frames)
        CheckPixels(frame, kWidth, kHeight,
                    {{4, 4, 0x0000FF, "the surface drawn red once"}, {40, 30, kBlue, "the room around it"}});
}

// A game that ends with a size asked for its application surface and the
// surface's drawing switched off leaves neither to the next game of the
// process, which starts as a new process would: its surface at its room's
// size, drawn, and its surfaces numbered from the same id.
TEST_F(AppSurfaceRunTest, TheNextGameOfTheProcessStartsFromItsOwnApplicationSurface) {
    std::string packed = PackBlueGame("ender", 2, {{"obj_keeper", {}}, {"obj_resizer", {}}, {"obj_ender", {{3, 0, 4}}}});
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", packed, "-noaudio"}), 0);
    g_seen.steps = 0;
    ASSERT_EQ(RunArguments({"-game", packed, "-noaudio"}), 0);
    for (const std::string& error : g_capturedErrors) ADD_FAILURE() << error;
    ASSERT_EQ(g_starts.size(), 2u);
    for (const GameStart& start : g_starts) {
        EXPECT_EQ(start.appWidth, kWidth);
        EXPECT_EQ(start.appHeight, kHeight);
        EXPECT_EQ(start.surfaceId, 1) << "the application surface has id 0";
        CheckPixels(start.frame, kWidth, kHeight, {{50, 30, kBlue, "the room, through the application surface"}});
    }
}

}  // namespace
