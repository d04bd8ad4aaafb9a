// Virtual-key codes: the runtime's names for keys. One table turns the
// physical keys the platform reports into them; the key-state table follows
// the key messages as the queue hands them out, so a key's state is what the
// messages read so far say, also for injected events.
#pragma once

#include <cstdint>

constexpr int VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23,
              VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E;
constexpr int VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D;
constexpr int VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E,
              VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70, VK_F4 = 0x73, VK_F10 = 0x79;
constexpr int VK_NUMLOCK = 0x90, VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4,
              VK_RMENU = 0xA5;
constexpr int VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD,
              VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC,
              VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE, VK_OEM_102 = 0xE2;

struct PlatKeyInfo {
    int virtualKey = 0;     // 0: a key the runtime has no code for
    bool extended = false;  // the key is one of the extended keys (right Alt and Control, arrows' block, ...)
};
// The virtual key of a platform scancode.
PlatKeyInfo PlatKey_FromScancode(int scancode);

// True while the key is down as far as the handed-out key messages tell.
// The generic Shift, Control and Alt codes are down while either side is.
bool PlatKey_IsDown(int virtualKey);
// Forgets every held key (a new window, or tests).
void PlatKey_ClearState();
// Used by the queue as it hands out key messages.
void PlatKey_SetDown(int virtualKey, bool down);
