/*
 * Gives scripts their gamepad functions. Builtins that take a slot index look it up through Pad or
 * ValuePad and get null when there is no such slot; queries then answer with a neutral value or a
 * fixed text, and setters do nothing. Button and axis codes are translated for the slot before the
 * pad is asked. Mapping builtins work either on one pad or on the shared database.
 * Gamepad_Register ties the script names to these functions, then fills the database and makes the
 * slots.
 */
#include "runtime/input/gamepad_builtins.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/input/gamepad.h"
#include "runtime/input/gamepad_backend.h"
#include "runtime/script/arg_getters.h"

namespace {

// Truth values of the query builtins reach scripts as the reals 1 and 0.
double Number(bool b) {
    return b ? 1.0 : 0.0;
}

// The slot index is the first argument of each builtin that uses this. Callers must test the
// pointer before they use it.
Gamepad* Pad(RValue* args) {
    return Gamepad_Slot(QVGetInt32(args, 0));
}

// The pad of a value builtin, after the missing-support warning.
Gamepad* ValuePad(RValue* args) {
    // Runs before the slot lookup, so the warning is logged even when the index is out of range.
    Gamepad_WarnMissing();
    return Pad(args);
}

// Translation depends on the slot as well as the code, so both arguments are read again here.
// Callers put this after their null test, so no code is translated for a slot that doesn't exist.
int32_t Button(RValue* args) {
    return Gamepad_TranslateButton(QVGetInt32(args, 0), QVGetInt32(args, 1));
}

BUILTIN_ROUTINE(F_GamepadIsSupported) {
    result = Number(g_GamepadServices.supported());
}
BUILTIN_ROUTINE(F_GamepadGetDeviceCount) {
    // Passes on the slot count without a look at which slots are connected: a script loops up to
    // it and asks gamepad_is_connected for each index.
    result = double(Gamepad_SlotCount());
}
BUILTIN_ROUTINE(F_GamepadIsConnected) {
    Gamepad* pad = Pad(args);
    // An index with no slot counts as not connected.
    result = Number(pad && pad->connected);
}
BUILTIN_ROUTINE(F_GamepadGetDescription) {
    Gamepad* pad = Pad(args);
    // Doesn't ask whether the pad is connected: the text is whatever the slot holds, or empty when
    // there is no slot.
    RValue_SetString(&result, pad ? pad->description.c_str() : "");
}
BUILTIN_ROUTINE(F_GamepadGetButtonThreshold) {
    Gamepad* pad = Pad(args);
    result = pad ? double(pad->buttonThreshold) : 0.0;
}
BUILTIN_ROUTINE(F_GamepadSetButtonThreshold) {
    Gamepad* pad = Pad(args);
    // Leaves before the value is read, so a bad index is ignored quietly even when the threshold
    // is bad too.
    if (!pad) return;
    double value = QVGetReal(args, 1);
    // Written as a negated range test so that NaN is refused as well: both comparisons are false
    // for it, and the negation makes the test true. 0 and 1 themselves are accepted, 1.5 is
    // reported and the old threshold stays.
    if (!(value >= 0 && value <= 1)) {
        Error_Report("Button threshold is outside the accepted range");
        return;
    }
    // Stored as a float, so a script that sets 0.1 reads back about 0.1000000015, which isn't
    // equal to its own 0.1.
    pad->buttonThreshold = float(value);
}
BUILTIN_ROUTINE(F_GamepadGetAxisDeadzone) {
    Gamepad* pad = Pad(args);
    result = pad ? double(pad->axisDeadzone) : 0.0;
}
BUILTIN_ROUTINE(F_GamepadSetAxisDeadzone) {
    Gamepad* pad = Pad(args);
    if (!pad) return;
    double value = QVGetReal(args, 1);
    // Same negated form as for the button threshold: NaN, -0.1 and 1.1 are reported and leave the
    // dead zone as it was.
    if (!(value >= 0 && value <= 1)) {
        Error_Report("Axis dead zone is outside the accepted range");
        return;
    }
    pad->axisDeadzone = float(value);
}
BUILTIN_ROUTINE(F_GamepadButtonCount) {
    Gamepad* pad = Pad(args);
    // An existing but disconnected slot answers 0, whatever count its record holds.
    result = pad && pad->connected ? double(pad->buttonCount) : 0.0;
}
BUILTIN_ROUTINE(F_GamepadAxisCount) {
    Gamepad* pad = Pad(args);
    result = pad && pad->connected ? double(pad->axisCount) : 0.0;
}
BUILTIN_ROUTINE(F_GamepadHatCount) {
    Gamepad* pad = Pad(args);
    result = pad && pad->connected ? double(pad->hatCount) : 0.0;
}
BUILTIN_ROUTINE(F_GamepadButtonCheck) {
    Gamepad* pad = ValuePad(args);
    // The && keeps the method call and the code translation from running on a null pad.
    result = Number(pad && pad->ButtonCheck(Button(args)));
}
BUILTIN_ROUTINE(F_GamepadButtonCheckPressed) {
    Gamepad* pad = ValuePad(args);
    result = Number(pad && pad->ButtonPressed(Button(args)));
}
BUILTIN_ROUTINE(F_GamepadButtonCheckReleased) {
    Gamepad* pad = ValuePad(args);
    result = Number(pad && pad->ButtonReleased(Button(args)));
}
BUILTIN_ROUTINE(F_GamepadButtonValue) {
    Gamepad* pad = ValuePad(args);
    // Gives the button's value as a number, where the check builtins above reduce the button to 1
    // or 0.
    result = pad ? double(pad->ButtonValue(Button(args))) : 0.0;
}
BUILTIN_ROUTINE(F_GamepadAxisValue) {
    Gamepad* pad = ValuePad(args);
    result = pad ? double(pad->AxisValue(Gamepad_TranslateAxis(QVGetInt32(args, 0), QVGetInt32(args, 1)))) : 0.0;
}
BUILTIN_ROUTINE(F_GamepadHatValue) {
    Gamepad* pad = ValuePad(args);
    int32_t hat = QVGetInt32(args, 1);
    // The range test guards the array index: with hatCount 1, hat 0 is read while -1 and 1 give 0.
    // It relies on hatCount never being larger than the number of entries in hats.
    result = pad && hat >= 0 && hat < pad->hatCount ? double(pad->hats[size_t(hat)]) : 0.0;
}
BUILTIN_ROUTINE(F_GamepadRemoveMapping) {
    if (Gamepad* pad = Pad(args)) pad->RemoveMapping();
}
BUILTIN_ROUTINE(F_GamepadTestMapping) {
    // Sets the mapping of this one pad; gamepad_add_hardware_mapping_from_string hands its line to
    // the shared database instead.
    if (Gamepad* pad = Pad(args)) pad->SetMappingFromString(QVGetString(args, 1));
}
BUILTIN_ROUTINE(F_GamepadGetMapping) {
    Gamepad* pad = Pad(args);
    std::string text;
    // Failures come back as ordinary text, so a script has to compare the answer with these two
    // strings before it treats it as a mapping.
    if (!pad) text = "device index out of range";
    else if (!pad->MappingString(&text)) text = "no mapping";
    RValue_SetString(&result, text.c_str());
}
BUILTIN_ROUTINE(F_GamepadGetGuid) {
    Gamepad* pad = Pad(args);
    // The null test has to come first, since the second test reads guidText through the pad.
    const char* text = !pad ? "device index out of range" : pad->guidText.empty() ? "none" : pad->guidText.c_str();
    RValue_SetString(&result, text);
}
BUILTIN_ROUTINE(F_GamepadSetVibration) {
    Gamepad* pad = ValuePad(args);
    if (pad) pad->SetVibration(QVGetFloat(args, 1), QVGetFloat(args, 2));
}
BUILTIN_ROUTINE(F_GamepadAddMappingFromString) {
    GamepadMapping_AddLine(QVGetString(args, 0));
}
BUILTIN_ROUTINE(F_GamepadAddMappingFromFile) {
    result = double(GamepadMapping_LoadFile(QVGetString(args, 0)));
}
BUILTIN_ROUTINE(F_GamepadGetHardwareMappings) {
    std::string text;
    // One mapping to a line, the last one ended by a newline too; an empty database gives an empty
    // string.
    for (const auto& mapping : GamepadMapping_Database()) text += GamepadMapping_ToString(*mapping) + "\n";
    RValue_SetString(&result, text.c_str());
}
BUILTIN_ROUTINE(F_GamepadSetColour) {
    // Both arguments are converted and then dropped, so the call has no effect on a pad's colour.
    Gamepad_WarnMissing();
    (void)QVGetInt32(args, 0);
    (void)QVGetInt32(args, 1);
}
// No pad on this platform has named options.
BUILTIN_ROUTINE(F_GamepadSetOption) {
    Gamepad_WarnMissing();
    // Set before anything can return, so a bad slot and a refused option both answer false.
    result = false;
    int32_t slot = QVGetInt32(args, 0);
    if (!Gamepad_Slot(slot)) return;
    // QVGetString is called just for a string argument; any other kind is logged as an empty name,
    // which keeps %s supplied with text.
    const char* name = args[1].kind == VALUE_STRING ? QVGetString(args, 1) : "";
    Debug_Printf("Failed to set option '%s' for gamepad %d.\n", name, slot);
}
BUILTIN_ROUTINE(F_GamepadGetOption) {
    Gamepad_WarnMissing();
    // Undefined is the answer on both paths below, with or without a slot.
    result.SetUndefined();
    int32_t slot = QVGetInt32(args, 0);
    if (!Gamepad_Slot(slot)) return;
    const char* name = args[1].kind == VALUE_STRING ? QVGetString(args, 1) : "";
    Debug_Printf("Could not get option '%s' for gamepad %d.\n", name, slot);
}

}  // namespace

