// The drawing builtins of the graphics module built so far: the draw colour
// and alpha, clearing and rectangles. Each reads its arguments, calls the
// drawing core and writes its result.
#include "runtime/draw/draw_builtins.h"

#include "runtime/draw/draw_state.h"
#include "runtime/draw/shapes.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_modules.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_results.h"

namespace {

BUILTIN_ROUTINE(F_DrawSetColour) {
    GR_Draw_Set_Colour(QVGetInt32(args, 0));
}

BUILTIN_ROUTINE(F_DrawSetAlpha) {
    GR_Draw_Set_Alpha(QVGetFloat(args, 0));
}

BUILTIN_ROUTINE(F_DrawGetColour) {
    BuiltinResult_Number(&result, double(GR_Draw_Get_Colour() & 0xFFFFFFu));
}

BUILTIN_ROUTINE(F_DrawGetAlpha) {
    BuiltinResult_Number(&result, double(GR_Draw_Get_Alpha()));
}

BUILTIN_ROUTINE(F_DrawClear) {
    GR_Draw_Clear(uint32_t(QVGetInt32(args, 0)) | 0xFF000000u);
}

BUILTIN_ROUTINE(F_DrawClearAlpha) {
    int32_t colour = QVGetInt32(args, 0);
    float alpha = QVGetFloat(args, 1);
    GR_Draw_Clear(uint32_t(Alpha_ToByte(alpha)) << 24 | (uint32_t(colour) & 0xFFFFFFu));
}

BUILTIN_ROUTINE(F_DrawRectangle) {
    float x1 = QVGetFloat(args, 0), y1 = QVGetFloat(args, 1), x2 = QVGetFloat(args, 2), y2 = QVGetFloat(args, 3);
    GR_Draw_Rectangle(x1, y1, x2, y2, QVGetBool(args, 4));
}

// In the order of the graphics module's registration (the builtins not built
// yet leave their places out); the second spelling of a name is an alias.
void Function_Graphics_Init() {
    Code_Function_Add("draw_set_color", F_DrawSetColour, 1, 0);
    Code_Function_Add("draw_set_colour", F_DrawSetColour, 1, 0);
    Code_Function_Add("draw_set_alpha", F_DrawSetAlpha, 1, 0);
    Code_Function_Add("draw_get_color", F_DrawGetColour, 0, 0);
    Code_Function_Add("draw_get_colour", F_DrawGetColour, 0, 0);
    Code_Function_Add("draw_get_alpha", F_DrawGetAlpha, 0, 0);
    Code_Function_Add("draw_clear", F_DrawClear, 1, 0);
    Code_Function_Add("draw_clear_alpha", F_DrawClearAlpha, 2, 0);
    Code_Function_Add("draw_rectangle", F_DrawRectangle, 5, 0);
}

}  // namespace

void DrawBuiltins_Install() {
    Builtin_SetModuleInit(BUILTIN_MODULE_GRAPHIC, Function_Graphics_Init);
}
