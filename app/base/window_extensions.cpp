// The application's wrappers of the window-command and window-close
// extensions, and the sample object that asks before a close.
//
// A window-command wrapper packs its arguments into one shared grow buffer
// (alignment 1, little-endian, from offset 0) and hands the raw function the
// buffer's address and the record's full size, a constant of each wrapper,
// even where it wrote fewer bytes: the raw function reads what it needs of
// that many. The buffer is made by the first call at exactly that call's
// size and only ever grows, so bytes past a shorter record are whatever an
// earlier call left there. The wrappers return the raw function's result
// unchanged; an extension that is not there answers 0.
#include "app/base/app_event.h"
#include "app/base/argument_buffers.h"
#include "app/compiled_code.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/stack_trace.h"

namespace {

// Buffer data types of the record's fields.
enum class Field : int { S32 = 6, Bool = 10, U64 = 12 };

// The starting text of the close question. Both the initialize script and the sample object's
// Create event store it in the global message, where ex_patch_window_close_set_message can replace
// it.
constexpr const char* kCloseQuestion = "Are you sure you want to quit? You may lose any unsaved progress!";

// Appends one field at the buffer's current position, which then moves on by the field's width.
// There is no offset to pass, so callers must write the fields in record order. The builtin's
// result is dropped, so a write that failed would not show here.
void Write(CInstance* self, CInstance* other, const RValue& buffer, Field type, const RValue& value) {
    Rh_Call(self, other, g_fn_buffer_write, {buffer, RValue(double(type)), value});
}

// The record starts with the main window's handle as a 64-bit integer.
void WriteHandle(CInstance* self, CInstance* other, const RValue& buffer) {
    // The handle fills bytes 0 to 7, so the field written next starts at offset 8. It must be the
    // first write after Prepare.
    Write(self, other, buffer, Field::U64, Rh_Call(self, other, g_fn_int64, {Rh_Call(self, other, g_fn_window_handle)}));
}

// Call this last, once the record is written. The buffer's address is asked for anew on each call
// and not kept, because a later Prepare may grow the buffer and an older address could then be
// stale.
RValue CallRaw(CInstance* self, CInstance* other, const char* raw, const RValue& buffer, double size) {
    return Rh_CallExtension(self, other, raw, {Rh_Call(self, other, g_fn_buffer_get_address, {buffer}), RValue(size)});
}

// Every window-command wrapper starts here, before its first write. The size is that of the whole
// record, not of the fields this call will write.
RValue Prepare(CInstance* self, CInstance* other, double size) {
    RValue ignored, bytes(size);
    RValue* args[1] = {&bytes};
    // The script returns a reference to the result it was given, which here is the local
    // `ignored`. Prepare must therefore go on returning by value: the copy is made before the
    // local goes away.
    return kxl_Script_window_command_hook_prepare_buffer(self, other, ignored, 1, args);
}

// The wrappers of a handle and one field taken from the first argument.
RValue& HandleAndField(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args, const char* raw,
                       double size, Field field) {
    // The size has to be 8 for the handle plus the field's width: 12 with an S32 (8 + 4), 9 with a
    // Bool (8 + 1). A missing first argument is written as undefined, not refused.
    RValue buffer = Prepare(self, other, size);
    WriteHandle(self, other, buffer);
    Write(self, other, buffer, field, Rh_Argument(argc, args, 0));
    result = CallRaw(self, other, raw, buffer, size);
    return result;
}

// The wrappers of the handle alone.
RValue& HandleOnly(CInstance* self, CInstance* other, RValue& result, const char* raw, double size) {
    // For records of 8 bytes, which the handle fills completely, so no byte of an earlier call is
    // within the size passed on.
    RValue buffer = Prepare(self, other, size);
    WriteHandle(self, other, buffer);
    result = CallRaw(self, other, raw, buffer, size);
    return result;
}

}  // namespace

// Takes the wanted size in bytes as its argument and returns the shared buffer. Prepare calls it
// directly, so script callers and the wrappers below work on the same buffer variable.
RValue& kxl_Script_window_command_hook_prepare_buffer(CInstance* self, CInstance* other, RValue& result, int argc,
                                                      RValue** args) {
    StackTraceFrame frame("kxl_Script_window_command_hook_prepare_buffer", 0);
    result = App_PrepareArgumentBuffer(self, other, g_var___window_command_hook_buffer, Rh_Argument(argc, args, 0));
    return result;
}

