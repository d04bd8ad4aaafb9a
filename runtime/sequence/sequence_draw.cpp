// Drawing a sequence element: the element's instance is brought up to date,
// then the track tree is walked together with its evaluation nodes, each
// node's matrix applied on top of the world matrix for its track and its
// subtree. Graphic tracks draw the sprite frame of the key at the head, text
// tracks their key's text laid out in the node's frame, instance tracks the
// instances made for their key (placed by the evaluation, so drawn as they
// stand), sequence tracks the tracks of the sequence their key plays (at the
// head inside it), and clip masks draw their subject only where their mask
// covers. The track path is kept on the track stack as the evaluation kept
// it, since instance tracks find their instances by it.
//
// Clipping uses the stencil: g_clipLevel is the number of clip regions open,
// and wherever every open region covers, the stencil holds exactly that
// number (elsewhere less). A region opens by adding one where its mask draws
// and the stencil equals the level, its subject draws where the stencil
// equals the level + 1, and the region closes by drawing its mask again to
// take its one away, so the stencil is as it was when a clip is done.
#include "runtime/sequence/sequence_draw.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/draw/draw_state.h"
#include "runtime/font/text_draw.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/matrix.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/sequence/sequence_eval.h"
#include "runtime/sequence/sequence_instances.h"
#include "runtime/sequence/sequence_model.h"
#include "runtime/sequence/sequence_particles.h"
#include "runtime/sequence/sequence_play.h"
#include "runtime/sprite/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/game_object.h"
#include "runtime/world/layer.h"

namespace {

// Puts back the world matrix when a walk step is done.
class WorldScope {
public:
    WorldScope() { Graphics::GetMatrix(MATRIX_WORLD, m_saved); }
    ~WorldScope() { Graphics::SetMatrix(MATRIX_WORLD, m_saved); }
    WorldScope(const WorldScope&) = delete;
    WorldScope& operator=(const WorldScope&) = delete;
    void Set(const Matrix& world) { Graphics::SetMatrix(MATRIX_WORLD, world); }
    // The world becomes first * the saved world.
    void Prepend(const Matrix& first) {
        Matrix world;
        Matrix_Multiply(world, first, m_saved);
        Graphics::SetMatrix(MATRIX_WORLD, world);
    }

private:
    Matrix m_saved;
};

// ---- stencil clipping ---------------------------------------------------------------------

int32_t g_clipLevel = 0;
// Set while a mask is being written: what is drawn then only shapes the mask.
bool g_writingMask = false;

constexpr uint32_t kKeep = 1, kIncrement = 7, kDecrement = 8;
constexpr uint32_t kEqual = 3, kGreater = 5;
constexpr int32_t kClipStates[] = {RS_STENCILREF,       RS_STENCILENABLE, RS_STENCILFUNC, RS_STENCILPASS,
                                   RS_COLORWRITEENABLE, RS_ZWRITEENABLE,  RS_ALPHATESTENABLE, RS_ALPHAREF,
                                   RS_ALPHAFUNC};

// One clip region from its opening to its closing, on every way out: the
// outermost region saves the whole render state and puts it back, an inner
// one the states it changes, and the level returns to what it was.
class ClipScope {
public:
    ClipScope() : m_level(g_clipLevel) {
        if (m_level == 0) g_States.PushStates();
        for (size_t i = 0; i < std::size(kClipStates); ++i) m_saved[i] = g_States.GetRenderState(kClipStates[i]);
    }
    ~ClipScope() {
        g_clipLevel = m_level;
        if (m_level == 0) {
            g_States.PopStates(false);
        } else {
            for (size_t i = 0; i < std::size(kClipStates); ++i) g_States.SetRenderState(kClipStates[i], m_saved[i]);
        }
    }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

