/*
 * Evaluates a sequence's tracks at a head position into a tree of nodes and carries the world
 * matrix down through it. For a track whose values are due, Sequence_EvaluateTracks reads the
 * parameter sub-tracks, adds any sprite or nested origin, builds the local matrix and merges in
 * the parent node's values. It then hands audio, instance and particle tracks to their own
 * evaluators and recurses into sub-tracks or the nested sequence. That order matters: the matrix
 * needs the final origin, and children read their parent's merged values and set mask. A node
 * keeps its values between calls, so the masks decide what is read again and what is carried over.
 */
#include "runtime/sequence/sequence_eval.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/gc_hooks.h"
#include "runtime/sequence/sequence_audio.h"
#include "runtime/sequence/sequence_classes.h"
#include "runtime/sequence/sequence_instances.h"
#include "runtime/sequence/sequence_particles.h"
#include "runtime/sequence/sequence_play.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"

namespace {

void PushGreyIf(QVObjectBase* object) {
    if (object) QVObjectBase::PushGrey(object, false);
}

// This is a range test on the enum, so a type whose value lies between TRACK_REAL and TRACK_STRING
// counts as a parameter track: it is read by its parent and gets no node of its own.
bool IsParameterTrack(const CSequenceBaseTrack* track) {
    return track->m_type >= TRACK_REAL && track->m_type <= TRACK_STRING;
}

// The offset sits in elements 12 and 13, which fits the order used by Then: a point goes through
// the left matrix first.
void Translation(Matrix& out, float x, float y) {
    Matrix_Identity(out);
    out.m[12] = x;
    out.m[13] = y;
}

void Scaling(Matrix& out, float x, float y) {
    Matrix_Identity(out);
    out.m[0] = x;
    out.m[5] = y;
}

// m = m x factor: the factor applies after what m already does.
void Then(Matrix& m, const Matrix& factor) {
    // The product goes into a separate matrix so that m is still intact while it is being read.
    Matrix result;
    Matrix_Multiply(result, m, factor);
    m = result;
}

// The values the node's parameter sub-tracks give at the head. A track that
// applies on creation only sets its parameter on the node's first evaluation.
void EvaluateParameters(CSequenceBaseTrack* track, TrackEvalNode& node, float head, float length, uint32_t mask) {
    // The origin starts from 0 on each evaluation because the sprite's or nested sequence's origin
    // is added on top of it later. The other fields are not cleared here: a parameter that no
    // sub-track sets now still holds its earlier value, and m_setMask tells the two cases apart.
    node.m_xorigin = node.m_yorigin = 0;
    node.m_setMask = 0;
    node.m_valueFlags = 0;
    // A bit in e means that the parameter's creation value has already been applied and stands. A
    // bit missing from the caller's mask drops that memory, so the value is read afresh.
    uint32_t e = mask & node.m_creationMask & ~(1u << PARAM_ORIGIN);
    node.m_creationMask = e;
    for (CSequenceBaseTrack* sub : track->m_tracks) {
        if (!sub || !IsParameterTrack(sub) || sub->HasTag(TAG_DISABLE)) continue;
        const int32_t n = sub->m_subType;
        // The id becomes a bit of a 32-bit mask, and a shift by a negative count or by 32 or more
        // is undefined.
        if (n < 0 || n > 31) continue;
        const uint32_t b = 1u << n;
        if (!sub->m_conditionalApply) {
            // A track that applies at every evaluation clears the creation bit, so the parameter
            // is not held at an old value.
            e &= ~b;
        } else {
            // With several creation tracks for one parameter, the first one marks the bit and the
            // later ones stop here. The test on m_setMask does the same when an ordinary track has
            // already given the value in this pass.
            if (e & b) continue;
            if (!(node.m_setMask & b)) e |= b;
            if (node.m_setMask & b) continue;
        }
        const bool real = sub->m_type == TRACK_REAL;
        float v0 = 0, v1 = 0;
        bool set = false;
        auto one = [&](float* field) {
            if (sub->GetValueAt(0, head, length, &v0)) {
                *field = v0;
                set = true;
            }
        };
        // Channels 0 and 1 are independent: if only one has a value, the other field stays as it
        // was, yet the parameter still counts as set.
        auto two = [&](float* x, float* y) {
            bool gotX = sub->GetValueAt(0, head, length, &v0), gotY = sub->GetValueAt(1, head, length, &v1);
            if (gotX) *x = v0;
            if (gotY) *y = v1;
            set = gotX || gotY;
        };
        // The lowest byte is the first channel. For example, 0xff0080ff gives 1, about 0.5, 0 and
        // 1 for red, green, blue and alpha. Without a value the four floats are left alone.
        auto colour = [&](float* rgba, uint32_t start) {
            uint32_t packed = start;
            if (sub->m_type == TRACK_COLOUR)
                set = sub->GetColourAt(head, length, &packed);
            else if (sub->GetValueAt(0, head, length, &v0)) {
                packed = uint32_t(int64_t(v0));
                set = true;
            }
            if (!set) return;
            for (int i = 0; i < 4; ++i) rgba[i] = float((packed >> (8 * i)) & 0xff) / 255.0f;
        };
        switch (n) {
        case PARAM_GAIN: if (real) one(&node.m_gain); break;
        case PARAM_PITCH: if (real) one(&node.m_pitch); break;
        case PARAM_FALLOFF: if (real) one(&node.m_falloff); break;
        case PARAM_ROTATION: one(&node.m_rotation); break;
        case PARAM_BLEND_ADD: colour(node.m_coloradd, 0); break;
        case PARAM_BLEND_MULTIPLY: colour(node.m_colormultiply, 0xffffffffu); break;
        case PARAM_POSITION: two(&node.m_posx, &node.m_posy); break;
        case PARAM_SCALE: two(&node.m_scalex, &node.m_scaley); break;
        case PARAM_ORIGIN: two(&node.m_xorigin, &node.m_yorigin); break;
        case PARAM_IMAGE_SPEED: {
            if (!real) break;
            one(&node.m_imagespeed);
            // Flag 4 tells EvaluateGraphic and Sequence_NestedAt that an image speed track is at
            // work on this node.
            node.m_valueFlags |= 4;
            // The frames the image speed has run through since the start
            // of the graphic or instance key at the head.
            node.m_imagePosition = -1;
            CKeyFrameStore* keys = track->m_type == TRACK_GRAPHIC || track->m_type == TRACK_INSTANCE
                                       ? track->KeyframeStore()
                                       : nullptr;
            // The integral starts at the covering key's own frame, so each key begins at position
            // 0. Without such a key, or when the integration fails, m_imagePosition stays -1 and
            // EvaluateGraphic uses the plain time into the key.
            const int32_t k = keys ? keys->FindKeyAt(head, length) : -1;
            float position = 0;
            if (k >= 0 && sub->Integrate(0, keys->GetKeyframe(k)->m_frame, head, &position))
                node.m_imagePosition = position;
            break;
        }
        case PARAM_IMAGE_INDEX:
            if (!real) break;
            one(&node.m_imageindex);
            // Flag 8 marks an explicit image index; EvaluateGraphic then queues no broadcast keys
            // for the sprite's own sequence.
            node.m_valueFlags |= 8;
            break;
        case PARAM_FRAME_SIZE: if (real) two(&node.m_frameSizeX, &node.m_frameSizeY); break;
        case PARAM_CHARACTER_SPACING: if (real) one(&node.m_characterSpacing); break;
        case PARAM_LINE_SPACING: if (real) one(&node.m_lineSpacing); break;
        case PARAM_PARAGRAPH_SPACING: if (real) one(&node.m_paragraphSpacing); break;
        default: break;
        }
        // The bit is set only when a value was really found; otherwise Inherit treats the
        // parameter as the parent's to give.
        if (set) node.m_setMask |= b;
    }
    // The origin never keeps a creation bit, because it is zeroed on each evaluation and so must
    // be read again each time.
    node.m_creationMask = mask & e & ~(1u << PARAM_ORIGIN);
}

// The time into keyframe k at a head, as a sprite's own sequence sees it.
float SpriteTime(const CKeyFrameStore& store, int32_t k, const CSequence& sequence, const SpriteSequence& own,
                 float head) {
    // A key lasts for its length, or, when stretched, until the next key or the end of the
    // sequence. With a key at 10 of length 5, head 18 is clamped to 15 and gives 5 times the rate;
    // stretched to a next key at 30, it gives 8 times the rate.
    const Keyframe* keyframe = store.GetKeyframe(k);
    float extent = keyframe->m_length;
    if (keyframe->m_stretch) {
        const Keyframe* next = store.GetKeyframe(k + 1);
        extent = (next ? next->m_frame : sequence.m_length) - keyframe->m_frame;
    }
    return (std::clamp(head, keyframe->m_frame, keyframe->m_frame + extent) - keyframe->m_frame) *
           SpriteSequence_Rate(own, sequence);
}

// The sprite of the graphic key covering the head, and its origin. A sprite
// played by its own sequence queues that sequence's broadcast keys that the
// time into the key crossed since the last head.
void EvaluateGraphic(const CSequence& sequence, CSequenceBaseTrack* track, TrackEvalNode& node, float head,
                     float lastHead) {
    const float length = sequence.m_length;
    // Cleared first, so a head between keys, an empty key or a sprite that does not exist leaves
    // the node with no sprite.
    node.m_spriteIndex = -1;
    CKeyFrameStore* store = track->KeyframeStore();
    const int32_t k = store ? store->FindKeyAt(head, length) : -1;
    if (k < 0) return;
    const CTrackKeyBase* key = store->GetKeyframe(k)->FirstKey();
    if (!key || !Sprite_Exists(key->m_index)) return;
    node.m_spriteIndex = key->m_index;
    const CSprite* sprite = Sprite_Get(key->m_index);
    if (!(node.m_valueFlags & 1)) node.m_xorigin += float(sprite->m_xOrigin);
    if (!(node.m_valueFlags & 2)) node.m_yorigin += float(sprite->m_yOrigin);
    const SpriteSequence* own = sprite->Sequence();
    CSequenceInstance* instance = SequenceEval_Instance();
    if (!own || sprite->m_numFrames <= 1 || (node.m_valueFlags & 8) || !instance) return;
    const float direction = head < lastHead ? -1.0f : 1.0f;
    // Both times are measured against the key at the current head. A last head before that key is
    // clamped to its start, so the crossed span begins at 0 and not inside the previous key.
    float from = SpriteTime(*store, k, sequence, *own, lastHead), to = SpriteTime(*store, k, sequence, *own, head);
    // With an image speed track the time comes from the integrated position. The last head's time
    // was worked out without that speed and may lie beyond it, so from is capped at to.
    if ((node.m_valueFlags & 4) && node.m_imagePosition >= 0) {
        const float rate = SpriteSequence_Rate(*own, sequence);
        to = node.m_imagePosition * rate;
        from = std::min(from, to);
    }
    SpriteSequence_QueueMessages(*own, instance->m_index, g_SequenceServices.gameFps(), 1, direction,
                                 SpriteSequence_Wrapped(*own, from, direction), SpriteSequence_Wrapped(*own, to, direction));
}

// The node's values merged with its parent's: what the node did not set
// comes from the parent; colours, gain, pitch, falloff and image values combine.
void Inherit(TrackEvalNode& node, const TrackEvalNode& parent) {
    // The node's own mask is saved before the two are joined, since the merge must know which
    // values the node set itself. The joined mask then lets its children inherit values from
    // further up.
    const uint32_t p = parent.m_setMask, n = node.m_setMask;
    node.m_setMask = n | p;
    auto bit = [&](int32_t id) { return (p & (1u << id)) != 0; };
    auto mine = [&](int32_t id) { return (n & (1u << id)) != 0; };
    for (int i = 0; i < 4; ++i) {
        if (bit(PARAM_BLEND_MULTIPLY))
            node.m_colormultiply[i] = mine(PARAM_BLEND_MULTIPLY) ? node.m_colormultiply[i] * parent.m_colormultiply[i]
                                                                : parent.m_colormultiply[i];
        if (bit(PARAM_BLEND_ADD))
            node.m_coloradd[i] =
                mine(PARAM_BLEND_ADD) ? node.m_coloradd[i] + parent.m_coloradd[i] : parent.m_coloradd[i];
    }
    // A node gain of 0.5 under a parent gain of 0.5 becomes 0.25. Without a value of its own the
    // node copies the parent's instead of multiplying, because the field may still hold the last
    // merged result and would compound.
    auto product = [&](int32_t id, float& field, float from) {
        if (bit(id)) field = mine(id) ? field * from : from;
    };
    product(PARAM_GAIN, node.m_gain, parent.m_gain);
    product(PARAM_PITCH, node.m_pitch, parent.m_pitch);
    product(PARAM_FALLOFF, node.m_falloff, parent.m_falloff);
    product(PARAM_IMAGE_SPEED, node.m_imagespeed, parent.m_imagespeed);
    if (bit(PARAM_IMAGE_INDEX))
        node.m_imageindex = mine(PARAM_IMAGE_INDEX) ? node.m_imageindex + parent.m_imageindex : parent.m_imageindex;
}

// How deep sequence tracks nest while being evaluated. A sequence that plays
// itself (directly or through others) stops here, as the instance walk does.
int32_t g_nestedDepth = 0;
// 64 levels may be open at once; a further one is refused and its node is left with no sequence.
constexpr int32_t kNestedDepthMax = 64;

// Counts one level for as long as it is in scope, so each way out of EvaluateNested gives the
// level back. A copy would decrement the counter a second time, hence the deleted copy operations.
class NestedDepthScope {
public:
    NestedDepthScope() { ++g_nestedDepth; }
    ~NestedDepthScope() { --g_nestedDepth; }
    NestedDepthScope(const NestedDepthScope&) = delete;
    NestedDepthScope& operator=(const NestedDepthScope&) = delete;
};

// The nested sequence of a sequence track at the head, evaluated into the
// node's children with the track's world; the node names it.
void EvaluateNested(CSequence* sequence, CSequenceBaseTrack* track, TrackEvalNode& node, Matrix& world, float head,
                    float lastHead, bool force) {
    // The earlier pointer is only compared, never followed. Since m_sequence is cleared when no
    // key applies, the same sequence coming back after a gap also counts as a change and is
    // evaluated by force.
    const CSequence* before = node.m_sequence;
    node.m_sequenceID = -1;
    node.m_sequence = nullptr;
    if (g_nestedDepth >= kNestedDepthMax) return;
    NestedDepthScope deeper;
    float local = 0, direction = 1, localLast = 0;
    Keyframe* keyframe = nullptr;
    CTrackKeyBase* key = nullptr;
    CSequence* nested =
        Sequence_NestedAt(*sequence, track, node, head, &local, &direction, &keyframe, &key, &lastHead, &localLast);
    if (!nested) return;
    node.m_sequence = nested;
    GC_WriteBarrier(&node, nested);
    node.m_sequenceID = nested->m_index;
    SeqTrackStackScope onKeyframe(keyframe), onKey(key), onSequence(nested);
    // Nodes are reused by position: another sequence's tracks must not keep
    // the values the last one left at an equal head.
    Sequence_EvaluateTracks(nested, &node.m_firstChild, &node, world, track, nested->m_tracks, local, localLast,
                            direction, force || nested != before);
}

}  // namespace

