// Whole runs of packed games drawn by the room renderer: the draw event
// passes in their order, views whose ports scale and offset the room (parts
// of the room outside every view never show), the GUI over the window, the
// application surface, and a draw event that leaves a surface target set.
// What the window presents is read back.
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "runtime/core/instance.h"
#include "runtime/draw/room_renderer.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/io/load_save.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/script.h"

namespace {

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

struct RunState {
    int32_t width = 200, height = 100;
    int steps = 0;
    int readAtStep = 3;
    std::vector<int> events;  // draw event numbers of the frame before the read
    std::vector<uint8_t> frame;
    std::function<void(CInstance*, int)> onDraw;  // (self, event number)
    std::function<void(CInstance*, int)> onStep;  // (self, step number)
    std::vector<uint32_t> withoutEvents;          // draw event numbers the object lacks
} g_run;

std::vector<uint8_t> ReadWindow() {
    std::vector<uint8_t> frame(size_t(g_run.width) * size_t(g_run.height) * 4, 0);
    if (!PlatGpu_ReadWindowPixels(0, 0, g_run.width, g_run.height, frame.data())) frame.clear();
    return frame;
}

void Number(CInstance* self, const char* name, std::vector<double> numbers) {
    std::vector<RValue> args(numbers.begin(), numbers.end());
    Call(self, name, args);
}

void Rect(CInstance* self, double x, double y, double size, uint32_t colour) {
    Number(self, "draw_set_colour", {double(colour)});
    Number(self, "draw_rectangle", {x, y, x + size - 1, y + size - 1, 0});
}

void OnStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_run.steps;
    if (g_run.onStep) g_run.onStep(self, g_run.steps);
    if (g_run.steps == g_run.readAtStep) {
        g_run.frame = ReadWindow();
        g_NewRoom = ROOM_CHANGE_END_GAME;
    }
    if (g_run.steps == g_run.readAtStep - 1) g_run.events.clear();
}

