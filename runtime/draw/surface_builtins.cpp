// Surface, pixel and screenshot builtins. A surface id from a script is only
// ever looked up in the surface table, so a stale or made-up id is refused
// with the surface message and never reaches the GPU.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/draw/draw_builtins_internal.h"
#include "runtime/gfx/builtin_values.h"
#include "runtime/draw/draw_state.h"
#include "runtime/draw/shaders.h"
#include "runtime/draw/surfaces.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/texture.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_results.h"
#include "runtime/script/debug_log.h"
#include "runtime/window/runner_block.h"
#include "runtime/window/view_mapping.h"
#include "runtime/window/window_services.h"

namespace {

// Kept as one constant for SurfaceArg, which prints it through a "%s" format so that the text
// itself is never read as a format string.
const char* const kNoSurface = "Trying to use non-existing surface.";

float F(RValue* args, int i) { return QVGetFloat(args, i); }
int32_t I(RValue* args, int i) { return QVGetInt32(args, i); }

// The surface of argument i, or the surface message.
Surface* SurfaceArg(RValue* args, int i) {
    // The id goes through the table before anything else uses it. Callers test only the returned
    // pointer, and need not report a missing surface again.
    Surface* s = GR_Surface_Get(QVGetInt32(args, i));
    if (!s || s->texture < 0) Error_Report("%s", kNoSurface);
    return s;
}

// One pixel's bytes as the number a script gets; false for formats that
// have no single-number form.
bool PixelToNumber(const uint8_t* p, int32_t format, double* out) {
    switch (format) {
    case SURFACE_RGBA8UNORM: {
        // Copying the bytes avoids reading a word through a pointer that may not be aligned for
        // it. On a little-endian machine the first byte ends up lowest, so the bytes 10, 20, 30,
        // 40 in hex give 0x40302010.
        uint32_t word;
        std::memcpy(&word, p, 4);
        *out = double(word);
        return true;
    }
    case SURFACE_RGBA4UNORM: {
        // The 16 bits hold blue lowest, then green, red and alpha, and the number returned puts
        // red lowest as the 8-bit format does. Multiplying by 17 stretches 0..15 to exactly
        // 0..255. Bytes 0x0F, 0x80 make 0x800F: blue 15 becomes 255, alpha 8 becomes 136, and the
        // result is 0x88FF0000.
        uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
        uint32_t b = v & 0xF, g = (v >> 4) & 0xF, r = (v >> 8) & 0xF, a = (v >> 12) & 0xF;
        *out = double((r * 17) | (g * 17) << 8 | (b * 17) << 16 | (a * 17) << 24);
        return true;
    }
    case SURFACE_R8UNORM: *out = p[0]; return true;
    // Red is the low byte and green the next, so red 10 and green 2 give 522.
    case SURFACE_RG8UNORM: *out = double(p[0]) + double(p[1]) * 256.0; return true;
    default: return false;
    }
}

// Widens a 16-bit half float by hand: one sign bit, five exponent bits, ten mantissa bits.
// Exponent 0 covers zero and the subnormals, which have no hidden bit, so 0x0001 is 2 to the power
// -24. Exponent 31 is infinity, or NaN when the mantissa is not zero. Otherwise the hidden bit
// 0x400 is added: 0x3C00 has exponent 15, giving 1024 scaled by 2 to the power -10, which is 1.
float HalfToFloat(uint16_t h) {
    int32_t exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    float sign = (h & 0x8000) ? -1.0f : 1.0f;
    if (exponent == 0) return sign * std::ldexp(float(mantissa), -24);
    if (exponent == 31) return mantissa ? NAN : sign * INFINITY;
    return sign * std::ldexp(float(mantissa | 0x400), exponent - 25);
}

// The channels of a float pixel (red, green, blue, alpha; absent ones 0);
// false for formats that are not float.
bool PixelToChannels(const uint8_t* p, int32_t format, double out[4]) {
    // Cleared first, so that the single-channel formats leave green, blue and alpha at 0 instead
    // of whatever the caller's array held.
    out[0] = out[1] = out[2] = out[3] = 0.0;
    auto half = [&](int i) {
        uint16_t h;
        std::memcpy(&h, p + 2 * i, 2);
        return double(HalfToFloat(h));
    };
    auto single = [&](int i) {
        float f;
        std::memcpy(&f, p + 4 * i, 4);
        return double(f);
    };
    switch (format) {
    case SURFACE_R16FLOAT: out[0] = half(0); return true;
    case SURFACE_R32FLOAT: out[0] = single(0); return true;
    case SURFACE_RGBA16FLOAT: for (int i = 0; i < 4; ++i) out[i] = half(i); return true;
    case SURFACE_RGBA32FLOAT: for (int i = 0; i < 4; ++i) out[i] = single(i); return true;
    default: return false;
    }
}

// The shared body of the two surface pixel builtins. The result starts as 0 and stays so when the
// surface is missing, the read gives nothing or the format is not handled. Integer formats end as
// one number, float formats as a set of three or four reals.
void SurfacePixel(RValue& result, RValue* args, bool maskAlpha) {
    BuiltinResult_Number(&result, 0.0);
    Surface* s = SurfaceArg(args, 0);
    if (!s) return;
    int32_t format = GR_Surface_Get_Format(s->id);
    uint8_t* p = GR_Surface_Read_Part(s->id, I(args, 1), I(args, 2), 1, 1);
    if (!p) return;
    double value = 0, channels[4];
    // The float reading is tried only when the single-number one declines, so channels is filled
    // only if floats is true. Both work from p and therefore have to come before it is freed;
    // everything after uses the copies.
    bool ok = PixelToNumber(p, format, &value);
    bool floats = !ok && PixelToChannels(p, format, channels);
    MemoryManager::Free(p);
    if (floats) {
        // The colour alone is the first three channels.
        GfxResult_Reals(result, channels, maskAlpha ? 3 : 4);
        return;
    }
    if (!ok) {
        Error_Report("F_SurfaceGetPixelExt trying to get pixel from surface with unsupported format %s",
                     GR_Surface_Format_Name(format));
        return;
    }
    // The value is a whole number below 2 to the power 32, so the trip through uint32_t loses
    // nothing: 0xFF102030 becomes 0x102030. One and two channel values lie below the mask and do
    // not change.
    if (maskAlpha) value = double(uint32_t(value) & 0xFFFFFFu);
    BuiltinResult_Number(&result, value);
}

// The arguments are room coordinates and are mapped to a window pixel first. A failed read counts
// as 0 and raises no error. The word goes out as a double, which holds all 32 bits, so an alpha of
// 128 or more does not turn the number negative.
void ScreenPixel(RValue& result, RValue* args, bool maskAlpha) {
    int32_t wx = 0, wy = 0;
    View_RoomToWindow(0, F(args, 0), F(args, 1), wx, wy);
    uint32_t word = 0;
    if (!GR_Read_Screen_Pixel(wx, wy, &word)) word = 0;
    if (maskAlpha) word &= 0xFFFFFFu;
    BuiltinResult_Number(&result, double(word));
}

// Expects a rectangle in window pixels and a message with one %s for the format name. Nothing is
// written when the clipped area is empty or the read fails.
void SaveScreen(int32_t x, int32_t y, int32_t w, int32_t h, const char* name, const char* formatMessage) {
    // The area is in window pixels; the back buffer may be smaller than the
    // drawing area says (before a resize lands), and what lies past it is no
    // part of the screen.
    if (NativeTexture* screen = Graphics::ScreenTexture()) {
        // With a screen 800 wide, x 700 and w 200 leave w at 100. An x past the edge makes w
        // negative, which the test after this block catches.
        if (x + w > screen->width) w = screen->width - x;
        if (y + h > screen->height) h = screen->height - y;
    }
    if (w <= 0 || h <= 0) return;
    int32_t format = SURFACE_RGBA8UNORM;
    uint8_t* pixels = Graphics::ReadScreenPixels(x, y, w, h, &format);
    if (!pixels) return;
    // The reader reports the format it delivered. The alpha loop and the PNG writer below assume
    // four bytes per pixel, so any other format has to stop here, with its buffer freed first.
    if (format != SURFACE_RGBA8UNORM) {
        MemoryManager::Free(pixels);
        Error_Report(formatMessage, GR_Surface_Format_Name(format));
        return;
    }
    // A screenshot is opaque wherever the frame was cleared transparent.
    for (int64_t i = 0; i < int64_t(w) * h; ++i) pixels[i * 4 + 3] = 255;
    // The writer works from the buffer, so it is freed only afterwards.
    write_png_file(name, pixels, w, h);
    MemoryManager::Free(pixels);
}

// Writes a rectangle of a surface to the file named by argument 1. The format is checked before
// any pixel is read, and the message must have two %s: the actual format, then the required one.
// Unlike SaveScreen it leaves the alpha as stored.
void SaveSurface(RValue* args, int32_t x, int32_t y, int32_t w, int32_t h, const char* formatMessage) {
    Surface* s = SurfaceArg(args, 0);
    if (!s) return;
    int32_t format = GR_Surface_Get_Format(s->id);
    if (format != SURFACE_RGBA8UNORM) {
        Error_Report(formatMessage, GR_Surface_Format_Name(format), "surface_rgba8unorm");
        return;
    }
    const char* name = QVGetString(args, 1);
    // No texture is larger than this; a rectangle that is would be nearly all
    // zero bytes and could ask for more memory than there is.
    if (w > Graphics::MaxTextureSize() || h > Graphics::MaxTextureSize()) return;
    // A returned buffer belongs to this function and is freed after writing; null means nothing
    // was read, and no file is written.
    uint8_t* pixels = GR_Surface_Read_Part(s->id, x, y, w, h);
    if (!pixels) return;
    write_png_file(name, pixels, w, h);
    MemoryManager::Free(pixels);
}

}  // namespace