RValue& kxl_Script_window_command_hook(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_window_command_hook", 0);
    return HandleAndField(self, other, result, argc, args, "window_command_hook_raw", 12, Field::S32);
}

RValue& kxl_Script_window_command_unhook(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_window_command_unhook", 0);
    return HandleAndField(self, other, result, argc, args, "window_command_unhook_raw", 12, Field::S32);
}

RValue& kxl_Script_window_command_check(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_window_command_check", 0);
    // The one command record without a handle: the 4 bytes of the argument stand at offset 0,
    // where the other command records have the handle's first half. The write must therefore not
    // be preceded by WriteHandle.
    RValue buffer = Prepare(self, other, 4);
    Write(self, other, buffer, Field::S32, Rh_Argument(argc, args, 0));
    result = CallRaw(self, other, "window_command_check_raw", buffer, 4);
    return result;
}

RValue& kxl_Script_window_command_run(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_window_command_run", 0);
    // 17 is 8 for the handle, 4 for the command, 1 for the flag and 4 for the parameter.
    RValue buffer = Prepare(self, other, 17);
    WriteHandle(self, other, buffer);
    Write(self, other, buffer, Field::S32, Rh_Argument(argc, args, 0));
    // The count decides, not the value: a second argument passed as undefined still sets the flag.
    // With one argument the writes stop after 13 bytes, and bytes 13 to 16 keep older content
    // although the size stays 17. The false flag at offset 12 is what marks them as not given.
    const bool withParameter = argc >= 2;
    Write(self, other, buffer, Field::Bool, RValue(withParameter));
    if (withParameter) Write(self, other, buffer, Field::S32, Rh_Argument(argc, args, 1));
    result = CallRaw(self, other, "window_command_run_raw", buffer, 17);
    return result;
}

RValue& kxl_Script_window_command_get_active(CInstance* self, CInstance* other, RValue& result, int argc,
                                             RValue** args) {
    StackTraceFrame frame("kxl_Script_window_command_get_active", 0);
    return HandleAndField(self, other, result, argc, args, "window_command_get_active_raw", 12, Field::S32);
}

RValue& kxl_Script_window_command_set_active(CInstance* self, CInstance* other, RValue& result, int argc,
                                             RValue** args) {
    StackTraceFrame frame("kxl_Script_window_command_set_active", 0);
    // 13 is 8 for the handle, 4 for the command at offset 8 and 1 for the flag at offset 12. Here
    // the flag is the caller's own second argument, unlike in window_command_run, where it tells
    // whether a parameter follows.
    RValue buffer = Prepare(self, other, 13);
    WriteHandle(self, other, buffer);
    Write(self, other, buffer, Field::S32, Rh_Argument(argc, args, 0));
    Write(self, other, buffer, Field::Bool, Rh_Argument(argc, args, 1));
    result = CallRaw(self, other, "window_command_set_active_raw", buffer, 13);
    return result;
}

RValue& kxl_Script_window_get_background_redraw(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_window_get_background_redraw", 0);
    // Nothing is written: the raw function sees what an earlier call left at offset 0.
    RValue buffer = Prepare(self, other, 1);
    result = CallRaw(self, other, "window_get_background_redraw_raw", buffer, 1);
    return result;
}

RValue& kxl_Script_window_set_background_redraw(CInstance* self, CInstance* other, RValue& result, int argc,
                                                RValue** args) {
    StackTraceFrame frame("kxl_Script_window_set_background_redraw", 0);
    return HandleAndField(self, other, result, argc, args, "window_set_background_redraw_raw", 9, Field::Bool);
}

RValue& kxl_Script_window_get_topmost(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_window_get_topmost", 0);
    return HandleOnly(self, other, result, "window_get_topmost_raw", 8);
}

RValue& kxl_Script_window_set_topmost(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_window_set_topmost", 0);
    return HandleAndField(self, other, result, argc, args, "window_set_topmost_raw", 9, Field::Bool);
}

RValue& kxl_Script_window_get_taskbar_button_visible(CInstance* self, CInstance* other, RValue& result, int,
                                                     RValue**) {
    StackTraceFrame frame("kxl_Script_window_get_taskbar_button_visible", 0);
    return HandleOnly(self, other, result, "window_get_taskbar_button_visible_raw", 8);
}

