// Vector sprites: loading their data into the sprite, and drawing a frame's
// placed shapes as coloured triangles into the vertex batch.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "runtime/gfx/display.h"
#include "runtime/gfx/matrix.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/shader.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/script/console.h"
#include "runtime/sprite/sprite.h"

bool g_VectorAAEnabled = false;
float g_VectorAALevel = 1.0f;

namespace {

// Vector distances are twentieths of a pixel.
constexpr float kVectorUnitScale = 0.05f;
// One reservation of the batch holds whole triangles.
constexpr size_t kMaxBatchVerts = 16383;
constexpr size_t kMaxMeshVerts = 65536;

// A bound of the data as a whole pixel count: truncated, and kept to a
// size a sprite can have whatever the data says.
int32_t PixelSize(float v) {
    if (!(v > 0)) return 0;
    return v >= 32767.f ? 32767 : int32_t(v);
}

// second(first(p)).
VectorMatrix Then(const VectorMatrix& first, const VectorMatrix& second) {
    VectorMatrix m;
    m.a = first.a * second.a + first.b * second.c;
    m.b = first.a * second.b + first.b * second.d;
    m.c = first.c * second.a + first.d * second.c;
    m.d = first.c * second.b + first.d * second.d;
    m.tx = first.tx * second.a + first.ty * second.c + second.tx;
    m.ty = first.tx * second.b + first.ty * second.d + second.ty;
    return m;
}

int32_t Clamp255(int32_t v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// A style colour (bytes lowest first: red, green, blue, alpha) through the
// draw colour, then the object's multipliers and additions.
uint32_t CombineColour(uint32_t style, const int32_t draw[4], const int32_t mul[4], const int32_t add[4]) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        int64_t v = int64_t(style >> (8 * i) & 0xffu) * draw[i] / 256;
        v = v * mul[i] / 256 + add[i];
        out |= uint32_t(Clamp255(int32_t(std::clamp<int64_t>(v, -1, 256)))) << (8 * i);
    }
    return out;
}

// Triangles of one mesh part, transformed and in one colour.
void AddTriangles(const std::vector<float>& verts, const std::vector<uint16_t>& tris, const VectorMatrix& m,
                  uint32_t colour, float z, std::vector<Vertex16>& out) {
    for (uint16_t i : tris) {
        // The reader has checked every corner against the vertices.
        const float x = verts[size_t(i) * 2], y = verts[size_t(i) * 2 + 1];
        out.push_back(Vertex16{m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty, z, colour});
    }
}

// Anti-aliasing fringes: each outline edge (a, b) becomes the triangles
// (a, b, a') and (a', b, b'), the outer copies pushed out along the vertex's
// offset by the fringe width and fading to the fringe colour.
void AddFringes(const std::vector<float>& verts, const std::vector<uint16_t>& edges, const std::vector<float>& offsets,
                const VectorMatrix& m, float width, uint32_t colour, uint32_t fringe, float z,
                std::vector<Vertex16>& out) {
    auto inner = [&](uint16_t i) {
        const float x = verts[size_t(i) * 2], y = verts[size_t(i) * 2 + 1];
        return Vertex16{m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty, z, colour};
    };
    auto outer = [&](uint16_t i) {
        // The reader has checked every edge against the vertices and the offsets.
        const float x = verts[size_t(i) * 2] + offsets[size_t(i) * 2] * width;
        const float y = verts[size_t(i) * 2 + 1] + offsets[size_t(i) * 2 + 1] * width;
        return Vertex16{m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty, z, fringe};
    };
    for (size_t e = 0; e + 1 < edges.size(); e += 2) {
        const Vertex16 a = inner(edges[e]), b = inner(edges[e + 1]);
        const Vertex16 a2 = outer(edges[e]), b2 = outer(edges[e + 1]);
        out.insert(out.end(), {a, b, a2, a2, b, b2});
    }
}

