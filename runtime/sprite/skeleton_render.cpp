// Skeleton drawing, bounds and collisions: a posed skeleton becomes
// triangles in the vertex batch (one reservation per attachment, so slots on
// one texture merge), its bounding polygons are kept in room space turned by
// the pose's angle, and the collision questions of instances are answered
// against those polygons.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/core/instance.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/shader.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/lib/ds_list.h"
#include "runtime/sprite/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"

// While this is false, Render leaves the blend states alone and each slot draws with whatever the
// caller has set. While it is true, Render sets the states per slot and puts the caller's four
// values back at the end.
bool g_SkeletonBlendModes = false;

namespace {

constexpr double kPi = double(3.1415927f);
constexpr int32_t kSrcBlend = 6, kDestBlend = 7, kSrcBlendAlpha = 34, kDestBlendAlpha = 35;

// Source / destination blend factors by slot blend mode, straight and
// premultiplied alpha.
void BlendFactors(skel::BlendMode mode, bool premultiplied, uint32_t& src, uint32_t& dst) {
    // Premultiplied alpha changes the source factor of Normal and Additive only: Normal gives 5
    // and 6 for straight alpha, 2 and 6 for premultiplied. Multiply and Screen use the same pair
    // for both.
    switch (mode) {
    case skel::BlendMode::Normal: src = premultiplied ? 2 : 5, dst = 6; return;
    case skel::BlendMode::Additive: src = premultiplied ? 2 : 5, dst = 2; return;
    case skel::BlendMode::Multiply: src = 9, dst = 6; return;
    case skel::BlendMode::Screen: src = 2, dst = 4; return;
    }
    // Reached by a mode outside the four cases, so src and dst are written on every path.
    src = 5, dst = 6;
}

// Truncates rather than rounds: 0.5 becomes 127.5 and then 127. Nothing clamps, so the range
// expected is 0 to 1; 2.0 would become 510 and keep only its low byte, 254.
uint8_t Channel(float v) { return uint8_t(int32_t(v * 255.0f)); }

// The scratch buffer of world vertices, grown to powers of two and never shrunk.
std::vector<float>& Scratch(size_t floats) {
    // One buffer serves every caller, and a larger request may move it. A pointer into it
    // therefore holds only until the next call, which is why Render uses it up within one slot.
    static std::vector<float> scratch;
    if (scratch.size() < floats) {
        // Doubling starts at 4, so a request for 10 floats goes 4, 8, 16.
        size_t size = 4;
        while (size < floats) size *= 2;
        scratch.resize(size);
    }
    return scratch;
}

// A rotation about (cx, cy) by an angle in degrees. The angle is negated, so with y pointing down
// a positive angle turns counter-clockwise on screen: 90 degrees about (10, 10) takes (12, 10) to
// (10, 8).
struct Turn {
    double c, s, cx, cy;
    Turn(float angle, float x, float y) {
        const double t = -double(angle) * kPi / 180.0;
        c = std::cos(t), s = std::sin(t), cx = x, cy = y;
    }
    // X and Y are taken by value, so the outputs may be the same variables as the inputs.
    // UpdateBounds relies on this to turn vertices in place.
    void Apply(float X, float Y, float& ox, float& oy) const {
        ox = float(cx + (X - cx) * c - (Y - cy) * s);
        oy = float(cy + (X - cx) * s + (Y - cy) * c);
    }
};

// The tint-black colour of the current shader: the shader seen by the last
// render (a change forces one upload), its uniform (-1: it has none) and the
// values last uploaded; the batch is flushed before each upload.
struct TintBlack {
    // Tells "no render yet" apart from "last render had no shader", since shader is -1 in both.
    bool seen = false;
    int32_t shader = -1;
    int32_t handle = -1;
    float values[4] = {};
} g_tintBlack;

void DrawLine(float x1, float y1, float x2, float y2) { g_SkeletonServices.drawLine(x1, y1, x2, y2); }

// Draws the box and then the outline of each polygon, with the coordinates as they stand.
// UpdateBounds must have turned them into room space beforehand.
void DrawBounds(const skel::SkeletonBounds& bounds) {
    DrawLine(bounds.minX, bounds.minY, bounds.minX, bounds.maxY);
    DrawLine(bounds.minX, bounds.maxY, bounds.maxX, bounds.maxY);
    DrawLine(bounds.maxX, bounds.maxY, bounds.maxX, bounds.minY);
    DrawLine(bounds.maxX, bounds.minY, bounds.minX, bounds.minY);
    for (const auto& polygon : bounds.polygons) {
        const auto& v = polygon.vertices;
        const size_t n = v.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            // The wrap closes the outline: with four vertices, the last edge runs from 3 back to
            // 0.
            size_t j = (i + 1) % n;
            DrawLine(v[2 * i], v[2 * i + 1], v[2 * j], v[2 * j + 1]);
        }
    }
}