// The outputs are written only after the last point that can return null, so a caller must check
// the result before it reads them.
CSequence* Sequence_NestedAt(const CSequence& sequence, CSequenceBaseTrack* track, const TrackEvalNode& node,
                             float head, float* local, float* direction, Keyframe** keyframe, CTrackKeyBase** key,
                             const float* lastHead, float* localLast) {
    CKeyFrameStore* store = track->KeyframeStore();
    const int32_t k = store ? store->FindKeyAt(head, sequence.m_length) : -1;
    if (k < 0) return nullptr;
    Keyframe* found = store->GetKeyframe(k);
    CTrackKeyBase* first = found->FirstKey();
    CSequence* nested = first ? Sequence_Get(first->m_index) : nullptr;
    if (!nested) return nullptr;
    float extent = found->m_length;
    if (found->m_stretch) {
        const Keyframe* next = store->GetKeyframe(k + 1);
        extent = (next ? next->m_frame : sequence.m_length) - found->m_frame;
    }
    // The whole frame decides coverage: with a key at 10 and extent 5, head 14.9 still plays,
    // while 15 does not.
    const float whole = std::trunc(head);
    if (whole < found->m_frame || whole >= found->m_frame + extent) return nullptr;
    float n = std::clamp(head, found->m_frame, found->m_frame + extent) - found->m_frame;
    float rate = 1;
    // A nested speed of 30 inside a sequence of speed 60 and speed type 0 gives 0.5, so 20 frames
    // into the key is frame 10 of the nested sequence. An outer speed of 0 leaves the rate at 1
    // and also avoids the division.
    if (sequence.m_playbackSpeed != 0) {
        rate = nested->m_playbackSpeed;
        if (sequence.m_playbackSpeedType == 0) rate /= sequence.m_playbackSpeed;
        if (node.m_valueFlags & 4) rate *= node.m_imagespeed;
    }
    n *= rate;
    // The last head is clamped to this same key, so a head that has just entered from before it
    // starts at local time 0.
    if (lastHead && localLast)
        *localLast = (std::clamp(*lastHead, found->m_frame, found->m_frame + extent) - found->m_frame) * rate;
    float d = lastHead && head < *lastHead ? -1 : 1;
    bool finished = false, wrapped = false;
    // The loop mode may change both the local head and the direction, so they are copied out only
    // after this call.
    Sequence_ApplyLoopMode(*nested, &n, &d, &finished, &wrapped);
    *local = n;
    *direction = d;
    *keyframe = found;
    *key = first;
    return nested;
}

