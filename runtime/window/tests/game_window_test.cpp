// The game window headless: creation from the header, the procedure's input
// handling through injected platform events, sizing, focus and closing.
#include "runtime/window/tests/window_test_support.h"

#include <epoxy/gl.h>

#include <functional>

#include "platform/gl_context.h"
#include "platform/virtual_keys.h"
#include "runtime/core/runner_flags.h"

namespace {

using Calls = std::vector<std::string>;

// In the first case 4000 x 3000 is cut to the screen's width, 1920 x 1440, and then to 1080 - 40 =
// 1040 high, where 1920 x 1040 / 1440 = 1386.67 truncates to 1386. Without the keep-aspect flag
// width and height are limited apart. A borderless window has no caption allowance, so it may use
// all 1080 rows.
TEST_F(GameWindowTest, HeaderSizeIsFittedToTheScreen) {
    PlatRect screen{0, 0, 1920, 1080};
    PlatDisplay_SetOverride(&screen, 1, 0, 60);
    struct Case {
        int32_t w, h;
        uint32_t flags;
        int32_t wantW, wantH;
        bool bordered;
    } cases[] = {
        // Both steps truncate: 1920 x 1440 first, then the caption allowance of 40.
        {4000, 3000, WINDOW_FLAG_KEEP_ASPECT, 1386, 1040, true},
        {4000, 3000, 0, 1920, 1040, true},
        {4000, 3000, WINDOW_FLAG_KEEP_ASPECT | WINDOW_FLAG_BORDERLESS, 1440, 1080, false},
        {640, 480, WINDOW_FLAG_SIZEABLE, 640, 480, true},
    };
    for (const Case& c : cases) {
        SharedRunnerBlock_Init();
        GameWindow_Reset();
        Create(c.w, c.h, c.flags);
        EXPECT_EQ(g_pRunnerBlock->clientWidth, c.wantW) << c.w << "x" << c.h << " flags " << c.flags;
        EXPECT_EQ(g_pRunnerBlock->clientHeight, c.wantH) << c.w << "x" << c.h << " flags " << c.flags;
        EXPECT_EQ(Window_GetClientWidth(), c.wantW);
        EXPECT_EQ(Window_GetShowBorder(), c.bordered);
        EXPECT_EQ(Window_GetBaseWidth(), c.w);
        EXPECT_EQ(g_pRunnerBlock->window, g_hWnd);
        Win32_DestroyGameWindow(g_hWnd);
        EXPECT_EQ(g_hWnd, 0u);
        // Destroying the window queues a quit message; draining it here keeps it out of the next
        // case.
        Pump();
    }
}

// Alpha is the fourth byte of a pixel, hence the + 3: for (31, 31) the index is (31 x 32 + 31) x 4
// + 3 = 4095, the last byte of the 4096. A size of 0 has to give an empty vector.
TEST(GameWindowIcon, DiscIsOpaqueInsideAndClearOutside) {
    std::vector<uint8_t> icon = GameWindow_DrawIcon(32);
    ASSERT_EQ(icon.size(), 32u * 32u * 4u);
    auto alpha = [&](int x, int y) { return icon[(size_t(y) * 32 + size_t(x)) * 4 + 3]; };
    EXPECT_EQ(alpha(16, 16), 255);
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(31, 31), 0);
    EXPECT_TRUE(GameWindow_DrawIcon(0).empty());
}

TEST_F(GameWindowTest, CreationSetsCaptionAndCursor) {
    g_DisplayName = "Gioco";
    Create(320, 240, WINDOW_FLAG_SHOW_CURSOR);
    EXPECT_EQ(creationLog,
              (std::vector<std::string>{"AdjustWindowRectEx\n", "RegisterClassEx\n", "CreateWindowEx\n"}));
    EXPECT_EQ(Window_GetCaption(), "Gioco");
    EXPECT_EQ(Window_GetCursor(), 0);
    GameWindow_Reset();
    Win32_DestroyGameWindow(g_pRunnerBlock->window);
    Create(320, 240, 0);
    EXPECT_EQ(Window_GetCursor(), -1);
    EXPECT_EQ(Window_CurrentCursorIndex(), 1);
}