RValue& kxl_Script_window_set_taskbar_button_visible(CInstance* self, CInstance* other, RValue& result, int argc,
                                                     RValue** args) {
    StackTraceFrame frame("kxl_Script_window_set_taskbar_button_visible", 0);
    return HandleAndField(self, other, result, argc, args, "window_set_taskbar_button_visible_raw", 9, Field::Bool);
}

RValue& kxl_Script_window_set_visible_w(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_window_set_visible_w", 0);
    return HandleAndField(self, other, result, argc, args, "window_set_visible_w_raw", 9, Field::Bool);
}

RValue& kxl_Script_ex_patch_window_close_initialize(CInstance* self, CInstance* other, RValue& result, int,
                                                    RValue**) {
    StackTraceFrame frame("kxl_Script_ex_patch_window_close_initialize", 0);
    // The close functions do not use the shared buffer: the handle goes to the extension as a
    // plain argument.
    Rh_CallExtension(self, other, "ex_patch_window_close_initialize_n", {Rh_Call(self, other, g_fn_window_handle)});
    // This replaces whatever message is set, so a custom one has to be set after initializing.
    Rh_SetGlobal(g_var__ex_patch_window_close_message, Rh_Text(kCloseQuestion));
    result = RValue(1);
    return result;
}

RValue& kxl_Script_ex_patch_window_close_capture(CInstance* self, CInstance* other, RValue& result, int argc,
                                                 RValue** args) {
    StackTraceFrame frame("kxl_Script_ex_patch_window_close_capture", 0);
    Rh_CallExtension(self, other, "ex_patch_window_close_capture_n", {Rh_Argument(argc, args, 0)});
    // The answer is 1 whatever the extension returned, so a caller cannot tell from it whether the
    // capture took effect.
    result = RValue(1);
    return result;
}

RValue& kxl_Script_ex_patch_window_close_event(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_ex_patch_window_close_event", 0);
    // Unlike its neighbours, this passes the extension's own answer on. The sample's Step event
    // polls it and reads it as a truth value.
    result = Rh_CallExtension(self, other, "ex_patch_window_close_event_n");
    return result;
}

RValue& kxl_Script_ex_patch_window_close_set_message(CInstance*, CInstance*, RValue& result, int argc,
                                                     RValue** args) {
    StackTraceFrame frame("kxl_Script_ex_patch_window_close_set_message", 0);
    // Any value is stored as it comes. Called without an argument, this sets the message to
    // undefined and does not bring back the default question.
    Rh_SetGlobal(g_var__ex_patch_window_close_message, Rh_Argument(argc, args, 0));
    result.SetUndefined();
    return result;
}

RValue& kxl_Script_ex_patch_window_close_get_message(CInstance*, CInstance*, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_ex_patch_window_close_get_message", 0);
    result = Rh_GetGlobal(g_var__ex_patch_window_close_message);
    return result;
}

// The message is stored before the capture is turned on, so the Step event has a text to ask with
// from the first close it sees.
APP_EVENT(kxl_Object_obj_sample_ex_patch_windowclose_Create_0) {
    Rh_SetGlobal(g_var__ex_patch_window_close_message, Rh_Text(kCloseQuestion));
    Rh_Script(self, other, kxl_Script_ex_patch_window_close_capture, {RValue(true)});
}

APP_EVENT(kxl_Object_obj_sample_ex_patch_windowclose_Step_0) {
    // Key 27 ends the game without a question. The call does not leave the event, so the close
    // check below still runs in the same step.
    if (Rh_True(Rh_Call(self, other, g_fn_keyboard_check_pressed, {RValue(27)}))) Rh_Call(self, other, g_fn_game_end);
    // The order of the two conditions matters: the question is asked only in a step where the
    // close event reads as true. Swapped, it would come up in every step. A "no" changes nothing
    // here, and the next step polls again.
    if (Rh_True(Rh_Script(self, other, kxl_Script_ex_patch_window_close_event)) &&
        Rh_True(Rh_Call(self, other, g_fn_show_question, {Rh_GetGlobal(g_var__ex_patch_window_close_message)})))
        Rh_Call(self, other, g_fn_game_end);
}