TrackEvalNode::TrackEvalNode() : CSequenceBaseClass(OBJECT_KIND_TRACK_EVAL_NODE) {
    ResetValues();
    SequenceClass_Bind(this, SEQ_CLASS_EVAL_NODE);
}

// The order is fixed: move the origin to zero, scale, rotate, then place. With origin (16, 16),
// scale 2, no rotation and position (100, 50), the point (16, 16) lands on (100, 50) and (0, 0)
// lands on (68, 18).
void TrackEvalNode::BuildLocalMatrix() {
    Matrix& m = m_matrix;
    Matrix_Identity(m);
    Matrix factor;
    if (m_xorigin != 0 || m_yorigin != 0) {
        Translation(factor, -m_xorigin, -m_yorigin);
        Then(m, factor);
    }
    Scaling(factor, m_scalex, m_scaley);
    Then(m, factor);
    Matrix_Build_Rotation_Z(factor, m_rotation);
    Then(m, factor);
    Translation(factor, m_posx, m_posy);
    Then(m, factor);
}

// Factors go back to 1 and sums to 0, so they change nothing when merged. The empty creation mask
// lets creation tracks apply again, and -1 as the evaluated head differs from a head at or after
// 0, which forces the first evaluation.
void TrackEvalNode::ResetValues() {
    Matrix_Identity(m_matrix);
    m_evaluatedAt = -1;
    m_valueFlags = 0;
    m_creationMask = m_setMask = 0;
    m_posx = m_posy = m_rotation = 0;
    m_scalex = m_scaley = 1;
    for (int i = 0; i < 4; ++i) m_colormultiply[i] = 1, m_coloradd[i] = 0;
    m_xorigin = m_yorigin = 0;
    m_gain = m_pitch = m_falloff = 1;
    m_imageindex = 0;
    m_imagespeed = 1;
    m_imagePosition = -1;
}