// The numbers are virtual-key codes, such as 16 for Shift, 65 for A and 163 for right Control. The
// mask already holds the modifier whose own press is reported: 1 for Shift, 4 for Control, 2 for
// Alt. The second press of A arrives while A is still held and so counts as a repeat.
TEST_F(GameWindowTest, KeysReachTheInputLayerWithModifiersAndCompanions) {
    Create(320, 240);
    PushKey(SDL_SCANCODE_LSHIFT, true);
    PushKey(SDL_SCANCODE_A, true);
    PushKey(SDL_SCANCODE_A, true);
    PushKey(SDL_SCANCODE_A, false);
    PushKey(SDL_SCANCODE_LSHIFT, false);
    PushKey(SDL_SCANCODE_RCTRL, true);
    PushKey(SDL_SCANCODE_RCTRL, false);
    PushKey(SDL_SCANCODE_LALT, true);
    PushKey(SDL_SCANCODE_S, true);
    PushKey(SDL_SCANCODE_LALT, false);
    EXPECT_FALSE(Pump());
    // Alt and Control bring their left or right companion; Shift does not.
    // Other system keys (Alt held) are key events too.
    Calls want = {"down 16 mask 1", "down 65 mask 1", "down 65 mask 1 repeat", "up 65",
                  "up 16",          "down 17 mask 4", "down 163 mask 4",       "up 17",
                  "up 163",         "down 18 mask 2", "down 164 mask 2",       "down 83 mask 2",
                  "up 18",          "up 164"};
    EXPECT_EQ(input.calls, want);
}

// A frame takes its input in the order it came, up to the first message it
// could not act on in that order: a press after keys, or a second press or
// release of one button. That message and all behind it go to the next
// frame, which always takes its first message.
TEST_F(GameWindowTest, AFrameStopsGatheringWhereItsOrderWouldBeLost) {
    Create(320, 240);
    // Each helper returns a closure that copies the parameters, since the table runs it after the
    // helper has returned; captured by reference they would be dead variables by then. g_hWnd is a
    // global and is read when the closure runs.
    const auto key = [&](SDL_Scancode code, bool down, bool repeat = false) {
        return [=] { PushedEvents_Key(g_hWnd, code, down, repeat); };
    };
    const auto text = [&](const char* t) { return [=] { PushedEvents_Text(g_hWnd, t); }; };
    const auto button = [&](uint8_t b, bool down) {
        return [=] { PushedEvents_MouseButton(g_hWnd, b, down, 5, 6); };
    };
    const auto wheel = [&] { return [=] { PushedEvents_Wheel(g_hWnd, 1); }; };
    const auto left = [&](bool down) { return button(SDL_BUTTON_LEFT, down); };
    const auto right = [&](bool down) { return button(SDL_BUTTON_RIGHT, down); };
    struct Case {
        const char* what;
        std::vector<std::function<void()>> before, events;  // `before` in a frame of its own
        std::vector<Calls> frames;
    } cases[] = {
        {"keys, then a press",
         {},
         {key(SDL_SCANCODE_A, true), text("a"), key(SDL_SCANCODE_A, false), left(true), left(false)},
         {{"down 65 mask 0", "char 97", "up 65"}, {"press 1 5,6", "release 1 5,6"}}},
        {"press, release, press",
         {},
         {left(true), left(false), left(true), left(false)},
         {{"press 1 5,6", "release 1 5,6"}, {"press 1 5,6", "release 1 5,6"}}},
        {"a held button let go, pressed and let go again",
         {left(true)},
         {left(false), left(true), left(false)},
         {{"release 1 5,6", "press 1 5,6"}, {"release 1 5,6"}}},
        {"keys alone, typed fast",
         {},
         {key(SDL_SCANCODE_C, true), text("c"), key(SDL_SCANCODE_C, false), key(SDL_SCANCODE_I, true), text("i"),
          key(SDL_SCANCODE_I, false), key(SDL_SCANCODE_BACKSPACE, true), key(SDL_SCANCODE_BACKSPACE, false)},
         {{"down 67 mask 0", "char 99", "up 67", "down 73 mask 0", "char 105", "up 73", "down 8 mask 0", "char 8",
           "up 8"}}},
        {"a press, then keys: the press acts first all the same",
         {},
         {left(true), key(SDL_SCANCODE_A, true), text("a"), left(false)},
         {{"press 1 5,6", "down 65 mask 0", "char 97", "release 1 5,6"}}},
        {"a held key's repeat, then a press",
         {key(SDL_SCANCODE_A, true)},
         {key(SDL_SCANCODE_A, true, true), left(true), left(false)},
         {{"down 65 mask 0 repeat", "press 1 5,6", "release 1 5,6"}}},
        {"two buttons, and the wheel after keys",
         {},
         {left(true), right(true), left(false), right(false), key(SDL_SCANCODE_A, true), wheel()},
         {{"press 1 5,6", "press 2 5,6", "release 1 5,6", "release 2 5,6", "down 65 mask 0", "wheel up 0"}}},
        {"keys, a press, keys, a second press",
         {},
         {text("a"), left(true), left(false), text("b"), left(true), left(false)},
         {{"char 97"}, {"press 1 5,6", "release 1 5,6", "char 98"}, {"press 1 5,6", "release 1 5,6"}}},
    };
    // All events of a case are queued before its first frame, so the split into frames comes from
    // the pump alone. In the last case frame one takes the character and stops at the press; frame
    // two takes press, release and the second character and stops at the second press, which both
    // follows a character and repeats a button.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& push : c.before) push();
        // The preparing events get a frame of their own and their calls are thrown away; what
        // stays is the held key or button the case starts with. The call also matters for the
        // first case, as the pump holds nothing back until a frame has begun.
        Window_BeginInputFrame();
        Pump();
        input.calls.clear();
        for (const auto& push : c.events) push();
        for (const Calls& frame : c.frames) {
            Window_BeginInputFrame();
            EXPECT_FALSE(Pump());
            EXPECT_EQ(input.calls, frame);
            input.calls.clear();
        }
        Window_BeginInputFrame();
        Pump();
        EXPECT_EQ(input.calls, Calls{}) << "left for a later frame";
        // Some cases end with A still down; without this the next case's first press of A would be
        // reported as a repeat.
        PlatKey_ClearState();
        input.calls.clear();
    }
}

