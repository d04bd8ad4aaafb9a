// The platform module: the builtins whose answers depend on the machine the
// runtime runs on, registered in the module's order (builtin indices follow
// from it), and its read-only variables.
#include "runtime/platform/platform_builtins.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/window.h"
#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/mutex.h"
#include "runtime/core/support.h"
#include "runtime/core/timing.h"
#include "runtime/core/value.h"
#include "runtime/data/game_image.h"
#include "runtime/draw/room_renderer.h"
#include "runtime/draw/surfaces.h"
#include "runtime/input/input_builtins.h"
#include "runtime/input/input_playback.h"
#include "runtime/input/io_state.h"
#include "runtime/input/pause_event.h"
#include "runtime/input/virtual_keys.h"
#include "runtime/io/async_request.h"
#include "runtime/io/load_save.h"
#include "runtime/lib/ds.h"
#include "runtime/platform/gui_size.h"
#include "runtime/platform/os_services.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_modules.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_results.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/window/game_window.h"
#include "runtime/window/window_services.h"

namespace {

// Turns a null text into the empty string, so the builtins below can pass on a service's pointer
// without a test of their own.
void SetString(RValue& result, const char* text) {
    RValue_SetString(&result, text ? text : "");
}

// ---- virtual keys ----

VirtualKey* KeyOfHandle(RValue* args) {
    // Scripts hold the slot number plus one, which leaves 0 free as "no key". Handle 1 is slot 0;
    // handle 0 becomes slot -1 and fails the range test before IO_VirtualKeyAt is asked.
    int32_t slot = QVGetInt32(args, 0) - 1;
    VirtualKey* key = slot >= 0 && slot < IO_VIRTUAL_KEY_SLOTS ? IO_VirtualKeyAt(slot) : nullptr;
    // Reached for a handle out of range and for a slot without a key. The caller still gets the
    // null and has to skip its work.
    if (!key) Error_Report("Illegal virtual key handle");
    return key;
}

BUILTIN_ROUTINE(F_VirtualKeyAdd) {
    result = double(IO_VirtualKeyAdd(QVGetInt32(args, 0), QVGetInt32(args, 1), QVGetInt32(args, 2),
                                     QVGetInt32(args, 3), QVGetInt32(args, 4)));
}
BUILTIN_ROUTINE(F_VirtualKeyDelete) {
    // The handle is checked first, then turned into a slot again, because the delete call takes
    // the slot and not the key: handle 3 deletes slot 2.
    if (KeyOfHandle(args)) IO_VirtualKeyDelete(QVGetInt32(args, 0) - 1);
}
BUILTIN_ROUTINE(F_VirtualKeyShow) {
    // Sets the bit of value 2 and keeps the others, so flags 5 become 7. The cast is there because
    // the "or" is computed as int.
    if (VirtualKey* key = KeyOfHandle(args)) key->flags = int16_t(key->flags | 2);
}
BUILTIN_ROUTINE(F_VirtualKeyHide) {
    // Clears the same bit that showing sets: flags 7 become 5, and hiding a hidden key changes
    // nothing.
    if (VirtualKey* key = KeyOfHandle(args)) key->flags = int16_t(key->flags & ~2);
}

// ---- cloud and analytics: nothing is sent ----

int32_t NextRequestId() {
    // Held until the function returns, so the shared counter is copied out under the lock. The
    // counter is read here and not advanced.
    MutexScope lock(Http_Mutex());
    return AsyncRequestNextId;
}

bool CloudArgumentsOk(int argc, RValue* args) {
    // Tested before the kinds below, which read args[0] and args[1]. When this function returns
    // false the error is already reported, and both callers leave result untouched.
    if (argc != 2) {
        Error_Report("Illegal argument count");
        return false;
    }
    if (args[0].kind != VALUE_STRING && args[1].kind != VALUE_STRING) {
        Error_Report("Illegal argument type");
        return false;
    }
    return true;
}

BUILTIN_ROUTINE(F_CloudFileSave) {
    if (!CloudArgumentsOk(argc, args)) return;
    const char* name = QVGetString(args, 0);
    int64_t size = 0;
    // The save area's copy wins over the one shipped with the game. The whole file is read only to
    // find out whether it can be; its contents and size are not used.
    char* memory = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &size)
                                                 : LoadSave_ReadBundleFile(name, &size);
    if (!memory) {
        Debug_Printf("ERROR!!! :: Failed to open file: %s\n", name);
        result = 0.0;
        return;
    }
    // The loaded buffer belongs to the caller, so it is released here, on the one path where it is
    // not null.
    MemoryManager::Free(memory);
    result = double(NextRequestId());
}
BUILTIN_ROUTINE(F_CloudStringSave) {
    if (CloudArgumentsOk(argc, args)) result = double(NextRequestId());
}
BUILTIN_ROUTINE(F_CloudSynchronise) {
    result = double(NextRequestId());
}

