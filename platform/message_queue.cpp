// The message queue: posted messages, and the platform's events translated
// into the window messages the host's procedure reads.
//
// Translation keeps what the procedure would see from the desktop system the
// runtime was first written for: key messages carry the virtual key in
// wParam and the repeat, extended and Alt bits in lParam; keys that type a
// control character (Backspace, Tab, Enter, Escape, Control with a letter)
// are followed by their character; Alt turns key and character messages into
// their "system" forms; focus changes come as the four activation messages in
// the system's order; an outside resize is a sizing that ends at once.
#include <SDL.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>

#include "platform/gl_context.h"
#include "platform/gpu.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace {

std::mutex g_postLock;
std::deque<PlatMessage> g_posted;      // guarded by g_postLock
std::deque<PlatMessage> g_translated;  // queue thread only
uint32_t g_queueThread = 0;

uint64_t g_mouseButtons = 0;  // MK_ bits of the buttons held
int32_t g_mouseX = 0, g_mouseY = 0;
std::map<SDL_FingerID, uint16_t> g_pointerIds;
uint16_t g_nextPointerId = 1;
// The finger that touched while no other was down, for as long as it stays.
SDL_FingerID g_primaryFinger = 0;
bool g_hasPrimaryFinger = false;
// Keys that were held when the waiting input was last dropped, by their
// state key: their repeats are nobody's new input, and neither is the text
// each repeat brings, which comes as the very next event. A key stops being
// quiet once it is let go (or the window loses the keyboard).
bool g_quietKeys[256] = {};
bool g_quietKeyRepeated = false;  // the event just translated was a quiet key's repeat

void Emit(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam) {
    g_translated.push_back(PlatMessage{window, message, wParam, lParam});
}

// The window an event belongs to: its own when known, else the one with the
// keyboard focus, else the first live one (injected events may name none).
uint64_t TargetWindow(uint32_t windowId) {
    if (windowId && PlatWindow_Find(windowId)) return windowId;
    if (SDL_Window* focus = SDL_GetKeyboardFocus()) {
        uint64_t id = SDL_GetWindowID(focus);
        if (PlatWindow_Find(id)) return id;
    }
    return PlatWindow_First();
}

uint64_t ModifierBits() {
    uint64_t bits = g_mouseButtons;
    if (PlatKey_IsDown(VK_SHIFT)) bits |= MK_SHIFT;
    if (PlatKey_IsDown(VK_CONTROL)) bits |= MK_CONTROL;
    return bits;
}

int SideKey(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_LSHIFT:
            return VK_LSHIFT;
        case SDL_SCANCODE_RSHIFT:
            return VK_RSHIFT;
        case SDL_SCANCODE_LCTRL:
            return VK_LCONTROL;
        case SDL_SCANCODE_RCTRL:
            return VK_RCONTROL;
        case SDL_SCANCODE_LALT:
            return VK_LMENU;
        case SDL_SCANCODE_RALT:
            return VK_RMENU;
        default:
            return 0;
    }
}

// The control character a key types, 0 for none.
int ControlCharacter(int virtualKey, bool control) {
    switch (virtualKey) {
        case VK_BACK:
            return 8;
        case VK_TAB:
            return 9;
        case VK_RETURN:
            return 13;
        case VK_ESCAPE:
            return 27;
        default:
            return control && virtualKey >= 'A' && virtualKey <= 'Z' ? virtualKey - 'A' + 1 : 0;
    }
}

