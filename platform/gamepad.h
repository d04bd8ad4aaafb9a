// Game pads as SDL reports them, read once a frame. A device SDL knows as a
// game controller is given in the standard pad layout (see PlatPadDevice);
// any other joystick gives its raw buttons, axes and hats for the runtime's
// own mapping. Main thread only.
#pragma once

#include <cstdint>

enum : int32_t {
    PLAT_PAD_MAX_BUTTONS = 128,
    PLAT_PAD_MAX_AXES = 40,
    PLAT_PAD_MAX_HATS = 8,
};

// One attached device and its state this frame.
//
// A controller (`controller` set) has 16 buttons: 0 d-pad up, 1 down, 2 left,
// 3 right, 4 start, 5 back, 6 left stick, 7 right stick, 8 left shoulder, 9
// right shoulder, 10 left trigger (0..1), 11 right trigger, 12 A, 13 B, 14 X,
// 15 Y; and 4 axes: left x, left y (up positive), right x, right y (up
// positive), each -1..1. A joystick's values are its own, axes in -1..1,
// hats as masks (1 up, 2 right, 4 down, 8 left), buttons 0 or 1.
struct PlatPadDevice {
    int32_t id = -1;  // stays the same while the device is attached
    bool controller = false;
    uint8_t guid[16] = {};
    char name[128] = {};
    int32_t buttonCount = 0, axisCount = 0, hatCount = 0;
    float buttons[PLAT_PAD_MAX_BUTTONS] = {};
    float axes[PLAT_PAD_MAX_AXES] = {};
    int32_t hats[PLAT_PAD_MAX_HATS] = {};
};

// Whether the joystick layer runs (started on first use).
bool PlatGamepad_Supported();
// Brings SDL's joystick state up to date and fills out with up to max
// attached devices, in SDL's device order; answers how many. 0 when there is
// no joystick support. While no device can be there (see below) the scan
// finds none without starting the joystick layer, and asks again at most
// twice a second.
int32_t PlatGamepad_Scan(PlatPadDevice* out, int32_t max);
// The scans' clock in microseconds (null: the steady clock), for tests; the
// next scan asks again. And how many times scans have asked so far.
void PlatGamepad_SetClock(int64_t (*nowMicros)());
int64_t PlatGamepad_DeviceQuestions();
// Whether a device SDL would report may be attached: its joystick layer
// already runs (a virtual device lives only there), a device is named by
// SDL_JOYSTICK_DEVICE, or the system has input event or raw HID devices.
bool PlatGamepad_DevicesMayExist();
// Rumble for a device of the last scan, motors 0..1; ignored by devices
// without one.
void PlatGamepad_SetVibration(int32_t id, float left, float right);
// Closes every device the scans opened.
void PlatGamepad_CloseAll();
