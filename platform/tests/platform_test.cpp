// The platform layer headless: an offscreen window, injected events read back
// as window messages, an OpenGL context cleared and read back.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/clipboard.h"
#include "platform/cursor.h"
#include "platform/display.h"
#include "platform/gl_context.h"
#include "platform/tests/pushed_events.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"

namespace {

// What reached the window procedure since SetUp cleared it, in order of arrival. It can hold more
// than Drain returns: a message handed straight to the procedure, as WM_DESTROY is, shows up here
// without having been in the queue.
std::vector<PlatMessage> g_seen;

// The message is recorded before it is passed on, because the default procedure may send others
// from inside that call. This way an answer stands behind its cause, as with Alt+F4:
// WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY.
int64_t RecordingProc(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam) {
    g_seen.push_back(PlatMessage{window, message, wParam, lParam});
    return PlatWindow_DefProc(window, message, wParam, lParam);
}

// Each test gets a fresh video layer and one 64 x 48 window whose procedure records. Tests push
// events, call Drain, then compare either what Drain returned (what was queued) or g_seen (what
// the procedure got).
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL picks its drivers from the environment when its subsystems start, so both variables
        // have to be set before PlatVideo_Init.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(PlatVideo_Init()) << PlatVideo_LastError();
        PlatWindowDesc desc;
        desc.title = "test";
        desc.width = 64;
        desc.height = 48;
        desc.resizable = true;
        window = PlatWindow_Create(desc);
        ASSERT_NE(window, 0u) << PlatVideo_LastError();
        PlatWindow_SetProc(window, RecordingProc);
        // Setting up a window can leave messages waiting. They are drained first and the record
        // cleared second, because draining dispatches into RecordingProc and would fill g_seen
        // again.
        Drain();
        g_seen.clear();
    }
    // Stopping the video takes the window with it, so there is no separate destroy, and a test may
    // have closed its window already.
    void TearDown() override { PlatVideo_Quit(); }

    // Every waiting message, dispatched; returns them in order.
    std::vector<PlatMessage> Drain() {
        std::vector<PlatMessage> out;
        PlatMessage m;
        while (PlatMsg_Peek(m)) {
            // Copied before the dispatch, so the returned list shows the message as it was queued.
            // Whatever the dispatch itself queues is picked up by the same loop.
            out.push_back(m);
            PlatMsg_Dispatch(m);
        }
        return out;
    }
    void PushKey(SDL_Scancode code, bool down, bool repeat = false) {
        PushedEvents_Key(window, code, down, repeat);
    }
    void PushWindowEvent(uint8_t kind) { PushedEvents_Window(window, kind); }

    uint64_t window = 0;
};

// The part of a message most tests compare. Window and lParam are left out: points and key flags
// are checked on single messages, where they matter.
struct Msg {
    uint32_t message;
    uint64_t wParam;
};
std::vector<Msg> Kinds(const std::vector<PlatMessage>& messages) {
    std::vector<Msg> out;
    for (const PlatMessage& m : messages) out.push_back({m.message, m.wParam});
    return out;
}
// Needed to compare vectors of Msg. Like PrintTo below, it stands in Msg's own namespace, where
// the lookup by argument type finds it.
bool operator==(const Msg& a, const Msg& b) {
    return a.message == b.message && a.wParam == b.wParam;
}
// GoogleTest calls this to print a Msg when a comparison fails, in hexadecimal, since message
// numbers are usually written that way.
void PrintTo(const Msg& m, std::ostream* os) {
    *os << std::hex << "{0x" << m.message << ", 0x" << m.wParam << "}";
}