// Whether (px, py) lies left of every edge a→b in the sense the formula gives.
bool InsideEdges(const float* p, size_t n, float px, float py, bool positiveForm) {
    for (size_t i = 0; i < n; ++i) {
        const float ax = p[2 * i], ay = p[2 * i + 1], bx = p[2 * ((i + 1) % n)], by = p[2 * ((i + 1) % n) + 1];
        // Both forms compute the same cross product with the factors in another order. What
        // differs is the sign demanded below, one for each direction of winding. For the square
        // (0,0), (4,0), (4,4), (0,4) and the point (1,1), the first two edges give -4 and -12, so
        // only the negative form can accept it.
        const float value = positiveForm ? (px - ax) * (by - ay) - (py - ay) * (bx - ax)
                                         : (by - ay) * (px - ax) - (bx - ax) * (py - ay);
        // The comparison is strict and negated, so a point exactly on an edge fails, and so does a
        // NaN.
        if (positiveForm ? !(value > 0) : !(value < 0)) return false;
    }
    return true;
}

// Whether the point lies inside the convex polygon, whichever way round it turns.
bool InConvex(const float* p, size_t n, float px, float py) {
    // Mirroring by a negative scale reverses the winding, hence the two tries. A polygon squashed
    // to a line or a point contains nothing, because its edge values add up to zero and cannot all
    // share one sign.
    return InsideEdges(p, n, px, py, true) || InsideEdges(p, n, px, py, false);
}

}  // namespace

// ---- rendering -------------------------------------------------------------------------------

