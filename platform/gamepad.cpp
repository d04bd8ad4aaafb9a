#include "platform/gamepad.h"

#include <SDL.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/joystick_layer.h"

namespace {

struct Open : PlatOpenDevice {
    bool seen = false;
};
std::vector<Open> g_open;
PlatJoystickLayer g_layer;

// While the layer is off and no device could be found, the frames' scans ask
// the system's folders again only this often: each asking is a handful of
// system calls and path walks through sysfs, which every frame of a fast loop
// would pay (and whose kernel work pushes the game's data out of the caches),
// while a pad plugged in is still found within half a second.
constexpr int64_t kAskAgainMicros = 500000;
int64_t SteadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
int64_t (*g_clock)() = SteadyMicros;
bool g_asked = false;
int64_t g_askedAt = 0;
int64_t g_questions = 0;

bool Start() { return g_layer.Start(); }

void Close(Open& device) {
    device.PlatOpenDevice::Close();
    device.seen = false;
}

Open* Find(SDL_JoystickID id) {
    for (Open& device : g_open)
        if (device.id == id) return &device;
    return nullptr;
}

Open* OpenIndex(int index) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    if (id < 0) return nullptr;
    if (Open* known = Find(id)) return known;
    Open device;
    if (SDL_IsGameController(index)) {
        device.controller = SDL_GameControllerOpen(index);
        device.joystick = device.controller ? SDL_GameControllerGetJoystick(device.controller) : nullptr;
    } else {
        device.joystick = SDL_JoystickOpen(index);
    }
    if (!device.joystick) {
        Close(device);
        return nullptr;
    }
    device.id = id;
    g_open.push_back(device);
    return &g_open.back();
}

float Axis(int16_t value) {
    return float(value) / 32768.0f;
}

void ReadController(SDL_GameController* c, PlatPadDevice& out) {
    static const SDL_GameControllerButton kButtons[16] = {
        SDL_CONTROLLER_BUTTON_DPAD_UP,      SDL_CONTROLLER_BUTTON_DPAD_DOWN,     SDL_CONTROLLER_BUTTON_DPAD_LEFT,
        SDL_CONTROLLER_BUTTON_DPAD_RIGHT,   SDL_CONTROLLER_BUTTON_START,         SDL_CONTROLLER_BUTTON_BACK,
        SDL_CONTROLLER_BUTTON_LEFTSTICK,    SDL_CONTROLLER_BUTTON_RIGHTSTICK,    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
        SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_INVALID,      SDL_CONTROLLER_BUTTON_INVALID,
        SDL_CONTROLLER_BUTTON_A,            SDL_CONTROLLER_BUTTON_B,             SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y,
    };
    out.controller = true;
    out.buttonCount = 16;
    out.axisCount = 4;
    for (int b = 0; b < 16; ++b)
        if (kButtons[b] != SDL_CONTROLLER_BUTTON_INVALID)
            out.buttons[b] = SDL_GameControllerGetButton(c, kButtons[b]) ? 1.0f : 0.0f;
    // Triggers rest at 0 and reach 32767.
    out.buttons[10] = std::max(0.0f, Axis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT)));
    out.buttons[11] = std::max(0.0f, Axis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)));
    // SDL's y axes grow downwards; the layout's grow upwards.
    out.axes[0] = Axis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
    out.axes[1] = -Axis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    out.axes[2] = Axis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX));
    out.axes[3] = -Axis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    for (float& axis : out.axes) axis = std::clamp(axis, -1.0f, 1.0f);
}