BUILTIN_ROUTINE(F_AnalyticsEvent) {
    QVGetString(args, 0);
}
BUILTIN_ROUTINE(F_AnalyticsEventExt) {
    // Argument 0 is the event name, so the pairs start at 1 and go in steps of two. With argc 4
    // the pair 1 and 2 passes, then index 3 has no partner and is reported; with argc 1 the loop
    // does not run.
    for (int i = 1; i < argc; i += 2) {
        // The bound is tested first, so args[i + 1] is not read past the last argument. A boolean
        // counts as a number here.
        bool pair = i + 1 < argc && args[i].kind == VALUE_STRING &&
                    (args[i + 1].kind == VALUE_NUMBER || args[i + 1].kind == VALUE_INT32 ||
                     args[i + 1].kind == VALUE_INT64 || args[i + 1].kind == VALUE_BOOL);
        if (!pair) {
            Error_Report("malformed analytics parameter must be string, number pair");
            return;
        }
    }
}

// ---- URLs ----

BUILTIN_ROUTINE(F_UrlOpen) {
    // The answer for each early return below. Where the opener is reached, OpenURL's answer
    // replaces it: 0 when it started, 1 otherwise.
    result = 0.0;
    if (argc < 1) {
        Error_Report("Illegal argument count");
        return;
    }
    if (args[0].kind != VALUE_STRING) {
        Error_Report("Illegal argument type");
        return;
    }
    const char* text = args[0].CStrOrEmpty();
    // Classifies the text as the script gave it, before any normalising. The further arguments of
    // the _ext and _full names are not read.
    switch (Url_Classify(text)) {
        case UrlTarget::File: {
            // Only a file the sandbox resolves is ever handed on: the save
            // area's copy first, then the program folder's.
            std::string path;
            if (LoadSave_SaveFileExists(text))
                path = LoadSave_SavePath(text);
            else if (LoadSave_BundleFileExists(text))
                path = LoadSave_ReadPath(text);
            else {
                // An address typed without its scheme also counts as a file and ends up here when
                // no such file exists, which is why the message speaks of the protocol.
                Error_Report(
                    "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or "
                    "included file.");
                return;
            }
            if (path.empty()) return;
            // A file URI needs an absolute path, so the path is made full first and encoded after;
            // a space in a file name becomes %20.
            result = OpenURL(Url_FileUri(LoadSave_FullPath(path.c_str())).c_str());
            return;
        }
        case UrlTarget::Unsupported:
            Error_Report("Requested URI protocol is not supported.");
            return;
        case UrlTarget::Address:
            // Repairs the slashes before the opener sees the text: a doubled slash inside the path
            // becomes one, while the two after the scheme's colon stay.
            result = OpenURL(Url_Normalise(text).c_str());
            return;
    }
}

BUILTIN_ROUTINE(F_UrlGetDomain) {
    SetString(result, "localhost");
}

// ---- timer, device and system ----