// Each link the node holds to a collected object is listed here. A new pointer field of that kind
// needs its own line, or its target could be freed while the node still refers to it.
bool TrackEvalNode::Mark(uint32_t* bitmap, int bitmapSize) {
    if (!QVObjectBase::Mark(bitmap, bitmapSize)) return false;
    PushGreyIf(m_track);
    PushGreyIf(m_sequence);
    PushGreyIf(m_nextNode);
    PushGreyIf(m_parentNode);
    PushGreyIf(m_firstChild);
    return true;
}

// The caller's world matrix is changed for each track and put back before the next, so siblings do
// not affect one another. Nodes are matched to tracks by order, and a skipped track takes none.
void Sequence_EvaluateTracks(CSequence* sequence, TrackEvalNode** slot, QVObjectBase* parent, Matrix& world,
                             CSequenceBaseTrack* parentTrack, const std::vector<CSequenceBaseTrack*>& tracks,
                             float head, float lastHead, float direction, bool force) {
    TrackEvalNode* parentNode =
        parent && parent->m_kind == OBJECT_KIND_TRACK_EVAL_NODE ? static_cast<TrackEvalNode*>(parent) : nullptr;
    // The object whose link *slot is: the parent for the first node, then each node for its sibling.
    QVObjectBase* owner = parent;
    for (CSequenceBaseTrack* track : tracks) {
        if (!track || IsParameterTrack(track) || track->HasTag(TAG_DISABLE)) continue;
        SeqTrackStackScope onTrack(track);
        TrackEvalNode* node = *slot;
        if (!node) {
            node = new TrackEvalNode;
            node->m_parentNode = parentNode;
            // Both directions of the new link are reported to the collector: the node refers to
            // its parent, and the owner of the slot now refers to the node.
            if (parentNode) GC_WriteBarrier(node, parentNode);
            if (owner) GC_WriteBarrier(owner, node);
            *slot = node;
        }
        node->m_track = track;
        GC_WriteBarrier(node, track);
        const bool evaluated = force || head != node->m_evaluatedAt;
        if (evaluated) {
            // A bit is missing here when the parent sets the parameter other than by a creation
            // track. Inherit then overwrites or combines the node's field in place, so a creation
            // value has to be read again first, or the parent's factor would be applied to its own
            // result.
            const uint32_t mask = parentNode ? (~parentNode->m_setMask | parentNode->m_creationMask) : 0xffffffffu;
            EvaluateParameters(track, *node, head, sequence->m_length, mask);
            node->m_evaluatedAt = head;
            // The nested sequence turns about its own origin.
            float local, direction;
            Keyframe* keyframe;
            CTrackKeyBase* key;
            // Only the nested sequence's origin is wanted here; the head and key found are dropped
            // and looked up again in EvaluateNested. This has to come before BuildLocalMatrix,
            // which uses the origin.
            if (track->m_type == TRACK_SEQUENCE)
                if (const CSequence* nested =
                        Sequence_NestedAt(*sequence, track, *node, head, &local, &direction, &keyframe, &key)) {
                    if (!(node->m_valueFlags & 1)) node->m_xorigin += nested->m_xorigin;
                    if (!(node->m_valueFlags & 2)) node->m_yorigin += nested->m_yorigin;
                }
        }
        if (track->m_type == TRACK_GRAPHIC) EvaluateGraphic(*sequence, track, *node, head, lastHead);
        if (evaluated) {
            Matrix& m = node->m_matrix;
            node->BuildLocalMatrix();
            Matrix factor;
            if (parentNode) {
                // A sequence track's origin is its nested sequence's: the
                // nested tracks sit around it rather than being moved back.
                if (!(parentTrack && ((parentTrack->m_traits & 1) || parentTrack->m_type == TRACK_SEQUENCE))) {
                    // The parent's matrix begins by subtracting its origin, so the same amount is
                    // added here to cancel it. Under a parent with origin (16, 16), a child at
                    // (10, 0) becomes (26, 16) and is back at (10, 0) once that step has run, so
                    // it is placed relative to the parent's origin point.
                    Translation(factor, parentNode->m_xorigin, parentNode->m_yorigin);
                    Then(m, factor);
                }
                Inherit(*node, *parentNode);
            }
        }
        // The copy serves as the input of the product, which is written to world, and restores
        // world after the track's subtree is done.
        const Matrix outer = world;
        Matrix_Multiply(world, node->m_matrix, outer);
        if (track->m_type == TRACK_AUDIO)
            Sequence_EvaluateAudioTrack(*sequence, track, *node, world, head, lastHead, direction);
        if (track->m_type == TRACK_INSTANCE) Sequence_EvaluateInstanceTrack(*sequence, track, *node, world, head);
        if (track->m_type == TRACK_PARTICLE) Sequence_EvaluateParticleTrack(track, world, head, sequence->m_length);
        // Passing evaluated on as force makes the children recompute whenever this node did,
        // because their values are merged with its own.
        if (track->m_type == TRACK_SEQUENCE) EvaluateNested(sequence, track, *node, world, head, lastHead, evaluated);
        // A sequence track is left out because its child slot already holds the nodes of the
        // nested sequence's tracks.
        if (!track->m_tracks.empty() && track->m_type != TRACK_SEQUENCE)
            Sequence_EvaluateTracks(sequence, &node->m_firstChild, node, world, track, track->m_tracks, head, lastHead,
                                    direction, evaluated);
        world = outer;
        // The next track uses this node's sibling link, and this node becomes the owner to report
        // if a new node is stored there.
        slot = &node->m_nextNode;
        owner = node;
    }
}

