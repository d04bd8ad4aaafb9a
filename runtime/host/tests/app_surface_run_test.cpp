// Whole runs of packed games. One switches off the drawing of the
// application surface and draws it itself, moved right, in its post-draw
// event: the window shows the room only where the game put it. Another
// resizes its surfaces to their own sizes every frame and keeps them. A
// third draws half-transparent red over its room, straight into the window
// when nothing else draws there, and reads the application surface back
// after each frame.
#include <vector>

#include "platform/gpu.h"
#include "runtime/core/instance.h"
#include "runtime/core/memory_manager.h"
#include "runtime/draw/surfaces.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/texture.h"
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

// A red rectangle at half alpha moving a pixel a frame over the blue room.
// From the second step on, each step reads the window and the application
// surface (whole, and two pixels through surface_getpixel_ext), with the
// GPU layer's counts.
struct Painted {
    std::vector<uint8_t> window, surface;
    double inside = 0, outside = 0;
    PlatGpuCounts counts;
};
std::vector<Painted> g_painted;

void PainterStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_seen.steps;
    if (g_seen.steps >= 2) {
        Painted p;
        p.window.assign(size_t(kWidth) * kHeight * 4, 0);
        if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, p.window.data())) p.window.clear();
        RValue surface;
        Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find("application_surface"), 0, &surface);
        p.inside = double(Call(self, "surface_getpixel_ext", {surface, RValue(20.0), RValue(20.0)}));
        p.outside = double(Call(self, "surface_getpixel_ext", {surface, RValue(60.0), RValue(44.0)}));
        const Surface* record = GR_Surface_Get(int32_t(double(surface)));
        if (uint8_t* bytes = record ? Graphics::ReadTexturePixels(GR_Texture_Get_Native(record->texture), 0, 0,
                                                                   kWidth, kHeight)
                                    : nullptr) {
            p.surface.assign(bytes, bytes + size_t(kWidth) * kHeight * 4);
            MemoryManager::Free(bytes);
        }
        p.counts = PlatGpu_Counts();
        g_painted.push_back(std::move(p));
    }
    if (g_seen.steps == 5) g_NewRoom = ROOM_CHANGE_END_GAME;
}

void PainterDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    const double x = 8 + g_seen.steps;
    Call(self, "draw_set_colour", {RValue(double(0x0000FF))});
    Call(self, "draw_set_alpha", {RValue(0.5)});
    Call(self, "draw_rectangle", {RValue(x), RValue(8.0), RValue(x + 24), RValue(32.0), RValue(false)});
    Call(self, "draw_set_alpha", {RValue(1.0)});
}

void NothingDrawn(CInstance*, CInstance*, CCode*, RValue*) {}

// Green over the window's bottom left corner, in the GUI pass.
void PainterGui(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "draw_set_colour", {RValue(double(0x00FF00))});
    Call(self, "draw_rectangle", {RValue(0.0), RValue(40.0), RValue(7.0), RValue(47.0), RValue(false)});
}
bool InGuiCorner(size_t pixel) { return pixel % kWidth < 10 && pixel / kWidth >= 38; }

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_keeper_Step_0", Code_EventAsEntry(OnStep), nullptr},
    {"kxl_Object_obj_keeper_Draw_77", Code_EventAsEntry(OnPostDraw), nullptr},
    {"kxl_Object_obj_resizer_Step_0", Code_EventAsEntry(ResizeStep), nullptr},
    {"kxl_Object_obj_resizer_Draw_0", Code_EventAsEntry(ResizeDraw), nullptr},
    {"kxl_Object_obj_painter_Step_0", Code_EventAsEntry(PainterStep), nullptr},
    {"kxl_Object_obj_painter_Draw_0", Code_EventAsEntry(PainterDraw), nullptr},
    {"kxl_Object_obj_painter_Draw_76", Code_EventAsEntry(NothingDrawn), nullptr},
    {"kxl_Object_obj_painter_Draw_64", Code_EventAsEntry(PainterGui), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 8, kNoRecords, kNoRecords, kEntries, nullptr};