void TranslateKey(const SDL_KeyboardEvent& e) {
    PlatKeyInfo info = PlatKey_FromScancode(e.keysym.scancode);
    uint64_t window = TargetWindow(e.windowID);
    if (info.virtualKey == 0 || window == 0) return;
    bool down = e.type == SDL_KEYDOWN;
    int stateKey = SideKey(e.keysym.scancode);
    if (stateKey == 0) stateKey = info.virtualKey;
    bool wasDown = PlatKey_IsDown(stateKey);
    bool& quiet = g_quietKeys[stateKey & 0xff];
    if (quiet && down && (wasDown || e.repeat)) {
        g_quietKeyRepeated = true;
        return;
    }
    quiet = false;
    PlatKey_SetDown(stateKey, down);
    bool alt = PlatKey_IsDown(VK_MENU), control = PlatKey_IsDown(VK_CONTROL);
    bool system = (alt && !control) || info.virtualKey == VK_F10 || (info.virtualKey == VK_MENU && !control);

    int64_t lParam = 1 | (int64_t(e.keysym.scancode & 0xff) << 16);
    if (info.extended) lParam |= KEY_EXTENDED;
    if (alt) lParam |= KEY_ALT_HELD;
    if (down ? (wasDown || e.repeat) : true) lParam |= KEY_PREVIOUSLY_DOWN;
    if (!down) lParam |= KEY_RELEASING;
    uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    Emit(window, message, uint64_t(info.virtualKey), lParam);

    if (!down) return;
    if (int character = ControlCharacter(info.virtualKey, control && !alt))
        Emit(window, alt && !control ? WM_SYSCHAR : WM_CHAR, uint64_t(character), lParam);
}

// Each UTF-16 unit of the text as a character message.
void TranslateText(const SDL_TextInputEvent& e) {
    uint64_t window = TargetWindow(e.windowID);
    if (window == 0) return;
    bool system = PlatKey_IsDown(VK_MENU) && !PlatKey_IsDown(VK_CONTROL);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(e.text);
    while (*p) {
        uint32_t c = *p;
        if ((c >= 0x80 && c < 0xC2) || c > 0xF4) {  // no lead byte: skipped
            ++p;
            continue;
        }
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        c = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        ++p;
        for (int i = 0; i < extra; ++i) {
            if ((*p & 0xC0) != 0x80) {  // a broken sequence ends the text
                return;
            }
            c = (c << 6) | (*p++ & 0x3F);
        }
        if (c < 32) continue;  // control characters come with their keys
        uint32_t message = system ? WM_SYSCHAR : WM_CHAR;
        if (c >= 0x10000) {
            c -= 0x10000;
            Emit(window, message, 0xD800 + (c >> 10), 1);
            Emit(window, message, 0xDC00 + (c & 0x3FF), 1);
        } else {
            Emit(window, message, c, 1);
        }
    }
}

uint64_t ButtonBit(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return MK_LBUTTON;
        case SDL_BUTTON_RIGHT:
            return MK_RBUTTON;
        case SDL_BUTTON_MIDDLE:
            return MK_MBUTTON;
        case SDL_BUTTON_X1:
            return MK_XBUTTON1;
        case SDL_BUTTON_X2:
            return MK_XBUTTON2;
        default:
            return 0;
    }
}

void TranslateButton(const SDL_MouseButtonEvent& e) {
    uint64_t window = TargetWindow(e.windowID);
    uint64_t bit = ButtonBit(e.button);
    if (window == 0 || bit == 0 || e.which == SDL_TOUCH_MOUSEID) return;
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    if (down)
        g_mouseButtons |= bit;
    else
        g_mouseButtons &= ~bit;
    g_mouseX = e.x;
    g_mouseY = e.y;
    uint64_t wParam = ModifierBits();
    uint32_t message = 0;
    switch (e.button) {
        case SDL_BUTTON_LEFT:
            message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            break;
        case SDL_BUTTON_RIGHT:
            message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            break;
        case SDL_BUTTON_MIDDLE:
            message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            break;
        default:
            message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
            wParam |= (e.button == SDL_BUTTON_X1 ? XBUTTON1 : XBUTTON2) << 16;
            break;
    }
    Emit(window, message, wParam, Plat_PackPoint(e.x, e.y));
}