BUILTIN_ROUTINE(F_SurfaceCreate) {
    int32_t width = I(args, 0), height = I(args, 1);
    if (width <= 0 || height <= 0) {
        Error_Report("Can't create a surface with either a width or height with a value less than or equal to zero");
        return;
    }
    int32_t format = SURFACE_RGBA8UNORM;
    // The format is optional and defaults to RGBA8. A given one must first be a known format and
    // then one the platform supports, with a message of its own for each. All checks run before
    // the surface is made, and a failed one leaves the result untouched.
    if (argc > 2) {
        format = I(args, 2);
        if (!GR_Surface_Format_Valid(format)) {
            Error_Report("Surface can't be created with format %d\n", format);
            return;
        }
        if (!GR_Surface_Format_Supported(format)) {
            Error_Report("Platform doesn't support surface created with format %d\n", format);
            return;
        }
    }
    const int32_t id = GR_Surface_Create(width, height, -1, format);
    BuiltinResult_Number(&result, id);
    Debug_QueueLogMessage(DebugLogKind::Graphics, "Create %ix%i surface (id %i)", width, height, id);
}

BUILTIN_ROUTINE(F_SurfaceCreateExt) {
    // The result is set to -1 before the error is raised, so a caller that goes on holds an id
    // that SurfaceArg refuses.
    BuiltinResult_Number(&result, -1);
    Error_Report("surface_create_ext() not supported");
}