TEST_F(GameWindowTest, AltF4ClosesTheGameAndAltEnterTogglesFullscreen) {
    Create(320, 240);
    // Alt is pressed here and not let go in this test, so the Return and F4 presses below all
    // count as Alt combinations.
    PushKey(SDL_SCANCODE_LALT, true);
    PushKey(SDL_SCANCODE_RETURN, true);
    PushKey(SDL_SCANCODE_RETURN, false);
    EXPECT_FALSE(Pump());
    EXPECT_TRUE(Window_IsFullscreen());
    EXPECT_EQ(g_WindowSizeCountdown, 10);

    // With the option off the window has to stay as the first Alt+Enter left it; had the keys
    // still toggled, the check would find it windowed.
    g_Options.altEnterToggles = false;
    PushKey(SDL_SCANCODE_RETURN, true);
    PushKey(SDL_SCANCODE_RETURN, false);
    EXPECT_FALSE(Pump());
    EXPECT_TRUE(Window_IsFullscreen());
    // Alt+Enter never reaches the default procedure, option or not.
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_KEYMENU, 13), 0);

    PushKey(SDL_SCANCODE_F4, true);
    EXPECT_TRUE(Pump());
    EXPECT_EQ(g_windowLog, std::vector<std::string>{"###game_end###254\n"});
    EXPECT_TRUE(PlatWindow_Exists(g_hWnd));  // the game ends the run; the window stays until shutdown
}

TEST_F(GameWindowTest, CloseAndSignalBecomeTheGameEnd) {
    Create(320, 240);
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(Pump());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();

    EXPECT_TRUE(Pump());
    EXPECT_EQ(g_windowLog, (std::vector<std::string>{"###game_end###254\n", "###game_end###254\n"}));
}

