// Colour and drawing-state builtins. The getters hide the alpha byte of the
// colour word; the switches here are read by drawing code elsewhere.
#include "runtime/draw/draw_builtins.h"
#include "runtime/draw/draw_builtins_internal.h"
#include "runtime/draw/draw_state.h"
#include "runtime/draw/shapes.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_results.h"
#include "runtime/sprite/sprite.h"

// Translates script calls into the drawing layer's setters and getters and into colour arithmetic.
// A routine reads its arguments by position, converts them, and either passes them on or stores a
// number in result. Colours are whole numbers with red in the low byte, green in the next and blue
// in the third, and the packing, the part getters and the masks all rely on that order. The
// draw-event switch is kept here and reached from outside through the two accessors, while the
// vector and skeleton settings are globals declared elsewhere.
bool g_DrawEventEnabled = true;

bool DrawBuiltins_DrawEventEnabled() { return g_DrawEventEnabled; }
void DrawBuiltins_SetDrawEventEnabled(bool on) { g_DrawEventEnabled = on; }

BUILTIN_ROUTINE(F_DrawSetColour) { GR_Draw_Set_Colour(QVGetInt32(args, 0)); }
BUILTIN_ROUTINE(F_DrawSetAlpha) { GR_Draw_Set_Alpha(QVGetFloat(args, 0)); }
// A stored word of 0xFF0000FF is reported as 255, plain red.
BUILTIN_ROUTINE(F_DrawGetColour) { BuiltinResult_Number(&result, double(GR_Draw_Get_Colour() & 0xFFFFFFu)); }
BUILTIN_ROUTINE(F_DrawGetAlpha) { BuiltinResult_Number(&result, double(GR_Draw_Get_Alpha())); }

BUILTIN_ROUTINE(F_MakeColourRGB) {
    // Unmasked on purpose: a part outside 0..255 spills into its neighbour.
    int32_t r = QVGetInt32(args, 0), g = QVGetInt32(args, 1), b = QVGetInt32(args, 2);
    // The sum is made in unsigned arithmetic, where negative or huge parts wrap instead of
    // overflowing. Parts 10, 20, 30 give 10 + 5120 + 1966080 = 1971210, while a red of 256 alone
    // gives 256, the same as a green of 1.
    BuiltinResult_Number(&result, double(int32_t(uint32_t(r) + uint32_t(g) * 256u + uint32_t(b) * 65536u)));
}

BUILTIN_ROUTINE(F_MakeColourHSV) {
    ColourHSV hsv = Colour_MakeHSV(QVGetFloat(args, 0), QVGetFloat(args, 1), QVGetFloat(args, 2));
    BuiltinResult_Number(&result, Colour_HSVToRGB(hsv));
}

BUILTIN_ROUTINE(F_ColourGetRed) { BuiltinResult_Number(&result, QVGetInt32(args, 0) & 0xFF); }
// Shifting first and masking after drops the parts above: 1971210 >> 8 is 7700, and its low byte
// is 20.
BUILTIN_ROUTINE(F_ColourGetGreen) { BuiltinResult_Number(&result, (QVGetInt32(args, 0) >> 8) & 0xFF); }
BUILTIN_ROUTINE(F_ColourGetBlue) { BuiltinResult_Number(&result, (QVGetInt32(args, 0) >> 16) & 0xFF); }
BUILTIN_ROUTINE(F_ColourGetHue) { BuiltinResult_Number(&result, Colour_RGBToHSV(QVGetInt32(args, 0)).hue); }
BUILTIN_ROUTINE(F_ColourGetSaturation) {
    BuiltinResult_Number(&result, Colour_RGBToHSV(QVGetInt32(args, 0)).saturation);
}
BUILTIN_ROUTINE(F_ColourGetValue) { BuiltinResult_Number(&result, Colour_RGBToHSV(QVGetInt32(args, 0)).value); }

BUILTIN_ROUTINE(F_MergeColour) {
    BuiltinResult_Number(&result, Colour_Merge(QVGetInt32(args, 0), QVGetInt32(args, 1), QVGetFloat(args, 2)));
}

// The alpha byte is forced to 255 whatever the script passed; F_DrawClearAlpha takes the alpha as
// its own argument.
BUILTIN_ROUTINE(F_DrawClear) { GR_Draw_Clear(uint32_t(QVGetInt32(args, 0)) | 0xFF000000u); }
BUILTIN_ROUTINE(F_DrawClearAlpha) { GR_Draw_Clear_Alpha(QVGetInt32(args, 0), QVGetFloat(args, 1)); }

BUILTIN_ROUTINE(F_DrawSetCirclePrecision) { GR_Draw_Set_Circle_Precision(QVGetInt32(args, 0)); }
BUILTIN_ROUTINE(F_DrawGetCirclePrecision) { BuiltinResult_Number(&result, GR_Draw_Get_Circle_Precision()); }

BUILTIN_ROUTINE(F_DrawEnableDrawEvent) { g_DrawEventEnabled = QVGetBool(args, 0); }
BUILTIN_ROUTINE(F_ShaderEnableCornerId) { GR_Set_Corner_Ids(QVGetBool(args, 0)); }
BUILTIN_ROUTINE(F_DrawEnableSwfAA) { g_VectorAAEnabled = QVGetBool(args, 0); }
BUILTIN_ROUTINE(F_DrawSetSwfAALevel) {
    float level = QVGetFloat(args, 0);
    // Limits the level to 0..1, so 1.5 becomes 1. The negated test also catches NaN, which fails
    // every comparison and so ends as 0.
    g_VectorAALevel = !(level > 0.0f) ? 0.0f : (level > 1.0f ? 1.0f : level);
}
BUILTIN_ROUTINE(F_DrawGetSwfAALevel) { BuiltinResult_Number(&result, g_VectorAALevel); }
BUILTIN_ROUTINE(F_DrawEnableSkeletonBlendModes) {
    g_SkeletonBlendModes = QVGetBool(args, 0);
    // The result is -1 whether the switch went on or off; the getter below reports the state.
    BuiltinResult_Number(&result, -1);
}
BUILTIN_ROUTINE(F_DrawGetEnableSkeletonBlendModes) { BuiltinResult_Number(&result, g_SkeletonBlendModes ? 1 : 0); }