BUILTIN_ROUTINE(F_GetTimer) {
    result = double(Timing_Now());
}
BUILTIN_ROUTINE(F_MinusOne) {
    result = -1.0;
}
BUILTIN_ROUTINE(F_Zero) {
    result = 0.0;
}
BUILTIN_ROUTINE(F_One) {
    result = 1.0;
}
BUILTIN_ROUTINE(F_GetConfig) {
    // A game without a named configuration reports "Default", so scripts do not get an empty text.
    SetString(result, g_ConfigName.empty() ? "Default" : g_ConfigName.c_str());
}
BUILTIN_ROUTINE(F_OsGetInfo) {
    Ds_SetReference(&result, DS_KIND_MAP, OsInfo_CreateMap());
}
BUILTIN_ROUTINE(F_OsGetLanguage) {
    SetString(result, Os_GetLanguage());
}
BUILTIN_ROUTINE(F_OsGetRegion) {
    SetString(result, Os_GetRegion());
}
BUILTIN_ROUTINE(F_DpiX) {
    result = Display_GetDpiX();
}
BUILTIN_ROUTINE(F_DpiY) {
    result = Display_GetDpiY();
}
BUILTIN_ROUTINE(F_OsIsNetworkConnected) {
    // May be left out, in which case it counts as 1. It is checked to lie in 0 to 3 but does not
    // change how the connection is tested.
    int32_t attempt = argc >= 1 ? QVGetInt32(args, 0) : 1;
    if (attempt < 0 || attempt > 3) {
        result = false;
        Error_Report("os_is_network_connected called with unsupported attempt_connection parameter (%d)\n", attempt);
        return;
    }
    result = Net_IsConnected();
}
BUILTIN_ROUTINE(F_OsPowersaveEnable) {
    QVGetBool(args, 0);
}
BUILTIN_ROUTINE(F_OsIsPaused) {
    result = PauseEvent_IsRegistered() ? 1.0 : 0.0;
}
BUILTIN_ROUTINE(F_WindowHasFocus) {
    // The window handle is tested first, so without a window the answer is 0 and the platform is
    // not asked.
    result = g_hWnd != 0 && PlatWindow_HasFocus(g_hWnd) ? 1.0 : 0.0;
}
BUILTIN_ROUTINE(F_ReleaseMode) {
    // The sense is reversed: release mode 1 turns checked mode off, and 0 turns it on.
    Builtin_SetCheckedMode(QVGetReal(args, 0) < 0.5);
}
BUILTIN_ROUTINE(F_EmptyString) {
    SetString(result, "");
}

// ---- GUI size ----

BUILTIN_ROUTINE(F_SetGuiSize) {
    GuiSize_Set(QVGetInt32(args, 0), QVGetInt32(args, 1));
    result = 0.0;
}
BUILTIN_ROUTINE(F_SetGuiMaximise) {
    // Arguments not given stay 0, and the count goes along so that a missing value can be told
    // from a 0. The builtin is registered for any number of arguments, so the limit of four keeps
    // a fifth from being written past the array.
    double values[4] = {};
    int count = argc < 4 ? argc : 4;
    for (int i = 0; i < count; ++i) values[i] = QVGetReal(args, i);
    GuiSize_SetMaximise(count, values);
}
BUILTIN_ROUTINE(F_GuiWidth) {
    result = double(GuiSize_Width());
}
BUILTIN_ROUTINE(F_GuiHeight) {
    result = double(GuiSize_Height());
}

// ---- mouse devices ----

bool DeviceInRange(int32_t device) {
    return device >= 0 && device < IO_DEVICES;
}
int32_t DeviceWindowX(int32_t device) {
    if (!DeviceInRange(device)) return 0;
    // Device 0 is the mouse and has its own fields in the frame's input state; the other devices
    // are read from the array.
    return device == 0 ? g_IOFrame.mouseX : g_IOFrame.deviceX[device];
}
int32_t DeviceWindowY(int32_t device) {
    if (!DeviceInRange(device)) return 0;
    return device == 0 ? g_IOFrame.mouseY : g_IOFrame.deviceY[device];
}