void ReadJoystick(SDL_Joystick* j, PlatPadDevice& out) {
    out.buttonCount = std::clamp(SDL_JoystickNumButtons(j), 0, int(PLAT_PAD_MAX_BUTTONS));
    out.axisCount = std::clamp(SDL_JoystickNumAxes(j), 0, int(PLAT_PAD_MAX_AXES));
    out.hatCount = std::clamp(SDL_JoystickNumHats(j), 0, int(PLAT_PAD_MAX_HATS));
    for (int b = 0; b < out.buttonCount; ++b) out.buttons[b] = SDL_JoystickGetButton(j, b) ? 1.0f : 0.0f;
    for (int a = 0; a < out.axisCount; ++a) out.axes[a] = Axis(SDL_JoystickGetAxis(j, a));
    // SDL's hat bits are the runtime's: 1 up, 2 right, 4 down, 8 left.
    for (int h = 0; h < out.hatCount; ++h) out.hats[h] = SDL_JoystickGetHat(j, h) & 15;
}

// Whether the folder holds any entry of its own.
bool HasEntries(const char* folder) {
    DIR* dir = opendir(folder);
    if (!dir) return false;
    bool any = false;
    while (const dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            any = true;
            break;
        }
    closedir(dir);
    return any;
}

}  // namespace

bool PlatGamepad_DevicesMayExist() {
    if (SDL_WasInit(SDL_INIT_JOYSTICK) != 0) return true;
    const char* named = std::getenv("SDL_JOYSTICK_DEVICE");
    if (named && *named) return true;
    // SDL finds joysticks among the input event nodes (watching /dev/input
    // for new ones) and raw HID devices.
    struct stat folder;
    if (stat("/dev/input", &folder) == 0) return true;
    return HasEntries("/sys/class/input") || HasEntries("/sys/class/hidraw");
}

bool PlatGamepad_Supported() {
    return Start();
}

int32_t PlatGamepad_Scan(PlatPadDevice* out, int32_t max) {
    // Starting the layer costs a few milliseconds (its mapping database, the
    // device enumeration); with nothing to find, the scan's answer is the
    // same without it.
    if (!g_layer.started) {
        const int64_t now = g_clock();
        if (g_asked && now - g_askedAt < kAskAgainMicros) return 0;
        g_asked = true;
        g_askedAt = now;
        ++g_questions;
        if (!PlatGamepad_DevicesMayExist()) return 0;
    }
    if (!Start()) return 0;
    SDL_JoystickUpdate();
    for (Open& device : g_open) device.seen = false;
    int32_t count = 0;
    int devices = SDL_NumJoysticks();
    for (int index = 0; index < devices && count < max; ++index) {
        Open* device = OpenIndex(index);
        if (!device) continue;
        device->seen = true;
        PlatPadDevice& pad = out[count++];
        pad = PlatPadDevice{};
        pad.id = device->id;
        SDL_JoystickGUID guid = SDL_JoystickGetGUID(device->joystick);
        std::memcpy(pad.guid, guid.data, sizeof pad.guid);
        const char* name = device->controller ? SDL_GameControllerName(device->controller)
                                              : SDL_JoystickName(device->joystick);
        std::strncpy(pad.name, name ? name : "", sizeof pad.name - 1);
        if (device->controller) ReadController(device->controller, pad);
        else ReadJoystick(device->joystick, pad);
    }
    // Devices that went away are closed so their handles do not pile up.
    for (Open& device : g_open)
        if (!device.seen) Close(device);
    std::erase_if(g_open, [](const Open& device) { return device.id < 0; });
    return count;
}

void PlatGamepad_SetVibration(int32_t id, float left, float right) {
    Open* device = Find(id);
    if (!device || !device->joystick) return;
    auto speed = [](float v) { return Uint16(std::clamp(v, 0.0f, 1.0f) * 65535.0f); };
    // Long enough to last to the next frame's renewal.
    SDL_JoystickRumble(device->joystick, speed(left), speed(right), 200);
}

void PlatGamepad_SetClock(int64_t (*nowMicros)()) {
    g_clock = nowMicros ? nowMicros : SteadyMicros;
    g_asked = false;
}

int64_t PlatGamepad_DeviceQuestions() {
    return g_questions;
}

void PlatGamepad_CloseAll() {
    for (Open& device : g_open) Close(device);
    g_open.clear();
    g_layer.Stop();
}