// Several keys share one virtual key and differ only in the extended flag: left and right Alt both
// give VK_MENU, and only the right one is extended. The keypad's Enter is likewise VK_RETURN with
// the flag set.
TEST(PlatformKeys, ScancodesMapToVirtualKeys) {
    struct Case {
        SDL_Scancode scancode;
        int virtualKey;
        bool extended;
    } cases[] = {
        {SDL_SCANCODE_A, 'A', false},
        {SDL_SCANCODE_0, '0', false},
        {SDL_SCANCODE_F4, VK_F4, false},
        {SDL_SCANCODE_LEFT, VK_LEFT, true},
        {SDL_SCANCODE_RCTRL, VK_CONTROL, true},
        {SDL_SCANCODE_LALT, VK_MENU, false},
        {SDL_SCANCODE_RALT, VK_MENU, true},
        {SDL_SCANCODE_KP_ENTER, VK_RETURN, true},
        {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, false},
        {SDL_SCANCODE_SEMICOLON, VK_OEM_1, false},
        {SDL_SCANCODE_UNKNOWN, 0, false},
    };
    for (const Case& c : cases) {
        PlatKeyInfo info = PlatKey_FromScancode(c.scancode);
        EXPECT_EQ(info.virtualKey, c.virtualKey) << c.scancode;
        EXPECT_EQ(info.extended, c.extended) << c.scancode;
    }
    // Numbers outside SDL's scancode range, below zero or past SDL_NUM_SCANCODES, must give 0 as
    // an unknown key does, not read beyond a table.
    EXPECT_EQ(PlatKey_FromScancode(-1).virtualKey, 0);
    EXPECT_EQ(PlatKey_FromScancode(100000).virtualKey, 0);
}

// A printable key gives no WM_CHAR by itself: its character comes with SDL's separate text event,
// and none is pushed here. SDL sends no text for Backspace, so its WM_CHAR 8 is made from the key
// press.
TEST_F(PlatformTest, KeysBecomeKeyMessagesWithRepeatAndCharacters) {
    PushKey(SDL_SCANCODE_A, true);
    PushKey(SDL_SCANCODE_A, true, true);
    PushKey(SDL_SCANCODE_A, false);
    PushKey(SDL_SCANCODE_BACKSPACE, true);
    auto got = Drain();
    std::vector<Msg> want = {
        {WM_KEYDOWN, 'A'}, {WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}, {WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8}};
    ASSERT_EQ(Kinds(got), want);
    // The first press finds the key up and the repeat finds it down. Both are the same WM_KEYDOWN
    // 'A' in the list above, so only lParam tells them apart.
    EXPECT_EQ(got[0].lParam & KEY_PREVIOUSLY_DOWN, 0);
    EXPECT_NE(got[1].lParam & KEY_PREVIOUSLY_DOWN, 0);
    EXPECT_NE(got[2].lParam & KEY_RELEASING, 0);
    EXPECT_EQ(got[0].window, window);
}

// The right Ctrl arrives as the plain VK_CONTROL, with KEY_EXTENDED telling its side. The key
// state keeps both forms: a held left Shift counts as VK_SHIFT and as VK_LSHIFT.
TEST_F(PlatformTest, ModifiersTrackStateAndAltMakesSystemMessages) {
    PushKey(SDL_SCANCODE_RCTRL, true);
    PushKey(SDL_SCANCODE_RCTRL, false);
    PushKey(SDL_SCANCODE_LSHIFT, true);
    auto first = Drain();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].message, uint32_t(WM_KEYDOWN));
    EXPECT_EQ(first[0].wParam, uint64_t(VK_CONTROL));
    EXPECT_NE(first[0].lParam & KEY_EXTENDED, 0);
    EXPECT_TRUE(PlatKey_IsDown(VK_SHIFT));
    EXPECT_TRUE(PlatKey_IsDown(VK_LSHIFT));
    EXPECT_FALSE(PlatKey_IsDown(VK_CONTROL));

    // With Alt down, key presses turn into their WM_SYS forms. Return also makes a character,
    // WM_SYSCHAR 13, while X gives only its key message, since no text event is pushed for it.
    PushKey(SDL_SCANCODE_LALT, true);
    PushKey(SDL_SCANCODE_RETURN, true);
    PushKey(SDL_SCANCODE_X, true);
    auto got = Drain();
    std::vector<Msg> want = {{WM_SYSKEYDOWN, VK_MENU},
                             {WM_SYSKEYDOWN, VK_RETURN},
                             {WM_SYSCHAR, 13},
                             {WM_SYSCOMMAND, SC_KEYMENU},
                             {WM_SYSKEYDOWN, 'X'}};
    // The character reaches the default procedure, which sends the key-menu command.
    std::vector<Msg> seen = Kinds(g_seen);
    // The first three entries are the Ctrl press, the Ctrl release and the Shift press already
    // checked above; the rest lines up with the list.
    seen.erase(seen.begin(), seen.begin() + 3);
    EXPECT_EQ(seen, want);
    // Counted with the three earlier entries, index 6 is the WM_SYSCOMMAND. Its lParam carries the
    // character that caused it, 13 for Return.
    EXPECT_EQ(g_seen[6].lParam, 13);
    EXPECT_NE(got[1].lParam & KEY_ALT_HELD, 0);
}