BUILTIN_ROUTINE(F_DeviceMouseCheckButton) {
    // The script passes the device first and the button second, while the mouse function takes
    // them the other way round.
    Mouse_CheckButton(result, QVGetInt32(args, 1), QVGetInt32(args, 0));
}
BUILTIN_ROUTINE(F_DeviceMouseCheckButtonPressed) {
    Mouse_CheckButtonPressed(result, QVGetInt32(args, 1), QVGetInt32(args, 0));
}
BUILTIN_ROUTINE(F_DeviceMouseCheckButtonReleased) {
    Mouse_CheckButtonReleased(result, QVGetInt32(args, 1), QVGetInt32(args, 0));
}
BUILTIN_ROUTINE(F_DeviceMouseX) {
    result = double(Window_ViewsMouseGetX(QVGetInt32(args, 0)));
}
BUILTIN_ROUTINE(F_DeviceMouseY) {
    result = double(Window_ViewsMouseGetY(QVGetInt32(args, 0)));
}
BUILTIN_ROUTINE(F_DeviceMouseRawX) {
    result = double(DeviceWindowX(QVGetInt32(args, 0)));
}
BUILTIN_ROUTINE(F_DeviceMouseRawY) {
    result = double(DeviceWindowY(QVGetInt32(args, 0)));
}
void DeviceToGui(RValue& result, RValue* args, bool vertical) {
    int32_t device = QVGetInt32(args, 0);
    // A device out of range leaves result as it was, unlike the raw position builtins, which
    // answer 0.
    if (!DeviceInRange(device)) return;
    float m[16];
    GuiSize_WindowToGuiMatrix(m);
    float x = float(DeviceWindowX(device)), y = float(DeviceWindowY(device));
    // Multiplies the point by the matrix, with the offsets in m[12] and m[13], and rounds down.
    // With m[0] 0.5, m[4] 0 and m[12] -10, x 101 gives 40.5 and so 40; a result of -0.5 gives -1,
    // not 0.
    result = vertical ? std::floor(x * m[1] + y * m[5] + m[13]) : std::floor(x * m[0] + y * m[4] + m[12]);
}
BUILTIN_ROUTINE(F_DeviceMouseXToGui) {
    DeviceToGui(result, args, false);
}
BUILTIN_ROUTINE(F_DeviceMouseYToGui) {
    DeviceToGui(result, args, true);
}

// ---- base64 ----

BUILTIN_ROUTINE(F_Base64Encode) {
    const char* text = QVGetString(args, 0);
    size_t length = text ? std::strlen(text) : 0;
    // Four characters for each started group of three bytes, plus the terminator: 4 bytes need 9,
    // and an empty text needs 1, so out[0] exists for the failure case below.
    std::vector<char> out((length + 2) / 3 * 4 + 1);
    if (Base64_EncodeToBuffer(text, length, out.data(), out.size()) < 0) out[0] = 0;
    SetString(result, out.data());
}
BUILTIN_ROUTINE(F_Base64Decode) {
    const char* text = QVGetString(args, 0);
    // Three bytes for each full group of four characters, and four more for an incomplete last
    // group and the terminator. 7 characters give room for 7, where at most 5 bytes and the
    // terminator are needed.
    size_t room = (text ? std::strlen(text) : 0) / 4 * 3 + 4;
    std::vector<char> out(room, 0);
    // Terminated, so the text ends at the first NUL among the decoded bytes.
    Base64_DecodeToBuffer(text ? text : "", out.data(), out.size(), true);
    SetString(result, out.data());
}

// ---- application surface ----

BUILTIN_ROUTINE(F_AppSurfaceEnable) {
    ApplicationSurfaceState& app = g_ApplicationSurfaceState;
    // Turned off, the surface comes back at the size it had.
    if (app.enabled && GR_Surface_Exists(g_ApplicationSurface)) {
        // Noted on any call made while the surface is on and exists, even one that leaves it on.
        app.restoreWidth = g_ApplicationWidth;
        app.restoreHeight = g_ApplicationHeight;
    }
    // Changed last, because the test above needs the state from before the call.
    app.enabled = QVGetReal(args, 0) > 0.5;
}
BUILTIN_ROUTINE(F_AppSurfaceIsEnabled) {
    result = g_ApplicationSurfaceState.enabled ? 1.0 : 0.0;
}
BUILTIN_ROUTINE(F_AppSurfaceDrawEnable) {
    g_ApplicationSurfaceState.drawEnabled = QVGetReal(args, 0) > 0.5;
}
BUILTIN_ROUTINE(F_ApplicationGetPosition) {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Window_GetAppSurfaceRect(x1, y1, x2, y2);
    // What result held is released before its fields are overwritten by hand; afterwards the old
    // pointer would be lost. It must be a finished array before the loop stores into it.
    result.ReleaseIfHeap();
    result.pArray = Array_New();
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    const int32_t corners[4] = {x1, y1, x2, y2};
    for (int i = 0; i < 4; ++i) {
        RValue value(double(corners[i]));
        RValue_StoreArrayElement(&result, &value, nullptr, i);
    }
}