// A gradient's colours laid out as a texture: 256 x 1 along the ratio for a
// linear gradient; 64 x 64 with the ratio growing from the centre for a
// radial one. -1 for other shapes or when no texture can be made.
int32_t MakeGradientTexture(const VectorFillStyle& fill) {
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    if (fill.shape == 0) {
        width = 256, height = 1;
        for (int32_t t = 0; t < 256; ++t) pixels.push_back(VectorGradient_ColourAt(fill.entries, t));
    } else if (fill.shape == 1) {
        width = 64, height = 64;
        for (int32_t y = -31; y <= 32; ++y)
            for (int32_t x = -31; x <= 32; ++x)
                pixels.push_back(VectorGradient_ColourAt(
                    fill.entries, int32_t(std::sqrt(float(x * x + y * y)) / 31.f * 255.f)));
    } else {
        return -1;
    }
    // Colours are stored red lowest: on a little-endian machine the words
    // are already the texture's red, green, blue, alpha bytes.
    std::vector<uint8_t> bytes(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        for (int k = 0; k < 4; ++k) bytes[i * 4 + size_t(k)] = uint8_t(pixels[i] >> (8 * k));
    return GR_Texture_Create_From_Data(width, height, bytes.data(), int32_t(bytes.size()), SURFACE_RGBA8UNORM);
}

// Every gradient fill and every decoded bitmap of the data given its
// texture, unless it has one.
void MakeTextures(VectorData& v) {
    for (const auto& item : v.items) {
        if (item && item->type == VECTOR_ITEM_BITMAP && item->textureId < 0) {
            if (!item->pixels.empty())
                item->textureId = GR_Texture_Create_From_Data(item->width, item->height, item->pixels.data(),
                                                              int32_t(item->pixels.size()), SURFACE_RGBA8UNORM);
            else if (!item->encoded.empty() && item->encoded.size() < size_t(INT32_MAX))
                item->textureId = GR_Texture_Create_From_Image(item->encoded.data(), int32_t(item->encoded.size()));
        }
        if (!item || item->type != VECTOR_ITEM_SHAPE) continue;
        for (VectorSubshape& sub : item->subshapes)
            for (VectorFillStyle& fill : sub.fills)
                if (fill.kind == 2 && fill.textureId < 0) fill.textureId = MakeGradientTexture(fill);
    }
}

// Scratch tables shared by every vector draw. Drawing runs on the main
// thread and calls nothing that draws a vector sprite again, so the tables
// keep their capacity from one draw to the next and drawing allocates
// nothing once they have grown.
struct VectorScratch {
    std::vector<Vertex16> verts;
    std::vector<Vertex24> textured;
    std::vector<const VectorObject*> clips;
};

VectorScratch& Scratch() {
    static VectorScratch scratch;
    return scratch;
}

NativeTexture* TextureOf(int32_t id) {
    if (id < 0) return nullptr;
    GRTexture* t = GR_Texture_Get(id, false, true, true, true);
    return t ? t->native : nullptr;
}

// Under a shader, solid fills and lines sample one texel of the sprite's
// first frame entry, so that a shader reading its base texture sees the
// sprite's page rather than nothing; otherwise they are drawn untextured.
struct ConstantTexel {
    NativeTexture* texture = nullptr;
    float u = 0, v = 0;
};

ConstantTexel ConstantTexelOf(const TPE* const* entries, int32_t entryCount) {
    ConstantTexel texel;
    if (!Shader_Requested() || entryCount <= 0 || !entries || !entries[0]) return texel;
    const TPE* e = entries[0];
    GRTexture* page = GR_Texture_Get(e->texture, false, true, true, true);
    if (!page || !page->native || page->width <= 0 || page->height <= 0) return texel;
    texel.texture = page->native;
    texel.u = float(e->x) / float(page->width);
    texel.v = float(e->y) / float(page->height);
    return texel;
}

void Flush(std::vector<Vertex16>& verts, const ConstantTexel& texel = {}) {
    for (size_t at = 0; at < verts.size(); at += kMaxBatchVerts) {
        const size_t n = std::min(kMaxBatchVerts, verts.size() - at);
        if (texel.texture) {
            auto* v = static_cast<Vertex24*>(
                Graphics::AllocVerts(PRIM_TRIANGLELIST, texel.texture, VertexKind::Textured, int32_t(n)));
            if (!v) break;
            for (size_t i = 0; i < n; ++i) {
                const Vertex16& p = verts[at + i];
                v[i] = Vertex24{texel.u, texel.v, p.colour, p.x, p.y, p.z};
            }
            continue;
        }
        auto* v = static_cast<Vertex16*>(
            Graphics::AllocVerts(PRIM_TRIANGLELIST, GR_Primitive_Texture(), VertexKind::Untextured, int32_t(n)));
        if (!v) break;
        std::copy_n(verts.begin() + ptrdiff_t(at), n, v);
    }
    verts.clear();
}

// The fringe width in vector units: the anti-aliasing level in pixels of
// the target, measured by taking the shape's unit steps through the whole
// transform (world, view and projection too) onto the render target.
float FringeWidth(const VectorMatrix& m, float z) {
    const Matrix& wvp = Graphics::CurrentTransform().worldViewProjection;
    float width = 0, height = 0;
    if (NativeTexture* target = Graphics::GetRenderTarget(0); target && target->width > 0 && target->height > 0) {
        width = float(target->width), height = float(target->height);
    } else {
        int32_t x, y, w, h;
        GR_D3D_GetViewport(x, y, w, h);
        width = float(w), height = float(h);
    }
    float screen[3][2];
    const float units[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
        const float ux = units[i][0], uy = units[i][1];
        const float in[4] = {m.a * ux + m.c * uy + m.tx, m.b * ux + m.d * uy + m.ty, z, 1};
        float out[4];
        Matrix_TransformVec4(wvp, in, out);
        const float w = out[3] != 0 ? out[3] : 1;
        screen[i][0] = out[0] / w * width;
        screen[i][1] = out[1] / w * height;
    }
    const float stepX = std::hypot(screen[1][0] - screen[0][0], screen[1][1] - screen[0][1]);
    const float stepY = std::hypot(screen[2][0] - screen[0][0], screen[2][1] - screen[0][1]);
    // Clip space spans two units across the target: half the step is pixels per unit.
    const float perUnit = std::max(stepX, stepY) * 0.5f;
    return (perUnit > 0 ? 1 / perUnit : 1) * g_VectorAALevel;
}

void FlushTextured(std::vector<Vertex24>& verts, NativeTexture* texture) {
    for (size_t at = 0; at < verts.size(); at += kMaxBatchVerts) {
        const size_t n = std::min(kMaxBatchVerts, verts.size() - at);
        auto* v = static_cast<Vertex24*>(
            Graphics::AllocVerts(PRIM_TRIANGLELIST, texture, VertexKind::Textured, int32_t(n)));
        if (!v) break;
        std::copy_n(verts.begin() + ptrdiff_t(at), n, v);
    }
    verts.clear();
}

// A textured fill: positions through the shape's matrix, texture
// coordinates through the texture matrix from the untransformed positions,
// the fringe's outer copies pushed out before either.
void AddTexturedFill(const VectorMesh& mesh, const VectorMatrix& m, const VectorMatrix& tex, bool aa, float width,
                     uint32_t colour, uint32_t fringe, float z, std::vector<Vertex24>& out) {
    auto make = [&](float x, float y, uint32_t c) {
        return Vertex24{tex.a * x + tex.c * y + tex.tx, tex.b * x + tex.d * y + tex.ty, c,
                        m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty, z};
    };
    const std::vector<float>& p = mesh.fillVerts;
    if (aa) {
        const std::vector<float>& off = mesh.fillOffsets;
        for (size_t e = 0; e + 1 < mesh.fillEdges.size(); e += 2) {
            const size_t i = mesh.fillEdges[e], j = mesh.fillEdges[e + 1];
            const Vertex24 a = make(p[i * 2], p[i * 2 + 1], colour), b = make(p[j * 2], p[j * 2 + 1], colour);
            const Vertex24 a2 = make(p[i * 2] + off[i * 2] * width, p[i * 2 + 1] + off[i * 2 + 1] * width, fringe);
            const Vertex24 b2 = make(p[j * 2] + off[j * 2] * width, p[j * 2 + 1] + off[j * 2 + 1] * width, fringe);
            out.insert(out.end(), {a, b, a2, a2, b, b2});
        }
    }
    for (uint16_t i : mesh.fillTris) out.push_back(make(p[size_t(i) * 2], p[size_t(i) * 2 + 1], colour));
}

// multiplier × colour ÷ 256 + addition, clamped, per channel: the colour of
// a textured fill, whose texels carry the style's own colours.
uint32_t TintColour(const int32_t colour[4], const int32_t mul[4], const int32_t add[4]) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        const int64_t v = int64_t(mul[i]) * colour[i] / 256 + add[i];
        out |= uint32_t(std::clamp<int64_t>(v, 0, 255)) << (8 * i);
    }
    return out;
}

