// Particle drawing. Shapes go straight into the batch as two triangles with
// the shape texture; sprites and embedded shape images go through their own
// drawing. Additive types switch the blend mode for as long as they run and
// the kept blend states come back afterwards.
#include "runtime/particles/particle_draw.h"

#include <cmath>

#include "runtime/draw/draw_state.h"
#include "runtime/gfx/builtin_images.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/matrix.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_group.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/particles/particle_system.h"
#include "runtime/particles/particle_types.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/window/window_services.h"
#include "runtime/world/layer.h"

namespace {

constexpr double kRadians = 3.14159265358979323846 / 180.0;

// Indexed by shape number, in step with the two arrays below and with the built-in images, where
// shape n uses image n + 1. Reordering the names alone would bind images to the wrong shapes.
const char* const kShapeNames[kParticleShapeCount] = {
    "pt_shape_pixel", "pt_shape_disk",  "pt_shape_square",    "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle", "pt_shape_ring", "pt_shape_sphere",    "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke", "pt_shape_snow",
};

// -1 marks a texture not made yet; it is what ShapeTexture and Particle_CreateShapeTextures test.
int32_t g_shapeTextures[kParticleShapeCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
TPE* g_shapeImages[kParticleShapeCount] = {};

NativeTexture* ShapeTexture(int32_t shape) {
    // Textures are made on first use if they are not there yet. A shape whose image did not decode
    // stays at -1, gives null here, and is tried again at the next draw.
    if (g_shapeTextures[shape] < 0) Particle_CreateShapeTextures();
    return g_shapeTextures[shape] < 0 ? nullptr : GR_Texture_Get_Native(g_shapeTextures[shape]);
}

// The phase over 16 steps as a triangle wave, -1 .. 1.
float Triangle16(int64_t phase) {
    // The remainder of a negative phase is negative in C++, so it is lifted into 0 .. 15 first.
    // Phase 0 gives -1, phase 4 gives 0, phase 8 gives the peak of 1, and phase 12 (3, folded to
    // 1) gives 0 again.
    int64_t p = phase % 16;
    if (p < 0) p += 16;
    float v = float(p) * 0.25f;
    if (v > 2) v = 4 - v;
    return v - 1;
}

// Takes the four blend states when constructed. Nothing is put back by the destructor: whoever
// changes the blend mode has to call Restore.
struct KeptBlend {
    uint32_t states[4];
    static constexpr int32_t kIndex[4] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA};
    KeptBlend() {
        for (int i = 0; i < 4; ++i) states[i] = g_States.GetRenderState(kIndex[i]);
    }
    void Restore() const {
        for (int i = 0; i < 4; ++i) g_States.SetRenderState(kIndex[i], states[i]);
    }
};

void DrawShape(NativeTexture* texture, float x, float y, float xs, float ys, float angle, int32_t colour,
               float alpha) {
    auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, texture, VertexKind::Textured, 6));
    if (!v) return;
    // The centre is cut to whole pixels, toward zero, while the half sizes keep their fractions. A
    // shape is 64 pixels wide at scale 1, so xs = 0.5 gives hx = 16 and a quad from cx - 16 to cx
    // + 16.
    const float cx = std::trunc(x), cy = std::trunc(y);
    const float hx = 32 * xs, hy = 32 * ys;
    const float dx[6] = {-hx, hx, hx, hx, -hx, -hx}, dy[6] = {-hy, -hy, hy, hy, hy, -hy};
    const float u[6] = {0, 1, 1, 1, 0, 0}, w[6] = {0, 0, 1, 1, 1, 0};
    const uint32_t* corners = GR_Colour_Quad_Corners(colour, alpha);
    // The two triangles share the first and third corners, so those colours appear twice, in the
    // same order as the positions and texture coordinates above.
    const uint32_t corner[6] = {corners[0], corners[1], corners[2], corners[2], corners[3], corners[0]};
    const float z = GR_Draw_Get_Depth();
    const bool turned = std::fabs(angle) >= 0.0001f;
    const float c = turned ? float(std::cos(angle * kRadians)) : 1, s = turned ? float(std::sin(angle * kRadians)) : 0;
    for (int i = 0; i < 6; ++i) {
        v[i].u = u[i], v[i].v = w[i];
        v[i].colour = corner[i];
        // With y pointing down, a positive angle turns counterclockwise: at 90 degrees the offset
        // (32, 0) becomes (0, -32), straight up.
        v[i].x = turned ? cx + c * dx[i] + s * dy[i] : cx + dx[i];
        v[i].y = turned ? cy - s * dx[i] + c * dy[i] : cy + dy[i];
        v[i].z = z;
    }
}