BUILTIN_ROUTINE(F_SurfaceFormatIsSupported) {
    int32_t format = I(args, 0);
    // An unknown format number answers 0 without being passed to the support query, because the
    // validity test comes first.
    BuiltinResult_Number(&result, GR_Surface_Format_Valid(format) && GR_Surface_Format_Supported(format) ? 1 : 0);
}

BUILTIN_ROUTINE(F_SurfaceGetFormat) { BuiltinResult_Number(&result, GR_Surface_Get_Format(I(args, 0))); }

BUILTIN_ROUTINE(F_SurfaceResize) {
    int32_t id = I(args, 0), width = I(args, 1), height = I(args, 2);
    // Each side must lie within 1 to 8192, and this applies to the application surface too, since
    // it is tested before that branch.
    if (width < 1 || width > 8192 || height < 1 || height > 8192) {
        Error_Report("Invalid surface dimensions");
        return;
    }
    // This branch comes before the existence check, so a size can be left pending even while the
    // application surface does not exist. It answers 1 for a request that has only been stored.
    if (id == g_ApplicationSurface) {
        // The room renderer applies the size at its next frame.
        g_ApplicationPendingWidth = width;
        g_ApplicationPendingHeight = height;
        BuiltinResult_Number(&result, 1);
        return;
    }
    if (!GR_Surface_Exists(id)) {
        Error_Report("Surface does not exist");
        return;
    }
    if (!GR_Surface_Resize(id, width, height)) return;
    BuiltinResult_Number(&result, 1);
    Debug_QueueLogMessage(DebugLogKind::Graphics, "Resize surface to %ix%i (id %i)", width, height, id);
}

