// Instance tracks: a sequence instance makes, on its first update, one room
// instance for each object key of its instance tracks, and each evaluation
// places the instances of the keys at the head where their nodes are and
// shows them only while the head is inside their keyframe.
//
// An instance is found again by the path of objects that leads to its key
// (tracks from the top, then the keyframe and the key): the track stack, of
// which evaluation and the walks here keep the current path.
#include "runtime/sequence/sequence_instances.h"

#include <cmath>
#include <vector>

#include "runtime/core/chash.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/instance.h"
#include "runtime/sequence/sequence_eval.h"
#include "runtime/sequence/sequence_play.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/instance_commands.h"

namespace {

// One stack serves evaluation and the walks below. FindEntry compares the addresses on it and
// never follows them, so the order of pushes is part of an instance's identity.
std::vector<const void*> g_trackStack;

// What SequenceEvalScope hands to the instance tracks. There is one context and no stack of them:
// the end of a scope puts these defaults back, not the values before it, so scopes must not nest.
// The defaults, white and alpha 1, tint nothing.
struct EvalContext {
    CSequenceInstance* instance = nullptr;
    uint32_t changedMask = 0;
    bool layerOffset = false;
    uint32_t blend = 0xFFFFFFFFu;
    float alpha = 1;
} g_context;

// The whole path must match, so a key reached through two nesting positions has two entries and
// two instances. The pointer returned goes into the vector and is dead after the next push_back or
// erase.
SequenceTrackInstance* FindEntry(CSequenceInstance& instance, const std::vector<const void*>& path) {
    for (SequenceTrackInstance& entry : instance.m_trackInstances)
        if (entry.path == path) return &entry;
    return nullptr;
}

// A layer of -1 means no layer and puts the instance at depth 0. Creation can fail, so callers
// test for null.
CInstance* Made(int32_t object, int32_t layerId, CSequenceInstance& owner) {
    CInstance* made = layerId != -1 ? Instance_CreateLayer(object, 0, 0, layerId, &owner, nullptr)
                                    : Instance_CreateDepth(object, 0, 0, 0, &owner, nullptr);
    if (made) GC_WriteBarrier(&owner, made);
    return made;
}

// The walk over the tracks (and the sequences that sequence tracks name):
// keys of the overridden object (-3: every object) take the replacement, an
// instance id of 10000 and above or an object whose instance the next walk
// makes; other keys get their instance made when they have none yet.
void CreateFor(CSequenceInstance& instance, const std::vector<CSequenceBaseTrack*>& tracks, int32_t layerId, int depth,
               int32_t overrideObject, int32_t replacement) {
    // The depth grows with each level of sub-tracks as well as with each nested sequence, so both
    // count towards the 64.
    if (depth > 64) return;  // sequences nested in themselves end here
    for (CSequenceBaseTrack* track : tracks) {
        if (!track) continue;
        SeqTrackStackScope onTrack(track);
        CKeyFrameStore* store = track->KeyframeStore();
        if (store && track->m_type == TRACK_INSTANCE) {
            for (Keyframe* keyframe : store->m_keyframes) {
                SeqTrackStackScope onKeyframe(keyframe);
                for (auto& [channel, key] : keyframe->m_channels) {
                    // A key without an object is skipped before the override test. That is why an
                    // overrideObject of -1 matches no key at all.
                    if (!key || key->m_index == -1) continue;
                    SeqTrackStackScope onKey(key);
                    // For a track at the top the path is sequence, track, keyframe, key.
                    // Evaluation must push the same objects in the same order, or it won't find
                    // the entry.
                    SequenceTrackInstance* entry = FindEntry(instance, g_trackStack);
                    if (overrideObject == -3 || overrideObject == key->m_index) {
                        if (entry) {
                            // Only an instance made here is destroyed; one that was given as a
                            // replacement stays in the room when it is replaced in turn.
                            if (entry->owned && entry->instanceId >= 0)
                                if (CInstance* old = Instance_FindById(entry->instanceId)) CInstance::PerformDestroy(old);
                            instance.m_trackInstances.erase(instance.m_trackInstances.begin() +
                                                            (entry - instance.m_trackInstances.data()));
                        }
                        // The new entry starts with neither object nor instance, and one of the
                        // two is filled in. Replacement 100020 becomes the instance id and isn't
                        // owned; replacement 7 becomes the object, and the instance id stays -1
                        // until a later walk makes it. With -1 both stay empty, and the key then
                        // has no instance.
                        SequenceTrackInstance fresh{g_trackStack, -1, -1, true};
                        if (replacement >= 10000) {
                            fresh.instanceId = replacement;
                            fresh.owned = false;
                        } else {
                            fresh.objectIndex = replacement;
                        }
                        instance.m_trackInstances.push_back(std::move(fresh));
                    } else if (entry && entry->objectIndex != -1 && entry->instanceId == -1) {
                        if (CInstance* made = Made(entry->objectIndex, layerId, instance)) entry->instanceId = made->m_id;
                    } else if (!entry) {
                        CInstance* made = Made(key->m_index, layerId, instance);
                        // The entry is stored even when creation failed. With object and id both
                        // -1 it matches neither branch above, so the key is not tried again.
                        instance.m_trackInstances.push_back({g_trackStack, -1, made ? made->m_id : -1, true});
                    }
                }
            }
        } else if (store && track->m_type == TRACK_SEQUENCE) {
            for (Keyframe* keyframe : store->m_keyframes) {
                SeqTrackStackScope onKeyframe(keyframe);
                for (auto& [channel, key] : keyframe->m_channels) {
                    CSequence* nested = key ? Sequence_Get(key->m_index) : nullptr;
                    if (!nested) continue;
                    SeqTrackStackScope onKey(key);
                    // The nested sequence goes on the stack after the key that names it, so its
                    // own keys get paths that start with the outer ones.
                    SeqTrackStackScope onSequence(nested);
                    CreateFor(instance, nested->m_tracks, layerId, depth + 1, overrideObject, replacement);
                }
            }
        }
        // Tracks of other types are walked too, since an instance track may sit below them. The
        // parent is still on the stack here.
        CreateFor(instance, track->m_tracks, layerId, depth + 1, overrideObject, replacement);
    }
}

}  // namespace