// Two key presses go in and five messages reach the procedure. The last three follow from the
// default procedure: Alt+F4 becomes SC_CLOSE, that becomes WM_CLOSE, and the unhandled WM_CLOSE
// destroys the window.
TEST_F(PlatformTest, AltF4ThroughTheDefaultProcedureClosesTheWindow) {
    PushKey(SDL_SCANCODE_LALT, true);
    PushKey(SDL_SCANCODE_F4, true);
    Drain();
    std::vector<Msg> want = {{WM_SYSKEYDOWN, VK_MENU},
                             {WM_SYSKEYDOWN, VK_F4},
                             {WM_SYSCOMMAND, SC_CLOSE},
                             {WM_CLOSE, 0},
                             {WM_DESTROY, 0}};
    EXPECT_EQ(Kinds(g_seen), want);
    EXPECT_FALSE(PlatWindow_Exists(window));
}

// The text holds UTF-8 sequences of one, two, three and four bytes. The last is U+1F600, beyond 16
// bits, so it takes two WM_CHARs: less 0x10000 it is 0xF600, whose upper ten bits 0x3D give 0xD83D
// and lower ten bits 0x200 give 0xDE00.
TEST_F(PlatformTest, TextBecomesUtf16Characters) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = uint32_t(window);
    snprintf(e.text.text, sizeof e.text.text, "%s", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    SDL_PushEvent(&e);
    std::vector<Msg> want = {
        {WM_CHAR, 'a'}, {WM_CHAR, 0xE9}, {WM_CHAR, 0x20AC}, {WM_CHAR, 0xD83D}, {WM_CHAR, 0xDE00}};
    EXPECT_EQ(Kinds(Drain()), want);
    // Stray continuation bytes are skipped; a cut sequence ends the text.
    snprintf(e.text.text, sizeof e.text.text, "%s", "\x80x\xC3");
    // SDL copies an event when it is pushed, so the same variable can be refilled and sent again.
    // Of the three bytes only the x comes through: 0x80 starts no sequence, and 0xC3 lacks its
    // second byte.
    SDL_PushEvent(&e);
    std::vector<Msg> rest = {{WM_CHAR, 'x'}};
    EXPECT_EQ(Kinds(Drain()), rest);
}

