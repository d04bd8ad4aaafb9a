/*
 * Feeds the pad slots from the platform's devices. Each update scans the devices, frees the slots
 * whose device is gone, gives new devices a free slot and then reads each followed device into its
 * pad. The slot setup must run before the device table is used, since its initial zeros would
 * count as device ids. Controller slots come first and have a fixed layout; the pool slots after
 * them take the other devices, through a mapping when the pad has one. The translate functions
 * turn script codes into indices of these two layouts.
 */
#include "runtime/input/gamepad_backend.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gamepad.h"
#include "runtime/core/error_report.h"
#include "runtime/core/service_census.h"
#include "runtime/input/gamepad.h"

GamepadServices g_GamepadServices;
const bool g_gamepadServicesListed = (ServiceCensus_Add("GamepadServices", g_GamepadServices), true);

namespace {

constexpr int32_t kSlots = GAMEPAD_CONTROLLER_SLOTS + GAMEPAD_POOL_SLOTS;
constexpr int32_t kMappedButtons = 17, kMappedAxes = 4;

// The device each slot follows (-1: none).
int32_t g_device[kSlots];
// The strengths last sent for each slot, so that a change back to zero is noticed and sent.
float g_sentLeft[kSlots], g_sentRight[kSlots];

// Puts a fresh, unconnected pad in each slot; the pads that were there go without a "gamepad lost"
// event.
void InitSlots() {
    Gamepad_SetSlotCount(kSlots);
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        // The pool's records are as wide as any raw device may be.
        auto pad = slot < GAMEPAD_CONTROLLER_SLOTS ? std::make_unique<Gamepad>(16, 4)
                                                   : std::make_unique<Gamepad>(PLAT_PAD_MAX_BUTTONS, PLAT_PAD_MAX_AXES);
        Gamepad_SetSlot(slot, std::move(pad));
        g_device[slot] = -1;
        g_sentLeft[slot] = g_sentRight[slot] = 0;
    }
}

const PlatPadDevice* Device(const PlatPadDevice* devices, int32_t count, int32_t id) {
    for (int32_t i = 0; i < count; ++i)
        if (devices[i].id == id) return &devices[i];
    return nullptr;
}

bool Followed(int32_t id) {
    return std::find(g_device, g_device + kSlots, id) != g_device + kSlots;
}

// The pad object stays in its slot, so only the tie to the device is cut and the slot can be given
// out again.
void Lose(int32_t slot) {
    Gamepad* pad = Gamepad_Slot(slot);
    g_device[slot] = -1;
    pad->SetDescription("");
    pad->SetConnected(false);
}

// Leaves the pad unconnected: Read connects it later in the same update, once its first values are
// in, so the event is posted for a filled pad.
void Take(int32_t slot, const PlatPadDevice& device) {
    Gamepad* pad = Gamepad_Slot(slot);
    g_device[slot] = device.id;
    if (slot >= GAMEPAD_CONTROLLER_SLOTS) {
        pad->AssignGuid(device.guid);
        pad->SetDescription(pad->Mapping() ? pad->Mapping()->name.c_str() : device.name);
    } else {
        // Writes the same lower-case digits as AssignGuid but looks up no mapping, as controller
        // slots are read without one.
        pad->guidText.clear();
        for (int i = 0; i < 16; ++i) {
            static const char kHex[] = "0123456789abcdef";
            pad->guidText += kHex[device.guid[i] >> 4];
            pad->guidText += kHex[device.guid[i] & 15];
        }
        pad->SetDescription(device.name);
    }
}

// The standard inputs first, then the raw inputs no entry refers to.
void ApplyMapping(Gamepad& pad, const GamepadMapping& mapping, const PlatPadDevice& d) {
    static const int32_t kButtonInputs[kMappedButtons] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 28};
    static const int32_t kAxisInputs[kMappedAxes] = {16, 19, 22, 25};
    // Sized for a mapping that refers to no raw input, where all the raw values follow the
    // standard ones.
    float buttons[PLAT_PAD_MAX_BUTTONS + kMappedButtons], axes[PLAT_PAD_MAX_AXES + kMappedAxes];
    int32_t b = 0, a = 0;
    for (int32_t input : kButtonInputs)
        buttons[b++] = getMappedPadValueForMappingInput(mapping, input, d.axes, d.axisCount, d.buttons, d.buttonCount,
                                                        d.hats, d.hatCount);
    for (int32_t input : kAxisInputs)
        axes[a++] = getMappedPadValueForMappingInput(mapping, input, d.axes, d.axisCount, d.buttons, d.buttonCount,
                                                     d.hats, d.hatCount);
    bool usedButtons[PLAT_PAD_MAX_BUTTONS] = {}, usedAxes[PLAT_PAD_MAX_AXES] = {};
    GamepadMapping_UsedButtons(mapping, usedButtons, d.buttonCount);
    GamepadMapping_UsedAxes(mapping, usedAxes, d.axisCount);
    for (int32_t i = 0; i < d.buttonCount; ++i)
        if (!usedButtons[i]) buttons[b++] = d.buttons[i];
    for (int32_t i = 0; i < d.axisCount; ++i)
        if (!usedAxes[i]) axes[a++] = d.axes[i];
    // The standard inputs keep fixed indices and the spare ones follow: a device with 12 buttons,
    // 10 of them mapped, gives 17 + 2 = 19. Hats are read only through the mapping's entries, so
    // the pad itself gets none. The new size must be set before the push, which copies by the
    // counts.
    pad.ResizeWithHats(b, a, 0);
    pad.PushState(buttons, axes);
}

