// What the drawing area gives the program at install: the graphics module's
// registration, and the drawing state and surface clean-up that the graphics
// back end reads through its hooks.
#include "runtime/data/game_image.h"
#include "runtime/draw/debug_overlay.h"
#include "runtime/script/console.h"
#include "runtime/draw/draw_builtins_internal.h"
#include "runtime/draw/draw_state.h"
#include "runtime/draw/surfaces.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/texture.h"
#include "runtime/input/io_state.h"
#include "runtime/io/buffer.h"

namespace {

// A colour of -1 stands for white here. The four words are copied out because
// GR_Colour_Quad_Corners hands back shared storage that its next call may overwrite.
void QuadCorners(int32_t colour, double alpha, uint32_t corners[4]) {
    const uint32_t* c = GR_Colour_Quad_Corners(colour == -1 ? 0xFFFFFF : colour, float(alpha));
    for (int i = 0; i < 4; ++i) corners[i] = c[i];
}

double DrawAlpha() { return GR_Draw_Get_Alpha(); }
bool CornerIds() { return GR_Get_Corner_Ids(); }

NativeTexture* NativeOfSurface(int id) {
    // Goes from surface id to texture index to native texture and gives null as soon as a step is
    // missing. Texture index 0 is valid; a negative one means the surface has no texture.
    Surface* s = GR_Surface_Get(id);
    return s && s->texture >= 0 ? GR_Texture_Get_Native(s->texture) : nullptr;
}

// Buffers read and write a surface's pixels whole.
const BufferSurfaceServices kBufferSurfaces = {
    [](int id) { return NativeOfSurface(id) != nullptr; },
    [](int id, int* width, int* height, int* bytesPerPixel) {
        NativeTexture* native = NativeOfSurface(id);
        // On failure the three outputs are left as they were, so the caller must look at the
        // result before reading them.
        if (!native) return false;
        *width = native->width;
        *height = native->height;
        *bytesPerPixel = Graphics_BytesPerPixel(native->format);
        return true;
    },
    [](int id) -> void* {
        NativeTexture* native = NativeOfSurface(id);
        return native ? Graphics::ReadTexturePixels(native, 0, 0, native->width, native->height) : nullptr;
    },
    [](int id, const void* pixels) {
        // An id without a native texture is ignored silently. The pointer comes without a length,
        // so the caller has to size the buffer from the width, height and bytes per pixel given by
        // the query above.
        NativeTexture* native = NativeOfSurface(id);
        if (native)
            Graphics::WriteTexturePixels(static_cast<const uint8_t*>(pixels), native, 0, 0, native->width,
                                         native->height);
    },
};

}  // namespace

void Draw_InstallHooks() {
    TextureServices& texture = g_TextureServices;
    texture.quadCorners = QuadCorners;
    texture.drawAlpha = DrawAlpha;
    texture.cornerIds = CornerIds;
    // The same clean-up goes into both the texture and the display table, so either side can
    // release the surfaces without linking to the drawing code.
    texture.freeSurfaces = GR_Surface_Free_All;
    g_DisplayServices.freeAllSurfaces = GR_Surface_Free_All;
    g_BufferSurfaceServices = kBufferSurfaces;
    g_InputServices.overlayCharacter = DbgOverlay_Character;
    g_ConsoleOutputHook = DebugOverlay_LogHook;
    // Refills the sine and cosine tables for 24 sides, so a precision chosen before this call is
    // lost.
    GR_Draw_Init_Circle_Precision();
}
