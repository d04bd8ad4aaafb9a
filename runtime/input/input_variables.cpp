/*
 * Gives scripts the keyboard state and device 0's mouse state as named variables. Getters fetch
 * the current value through the IO accessors or the window and store it in the result; setters
 * round or type-test the script's value before passing it on. Setters return true even when they
 * drop a value, so an unusable assignment is ignored quietly. InputVariables_Bind hands the whole
 * table of names and functions to the variable system in one call.
 */
#include "runtime/input/input_variables.h"

#include "runtime/core/value.h"
#include "runtime/input/io_state.h"
#include "runtime/script/builtin_results.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/window/window_services.h"

namespace {

constexpr auto Number = BuiltinResult_Number;

bool IsString(const RValue* value) {
    return (value->kind & KIND_MASK) == VALUE_STRING;
}

int32_t Rounded(RValue* value) {
    return BuiltinVariable_RoundInt(value);
}

bool GV_MouseX(CInstance*, int, RValue* result) { return Number(result, Window_ViewsMouseGetX(0)); }
bool GV_MouseY(CInstance*, int, RValue* result) { return Number(result, Window_ViewsMouseGetY(0)); }

// Buttons outside 1..5 and keys outside 0..255 are not written.
bool GV_MouseButton(CInstance*, int, RValue* result) { return Number(result, IO_GetMouseButton(0)); }
bool SV_MouseButton(CInstance*, int, RValue* value) {
    int32_t button = Rounded(value);
    // Zero is outside the range too, so assigning 0 keeps the old button. An accepted button goes
    // into the frame copy alone and lasts until the next merge.
    if (button >= 1 && button <= 5) IO_SetMouseButton(button, 0);
    return true;
}
bool GV_MouseLastbutton(CInstance*, int, RValue* result) { return Number(result, IO_GetMouseLastButton(0)); }
bool SV_MouseLastbutton(CInstance*, int, RValue* value) {
    int32_t button = Rounded(value);
    if (button >= 1 && button <= 5) IO_SetMouseLastButton(button, 0);
    return true;
}
bool GV_KeyboardKey(CInstance*, int, RValue* result) { return Number(result, IO_GetCurrentKey()); }
bool SV_KeyboardKey(CInstance*, int, RValue* value) {
    int32_t key = Rounded(value);
    // Unlike the buttons, 0 is accepted here, so a script can clear the current key.
    if (key >= 0 && key < 256) IO_SetCurrentKey(key);
    return true;
}
bool GV_KeyboardLastkey(CInstance*, int, RValue* result) { return Number(result, IO_GetLastKey()); }
bool SV_KeyboardLastkey(CInstance*, int, RValue* value) {
    // The number is stored without a range test, and the call also zeroes the pending current key.
    IO_SetLastKey(Rounded(value));
    return true;
}

// The character code as UTF-8 (at most four bytes).
bool GV_KeyboardLastchar(CInstance*, int, RValue* result) {
    uint32_t code = (uint32_t)IO_GetLastChar();
    // Zero-filled with room for four bytes and a terminator, so every branch leaves a terminated
    // string.
    char text[5] = {};
    if (code < 0x80) {
        text[0] = (char)code;
    } else if (code < 0x800) {
        // Code 0xE9 becomes 0xC3 0xA9: the top bits go into the lead byte, the low six into the
        // second.
        text[0] = (char)(0xC0 | (code >> 6));
        text[1] = (char)(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text[0] = (char)(0xE0 | (code >> 12));
        text[1] = (char)(0x80 | ((code >> 6) & 0x3F));
        text[2] = (char)(0x80 | (code & 0x3F));
    } else {
        text[0] = (char)(0xF0 | ((code >> 18) & 0x07));
        text[1] = (char)(0x80 | ((code >> 12) & 0x3F));
        text[2] = (char)(0x80 | ((code >> 6) & 0x3F));
        text[3] = (char)(0x80 | (code & 0x3F));
    }
    RValue_SetString(result, text);
    return true;
}
// The first byte of a string becomes the character; anything else is dropped.
bool SV_KeyboardLastchar(CInstance*, int, RValue* value) {
    const char* text = IsString(value) ? value->CStrOrNull() : nullptr;
    if (text) IO_SetLastChar((int32_t)(int8_t)text[0]);
    return true;
}
bool GV_KeyboardString(CInstance*, int, RValue* result) {
    const char* text = IO_GetKeyboardString();
    RValue_SetString(result, text ? text : "");
    return true;
}
// A value that is not a string empties the text.
bool SV_KeyboardString(CInstance*, int, RValue* value) {
    // The null passed for a non-string is what IO_SetKeyboardString takes as empty text.
    IO_SetKeyboardString(IsString(value) ? value->CStrOrNull() : nullptr);
    return true;
}

// mouse_x and mouse_y carry no setter, because each read works them out afresh from the window's
// mouse.
const BuiltinVariableBinding kInputVariables[] = {
    {"mouse_x", GV_MouseX, nullptr},
    {"mouse_y", GV_MouseY, nullptr},
    {"mouse_button", GV_MouseButton, SV_MouseButton},
    {"mouse_lastbutton", GV_MouseLastbutton, SV_MouseLastbutton},
    {"keyboard_key", GV_KeyboardKey, SV_KeyboardKey},
    {"keyboard_lastkey", GV_KeyboardLastkey, SV_KeyboardLastkey},
    {"keyboard_lastchar", GV_KeyboardLastchar, SV_KeyboardLastchar},
    {"keyboard_string", GV_KeyboardString, SV_KeyboardString},
};

}  // namespace

void InputVariables_Bind() {
    Variable_BuiltIn_Bind(kInputVariables);
}
