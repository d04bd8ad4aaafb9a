// The scancode table and the key states of the platform layer.
#include "platform/virtual_keys.h"

#include <SDL_scancode.h>

#include <array>

namespace {

// Turns platform scancodes into virtual keys and remembers which virtual keys are held. The rows
// are expanded at compile time into an array indexed by scancode, so a lookup is one bounds check
// and one read. Held state lives apart from that table, in one flag per virtual-key code, and the
// lookup neither reads nor changes it. Whoever handles a key message therefore looks up the code
// first and then records the press or release as a second step. Modifier rows yield generic codes
// while the held state is read by side, so a side-specific code has to be chosen between those two
// steps.
struct ScancodeRow {
    SDL_Scancode scancode;
    int virtualKey;
    // Tells apart keys that share a virtual key: main Enter gives VK_RETURN with false, keypad
    // Enter VK_RETURN with true. Both Shift rows hold false, so for Shift only the scancode
    // separates left from right.
    bool extended;
};

// Every physical key the runtime knows, with the virtual key it reports.
// Letters and digits are their upper-case character codes.
constexpr ScancodeRow kScancodeRows[] = {
    {SDL_SCANCODE_A, 'A', false},
    {SDL_SCANCODE_B, 'B', false},
    {SDL_SCANCODE_C, 'C', false},
    {SDL_SCANCODE_D, 'D', false},
    {SDL_SCANCODE_E, 'E', false},
    {SDL_SCANCODE_F, 'F', false},
    {SDL_SCANCODE_G, 'G', false},
    {SDL_SCANCODE_H, 'H', false},
    {SDL_SCANCODE_I, 'I', false},
    {SDL_SCANCODE_J, 'J', false},
    {SDL_SCANCODE_K, 'K', false},
    {SDL_SCANCODE_L, 'L', false},
    {SDL_SCANCODE_M, 'M', false},
    {SDL_SCANCODE_N, 'N', false},
    {SDL_SCANCODE_O, 'O', false},
    {SDL_SCANCODE_P, 'P', false},
    {SDL_SCANCODE_Q, 'Q', false},
    {SDL_SCANCODE_R, 'R', false},
    {SDL_SCANCODE_S, 'S', false},
    {SDL_SCANCODE_T, 'T', false},
    {SDL_SCANCODE_U, 'U', false},
    {SDL_SCANCODE_V, 'V', false},
    {SDL_SCANCODE_W, 'W', false},
    {SDL_SCANCODE_X, 'X', false},
    {SDL_SCANCODE_Y, 'Y', false},
    {SDL_SCANCODE_Z, 'Z', false},
    {SDL_SCANCODE_1, '1', false},
    {SDL_SCANCODE_2, '2', false},
    {SDL_SCANCODE_3, '3', false},
    {SDL_SCANCODE_4, '4', false},
    {SDL_SCANCODE_5, '5', false},
    {SDL_SCANCODE_6, '6', false},
    {SDL_SCANCODE_7, '7', false},
    {SDL_SCANCODE_8, '8', false},
    {SDL_SCANCODE_9, '9', false},
    {SDL_SCANCODE_0, '0', false},
    {SDL_SCANCODE_RETURN, VK_RETURN, false},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, false},
    {SDL_SCANCODE_TAB, VK_TAB, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, false},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, false},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, false},
    {SDL_SCANCODE_F1, VK_F1 + 0, false},
    {SDL_SCANCODE_F2, VK_F1 + 1, false},
    {SDL_SCANCODE_F3, VK_F1 + 2, false},
    {SDL_SCANCODE_F4, VK_F1 + 3, false},
    {SDL_SCANCODE_F5, VK_F1 + 4, false},
    {SDL_SCANCODE_F6, VK_F1 + 5, false},
    {SDL_SCANCODE_F7, VK_F1 + 6, false},
    {SDL_SCANCODE_F8, VK_F1 + 7, false},
    {SDL_SCANCODE_F9, VK_F1 + 8, false},
    {SDL_SCANCODE_F10, VK_F1 + 9, false},
    {SDL_SCANCODE_F11, VK_F1 + 10, false},
    {SDL_SCANCODE_F12, VK_F1 + 11, false},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, true},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, false},
    {SDL_SCANCODE_INSERT, VK_INSERT, true},
    {SDL_SCANCODE_HOME, VK_HOME, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, true},
    {SDL_SCANCODE_END, VK_END, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, true},
    {SDL_SCANCODE_UP, VK_UP, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, true},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, true},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, false},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, false},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, false},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, false},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, false},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, false},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, false},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, false},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, false},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, false},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0, false},
    {SDL_SCANCODE_APPLICATION, VK_APPS, true},
    // The modifiers report their generic code; the extended bit tells the right-hand one.
    {SDL_SCANCODE_LCTRL, VK_CONTROL, false},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, true},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, false},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, false},
    {SDL_SCANCODE_LALT, VK_MENU, false},
    {SDL_SCANCODE_RALT, VK_MENU, true},
    {SDL_SCANCODE_LGUI, VK_LWIN, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, true},
};

// Scancodes without a row keep the value-initialised entry, virtual key 0 and not extended. Rows
// may stand in any order, but if two named the same scancode the later one would win.
constexpr std::array<PlatKeyInfo, SDL_NUM_SCANCODES> BuildTable() {
    std::array<PlatKeyInfo, SDL_NUM_SCANCODES> table{};
    for (const ScancodeRow& row : kScancodeRows)
        table[row.scancode] = PlatKeyInfo{row.virtualKey, row.extended};
    return table;
}
// Being constexpr, the table is ready before any run-time initialiser, and a row whose scancode
// lay outside the array would stop the build.
constexpr std::array<PlatKeyInfo, SDL_NUM_SCANCODES> kTable = BuildTable();

// Indexed by virtual key, not by physical key: the two Enter keys share slot 0x0D, so releasing
// either clears it for both. There is no lock, so reads and writes must not overlap between
// threads.
std::array<bool, 256> g_down{};

}  // namespace

PlatKeyInfo PlatKey_FromScancode(int scancode) {
    // The negative test has to come before the cast to size_t, which would turn -1 into a huge
    // index. The empty result equals that of an unmapped scancode, so callers need just one check,
    // for virtual key 0.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return {};
    return kTable[size_t(scancode)];
}

// Generic modifiers are worked out from their two side slots on each call. With only VK_RSHIFT
// (0xA1) set, asking for VK_SHIFT reads 0xA0 as false, then 0xA1 as true, and returns true.
bool PlatKey_IsDown(int virtualKey) {
    switch (virtualKey) {
        case VK_SHIFT:
            return g_down[VK_LSHIFT] || g_down[VK_RSHIFT];
        case VK_CONTROL:
            return g_down[VK_LCONTROL] || g_down[VK_RCONTROL];
        case VK_MENU:
            return g_down[VK_LMENU] || g_down[VK_RMENU];
        default:
            // The range tests short-circuit before the array read, so a code such as -1 or 256
            // counts as up.
            return virtualKey >= 0 && virtualKey < 256 && g_down[size_t(virtualKey)];
    }
}

void PlatKey_ClearState() {
    // A key still physically held reads as up from here until it is next recorded as down.
    g_down.fill(false);
}

// Writes exactly one slot and derives nothing. A modifier must arrive as its left or right code:
// setting VK_SHIFT (0x10) fills a slot that PlatKey_IsDown never consults. Codes outside 0 to 255
// are dropped silently, and repeating the same state changes nothing.
void PlatKey_SetDown(int virtualKey, bool down) {
    if (virtualKey >= 0 && virtualKey < 256) g_down[size_t(virtualKey)] = down;
}