void DrawParticles(const CParticleSystem& system, const CParticleEmitter& emitter, int32_t colour, float alpha) {
    const float ox = system.global_space ? 0 : system.x, oy = system.global_space ? 0 : system.y;
    // Taken before any switch to additive. The loop may be left with break but not with return,
    // since the restore after it would be skipped and the additive mode would leak into later
    // drawing.
    const KeptBlend kept;
    bool additive = false;
    const int32_t count = emitter.particle_count;
    const int32_t first = system.oldtonew ? 0 : count - 1, step = system.oldtonew ? 1 : -1;
    for (int32_t i = first; i >= 0 && i < count; i += step) {
        const CParticle& p = *emitter.particles[size_t(i)];
        if (p.life <= 0) break;
        const CParticleType* type = ParticleType_Get(p.type);
        if (!type) continue;
        CSprite* sprite = type->sprite >= 0 ? Sprite_Get(type->sprite) : nullptr;
        // Without a sprite the shape number indexes the image and texture arrays further down, so
        // it has to be in range here.
        if (!sprite && (type->shape < 0 || type->shape >= kParticleShapeCount)) break;
        int32_t frame = 0;
        if (sprite) {
            if (sprite->m_numFrames <= 0) break;
            frame = p.start_frame;
            if (type->animate)
                frame = (type->stretch ? int32_t(int64_t(sprite->m_numFrames) * p.age / std::max(1, p.life)) : p.age) +
                        p.start_frame;
            frame %= sprite->m_numFrames;
            if (frame < 0) frame += sprite->m_numFrames;
        }
        float angle = p.angle + (type->ang_relative ? p.direction : 0) +
                      Triangle16(int64_t(p.age) + 2 * int64_t(p.seed)) * type->ang_wiggle;
        const float s = Triangle16(int64_t(p.age) + p.seed);
        const float xs = p.xsize + s * type->size_xwiggle, ys = p.ysize + s * type->size_ywiggle;
        if (type->additive && !additive) {
            GR_Set_Blend_Mode(1);
            additive = true;
        } else if (!type->additive && additive) {
            kept.Restore();
            additive = false;
        }
        const int32_t c = Colour_Multiply(Colour_Multiply(p.colour, colour), system.colour);
        const float a = system.alpha * p.alpha * alpha;
        const float x = p.x + ox, y = p.y + oy, X = xs * type->xscale, Y = ys * type->yscale;
        // A sprite comes first, then an embedded image bound to the shape, then the built-in
        // texture. The image call takes radians, the other two degrees.
        if (sprite) {
            sprite->Draw(float(frame), x, y, X, Y, angle, c, a);
        } else if (TPE* image = g_shapeImages[type->shape]) {
            GR_Texture_Draw_TPE(image, 32, 32, x, y, X, Y, float(angle * kRadians), c, a);
        } else if (NativeTexture* texture = ShapeTexture(type->shape)) {
            DrawShape(texture, x, y, X, Y, angle, c, a);
        }
    }
    if (additive) kept.Restore();
}

// Whether any of the system's emitters has a particle to draw.
bool HasParticles(const CParticleSystem& system) {
    for (const CParticleEmitter* emitter : system.emitters)
        if (emitter->enabled && emitter->particle_count > 0) return true;
    return false;
}

