// The debug views' pixel drawing and bitmap font (see debug_text.h).
#include "runtime/draw/debug_text.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/gfx/builtin_images.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/matrix.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"

// Draws text and rectangles in window pixels through the shared vertex batch. DebugOverlay_Begin2D
// saves matrices and render states, sets the pixel view and binds the font, and DebugOverlay_End2D
// flushes and restores, so the drawing calls belong between the two. Text looks up a glyph cell
// per character and emits two triangles for it; the outlined form runs that same path five times.
// The font texture is made on demand and kept by index. A single saved-state record serves the
// pair, so a second Begin before the End would overwrite the first one's values.
const int32_t g_DebugTextLineHeight = 15;

namespace {

// Kept as an index, not a pointer: -1 means not created yet, and an index whose native texture is
// gone makes DebugText_FontTexture decode the image again.
int32_t g_fontTexture = -1;

// One set of saved state: the renderer and the 2-D setup never nest.
struct SavedDrawing {
    Matrix view, projection;
    uint32_t depthTest = 0, cull = 0, lighting = 0, fog = 0;
};
SavedDrawing g_saved;

constexpr float kTextDepth = 0.7f;
constexpr float kFontWidth = 256.0f, kFontHeight = 128.0f;

void DrawingSize(int32_t* w, int32_t* h) {
    *w = Display_GetWindowWidth();
    *h = Display_GetWindowHeight();
}

}  // namespace

NativeTexture* DebugText_FontTexture() {
    if (g_fontTexture >= 0)
        if (NativeTexture* native = GR_Texture_Get_Native(g_fontTexture)) return native;
    NativeTexture* native = BuiltinImage_Decode(kBuiltinImageDebugFont);
    if (!native) return nullptr;
    g_fontTexture = GR_Texture_Create_From_Native(native, int32_t(kFontWidth), int32_t(kFontHeight));
    return GR_Texture_Get_Native(g_fontTexture);
}

void DebugOverlay_Setup2D(int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return;
    Graphics::GetMatrix(MATRIX_VIEW, g_saved.view);
    Graphics::GetMatrix(MATRIX_PROJECTION, g_saved.projection);
    Matrix projection, view, world;
    Matrix_Build_Projection_Ortho(projection, float(w), -float(h), 1.0f, 32000.0f);
    Matrix_Identity(view);
    // Shifts pixel 0 to the left edge of the centred projection; at w = 1280 this is -640 minus
    // 1/1280. The height was passed negated, so y grows downwards from the top.
    view.m[12] = -float(w / 2) - 1.0f / float(w);
    view.m[13] = -float(h / 2) + 1.0f / float(h);
    view.m[14] = 16000.0f;
    Matrix_Identity(world);
    Graphics::SetMatrices(&world, &view, &projection);
    g_States.SetRenderState(RS_CULLMODE, 0);
    g_States.SetRenderState(RS_ZTESTENABLE, 0);
    g_States.SetRenderState(RS_LIGHTING, 0);
    g_States.SetRenderState(RS_FOGENABLE, 0);
    g_States.SetRenderState(RS_BLENDENABLE, 1);
}

void DebugOverlay_Begin2D() {
    int32_t w, h;
    DrawingSize(&w, &h);
    g_States.PushStates();
    g_saved.depthTest = g_States.GetRenderState(RS_ZTESTENABLE);
    g_saved.cull = g_States.GetRenderState(RS_CULLMODE);
    g_saved.lighting = g_States.GetRenderState(RS_LIGHTING);
    g_saved.fog = g_States.GetRenderState(RS_FOGENABLE);
    DebugOverlay_Setup2D(w, h);
    g_States.SetStageTexture(0, DebugText_FontTexture());
}

void DebugOverlay_End2D() {
    // Comes first so that batched vertices are drawn with the overlay's matrices and states,
    // before these are put back.
    Graphics::Flush();
    g_States.SetStageTexture(0, nullptr);
    g_States.SetRenderState(RS_CULLMODE, g_saved.cull);
    g_States.SetRenderState(RS_ZTESTENABLE, g_saved.depthTest);
    g_States.SetRenderState(RS_LIGHTING, g_saved.lighting);
    g_States.SetRenderState(RS_FOGENABLE, g_saved.fog);
    g_States.SetRenderState(RS_BLENDENABLE, 1);
    Graphics::SetMatrices(nullptr, &g_saved.view, &g_saved.projection);
    g_States.PopStates(false);
}