void CSkeletonSprite::Render(skel::Skeleton& skeleton, int32_t colour, float alpha, float angle, float cx, float cy) {
    // saved and keys share their index, and the restore after the loop depends on that. Nothing
    // returns from inside the loop, so the restore is always reached.
    uint32_t saved[4] = {};
    const int32_t keys[4] = {kSrcBlend, kDestBlend, kSrcBlendAlpha, kDestBlendAlpha};
    if (g_SkeletonBlendModes)
        for (int i = 0; i < 4; ++i) saved[i] = g_States.GetRenderState(keys[i]);
    // Red is the lowest byte, then green, then blue; higher bits are ignored because alpha arrives
    // separately. 0x0000FF gives red 1 and the others 0.
    const float red = float(colour & 0xFF) / 255.0f, green = float((colour >> 8) & 0xFF) / 255.0f,
                blue = float((colour >> 16) & 0xFF) / 255.0f;
    const Shader* current = Shader_Requested();
    const int32_t shader = current ? current->index : -1;
    bool forceTint = false;
    // The uniform is looked up only when the shader differs from that of the last render. The
    // upload is forced then because the remembered values were sent to another shader and say
    // nothing about this one.
    if (!g_tintBlack.seen || shader != g_tintBlack.shader) {
        g_tintBlack.seen = true;
        g_tintBlack.shader = shader;
        g_tintBlack.handle = current ? Shader_Get_Uniform(current, "kx_SpineTintBlackColour") : -1;
        forceTint = true;
    }
    // The vertices are computed without the draw angle; this turn adds it as each vertex is
    // written.
    const Turn turn(angle, cx, cy);
    // Two triangles that share corners 0 and 2 of the region's quad.
    static const uint16_t kQuad[6] = {0, 1, 2, 2, 3, 0};
    const float depth = GR_Draw_Get_Depth();
    for (skel::Slot* slot : skeleton.drawOrder) {
        skel::Attachment* attachment = slot->attachment;
        if (!attachment) {
            // An empty slot may still be the one on which a clip ends, so the clipper has to hear
            // of it before the slot is skipped.
            if (m_pClipper) m_pClipper->ClipEnd(*slot);
            continue;
        }
        // Set before any vertices are reserved, so that they are drawn with this slot's factors.
        // Colour and alpha get the same pair.
        if (g_SkeletonBlendModes) {
            uint32_t src, dst;
            BlendFactors(slot->data.blendMode, m_premultiplied, src, dst);
            g_States.SetRenderState(kSrcBlend, src);
            g_States.SetRenderState(kSrcBlendAlpha, src);
            g_States.SetRenderState(kDestBlend, dst);
            g_States.SetRenderState(kDestBlendAlpha, dst);
        }
        const float* vertices = nullptr;
        const float* uvs = nullptr;
        const uint16_t* triangles = nullptr;
        // Stays 0 for attachment types not handled below, such as bounding boxes. They draw
        // nothing but still reach ClipEnd at the bottom of the loop.
        int32_t triangleCount = 0;
        skel::Color ac;
        const skel::AtlasRegion* region = nullptr;
        if (attachment->type == skel::AttachmentType::Region) {
            auto* r = static_cast<skel::RegionAttachment*>(attachment);
            std::vector<float>& scratch = Scratch(8);
            r->ComputeWorldVertices(slot->bone, scratch.data(), 0, 2);
            vertices = scratch.data(), uvs = r->uvs, triangles = kQuad, triangleCount = 6;
            ac = r->color, region = r->region;
        } else if (attachment->type == skel::AttachmentType::Mesh) {
            auto* m = static_cast<skel::MeshAttachment*>(attachment);
            // worldVerticesLength counts floats, not vertices: the stride of 2 means a mesh of 10
            // vertices needs 20.
            std::vector<float>& scratch = Scratch(size_t(m->worldVerticesLength));
            m->ComputeWorldVertices(*slot, 0, m->worldVerticesLength, scratch.data(), 0, 2);
            vertices = scratch.data(), uvs = m->uvs.data(), triangles = m->triangles.data();
            triangleCount = int32_t(m->triangles.size());
            ac = m->color, region = m->region;
        } else if (attachment->type == skel::AttachmentType::Clipping) {
            // Made when the first clipping attachment turns up and then kept by the sprite for
            // later renders. The null checks elsewhere cover sprites that have not met one.
            if (!m_pClipper) m_pClipper = std::make_unique<skel::SkeletonClipping>();
            m_pClipper->ClipStart(*slot, *static_cast<skel::ClippingAttachment*>(attachment));
            // Goes on without calling ClipEnd, so the clip just opened stays in force for the
            // slots that follow.
            continue;
        }
        const skel::Color& sc = skeleton.color;
        const skel::Color& lc = slot->color;
        // Each channel is the product of skeleton, slot, attachment and caller colour, packed from
        // the top byte down as alpha, blue, green, red. With all factors 1 except a slot alpha of
        // 0.5, the word is 0x7FFFFFFF.
        const uint32_t word = uint32_t(Channel(sc.a * lc.a * ac.a * alpha)) << 24 |
                              uint32_t(Channel(sc.b * lc.b * ac.b * blue)) << 16 |
                              uint32_t(Channel(sc.g * lc.g * ac.g * green)) << 8 | Channel(sc.r * lc.r * ac.r * red);
        if (shader >= 0 && g_tintBlack.handle >= 0) {
            // A slot without a dark colour gets black rather than being skipped, otherwise it
            // would inherit the tint of the slot drawn before it. The fourth value sent is the
            // caller's alpha; the dark colour's own alpha is not used.
            const skel::Color dark = slot->hasDarkColor ? slot->darkColor : skel::Color{0, 0, 0, 1};
            const float tint[4] = {dark.r * red, dark.g * green, dark.b * blue, alpha};
            // An unchanged tint costs no flush, so neighbouring slots with equal tints can stay in
            // one batch.
            if (forceTint || std::memcmp(tint, g_tintBlack.values, sizeof tint) != 0) {
                // The order matters: waiting vertices must be drawn with the old tint, and a
                // pending shader must be in place before its uniform is set.
                Graphics::Flush();
                if (Shader_Pending()) Shader_Apply_Current();
                std::memcpy(g_tintBlack.values, tint, sizeof tint);
                Shader_Set_Uniform_F_Array(g_tintBlack.handle, 4, tint);
                forceTint = false;
            }
        }
        if (m_pClipper && m_pClipper->IsClipping() && triangleCount > 0) {
            // From here the vertices, uvs, indices and count all come from the clipper and must be
            // swapped together, because the new indices refer to the new vertices. A fully clipped
            // attachment ends with a count of 0 and draws nothing.
            m_pClipper->ClipTriangles(vertices, triangles, triangleCount, uvs);
            vertices = m_pClipper->clippedVertices.data();
            uvs = m_pClipper->clippedUVs.data();
            triangles = m_pClipper->clippedTriangles.data();
            triangleCount = int32_t(m_pClipper->clippedTriangles.size());
        }
        const auto* record = region && region->page ? static_cast<SkeletonPageTexture*>(region->page->rendererObject)
                                                    : nullptr;
        // An entry means the atlas page was packed into a texture page, whose texture is then
        // used; otherwise the page has a texture of its own. -1 stands for an attachment with no
        // region, page or record.
        const int32_t textureIndex = record ? (record->entry ? record->entry->texture : record->textureId) : -1;
        GRTexture* texture = textureIndex >= 0 ? GR_Texture_Get(textureIndex, false, false, false, true) : nullptr;
        // A missing texture skips only the drawing, so the ClipEnd below still runs.
        if (triangleCount > 0 && texture && texture->native) {
            auto* out = static_cast<Vertex24*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, texture->native,
                                                                    VertexKind::Textured, triangleCount));
            // triangleCount is a number of indices, three per triangle. Shared corners are written
            // out again for each index, so a region quad takes 6 vertices.
            for (int32_t i = 0; i < triangleCount; ++i) {
                const size_t k = triangles[i];
                float u = uvs[2 * k], v = uvs[2 * k + 1];
                if (record->entry) {
                    // The page is a part of a texture page: map onto its rectangle.
                    u = (record->entry->x + u * record->entry->w) * texture->texelWidth;
                    // For an entry with y 64 and h 128, v = 0.25 lands on pixel row 96; a
                    // texelHeight of 1/512 turns that into 0.1875.
                    v = (record->entry->y + v * record->entry->h) * texture->texelHeight;
                }
                Vertex24& vertex = out[i];
                vertex.u = u, vertex.v = v, vertex.colour = word, vertex.z = depth;
                // Turning comes after clipping, so the clip polygon and the triangles are compared
                // in the same unturned space.
                turn.Apply(vertices[2 * k], vertices[2 * k + 1], vertex.x, vertex.y);
            }
        }
        // Called after the slot is drawn, so the slot that ends a clip is itself still clipped.
        if (m_pClipper) m_pClipper->ClipEnd(*slot);
    }
    // Closes a clip still open after the last slot. The clipper outlives this call, so the clip
    // would otherwise carry over into the next render.
    if (m_pClipper) m_pClipper->ClipEnd();
    if (g_SkeletonBlendModes)
        for (int i = 0; i < 4; ++i) g_States.SetRenderState(keys[i], saved[i]);
}

