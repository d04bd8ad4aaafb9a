// Turning the game data's curves and sequences into objects. The records
// were read and checked by their layouts (runtime/data/sequence_layouts.h);
// every text is copied, so no object points into the image.
#include "runtime/sequence/sequence_load.h"

#include <cstring>

#include "runtime/core/gc_hooks.h"
#include "runtime/sequence/sequence_model.h"

namespace {

// Only appends, so the curve must come in without channels. A missing name leaves m_hasName unset,
// which keeps it apart from an empty one.
void FillCurve(CAnimCurve* curve, const CurveSource& source) {
    if (source.name) {
        curve->m_name = source.name;
        curve->m_hasName = true;
    }
    for (const CurveChannelSource& c : source.channels) {
        auto* channel = new CAnimCurveChannel;
        if (c.name) {
            channel->m_name = c.name;
            channel->m_hasName = true;
        }
        channel->m_type = c.type;
        channel->m_iterations = c.iterations;
        for (const CurvePointSource& p : c.points) {
            auto* point = new CCurvePoint;
            point->m_posx = p.posx;
            point->m_value = p.value;
            point->m_bezierX0 = p.bezierX0;
            point->m_bezierY0 = p.bezierY0;
            point->m_bezierX1 = p.bezierX1;
            point->m_bezierY1 = p.bezierY1;
            point->MarkChanged();
            channel->m_points.push_back(point);
            GC_WriteBarrier(channel, point);
        }
        // Marked after its points, and the curve after its channels, so each holder's stamp is
        // newer than those of what it holds.
        channel->MarkChanged();
        curve->m_channels.push_back(channel);
        GC_WriteBarrier(curve, channel);
    }
    curve->MarkChanged();
}

// A curve that belongs to a key only, in no table.
CAnimCurve* EmbeddedCurve(const CurveSource& source) {
    auto* curve = new CAnimCurve;
    FillCurve(curve, source);
    return curve;
}

// The record's fields a to d mean different things for each key type, and the switch sorts them
// out. The type must be one that has keys, since TrackKey_Create returns null for others and the
// result is used at once.
CTrackKeyBase* MakeKey(int32_t keyType, const SeqChannelSource& e) {
    CTrackKeyBase* key = TrackKey_Create(keyType);
    key->m_channel = e.channel;
    switch (keyType) {
    case KEY_MESSAGE_EVENT:
        // A missing text still adds an empty entry, so the events keep their count and order.
        for (const char* text : e.texts) key->m_events.emplace_back(text ? text : "");
        break;
    case KEY_MOMENT_EVENT:
        if (e.a > 0 && e.text) {
            key->m_text = e.text;
            key->m_hasText = true;
        }
        break;
    case TRACK_AUDIO:
        key->m_index = e.a;
        key->m_emitterIndex = e.b;
        key->m_playbackMode = e.c;
        break;
    case TRACK_REAL:
    case TRACK_COLOUR:
        if (keyType == TRACK_REAL)
            key->m_value = e.value;
        else
            key->m_colour = uint32_t(e.a);
        // The key can carry both a table index and a curve of its own. CTrackKeyBase::Curve takes
        // the embedded one only if the flag is nonzero and the object exists.
        key->m_curveEmbedded = e.b;
        key->m_curve = e.c;
        if (!e.curve.empty()) {
            key->m_embeddedCurve = EmbeddedCurve(e.curve[0]);
            GC_WriteBarrier(key, key->m_embeddedCurve);
        }
        break;
    case TRACK_BOOL:
        key->m_bool = (e.a & 0xff) != 0;  // only the low byte counts
        break;
    case TRACK_STRING:
        if (e.text) {
            key->m_text = e.text;
            key->m_hasText = true;
        }
        break;
    case TRACK_TEXT:
        if (e.text) {
            key->m_text = e.text;
            key->m_hasText = true;
        }
        key->m_bool = e.b == 1;
        key->m_alignment = e.c;
        key->m_index = e.d;
        break;
    default:
        // The remaining types need just an index, such as the object of an instance key or the
        // table slot of a nested sequence.
        key->m_index = e.a;
        break;
    }
    return key;
}

// Event keyframes have no length, and one a hair before the end sits at the end.
void LoadKeyframes(CKeyFrameStore* store, int32_t keyType, const std::vector<SeqKeyframeSource>& keyframes,
                   bool eventKeys, float sequenceLength) {
    for (const SeqKeyframeSource& k : keyframes) {
        std::map<int32_t, CTrackKeyBase*> channels;
        // If a channel number repeats within a keyframe, the last key takes its place.
        for (const SeqChannelSource& e : k.channels) channels[e.channel] = MakeKey(keyType, e);
        float frame = k.frame, length = k.length;
        if (eventKeys) {
            // With a sequence length of 60, an event at 59.9999 moves to 60 while one at 59.9
            // stays. If the store already has a keyframe at 60, the moved one is left out.
            if (sequenceLength - 0.0002f < frame && frame < sequenceLength) frame = sequenceLength;
            length = 0;
        }
        // A keyframe at a frame the store has is left out; its keys go to the collector.
        store->AddKeyframe(frame, length, k.stretch, k.disabled, std::move(channels));
    }
}

// Builds a track and, by recursion, everything below it. Track ids are handed out in order of
// creation, parent before sub-tracks, so the order of these calls decides which track a stored
// link id means.
CSequenceBaseTrack* LoadTrack(const SeqTrackSource& source) {
    const SeqTrackKind* kind = SeqTrackKind_Find(source.modelName);
    if (!kind) return nullptr;  // the layout refused such a record already
    CSequenceBaseTrack* track = SequenceTrack_Create(kind->type);
    if (source.name) {
        track->m_name = source.name;
        track->m_hasName = true;
    }
    track->m_subType = source.subType;
    track->m_traits = source.traits;
    track->m_conditionalApply = source.conditionalApply;
    for (const SeqTagSource& tag : source.tags) {
        if (tag.kind < TAG_LINK || tag.kind > TAG_DISABLE) continue;
        // Only the id is kept here, because the linked track may not have been created yet;
        // GetLinkedTrack looks it up when asked.
        track->m_tags[tag.kind] = tag.kind == TAG_LINK ? tag.linkedTrackId : -1;
        if (tag.kind == TAG_LINK) track->m_linkedTrack = nullptr;
    }
    for (const SeqResourceSource& r : source.resources) {
        if (r.curve.empty()) continue;
        // These curves take slots in the same table as the game data's own. ACRV_Load must
        // therefore have run first, or its curves would not get the slots their positions promise.
        CAnimCurve* curve = AnimCurve_Create();
        FillCurve(curve, r.curve[0]);
        track->m_ownedCurves.push_back(curve);
        GC_WriteBarrier(track, curve);
    }
    // Sub-tracks go in front, so the list runs from the last one read to the first.
    for (const SeqTrackSource& sub : source.tracks) {
        CSequenceBaseTrack* child = LoadTrack(sub);
        if (!child) continue;
        // Reading A, B, C leaves the list as C, B, A. Parent and child refer to each other, hence
        // a write barrier in both directions.
        child->m_parentTrack = track;
        track->m_tracks.insert(track->m_tracks.begin(), child);
        GC_WriteBarrier(track, child);
        GC_WriteBarrier(child, track);
    }
    if (kind->hasKeys) {
        track->m_interpolation = source.interpolation;
        // If the link can be resolved already, the keys go into the linked track's store, where a
        // frame that is taken is refused. Otherwise they go into this track's own store.
        CSequenceBaseTrack* linked = track->GetLinkedTrack();
        CKeyFrameStore* store = linked ? linked->KeyframeStore() : track->m_keyframes;
        // The length of 0 is not used, as only event keyframes are moved to the end.
        if (store) LoadKeyframes(store, kind->type, source.keyframes, false, 0);
    }
    track->MarkChanged();
    return track;
}

}  // namespace