void DrawShape(const VectorItem& item, const VectorMatrix& m, const int32_t draw[4], const VectorObject& o,
               bool aa, float z, const std::vector<std::unique_ptr<VectorItem>>& items, const TPE* const* entries,
               int32_t entryCount, const ConstantTexel& texel, std::vector<Vertex16>& out) {
    const float width = aa ? FringeWidth(m, z) : 1;
    const int32_t drawNoAlpha[4] = {draw[0], draw[1], draw[2], 0};
    for (const VectorSubshape& sub : item.subshapes)
        for (const VectorMesh& mesh : sub.meshes) {
            if (mesh.fillVerts.size() / 2 > kMaxMeshVerts) {
                g_pDebugConsole->Output("SWF subshape has too many verts!!\n");
                continue;
            }
            if (mesh.fillStyle >= 0 && !mesh.fillTris.empty()) {
                const VectorFillStyle& fill = sub.fills[size_t(mesh.fillStyle)];
                if (fill.kind == 1) {
                    const uint32_t colour = CombineColour(fill.colour, draw, o.mul, o.add);
                    if (aa) {
                        if (mesh.fillOffsets.size() / 2 > kMaxMeshVerts) {
                            g_pDebugConsole->Output("SWF subshape has too many aa verts!!\n");
                            continue;
                        }
                        AddFringes(mesh.fillVerts, mesh.fillEdges, mesh.fillOffsets, m, width, colour,
                                   CombineColour(fill.colour, drawNoAlpha, o.mul, o.fringeAdd), z, out);
                    }
                    AddTriangles(mesh.fillVerts, mesh.fillTris, m, colour, z, out);
                } else if (fill.kind == 2 || (fill.kind == 3 && fill.bitmapItem >= 0)) {
                    NativeTexture* texture = nullptr;
                    VectorMatrix toTexture;  // from the style's space onto 0..1
                    uint32_t address = 1;    // clamp
                    if (fill.kind == 2) {
                        texture = TextureOf(fill.textureId);
                        // The gradient square of ±16384 units.
                        toTexture.a = toTexture.d = 1.f / 32768.f;
                        toTexture.tx = toTexture.ty = 0.5f;
                    } else {
                        const VectorItem& bitmap = *items[size_t(fill.bitmapItem)];
                        address = fill.mode & 1 ? 1 : 0;  // clipped, or repeated
                        if (bitmap.entryIndex >= 0) {
                            // Bitmap pixels onto the entry's place on its page.
                            const TPE* e = bitmap.entryIndex < entryCount ? entries[bitmap.entryIndex] : nullptr;
                            GRTexture* page = e ? GR_Texture_Get(e->texture, false, true, true, true) : nullptr;
                            if (page && page->native && page->width > 0 && page->height > 0 &&
                                e->boundingWidth > 0 && e->boundingHeight > 0) {
                                texture = page->native;
                                toTexture.a = float(e->w) / float(e->boundingWidth) / float(page->width);
                                toTexture.d = float(e->h) / float(e->boundingHeight) / float(page->height);
                                toTexture.tx = float(e->x) / float(page->width);
                                toTexture.ty = float(e->y) / float(page->height);
                            }
                        } else if (GRTexture* own = bitmap.textureId >= 0
                                       ? GR_Texture_Get(bitmap.textureId, false, true, true, true)
                                       : nullptr;
                                   own && own->native && own->width > 0 && own->height > 0) {
                            texture = own->native;
                            toTexture.a = 1.f / float(own->width);
                            toTexture.d = 1.f / float(own->height);
                        }
                    }
                    // Without its texture the subshape's remaining meshes are
                    // left out rather than drawn over a hole.
                    if (!texture) break;
                    if (aa && mesh.fillOffsets.size() / 2 > kMaxMeshVerts) {
                        g_pDebugConsole->Output("SWF subshape has too many aa verts!!\n");
                        continue;
                    }
                    Flush(out, texel);
                    g_States.SetSamplerState(0, SS_ADDRESSU, address);
                    g_States.SetSamplerState(0, SS_ADDRESSV, address);
                    std::vector<Vertex24>& textured = Scratch().textured;
                    textured.clear();
                    AddTexturedFill(mesh, m, Then(fill.matrix, toTexture), aa, width,
                                    TintColour(draw, o.mul, o.add), TintColour(drawNoAlpha, o.mul, o.fringeAdd), z,
                                    textured);
                    FlushTextured(textured, texture);
                }
            }
            if (mesh.lineStyle >= 0 && !mesh.lineTris.empty() && mesh.lineVerts.size() / 2 <= kMaxMeshVerts) {
                const uint32_t style = sub.lineColours[size_t(mesh.lineStyle)];
                const uint32_t colour = CombineColour(style, draw, o.mul, o.add);
                if (aa && mesh.lineOffsets.size() / 2 <= kMaxMeshVerts)
                    AddFringes(mesh.lineVerts, mesh.lineEdges, mesh.lineOffsets, m, width, colour,
                               CombineColour(style, drawNoAlpha, o.mul, o.fringeAdd), z, out);
                AddTriangles(mesh.lineVerts, mesh.lineTris, m, colour, z, out);
            }
        }
}

}  // namespace