void CSkeletonSprite::Draw(float frame, float x, float y, float xscale, float yscale, float angle, int32_t colour,
                           float alpha) {
    // The y direction is a static setting of Bone, not part of an instance, so it is set before
    // the pose is computed.
    skel::Bone::SetYDown(true);
    if (CSkeletonInstance* si = Skeleton_GetInstance(g_SkeletonDrawInstance)) {
        si->UpdatePose(frame, x, y, xscale, yscale, angle, g_SkeletonDrawInstance, nullptr);
        if (!si->m_pSkeleton) return;
        // The pivot is the skeleton's position as UpdatePose left it, not the x and y passed in.
        Render(*si->m_pSkeleton, colour, alpha, angle, si->m_pSkeleton->x, si->m_pSkeleton->y);
        if (si->m_drawCollision && si->m_pBounds) DrawBounds(*si->m_pBounds);
        return;
    }
    // With no instance to draw from, the null names ask for the default animation and skin on a
    // temporary instance.
    DrawSkeleton(nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr);
}

void CSkeletonSprite::DrawSkeleton(const char* animation, const char* skin, float frame, float x, float y,
                                   float xscale, float yscale, float angle, int32_t colour, float alpha,
                                   CInstance* instance) {
    skel::Bone::SetYDown(true);
    CSkeletonInstance* si = instance ? Skeleton_GetInstance(instance) : nullptr;
    std::unique_ptr<CSkeletonInstance> temporary;
    // The temporary lasts for this call only. When a real instance is given, the animation and
    // skin set below stay on it after the draw.
    if (!si) {
        temporary = std::make_unique<CSkeletonInstance>(this);
        si = temporary.get();
    }
    const skel::Animation* before = si->m_pCurrentAnimation;
    // A null name sets the default each time, while a named animation or skin is set only if it
    // differs from the present one, so drawing the same one repeatedly does not set it anew.
    if (!animation) si->SetAnimation(nullptr, true, nullptr);
    else if (si->GetTrackAnimationName(0) != animation) si->SetAnimation(animation, true, nullptr);
    if (!skin) si->SetSkin(nullptr);
    else if (si->GetSkinName() != skin) si->SetSkin(skin);
    // Marks the pose as stale when the animation has changed, since frame, position and scale may
    // all be the same as in the last draw.
    if (si->m_pCurrentAnimation != before) si->m_poseDirty = true;
    si->UpdatePose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    if (si->m_pSkeleton) Render(*si->m_pSkeleton, colour, alpha, angle, x, y);
}