template <int Number>
void OnDrawEvent(CInstance* self, CInstance*, CCode*, RValue*) {
    g_run.events.push_back(Number);
    if (g_run.onDraw) g_run.onDraw(self, Number);
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_viewed_Step_0", Code_EventAsEntry(OnStep), nullptr},
    {"kxl_Object_obj_viewed_Draw_0", Code_EventAsEntry(OnDrawEvent<0>), nullptr},
    {"kxl_Object_obj_viewed_Draw_64", Code_EventAsEntry(OnDrawEvent<64>), nullptr},
    {"kxl_Object_obj_viewed_Draw_72", Code_EventAsEntry(OnDrawEvent<72>), nullptr},
    {"kxl_Object_obj_viewed_Draw_73", Code_EventAsEntry(OnDrawEvent<73>), nullptr},
    {"kxl_Object_obj_viewed_Draw_74", Code_EventAsEntry(OnDrawEvent<74>), nullptr},
    {"kxl_Object_obj_viewed_Draw_75", Code_EventAsEntry(OnDrawEvent<75>), nullptr},
    {"kxl_Object_obj_viewed_Draw_76", Code_EventAsEntry(OnDrawEvent<76>), nullptr},
    {"kxl_Object_obj_viewed_Draw_77", Code_EventAsEntry(OnDrawEvent<77>), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 9, kNoRecords, kNoRecords, kEntries, nullptr};

class RoomRendererRunTest : public ProgramRunTest {
protected:
    RoomRendererRunTest() : ProgramRunTest("room_renderer_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_run = RunState{};
    }

    // One instance of an object with every draw event, at (x, y), in a room
    // of the given size and colour that the setup may give views.
    int Run(int32_t x, int32_t y, std::function<void(RoomRecord&)> setup) {
        GameSpec game;
        game.name = "viewed";
        game.windowWidth = g_run.width;
        game.windowHeight = g_run.height;
        game.room = "rm_viewed";
        RoomInstanceEntry instance = InstanceOf(0, 100001);
        instance.x = x, instance.y = y;
        game.instances = {instance};
        std::vector<HandlerSpec> handlers{{3, 0, 0}};
        const uint32_t numbers[] = {0, 64, 72, 73, 74, 75, 76, 77};
        for (uint32_t i = 0; i < 8; ++i)
            if (std::find(g_run.withoutEvents.begin(), g_run.withoutEvents.end(), numbers[i]) == g_run.withoutEvents.end())
                handlers.push_back({8, numbers[i], i + 1});
        game.objects = {{"obj_viewed", handlers}};
        game.roomSetup = std::move(setup);
        return RunGame(PackOneRoomGame(game));
    }

    static uint32_t At(int x, int y) {
        const uint8_t* p = &g_run.frame[(size_t(y) * size_t(g_run.width) + size_t(x)) * 4];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    static bool Near(int x, int y, uint32_t colour) {
        const uint32_t seen = At(x, y);
        for (int shift = 0; shift <= 16; shift += 8)
            if (std::abs(int(seen >> shift & 0xFF) - int(colour >> shift & 0xFF)) > 8) return false;
        return true;
    }
};

TEST_F(RoomRendererRunTest, TheDrawEventPassesRunInTheirOrderEveryFrame) {
    EXPECT_EQ(Run(10, 10, [](RoomRecord& room) { room.width = 200, room.height = 100; }), 0);
    ASSERT_EQ(g_run.steps, 3);
    // Pre-draw, then the room's view (begin, draw, end), post-draw and the GUI.
    EXPECT_EQ(g_run.events, (std::vector<int>{76, 72, 0, 73, 77, 74, 64, 75}));
}

TEST_F(RoomRendererRunTest, ViewsScaleAndOffsetTheRoomIntoTheirPorts) {
    // A 400 x 200 room, blue. View 0 shows (100, 0)-(200, 100) at full size in
    // the left half of the window; view 1 shows the room's top-left 200 x 200
    // at half size in the right half. The instance draws a red 10 x 10 square
    // at its place, (120, 20), and a second one at (300, 150) that no view
    // shows; the GUI draws a green square at its origin.
    g_run.onDraw = [](CInstance* self, int number) {
        if (number == 0) {
            Rect(self, self->m_x, self->m_y, 10, kRed);
            Rect(self, 300, 150, 10, kRed);
        }
        if (number == 64) Rect(self, 0, 0, 6, kGreen);
    };
    EXPECT_EQ(Run(120, 20,
                  [](RoomRecord& room) {
                      room.width = 400, room.height = 200;
                      room.colour = kBlue;
                      room.flags = 1;
                      room.views.resize(8);
                      room.views[0] = {true, 100, 0, 100, 100, 0, 0, 100, 100, 32, 32, -1, -1, -1};
                      room.views[1] = {true, 0, 0, 200, 200, 100, 0, 100, 100, 32, 32, -1, -1, -1};
                  }),
              0);
    ASSERT_FALSE(g_run.frame.empty());
    EXPECT_TRUE(Near(25, 25, kRed)) << std::hex << At(25, 25) << " view 0: (120, 20) lands at (20, 20)";
    EXPECT_TRUE(Near(18, 25, kBlue)) << std::hex << At(18, 25);
    EXPECT_TRUE(Near(162, 12, kRed)) << std::hex << At(162, 12) << " view 1: half size, at (160, 10)";
    EXPECT_TRUE(Near(167, 12, kBlue)) << std::hex << At(167, 12) << " its square is 5 wide";
    EXPECT_TRUE(Near(2, 2, kGreen)) << std::hex << At(2, 2) << " the GUI over the window";
    // (300, 150) lies outside both views: nothing red anywhere else.
    int red = 0;
    for (int y = 0; y < g_run.height; ++y)
        for (int x = 0; x < g_run.width; ++x) red += Near(x, y, kRed);
    EXPECT_EQ(red, 10 * 10 + 5 * 5);
}

// Two ports with a gap between them: the gap belongs to no view, so it
// shows the window's colour when the room clears the view background and
// is left as it was otherwise; never the room's colour, which each view
// clears inside its own port only.
TEST_F(RoomRendererRunTest, APortGapShowsTheWindowColourOnlyWhenTheRoomClearsTheViewBackground) {
    constexpr uint32_t kYellow = 0x00FFFF;
    struct Case {
        uint16_t flags;
        bool windowColour;
    } cases[] = {{ROOM_FLAG_VIEWS_ENABLED | ROOM_FLAG_CLEAR_VIEW_BACKGROUND, true}, {ROOM_FLAG_VIEWS_ENABLED, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        g_run = RunState{};
        g_run.onDraw = [](CInstance* self, int number) {
            if (number == 76) Number(self, "window_set_colour", {double(kYellow)});
            if (number == 0) Rect(self, self->m_x, self->m_y, 10, kRed);
        };
        // View 0 shows (0, 0)-(80, 100) in the window's left 80 columns,
        // view 1 shows (200, 0)-(280, 100) in its right 80: columns 80 to
        // 119 lie between the ports.
        EXPECT_EQ(Run(210, 20,
                      [&](RoomRecord& room) {
                          room.width = 400, room.height = 200;
                          room.colour = kBlue;
                          room.flags = c.flags;
                          room.views.resize(8);
                          room.views[0] = {true, 0, 0, 80, 100, 0, 0, 80, 100, 32, 32, -1, -1, -1};
                          room.views[1] = {true, 200, 0, 80, 100, 120, 0, 80, 100, 32, 32, -1, -1, -1};
                      }),
                  0);
        ASSERT_FALSE(g_run.frame.empty());
        EXPECT_TRUE(Near(40, 50, kBlue)) << std::hex << At(40, 50) << " view 0's room colour";
        EXPECT_TRUE(Near(135, 25, kRed)) << std::hex << At(135, 25) << " view 1: (210, 20) lands at (130, 20)";
        EXPECT_TRUE(Near(170, 50, kBlue)) << std::hex << At(170, 50);
        for (int x : {80, 100, 119}) {
            EXPECT_EQ(Near(x, 50, kYellow), c.windowColour) << std::hex << At(x, 50) << " at column " << std::dec << x;
            EXPECT_FALSE(Near(x, 50, kBlue)) << std::hex << At(x, 50) << " at column " << std::dec << x;
        }
    }
}

// One port smaller than the window sizes the drawing area: the room is
// drawn at the port's size and the result stretched over the whole window,
// so nothing of the window is left outside the view.
TEST_F(RoomRendererRunTest, APortSmallerThanTheWindowIsStretchedOverIt) {
    g_run.onDraw = [](CInstance* self, int number) {
        if (number == 0) Rect(self, self->m_x, self->m_y, 10, kRed);
    };
    // View 0 shows the room's (0, 0)-(100, 50) in a 100 x 50 port of the
    // 200 x 100 window.
    EXPECT_EQ(Run(10, 10,
                  [](RoomRecord& room) {
                      room.width = 400, room.height = 200;
                      room.colour = kBlue;
                      room.flags = ROOM_FLAG_VIEWS_ENABLED;
                      room.views.resize(8);
                      room.views[0] = {true, 0, 0, 100, 50, 0, 0, 100, 50, 32, 32, -1, -1, -1};
                  }),
              0);
    ASSERT_FALSE(g_run.frame.empty());
    EXPECT_TRUE(Near(22, 22, kRed)) << std::hex << At(22, 22) << " (10, 10) doubled";
    EXPECT_TRUE(Near(37, 37, kRed)) << std::hex << At(37, 37) << " 20 pixels wide";
    EXPECT_TRUE(Near(42, 42, kBlue)) << std::hex << At(42, 42);
    EXPECT_TRUE(Near(190, 90, kBlue)) << std::hex << At(190, 90) << " the far corner shows the view too";
}

TEST_F(RoomRendererRunTest, AViewFollowsItsInstance) {
    // One view of 100 x 100 following the instance's object with borders of
    // 20; the instance stands at (350, 150), so the view moves until the
    // instance is 20 inside its right and bottom edges: to (270, 70).
    g_run.onDraw = [](CInstance* self, int number) {
        if (number == 0) Rect(self, self->m_x, self->m_y, 10, kRed);
    };
    EXPECT_EQ(Run(350, 150,
                  [](RoomRecord& room) {
                      room.width = 400, room.height = 200;
                      room.colour = kBlue;
                      room.flags = 1;
                      room.views.resize(8);
                      room.views[0] = {true, 0, 0, 100, 100, 0, 0, 200, 100, 20, 20, -1, -1, 0};
                  }),
              0);
    ASSERT_FALSE(g_run.frame.empty());
    // The port is 200 x 100 for a 100 x 100 view: x doubles, so the square
    // at (80, 80) of the view covers (160, 80)-(179, 89).
    EXPECT_TRUE(Near(165, 84, kRed)) << std::hex << At(165, 84);
    EXPECT_TRUE(Near(155, 84, kBlue)) << std::hex << At(155, 84);
    EXPECT_TRUE(Near(165, 92, kBlue)) << std::hex << At(165, 92);
}

TEST_F(RoomRendererRunTest, WithTheDrawEventSwitchedOffNoFrameIsDrawnOrPresented) {
    // The instance fills the window red, then green from step 2, when the
    // game also switches drawing off: the window keeps its red frame and no
    // draw event runs until drawing is switched on again at step 4.
    uint32_t colour = kRed;
    std::vector<uint8_t> whileOff;
    std::vector<int> eventsWhileOff;
    g_run.readAtStep = 6;
    g_run.onDraw = [&](CInstance* self, int number) {
        if (number == 0) Rect(self, 0, 0, 200, colour);
    };
    g_run.onStep = [&](CInstance* self, int step) {
        if (step == 2) {
            colour = kGreen;
            Call(self, "draw_enable_drawevent", {RValue(false)});
            g_run.events.clear();
        }
        if (step == 4) {
            whileOff = ReadWindow();
            eventsWhileOff = g_run.events;
            Call(self, "draw_enable_drawevent", {RValue(true)});
        }
    };
    EXPECT_EQ(Run(0, 0, [](RoomRecord& room) { room.width = 200, room.height = 100; }), 0);
    EXPECT_EQ(eventsWhileOff, std::vector<int>{}) << "draw events ran with drawing switched off";
    ASSERT_FALSE(whileOff.empty());
    CheckPixels(whileOff, g_run.width, g_run.height, {{50, 50, kRed, "the last frame drawn before the switch"}});
    ASSERT_FALSE(g_run.frame.empty());
    EXPECT_TRUE(Near(50, 50, kGreen)) << std::hex << At(50, 50) << " drawing back on";
}

TEST_F(RoomRendererRunTest, TheScreenReadBetweenAndDuringFramesIsTheFrameLastPresented) {
    // Each frame the instance draws a red square 30 pixels further right on
    // the blue room, so every frame differs. The screen is read while the
    // third frame draws (it still shows the second), and in the step after
    // the third (it shows the third), through each way a game reads it. No
    // pre-draw or post-draw event clears or draws the window in between.
    int frame = 0;
    auto square = [](int at) { return 10.0 + 30.0 * at; };
    auto pixel = [](CInstance* self, const char* name, std::vector<RValue> args) {
        return uint32_t(double(Call(self, name, std::move(args))));
    };
    std::vector<uint32_t> duringThird, afterThird;
    g_run.readAtStep = 4;
    g_run.withoutEvents = {76, 77};
    g_run.onDraw = [&](CInstance* self, int number) {
        if (number != 0) return;
        if (frame == 2)
            duringThird = {pixel(self, "draw_getpixel", {RValue(square(1) + 5), RValue(15.0)}),
                           pixel(self, "draw_getpixel", {RValue(square(2) + 5), RValue(15.0)})};
        Rect(self, square(frame), 10, 10, kRed);
        ++frame;
    };
    g_run.onStep = [&](CInstance* self, int step) {
        if (step != 4) return;
        const RValue appSurface(double(g_GameVariables.applicationSurface));
        afterThird = {pixel(self, "draw_getpixel", {RValue(square(2) + 5), RValue(15.0)}),
                      pixel(self, "draw_getpixel", {RValue(square(1) + 5), RValue(15.0)}),
                      pixel(self, "surface_getpixel", {appSurface, RValue(square(2) + 5), RValue(15.0)}),
                      pixel(self, "surface_getpixel", {appSurface, RValue(square(1) + 5), RValue(15.0)})};
        Call(self, "screen_save", {Text("shown.png")});
    };
    EXPECT_EQ(Run(0, 0,
                  [](RoomRecord& room) {
                      room.width = 200, room.height = 100;
                      room.colour = kBlue;
                  }),
              0);
    ASSERT_EQ(duringThird.size(), 2u);
    EXPECT_TRUE(NearColour(duringThird[0], kRed)) << std::hex << duringThird[0] << " the second frame's square";
    EXPECT_TRUE(NearColour(duringThird[1], kBlue)) << std::hex << duringThird[1] << " the third's is not shown yet";
    ASSERT_EQ(afterThird.size(), 4u);
    const char* what[] = {"the screen at the third square", "the screen at the second",
                          "the application surface at the third", "the application surface at the second"};
    const uint32_t expected[] = {kRed, kBlue, kRed, kBlue};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(NearColour(afterThird[size_t(i)] & 0xFFFFFF, expected[i])) << what[i] << ": " << std::hex
                                                                                << afterThird[size_t(i)];
    ASSERT_FALSE(g_run.frame.empty());
    EXPECT_TRUE(Near(int(square(2)) + 5, 15, kRed)) << std::hex << At(int(square(2)) + 5, 15) << " the window";
    EXPECT_TRUE(Near(int(square(1)) + 5, 15, kBlue)) << std::hex << At(int(square(1)) + 5, 15);
    // The saved screenshot holds the same picture.
    std::ifstream in(LoadSave_SavePath("shown.png"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    int32_t width = 0, height = 0;
    uint8_t* png = ReadPNG(bytes.data(), int32_t(bytes.size()), &width, &height, false);
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(width, g_run.width);
    const auto saved = [&](int x, int y) {
        const uint8_t* p = &png[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    };
    EXPECT_TRUE(NearColour(saved(int(square(2)) + 5, 15), kRed)) << std::hex << saved(int(square(2)) + 5, 15);
    EXPECT_TRUE(NearColour(saved(int(square(1)) + 5, 15), kBlue)) << std::hex << saved(int(square(1)) + 5, 15);
    ReadPNG_Release();
}

TEST_F(RoomRendererRunTest, TheRoomIsDrawnIntoTheApplicationSurfaceAndStretchedOverTheWindow) {
    // A 100 x 50 room in a 200 x 100 window: the drawing area is the room,
    // drawn twice as large; the surface lives across frames with one id.
    std::vector<double> surfaces;
    g_run.onDraw = [&](CInstance* self, int number) {
        if (number == 0) {
            Rect(self, 10, 10, 10, kRed);
            surfaces.push_back(double(Call(self, "surface_get_width", {RValue(double(g_GameVariables.applicationSurface))})));
        }
    };
    EXPECT_EQ(Run(0, 0,
                  [](RoomRecord& room) {
                      room.width = 100, room.height = 50;
                      room.colour = kBlue;
                  }),
              0);
    ASSERT_FALSE(g_run.frame.empty());
    ASSERT_FALSE(surfaces.empty());
    EXPECT_EQ(surfaces.back(), 100) << "the application surface is the room's size";
    EXPECT_TRUE(Near(21, 21, kRed)) << std::hex << At(21, 21);
    EXPECT_TRUE(Near(38, 38, kRed)) << std::hex << At(38, 38);
    EXPECT_TRUE(Near(42, 42, kBlue)) << std::hex << At(42, 42);
}

}  // namespace