bool CSprite::LoadVectorData(const uint8_t* data, size_t size, int32_t xOrigin, int32_t yOrigin,
                             std::string* error) {
    auto vector = VectorData_Read(data, size, error);
    if (!vector) return false;
    FreeVectorData();
    m_pVector = std::move(vector);
    MakeTextures(*m_pVector);
    const VectorData& v = *m_pVector;
    if (!v.masks.empty()) {
        m_width = int32_t(std::min<uint32_t>(v.maskWidth, 32767));
        m_height = int32_t(std::min<uint32_t>(v.maskHeight, 32767));
        if (!m_fromGameData) m_collisionKind = 1;
        if (m_collisionKind == 1 && v.maskWidth <= 32767 && v.maskHeight <= 32767) {
            FreeMasks();
            m_generatedMasks = v.masks;
            m_masksGenerated = true;
            m_perFrameMasks = v.masks.size() > 1;
        }
    } else {
        m_width = PixelSize(v.right);
        m_height = PixelSize(v.bottom);
        if (!m_fromGameData) m_collisionKind = 0;
    }
    if (!m_fromGameData) {
        m_preload = true;
        m_bboxMode = 0;
    }
    if (!m_fromGameData || m_collisionKind == 1) {
        m_bboxLeft = v.left, m_bboxRight = v.right, m_bboxTop = v.top, m_bboxBottom = v.bottom;
        m_xOrigin = xOrigin, m_yOrigin = yOrigin;
    }
    m_numFrames = int32_t(std::min<size_t>(v.frames.size(), INT32_MAX));
    m_transparent = true;
    // Without rounding up, unlike a bitmap sprite's.
    double radius = 0;
    for (float cx : {m_bboxLeft, m_bboxRight})
        for (float cy : {m_bboxTop, m_bboxBottom})
            radius = std::max(radius, std::hypot(double(cx) - m_xOrigin, double(cy) - m_yOrigin));
    m_maxRadius = radius < 1e9 ? int32_t(radius) : 1000000000;
    return true;
}