    int32_t Level() const { return m_level; }
    // Mask pixels (those with any alpha) change the stencil where it equals
    // the reference; nothing reaches the colour or depth.
    void WriteMask(uint32_t operation, uint32_t reference) {
        g_States.SetRenderState(RS_STENCILENABLE, 1);
        g_States.SetRenderState(RS_STENCILFUNC, kEqual);
        g_States.SetRenderState(RS_STENCILREF, reference);
        g_States.SetRenderState(RS_STENCILPASS, operation);
        g_States.SetRenderState(RS_COLORWRITEENABLE, 0);
        g_States.SetRenderState(RS_ZWRITEENABLE, 0);
        g_States.SetRenderState(RS_ALPHATESTENABLE, 1);
        g_States.SetRenderState(RS_ALPHAREF, 0);
        g_States.SetRenderState(RS_ALPHAFUNC, kGreater);
    }
    // Drawing as before the clip, where the stencil equals the reference.
    void DrawInside(uint32_t reference) {
        g_States.SetRenderState(RS_STENCILENABLE, 1);
        g_States.SetRenderState(RS_STENCILFUNC, kEqual);
        g_States.SetRenderState(RS_STENCILREF, reference);
        g_States.SetRenderState(RS_STENCILPASS, kKeep);
        for (int32_t state : {RS_COLORWRITEENABLE, RS_ZWRITEENABLE, RS_ALPHATESTENABLE, RS_ALPHAREF, RS_ALPHAFUNC})
            g_States.SetRenderState(state, Saved(state));
    }

private:
    uint32_t Saved(int32_t state) const {
        for (size_t i = 0; i < std::size(kClipStates); ++i)
            if (kClipStates[i] == state) return m_saved[i];
        return 0;
    }
    int32_t m_level;
    uint32_t m_saved[std::size(kClipStates)];
};

class MaskWriting {
public:
    MaskWriting() : m_was(g_writingMask) { g_writingMask = true; }
    ~MaskWriting() { g_writingMask = m_was; }
    MaskWriting(const MaskWriting&) = delete;
    MaskWriting& operator=(const MaskWriting&) = delete;

private:
    bool m_was;
};

// Draws the subject only where the mask draws, inside the regions already
// open. A clip met while a mask is written adds its subject to that mask.
template <class Mask, class Subject>
void DrawClipped(const Mask& mask, const Subject& subject) {
    if (g_writingMask) {
        subject();
        return;
    }
    ClipScope clip;
    const uint32_t level = uint32_t(clip.Level());
    clip.WriteMask(kIncrement, level);
    {
        MaskWriting writing;
        mask();
    }
    g_clipLevel = int32_t(level + 1);
    clip.DrawInside(level + 1);
    subject();
    clip.WriteMask(kDecrement, level + 1);
    MaskWriting writing;
    mask();
    // Nothing of the closing pass may wait in the batch for states put back later.
    Graphics::Flush();
}

struct DrawContext {
    const CLayer* layer;
    const CLayerSequenceElement* element;
    CSequenceInstance* instance;
    const CSequence* sequence;
    float head;
};

// The node's colour over the element's blend, as blue << 16 | green << 8 | red, and its alpha.
void NodeColour(const TrackEvalNode& node, const CLayerSequenceElement& element, int32_t* colour, float* alpha) {
    *colour = 0;
    for (int i = 0; i < 3; ++i) {
        const float blend = float((element.m_blend >> (8 * i)) & 0xff);
        const float value = (node.m_colormultiply[i] + node.m_coloradd[i]) * blend;
        *colour |= int32_t(std::clamp(value, 0.0f, 255.0f)) << (8 * i);
    }
    *alpha = std::clamp((node.m_colormultiply[3] + node.m_coloradd[3]) * element.m_alpha, 0.0f, 1.0f);
}

// How long keyframe k lasts: its length, or up to the next keyframe (the
// sequence's end for the last) when it stretches.
float KeyExtent(const CKeyFrameStore& store, int32_t k, float length) {
    const Keyframe* keyframe = store.GetKeyframe(k);
    if (!keyframe->m_stretch) return keyframe->m_length;
    const Keyframe* next = store.GetKeyframe(k + 1);
    return (next ? next->m_frame : length) - keyframe->m_frame;
}

void DrawGraphic(const DrawContext& c, const TrackEvalNode& node, CSequenceBaseTrack* track) {
    CKeyFrameStore* store = track->KeyframeStore();
    const int32_t k = store ? store->FindKeyAt(c.head, c.sequence->m_length) : -1;
    if (k < 0) return;
    const Keyframe* keyframe = store->GetKeyframe(k);
    const CTrackKeyBase* key = keyframe->FirstKey();
    CSprite* sprite = key ? Sprite_Get(key->m_index) : nullptr;
    if (!sprite) return;
    const int32_t frames = sprite->m_numFrames;
    float frame = 0;
    if (frames >= 2) {
        const SpriteSequence* own = sprite->Sequence();
        if (node.m_valueFlags & 8) {
            frame = std::clamp(node.m_imageindex, 0.0f, float(frames - 1));
        } else if (own) {
            // The sprite's own sequence sets the pace and picks the image.
            const float span = KeyExtent(*store, k, c.sequence->m_length);
            const float t = std::clamp(c.head, keyframe->m_frame, keyframe->m_frame + span) - keyframe->m_frame;
            const float rate = SpriteSequence_Rate(*own, *c.sequence);
            float pos = rate * t;
            if ((node.m_valueFlags & 4) && node.m_imagePosition >= 0) pos = node.m_imagePosition * rate;
            const float direction = c.instance && c.instance->m_lastHeadPosition > c.head ? -1.0f : 1.0f;
            frame = SpriteSequence_ImageAt(*own, pos, direction);
        } else {
            const Keyframe* next = store->GetKeyframe(k + 1);
            float span = keyframe->m_length;
            if (keyframe->m_stretch) span = next ? next->m_frame - keyframe->m_frame : 3.4028235e38f;
            const float t = std::clamp(c.head, keyframe->m_frame, keyframe->m_frame + span) - keyframe->m_frame;
            float speed = sprite->m_playbackSpeed != 0 ? sprite->m_playbackSpeed : 1;
            if (sprite->m_playbackSpeedType == 0 && c.sequence->m_playbackSpeed != 0) speed /= c.sequence->m_playbackSpeed;
            float pos = speed * t;
            if ((node.m_valueFlags & 4) && node.m_imagePosition >= 0) pos = node.m_imagePosition * speed;
            int32_t f = int32_t(std::trunc(pos)) % frames;
            frame = float(f < 0 ? f + frames : f);
        }
    }
    int32_t colour = 0;
    float alpha = 1;
    NodeColour(node, *c.element, &colour, &alpha);
    // The node's matrix has already moved the sprite's origin to the node's place.
    sprite->Draw(frame, float(sprite->m_xOrigin) + c.layer->m_x, float(sprite->m_yOrigin) + c.layer->m_y, 1, 1, 0,
                 colour, alpha);
}

// Draws the text key at the head at the node's place, with the key's font
// and the node's colour; the text state is put back afterwards.
void DrawText(const DrawContext& c, const TrackEvalNode& node, CSequenceBaseTrack* track) {
    CKeyFrameStore* store = track->KeyframeStore();
    const int32_t k = store ? store->FindKeyAt(c.head, c.sequence->m_length) : -1;
    if (k < 0) return;
    const CTrackKeyBase* key = store->GetKeyframe(k)->FirstKey();
    if (!key || key->m_text.empty()) return;
    int32_t colour = 0;
    float alpha = 1;
    NodeColour(node, *c.element, &colour, &alpha);
    const int32_t savedFont = GR_Text_Get_Font();
    const uint32_t savedColour = GR_Draw_Get_Colour();
    const float savedAlpha = GR_Draw_Get_Alpha();
    GR_Text_Set_Font(key->m_index);
    GR_Draw_Set_Colour(colour);
    GR_Draw_Set_Alpha(alpha);
    const bool frame = node.m_setMask & (1u << PARAM_FRAME_SIZE);
    auto spacing = [&](int32_t param, float value) { return (node.m_setMask & (1u << param)) ? value : 0.0f; };
    const float charSpacing = spacing(PARAM_CHARACTER_SPACING, node.m_characterSpacing);
    if (CFontKX* font = GR_Text_SelectFont()) {
        float width = 0, height = 0;
        TextLines lines = GR_Text_LayoutFrame(*font, key->m_text.c_str(), frame ? node.m_frameSizeX : -1,
                                              frame ? node.m_frameSizeY : -1, key->m_alignment, key->m_bool,
                                              charSpacing, spacing(PARAM_LINE_SPACING, node.m_lineSpacing),
                                              spacing(PARAM_PARAGRAPH_SPACING, node.m_paragraphSpacing), &width,
                                              &height);
        const float frameWidth = frame ? node.m_frameSizeX : -1, frameHeight = frame ? node.m_frameSizeY : -1;
        // Wrapped text that still overflows its frame (by more than the two
        // pixels rounding may add) is cut at the frame; a text with no frame
        // has nothing to be cut at.
        const bool clip = key->m_bool && frameWidth >= 0 && frameHeight >= 0 &&
                          (width > frameWidth + 2 || height > frameHeight + 2);
        if (clip) {
            auto box = [&] {
                auto* v = static_cast<Vertex16*>(
                    Graphics::AllocVerts(PRIM_TRIANGLESTRIP, nullptr, VertexKind::Untextured, 4));
                const float z = GR_Draw_Get_Depth(), right = frameWidth + 1, bottom = frameHeight + 1;
                v[0] = Vertex16{0, 0, z, 0xFFFFFFFFu};
                v[1] = Vertex16{0, bottom, z, 0xFFFFFFFFu};
                v[2] = Vertex16{right, 0, z, 0xFFFFFFFFu};
                v[3] = Vertex16{right, bottom, z, 0xFFFFFFFFu};
            };
            DrawClipped(box, [&] { GR_Text_Draw_Lines(0, 0, lines, charSpacing); });
        } else {
            GR_Text_Draw_Lines(0, 0, lines, charSpacing);
        }
    }
    GR_Text_Set_Font(savedFont);
    GR_Draw_Set_Colour(int32_t(savedColour));
    GR_Draw_Set_Alpha(savedAlpha);
}

// Who a skeleton sprite is drawn for, while an instance draws.
class SkeletonDrawScope {
public:
    explicit SkeletonDrawScope(CInstance* instance) : m_was(g_SkeletonDrawInstance) {
        g_SkeletonDrawInstance = instance;
    }
    ~SkeletonDrawScope() { g_SkeletonDrawInstance = m_was; }
    SkeletonDrawScope(const SkeletonDrawScope&) = delete;
    SkeletonDrawScope& operator=(const SkeletonDrawScope&) = delete;

private:
    CInstance* m_was;
};

// The instances made for the key at the head, in the track's place among
// the tracks (the layer's own walk leaves them to the sequence). The
// evaluation gave them their place, angle and scale, so the world matrix
// is the identity while they draw.
void DrawInstances(const DrawContext& c, CSequenceBaseTrack* track) {
    CKeyFrameStore* store = track->KeyframeStore();
    const int32_t k = store && c.instance ? store->FindKeyAt(c.head, c.sequence->m_length) : -1;
    if (k < 0) return;
    Keyframe* keyframe = store->GetKeyframe(k);
    SeqTrackStackScope onKeyframe(keyframe);
    WorldScope world;
    Matrix identity;
    Matrix_Identity(identity);
    world.Set(identity);
    constexpr uint32_t kGone = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_AWAITING_MANAGED_DESTROY;
    for (auto& [channel, key] : keyframe->m_channels) {
        if (!key) continue;
        SeqTrackStackScope onKey(key);
        CInstance* made = SequenceInstance_FindTrackInstance(*c.instance);
        if (!made) continue;
        const uint32_t flags = made->m_instanceFlags;
        if (!(flags & INSTANCE_DRAWN_BY_SEQUENCE) || !(flags & INSTANCE_VISIBLE) || (flags & kGone)) continue;
        CObject* object = Object_FindByIndex(made->m_objectIndex);
        if (!object) continue;
        if (object->HasEvent(EVENT_DRAW, 0)) {
            SkeletonDrawScope drawnFor(made);
            PerformEventSafe(made, made, EVENT_DRAW, 0);
        } else if (CSprite* sprite = Sprite_Get(made->m_spriteIndex)) {
            if (flags & INSTANCE_SIMPLE_DRAW) sprite->DrawSimpleInstance(made);
            else sprite->DrawInstance(made);
        }
    }
}

void DrawTrackList(const DrawContext& c, TrackEvalNode* node, const std::vector<CSequenceBaseTrack*>& tracks);

// The system the track's key plays, made as the key starts and gone as it
// ends, drawn at the node's place in the node's colour.
void DrawParticles(const DrawContext& c, const TrackEvalNode& node, CSequenceBaseTrack* track) {
    if (!c.instance) return;
    int32_t colour = 0;
    float alpha = 1;
    NodeColour(node, *c.element, &colour, &alpha);
    Sequence_DrawParticleTrack(*c.instance, track, c.head, c.sequence->m_length, colour, alpha);
}

// The tracks of the sequence the key at the head plays, at the head inside
// it; the evaluation made their nodes this track's node's children.
void DrawSequence(const DrawContext& c, const TrackEvalNode& node, CSequenceBaseTrack* track) {
    float local = 0, direction = 1;
    Keyframe* keyframe = nullptr;
    CTrackKeyBase* key = nullptr;
    CSequence* nested = Sequence_NestedAt(*c.sequence, track, node, c.head, &local, &direction, &keyframe, &key);
    // Until the evaluation has seen this sequence its nodes belong to another.
    if (!nested || nested != node.m_sequence) return;
    SeqTrackStackScope onKeyframe(keyframe), onKey(key), onSequence(nested);
    const DrawContext inner{c.layer, c.element, c.instance, nested, local};
    DrawTrackList(inner, node.m_firstChild, nested->m_tracks);
}

// The sub-tracks under a mask or subject track, placed by its node.
void DrawPart(const DrawContext& c, CSequenceBaseTrack* part, TrackEvalNode* node) {
    if (!part || !node) return;
    SeqTrackStackScope onPart(part);
    WorldScope world;
    world.Prepend(node->m_matrix);
    DrawTrackList(c, node->m_firstChild, part->m_tracks);
}

void DrawClipMask(const DrawContext& c, const TrackEvalNode& node, CSequenceBaseTrack* track) {
    CSequenceBaseTrack *mask = nullptr, *subject = nullptr;
    TrackEvalNode *maskNode = nullptr, *subjectNode = nullptr;
    // The sub-tracks and their nodes in step, as the evaluation made them.
    TrackEvalNode* n = node.m_firstChild;
    for (CSequenceBaseTrack* sub : track->m_tracks) {
        if (!sub || (sub->m_type >= TRACK_REAL && sub->m_type <= TRACK_STRING) || sub->HasTag(TAG_DISABLE)) continue;
        TrackEvalNode* own = n;
        if (n) n = n->m_nextNode;
        if (!own || own->m_track != sub || sub->HasTag(TAG_INVISIBLE)) continue;
        if (sub->m_type == TRACK_CLIPMASK_MASK && !mask) mask = sub, maskNode = own;
        if (sub->m_type == TRACK_CLIPMASK_SUBJECT && !subject) subject = sub, subjectNode = own;
    }
    if (!mask || !subject) return;
    DrawClipped([&] { DrawPart(c, mask, maskNode); }, [&] { DrawPart(c, subject, subjectNode); });
}

void DrawTrackList(const DrawContext& c, TrackEvalNode* node, const std::vector<CSequenceBaseTrack*>& tracks) {
    for (CSequenceBaseTrack* track : tracks) {
        if (!track || (track->m_type >= TRACK_REAL && track->m_type <= TRACK_STRING) || track->HasTag(TAG_DISABLE))
            continue;
        TrackEvalNode* own = node;
        if (node) node = node->m_nextNode;
        if (track->HasTag(TAG_INVISIBLE) || !own || own->m_track != track) continue;
        if (track->m_type == TRACK_CLIPMASK_MASK || track->m_type == TRACK_CLIPMASK_SUBJECT) continue;
        SeqTrackStackScope onTrack(track);
        WorldScope world;
        world.Prepend(own->m_matrix);
        switch (track->m_type) {
        case TRACK_GRAPHIC: DrawGraphic(c, *own, track); break;
        case TRACK_TEXT: DrawText(c, *own, track); break;
        case TRACK_SEQUENCE: DrawSequence(c, *own, track); break;
        case TRACK_INSTANCE: DrawInstances(c, track); break;
        case TRACK_CLIPMASK: DrawClipMask(c, *own, track); break;
        case TRACK_PARTICLE: DrawParticles(c, *own, track); break;
        default: break;
        }
        // A sequence track's children are its sequence's, drawn above.
        if (track->m_type != TRACK_SEQUENCE) DrawTrackList(c, own->m_firstChild, track->m_tracks);
    }
}

}  // namespace

