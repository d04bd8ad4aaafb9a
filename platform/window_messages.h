// The window messages of the platform layer: what the host's window procedure
// receives. The numbers, parameters and packing are those of the desktop
// system the runtime was first written for, so the host reads its input the
// way it always has: wParam and lParam carry the same fields in the same bits.
#pragma once

#include <cstdint>

// A message as the queue hands it out. window is 0 for a thread message.
struct PlatMessage {
    uint64_t window = 0;
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

// A window procedure; its result goes back to the sender.
using PlatWindowProc = int64_t (*)(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam);

constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
constexpr uint32_t WM_NCACTIVATE = 0x0086;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCHAR = 0x0106;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
constexpr uint32_t WM_XBUTTONUP = 0x020C;
constexpr uint32_t WM_NCLBUTTONUP = 0x00A2;
constexpr uint32_t WM_NCRBUTTONUP = 0x00A5;
constexpr uint32_t WM_NCMBUTTONUP = 0x00A8;
constexpr uint32_t WM_NCXBUTTONUP = 0x00AC;
constexpr uint32_t WM_SIZING = 0x0214;
constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
constexpr uint32_t WM_DEVICECHANGE = 0x0219;
constexpr uint32_t WM_POINTERUPDATE = 0x0245;
constexpr uint32_t WM_POINTERDOWN = 0x0246;
constexpr uint32_t WM_POINTERUP = 0x0247;
constexpr uint32_t WM_IME_NOTIFY = 0x0282;
constexpr uint32_t WM_USER = 0x0400;

// WM_SIZE kinds.
constexpr uint64_t SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;
// WM_ACTIVATE states (low word of wParam).
constexpr uint64_t WA_INACTIVE = 0, WA_ACTIVE = 1;
// WM_SYSCOMMAND commands.
constexpr uint64_t SC_CLOSE = 0xF060, SC_KEYMENU = 0xF100;
// WM_SETCURSOR hit-test code of the client area.
constexpr int64_t HTCLIENT = 1;
// Button and modifier bits of mouse messages' wParam.
constexpr uint64_t MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10,
                   MK_XBUTTON1 = 0x20, MK_XBUTTON2 = 0x40;
constexpr uint64_t XBUTTON1 = 1, XBUTTON2 = 2;
constexpr uint64_t IMN_OPENCANDIDATE = 5;
constexpr int WHEEL_DELTA = 120;

// lParam bits of key messages.
constexpr int64_t KEY_EXTENDED = int64_t(1) << 24;
constexpr int64_t KEY_ALT_HELD = int64_t(1) << 29;
constexpr int64_t KEY_PREVIOUSLY_DOWN = int64_t(1) << 30;
constexpr int64_t KEY_RELEASING = int64_t(1) << 31;

// The sizes that WM_GETMINMAXINFO's lParam points at, whole-window sizes
// (frame included). The procedure changes what it wants to limit.
struct PlatMinMaxInfo {
    int32_t minTrackWidth = 0, minTrackHeight = 0;
    int32_t maxTrackWidth = 0, maxTrackHeight = 0;
};

// Two 16-bit halves in one parameter: x in the low word, y in the high.
constexpr int64_t Plat_PackPoint(int32_t x, int32_t y) {
    return int64_t((uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16)));
}
constexpr int32_t Plat_LowWord(uint64_t v) {
    return int32_t(uint16_t(v));
}
constexpr int32_t Plat_HighWord(uint64_t v) {
    return int32_t(uint16_t(v >> 16));
}
constexpr int32_t Plat_SignedLowWord(uint64_t v) {
    return int32_t(int16_t(uint16_t(v)));
}
constexpr int32_t Plat_SignedHighWord(uint64_t v) {
    return int32_t(int16_t(uint16_t(v >> 16)));
}
