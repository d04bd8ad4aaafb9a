// Drawing a sequence element: the element's instance is brought up to date,
// then the track tree is walked together with its evaluation nodes, each
// node's matrix applied on top of the world matrix for its track and its
// subtree. Graphic tracks draw the sprite frame of the key at the head and
// text tracks their key's text laid out in the node's frame; tracks of the
// other kinds draw nothing yet.
#include "runtime/sequence/sequence_draw.h"

#include <algorithm>
#include <cmath>

#include "runtime/draw/draw_state.h"
#include "runtime/font/text_draw.h"
#include "runtime/gfx/matrix.h"
#include "runtime/sequence/sequence_eval.h"
#include "runtime/sequence/sequence_model.h"
#include "runtime/sequence/sequence_play.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/layer.h"

namespace {

// Puts back the world matrix when a walk step is done.
class WorldScope {
public:
    WorldScope() { Graphics::GetMatrix(MATRIX_WORLD, m_saved); }
    ~WorldScope() { Graphics::SetMatrix(MATRIX_WORLD, m_saved); }
    WorldScope(const WorldScope&) = delete;
    WorldScope& operator=(const WorldScope&) = delete;
    // The world becomes first * the saved world.
    void Prepend(const Matrix& first) {
        Matrix world;
        Matrix_Multiply(world, first, m_saved);
        Graphics::SetMatrix(MATRIX_WORLD, world);
    }

private:
    Matrix m_saved;
};

struct DrawContext {
    const CLayer* layer;
    const CLayerSequenceElement* element;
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
        if (node.m_valueFlags & 8) {
            frame = std::clamp(node.m_imageindex, 0.0f, float(frames - 1));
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
        GR_Text_Draw_Lines(0, 0, lines, charSpacing);
    }
    GR_Text_Set_Font(savedFont);
    GR_Draw_Set_Colour(int32_t(savedColour));
    GR_Draw_Set_Alpha(savedAlpha);
}

void DrawTrackList(const DrawContext& c, TrackEvalNode* node, const std::vector<CSequenceBaseTrack*>& tracks) {
    for (CSequenceBaseTrack* track : tracks) {
        if (!track || (track->m_type >= TRACK_REAL && track->m_type <= TRACK_STRING) || track->HasTag(TAG_DISABLE))
            continue;
        TrackEvalNode* own = node;
        if (node) node = node->m_nextNode;
        if (track->HasTag(TAG_INVISIBLE) || !own || own->m_track != track) continue;
        if (track->m_type == TRACK_CLIPMASK_MASK || track->m_type == TRACK_CLIPMASK_SUBJECT) continue;
        WorldScope world;
        world.Prepend(own->m_matrix);
        if (track->m_type == TRACK_GRAPHIC) DrawGraphic(c, *own, track);
        if (track->m_type == TRACK_TEXT) DrawText(c, *own, track);
        DrawTrackList(c, own->m_firstChild, track->m_tracks);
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
    const DrawContext context{layer, element, sequence, instance->m_headPosition};
    DrawTrackList(context, instance->m_evalRoot, sequence->m_tracks);
}