// ---- input recording ----

BUILTIN_ROUTINE(F_RecordInputPlayback) {
    InputPlayback_StartRecording(QVGetInt32(args, 0));
}
BUILTIN_ROUTINE(F_SaveInputPlayback) {
    InputPlayback_Save(QVGetString(args, 0));
}
BUILTIN_ROUTINE(F_InputPlayback) {
    // The recording is loaded before playback starts. The load's outcome is not looked at here.
    InputPlayback_Load(QVGetString(args, 0));
    InputPlayback_StartPlayback();
}

// ---- variables ----

// The start-up takes its path by this value: the desktop family's 0.
bool GV_OsType(CInstance*, int, RValue* result) {
    return BuiltinResult_Number(result, 0);
}
bool GV_MinusOne(CInstance*, int, RValue* result) {
    return BuiltinResult_Number(result, -1);
}
bool GV_OsVersion(CInstance*, int, RValue* result) {
    return BuiltinResult_Number(result, Os_GetVersion());
}
bool GV_BrowserWidth(CInstance*, int, RValue* result) {
    return BuiltinResult_Number(result, Window_GetBackBufferWidth());
}
bool GV_BrowserHeight(CInstance*, int, RValue* result) {
    return BuiltinResult_Number(result, Window_GetBackBufferHeight());
}

// One registration: the script's name, its routine and the argument count. With -1 any count is
// let through, so such a routine has to look at argc before it reads an argument. Two names may
// share a routine.
struct Row {
    const char* name;
    TRoutine routine;
    int32_t argc;
};