BUILTIN_ROUTINE(F_SurfaceFree) {
    int32_t id = I(args, 0);
    // Negative ids are ignored without a message, so freeing a variable that holds -1 does
    // nothing.
    if (id < 0) return;
    // A surface still on the target stack must not go, or a later reset would return to a freed
    // target.
    if (GR_Surface_In_Stack(id)) {
        Error_Report("Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
                     "surface stack.");
        return;
    }
    GR_Surface_Free(id, false);
    Debug_QueueLogMessage(DebugLogKind::Graphics, "Free surface (id %i)", id);
}

BUILTIN_ROUTINE(F_SurfaceExists) {
    // A reference value is never counted as a surface, even if the number inside it happens to
    // equal a surface id, so the kind is tested before the argument is converted.
    if (args[0].Kind() == VALUE_REF) {
        BuiltinResult_Number(&result, 0);
        return;
    }
    BuiltinResult_Number(&result, GR_Surface_Exists(I(args, 0)) ? 1 : 0);
}

BUILTIN_ROUTINE(F_SurfaceGetWidth) { BuiltinResult_Number(&result, GR_Surface_Get_Width(I(args, 0))); }
BUILTIN_ROUTINE(F_SurfaceGetHeight) { BuiltinResult_Number(&result, GR_Surface_Get_Height(I(args, 0))); }

BUILTIN_ROUTINE(F_SurfaceGetTexture) {
    // The previous value is released before its payload is replaced, and the texture goes out
    // tagged as a pointer rather than a number.
    result.ReleaseIfHeap();
    result.v64 = GR_Surface_Get_Texture(I(args, 0));
    result.flags = 0;
    result.kind = VALUE_PTR;
}

BUILTIN_ROUTINE(F_SurfaceGetTarget) { BuiltinResult_Number(&result, GR_Surface_Get_Target()); }
BUILTIN_ROUTINE(F_SurfaceGetTargetExt) { BuiltinResult_Number(&result, GR_Surface_Get_Target_Ext(I(args, 0))); }
// The plain form binds target slot 0; the Ext form takes the slot from argument 0 and the surface
// from argument 1.
BUILTIN_ROUTINE(F_SurfaceSetTarget) { BuiltinResult_Number(&result, GR_Surface_Set_Target(0, I(args, 0)) ? 1 : 0); }
BUILTIN_ROUTINE(F_SurfaceSetTargetExt) {
    BuiltinResult_Number(&result, GR_Surface_Set_Target(I(args, 0), I(args, 1)) ? 1 : 0);
}
BUILTIN_ROUTINE(F_SurfaceResetTarget) { BuiltinResult_Number(&result, GR_Surface_Reset_Target() ? 1 : 0); }

// Surfaces made from now on get depth buffers unless scripts turned them off.
static bool g_surfaceDepthDisabled = false;

BUILTIN_ROUTINE(F_SurfaceDepthDisable) {
    // The script states what to disable while the texture layer is told what to enable, hence the
    // negation. The flag is kept so that F_SurfaceGetDepthDisable can answer from it.
    g_surfaceDepthDisabled = QVGetBool(args, 0);
    GR_Texture_Set_Surface_Depth(!g_surfaceDepthDisabled);
}

BUILTIN_ROUTINE(F_SurfaceGetDepthDisable) { BuiltinResult_Number(&result, g_surfaceDepthDisabled ? 1 : 0); }

