// Filling the pad slots from the platform's devices. Slots 0..3 hold devices
// the platform knows as game controllers, in the standard pad layout; slots
// 4..11 hold the pool of records for other joysticks, whose raw inputs go
// through their mapping (when the database has one for their GUID) or are
// given as they are. Devices come and go between frames; each change raises
// the pad's System event.
#pragma once

#include <cstdint>

struct PlatPadDevice;

struct GamepadServices {
    // Whether pads can be read at all (no by default).
    bool (*supported)() = [] { return false; };
    // The attached devices and their state now (none by default).
    int32_t (*scan)(PlatPadDevice* out, int32_t max) = [](PlatPadDevice*, int32_t) { return 0; };
    void (*setVibration)(int32_t device, float left, float right) = [](int32_t, float, float) {};
    void (*closeAll)() = [] {};
};
extern GamepadServices g_GamepadServices;

enum : int32_t { GAMEPAD_CONTROLLER_SLOTS = 4, GAMEPAD_POOL_SLOTS = 8 };

// Makes the twelve slots, every one empty and disconnected.
void Gamepad_InitSlots();
// Makes the slots (when there are none) and reads the devices: every frame.
void Gamepad_Update();
// Drops every pad and slot and closes the devices.
void Gamepad_Shutdown();
// Logs once per run that pads cannot be read, when they cannot.
void Gamepad_WarnMissing();
// Code translation for the builtins: the standard codes 32769... to the
// slot's own button or axis code.
int32_t Gamepad_TranslateButton(int32_t slot, int32_t code);
int32_t Gamepad_TranslateAxis(int32_t slot, int32_t code);