TEST_F(GameWindowTest, SizeMessagesRequestADisplayResetAfterTheFirst) {
    Create(320, 240);
    // The creation's own size message was swallowed.
    EXPECT_FALSE(g_WindowResized);
    EXPECT_EQ(g_WindowSizeCountdown, 0);

    PlatWindow_SetClientSize(g_hWnd, 400, 300);
    Pump();
    EXPECT_TRUE(g_WindowResized);
    EXPECT_EQ(g_PendingWindowWidth, 400);
    EXPECT_EQ(g_PendingWindowHeight, 300);
    EXPECT_EQ(g_WindowSizeCountdown, 10);
    EXPECT_EQ(g_pRunnerBlock->clientWidth, 400);

    // While the countdown runs another size message changes nothing.
    g_WindowResized = false;
    Send(WM_SIZE, SIZE_RESTORED, Plat_PackPoint(500, 300));
    EXPECT_FALSE(g_WindowResized);

    // Zeroing the countdown lets the next request through. A minimised window has no usable size,
    // which the request shows as -1 x -1.
    g_WindowSizeCountdown = 0;
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    Pump();
    EXPECT_TRUE(g_WindowResized);
    EXPECT_EQ(g_PendingWindowWidth, -1);
    EXPECT_EQ(g_PendingWindowHeight, -1);

    // A drag of the frame: no reset while sizing, one when it ends.
    g_WindowSizeCountdown = 0;
    g_WindowResized = false;
    PlatWindow_Restore(g_hWnd);
    Pump();
    // The restore can make a size request of its own; it is pumped and wiped here so that the
    // checks below see the drag alone.
    g_WindowSizeCountdown = 0;
    g_WindowResized = false;
    Send(WM_SIZING, 8, 0);
    Send(WM_SIZE, SIZE_RESTORED, Plat_PackPoint(400, 300));
    EXPECT_FALSE(g_WindowResized);
    Send(WM_EXITSIZEMOVE, 0, 0);
    EXPECT_TRUE(g_WindowResized);
    EXPECT_EQ(g_WindowSizeCountdown, 10);
    EXPECT_GE(g_PendingWindowWidth, 1);
}

// The refused cases carry one obstacle each. The wParam is the size kind: 0 restored, 1 minimised,
// 2 maximised. The lParam of these notices is 0, so the 320 expected when a request is taken comes
// from the window and not from the message.
TEST_F(GameWindowTest, ResizeRequestsWaitWhileTheDisplayIsBusy) {
    Create(320, 240);
    struct Case {
        const char* why;
        bool fullscreen, resizing;
        int countdown;
        uint64_t wParam;
        bool taken;
    } cases[] = {
        {"plain", false, false, 0, 0, true},           {"maximised", false, false, 0, 2, true},
        {"minimised kind", false, false, 0, 1, false}, {"fullscreen", true, false, 0, 0, false},
        {"countdown", false, false, 3, 0, false},      {"swap chain", false, true, 0, 0, false},
    };
    for (const Case& c : cases) {
        g_pRunnerBlock->fullscreenRequested = c.fullscreen;
        g_DisplayResizing = c.resizing;
        g_WindowSizeCountdown = c.countdown;
        g_WindowResized = false;
        g_PendingWindowWidth = g_PendingWindowHeight = 0;
        Win32_HandleThreadMessage(WM_RUNNER_RESIZED, c.wParam, 0);
        EXPECT_EQ(g_WindowResized, c.taken) << c.why;
        EXPECT_EQ(g_PendingWindowWidth, c.taken ? 320 : 0) << c.why;
    }
    g_DisplayResizing = false;
    g_pRunnerBlock->fullscreenRequested = 0;

    // The notice of the size a first frame took at once changes nothing.
    // Once a script has asked for another size, the notice of a drag back to
    // that first size is a user's again.
    g_WindowSizeCountdown = 0;
    // The window really is 320 x 240, so the notice matches the size taken and is dropped.
    // Window_SetSize below ends that match, and the same 320 x 240 then counts as a new size.
    g_TakenWindowWidth = 320, g_TakenWindowHeight = 240;
    g_WindowResized = false;
    Win32_HandleThreadMessage(WM_RUNNER_RESIZED, 0, 0);
    EXPECT_FALSE(g_WindowResized) << "the size taken";
    Window_SetSize(300, 200);
    g_WindowSizeCountdown = 0;
    PlatWindow_SetClientSize(g_hWnd, 320, 240);
    g_WindowResized = false;
    g_PendingWindowWidth = g_PendingWindowHeight = 0;
    Win32_HandleThreadMessage(WM_RUNNER_RESIZED, 0, 0);
    EXPECT_TRUE(g_WindowResized) << "a drag back to it";
    EXPECT_EQ(g_PendingWindowWidth, 320);
    g_WindowSizeCountdown = 0;
    g_WindowResized = false;

    // Only a deactivation that gives no other window of the game the focus pauses.
    Win32_HandleThreadMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    // For WM_ACTIVATE a nonzero lParam names the window being activated, so the 5 stands for
    // another window of the game. Of the three messages only the first may pause.
    Win32_HandleThreadMessage(WM_ACTIVATE, WA_INACTIVE, 5);
    Win32_HandleThreadMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(input.calls, std::vector<std::string>{"pause"});
}