// All the surface drawing forms follow this pattern: SurfaceArg checks and reports, and the draw
// call then takes the id itself. Forms without colour and alpha arguments pass white and the
// current draw alpha.
BUILTIN_ROUTINE(F_DrawSurface) {
    if (SurfaceArg(args, 0)) GR_Surface_Draw(I(args, 0), F(args, 1), F(args, 2));
}

BUILTIN_ROUTINE(F_DrawSurfaceExt) {
    if (SurfaceArg(args, 0))
        GR_Surface_Draw_Ext(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), I(args, 6),
                            F(args, 7));
}

BUILTIN_ROUTINE(F_DrawSurfaceStretched) {
    if (SurfaceArg(args, 0))
        GR_Surface_Draw_Stretched(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), 0xFFFFFF,
                                  GR_Draw_Get_Alpha());
}

BUILTIN_ROUTINE(F_DrawSurfaceStretchedExt) {
    if (SurfaceArg(args, 0))
        GR_Surface_Draw_Stretched(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), I(args, 5), F(args, 6));
}

// The literal ones stand for the scales the Ext form reads from arguments 7 and 8, which moves its
// colour and alpha to 9 and 10.
BUILTIN_ROUTINE(F_DrawSurfacePart) {
    if (SurfaceArg(args, 0))
        GR_Surface_Draw_Part(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), 1, 1,
                             0xFFFFFF, GR_Draw_Get_Alpha());
}

BUILTIN_ROUTINE(F_DrawSurfacePartExt) {
    if (SurfaceArg(args, 0))
        GR_Surface_Draw_Part(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                             F(args, 7), F(args, 8), I(args, 9), F(args, 10));
}

BUILTIN_ROUTINE(F_DrawSurfaceGeneral) {
    if (SurfaceArg(args, 0))
        GR_Surface_Draw_General(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                                F(args, 7), F(args, 8), F(args, 9), I(args, 10), I(args, 11), I(args, 12),
                                I(args, 13), F(args, 14));
}

// Tiles cover the room (the drawing area before a room is known).
static void Tiled(RValue* args, float xscale, float yscale, int32_t colour, float alpha) {
    if (!SurfaceArg(args, 0)) return;
    int32_t w = 0, h = 0;
    // The order matters: the drawing area is written first as a fallback, and the room size then
    // replaces it when there is one. Asked the other way round, the drawing area would always win.
    GR_Get_Drawing_Area(w, h);
    g_DisplayServices.roomSize(w, h);
    GR_Surface_Draw_Tiled(I(args, 0), F(args, 1), F(args, 2), xscale, yscale, true, true, 0, 0, float(w), float(h),
                          colour, alpha);
}

BUILTIN_ROUTINE(F_DrawSurfaceTiled) { Tiled(args, 1.0f, 1.0f, 0xFFFFFF, GR_Draw_Get_Alpha()); }
BUILTIN_ROUTINE(F_DrawSurfaceTiledExt) { Tiled(args, F(args, 3), F(args, 4), I(args, 5), F(args, 6)); }

// A texture handle is looked up, never cut to an index: a number that names
// no texture reaches the texture table as -1.
static int32_t TextureArg(RValue* args, int i) { return GR_Texture_Handle_Index(QVGetPtrOrNumber(args, i)); }

