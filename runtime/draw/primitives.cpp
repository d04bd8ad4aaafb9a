// Primitives that scripts build vertex by vertex. The vertices wait in one
// fixed array until the end submits them; the array never grows, so a script
// that sends more than it holds loses the extra vertices, never memory.
#include <cstring>

#include "runtime/core/error_report.h"
#include "runtime/draw/draw_state.h"
#include "runtime/draw/shapes.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"

namespace {

struct PrimitiveBuild {
    int32_t kind = 0;
    int32_t texture = -1;
    int32_t count = 0;
    Vertex24 vertices[kPrimitiveMaxVertices];
};
PrimitiveBuild g_build;

// Texture values up to this are indices; a script number is never taken as
// a pointer to a page entry.
constexpr int64_t kLastTextureIndexValue = 16384;

void Store(float x, float y, float u, float v, uint32_t colour) {
    if (g_build.count >= kPrimitiveMaxVertices) return;
    g_build.vertices[g_build.count++] = Vertex24{u, v, colour, x, y, GR_Draw_Get_Depth()};
}

uint32_t VertexColour(int32_t colour, float alpha) {
    return Colour_CombineAlpha(uint32_t(colour), uint32_t(Alpha_ToByte(alpha)));
}

int32_t PrimitiveCount(int32_t kind, int32_t n) {
    switch (kind) {
    case PRIM_POINTLIST: return n;
    case PRIM_LINELIST: return n / 2;
    case PRIM_LINESTRIP: return n - 1;
    case PRIM_TRIANGLELIST: return n / 3;
    case PRIM_TRIANGLESTRIP:
    case PRIM_TRIANGLEFAN: return n - 2;
    default: return 0;
    }
}

}  // namespace

void GR_Draw_Primitive_Begin(int32_t kind, int64_t texture) {
    g_build.kind = kind;
    g_build.count = 0;
    g_build.texture = -1;
    if (texture == -1) return;
    // A page entry's registered handle draws from its page; anything that
    // names no texture is refused rather than followed.
    const int64_t page = texture > kLastTextureIndexValue ? GR_Texture_ResolveHandle(texture, nullptr) : texture;
    if (page >= 0 && page <= kLastTextureIndexValue &&
        GR_Texture_Ensure_Loaded(int32_t(page), false, false, false, true)) {
        g_build.texture = int32_t(page);
        return;
    }
    Error_Report("Illegal texture supplied.");
}

void GR_Draw_Vertex(float x, float y) {
    Store(x, y, 0.0f, 0.0f, GR_Draw_Get_Colour());
}

void GR_Draw_Vertex_Colour(float x, float y, int32_t colour, float alpha) {
    Store(x, y, 0.0f, 0.0f, VertexColour(colour, alpha));
}

void GR_Draw_Vertex_Texture(float x, float y, float u, float v) {
    Store(x, y, u, v, GR_Draw_Get_Colour());
}

void GR_Draw_Vertex_Texture_Colour(float x, float y, float u, float v, int32_t colour, float alpha) {
    Store(x, y, u, v, VertexColour(colour, alpha));
}

void GR_Draw_Primitive_End() {
    if (g_build.kind < PRIM_POINTLIST || g_build.kind > PRIM_TRIANGLEFAN) return;
    if (PrimitiveCount(g_build.kind, g_build.count) <= 0) return;
    NativeTexture* native = g_build.texture >= 0 ? GR_Texture_Get_Native(g_build.texture) : GR_Primitive_Texture();
    if (!native) native = GR_Primitive_Texture();
    auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(g_build.kind, native, VertexKind::Textured, g_build.count));
    if (v) std::memcpy(v, g_build.vertices, sizeof(Vertex24) * size_t(g_build.count));
}

int32_t GR_Draw_Primitive_Vertex_Count() {
    return g_build.count;
}