bool CSprite::LoadVectorFileBytes(const uint8_t* data, size_t size, int32_t xOrigin, int32_t yOrigin) {
    // Read first, so that damaged data leaves the sprite untouched.
    auto vector = VectorData_Read(data, size);
    if (!vector) return false;
    const int32_t index = m_index;
    const char* name = m_pName;
    Clear();
    m_index = index;
    m_pName = name;
    m_fromGameData = false;
    if (!LoadVectorData(data, size, xOrigin, yOrigin)) return false;
    m_kind = 1;
    return true;
}

void CSprite::FreeVectorData() {
    if (m_pVector) {
        for (const auto& item : m_pVector->items) {
            if (!item) continue;
            if (item->textureId >= 0) GR_Texture_Free(item->textureId);
            for (const VectorSubshape& sub : item->subshapes)
                for (const VectorFillStyle& fill : sub.fills)
                    if (fill.kind == 2 && fill.textureId >= 0) GR_Texture_Free(fill.textureId);
        }
        m_pVector.reset();
    }
}

void CSprite::DrawVectorFrame(int32_t frame, float xOrigin, float yOrigin, float x, float y, float xscale,
                              float yscale, float angle, int32_t colour, float alpha) {
    if (!m_pVector || m_pVector->items.empty() || m_pVector->frames.empty()) return;
    VectorData& v = *m_pVector;
    // Made on first use as well as when loading: data may be loaded before
    // a graphics device can take textures.
    MakeTextures(v);
    const uint32_t addressU = g_States.GetSamplerState(0, SS_ADDRESSU);
    const uint32_t addressV = g_States.GetSamplerState(0, SS_ADDRESSV);
    const int32_t count = int32_t(std::min<size_t>(v.frames.size(), INT32_MAX));
    int32_t f = frame % count;
    if (f < 0) f += count;

    const int32_t alphaByte = Clamp255(int32_t(std::clamp(alpha, -1.f, 2.f) * 255));
    const int32_t draw[4] = {colour & 0xff, colour >> 8 & 0xff, colour >> 16 & 0xff, alphaByte};

    VectorMatrix frameMatrix;
    frameMatrix.tx = -xOrigin / kVectorUnitScale;
    frameMatrix.ty = -yOrigin / kVectorUnitScale;
    VectorMatrix scale;
    scale.a = xscale * kVectorUnitScale;
    scale.d = yscale * kVectorUnitScale;
    frameMatrix = Then(frameMatrix, scale);
    // Positive angles turn anticlockwise on the screen, y pointing down.
    const float radians = angle * 0.017453292f, c = std::cos(radians), s = std::sin(radians);
    VectorMatrix turn;
    turn.a = c, turn.c = s, turn.b = -s, turn.d = c;
    turn.tx = x, turn.ty = y;
    frameMatrix = Then(frameMatrix, turn);

    const float z = GR_Draw_Get_Depth();
    const ConstantTexel texel = ConstantTexelOf(m_ppTPE, m_numTPE);
    std::vector<Vertex16>& verts = Scratch().verts;
    verts.clear();
    // Each object's vertices reach the batch before the next state change,
    // so that every object is drawn under the stencil states set for it.
    auto drawObject = [&](const VectorObject& o, bool aa) {
        if (o.drawable == 0) return;
        const VectorItem* item = v.items[o.itemId].get();
        if (!item || item->type != VECTOR_ITEM_SHAPE) return;
        DrawShape(*item, Then(o.matrix, frameMatrix), draw, o, aa, z, v.items, m_ppTPE, m_numTPE, texel, verts);
        Flush(verts, texel);
    };

    // Clip layers: a clip layer adds one to the stencil where it covers and
    // draws no colour; the objects after it, up to its clip depth, are drawn
    // only where the stencil equals the number of open clip layers; when the
    // clip ends its shape is drawn again to take its one away, so the
    // stencil is back to what it was when the frame is done.
    constexpr int32_t kSaved[] = {RS_STENCILREF, RS_STENCILENABLE, RS_STENCILFUNC,
                                  RS_STENCILPASS, RS_COLORWRITEENABLE, RS_ZWRITEENABLE};
    uint32_t saved[std::size(kSaved)];
    for (size_t i = 0; i < std::size(kSaved); ++i) saved[i] = g_States.GetRenderState(kSaved[i]);
    const uint32_t colourWrites = g_States.GetRenderState(RS_COLORWRITEENABLE);
    const uint32_t zWrites = g_States.GetRenderState(RS_ZWRITEENABLE);
    constexpr uint32_t kEqual = 3, kAlways = 8, kKeep = 1, kIncrement = 7, kDecrement = 8;
    auto writesOff = [&](uint32_t operation) {
        g_States.SetRenderState(RS_STENCILFUNC, kAlways);
        g_States.SetRenderState(RS_STENCILPASS, operation);
        g_States.SetRenderState(RS_COLORWRITEENABLE, 0);
        g_States.SetRenderState(RS_ZWRITEENABLE, 0);
    };
    auto testEqual = [&](uint32_t reference) {
        g_States.SetRenderState(RS_STENCILREF, reference);
        g_States.SetRenderState(RS_STENCILFUNC, kEqual);
        g_States.SetRenderState(RS_STENCILPASS, kKeep);
        g_States.SetRenderState(RS_COLORWRITEENABLE, colourWrites);
        g_States.SetRenderState(RS_ZWRITEENABLE, zWrites);
    };
    std::vector<const VectorObject*>& clips = Scratch().clips;
    clips.clear();
    for (const VectorObject& o : v.frames[size_t(f)].objects) {
        for (size_t k = 0; k < clips.size();) {
            if (clips[k]->clipDepth >= o.depth) {
                ++k;
                continue;
            }
            writesOff(kDecrement);
            drawObject(*clips[k], false);
            testEqual(uint32_t(clips.size() - 1));
            clips.erase(clips.begin() + ptrdiff_t(k));
        }
        const bool clip = o.clipDepth > 0;
        if (clip) {
            clips.push_back(&o);
            g_States.SetRenderState(RS_STENCILENABLE, 1);
            writesOff(kIncrement);
        }
        if (clips.empty()) g_States.SetRenderState(RS_STENCILENABLE, 0);
        drawObject(o, clip ? false : g_VectorAAEnabled);
        if (clip) testEqual(uint32_t(clips.size()));
    }
    if (!clips.empty()) {
        writesOff(kDecrement);
        for (const VectorObject* c : clips) drawObject(*c, false);
    }
    Flush(verts, texel);
    for (size_t i = 0; i < std::size(kSaved); ++i) g_States.SetRenderState(kSaved[i], saved[i]);
    g_States.SetSamplerState(0, SS_ADDRESSU, addressU);
    g_States.SetSamplerState(0, SS_ADDRESSV, addressV);
}