void DrawEmitters(const CParticleSystem& system, int32_t colour, float alpha) {
    for (const CParticleEmitter* emitter : system.emitters)
        if (emitter->enabled) DrawParticles(system, *emitter, colour, alpha);
}

}  // namespace

void ParticleSystem_Draw(int32_t index, int32_t colour, float alpha) {
    CParticleSystem* system = ParticleSystem_Get(index);
    if (!system) return;
    if (!system->global_space) return DrawEmitters(*system, colour, alpha);
    // Particles in global space already stand where the system's matrix put them.
    Matrix saved, identity;
    // The identity is set only while the emitters draw; the caller's matrix, which may be the
    // placement from ParticleSystem_DrawElement, is put back afterwards.
    Graphics::GetMatrix(MATRIX_WORLD, saved);
    Matrix_Identity(identity);
    Graphics::SetMatrix(MATRIX_WORLD, identity);
    DrawEmitters(*system, colour, alpha);
    Graphics::SetMatrix(MATRIX_WORLD, saved);
}

void ParticleSystem_DrawElement(CLayer*, CLayerParticleSystemElement* element) {
    CParticleSystem* system = ParticleSystem_Get(element->m_systemId);
    if (!system || !system->automatic_draw) return;
    const float sx = system->x, sy = system->y;
    Matrix to, scale, rotate, from, a, b, placement;
    Matrix_Identity(to);
    // The system's position is moved to the origin, scaled and turned there, then moved back with
    // the element's offset. With the system at (100, 50), the element at (10, 20), x scale 2 and
    // no angle, a particle at (110, 50) goes to (10, 0), (20, 0) and ends at (130, 70).
    to.m[12] = -sx, to.m[13] = -sy;
    Matrix_Identity(scale);
    scale.m[0] = element->m_xscale, scale.m[5] = element->m_yscale;
    Matrix_Build_Rotation_Z(rotate, system->angle + element->m_angle);
    Matrix_Identity(from);
    from.m[12] = element->m_x + sx, from.m[13] = element->m_y + sy;
    Matrix_Multiply(a, to, scale);
    Matrix_Multiply(b, a, rotate);
    Matrix_Multiply(placement, b, from);
    // Stored before the early return below, so the system's matrix stays current even while it has
    // nothing to draw.
    ParticleSystem_SetMatrix(element->m_systemId, placement.m);
    // A change of the transform flushes the batch: a system with nothing to
    // draw leaves both, and what is batched waits for its usual flush.
    if (!HasParticles(*system)) return;
    Matrix saved;
    Graphics::GetMatrix(MATRIX_WORLD, saved);
    Graphics::SetMatrix(MATRIX_WORLD, placement);
    ParticleSystem_Draw(element->m_systemId, int32_t(element->m_blend & 0xFFFFFF), element->m_alpha);
    Graphics::SetMatrix(MATRIX_WORLD, saved);
}

void Particle_CreateShapeTextures() {
    for (int32_t shape = 0; shape < kParticleShapeCount; ++shape) {
        // Textures already made are kept, so a repeated call only fills in the missing ones.
        if (g_shapeTextures[shape] >= 0) continue;
        NativeTexture* native = BuiltinImage_Decode(shape + 1);
        if (native) g_shapeTextures[shape] = GR_Texture_Create_From_Native(native, 64, 64);
    }
}

void Particle_FreeShapeTextures() {
    for (int32_t& texture : g_shapeTextures) {
        if (texture >= 0) GR_Texture_Free(texture);
        // Back to -1, so a freed id is not used again and a later draw makes the texture anew.
        texture = -1;
    }
    for (TPE*& image : g_shapeImages) image = nullptr;
}

void Particle_BindShapeImages() {
    for (int32_t shape = 0; shape < kParticleShapeCount; ++shape) {
        EmbeddedImage* image = EmbeddedImage_Find(kShapeNames[shape], true);
        // A shape without a matching image gets null, which also clears an earlier binding and
        // lets its texture draw.
        g_shapeImages[shape] = image ? image->tpe : nullptr;
    }
}