// Button messages carry the buttons held in the low word of wParam, and for the extra buttons
// which one it is in the high word. X1 thus goes down as MK_XBUTTON1 with XBUTTON1 << 16 and comes
// up as XBUTTON1 << 16 alone.
TEST_F(PlatformTest, MouseButtonsMotionAndWheel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = uint32_t(window);
    e.motion.x = 10;
    e.motion.y = 20;
    SDL_PushEvent(&e);
    struct {
        uint8_t button;
        uint32_t down, up;
        uint64_t extra;
    } buttons[] = {{SDL_BUTTON_LEFT, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
                   {SDL_BUTTON_RIGHT, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON},
                   {SDL_BUTTON_MIDDLE, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON},
                   {SDL_BUTTON_X1, WM_XBUTTONDOWN, WM_XBUTTONUP, MK_XBUTTON1 | (XBUTTON1 << 16)},
                   {SDL_BUTTON_X2, WM_XBUTTONDOWN, WM_XBUTTONUP, MK_XBUTTON2 | (XBUTTON2 << 16)}};
    // One motion makes two messages: the window is first asked for its cursor, then told of the
    // move.
    std::vector<Msg> want = {{WM_SETCURSOR, window}, {WM_MOUSEMOVE, 0}};
    for (const auto& b : buttons) {
        for (bool down : {true, false}) {
            e = SDL_Event{};
            e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.windowID = uint32_t(window);
            e.button.button = b.button;
            // A point left of the client area, as a drag out of the window gives. The coordinate
            // travels in a 16-bit word, 0xFFFD for -3, and has to come back negative.
            e.button.x = -3;
            e.button.y = 7;
            SDL_PushEvent(&e);
            // A release no longer holds its button; an extra button keeps naming itself.
            want.push_back({down ? b.down : b.up, down ? b.extra : (b.extra & ~uint64_t(0xffff))});
        }
    }
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = uint32_t(window);
    e.wheel.y = -1;
    e.wheel.preciseY = -1.0f;
    SDL_PushEvent(&e);
    // One notch towards the user is -120, kept as 16 bits in the high word: 0xFF88 << 16. Without
    // the step through uint16_t the sign would spread over the upper half of the 64-bit wParam.
    want.push_back({WM_MOUSEWHEEL, uint64_t(uint16_t(int16_t(-120))) << 16});
    auto got = Drain();
    EXPECT_EQ(Kinds(got), want);
    // Index 2 is the left button's press, behind the two messages of the motion.
    EXPECT_EQ(Plat_SignedLowWord(uint64_t(got[2].lParam)), -3);
    EXPECT_EQ(Plat_SignedHighWord(uint64_t(got[2].lParam)), 7);
}

// Fingers become pointer messages with their own ids, at the window's
// pixel; the primary finger (the one that touched while no other was down)
// also moves and presses the mouse's left button, after its pointer message.
TEST_F(PlatformTest, FingersBecomePointerMessagesAndThePrimaryOneAlsoTheMouse) {
    // Pushes one touch event. SDL gives finger positions as fractions of the window from 0 to 1,
    // and all the fingers here belong to one touch device.
    auto finger = [&](uint32_t type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.windowID = uint32_t(window);
        e.tfinger.touchId = 3;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    };
    // The window is 64 x 48: (0.5, 0.5) is the pixel (32, 24).
    finger(SDL_FINGERDOWN, 50, 0.5f, 0.5f);
    // From here finger 51 makes pointer messages only, while finger 50, still the primary one,
    // makes a mouse message with each of its own until it is lifted.
    finger(SDL_FINGERDOWN, 51, 0.25f, 0.25f);
    finger(SDL_FINGERMOTION, 51, 0.75f, 0.25f);
    finger(SDL_FINGERMOTION, 50, 0.5f, 0.75f);
    finger(SDL_FINGERUP, 50, 0.5f, 0.75f);
    finger(SDL_FINGERUP, 51, 0.75f, 0.25f);
    // The second finger touched while the first was down, so it never moved the
    // mouse; a finger that touches alone later is the primary one again.
    finger(SDL_FINGERDOWN, 52, 0.125f, 0.125f);
    finger(SDL_FINGERUP, 52, 0.125f, 0.125f);
    auto got = Drain();
    std::vector<uint32_t> kinds;
    for (const PlatMessage& m : got) kinds.push_back(m.message);
    const std::vector<uint32_t> want = {WM_POINTERDOWN,   WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_POINTERDOWN,
                                        WM_POINTERUPDATE, WM_POINTERUPDATE, WM_MOUSEMOVE, WM_POINTERUP,
                                        WM_MOUSEMOVE,     WM_LBUTTONUP, WM_POINTERUP,   WM_POINTERDOWN,
                                        WM_MOUSEMOVE,     WM_LBUTTONDOWN, WM_POINTERUP, WM_MOUSEMOVE,
                                        WM_LBUTTONUP};
    // This has to stop the test on a mismatch: the checks below read single messages by their
    // place in this list.
    ASSERT_EQ(kinds, want);
    int32_t ox = 0, oy = 0;
    // The window's place on the desktop need not be zero, so the expected pointer positions are
    // counted from its client origin.
    PlatWindow_GetClientOrigin(window, ox, oy);
    // Pointer messages carry desktop points, the mouse's client points.
    EXPECT_EQ(Plat_SignedLowWord(uint64_t(got[0].lParam)), ox + 32);
    EXPECT_EQ(Plat_SignedHighWord(uint64_t(got[0].lParam)), oy + 24);
    EXPECT_EQ(Plat_SignedLowWord(uint64_t(got[2].lParam)), 32);
    EXPECT_EQ(Plat_SignedHighWord(uint64_t(got[2].lParam)), 24);
    EXPECT_EQ(got[2].wParam & MK_LBUTTON, MK_LBUTTON);
    // Index 4 is finger 51 moving to 0.75 of 64, pixel 48. Index 6 below is the mouse following
    // finger 50 down to 0.75 of 48, pixel 36.
    EXPECT_EQ(Plat_SignedLowWord(uint64_t(got[4].lParam)), ox + 48);
    EXPECT_EQ(Plat_SignedHighWord(uint64_t(got[6].lParam)), 36);
    // Index 9 is the mouse release made by lifting finger 50; the button it lets go no longer
    // counts as held.
    EXPECT_EQ(got[9].wParam & MK_LBUTTON, 0u);
    // Each finger keeps one pointer id while it is down; two at once differ.
    EXPECT_EQ(got[0].wParam, got[7].wParam);
    // Finger 51 went down at index 3 and up at index 10; finger 50 at 0 and 7.
    EXPECT_EQ(got[3].wParam, got[10].wParam);
    EXPECT_NE(got[0].wParam, got[3].wParam);
}

// One focus change makes four messages, and their order differs between losing and gaining it. The
// close is pushed last because it ends the window, and events for a window that is gone could not
// be checked.
TEST_F(PlatformTest, WindowEventsBecomeSizeFocusAndCloseMessages) {
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(SDL_WINDOWEVENT_RESIZED);
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    std::vector<Msg> want = {{WM_NCACTIVATE, 0},       {WM_ACTIVATE, WA_INACTIVE}, {WM_ACTIVATEAPP, 0},
                             {WM_KILLFOCUS, 0},        {WM_ACTIVATEAPP, 1},        {WM_NCACTIVATE, 1},
                             {WM_ACTIVATE, WA_ACTIVE}, {WM_SETFOCUS, 0},           {WM_SIZING, 8},
                             {WM_EXITSIZEMOVE, 0},     {WM_SIZE, SIZE_MINIMIZED},  {WM_CLOSE, 0}};
    auto got = Drain();
    // The default procedure destroys the window on WM_CLOSE.
    want.push_back({WM_DESTROY, 0});
    // The record is compared, not the queue, because WM_DESTROY goes straight to the procedure.
    // The sizes below confirm it: twelve messages were queued and thirteen seen.
    EXPECT_EQ(Kinds(g_seen), want);
    EXPECT_EQ(got.size() + 1, want.size());
}

// A procedure that keeps the client between 50x40 and 80x60 (no frame offscreen).
int64_t LimitingProc(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam) {
    // lParam carries the address of the limits, which are filled in place. Returning 0 here keeps
    // the question from the default procedure, and from g_seen too.
    if (message == WM_GETMINMAXINFO) {
        auto* info = reinterpret_cast<PlatMinMaxInfo*>(intptr_t(lParam));
        info->minTrackWidth = 50;
        info->minTrackHeight = 40;
        info->maxTrackWidth = 80;
        info->maxTrackHeight = 60;
        return 0;
    }
    return RecordingProc(window, message, wParam, lParam);
}

// A new size is asked of the procedure before it takes effect. The first request runs under the
// default limits and passes unchanged; the cases after it run under LimitingProc.
TEST_F(PlatformTest, ClientSizeFollowsTheProceduresLimits) {
    PlatWindow_SetClientSize(window, 70, 50);
    auto got = Drain();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().message, uint32_t(WM_SIZE));
    EXPECT_EQ(got.back().lParam, Plat_PackPoint(70, 50));
    int32_t w = 0, h = 0;
    ASSERT_TRUE(PlatWindow_GetClientSize(window, w, h));
    EXPECT_EQ(w, 70);
    EXPECT_EQ(h, 50);

    PlatWindow_SetProc(window, LimitingProc);
    struct {
        int32_t w, h, wantW, wantH;
    } cases[] = {{200, 200, 80, 60}, {10, 10, 50, 40}, {60, 45, 60, 45}};
    for (const auto& c : cases) {
        PlatWindow_SetClientSize(window, c.w, c.h);
        // Read without draining first: the size holds as soon as PlatWindow_SetClientSize returns,
        // not once its message is handled.
        ASSERT_TRUE(PlatWindow_GetClientSize(window, w, h));
        EXPECT_EQ(w, c.wantW) << c.w;
        EXPECT_EQ(h, c.wantH) << c.h;
    }
}