// The module's own names, in registration order.
const Row kRows[] = {
    {"virtual_key_add", F_VirtualKeyAdd, 5},
    {"Ruvo_AddVirtualKey", F_VirtualKeyAdd, 5},
    {"virtual_key_delete", F_VirtualKeyDelete, 1},
    {"Ruvo_DeleteVirtualKey", F_VirtualKeyDelete, 1},
    {"virtual_key_show", F_VirtualKeyShow, 1},
    {"Ruvo_ShowVirtualKey", F_VirtualKeyShow, 1},
    {"virtual_key_hide", F_VirtualKeyHide, 1},
    {"Ruvo_HideVirtualKey", F_VirtualKeyHide, 1},
    {"cloud_file_save", F_CloudFileSave, 2},
    {"cloud_string_save", F_CloudStringSave, 2},
    {"cloud_synchronise", F_CloudSynchronise, 0},
    {"url_open", F_UrlOpen, 1},
    {"Ruvo_OpenURL", F_UrlOpen, 1},
    {"url_open_ext", F_UrlOpen, 2},
    {"Ruvo_OpenURL_ext", F_UrlOpen, 2},
    {"url_open_full", F_UrlOpen, 3},
    {"Ruvo_OpenURL_full", F_UrlOpen, 3},
    {"url_get_domain", F_UrlGetDomain, 1},
    {"get_timer", F_GetTimer, 0},
    {"Ruvo_GetTimer", F_GetTimer, 0},
    {"Ruvo_GetDevice", F_MinusOne, 0},
    {"Ruvo_GetCPUDetails", F_Zero, 0},
    {"os_get_config", F_GetConfig, 0},
    {"Ruvo_GetConfig", F_GetConfig, 0},
    {"os_get_info", F_OsGetInfo, 0},
    {"os_get_language", F_OsGetLanguage, 0},
    {"os_get_region", F_OsGetRegion, 0},
    {"code_is_compiled", F_One, 0},
    {"display_get_dpi_x", F_DpiX, 0},
    {"display_get_dpi_y", F_DpiY, 0},
    {"display_set_gui_size", F_SetGuiSize, 2},
    // Up to four arguments: scales, then offsets.
    {"display_set_gui_maximise", F_SetGuiMaximise, -1},
    {"display_set_gui_maximize", F_SetGuiMaximise, -1},
    {"display_get_gui_width", F_GuiWidth, 0},
    {"display_get_gui_height", F_GuiHeight, 0},
    {"device_mouse_check_button", F_DeviceMouseCheckButton, 2},
    {"Ruvo_MouseCheckButton", F_DeviceMouseCheckButton, 2},
    {"device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2},
    {"Ruvo_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2},
    {"device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2},
    {"Ruvo_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2},
    {"device_mouse_x", F_DeviceMouseX, 1},
    {"Ruvo_MouseX", F_DeviceMouseX, 1},
    {"device_mouse_y", F_DeviceMouseY, 1},
    {"Ruvo_MouseY", F_DeviceMouseY, 1},
    {"device_mouse_raw_x", F_DeviceMouseRawX, 1},
    {"Ruvo_MouseXRaw", F_DeviceMouseRawX, 1},
    {"device_mouse_raw_y", F_DeviceMouseRawY, 1},
    {"Ruvo_MouseYRaw", F_DeviceMouseRawY, 1},
    {"device_mouse_x_to_gui", F_DeviceMouseXToGui, 1},
    {"device_mouse_y_to_gui", F_DeviceMouseYToGui, 1},
    {"device_get_tilt_x", F_Zero, 0},
    {"device_get_tilt_y", F_Zero, 0},
    {"device_get_tilt_z", F_Zero, 0},
    {"Ruvo_GetTiltX", F_Zero, 0},
    {"Ruvo_GetTiltY", F_Zero, 0},
    {"Ruvo_GetTiltZ", F_Zero, 0},
    {"device_is_keypad_open", F_Zero, 0},
    {"Ruvo_IsKeypadOpen", F_Zero, 0},
    {"os_is_paused", F_OsIsPaused, 0},
    {"window_has_focus", F_WindowHasFocus, 0},
    {"base64_encode", F_Base64Encode, 1},
    {"base64_decode", F_Base64Decode, 1},
};

// A table of its own because the digest builtins are registered between the two; joining it to
// kRows would move their indices.
const Row kRowsAfterDigests[] = {
    // The attempt argument may be left out.
    {"os_is_network_connected", F_OsIsNetworkConnected, -1},
    {"os_powersave_enable", F_OsPowersaveEnable, 1},
    {"os_lock_orientation", F_Zero, 1},
    {"os_set_orientation_lock", F_Zero, 2},
    {"analytics_event", F_AnalyticsEvent, 1},
    {"analytics_event_ext", F_AnalyticsEventExt, -1},
    {"kxl_release_mode", F_ReleaseMode, 1},
    {"application_surface_enable", F_AppSurfaceEnable, 1},
    {"application_surface_is_enabled", F_AppSurfaceIsEnabled, 0},
    {"application_surface_draw_enable", F_AppSurfaceDrawEnable, 1},
    {"application_get_position", F_ApplicationGetPosition, 0},
    {"extension_stubfunc_string", F_EmptyString, 0},
    {"ztc_record_input_playback", F_RecordInputPlayback, 1},
    {"ztc_save_input_playback", F_SaveInputPlayback, 1},
    {"ztc_input_playback", F_InputPlayback, 1},
};

}  // namespace

// The order of these four steps fixes the builtin indices: first table, digests, second table,
// placeholders. A row added to kRows shifts everything after it.
void Ruvo_Functions_Register() {
    for (const Row& row : kRows) Code_Function_Add(row.name, row.routine, row.argc, 1);
    Digest_RegisterBuiltins();
    for (const Row& row : kRowsAfterDigests) Code_Function_Add(row.name, row.routine, row.argc, 1);
    Ruvo_PlaceholdersRegister();
}

void Ruvo_Functions_RegisterVariables() {
    // The last column is null for each variable, which goes with their being read-only. The
    // getters run when a script reads the variable, so browser_width follows the back buffer's
    // current size.
    static const BuiltinVariableBinding kVariables[] = {
        {"os_type", GV_OsType, nullptr},
        {"os_device", GV_MinusOne, nullptr},
        {"os_version", GV_OsVersion, nullptr},
        {"os_browser", GV_MinusOne, nullptr},
        {"browser_width", GV_BrowserWidth, nullptr},
        {"browser_height", GV_BrowserHeight, nullptr},
    };
    Variable_BuiltIn_Bind(kVariables);
}
