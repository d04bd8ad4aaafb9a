// The window services: cursor kinds, size and position requests, fullscreen,
// border, monitors, the mouse in the window, colours.
#include "runtime/window/tests/window_test_support.h"

#include "platform/cursor.h"

namespace {

TEST(WindowCursor, KindsSelectTheirTableEntry) {
    // Several kinds share one entry: -1 and -5 give 1, -12 and -21 give 10, -13 and -18 give 11. A
    // kind with no entry gives -1, as do -20, -23 and the positive kinds here.
    struct Case {
        int32_t kind, index;
    } cases[] = {{0, 0},    {-1, 1},   {-2, 0},   {-3, 2},   {-4, 3},   {-5, 1},   {-6, 4},   {-7, 5},
                 {-8, 6},   {-9, 7},   {-10, 8},  {-11, 9},  {-12, 10}, {-13, 11}, {-18, 11}, {-19, 12},
                 {-20, -1}, {-21, 10}, {-22, 14}, {-23, -1}, {1, -1},   {5, -1}};
    for (const Case& c : cases) EXPECT_EQ(Window_CursorIndexOfKind(c.kind), c.index) << c.kind;
}

TEST_F(GameWindowTest, CursorKindIsStoredEvenWhenItChangesNothing) {
    Create(320, 240, WINDOW_FLAG_SHOW_CURSOR);
    Window_SetCursor(-12);
    EXPECT_EQ(Window_CurrentCursorIndex(), 10);
    EXPECT_EQ(PlatCursor_Current(), PlatCursorShape::Hand);
    // Kind -20 has no table entry, so it is stored and read back while the index stays 10 and the
    // hand remains on screen.
    Window_SetCursor(-20);
    EXPECT_EQ(Window_GetCursor(), -20);
    EXPECT_EQ(Window_CurrentCursorIndex(), 10);
    EXPECT_EQ(PlatCursor_Current(), PlatCursorShape::Hand);

    // Locking hides it; unlocking shows the stored kind again (which changes nothing).
    Window_SetCursor(-3);
    // The lock reaches the input layer as one settle request of 10 frames, which the recorder
    // keeps as text. Locking again while locked adds no second line, so the count stays at 1.
    Window_SetMouseLocked(true);
    EXPECT_EQ(input.calls, std::vector<std::string>{"settle 10"});
    EXPECT_EQ(PlatCursor_Current(), PlatCursorShape::None);
    Window_SetMouseLocked(true);
    EXPECT_EQ(input.calls.size(), 1u);
    // Kind -3 was set before the lock, so the cross coming back shows that the stored kind
    // survives the time the cursor is hidden.
    Window_SetMouseLocked(false);
    EXPECT_EQ(PlatCursor_Current(), PlatCursorShape::Cross);

    // The client area's cursor follows the show-cursor option.
    g_Options.showCursor = false;
    // The low word of lParam is the hit-test code. In the client area the message is answered with
    // 1, which ends its handling, and with showCursor off the shape becomes None. Code 2 is the
    // caption, which is left to the default handling with 0.
    EXPECT_EQ(Send(WM_SETCURSOR, g_hWnd, HTCLIENT), 1);
    EXPECT_EQ(PlatCursor_Current(), PlatCursorShape::None);
    EXPECT_EQ(Send(WM_SETCURSOR, g_hWnd, 2), 0);
}

TEST_F(GameWindowTest, SizeRequests) {
    Create(320, 240);
    // One zero dimension refuses the request: the pending width keeps its unset value of -1 and no
    // resize is flagged.
    Window_SetSize(0, 100);
    EXPECT_EQ(g_PendingWindowWidth, -1);
    EXPECT_FALSE(g_WindowResized);

    // The current size only updates the pending size.
    Window_SetSize(320, 240);
    EXPECT_EQ(g_PendingWindowWidth, 320);
    EXPECT_FALSE(g_WindowResized);
    EXPECT_EQ(g_WindowSizeCountdown, 0);

    // A new size: the back buffer follows before the next frame.
    g_WindowSizeCountdown = 10;
    Window_SetSize(400, 250);
    EXPECT_TRUE(g_WindowResized);
    EXPECT_EQ(g_WindowSizeCountdown, 1);
    EXPECT_EQ(Window_GetClientWidth(), 400);
    EXPECT_EQ(Window_GetClientHeight(), 250);
    EXPECT_EQ(g_pRunnerBlock->clientWidth, 400);

    // The display module's own step, once installed, is the one that applies.
    static int applied = 0;
    g_WindowDisplayServices.applySize = [] { ++applied; };
    Window_SetSize(420, 250);
    EXPECT_EQ(applied, 1);
    // The installed step does nothing but count, so the client width is still 400 after a request
    // for 420. This shows that the built-in step did not run as well.
    EXPECT_EQ(Window_GetClientWidth(), 400);
    // Emptying the services brings the built-in step back, and the next request changes the client
    // width itself.
    g_WindowDisplayServices = {};
    Window_SetSize(430, 250);
    EXPECT_EQ(Window_GetClientWidth(), 430);

    // A countdown at 1 (display_reset) stays 1.
    g_WindowSizeCountdown = 1;
    Window_SetSize(410, 250);
    EXPECT_EQ(g_WindowSizeCountdown, 1);
}

TEST_F(GameWindowTest, WhileFullscreenIsRequestedOnlyStateIsRecorded) {
    Create(320, 240);
    g_ViewMappingInputs.drawWidth = 320;
    g_ViewMappingInputs.drawHeight = 240;
    Window_SetPosition(30, 40);
    EXPECT_EQ(Window_GetX(), 30);
    EXPECT_EQ(Window_GetY(), 40);

    // Entering fullscreen saves the windowed width and starts the countdown at 10.
    Window_SetFullscreen(true);
    EXPECT_TRUE(Window_IsFullscreen());
    EXPECT_EQ(g_GameWindow.windowedWidth, 320);
    EXPECT_TRUE(g_WindowResized);
    EXPECT_EQ(g_WindowSizeCountdown, 10);
    // Clear the countdown by hand: if the repeated request were taken as a change, it would start
    // again from 10.
    g_WindowSizeCountdown = 0;
    Window_SetFullscreen(true);
    EXPECT_EQ(g_WindowSizeCountdown, 0);

    // The window stays at x 30 while fullscreen is requested. The border flag and the pending size
    // do take their new values, but the countdown stays 0 and the client width stays 320.
    Window_SetPosition(70, 80);
    EXPECT_EQ(Window_GetX(), 30);
    Window_SetShowBorder(false);
    EXPECT_FALSE(Window_GetShowBorder());
    EXPECT_EQ(g_WindowSizeCountdown, 0);
    Window_SetSize(500, 400);
    EXPECT_EQ(g_PendingWindowWidth, 500);
    EXPECT_EQ(Window_GetClientWidth(), 320);

    // Back in windowed mode x is still 30, so the position asked for during fullscreen was dropped
    // and not kept for later.
    Window_SetFullscreen(false);
    Window_SetShowBorder(true);
    EXPECT_TRUE(Window_GetShowBorder());
    EXPECT_EQ(Window_GetX(), 30);
}

TEST_F(GameWindowTest, CaptionColourAndCentring) {
    Create(320, 240);
    Window_SetCaption(nullptr);
    EXPECT_EQ(Window_GetCaption(), "");
    // A letter outside ASCII must come back unchanged from the caption.
    Window_SetCaption("Città");
    EXPECT_EQ(Window_GetCaption(), "Città");
    Window_SetColour(0x123456);
    EXPECT_EQ(Window_GetColour(), 0x123456);
    // The top byte is cut off and the low 24 bits are kept: 0x7f654321 reads back as 0x654321.
    Window_SetColour(int32_t(0x7f654321));
    EXPECT_EQ(Window_GetColour(), 0x654321);

    // A made-up monitor gives the centring known numbers: x is (1000 - 320) / 2 = 340 and y is
    // (800 - 240) / 2 = 280.
    PlatRect screen{0, 0, 1000, 800};
    PlatDisplay_SetOverride(&screen, 1, 0, 144);
    Window_Center();
    EXPECT_EQ(Window_GetX(), (1000 - 320) / 2);
    EXPECT_EQ(Window_GetY(), (800 - 240) / 2);
    EXPECT_EQ(Display_GetFrequency(), 144);
}

TEST_F(GameWindowTest, MousePositionAndRectangle) {
    Create(320, 240);
    // One call sets both position and size, and it flags a resize as a size request does.
    Window_SetRectangle(10, 20, 200, 100);
    EXPECT_EQ(Window_GetX(), 10);
    EXPECT_EQ(Window_GetClientWidth(), 200);
    EXPECT_TRUE(g_WindowResized);

    input.SetDevicePosition(0, 12, 34);
    EXPECT_EQ(Window_GetMouseX(), 12);
    EXPECT_EQ(Window_GetMouseY(), 34);
    EXPECT_EQ(Window_ViewsMouseGetX(0), 12);
    // View numbers such as 10 and -1 answer with 0 and not with the window position.
    EXPECT_EQ(Window_ViewsMouseGetY(10), 0);
    EXPECT_EQ(Window_ViewsMouseGetY(-1), 0);
}

TEST(WindowMonitors, VisibleRectsGiveOverlapsOfEveryMonitor) {
    PlatRect two[] = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    // This test has no fixture to clean up after it, so it takes the monitor override away itself
    // in its last line.
    PlatDisplay_SetOverride(two, 2, 0, 60);
    std::vector<WindowMonitorRecord> records;
    // Only the second monitor is overlapped: both come back, the first with no overlap.
    ASSERT_EQ(Window_GetMonitorRects(2000, 100, 2100, 200, records), 2);
    // A record holds eight numbers: the overlap as left, top, right, bottom, then the monitor's
    // own rectangle in the same order. No overlap is four zeros.
    EXPECT_EQ((std::vector<double>(records[0].v, records[0].v + 8)),
              (std::vector<double>{0, 0, 0, 0, 0, 0, 1920, 1080}));
    EXPECT_EQ((std::vector<double>(records[1].v, records[1].v + 8)),
              (std::vector<double>{2000, 100, 2100, 200, 1920, 0, 3200, 1024}));
    // A rectangle that only shares an edge overlaps nothing.
    Window_GetMonitorRects(1800, 1080, 1900, 1200, records);
    // The rectangle starts at y 1080, where the first monitor ends. The overlap has no height, so
    // its right edge is reported as 0 and not as 1900.
    EXPECT_EQ(records[0].v[2], 0);
    // A rectangle across the seam at x 1920 is cut there, and each monitor gets its own 100 pixels
    // of the 200.
    Window_GetMonitorRects(1820, 50, 2020, 150, records);
    EXPECT_EQ((std::vector<double>(records[0].v, records[0].v + 4)),
              (std::vector<double>{1820, 50, 1920, 150}));
    EXPECT_EQ((std::vector<double>(records[1].v, records[1].v + 4)),
              (std::vector<double>{1920, 50, 2020, 150}));
    PlatDisplay_SetOverride(nullptr, -1, 0, 0);
}

TEST_F(GameWindowTest, AfterADisplayChangeTheWindowIsKeptReachable) {
    Create(200, 100);
    PlatRect two[] = {{0, 0, 1000, 800}, {1000, 0, 2000, 800}};
    PlatDisplay_SetOverride(two, 2, 0, 60);
    // The corrected corner keeps the whole 200 x 100 window on the chosen monitor: the right edge
    // 2000 less 200 gives 1800, and the bottom edge 800 less 100 gives 700. An axis that already
    // fits is left alone.
    struct Case {
        int32_t x, y, wantX, wantY;
    } cases[] = {
        {2000, 300, 2000, 300},  // touches the second monitor's right edge: stays
        {300, 800, 300, 800},    // touches the bottom edge: stays
        {2500, 300, 1800, 300},  // wholly right of both: onto the nearer second one
        {-900, -700, 0, 0},      // above and left: the first monitor's corner
        {500, 1500, 500, 700},   // below the first one
    };
    for (const Case& c : cases) {
        Window_SetPosition(c.x, c.y);
        ASSERT_EQ(Window_GetX(), c.x);
        // Clear the flag after placing the window, so that what is read below comes from
        // Window_EnsureOnScreen alone. It must be set exactly when the window was moved.
        g_WindowResized = false;
        Window_EnsureOnScreen();
        EXPECT_EQ(Window_GetX(), c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(Window_GetY(), c.wantY) << c.x << "," << c.y;
        EXPECT_EQ(Window_GetClientWidth(), 200);
        EXPECT_EQ(g_WindowResized, c.x != c.wantX || c.y != c.wantY);
    }
}

TEST(WindowColours, MultiplyAndByteOrder) {
    // Each channel is multiplied on its own as a fraction of 255, so white leaves the other colour
    // unchanged. A plain shift by 8 would turn 0x12 into 0x11 in the first row. For 0x80 times
    // 0x80, 16384 / 255 is about 64, which is 0x40.
    struct Case {
        int32_t a, b, product;
    } cases[] = {{0xffffff, 0x123456, 0x123456},
                 {0x000000, 0xffffff, 0},
                 {0x808080, 0x808080, 0x404040},
                 {0x0000ff, 0x00ff80, 0x000080}};
    for (const Case& c : cases)
        EXPECT_EQ(Colour_Multiply(c.a, c.b), c.product) << std::hex << c.a << " " << c.b;
    uint8_t bytes[3];
    // The third argument lands in the first byte. Colour_FromBytes then takes the first byte as
    // the highest, so the same array reads back as 0x332211.
    Colour_Bytes(0x11, 0x22, 0x33, bytes);
    EXPECT_EQ(bytes[0], 0x33);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x11);
    EXPECT_EQ(Colour_FromBytes(bytes), 0x332211);
}

}  // namespace