// The key is pushed first and yet read last, since posted messages go ahead of the system's
// events. Among themselves the posted ones keep their order, and the quit takes its place behind
// them, with its exit code in wParam.
TEST_F(PlatformTest, PostedMessagesComeFirstAndThreadsAreChecked) {
    PushKey(SDL_SCANCODE_B, true);
    PlatMsg_Post(window, WM_USER + 5, 1, 2);
    EXPECT_TRUE(PlatMsg_PostThread(PlatThread_CurrentId(), WM_USER + 1, 3, 4));
    // Only the thread that owns the queue can be posted to. Another thread's id and 0 are refused,
    // and neither message turns up in the list below.
    EXPECT_FALSE(PlatMsg_PostThread(PlatThread_CurrentId() + 1, WM_USER + 1, 3, 4));
    EXPECT_FALSE(PlatMsg_PostThread(0, WM_USER + 1, 3, 4));
    PlatMsg_PostQuit(7);
    auto got = Drain();
    std::vector<Msg> want = {{WM_USER + 5, 1}, {WM_USER + 1, 3}, {WM_QUIT, 7}, {WM_KEYDOWN, 'B'}};
    EXPECT_EQ(Kinds(got), want);
    // A message posted to a thread belongs to no window.
    EXPECT_EQ(got[1].window, 0u);
    EXPECT_EQ(PlatThread_QueueThreadId(), PlatThread_CurrentId());
}

