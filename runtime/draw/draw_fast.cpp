#include "runtime/draw/draw_fast.h"

#include "runtime/draw/surfaces.h"
#include "runtime/window/window_services.h"

int32_t Fast_ColourGetRed(int32_t colour) { return colour & 0xFF; }
int32_t Fast_ColourGetGreen(int32_t colour) { return (colour >> 8) & 0xFF; }
int32_t Fast_ColourGetBlue(int32_t colour) { return (colour >> 16) & 0xFF; }

int32_t Fast_MakeColourRGB(int32_t red, int32_t green, int32_t blue) {
    // Wrapping arithmetic: parts too large for their place overflow into
    // the top, as the script's integer sum does.
    return int32_t((uint32_t(blue) << 16) + uint32_t(green) * 256u + uint32_t(red));
}

bool Fast_SurfaceSetTarget(int32_t surface) { return GR_Surface_Set_Target(0, surface); }

int32_t Fast_WindowSetCaption(const char* text) {
    Window_SetCaption(text ? text : "");
    return 0;
}