void Sequence_DrawElement(CLayer* layer, CLayerSequenceElement* element) {
    SequenceElement_Update(element, true);
    CSequenceInstance* instance = SequenceInstance_Get(element->m_instance);
    const CSequence* sequence = instance ? Sequence_Get(instance->m_sequence) : nullptr;
    if (!sequence || !instance->m_evalRoot) return;
    WorldScope world;
    // The element's place, then the sequence's origin.
    Matrix place, factor, next;
    Matrix_Identity(place);
    place.m[0] = element->m_xscale;
    place.m[5] = element->m_yscale;
    Matrix_Build_Rotation_Z(factor, element->m_angle);
    Matrix_Multiply(next, place, factor);
    Matrix_Identity(factor);
    factor.m[12] = element->m_x;
    factor.m[13] = element->m_y;
    Matrix_Multiply(place, next, factor);
    Matrix_Identity(factor);
    factor.m[12] = -sequence->m_xorigin;
    factor.m[13] = -sequence->m_yorigin;
    Matrix_Multiply(next, factor, place);
    world.Prepend(next);
    SeqTrackStackScope onSequence(sequence);
    const DrawContext context{layer, element, instance, sequence, instance->m_headPosition};
    DrawTrackList(context, instance->m_evalRoot, sequence->m_tracks);
}