// Reading the first message may already take later events from SDL, so the C key can be waiting in
// translated form when D is pushed. D must still come behind it.
TEST_F(PlatformTest, EventsPushedAfterAPartialReadAreNotLost) {
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    PushKey(SDL_SCANCODE_C, true);
    PlatMessage m;
    // The close is taken but not dispatched. Dispatched, it would destroy the window that the keys
    // are for.
    ASSERT_TRUE(PlatMsg_Peek(m));
    EXPECT_EQ(m.message, uint32_t(WM_CLOSE));
    PushKey(SDL_SCANCODE_D, true);
    std::vector<Msg> want = {{WM_KEYDOWN, 'C'}, {WM_KEYDOWN, 'D'}};
    EXPECT_EQ(Kinds(Drain()), want);
}

// A frame's wait for input ends on what a user does and waits through
// everything else; whatever it took from the system stays queued, in the
// order it came, for the frame to read.
TEST_F(PlatformTest, TheWaitForInputEndsOnKeysButtonsAndClosesAndKeepsEveryEvent) {
    // The queued lists name the window, because WM_SETCURSOR carries it in wParam.
    const uint64_t w = window;
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below capture nothing and get the window as
        // their argument.
        void (*push)(uint64_t window);
        bool wakes;
        std::vector<Msg> queued;
    } cases[] = {
        {"nothing", [](uint64_t) {}, false, {}},
        {"a pointer move", [](uint64_t win) { PushedEvents_MouseMove(win, 5, 6); }, false,
         {{WM_SETCURSOR, w}, {WM_MOUSEMOVE, 0}}},
        {"the focus coming", [](uint64_t win) { PushedEvents_Window(win, SDL_WINDOWEVENT_FOCUS_GAINED); }, false,
         {{WM_ACTIVATEAPP, 1}, {WM_NCACTIVATE, 1}, {WM_ACTIVATE, WA_ACTIVE}, {WM_SETFOCUS, 0}}},
        {"a key going down", [](uint64_t win) { PushedEvents_Key(win, SDL_SCANCODE_M, true); }, true,
         {{WM_KEYDOWN, 'M'}}},
        {"a key let go", [](uint64_t win) { PushedEvents_Key(win, SDL_SCANCODE_M, false); }, true,
         {{WM_KEYUP, 'M'}}},
        {"typed text", [](uint64_t win) { PushedEvents_Text(win, "m"); }, true, {{WM_CHAR, 'm'}}},
        {"a click",
         [](uint64_t win) {
             PushedEvents_MouseButton(win, SDL_BUTTON_LEFT, true, 1, 2);
             PushedEvents_MouseButton(win, SDL_BUTTON_LEFT, false, 1, 2);
         },
         true, {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}}},
        // The session's end, which closes no window here: the cases after it need one.
        {"the session ending",
         [](uint64_t) {
             SDL_Event quit{};
             quit.type = SDL_QUIT;
             SDL_PushEvent(&quit);
         },
         true, {{WM_CLOSE, 0}}},
        {"moves, then a key behind them",
         [](uint64_t win) {
             PushedEvents_MouseMove(win, 5, 6);
             PushedEvents_MouseMove(win, 7, 8);
             PushedEvents_Key(win, SDL_SCANCODE_BACKSPACE, true);
         },
         true,
         {{WM_SETCURSOR, w}, {WM_MOUSEMOVE, 0}, {WM_SETCURSOR, w}, {WM_MOUSEMOVE, 0}, {WM_KEYDOWN, VK_BACK},
          {WM_CHAR, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.push(window);
        // Longer than a millisecond, so the system's wait is asked.
        EXPECT_EQ(PlatMsg_WaitForInput(3000), c.wakes);
        // The wait itself pulled these events from SDL, so this shows that none was swallowed,
        // whether it ended on input or ran out. It also leaves the queue empty for the next case.
        EXPECT_EQ(Kinds(Drain()), c.queued);
    }
    // A key already translated, not yet read, ends the wait at once too.
    PushedEvents_MouseMove(window, 1, 1);
    PushKey(SDL_SCANCODE_N, true);
    PlatMessage m;
    // Takes only the move's WM_SETCURSOR. Its WM_MOUSEMOVE stays in front of the key, so the wait
    // has to look past it to find the N.
    ASSERT_TRUE(PlatMsg_Peek(m));
    EXPECT_TRUE(PlatMsg_WaitForInput(3000));
    std::vector<Msg> rest = {{WM_MOUSEMOVE, 0}, {WM_KEYDOWN, 'N'}};
    EXPECT_EQ(Kinds(Drain()), rest);
}

// Dropping what waits forgets what a user started, posted or still the
// system's, translated or not: keys and buttons going down, characters, the
// wheel. What ends arrives, and so do moves and closes. A key held through
// the drop types nothing more, its repeats and their text dropped, until it
// is let go; pressed again, it types.
TEST_F(PlatformTest, DroppingTheWaitingInputKeepsWhatEndsAndQuietsTheKeysStillHeld) {
    const uint64_t w = window;
    // The A is still down when the input is dropped, while the B has been let go by then. So only
    // A is quieted afterwards, and B leaves just its WM_KEYUP.
    PushKey(SDL_SCANCODE_A, true);
    PushedEvents_Text(window, "a");
    PushedEvents_MouseButton(window, SDL_BUTTON_LEFT, true, 1, 2);
    PushedEvents_MouseMove(window, 3, 4);
    PushedEvents_Wheel(window, 1);
    PushKey(SDL_SCANCODE_B, true);
    PushKey(SDL_SCANCODE_B, false);
    SDL_Event quit{};
    quit.type = SDL_QUIT;  // the session's end: a close that leaves the window be
    SDL_PushEvent(&quit);
    // A posted character counts as user input and is dropped; the WM_USER message posted behind it
    // is kept.
    PlatMsg_Post(window, WM_CHAR, 'p', 1);
    PlatMsg_Post(window, WM_USER + 2, 5, 6);
    PlatMessage m;
    ASSERT_TRUE(PlatMsg_Look(m));  // the posted ones first; the system's wait
    PlatMsg_DropUserInput();
    // The repeat and its text belong to the press before the drop, so neither arrives. The release
    // further down does, and ends the quiet: the press and text after it come through.
    PushKey(SDL_SCANCODE_A, true, true);
    PushedEvents_Text(window, "a");
    PushedEvents_MouseButton(window, SDL_BUTTON_LEFT, false, 3, 4);
    PushKey(SDL_SCANCODE_A, false);
    PushKey(SDL_SCANCODE_A, true);
    PushedEvents_Text(window, "a");
    // The move still reports MK_LBUTTON although the button's press was dropped: dropping a
    // message does not change which buttons count as held, and the release that follows clears it.
    std::vector<Msg> want = {{WM_USER + 2, 5},       {WM_SETCURSOR, w},   {WM_MOUSEMOVE, MK_LBUTTON},
                             {WM_KEYUP, 'B'},        {WM_CLOSE, 0},       {WM_LBUTTONUP, 0},
                             {WM_KEYUP, 'A'},        {WM_KEYDOWN, 'A'},   {WM_CHAR, 'a'}};
    EXPECT_EQ(Kinds(Drain()), want);
}

TEST_F(PlatformTest, AMinimisedWindowHasNoClientArea) {
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    Drain();
    // Starting from -1 shows that the call really writes zeros. It still returns true, since a
    // minimised window exists and merely has no area.
    int32_t w = -1, h = -1;
    ASSERT_TRUE(PlatWindow_GetClientSize(window, w, h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    std::vector<Msg> want = {{WM_SIZE, SIZE_RESTORED}};
    EXPECT_EQ(Kinds(Drain()), want);
    // The size from before the minimising is back, with no resize event pushed.
    ASSERT_TRUE(PlatWindow_GetClientSize(window, w, h));
    EXPECT_EQ(w, 64);
}

// The context is current as soon as it is created, since the GL calls below need no further step.
// Creation also sets the clip conventions to an upper-left origin and a depth from 0 to 1, where
// OpenGL's own defaults are lower-left and -1 to 1.
TEST_F(PlatformTest, OpenGLContextClearsAndReadsBack) {
    PlatGLContext* gl = PlatGL_CreateContext(window);
    ASSERT_NE(gl, nullptr) << PlatVideo_LastError();
    EXPECT_GE(PlatGL_Version(gl), 33);
    EXPECT_TRUE(PlatGL_HasClipControl(gl));
    GLint origin = 0, depth = 0;
    glGetIntegerv(GL_CLIP_ORIGIN, &origin);
    glGetIntegerv(GL_CLIP_DEPTH_MODE, &depth);
    EXPECT_EQ(origin, GL_UPPER_LEFT);
    EXPECT_EQ(depth, GL_ZERO_TO_ONE);

    int32_t w = 0, h = 0;
    PlatGL_GetDrawableSize(gl, w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    // 128/255 is exactly one step of an 8-bit channel, so the green reads back as 128 with no
    // rounding in doubt.
    glClearColor(0.0f, 128.0f / 255.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    // Read before the swap, because the back buffer's contents are undefined after it.
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 128);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(pixel[3], 255);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    PlatGL_SwapBuffers(gl);
    // Before TearDown, which stops the video and takes the window the context was made for.
    PlatGL_DestroyContext(gl);
}

// Works without the fixture because it starts and stops the video itself, twice. The second run is
// the real check: cursors kept from the first would be stale, since SDL frees them when its video
// stops.
TEST(PlatformVideo, StartsAgainAfterStoppingWithCursorsMadeAnew) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(PlatVideo_Init());
        PlatWindowDesc desc;
        uint64_t window = PlatWindow_Create(desc);
        ASSERT_NE(window, 0u);
        PlatCursor_Set(PlatCursorShape::IBeam);
        PlatCursor_Set(PlatCursorShape::Arrow);
        // Stays unread while the video stops, so the Peek at the end of the run would find it if
        // the queue outlived the run.
        PlatMsg_PostQuit(0);
        PlatVideo_Quit();
        EXPECT_FALSE(PlatWindow_Exists(window));
        PlatMessage m;
        EXPECT_FALSE(PlatMsg_Peek(m));  // nothing of a stopped run is left
    }
}

TEST_F(PlatformTest, DisplaysClipboardAndCursor) {
    ASSERT_GE(PlatDisplay_Count(), 1);
    PlatRect real;
    EXPECT_TRUE(PlatDisplay_Bounds(0, real));
    EXPECT_GT(real.right - real.left, 0);
    // Displays are numbered from 0, so the count itself is the first index with none behind it.
    EXPECT_FALSE(PlatDisplay_Bounds(PlatDisplay_Count(), real));

    PlatRect two[] = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    // Two displays side by side, the second as primary, both at a refresh rate of 75. The
    // rectangles hold edges, not sizes: the second runs from 1920 to 3200 and is 1280 wide.
    PlatDisplay_SetOverride(two, 2, 1, 75);
    PlatRect r;
    EXPECT_EQ(PlatDisplay_Count(), 2);
    EXPECT_EQ(PlatDisplay_Primary(), 1);
    ASSERT_TRUE(PlatDisplay_Bounds(1, r));
    EXPECT_EQ(r.left, 1920);
    EXPECT_EQ(r.bottom, 1024);
    EXPECT_EQ(PlatDisplay_RefreshRate(0), 75);
    // A count of -1 with no rectangles ends the override, and the first display is the primary one
    // again.
    PlatDisplay_SetOverride(nullptr, -1, 0, 0);
    EXPECT_EQ(PlatDisplay_Primary(), 0);

    // Text goes in and comes out as UTF-8; the last letter takes two bytes, so a conversion on the
    // way that lost it would show.
    EXPECT_TRUE(PlatClipboard_SetText("ciao \xC3\xA8"));
    EXPECT_TRUE(PlatClipboard_HasText());
    EXPECT_EQ(PlatClipboard_GetText(), "ciao \xC3\xA8");

    // None, the hidden cursor, is remembered as a shape like the others, and setting a shape after
    // it brings the cursor back.
    PlatCursor_Set(PlatCursorShape::None);
    EXPECT_EQ(PlatCursor_Current(), PlatCursorShape::None);
    PlatCursor_Set(PlatCursorShape::Hand);
    EXPECT_EQ(PlatCursor_Current(), PlatCursorShape::Hand);
}

}  // namespace