void TranslateWheel(const SDL_MouseWheelEvent& e) {
    uint64_t window = TargetWindow(e.windowID);
    if (window == 0 || e.which == SDL_TOUCH_MOUSEID) return;
    float steps = e.preciseY;
    if (e.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
    int32_t delta = int32_t(std::lround(steps * WHEEL_DELTA));
    int32_t ox = 0, oy = 0;
    PlatWindow_GetClientOrigin(window, ox, oy);
    // The wheel's point is on the desktop, not in the client area.
    Emit(window, WM_MOUSEWHEEL, (uint64_t(uint16_t(int16_t(delta))) << 16) | ModifierBits(),
         Plat_PackPoint(g_mouseX + ox, g_mouseY + oy));
}

void TranslateFinger(const SDL_TouchFingerEvent& e) {
    uint64_t window = TargetWindow(e.windowID);
    if (window == 0) return;
    int32_t w = 0, h = 0, ox = 0, oy = 0;
    PlatWindow_GetClientSize(window, w, h);
    PlatWindow_GetClientOrigin(window, ox, oy);
    int32_t x = ox + int32_t(e.x * float(w)), y = oy + int32_t(e.y * float(h));
    uint16_t id;
    if (auto it = g_pointerIds.find(e.fingerId); it != g_pointerIds.end()) {
        id = it->second;
    } else {
        id = g_nextPointerId++;
        if (g_nextPointerId == 0) g_nextPointerId = 1;
        g_pointerIds[e.fingerId] = id;
    }
    uint32_t message = e.type == SDL_FINGERDOWN ? WM_POINTERDOWN
                       : e.type == SDL_FINGERUP ? WM_POINTERUP
                                                : WM_POINTERUPDATE;
    if (e.type == SDL_FINGERUP) g_pointerIds.erase(e.fingerId);
    Emit(window, message, id, Plat_PackPoint(x, y));

    // The primary finger also moves and presses the mouse's left button, after
    // its pointer message, as the desktop system promotes its primary pointer:
    // a game written for the mouse works by touch, and device 0, whose record
    // the first finger shares with the mouse, gets its press. SDL's own mouse
    // events made from touches are dropped, so a touch counts once.
    if (e.type == SDL_FINGERDOWN && !g_hasPrimaryFinger && g_pointerIds.size() == 1) {
        g_primaryFinger = e.fingerId;
        g_hasPrimaryFinger = true;
    }
    if (!g_hasPrimaryFinger || e.fingerId != g_primaryFinger) return;
    g_mouseX = x - ox;
    g_mouseY = y - oy;
    int64_t point = Plat_PackPoint(g_mouseX, g_mouseY);
    Emit(window, WM_MOUSEMOVE, ModifierBits(), point);
    if (e.type == SDL_FINGERDOWN) {
        g_mouseButtons |= MK_LBUTTON;
        Emit(window, WM_LBUTTONDOWN, ModifierBits(), point);
    } else if (e.type == SDL_FINGERUP) {
        g_mouseButtons &= ~uint64_t(MK_LBUTTON);
        Emit(window, WM_LBUTTONUP, ModifierBits(), point);
        g_hasPrimaryFinger = false;
    }
}

void TranslateWindowEvent(const SDL_WindowEvent& e) {
    PlatWindowRecord* record = PlatWindow_Find(e.windowID);
    if (!record) return;
    uint64_t window = e.windowID;
    int32_t w = 0, h = 0;
    // What the window showed may be gone: the next frame draws it anew.
    if (e.event == SDL_WINDOWEVENT_EXPOSED || e.event == SDL_WINDOWEVENT_SHOWN ||
        e.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.event == SDL_WINDOWEVENT_RESTORED ||
        e.event == SDL_WINDOWEVENT_MAXIMIZED)
        PlatGpu_ForgetWindowPicture();
    switch (e.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            Emit(window, WM_SIZE,
                 (SDL_GetWindowFlags(record->sdl) & SDL_WINDOW_MAXIMIZED) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                 Plat_PackPoint(e.data1, e.data2));
            break;
        case SDL_WINDOWEVENT_RESIZED:
            // Only an outside resize (the user's) reports this, right after the size change.
            Emit(window, WM_SIZING, 8, 0);
            Emit(window, WM_EXITSIZEMOVE, 0, 0);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            record->minimised = true;
            Emit(window, WM_SIZE, SIZE_MINIMIZED, 0);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            record->minimised = false;
            if (e.event == SDL_WINDOWEVENT_MAXIMIZED) break;  // its size change follows
            PlatWindow_GetClientSize(window, w, h);
            Emit(window, WM_SIZE, SIZE_RESTORED, Plat_PackPoint(w, h));
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            Emit(window, WM_ACTIVATEAPP, 1, 0);
            Emit(window, WM_NCACTIVATE, 1, 0);
            Emit(window, WM_ACTIVATE, WA_ACTIVE, 0);
            Emit(window, WM_SETFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Keys let go in another window never come back here as releases.
            PlatKey_ClearState();
            std::fill(std::begin(g_quietKeys), std::end(g_quietKeys), false);
            Emit(window, WM_NCACTIVATE, 0, 0);
            Emit(window, WM_ACTIVATE, WA_INACTIVE, 0);
            Emit(window, WM_ACTIVATEAPP, 0, 0);
            Emit(window, WM_KILLFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            Emit(window, WM_CLOSE, 0, 0);
            break;
        default:
            break;
    }
}

void Translate(const SDL_Event& e) {
    const bool afterQuietRepeat = std::exchange(g_quietKeyRepeated, false);
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            TranslateKey(e.key);
            break;
        case SDL_TEXTINPUT:
            if (!afterQuietRepeat) TranslateText(e.text);
            break;
        case SDL_MOUSEMOTION: {
            uint64_t window = TargetWindow(e.motion.windowID);
            if (window == 0 || e.motion.which == SDL_TOUCH_MOUSEID) break;
            g_mouseX = e.motion.x;
            g_mouseY = e.motion.y;
            Emit(window, WM_SETCURSOR, window, HTCLIENT | (int64_t(WM_MOUSEMOVE) << 16));
            Emit(window, WM_MOUSEMOVE, ModifierBits(), Plat_PackPoint(e.motion.x, e.motion.y));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            TranslateButton(e.button);
            break;
        case SDL_MOUSEWHEEL:
            TranslateWheel(e.wheel);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            TranslateFinger(e.tfinger);
            break;
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(e.window);
            break;
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            if (uint64_t window = TargetWindow(0)) Emit(window, WM_DEVICECHANGE, 7, 0);
            break;
        case SDL_RENDER_DEVICE_RESET:
        case SDL_RENDER_TARGETS_RESET:
            // What the GPU held is gone; the display notices at its next present.
            PlatGL_NoteContextReset();
            break;
        case SDL_QUIT:
            // An interrupt or the session ending: the same as a close asked of the game.
            Emit(0, WM_CLOSE, 0, 0);
            break;
        default:
            break;
    }
}

// What a user does that a frame should answer at once: keys and their
// characters, buttons, the wheel, touches going down or up, a close. Moves
// of the pointer are not among them: they come in floods, and a frame at its
// own time answers them well enough.
bool WakesAWait(uint32_t message) {
    if (message >= WM_KEYDOWN && message <= WM_SYSCHAR) return true;
    if (message > WM_MOUSEMOVE && message <= WM_XBUTTONUP) return true;
    return message == WM_CLOSE || message == WM_QUIT || message == WM_POINTERDOWN || message == WM_POINTERUP;
}

// What a user starts: a key or a button going down, a character, the wheel,
// a touch going down. Its ends (releases, touches lifted) are not among them.
bool Starts(const PlatMessage& m) {
    switch (m.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_CHAR:
        case WM_SYSCHAR:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
        case WM_MOUSEWHEEL:
        case WM_POINTERDOWN:
            return true;
        default:
            return false;
    }
}

bool AnyWakes(size_t from) {
    for (size_t i = from; i < g_translated.size(); ++i)
        if (WakesAWait(g_translated[i].message)) return true;
    return false;
}

int64_t MonotonicMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void SleepMicroseconds(int64_t microseconds) {
    timespec pause{time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

}  // namespace

uint32_t PlatThread_CurrentId() {
    return uint32_t(syscall(SYS_gettid));
}
uint32_t PlatThread_QueueThreadId() {
    return g_queueThread;
}

namespace {

// The next message, taken from the queue or left at its front.
bool NextMessage(PlatMessage& message, bool take) {
    {
        std::lock_guard<std::mutex> lock(g_postLock);
        if (!g_posted.empty()) {
            message = g_posted.front();
            if (take) g_posted.pop_front();
            return true;
        }
    }
    if (g_translated.empty() && g_queueThread == PlatThread_CurrentId() && SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Event e;
        while (g_translated.empty() && SDL_PollEvent(&e)) Translate(e);
    }
    if (g_translated.empty()) return false;
    message = g_translated.front();
    if (take) g_translated.pop_front();
    return true;
}

}  // namespace

bool PlatMsg_Peek(PlatMessage& message) {
    return NextMessage(message, true);
}

bool PlatMsg_Look(PlatMessage& message) {
    return NextMessage(message, false);
}

bool PlatMsg_WaitForInput(int64_t microseconds) {
    if (microseconds <= 0) return false;
    if (g_queueThread != PlatThread_CurrentId() || !SDL_WasInit(SDL_INIT_VIDEO)) {
        SleepMicroseconds(microseconds);
        return false;
    }
    if (AnyWakes(0)) return true;
    const int64_t end = MonotonicMicroseconds() + microseconds;
    // The system's wait counts whole milliseconds: the part of one that is
    // left is slept without it, and input in it waits for the next frame.
    // Every event the wait takes is translated in its turn, so the queue
    // keeps the order the events came in.
    for (;;) {
        const int64_t left = end - MonotonicMicroseconds();
        if (left < 1000) {
            if (left > 0) SleepMicroseconds(left);
            return false;
        }
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, int(left / 1000))) continue;
        const size_t before = g_translated.size();
        Translate(e);
        if (AnyWakes(before)) return true;
    }
}

PlatStopWaiting PlatMsg_StopWaiting() {
    PlatStopWaiting waiting;
    auto look = [&](const PlatMessage& m) {
        if (m.message == WM_CLOSE || m.message == WM_QUIT) waiting.close = true;
        if (m.message == WM_KEYDOWN && m.wParam == uint64_t(VK_ESCAPE)) waiting.escape = true;
    };
    {
        std::lock_guard<std::mutex> lock(g_postLock);
        for (const PlatMessage& m : g_posted) look(m);
    }
    if (g_queueThread != PlatThread_CurrentId()) return waiting;
    for (const PlatMessage& m : g_translated) look(m);
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return waiting;
    SDL_PumpEvents();
    // Only the kinds looked for are copied out, so a flood of pointer moves
    // cannot hide a key behind the buffer's end.
    SDL_Event events[64];
    int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT);
    if (n > 0) waiting.close = true;
    n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < n; ++i)
        if (events[i].window.event == SDL_WINDOWEVENT_CLOSE) waiting.close = true;
    n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
    for (int i = 0; i < n; ++i)
        if (events[i].key.keysym.sym == SDLK_ESCAPE) waiting.escape = true;
    return waiting;
}