BUILTIN_ROUTINE(F_TextureGetWidth) { BuiltinResult_Number(&result, GR_Texture_Get_Width(TextureArg(args, 0))); }
BUILTIN_ROUTINE(F_TextureGetHeight) { BuiltinResult_Number(&result, GR_Texture_Get_Height(TextureArg(args, 0))); }
BUILTIN_ROUTINE(F_TexturePreload) { GR_Texture_Preload(TextureArg(args, 0)); }
BUILTIN_ROUTINE(F_TextureSetPriority) { GR_Texture_Set_Priority(TextureArg(args, 0), I(args, 1)); }
BUILTIN_ROUTINE(F_TextureGlobalScale) {
    int32_t scale = I(args, 0);
    // A power of two has a single bit set, so ANDing it with itself minus one gives 0: 4 and 3
    // give 0, 6 and 5 give 4. The sign test is needed as well, because 0 would pass the bit test.
    if (scale <= 0 || (scale & (scale - 1)) != 0) {
        Error_Report("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        return;
    }
    GR_Texture_SetGlobalScale(scale);
}

BUILTIN_ROUTINE(F_SurfaceSave) {
    // The surface is looked up here only for its size. A missing one passes 0 by 0 on to
    // SaveSurface, which looks it up again and reports it, so the message appears once.
    Surface* s = GR_Surface_Get(I(args, 0));
    int32_t w = s ? s->width : 0, h = s ? s->height : 0;
    SaveSurface(args, 0, 0, w, h, "F_SurfaceSave: surface format is %s but must be %s");
}

BUILTIN_ROUTINE(F_SurfaceSavePart) {
    SaveSurface(args, I(args, 2), I(args, 3), I(args, 4), I(args, 5),
                "F_SurfaceSavePart: surface format is %s but must be %s");
}

BUILTIN_ROUTINE(F_SurfaceGetPixel) { SurfacePixel(result, args, true); }
BUILTIN_ROUTINE(F_SurfaceGetPixelExt) { SurfacePixel(result, args, false); }
BUILTIN_ROUTINE(F_DrawGetPixel) { ScreenPixel(result, args, true); }
BUILTIN_ROUTINE(F_DrawGetPixelExt) { ScreenPixel(result, args, false); }

BUILTIN_ROUTINE(F_ScreenSave) {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Window_GetAppSurfaceRect(x1, y1, x2, y2);
    // The window gives two corners, which become an origin and a size. An empty rectangle ends the
    // call quietly, before the file name is read.
    if (x2 - x1 <= 0 || y2 - y1 <= 0) return;
    SaveScreen(x1, y1, x2 - x1, y2 - y1, QVGetString(args, 0),
               "screen_save() trying to save screen from surface with unsupported format %s");
}

BUILTIN_ROUTINE(F_ScreenSavePart) {
    // In 64 bits: a script's corner and size may be anything an int32 holds.
    int64_t x = I(args, 1), y = I(args, 2), w = I(args, 3), h = I(args, 4);
    // An area that starts left of the window loses the part outside: x -10 with w 100 becomes x 0
    // with w 90. The y side works the same way.
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    // With a client width of 640, x 600 and w 100 leave 40. After both clips the values fit in 32
    // bits again, which the casts below depend on, and an area wholly outside has a size of zero
    // or less and is dropped.
    w = std::min<int64_t>(w, g_pRunnerBlock->clientWidth - x);
    h = std::min<int64_t>(h, g_pRunnerBlock->clientHeight - y);
    if (w <= 0 || h <= 0) return;
    SaveScreen(int32_t(x), int32_t(y), int32_t(w), int32_t(h), QVGetString(args, 0),
               "screen_save_part() trying to save screen from surface with unsupported format %s");
}

// The destination is bound as target for the copy and unbound after it.
static void CopySurfacePart(RValue* args, bool part) {
    Surface* destination = SurfaceArg(args, 0);
    // The source is looked up only once the destination is found, so when both are missing one
    // message is raised, not two.
    Surface* source = destination ? SurfaceArg(args, 3) : nullptr;
    if (!destination || !source) return;
    // The whole-surface copy starts at 0, 0 and takes the source's full size; the part copy reads
    // its source rectangle from arguments 4 to 7. Arguments 1 and 2 are the destination position
    // in both.
    float sx = part ? F(args, 4) : 0.0f, sy = part ? F(args, 5) : 0.0f;
    float w = part ? F(args, 6) : float(source->width), h = part ? F(args, 7) : float(source->height);
    int32_t sourceTexture = source->texture;
    // If the target cannot be bound, return without a reset, which would otherwise take off a
    // target somebody else had set. After a successful bind the reset below must always run.
    if (!GR_Surface_Set_Target(0, destination->id)) return;
    Graphics::SurfaceCopy(GR_Texture_Get_Native(destination->texture), F(args, 1), F(args, 2),
                          GR_Texture_Get_Native(sourceTexture), sx, sy, w, h);
    GR_Surface_Reset_Target();
}

BUILTIN_ROUTINE(F_SurfaceCopy) { CopySurfacePart(args, false); }
BUILTIN_ROUTINE(F_SurfaceCopyPart) { CopySurfacePart(args, true); }