void Read(int32_t slot, const PlatPadDevice& device) {
    Gamepad& pad = *Gamepad_Slot(slot);
    if (slot < GAMEPAD_CONTROLLER_SLOTS) {
        pad.ResizeWithHats(16, 4, 0);
        pad.PushState(device.buttons, device.axes);
        // Sent on a change and again at each update while either side is above zero; after a stop,
        // zero is sent once and then nothing.
        if (pad.vibrationLeft != g_sentLeft[slot] || pad.vibrationRight != g_sentRight[slot] ||
            pad.vibrationLeft > 0 || pad.vibrationRight > 0) {
            g_GamepadServices.setVibration(device.id, pad.vibrationLeft, pad.vibrationRight);
            g_sentLeft[slot] = pad.vibrationLeft;
            g_sentRight[slot] = pad.vibrationRight;
        }
    } else if (const GamepadMapping* mapping = pad.Mapping()) {
        ApplyMapping(pad, *mapping, device);
    } else {
        pad.ResizeWithHats(device.buttonCount, device.axisCount, device.hatCount);
        pad.PushStateWithHats(device.buttons, device.axes, device.hats);
    }
    pad.SetConnected(true);
}

}  // namespace

void Gamepad_InitSlots() {
    InitSlots();
}

void Gamepad_Update() {
    if (Gamepad_SlotCount() != kSlots) InitSlots();
    static PlatPadDevice devices[kSlots * 2];
    int32_t count = g_GamepadServices.scan(devices, kSlots * 2);
    // Done before new devices are taken, so a slot freed here can be filled in the same update. It
    // also ensures that the reads at the end find a device for each slot still followed.
    for (int32_t slot = 0; slot < kSlots; ++slot)
        if (g_device[slot] >= 0 && !Device(devices, count, g_device[slot])) Lose(slot);
    for (int32_t i = 0; i < count; ++i) {
        const PlatPadDevice& device = devices[i];
        if (Followed(device.id)) continue;
        int32_t first = device.controller ? 0 : GAMEPAD_CONTROLLER_SLOTS;
        int32_t last = device.controller ? GAMEPAD_CONTROLLER_SLOTS : kSlots;
        // Only the first free slot of the device's own range is taken. When there is none, the
        // device is left out and tried again at the next update.
        for (int32_t slot = first; slot < last; ++slot)
            if (g_device[slot] < 0) {
                Take(slot, device);
                break;
            }
    }
    for (int32_t slot = 0; slot < kSlots; ++slot)
        if (g_device[slot] >= 0) Read(slot, *Device(devices, count, g_device[slot]));
}

void Gamepad_WarnMissing() {
    static bool warned = false;
    // Support is asked for again at each call until it is found lacking once; after that the
    // answer is not needed.
    if (warned || g_GamepadServices.supported()) return;
    warned = true;
    Debug_Printf("!!!!! %s not found. Gamepad support disabled\n", "joystick support");
}

// The pads are destroyed without "gamepad lost" events. With no slots left, a later update sees
// the wrong count and builds them anew.
void Gamepad_Shutdown() {
    for (int32_t slot = 0; slot < kSlots; ++slot) g_device[slot] = -1;
    Gamepad_SetSlotCount(0);
    g_GamepadServices.closeAll();
}

// Codes below 32768 are already indices. Code 32769 gives button 12 on a controller slot but
// button 0 in the pool, where mapped pads keep the standard order. Outside 32769 to 32784 a
// controller slot falls back to button 0, and the pool returns the code unchanged.
int32_t Gamepad_TranslateButton(int32_t slot, int32_t code) {
    if (code < 32768) return code;
    // The standard codes' buttons on a controller slot's layout.
    static const int32_t kController[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
    if (slot < GAMEPAD_CONTROLLER_SLOTS) return code >= 32769 && code <= 32784 ? kController[code - 32769] : 0;
    return code >= 32769 && code <= 32784 ? code - 32769 : code;
}

// Follows the same scheme for codes 32785 to 32788. Code 32786 gives 0x8001 on a controller slot,
// which AxisValue reads as axis 1 negated, and plain axis 1 in the pool.
int32_t Gamepad_TranslateAxis(int32_t slot, int32_t code) {
    if (code < 32768) return code;
    if (slot < GAMEPAD_CONTROLLER_SLOTS) {
        // Up is positive on the layout; scripts read down as positive.
        static const int32_t kController[4] = {0, 0x8001, 2, 0x8003};
        return code >= 32785 && code <= 32788 ? kController[code - 32785] : 0;
    }
    return code >= 32785 && code <= 32788 ? code - 32785 : code;
}