int32_t Debug_DrawText(float x, float y, float sx, float sy, uint32_t colour, const char* text, int32_t max) {
    if (!text || max <= 0) return 0;
    const int32_t n = int32_t(std::min<size_t>(std::strlen(text), size_t(max)));
    if (n == 0) return 0;
    NativeTexture* font = DebugText_FontTexture();
    // Reserves six vertices per character before knowing which ones draw. v moves on only for
    // drawn glyphs, so the leftovers sit at the end: for "ab c", with a glyph for each letter, 24
    // are reserved, 18 written and 6 handed back.
    auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, font, VertexKind::Textured, 6 * n));
    if (!v) return 0;
    float penX = std::trunc(x);
    const float penY = std::trunc(y);
    int32_t unused = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Without the cast a byte above 127 would come out negative where char is signed.
        const int32_t code = static_cast<unsigned char>(text[i]);
        DebugGlyph g;
        if (code == '\t') {
            // Rounds the pen up to a multiple of 64 in window pixels, not counted from x: 10 goes
            // to 64, while a pen already at 64 stays there.
            penX = std::trunc((penX + 63.0f) / 64.0f) * 64.0f;
            ++unused;
            continue;
        }
        // A character without a glyph draws nothing and takes no room.
        if (!BuiltinImage_DebugGlyph(code, &g)) {
            ++unused;
            continue;
        }
        const float w = float(g.width) * sx;
        if (code == ' ') {
            penX += w;
            ++unused;
            continue;
        }
        const float h = float(g.height) * sy;
        const float u0 = float(g.x) / kFontWidth, u1 = float(g.x + g.width) / kFontWidth;
        const float v0 = float(g.y) / kFontHeight, v1 = float(g.y + g.height) / kFontHeight;
        const Vertex24 topLeft{u0, v0, colour, penX, penY, kTextDepth};
        const Vertex24 topRight{u1, v0, colour, penX + w, penY, kTextDepth};
        const Vertex24 bottomRight{u1, v1, colour, penX + w, penY + h, kTextDepth};
        const Vertex24 bottomLeft{u0, v1, colour, penX, penY + h, kTextDepth};
        *v++ = topLeft, *v++ = topRight, *v++ = bottomRight;
        *v++ = bottomRight, *v++ = bottomLeft, *v++ = topLeft;
        penX += w;
    }
    if (unused > 0) Graphics::ReturnVertices(6 * unused);
    return int32_t(penX - x);
}

int32_t Debug_DrawTextOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...) {
    if (!format) return 0;
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const int32_t all = int32_t(sizeof text);
    const float offsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // The four copies go first so that the text proper covers their overlap.
    for (const auto& o : offsets) Debug_DrawText(x + o[0], y + o[1], 1.0f, 1.0f, outline, text, all);
    return Debug_DrawText(x, y, 1.0f, 1.0f, colour, text, all) + 2;
}

int32_t DebugText_Width(const char* text, int32_t max) {
    if (!text) return 0;
    float penX = 0;
    // max is tested before text[i], so no more than max characters are read even when no
    // terminator comes earlier.
    for (int32_t i = 0; i < max && text[i]; ++i) {
        const int32_t code = static_cast<unsigned char>(text[i]);
        DebugGlyph g;
        if (code == '\t') penX = std::trunc((penX + 63.0f) / 64.0f) * 64.0f;
        else if (BuiltinImage_DebugGlyph(code, &g)) penX += float(g.width);
    }
    return int32_t(penX);
}

void Debug_DrawRect(float x, float y, float w, float h, uint32_t colour) {
    auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PRIM_TRIANGLESTRIP, nullptr, VertexKind::Untextured, 4));
    if (!v) return;
    // Strip order is bottom left, top left, bottom right, top right, so the two triangles share
    // the diagonal from top left to bottom right.
    v[0] = Vertex16{x, y + h, 0.0f, colour};
    v[1] = Vertex16{x, y, 0.0f, colour};
    v[2] = Vertex16{x + w, y + h, 0.0f, colour};
    v[3] = Vertex16{x + w, y, 0.0f, colour};
}