void CSkeletonSprite::DrawTime(const char* animation, const char* skin, float seconds, float x, float y,
                               float xscale, float yscale, float angle, int32_t colour, float alpha) {
    skel::Bone::SetYDown(true);
    CSkeletonInstance si(this);
    si.SetAnimation(animation, true, nullptr);
    si.SetSkin(skin);
    float frame = 0;
    // Converts seconds to the nearest whole frame. With a duration of 2 s and 60 frames, 0.51 s
    // gives 15.3 and so frame 15. Times beyond the end are not wrapped here: 3 s gives 90. An
    // animation without duration stays at frame 0, which also avoids the division by zero.
    if (const skel::Animation* current = si.m_pCurrentAnimation; current && current->duration > 0) {
        const float L = si.GetAnimationFrames(nullptr, 0);
        frame = std::floor(seconds / current->duration * L + 0.5f);
    }
    si.UpdatePose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    if (si.m_pSkeleton) Render(*si.m_pSkeleton, colour, alpha, angle, x, y);
}

void CSkeletonSprite::DrawInstance(CSkeletonInstance* source, const char* animation, const char* skin, float frame,
                                   float x, float y, float xscale, float yscale, float angle, int32_t colour,
                                   float alpha) {
    if (!source) return;
    skel::Bone::SetYDown(true);
    // All changes go to this copy, so the source keeps its animation, skin and pose. The sprite is
    // assigned before CopyFrom.
    CSkeletonInstance copy(nullptr);
    copy.m_pSprite = this;
    copy.CopyFrom(*source);
    copy.SetAnimation(animation, true, nullptr);
    copy.SetSkin(skin);
    copy.UpdatePose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    // Custom attachments that the source is showing are put on the copy again, matched by name.
    // This follows UpdatePose, so that neither the new animation and skin nor the posing can
    // replace them.
    if (source->m_pSkeleton)
        for (const auto& slot : source->m_pSkeleton->slots) {
            if (!slot->attachment) continue;
            for (const auto& custom : copy.m_customAttachments)
                if (custom->name == slot->attachment->name) {
                    copy.SetAttachment(slot->data.name.c_str(), custom->name.c_str(), true);
                    break;
                }
        }
    if (copy.m_pSkeleton) Render(*copy.m_pSkeleton, colour, alpha, angle, x, y);
}

void CSkeletonSprite::DrawCollision(const char* animation, float frame, float x, float y, float xscale,
                                    float yscale, float angle) {
    skel::Bone::SetYDown(true);
    CSkeletonInstance si(this);
    si.SetAnimation(animation, true, nullptr);
    si.m_poseDirty = true;
    si.UpdatePose(frame, x, y, xscale, yscale, angle, nullptr, m_pOwner);
    // Must follow UpdatePose, as it builds the polygons from the posed skeleton and turns them
    // into room space for drawing.
    si.UpdateBounds();
    if (si.m_pBounds) DrawBounds(*si.m_pBounds);
}

