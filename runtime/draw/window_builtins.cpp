// Display and window builtins: each converts its arguments and calls one
// operation of the window services or the display.
#include <vector>

#include "runtime/core/timing.h"
#include "runtime/core/value.h"
#include "runtime/draw/draw_builtins_internal.h"
#include "runtime/gfx/builtin_values.h"
#include "runtime/gfx/display.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_results.h"
#include "runtime/window/view_mapping.h"
#include "runtime/window/window_services.h"

namespace {
int32_t I(RValue* args, int i) { return QVGetInt32(args, i); }
}  // namespace

BUILTIN_ROUTINE(F_DisplayGetWidth) { BuiltinResult_Number(&result, Display_GetWidth()); }
BUILTIN_ROUTINE(F_DisplayGetHeight) { BuiltinResult_Number(&result, Display_GetHeight()); }
BUILTIN_ROUTINE(F_DisplayGetFrequency) { BuiltinResult_Number(&result, Display_GetFrequency()); }
BUILTIN_ROUTINE(F_DisplayGetOrientation) { BuiltinResult_Number(&result, 0); }

BUILTIN_ROUTINE(F_DisplayMouseGetX) { BuiltinResult_Number(&result, Display_GetMouseX()); }
BUILTIN_ROUTINE(F_DisplayMouseGetY) { BuiltinResult_Number(&result, Display_GetMouseY()); }
BUILTIN_ROUTINE(F_DisplayMouseSet) { Display_SetMousePosition(I(args, 0), I(args, 1)); }

BUILTIN_ROUTINE(F_DisplayReset) {
    int32_t level = I(args, 0) & 0xFF;
    // Only a level the device offers is kept.
    Display_SetAntialias(level != 0 && (Display_GetAntialiasSupport() & level) == level ? level : 0);
    Display_SetVSync(QVGetBool(args, 1));
    // The next frame resets the display with them (a full reset outranks a
    // pending window change).
    g_WindowSizeCountdown = 1;
}

// The timing flag is on for method 0: frames are paced by sleeping.
BUILTIN_ROUTINE(F_DisplaySetTimingMethod) {
    int32_t method = I(args, 0);
    if (method == 0 || method == 1) Display_Timing().sleepTiming = method == 0;
}
BUILTIN_ROUTINE(F_DisplayGetTimingMethod) { BuiltinResult_Number(&result, Display_Timing().sleepTiming ? 0 : 1); }
BUILTIN_ROUTINE(F_DisplaySetSleepMargin) { g_SleepMargin = I(args, 0); }
BUILTIN_ROUTINE(F_DisplayGetSleepMargin) { BuiltinResult_Number(&result, g_SleepMargin); }