// Each record makes a curve, whatever it holds, so that positions and slots stay in step.
void ACRV_Load(const std::vector<CurveSource>& curves) {
    for (size_t i = 0; i < curves.size(); ++i) {
        CAnimCurve* curve = AnimCurve_Create();
        FillCurve(curve, curves[i]);
        curve->m_fromGameData = true;
    }
}

// Expects a sequence fresh from Sequence_Create: tracks and keyframes are added to what is there,
// and both event stores must exist.
void Sequence_LoadRecord(CSequence* sequence, const SequenceSource& source) {
    if (source.name) {
        sequence->m_name = source.name;
        sequence->m_hasName = true;
    }
    sequence->m_loopmode = source.loopmode;
    sequence->m_playbackSpeed = source.playbackSpeed;
    sequence->m_playbackSpeedType = source.playbackSpeedType;
    sequence->m_length = source.length;
    sequence->m_xorigin = float(source.xorigin);
    sequence->m_yorigin = float(source.yorigin);
    sequence->m_volume = source.volume;
    // Event stores need the sequence's length, for events just before the end.
    LoadKeyframes(sequence->m_messageEventKeyframes, KEY_MESSAGE_EVENT, source.messageEvents, true, source.length);
    for (const SeqTrackSource& t : source.tracks) {
        CSequenceBaseTrack* track = LoadTrack(t);
        if (!track) continue;
        // Put in front like sub-tracks, so the list is the reverse of the reading order.
        sequence->m_tracks.insert(sequence->m_tracks.begin(), track);
        GC_WriteBarrier(sequence, track);
    }
    // Bindings without a function name or with slot -1 are dropped; a later binding for the same
    // slot replaces the earlier one.
    for (const SeqEventBindingSource& b : source.eventFunctions)
        if (b.function && *b.function && b.slot != -1) sequence->m_eventFunctions[b.slot] = b.function;
    LoadKeyframes(sequence->m_momentKeyframes, KEY_MOMENT_EVENT, source.moments, true, source.length);
    sequence->MarkChanged();
}

void SEQN_Load(const std::vector<SequenceSource>& sequences) {
    for (size_t i = 0; i < sequences.size(); ++i) {
        // Created even without a record, since a skipped slot would shift the index of each
        // sequence after it.
        CSequence* sequence = Sequence_Create();
        if (sequences[i].present) Sequence_LoadRecord(sequence, sequences[i]);
        sequence->m_fromGameData = true;
    }
}