void CSkeletonSprite::FindSlotsAtPoint(CInstance* instance, const char* animation, const char* skin, float frame,
                                       float x, float y, float xscale, float yscale, float angle, float px, float py,
                                       int32_t listIndex) {
    CDS_List* list = DsList_Find(listIndex);
    if (!list) return;
    // Cleared before the instance is checked, so a call that cannot test anything leaves an empty
    // list and not the hits of an earlier call.
    list->Clear();
    skel::Bone::SetYDown(true);
    CSkeletonInstance* si = Skeleton_GetInstance(instance);
    if (!si || !si->m_pSkeleton) return;
    // Here a null name keeps what the instance has, unlike in DrawSkeleton, where it selects the
    // default. A name that is given stays set on the instance afterwards.
    if (animation) si->SetAnimation(animation, true, nullptr);
    if (skin) si->SetSkin(skin);
    si->UpdatePose(frame, x, y, xscale, yscale, angle, instance, nullptr);
    std::vector<const skel::Slot*> hits;
    // The opposite angle undoes the turn that Render applies, so one point is moved instead of
    // every vertex. It needs the skeleton's position and so must come after UpdatePose.
    const Turn back(-angle, si->m_pSkeleton->x, si->m_pSkeleton->y);
    // The point in the skeleton's own (unturned) space.
    float qx, qy;
    back.Apply(px, py, qx, qy);
    for (const skel::Slot* slot : si->m_pSkeleton->drawOrder) {
        const skel::Attachment* a = slot->attachment;
        if (!a) continue;
        // Only regions, bounding boxes and meshes can be hit. The test is on shape alone: colour,
        // alpha and texture pixels play no part.
        bool inside = false;
        if (a->type == skel::AttachmentType::Region) {
            float p[8];
            static_cast<const skel::RegionAttachment*>(a)->ComputeWorldVertices(slot->bone, p, 0, 2);
            inside = InConvex(p, 4, qx, qy);
        } else if (a->type == skel::AttachmentType::BoundingBox) {
            const auto* box = static_cast<const skel::BoundingBoxAttachment*>(a);
            std::vector<float> p(size_t(box->worldVerticesLength));
            box->ComputeWorldVertices(*slot, 0, box->worldVerticesLength, p.data(), 0, 2);
            inside = skel::Polygon_Contains(p.data(), int32_t(p.size()), qx, qy);
        } else if (a->type == skel::AttachmentType::Mesh) {
            const auto* mesh = static_cast<const skel::MeshAttachment*>(a);
            std::vector<float> p(size_t(mesh->worldVerticesLength));
            mesh->ComputeWorldVertices(*slot, 0, mesh->worldVerticesLength, p.data(), 0, 2);
            // A mesh need not be convex, so its triangles are tested one by one until one contains
            // the point. Each index is doubled because p holds x, y pairs.
            for (size_t t = 0; t + 2 < mesh->triangles.size() && !inside; t += 3) {
                const float tri[6] = {p[2 * mesh->triangles[t]],     p[2 * mesh->triangles[t] + 1],
                                      p[2 * mesh->triangles[t + 1]], p[2 * mesh->triangles[t + 1] + 1],
                                      p[2 * mesh->triangles[t + 2]], p[2 * mesh->triangles[t + 2] + 1]};
                inside = InConvex(tri, 3, qx, qy);
            }
        }
        if (inside) hits.push_back(slot);
    }
    // Hits were gathered in draw order, bottom first. Reading them backwards puts the topmost slot
    // at the start of the list: hits A, B, C are listed as C, B, A.
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
        RValue name;
        RValue_SetString(&name, (*it)->data.name.c_str());
        list->Add(&name);
        RValue_Release(&name);
    }
}

// ---- bounds and collisions -------------------------------------------------------------------

void CSkeletonInstance::UpdateBounds() {
    if (!m_pSkeleton || !m_pBounds) return;
    m_pSkeleton->UpdateWorldTransform();
    // Rebuilds the polygons from the skeleton, so the turn below starts from unturned vertices and
    // repeated calls do not add up.
    m_pBounds->Update(*m_pSkeleton, true);
    // Uses the angle remembered by the instance, so queries that pass no pose, such as
    // GetBoundsCount, can still refresh the bounds.
    const Turn turn(m_lastAngle, m_pSkeleton->x, m_pSkeleton->y);
    bool any = false;
    for (auto& polygon : m_pBounds->polygons)
        for (size_t i = 0; i + 1 < polygon.vertices.size(); i += 2) {
            turn.Apply(polygon.vertices[i], polygon.vertices[i + 1], polygon.vertices[i], polygon.vertices[i + 1]);
            any = true;
        }
    // The box found by Update belongs to the unturned polygons and has to be computed again once
    // they are turned.
    if (any) m_pBounds->UpdateAabb();
}