void CSprite::DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, bool horizontal,
                              bool vertical, float left, float top, float width, float height, int32_t colour,
                              float alpha) {
    if (xscale == 0 || yscale == 0) return;
    const float tw = std::fabs(xscale) * float(m_width), th = std::fabs(yscale) * float(m_height);
    if (!(tw >= 1) || !(th >= 1)) return;
    float ox = float(m_xOrigin) * xscale, oy = float(m_yOrigin) * yscale;
    if (xscale < 0) ox += tw;
    if (yscale < 0) oy += th;
    if (!horizontal) left = 0;
    if (!vertical) top = 0;
    auto wrap = [](float c, float t) {
        if (!(c >= 0 && c < t)) c = std::fmod(std::fmod(c, t) + t, t);
        return c > 0 ? c - t : c;
    };
    const float cx = wrap(x - left - ox, tw), cy = wrap(y - top - oy, th);
    const float firstX = cx + ox + left, firstY = cy + oy + top;
    const int32_t columns = horizontal ? int32_t(std::min(std::ceil(width / tw) + 1, 10000.f)) : 1;
    const int32_t rows = vertical ? int32_t(std::min(std::ceil(height / th) + 1, 10000.f)) : 1;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t col = 0; col < columns; ++col)
            DrawVectorFrame(frame, float(m_xOrigin), float(m_yOrigin), firstX + float(col) * tw,
                            firstY + float(r) * th, xscale, yscale, 0, colour, alpha);
}