void PlatMsg_DropUserInput() {
    {
        std::lock_guard<std::mutex> lock(g_postLock);
        std::erase_if(g_posted, Starts);
    }
    if (g_queueThread != PlatThread_CurrentId()) return;
    // Everything the system holds is translated first, so the key states
    // follow every key that went down, dropped or not.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) Translate(e);
    }
    std::erase_if(g_translated, Starts);
    for (int key = 0; key < 256; ++key) g_quietKeys[key] = PlatKey_IsDown(key);
}

int64_t PlatMsg_Dispatch(const PlatMessage& message) {
    if (message.window == 0) return 0;
    return PlatMsg_Send(message.window, message.message, message.wParam, message.lParam);
}

int64_t PlatMsg_Send(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam) {
    PlatWindowRecord* record = PlatWindow_Find(window);
    if (!record) return 0;
    if (record->proc) return record->proc(window, message, wParam, lParam);
    return PlatWindow_DefProc(window, message, wParam, lParam);
}

void PlatMsg_Post(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam) {
    std::lock_guard<std::mutex> lock(g_postLock);
    g_posted.push_back(PlatMessage{window, message, wParam, lParam});
}

bool PlatMsg_PostThread(uint32_t threadId, uint32_t message, uint64_t wParam, int64_t lParam) {
    if (threadId == 0 || threadId != g_queueThread) return false;
    PlatMsg_Post(0, message, wParam, lParam);
    return true;
}

void PlatMsg_PostQuit(int32_t exitCode) {
    PlatMsg_Post(0, WM_QUIT, uint64_t(uint32_t(exitCode)), 0);
}

void PlatMsg_Clear() {
    {
        std::lock_guard<std::mutex> lock(g_postLock);
        g_posted.clear();
    }
    g_translated.clear();
    g_mouseButtons = 0;
    g_pointerIds.clear();
    std::fill(std::begin(g_quietKeys), std::end(g_quietKeys), false);
    g_quietKeyRepeated = false;
    g_queueThread = PlatThread_CurrentId();
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}