float SequenceSpriteFrames_GetImageIndexAt(CSequenceBaseTrack* track, float frame) {
    CKeyFrameStore* store = track ? track->KeyframeStore() : nullptr;
    if (!store) return -1;
    // No end of sequence: a frame past the last keyframe is in none.
    const int32_t k = KeySpans_FindAt(store->Spans(), frame, std::nanf(""));
    // The following key is simply k + 1 when a key covers the frame; otherwise it is the first key
    // that starts later than the frame.
    int32_t n = k + 1;
    if (k < 0) {
        n = 0;
        while (n < store->GetCount() && store->GetKeyframe(n)->m_frame <= frame) ++n;
    }
    const Keyframe* at = k >= 0 ? store->GetKeyframe(k) : nullptr;
    const Keyframe* next = store->GetKeyframe(n);
    const CTrackKeyBase* key = at ? at->FirstKey() : nullptr;
    const CTrackKeyBase* nextKey = next ? next->FirstKey() : nullptr;
    // Before the first key, or in a gap between keys, the coming key's image is shown already.
    if (!key) return nextKey ? float(nextKey->m_index) : -1.0f;
    const float into = frame - at->m_frame;
    // With image 2 at frame 10 and image 6 at frame 20, frame 15 is halfway and gives 4. The
    // fraction is kept.
    if (nextKey)
        return float(key->m_index) + into / (next->m_frame - at->m_frame) * float(nextKey->m_index - key->m_index);
    // After the last key the index climbs by 1 over the key's length: image 6 at frame 20 with
    // length 10 gives 6.5 at frame 25. A length of 0 is replaced by 1 to avoid dividing by zero.
    return float(key->m_index) + into / (at->m_length != 0 ? at->m_length : 1.0f);
}