// captureCount goes up with a press and down with a release, whatever the MK_ bits say: the X
// button step carries only MK_RBUTTON and still takes the count from 1 to 2. The last step is a
// release with no press held, and the count has to stay 0 instead of going negative.
TEST_F(GameWindowTest, MouseButtonsHoldTheCaptureUntilAllAreUp) {
    Create(320, 240);
    struct Step {
        uint32_t message;
        uint64_t wParam;
        int32_t captureAfter;
        const char* call;
    } steps[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, 1, "press 1 10,-2"},
        {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 2, "press 2 10,-2"},
        {WM_LBUTTONUP, MK_RBUTTON, 1, "release 1 10,-2"},
        {WM_XBUTTONDOWN, MK_RBUTTON | (XBUTTON2 << 16), 2, "press 5 10,-2"},
        {WM_XBUTTONUP, XBUTTON2 << 16, 1, "release 5 10,-2"},
        {WM_RBUTTONUP, 0, 0, "release 2 10,-2"},
        {WM_NCLBUTTONUP, 0, 0, "release 1 -7,-2"},
    };
    for (const Step& s : steps) {
        input.calls.clear();
        // A captured mouse can be left of or above the client area, so coordinates must come back
        // from the packed point with their sign.
        Send(s.message, s.wParam, Plat_PackPoint(s.message == WM_NCLBUTTONUP ? -7 : 10, -2));
        EXPECT_EQ(g_GameWindow.captureCount, s.captureAfter) << s.call;
        EXPECT_EQ(input.calls, Calls{s.call});
    }
}

TEST_F(GameWindowTest, WheelMotionCharactersAndDevices) {
    Create(320, 240);
    // A delta of 0 is no wheel event: the procedure answers 1 and makes no call, where a real turn
    // answers 0.
    EXPECT_EQ(Send(WM_MOUSEWHEEL, 0, 0), 1);
    EXPECT_EQ(Send(WM_MOUSEWHEEL, (uint64_t(120) << 16) | MK_SHIFT | MK_MBUTTON, 0), 0);
    // The delta is the signed high word: -240 is stored as 65296, and read unsigned it would look
    // like a turn up. Two notches still give one call.
    EXPECT_EQ(Send(WM_MOUSEWHEEL, uint64_t(uint16_t(-240)) << 16, 0), 0);
    Send(WM_MOUSEMOVE, 0, Plat_PackPoint(-5, 70));
    Send(WM_CHAR, 0xE8, 1);
    Send(WM_DEVICECHANGE, 7, 0);
    // MK_SHIFT and MK_MBUTTON are 4 + 16 = 20 in the message but 33 in the call, so the bits are
    // translated on the way: Shift is 1 as in the key masks, which leaves 32 for the middle
    // button. Mouse motion makes no call and shows only in the position read below.
    EXPECT_EQ(input.calls, (Calls{"wheel up 33", "wheel down 0", "char 232", "devices+di"}));
    EXPECT_EQ(Window_GetMouseX(), -5);
    EXPECT_EQ(Window_GetMouseY(), 70);

    // The wallpaper hook passes every message with wParam 0: no wheel events come of it.
    input.calls.clear();
    Win32_MouseHook(WM_MOUSEWHEEL, 50, 60);
    Win32_MouseHook(WM_MOUSEMOVE, 50, 60);
    EXPECT_TRUE(input.calls.empty());
    EXPECT_EQ(Window_GetMouseX(), 50);
}

// Losing the focus gives a pause and then a clear, gaining it a clear alone; the log is emptied
// between the two so that the second list holds only the gain's calls.
TEST_F(GameWindowTest, FocusChangesTrackTheBlockAndPause) {
    Create(320, 240);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Pump();
    EXPECT_EQ(g_pRunnerBlock->hasFocus, 0);
    EXPECT_EQ(input.calls, (Calls{"pause", "clear"}));
    input.calls.clear();
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    EXPECT_EQ(g_pRunnerBlock->hasFocus, 1);
    EXPECT_EQ(input.calls, Calls{"clear"});

    // Fullscreen asked for but not in effect: the display is reset on activation.
    g_pRunnerBlock->fullscreenRequested = 1;
    g_WindowSizeCountdown = 0;
    Send(WM_NCACTIVATE, 1, 0);
    EXPECT_EQ(g_WindowSizeCountdown, 10);
    EXPECT_EQ(g_windowLog, std::vector<std::string>{"Trying to reset display as we're not in fullscreen\n"});
}