bool CSkeletonInstance::GetBoundingBox(float out[4], float frame, float x, float y, float xscale, float yscale,
                                       float angle) {
    // The sprite of the instance being drawn, if there is one, is handed to UpdatePose; the
    // collision methods below pass null instead.
    const CSprite* sprite = g_SkeletonDrawInstance ? Sprite_Get(g_SkeletonDrawInstance->m_spriteIndex) : nullptr;
    UpdatePose(frame, x, y, xscale, yscale, angle, nullptr, sprite);
    UpdateBounds();
    // On false, out is left unwritten.
    if (!m_pBounds || m_pBounds->polygons.empty()) return false;
    out[0] = m_pBounds->minX, out[1] = m_pBounds->minY, out[2] = m_pBounds->maxX, out[3] = m_pBounds->maxY;
    return true;
}

bool CSkeletonInstance::GetBoundsMinMax(float out[4]) {
    if (!m_pBounds) return false;
    // Takes no pose arguments: the bounds follow the skeleton as it was last posed.
    UpdateBounds();
    if (m_pBounds->polygons.empty()) return false;
    out[0] = m_pBounds->minX, out[1] = m_pBounds->minY, out[2] = m_pBounds->maxX, out[3] = m_pBounds->maxY;
    return true;
}

int32_t CSkeletonInstance::GetBoundsCount() {
    if (!m_pBounds) return 0;
    UpdateBounds();
    return int32_t(m_pBounds->polygons.size());
}

bool CSkeletonInstance::GetBoundsPolygon(int32_t index, std::string* name, std::vector<float>* coordinates) {
    if (!m_pBounds || index < 0) return false;
    UpdateBounds();
    // Checked after the refresh, because the number of polygons depends on the attachments now
    // shown. Boxes and polygons are parallel arrays, so one index serves both; the coordinates are
    // x, y pairs in room space.
    if (index >= int32_t(m_pBounds->polygons.size())) return false;
    *name = m_pBounds->boundingBoxes[size_t(index)]->name;
    *coordinates = m_pBounds->polygons[size_t(index)].vertices;
    return true;
}

bool CSkeletonInstance::CollisionPoint(float frame, float x, float y, float xscale, float yscale, float angle,
                                       float px, float py) {
    if (!m_pSkeleton) return false;
    UpdatePose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    UpdateBounds();
    // px and py are room coordinates and need no turning back, since UpdateBounds has already
    // turned the polygons.
    return m_pBounds && m_pBounds->ContainsPoint(px, py);
}

bool CSkeletonInstance::CollisionLine(float frame, float x, float y, float xscale, float yscale, float angle,
                                      float x1, float y1, float x2, float y2) {
    if (!m_pSkeleton) return false;
    UpdatePose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    UpdateBounds();
    return m_pBounds && m_pBounds->IntersectsSegment(x1, y1, x2, y2);
}

