/*
 * Each read starts the SDL layer if needed, refreshes the device states, finds or opens the device
 * at the index, and turns its axes and buttons into one state. Opened devices stay in a table of
 * eight slots, so a later read of the same device reuses its handle. Closing everything empties
 * the table before stopping the layer, and the next read starts over.
 */
#include "platform/joystick.h"

#include <SDL.h>

#include "platform/joystick_layer.h"

namespace {

// The devices at the indices read so far; an index whose device changed (one
// was unplugged, another took its place) is opened again.
using OpenDevice = PlatOpenDevice;
constexpr int32_t kDevices = 8;
OpenDevice g_devices[kDevices];
PlatJoystickLayer g_layer;

bool Start() { return g_layer.Start(); }

void Close(OpenDevice& device) { device.Close(); }

OpenDevice* Open(int32_t index) {
    if (index < 0 || index >= kDevices || index >= SDL_NumJoysticks()) return nullptr;
    OpenDevice& device = g_devices[index];
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    if (device.id == id && device.joystick) return &device;
    Close(device);
    if (SDL_IsGameController(index)) {
        device.controller = SDL_GameControllerOpen(index);
        device.joystick = device.controller ? SDL_GameControllerGetJoystick(device.controller) : nullptr;
    } else {
        device.joystick = SDL_JoystickOpen(index);
    }
    // Close puts the slot back to id -1, so the next read tries to open the device again.
    if (!device.joystick) {
        Close(device);
        return nullptr;
    }
    device.id = id;
    return &device;
}

// Shifts the signed range up by 32768: -32768 gives 0, 0 gives 32768 and 32767 gives 65535.
uint32_t Axis(int16_t value) {
    return uint32_t(int32_t(value) + 32768);
}

}  // namespace

bool PlatJoystick_Read(int32_t index, PlatJoystickState& state) {
    if (!Start()) return false;
    SDL_JoystickUpdate();
    OpenDevice* device = Open(index);
    if (!device) return false;
    // Reset only once a device is open, so a failed read leaves the caller's state alone. The
    // button loops only set bits, and a missing axis keeps its centre value.
    state = PlatJoystickState{};
    if (SDL_GameController* c = device->controller) {
        state.x = Axis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
        state.y = Axis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
        static const SDL_GameControllerButton kButtons[] = {
            SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,
            SDL_CONTROLLER_BUTTON_X,          SDL_CONTROLLER_BUTTON_Y,
            SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
            SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_START,
        };
        for (uint32_t b = 0; b < 8; ++b)
            if (SDL_GameControllerGetButton(c, kButtons[b])) state.buttons |= 1u << b;
        return true;
    }
    SDL_Joystick* j = device->joystick;
    if (SDL_JoystickNumAxes(j) > 0) state.x = Axis(SDL_JoystickGetAxis(j, 0));
    if (SDL_JoystickNumAxes(j) > 1) state.y = Axis(SDL_JoystickGetAxis(j, 1));
    int buttons = SDL_JoystickNumButtons(j);
    // Buttons past the 32nd are dropped, as the mask has no bit for them.
    for (int b = 0; b < buttons && b < 32; ++b)
        if (SDL_JoystickGetButton(j, b)) state.buttons |= 1u << b;
    return true;
}

void PlatJoystick_CloseAll() {
    for (OpenDevice& device : g_devices) Close(device);
    g_layer.Stop();
}

bool PlatJoystickLayer::Start() {
    if (started) return true;
    if (failed) return false;
    // Devices read where they stand whichever window has the focus, as the
    // game's joystick events and pads expect; a game that should pause
    // without the focus freezes its frames instead.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        failed = true;
        return false;
    }
    started = true;
    return true;
}

void PlatJoystickLayer::Stop() {
    if (started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started = false;
    // Forgetting the failure lets the next Start try again.
    failed = false;
}

void PlatOpenDevice::Close() {
    // A controller owns the joystick taken from it, so closing both would release that joystick
    // twice.
    if (controller) SDL_GameControllerClose(controller);
    else if (joystick) SDL_JoystickClose(joystick);
    *this = PlatOpenDevice{};
}