TEST_F(GameWindowTest, HandedOverInputIsPostedToTheInputThread) {
    Create(320, 240);
    // This thread plays both sides: it is named as the child's input thread, so what the window
    // posts comes back to the test's own queue.
    g_pRunnerBlock->inputThreadId = PlatThread_CurrentId();
    g_DirectInput = false;
    PushKey(SDL_SCANCODE_LSHIFT, true);
    PushKey(SDL_SCANCODE_Q, true);
    // Translate the platform's events without handling what the window posts.
    PlatMessage m;
    std::vector<PlatMessage> posted;
    // Messages with a window go to their procedure, which posts the input on; those without one
    // are thread messages and are kept for the replay. Window_PumpMessages would hand them to
    // Win32_HandleThreadMessage at once.
    auto translate = [&] {
        while (PlatMsg_Peek(m)) {
            if (m.window)
                PlatMsg_Dispatch(m);
            else
                posted.push_back(m);
        }
    };
    translate();
    // A thread message handled here while handed over is not queued to this thread again.
    Win32_HandleThreadMessage(WM_CHAR, 'z', 1);
    EXPECT_FALSE(PlatMsg_Peek(m));
    Send(WM_LBUTTONDOWN, MK_LBUTTON, Plat_PackPoint(3, 4));
    Send(WM_CLOSE, 0, 0);
    translate();
    EXPECT_TRUE(input.calls.empty());
    // The child process takes its input directly.
    g_DirectInput = true;
    bool quit = false;
    for (const PlatMessage& p : posted) {
        // The replay keeps the order of posting. Keys and click reach the input layer directly,
        // while the posted WM_CLOSE shows in the pump below, which returns true for the quit it
        // caused.
        Win32_HandleThreadMessage(p.message, p.wParam, p.lParam);
    }
    quit = Pump();
    EXPECT_TRUE(quit);
    // Shift held still gives a first press of Q, not a repeat.
    EXPECT_EQ(input.calls, (Calls{"down 16 mask 0", "down 81 mask 0", "press 1 3,4"}));
}

TEST_F(GameWindowTest, PointerRecordsFollowTouches) {
    Create(320, 240);
    int32_t ox = Window_GetX(), oy = Window_GetY();
    // Pointer messages carry screen points and the records client points, so the window's corner
    // is added here and taken off again by the procedure: ox + 30 gives x 30.
    Send(WM_POINTERDOWN, 7, Plat_PackPoint(ox + 10, oy + 20));
    Send(WM_POINTERDOWN, 9, Plat_PackPoint(ox + 30, oy + 40));
    const PointerRecord* p = g_RawInputBlock.pointers;
    EXPECT_EQ(p[0].id, 7);
    // The cast is needed because 0x80000003 does not fit a positive int32_t and the state is
    // signed. The low bits are 3 after a touch lands and 2 after it moves; the whole state is 0
    // once it lifts.
    EXPECT_EQ(p[0].state, int32_t(0x80000003u));
    EXPECT_EQ(p[1].x, 30);
    Send(WM_POINTERUPDATE, 9, Plat_PackPoint(ox + 31, oy + 41));
    EXPECT_EQ(p[1].state, int32_t(0x80000002u));
    EXPECT_EQ(input.DeviceX(1), 31);
    Send(WM_POINTERUP, 7, Plat_PackPoint(ox + 11, oy + 21));
    EXPECT_EQ(p[0].state, 0);
    EXPECT_EQ(p[0].id, 0);
    // The freed record is the first taken by the next touch.
    Send(WM_POINTERDOWN, 12, Plat_PackPoint(ox, oy));
    EXPECT_EQ(p[0].id, 12);
}

TEST_F(GameWindowTest, SizeLimitsOfTheBlockBoundTheClientSize) {
    Create(320, 240);
    Window_SetMinWidth(300);
    Window_SetMaxHeight(200);
    // Both limits act on one request: the width 100 is raised to 300 and the height 500 is cut to
    // 200.
    Window_SetSize(100, 500);
    EXPECT_EQ(Window_GetClientWidth(), 300);
    EXPECT_EQ(Window_GetClientHeight(), 200);
    Window_SetMinWidth(0);
    Window_SetMaxHeight(-1);
    Window_SetSize(100, 500);
    EXPECT_EQ(Window_GetClientWidth(), 100);
    EXPECT_EQ(Window_GetClientHeight(), 500);
}