class AppSurfaceRunTest : public ProgramRunTest {
protected:
    AppSurfaceRunTest() : ProgramRunTest("app_surface_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
        g_surface = -1;
        g_painted.clear();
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

// A resize to the size a surface has keeps it as it is: the red drawn into
// it once is still drawn frames later, and the application surface, resized
// to its size every frame, shows the room as before.
TEST_F(AppSurfaceRunTest, AResizeToItsOwnSizeKeepsASurfaceAndWhatIsDrawnOnIt) {
    GameSpec game;
    game.name = "sameresize";
    game.room = "rm_blue";
    game.windowWidth = kWidth, game.windowHeight = kHeight;
    game.instances = {InstanceOf(1, 100001)};
    game.objects = {{"obj_keeper", {{3, 0, 0}, {8, 77, 1}}}, {"obj_resizer", {{3, 0, 2}, {8, 0, 3}}}};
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
        instances.instances = {100001};
        instances.kind = int32_t(RoomLayerKind::Instances);
        room.layers = {background, instances};
    };
    std::string packed = PackOneRoomGame(game);
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", packed, "-noaudio"}), 0);
    for (const std::string& error : g_capturedErrors) ADD_FAILURE() << error;
    ASSERT_EQ(g_seen.frames.size(), 3u);
    for (const std::vector<uint8_t>& frame : g_seen.frames)
        CheckPixels(frame, kWidth, kHeight,
                    {{4, 4, 0x0000FF, "the surface drawn red once"}, {40, 30, kBlue, "the room around it"}});
}

// The same frames whether the room is drawn into the application surface
// and copied onto the window, or (no pre-draw handler) straight into the
// window: the same pixels in the window, the application surface read after
// each frame holding them with the alpha the drawing left (half-transparent
// red over the opaque room: 191), and no full-window copy in the frames
// drawn in the window; reading the surface then copies the window's pixels
// back into it once. A GUI handler drawing over the window makes the
// screen take the window's pixels first, and the surface its own before the
// screen is copied over them: the green shows in the window only.
TEST_F(AppSurfaceRunTest, ARoomDrawnStraightIntoTheWindowShowsAndKeepsTheSamePixels) {
    struct Case {
        const char* what;
        bool preDrawHandler, guiHandler;
        int64_t windowCopies, takenBack;  // a frame's
    };
    for (const Case& c : {Case{"through the surface", true, false, 1, 0}, Case{"in the window", false, false, 0, 1},
                          Case{"in the window, under a GUI", false, true, 1, 2}}) {
        SCOPED_TRACE(c.what);
        g_seen = Seen{};
        g_painted.clear();
        GameSpec game;
        game.name = c.preDrawHandler ? "painted_surface" : c.guiHandler ? "painted_gui" : "painted_window";
        game.room = "rm_blue";
        game.windowWidth = kWidth, game.windowHeight = kHeight;
        game.instances = {InstanceOf(2, 100001)};
        ObjectSpec painter{"obj_painter", {{3, 0, 4}, {8, 0, 5}}};
        if (c.preDrawHandler) painter.handlers.push_back({8, 76, 6});
        if (c.guiHandler) painter.handlers.push_back({8, 64, 7});
        game.objects = {{"obj_keeper", {}}, {"obj_resizer", {}}, painter};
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
            instances.instances = {100001};
            instances.kind = int32_t(RoomLayerKind::Instances);
            room.layers = {background, instances};
        };
        std::string packed = PackOneRoomGame(game);
        Runtime_InstallAll();
        ASSERT_EQ(RunArguments({"-game", packed, "-noaudio"}), 0);
        for (const std::string& error : g_capturedErrors) ADD_FAILURE() << error;
        ASSERT_EQ(g_painted.size(), 4u);
        for (size_t i = 0; i < g_painted.size(); ++i) {
            const Painted& p = g_painted[i];
            SCOPED_TRACE(i);
            CheckPixels(p.window, kWidth, kHeight,
                        {{20, 20, 0x7F007F, "red at half alpha over the room"}, {60, 44, kBlue, "the room"}});
            ASSERT_EQ(p.surface.size(), p.window.size());
            for (size_t at = 0; at < p.window.size(); ++at)
                if (at % 4 != 3 && !(c.guiHandler && InGuiCorner(at / 4)) && p.surface[at] != p.window[at]) {
                    ADD_FAILURE() << "the surface and the window differ at pixel " << at / 4;
                    break;
                }
            EXPECT_EQ(p.surface[(size_t(20) * kWidth + 20) * 4 + 3], 191);
            EXPECT_EQ(p.surface[(size_t(44) * kWidth + 60) * 4 + 3], 255);
            const uint32_t inside = FramePixel(p.window, kWidth, 20, 20);
            EXPECT_EQ(uint32_t(p.inside), 0xBF000000u | inside);
            EXPECT_EQ(uint32_t(p.outside), 0xFF000000u | kBlue);
            if (i == 0) continue;
            if (c.guiHandler) {
                EXPECT_EQ(FramePixel(p.window, kWidth, 3, 44), 0x00FF00u) << "the GUI's green";
                EXPECT_EQ(FramePixel(p.surface, kWidth, 3, 44), kBlue) << "the surface under the GUI";
            }
            const PlatGpuCounts& before = g_painted[i - 1].counts;
            EXPECT_EQ(p.counts.windowCopies - before.windowCopies, c.windowCopies);
            EXPECT_EQ(p.counts.takenBack - before.takenBack, c.takenBack);
        }
    }
}

}  // namespace