bool CSkeletonInstance::CollisionRectangle(float frame, float x, float y, float xscale, float yscale, float angle,
                                           float x1, float y1, float x2, float y2) {
    if (!m_pSkeleton) return false;
    UpdatePose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    UpdateBounds();
    if (!m_pBounds) return false;
    // The diagonal comes first, then the four sides. It can hit a polygon that lies within the
    // rectangle and touches none of its sides.
    const float segments[5][4] = {{x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
    for (const auto& s : segments)
        if (m_pBounds->IntersectsSegment(s[0], s[1], s[2], s[3])) return true;
    return false;
}

bool CSkeletonInstance::CollisionEllipse(float frame, float x, float y, float xscale, float yscale, float angle,
                                         float x1, float y1, float x2, float y2) {
    if (!m_pSkeleton) return false;
    UpdatePose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    UpdateBounds();
    if (!m_pBounds || m_pBounds->polygons.empty()) return false;
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = std::fabs(x2 - x1) / 2, ry = std::fabs(y2 - y1) / 2;
    // An ellipse with no width or height would divide by zero below. With y1 equal to y2, ry is 0
    // and the rectangle test takes over.
    if (rx <= 0 || ry <= 0) return CollisionRectangle(frame, x, y, xscale, yscale, angle, x1, y1, x2, y2);
    // The whole pixels of the ellipse's box that lie in the skeleton's box,
    // inside the ellipse and inside a polygon.
    const int32_t left = int32_t(std::max(m_pBounds->minX, std::min(x1, x2)));
    // If the two boxes do not overlap, the range is empty: 0 to 10 against 20 to 30 gives left 20
    // and right 10, and the loop never runs.
    const int32_t right = int32_t(std::min(m_pBounds->maxX, std::max(x1, x2)));
    const int32_t top = int32_t(std::max(m_pBounds->minY, std::min(y1, y2)));
    const int32_t bottom = int32_t(std::min(m_pBounds->maxY, std::max(y1, y2)));
    for (int32_t i = left; i <= right; ++i)
        for (int32_t j = top; j <= bottom; ++j) {
            // Scales the ellipse to a unit circle. For a box from (0, 0) to (10, 4), pixel (9, 3)
            // gives 0.64 + 0.25 = 0.89 and is inside, while (10, 3) gives 1.25 and is skipped. A
            // sum of exactly 1 still counts.
            const float u = (float(i) - cx) / rx, v = (float(j) - cy) / ry;
            if (u * u + v * v > 1) continue;
            if (m_pBounds->ContainsPoint(float(i), float(j))) return true;
        }
    return false;
}

bool CSkeletonInstance::CollisionSkeleton(float frame, float x, float y, float xscale, float yscale, float angle,
                                          CSkeletonInstance& other, float oframe, float ox, float oy, float oxscale,
                                          float oyscale, float oangle) {
    if (!m_pSkeleton || !other.m_pSkeleton) return false;
    UpdatePose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    UpdateBounds();
    // Each skeleton is posed and turned by its own angle, which brings both sets of polygons into
    // room space, where they can be compared.
    other.UpdatePose(oframe, ox, oy, oxscale, oyscale, oangle, nullptr, nullptr);
    other.UpdateBounds();
    if (!m_pBounds || !other.m_pBounds) return false;
    for (const auto& polygon : other.m_pBounds->polygons) {
        const auto& v = polygon.vertices;
        const size_t n = v.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            // Each edge of the other's polygons is tested against this skeleton's polygons, and
            // the first hit ends the search.
            if (m_pBounds->IntersectsSegment(v[2 * i], v[2 * i + 1], v[2 * j], v[2 * j + 1])) return true;
        }
    }
    return false;
}

bool CSkeletonInstance::CollisionSprite(float frame, float x, float y, float xscale, float yscale, float angle,
                                        const CSprite& sprite, const float otherBox[4], int32_t oframe, float ox,
                                        float oy, float oxscale, float oyscale, float oangle) {
    if (!m_pSkeleton || sprite.m_numFrames <= 0) return false;
    UpdatePose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    UpdateBounds();
    if (!m_pBounds || m_pBounds->polygons.empty()) return false;
    // Without a mask the sprite counts as solid, and each pixel in the overlap of the two boxes
    // goes straight to the polygon test.
    const uint8_t* mask = sprite.GetMask(oframe);
    // otherBox holds left, top, right and bottom in room space. Boxes that do not overlap give an
    // empty range, as in CollisionEllipse.
    const int32_t left = int32_t(std::max(m_pBounds->minX, otherBox[0]));
    const int32_t right = int32_t(std::min(m_pBounds->maxX, otherBox[2]));
    const int32_t top = int32_t(std::max(m_pBounds->minY, otherBox[1]));
    const int32_t bottom = int32_t(std::min(m_pBounds->maxY, otherBox[3]));
    const float t = -oangle * 0.017453292f;
    const float c = std::cos(t), s = std::sin(t);
    // A zero scale gives a zero inverse instead of a division by zero; that axis then maps every
    // pixel to the sprite's origin.
    const float ix = oxscale != 0 ? 1.0f / oxscale : 0, iy = oyscale != 0 ? 1.0f / oyscale : 0;
    for (int32_t i = left; i <= right; ++i)
        for (int32_t j = top; j <= bottom; ++j) {
            if (mask) {
                const float di = float(i) - ox, dj = float(j) - oy;
                // Takes the room pixel back into the mask: undo the position, the rotation and the
                // scale, then add the origin. With ox 100, scale 2, origin 8 and no angle, room x
                // 110 becomes 10 * 0.5 + 8 = 13.
                const int32_t u = int32_t((dj * s + di * c) * ix + float(sprite.m_xOrigin));
                const int32_t v = int32_t((dj * c - di * s) * iy + float(sprite.m_yOrigin));
                // The range checks come first, so the mask is read only for u and v inside the
                // sprite.
                if (u < 0 || v < 0 || u >= sprite.m_width || v >= sprite.m_height || !sprite.MaskBitSet(u, v, mask))
                    continue;
            }
            if (m_pBounds->ContainsPoint(float(i), float(j))) return true;
        }
    return false;
}