// Mode 1 takes the monitor by its zero-based number, and 3 is past the last of the three. Mode 2
// spans them all: left -1280, top 0, right 3200 and bottom 1124 give a window of 4480 x 1124.
TEST_F(GameWindowTest, WallpaperWindowCoversTheChosenMonitor) {
    PlatRect monitors[] = {{0, 0, 1920, 1080}, {-1280, 100, 0, 1124}, {1920, 0, 3200, 720}};
    PlatDisplay_SetOverride(monitors, 3, 0, 60);
    struct Case {
        int32_t mode, number;
        PlatRect want;
    } cases[] = {
        {0, 0, {0, 0, 1920, 1080}},
        {1, 1, {-1280, 100, 0, 1124}},
        {1, 3, {0, 0, 1920, 1080}},  // no such monitor: the primary one
        {2, 0, {-1280, 0, 3200, 1124}},
    };
    g_RunnerFlags.wallpaperMode = true;
    for (const Case& c : cases) {
        g_RunnerFlags.monitorMode = c.mode;
        g_RunnerFlags.monitorNumber = c.number;
        SharedRunnerBlock_Init();
        GameWindow_Reset();
        Create(320, 240);
        EXPECT_EQ(g_pRunnerBlock->clientWidth, c.want.right - c.want.left) << c.mode << " " << c.number;
        EXPECT_EQ(g_pRunnerBlock->clientHeight, c.want.bottom - c.want.top) << c.mode << " " << c.number;
        EXPECT_EQ(Window_GetX(), c.want.left);
        EXPECT_EQ(Window_GetY(), c.want.top);
        EXPECT_FALSE(Window_GetShowBorder());
        // The window stays where the wallpaper belongs.
        Window_SetPosition(5, 5);
        EXPECT_EQ(Window_GetX(), c.want.left);
        Win32_DestroyGameWindow(g_hWnd);
        Pump();
    }
    // The flags are globals that outlast this test. EXPECT checks go on after a failure, so the
    // flags are put back then too.
    g_RunnerFlags.wallpaperMode = false;
    g_RunnerFlags.monitorMode = g_RunnerFlags.monitorNumber = 0;
}

TEST_F(GameWindowTest, GameWindowClearsToItsColourAndReadsBack) {
    Create(64, 48);
    PlatGLContext* gl = PlatGL_CreateContext(g_hWnd);
    ASSERT_NE(gl, nullptr) << PlatVideo_LastError();
    Window_SetColour(0x3366cc);  // blue x 65536 + green x 256 + red
    int32_t c = Window_GetColour();
    // Red is the low byte: 0x3366cc gives 204, 102 and 51 out of 255, which an 8-bit channel
    // stores exactly.
    glClearColor(float(c & 0xff) / 255, float((c >> 8) & 0xff) / 255, float((c >> 16) & 0xff) / 255, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2], pixel[3]}),
              (std::vector<int>{0xcc, 0x66, 0x33, 0xff}));
    PlatGL_DestroyContext(gl);
}

TEST_F(GameWindowTest, LeavingFullscreenGoesBackToTheWindowedSize) {
    Create(320, 240);
    // With the draw size set apart from the created 320 x 240, the last checks show that leaving
    // fullscreen goes to the draw size, 300 x 200.
    g_ViewMappingInputs.drawWidth = 300;
    g_ViewMappingInputs.drawHeight = 200;
    Window_SetFullscreen(true);
    Window_ApplyPendingSize();
    EXPECT_EQ(g_pRunnerBlock->fullscreenInEffect, 1);
    Window_SetFullscreen(false);
    Window_ApplyPendingSize();
    EXPECT_EQ(g_pRunnerBlock->fullscreenInEffect, 0);
    EXPECT_EQ(Window_GetClientWidth(), 300);
    EXPECT_EQ(Window_GetClientHeight(), 200);
}

// The quit that the destruction queues makes the pump return true, and g_hWnd has to be 0 by then.
TEST_F(GameWindowTest, DestroyingTheWindowPostsQuit) {
    Create(320, 240);
    Win32_DestroyGameWindow(g_hWnd);
    EXPECT_TRUE(Pump());
    EXPECT_EQ(g_hWnd, 0u);
    Win32_BringWindowToFront();  // nothing without a window
}

}  // namespace
