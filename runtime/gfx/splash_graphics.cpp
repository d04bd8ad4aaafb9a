/*
 * Connects the splash image's drawing to the graphics back end through the g_SplashGraphics table.
 * Until SplashGraphics_Install runs, the table holds its do-nothing defaults; afterwards calls
 * through it reach the functions here, which cast the void pointers back to NativeTexture.
 */
#include "runtime/gfx/splash_graphics.h"

#include "runtime/core/service_census.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/vertex_batch.h"

SplashGraphics g_SplashGraphics;
// The comma expression makes the census call run during static initialisation. It has to stay
// below g_SplashGraphics, since objects in one source file are initialised in order.
const bool g_splashGraphicsListed = (ServiceCensus_Add("SplashGraphics", g_SplashGraphics), true);

namespace {

void* CreateSplashTexture(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height) {
    // The image call takes a signed 32-bit length, so a larger size is refused before the cast.
    if (size > size_t(INT32_MAX)) return nullptr;
    Graphics::TextureInfo info;
    NativeTexture* texture = Graphics::CreateTextureFromImage(bytes, int32_t(size), &info, false);
    if (!texture) return nullptr;
    width = info.width;
    height = info.height;
    return texture;
}

void FreeSplashTexture(void* texture) {
    Graphics::FreeTexture(static_cast<NativeTexture*>(texture));
}

void DrawingSize(int32_t& width, int32_t& height) {
    GR_Get_Drawing_Area(width, height);
}

// An orthographic view of the window's drawing size (depth 1 to 32000) and one
// white textured fan at depth 1.
void DrawSplashQuad(void* texture, float x0, float y0, float x1, float y1) {
    int32_t w = 0, h = 0;
    GR_Get_Drawing_Area(w, h);
    GR_Set_View(0.0f, 0.0f, float(w), float(h), 0.0f);
    auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(
        PRIM_TRIANGLEFAN, static_cast<NativeTexture*>(texture), VertexKind::Textured, 4));
    if (!v) return;
    constexpr uint32_t kWhite = 0xFFFFFFFFu;
    // Texture coordinates come first, then colour, then position; the corners run round the edge
    // as a fan needs.
    v[0] = Vertex24{0, 0, kWhite, x0, y0, 1};
    v[1] = Vertex24{1, 0, kWhite, x1, y0, 1};
    v[2] = Vertex24{1, 1, kWhite, x1, y1, 1};
    v[3] = Vertex24{0, 1, kWhite, x0, y1, 1};
}

}  // namespace

void SplashGraphics_Install() {
    g_SplashGraphics = SplashGraphics{CreateSplashTexture, FreeSplashTexture, DrawSplashQuad, DrawingSize};
}