BUILTIN_ROUTINE(F_WindowGetVisible) { BuiltinResult_Number(&result, 1); }
BUILTIN_ROUTINE(F_WindowSetFullscreen) { Window_SetFullscreen(QVGetBool(args, 0)); }
BUILTIN_ROUTINE(F_WindowGetFullscreen) { BuiltinResult_Number(&result, Window_IsFullscreen() ? 1 : 0); }
BUILTIN_ROUTINE(F_WindowSetShowBorder) { Window_SetShowBorder(QVGetBool(args, 0)); }
BUILTIN_ROUTINE(F_WindowGetShowBorder) { BuiltinResult_Number(&result, Window_GetShowBorder() ? 1 : 0); }
BUILTIN_ROUTINE(F_WindowSetCaption) { Window_SetCaption(argc > 0 ? QVGetString(args, 0) : ""); }
BUILTIN_ROUTINE(F_WindowGetCaption) { RValue_SetString(&result, Window_GetCaption().c_str()); }
BUILTIN_ROUTINE(F_WindowSetCursor) { Window_SetCursor(I(args, 0)); }
BUILTIN_ROUTINE(F_WindowGetCursor) { BuiltinResult_Number(&result, Window_GetCursor()); }
BUILTIN_ROUTINE(F_WindowSetColour) { Window_SetColour(I(args, 0)); }
BUILTIN_ROUTINE(F_WindowGetColour) { BuiltinResult_Number(&result, Window_GetColour() & 0xFFFFFF); }
BUILTIN_ROUTINE(F_WindowSetMinWidth) { Window_SetMinWidth(I(args, 0)); }
BUILTIN_ROUTINE(F_WindowSetMaxWidth) { Window_SetMaxWidth(I(args, 0)); }
BUILTIN_ROUTINE(F_WindowSetMinHeight) { Window_SetMinHeight(I(args, 0)); }
BUILTIN_ROUTINE(F_WindowSetMaxHeight) { Window_SetMaxHeight(I(args, 0)); }
BUILTIN_ROUTINE(F_WindowSetPosition) { Window_SetPosition(I(args, 0), I(args, 1)); }
BUILTIN_ROUTINE(F_WindowSetSize) { Window_SetSize(I(args, 0), I(args, 1)); }
BUILTIN_ROUTINE(F_WindowSetRectangle) { Window_SetRectangle(I(args, 0), I(args, 1), I(args, 2), I(args, 3)); }
BUILTIN_ROUTINE(F_WindowCenter) { Window_Center(); }
BUILTIN_ROUTINE(F_WindowGetX) { BuiltinResult_Number(&result, Window_GetX()); }
BUILTIN_ROUTINE(F_WindowGetY) { BuiltinResult_Number(&result, Window_GetY()); }
BUILTIN_ROUTINE(F_WindowGetWidth) { BuiltinResult_Number(&result, Window_GetClientWidth()); }
BUILTIN_ROUTINE(F_WindowGetHeight) { BuiltinResult_Number(&result, Window_GetClientHeight()); }
BUILTIN_ROUTINE(F_WindowGetVisibleRects) {
    std::vector<WindowMonitorRecord> records;
    int32_t n = Window_GetMonitorRects(int32_t(QVGetReal(args, 0)), int32_t(QVGetReal(args, 1)),
                                       int32_t(QVGetReal(args, 2)), int32_t(QVGetReal(args, 3)), records);
    std::vector<double> flat;
    for (int32_t i = 0; i < n && i < int32_t(records.size()); ++i)
        flat.insert(flat.end(), records[i].v, records[i].v + 8);
    GfxResult_Reals(result, flat.data(), int32_t(flat.size()));
}

BUILTIN_ROUTINE(F_WindowMouseGetX) { BuiltinResult_Number(&result, Window_GetMouseX()); }
BUILTIN_ROUTINE(F_WindowMouseGetY) { BuiltinResult_Number(&result, Window_GetMouseY()); }
BUILTIN_ROUTINE(F_WindowMouseSet) { Window_SetMousePosition(I(args, 0), I(args, 1)); }
BUILTIN_ROUTINE(F_WindowMouseSetLocked) { Window_SetMouseLocked(QVGetBool(args, 0)); }
BUILTIN_ROUTINE(F_WindowMouseGetLocked) { BuiltinResult_Bool(&result, Window_GetMouseLocked()); }
BUILTIN_ROUTINE(F_WindowMouseGetDeltaX) { BuiltinResult_Number(&result, Window_GetMouseDeltaX()); }
BUILTIN_ROUTINE(F_WindowMouseGetDeltaY) { BuiltinResult_Number(&result, Window_GetMouseDeltaY()); }
BUILTIN_ROUTINE(F_WindowViewMouseGetX) { BuiltinResult_Number(&result, Window_ViewMouseGetX(I(args, 0))); }
BUILTIN_ROUTINE(F_WindowViewMouseGetY) { BuiltinResult_Number(&result, Window_ViewMouseGetY(I(args, 0))); }
BUILTIN_ROUTINE(F_WindowViewsMouseGetX) { BuiltinResult_Number(&result, Window_ViewsMouseGetX(0)); }
BUILTIN_ROUTINE(F_WindowViewsMouseGetY) { BuiltinResult_Number(&result, Window_ViewsMouseGetY(0)); }
BUILTIN_ROUTINE(F_GraphicsDoNothing) {}
BUILTIN_ROUTINE(F_GraphicsReturnZero) { BuiltinResult_Number(&result, 0); }