// Order matters after the table: the database is emptied first, then filled, and the slots are
// made last.
void Gamepad_Register() {
    Code_Function_Add("gamepad_is_supported", F_GamepadIsSupported, 0, 1);
    Code_Function_Add("gamepad_get_device_count", F_GamepadGetDeviceCount, 0, 1);
    Code_Function_Add("gamepad_is_connected", F_GamepadIsConnected, 1, 1);
    Code_Function_Add("gamepad_get_description", F_GamepadGetDescription, 1, 1);
    Code_Function_Add("gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1, 1);
    Code_Function_Add("gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2, 1);
    Code_Function_Add("gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1, 1);
    Code_Function_Add("gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2, 1);
    Code_Function_Add("gamepad_button_count", F_GamepadButtonCount, 1, 1);
    Code_Function_Add("gamepad_button_check", F_GamepadButtonCheck, 2, 1);
    Code_Function_Add("gamepad_button_check_pressed", F_GamepadButtonCheckPressed, 2, 1);
    Code_Function_Add("gamepad_button_check_released", F_GamepadButtonCheckReleased, 2, 1);
    Code_Function_Add("gamepad_button_value", F_GamepadButtonValue, 2, 1);
    Code_Function_Add("gamepad_axis_count", F_GamepadAxisCount, 1, 1);
    Code_Function_Add("gamepad_axis_value", F_GamepadAxisValue, 2, 1);
    Code_Function_Add("gamepad_hat_value", F_GamepadHatValue, 2, 1);
    Code_Function_Add("gamepad_hat_count", F_GamepadHatCount, 1, 1);
    Code_Function_Add("gamepad_remove_mapping", F_GamepadRemoveMapping, 1, 1);
    Code_Function_Add("gamepad_test_mapping", F_GamepadTestMapping, 2, 1);
    Code_Function_Add("gamepad_get_mapping", F_GamepadGetMapping, 1, 1);
    Code_Function_Add("gamepad_get_guid", F_GamepadGetGuid, 1, 1);
    Code_Function_Add("gamepad_set_vibration", F_GamepadSetVibration, 3, 1);
    Code_Function_Add("gamepad_add_hardware_mapping_from_string", F_GamepadAddMappingFromString, 1, 1);
    Code_Function_Add("gamepad_add_hardware_mapping_from_file", F_GamepadAddMappingFromFile, 1, 1);
    Code_Function_Add("gamepad_get_hardware_mappings", F_GamepadGetHardwareMappings, 0, 1);
    // Both spellings lead to the same function.
    Code_Function_Add("gamepad_set_color", F_GamepadSetColour, 2, 1);
    Code_Function_Add("gamepad_set_colour", F_GamepadSetColour, 2, 1);
    Code_Function_Add("gamepad_set_option", F_GamepadSetOption, 3, 1);
    Code_Function_Add("gamepad_get_option", F_GamepadGetOption, 2, 1);

    // A run that registers again starts from the same database.
    GamepadMapping_ClearDatabase();
    // strlen leaves the closing zero out of the length handed over.
    GamepadMapping_LoadDatabase(g_GamepadBuiltinMappings, std::strlen(g_GamepadBuiltinMappings));
    // The returned value is not looked at, so start-up goes on whatever the load reports.
    GamepadMapping_LoadFile("gamecontrollerdb.txt");
    // getenv gives null when the variable isn't set, and then no line is added.
    if (const char* line = std::getenv("SDL_GAMECONTROLLERCONFIG")) GamepadMapping_AddLine(line);
    // The slots exist from the start, so a game's first events see them all.
    Gamepad_InitSlots();
}