SeqTrackStackScope::SeqTrackStackScope(const void* object) {
    g_trackStack.push_back(object);
}

SeqTrackStackScope::~SeqTrackStackScope() {
    // Pops the top whatever it is, so scopes must end in the reverse order of their making, as
    // local variables do.
    if (!g_trackStack.empty()) g_trackStack.pop_back();
}

SequenceEvalScope::SequenceEvalScope(CSequenceInstance* instance, uint32_t changedMask, bool layerOffset,
                                     uint32_t blend, float alpha) {
    g_context = {instance, changedMask, layerOffset, blend, alpha};
}

SequenceEvalScope::~SequenceEvalScope() {
    g_context = EvalContext{};
}

// The reference follows the live stack. To keep a path beyond the current scope, copy it, as the
// entries do.
const std::vector<const void*>& SeqTrackStack_Current() {
    return g_trackStack;
}

CSequenceInstance* SequenceEval_Instance() {
    return g_context.instance;
}

// The answer depends on the current stack, so call it only while the scopes down to the key are
// open.
CInstance* SequenceInstance_FindTrackInstance(CSequenceInstance& instance) {
    SequenceTrackInstance* entry = FindEntry(instance, g_trackStack);
    return entry && entry->instanceId >= 0 ? Instance_FindById(entry->instanceId) : nullptr;
}

void SequenceInstance_CreateTrackInstances(CSequenceInstance* instance, const CSequence& sequence, int32_t layerId) {
    SeqTrackStackScope onSequence(&sequence);
    // Safe to repeat in the sense that keys with an entry keep it: the -1 as overridden object
    // matches nothing, so the walk only fills gaps.
    CreateFor(*instance, sequence.m_tracks, layerId, 0, -1, -1);
}

void SequenceInstance_OverrideObject(CSequenceInstance* instance, const CSequence& sequence, int32_t object,
                                     int32_t replacement) {
    SeqTrackStackScope onSequence(&sequence);
    // The same walk also makes what the other keys still lack, and without a layer these go to
    // depth 0.
    CreateFor(*instance, sequence.m_tracks, -1, 0, object, replacement);
}

// Letting go lasts until the next evaluation reaches the key, which sets the flag and the owner
// again.
void SequenceInstance_SetInstancesControlled(CSequenceInstance* instance, bool on) {
    for (const SequenceTrackInstance& entry : instance->m_trackInstances) {
        CInstance* made = entry.instanceId >= 0 ? Instance_FindById(entry.instanceId) : nullptr;
        if (!made) continue;
        if (on) {
            made->m_instanceFlags |= INSTANCE_IN_SEQUENCE;
            made->m_pOwningSequence = instance;
            GC_WriteBarrier(made, instance);
        } else {
            made->m_instanceFlags &= ~uint32_t(INSTANCE_IN_SEQUENCE);
            made->m_pOwningSequence = nullptr;
        }
    }
}

void Sequence_EvaluateInstanceTrack(const CSequence& sequence, CSequenceBaseTrack* track, TrackEvalNode& node,
                                    const Matrix& world, float head) {
    // Stands for no instance until a key at the head with a live instance is found. With several
    // such channels the last one's id remains.
    node.m_instanceID = -4;
    const float length = sequence.m_length;
    CSequenceInstance* owner = g_context.instance;
    CKeyFrameStore* store = track->KeyframeStore();
    if (!owner || !store) return;
    const float* w = world.m;
    // The matrix's x axis gives the angle in degrees, with the sign turned: an axis of (0, 1)
    // gives -90. The scales are lengths and so never negative; a mirroring shows only in the
    // determinant tested below.
    float angle = std::atan2(w[1], w[0]) * -57.295776f;
    float xscale = std::sqrt(w[0] * w[0] + w[1] * w[1]);
    float yscale = std::sqrt(w[4] * w[4] + w[5] * w[5]);
    // Scale (-2, 1) unrotated gives angle -180, xscale 2 and a negative determinant. With a node
    // rotation of 0 this becomes angle -360, which is 0 again, and xscale -2. Scale (1, -1) gives
    // angle 0, equal to the rotation, so only yscale turns to -1.
    if (w[5] * w[0] - w[4] * w[1] < 0) {
        // Mirrored: turned half round and flipped in x, unless the node's own
        // rotation already says where it points.
        if (std::fabs(angle - node.m_rotation) > 0.0001f) {
            angle -= 180;
            xscale = -xscale;
        } else {
            yscale = -yscale;
        }
    }
    // This is -1 when no keyframe covers the head, and then the loop hides every instance. It runs
    // over all keyframes, not just the active one, for that hiding.
    const int32_t active = store->FindKeyAt(head, length);
    const uint32_t set = node.m_setMask, changed = g_context.changedMask;
    for (int32_t i = 0; i < store->GetCount(); ++i) {
        Keyframe* keyframe = store->m_keyframes[size_t(i)];
        SeqTrackStackScope onKeyframe(keyframe);
        for (auto& [channel, key] : keyframe->m_channels) {
            if (!key) continue;
            SeqTrackStackScope onKey(key);
            SequenceTrackInstance* entry = FindEntry(*owner, g_trackStack);
            CInstance* made = entry && entry->instanceId >= 0 ? Instance_FindById(entry->instanceId) : nullptr;
            if (!made) continue;
            made->m_instanceFlags |= INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_MADE_2;
            made->m_pOwningSequence = owner;
            GC_WriteBarrier(made, owner);
            if (i != active) {
                made->m_instanceFlags &= ~uint32_t(INSTANCE_VISIBLE);
                continue;
            }
            node.m_instanceID = made->m_id;
            made->m_instanceFlags |= INSTANCE_VISIBLE;
            // A value is written only when the track sets it or the element changed it; otherwise
            // the instance keeps its own, which its code may have altered.
            if ((set & (1u << PARAM_POSITION)) || (changed & 0x4000) || g_context.layerOffset)
                made->SetPosition(w[12], w[13]);
            if ((set & (1u << PARAM_ROTATION)) || (changed & 0x100)) made->SetImageAngle(angle);
            if ((set & (1u << PARAM_SCALE)) || (changed & 0x8000)) {
                made->SetImageXScale(xscale);
                made->SetImageYScale(yscale);
            }
            const bool white = (g_context.blend & 0xFFFFFF) == 0xFFFFFF;
            if ((set & (1u << PARAM_BLEND_MULTIPLY)) || !white || g_context.alpha != 1) {
                uint32_t blend = 0;
                // Channels go from 0..1 to bytes by cutting, not rounding: 0.5 gives 127. The
                // context's blend supplies three colour bytes only, as alpha comes from its own
                // field.
                for (int c = 0; c < 3; ++c) {
                    float value = node.m_colormultiply[c];
                    if (!white) value *= float((g_context.blend >> (8 * c)) & 0xff) / 255.0f;
                    blend |= (uint32_t(int32_t(value * 255)) & 0xff) << (8 * c);
                }
                made->m_imageBlend = blend;
                made->m_imageAlpha = g_context.alpha * node.m_colormultiply[3];
            }
            // An image index set by the track wins over the frame that follows from the speed.
            const bool speedSet = set & (1u << PARAM_IMAGE_SPEED), indexSet = set & (1u << PARAM_IMAGE_INDEX);
            if (speedSet) made->m_imageSpeed = node.m_imagespeed;
            if (indexSet) {
                made->m_imageIndex = node.m_imageindex;
            } else if (speedSet && node.m_imagePosition >= 0) {
                // The time the image speed accumulated, in the instance sprite's own sequence.
                const CSprite* sprite = Sprite_Exists(made->m_spriteIndex) ? Sprite_Get(made->m_spriteIndex) : nullptr;
                const SpriteSequence* own = sprite ? sprite->Sequence() : nullptr;
                if (own)
                    made->m_imageIndex = SpriteSequence_ImageAt(*own, node.m_imagePosition * SpriteSequence_Rate(*own, sequence), 1);
            }
        }
    }
}
