/*
 * Keeps the objects a sequence is built from, the tables that name them by index, and the search
 * for the keyframe at a frame. A sequence holds tracks, a track its sub-tracks and a store, the
 * store keyframes sorted by frame, and a keyframe one key per channel. Keys name nested sequences
 * and table curves by index and look them up at each use, so a lookup can come back null. Being in
 * a table makes an object a permanent root; the Mark methods report what it refers to in turn.
 * Changes are stamped from one global counter, and holders pick up newer stamps from below when
 * asked.
 */
#include "runtime/sequence/sequence_model.h"

#include <cstring>
#include <unordered_map>

#include "runtime/core/gc_hooks.h"
#include "runtime/sequence/sequence_classes.h"
#include "runtime/sequence/sequence_eval.h"
#include "runtime/sequence/sequence_particles.h"

// The next stamp to give out, so it is always above the stamps already given.
int32_t g_SequenceChangeCounter = 1;
int32_t g_TrackIdCounter = 0;

const char* const kSequenceEventNames[8] = {
    "event_create",     "event_destroy",  "event_clean_up",     "event_step",
    "event_step_begin", "event_step_end", "event_async_system", "event_broadcast_message",
};

namespace {

// A table of objects that scripts name by slot: the first empty slot is
// reused, the slot array doubles when full (1 at first).
template <class T>
struct SlotTable {
    // A null is a free slot. Objects never move between slots, because their index is their name
    // to scripts.
    std::vector<T*> slots;
    // Filled slots only; the array's size also counts the free ones.
    int32_t live = 0;

    // Filling an empty table gives slots 0, 1, 2 and so on, which the loaders rely on. The array
    // grows 1, 2, 4: the third object lands in slot 2 and the fourth finds slot 3 free without
    // growth.
    int32_t Add(T* object) {
        for (size_t i = 0; i < slots.size(); ++i)
            if (!slots[i]) return Put(int32_t(i), object);
        size_t old = slots.size();
        slots.resize(old ? old * 2 : 1, nullptr);
        return Put(int32_t(old), object);
    }
    int32_t Put(int32_t slot, T* object) {
        slots[size_t(slot)] = object;
        ++live;
        // From here on the collector keeps the object even if nothing else refers to it, until
        // Remove.
        GCRoots_AddPermanent(object);
        return slot;
    }
    T* Get(int32_t index) const {
        return index >= 0 && size_t(index) < slots.size() ? slots[size_t(index)] : nullptr;
    }
    // Takes the object out of the table without deleting it. A second call finds nothing and
    // returns false, so the live count drops once per object.
    bool Remove(T* object) {
        for (T*& slot : slots)
            if (slot == object) {
                slot = nullptr;
                --live;
                GCRoots_RemovePermanent(object);
                return true;
            }
        return false;
    }
    // Compares addresses and never follows the pointer, so it can be asked about an object that
    // may be gone.
    bool Holds(const T* object) const {
        for (T* slot : slots)
            if (slot && slot == object) return true;
        return false;
    }
    // The first match in slot order wins. Unnamed objects are passed over, even when the name
    // asked for is empty.
    int32_t Find(const char* name) const {
        if (!name) return -1;
        for (T* slot : slots)
            if (slot && slot->m_hasName && slot->m_name == name) return slot->m_index;
        return -1;
    }
    void Clear() {
        slots.clear();
        live = 0;
    }
};

SlotTable<CSequence> g_sequences;
SlotTable<CAnimCurve> g_curves;
SlotTable<CSequenceInstance> g_sequenceInstances;
// Plain pointers that keep no track alive; a track takes itself out in ClearWeakRefs.
std::unordered_map<int32_t, CSequenceBaseTrack*> g_trackIds;

void PushGreyIf(QVObjectBase* object) {
    if (object) QVObjectBase::PushGrey(object, false);
}

}  // namespace

// ---- base -----------------------------------------------------------------------------------

CSequenceBaseClass::CSequenceBaseClass(int32_t kind) : QVObjectBase(0, VALUE_UNSET) {
    m_kind = kind;
    Register();
    MarkChanged();
    // This is one below the counter, so the first HasChangedSince asks the children instead of
    // trusting the fresh stamp.
    m_refreshStamp = m_changeStamp;
}

void CSequenceBaseClass::MarkChanged() {
    m_changeStamp = g_SequenceChangeCounter++;
}

// Children are asked at most once per value of the counter. If the counter was 10 at the last
// refresh, further calls cost one comparison until some MarkChanged moves it to 11. The test is
// strict: asked with the object's own stamp, the answer is false.
bool CSequenceBaseClass::HasChangedSince(int32_t stamp) {
    if (m_refreshStamp < g_SequenceChangeCounter) {
        RefreshChangeStamp();
        m_refreshStamp = g_SequenceChangeCounter;
    }
    return stamp < m_changeStamp;
}

// ---- curve table ----------------------------------------------------------------------------

CAnimCurve* AnimCurve_Create() {
    auto* curve = new CAnimCurve;
    curve->m_index = g_curves.Add(curve);
    return curve;
}

CAnimCurve* AnimCurve_Get(int32_t index) {
    return g_curves.Get(index);
}

bool AnimCurve_IndexExists(int32_t index) {
    return AnimCurve_Get(index) != nullptr;
}

const char* AnimCurve_GetName(int32_t index) {
    CAnimCurve* curve = AnimCurve_Get(index);
    return curve && curve->m_hasName ? curve->m_name.c_str() : nullptr;
}

int32_t AnimCurve_Find(const char* name) {
    return g_curves.Find(name);
}

// Only gives up the slot and the permanent root. The object lives on for as long as something
// marked refers to it.
void AnimCurve_Destroy(CAnimCurve* curve) {
    if (curve) g_curves.Remove(curve);
}

bool AnimCurve_IsRegistered(const CAnimCurve* curve) {
    return curve && g_curves.Holds(curve);
}

// The number of slots and not of curves: after three additions it is 4. Use it as the bound of a
// walk over indices and expect nulls.
int32_t AnimCurve_Capacity() {
    return int32_t(g_curves.slots.size());
}

// ---- keys -----------------------------------------------------------------------------------

bool SequenceTrackType_IsTrack(int32_t type) {
    // Types 8 to 11 are tracks but miss from the list of types with keys below; such a track gets
    // no store.
    return (type >= 1 && type <= 11) || type == 13 || type == 14 || type == 17 || type == 18;
}

bool SequenceTrackType_HasKeys(int32_t type) {
    return (type >= 1 && type <= 7) || type == 13 || type == 14 || type == 17 || type == 18;
}

bool SequenceTrackType_IsKey(int32_t type) {
    return SequenceTrackType_HasKeys(type) || type == KEY_MESSAGE_EVENT || type == KEY_MOMENT_EVENT;
}

CTrackKeyBase::CTrackKeyBase(int32_t keyType) : CSequenceBaseClass(OBJECT_KIND_TRACK_KEY), m_keyType(keyType) {
    if (keyType == TRACK_SPRITE_FRAMES) m_index = 0;
    SequenceClass_BindKey(this);
}

CTrackKeyBase* TrackKey_Create(int32_t keyType) {
    // Null for a type without keys, so a caller must check either the type or the result.
    return SequenceTrackType_IsKey(keyType) ? new CTrackKeyBase(keyType) : nullptr;
}

// A flag without an embedded curve falls back to the table, where the result may be null.
CAnimCurve* CTrackKeyBase::Curve() const {
    if (m_curveEmbedded != 0 && m_embeddedCurve) return m_embeddedCurve;
    return AnimCurve_Get(m_curve);
}

bool CTrackKeyBase::Mark(uint32_t* bitmap, int bitmapSize) {
    if (!QVObjectBase::Mark(bitmap, bitmapSize)) return false;
    // The type has to be tested first, because m_index names a sequence only in sequence keys; in
    // others the same number means something else.
    if (m_keyType == TRACK_REAL || m_keyType == TRACK_COLOUR) {
        PushGreyIf(AnimCurve_Get(m_curve));
        PushGreyIf(m_embeddedCurve);
    } else if (m_keyType == TRACK_SEQUENCE) {
        PushGreyIf(Sequence_Get(m_index));
    }
    return true;
}

// ---- keyframes ------------------------------------------------------------------------------

Keyframe::Keyframe(int32_t keyType) : CSequenceBaseClass(OBJECT_KIND_KEYFRAME), m_keyType(keyType) {
    SequenceClass_Bind(this, SEQ_CLASS_KEYFRAME);
}

bool Keyframe::Mark(uint32_t* bitmap, int bitmapSize) {
    if (!QVObjectBase::Mark(bitmap, bitmapSize)) return false;
    for (auto& [channel, key] : m_channels) PushGreyIf(key);
    return true;
}

// Raises the keyframe's stamp to the newest one below it. The children are all asked against the
// stamp held at the start, while m_changeStamp rises: from 5, with keys at 7 and 6, it ends at 7.
void Keyframe::RefreshChangeStamp() {
    int32_t s = m_changeStamp;
    auto ask = [&](CSequenceBaseClass* child) {
        if (child && child->HasChangedSince(s) && child->m_changeStamp > m_changeStamp)
            m_changeStamp = child->m_changeStamp;
    };
    // A real key's value also follows the curve it names, so both are asked.
    for (auto& [channel, key] : m_channels) {
        ask(key);
        if (key && m_keyType == TRACK_REAL) ask(AnimCurve_Get(key->m_curve));
    }
}

// The map is ordered, so this is the key with the lowest channel number that isn't null.
CTrackKeyBase* Keyframe::FirstKey() const {
    for (auto& [channel, key] : m_channels)
        if (key) return key;
    return nullptr;
}

CKeyFrameStore::CKeyFrameStore(int32_t keyType) : CSequenceBaseClass(OBJECT_KIND_KEYFRAME_STORE), m_keyType(keyType) {
    SequenceClass_BindStore(this);
}

bool CKeyFrameStore::Mark(uint32_t* bitmap, int bitmapSize) {
    if (!QVObjectBase::Mark(bitmap, bitmapSize)) return false;
    for (Keyframe* k : m_keyframes) PushGreyIf(k);
    return true;
}

// Asking a keyframe makes it refresh from its keys first, so a change deep down reaches the store
// in one call.
void CKeyFrameStore::RefreshChangeStamp() {
    int32_t s = m_changeStamp;
    for (Keyframe* k : m_keyframes)
        if (k && k->HasChangedSince(s) && k->m_changeStamp > m_changeStamp) m_changeStamp = k->m_changeStamp;
}

Keyframe* CKeyFrameStore::GetKeyframe(int32_t n) const {
    return n >= 0 && n < GetCount() ? m_keyframes[size_t(n)] : nullptr;
}

// Keeps the keyframes sorted by frame with no frame twice, as the search in KeySpans_FindAt
// requires. Adding 15 to 0, 10, 20 inserts at position 2. A frame that is taken, by exact
// comparison, returns false and leaves the store and its stamp as they were.
bool CKeyFrameStore::AddKeyframe(float frame, float length, bool stretch, bool disabled,
                                 std::map<int32_t, CTrackKeyBase*> channels) {
    size_t at = m_keyframes.size();
    for (size_t i = 0; i < m_keyframes.size(); ++i) {
        if (m_keyframes[i]->m_frame == frame) return false;
        if (at == m_keyframes.size() && m_keyframes[i]->m_frame > frame) at = i;
    }
    auto* keyframe = new Keyframe(m_keyType);
    keyframe->m_frame = frame;
    keyframe->m_length = length;
    keyframe->m_stretch = stretch;
    keyframe->m_disabled = disabled;
    keyframe->m_channels = std::move(channels);
    for (auto& [channel, key] : keyframe->m_channels)
        if (key) GC_WriteBarrier(keyframe, key);
    m_keyframes.insert(m_keyframes.begin() + std::ptrdiff_t(at), keyframe);
    GC_WriteBarrier(this, keyframe);
    // The keyframe is stamped before the store, so the store's stamp is the newer.
    keyframe->MarkChanged();
    MarkChanged();
    return true;
}

// Borrows the store's array: the spans hold its address and count, and are stale once a keyframe
// is added or removed.
KeySpans CKeyFrameStore::Spans() const {
    KeySpans spans;
    spans.count = GetCount();
    spans.keys = m_keyframes.data();
    spans.frame = [](const void* keys, int32_t i) { return static_cast<Keyframe* const*>(keys)[i]->m_frame; };
    spans.length = [](const void* keys, int32_t i) { return static_cast<Keyframe* const*>(keys)[i]->m_length; };
    spans.stretch = [](const void* keys, int32_t i) { return static_cast<Keyframe* const*>(keys)[i]->m_stretch; };
    return spans;
}

// Finds the keyframe whose span, start included and end excluded, covers f, or -1. With frames 0,
// 10, 20 of length 5, f = 12 hits the middle one at once; f = 17 narrows down to keyframe 1, which
// ended at 15, and gives -1. The keyframes must be sorted by frame.
int32_t KeySpans_FindAt(const KeySpans& keys, float f, float end) {
    const int32_t count = keys.count;
    if (count == 0) return -1;
    // A stretched keyframe ignores its length and reaches to the next one; the last one reaches on
    // without end.
    auto span = [&](int32_t i) {
        if (!keys.stretch(keys.keys, i)) return keys.length(keys.keys, i);
        return i + 1 < count ? keys.frame(keys.keys, i + 1) - keys.frame(keys.keys, i) : __builtin_inff();
    };
    auto covers = [&](int32_t i) {
        const float frame = keys.frame(keys.keys, i);
        return frame <= f && f < frame + span(i);
    };
    int32_t lo = 0, hi = count, mid = count / 2;
    // When lo meets mid there is nothing left to halve. The keyframe it rests on has not always
    // been tested by then, hence the check after the loop.
    while (count > 1 && lo != mid) {
        if (covers(mid)) return mid;
        if (f < keys.frame(keys.keys, mid))
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) / 2;
    }
    if (covers(mid)) return mid;
    // A keyframe that ends exactly at the end of the sequence covers the final frame.
    if (mid == count - 1 && f == end && keys.frame(keys.keys, mid) + span(mid) == end) return mid;
    return -1;
}

// ---- tracks ---------------------------------------------------------------------------------

CSequenceBaseTrack::CSequenceBaseTrack(int32_t type)
    : CSequenceBaseClass(OBJECT_KIND_SEQUENCE_TRACK), m_type(type), m_id(g_TrackIdCounter++) {
    g_trackIds[m_id] = this;
}

// Null for a type that isn't a track. Where the type has no keys no store is made, so code that
// walks tracks tests KeyframeStore for null.
CSequenceBaseTrack* SequenceTrack_Create(int32_t type) {
    if (!SequenceTrackType_IsTrack(type)) return nullptr;
    auto* track = new CSequenceBaseTrack(type);
    if (SequenceTrackType_HasKeys(type)) {
        track->m_keyframes = new CKeyFrameStore(type);
        GC_WriteBarrier(track, track->m_keyframes);
    }
    SequenceClass_BindTrack(track);
    return track;
}

CSequenceBaseTrack* SequenceTrack_FindById(int32_t id) {
    auto found = g_trackIds.find(id);
    return found == g_trackIds.end() ? nullptr : found->second;
}

bool CSequenceBaseTrack::Mark(uint32_t* bitmap, int bitmapSize) {
    if (!QVObjectBase::Mark(bitmap, bitmapSize)) return false;
    for (CAnimCurve* curve : m_ownedCurves) PushGreyIf(curve);
    // Marking the parent too means that a reference to one sub-track keeps the whole tree above
    // it.
    PushGreyIf(m_parentTrack);
    for (CSequenceBaseTrack* sub : m_tracks) PushGreyIf(sub);
    PushGreyIf(KeyframeStore());
    PushGreyIf(GetLinkedTrack());
    return true;
}

void CSequenceBaseTrack::ClearWeakRefs() {
    // The owned curves sit in the curve table as permanent roots, so they would outlast the track
    // if it did not take them out.
    for (CAnimCurve* curve : m_ownedCurves) AnimCurve_Destroy(curve);
    auto found = g_trackIds.find(m_id);
    // After Sequences_Reset the ids start at 0 again, so this track's id may belong to a newer
    // one. The comparison keeps an old track from removing that entry.
    if (found != g_trackIds.end() && found->second == this) g_trackIds.erase(found);
    QVObjectBase::ClearWeakRefs();
}

bool CSequenceBaseTrack::HasTag(int32_t kind) const {
    return m_tags.count(kind) != 0;
}

void CSequenceBaseTrack::SetTag(int32_t kind, bool on) {
    if (on)
        m_tags.emplace(kind, -1);
    else
        m_tags.erase(kind);
}

// A link found once is kept; one not found yet is looked for again next time.
CSequenceBaseTrack* CSequenceBaseTrack::GetLinkedTrack() {
    auto tag = m_tags.find(TAG_LINK);
    // The tag is tested before the kept pointer, so a track whose link tag was removed counts as
    // unlinked at once.
    if (tag == m_tags.end()) return nullptr;
    if (!m_linkedTrack) m_linkedTrack = SequenceTrack_FindById(tag->second);
    return m_linkedTrack;
}

CKeyFrameStore* CSequenceBaseTrack::KeyframeStore() {
    // A chain of links ends at a track without one; a cycle ends where it closes.
    CSequenceBaseTrack* track = this;
    // A loop of links that never comes back to this track isn't caught by the comparison below;
    // the limit of 64 ends it.
    for (int hops = 0; hops < 64; ++hops) {
        CSequenceBaseTrack* next = track->GetLinkedTrack();
        if (!next || next == this) break;
        track = next;
    }
    return track->m_keyframes;
}

// ---- sequences ------------------------------------------------------------------------------

CSequence::CSequence()
    : CSequenceBaseClass(OBJECT_KIND_SEQUENCE),
      m_messageEventKeyframes(new CKeyFrameStore(KEY_MESSAGE_EVENT)),
      m_momentKeyframes(new CKeyFrameStore(KEY_MOMENT_EVENT)) {
    GC_WriteBarrier(this, m_messageEventKeyframes);
    GC_WriteBarrier(this, m_momentKeyframes);
    SequenceClass_Bind(this, SEQ_CLASS_SEQUENCE);
    // Each event starts as a member with the value -1, so scripts can read and replace it from the
    // start.
    for (const char* name : kSequenceEventNames) SetMemberReal(name, -1.0, MEMBER_ENUMERABLE | MEMBER_WRITABLE | MEMBER_CONFIGURABLE);
}

bool CSequence::Mark(uint32_t* bitmap, int bitmapSize) {
    if (!QVObjectBase::Mark(bitmap, bitmapSize)) return false;
    PushGreyIf(m_messageEventKeyframes);
    PushGreyIf(m_momentKeyframes);
    for (CSequenceBaseTrack* track : m_tracks) PushGreyIf(track);
    return true;
}

// Does nothing to the table when the sequence was destroyed before.
void CSequence::ClearWeakRefs() {
    Sequence_Destroy(this);
    QVObjectBase::ClearWeakRefs();
}

namespace {

// Gathers each object once, in the order met. The visited list is shared by the whole recursion,
// so a sequence used in several places is walked once. That is enough for a list of objects, while
// CreateFor has to walk each use to give it instances of its own.
void CollectObjects(const std::vector<CSequenceBaseTrack*>& tracks, std::vector<int32_t>& objects,
                    std::vector<const CSequence*>& visited) {
    for (CSequenceBaseTrack* track : tracks) {
        if (!track) continue;
        CKeyFrameStore* store = track->KeyframeStore();
        if (store && (track->m_type == TRACK_INSTANCE || track->m_type == TRACK_SEQUENCE)) {
            for (Keyframe* k : store->m_keyframes) {
                for (auto& [channel, key] : k->m_channels) {
                    if (!key) continue;
                    if (track->m_type == TRACK_INSTANCE) {
                        bool seen = false;
                        for (int32_t o : objects) seen = seen || o == key->m_index;
                        if (!seen) objects.push_back(key->m_index);
                    } else if (const CSequence* nested = Sequence_Get(key->m_index)) {
                        bool seen = false;
                        for (const CSequence* v : visited) seen = seen || v == nested;
                        if (seen) continue;  // a sequence that holds itself is walked once
                        visited.push_back(nested);
                        CollectObjects(nested->m_tracks, objects, visited);
                    }
                }
            }
        }
        CollectObjects(track->m_tracks, objects, visited);
    }
}

}  // namespace

std::vector<int32_t> CSequence::GetObjects() const {
    std::vector<int32_t> objects;
    // The sequence itself counts as visited from the start, so a track that nests it again adds no
    // second walk.
    std::vector<const CSequence*> visited{this};
    CollectObjects(m_tracks, objects, visited);
    return objects;
}

CSequence* Sequence_Create() {
    auto* sequence = new CSequence;
    sequence->m_index = g_sequences.Add(sequence);
    return sequence;
}

CSequence* Sequence_Get(int32_t index) {
    return g_sequences.Get(index);
}

bool Sequence_IndexExists(int32_t index) {
    return Sequence_Get(index) != nullptr;
}

const char* Sequence_GetName(int32_t index) {
    CSequence* sequence = Sequence_Get(index);
    return sequence && sequence->m_hasName ? sequence->m_name.c_str() : nullptr;
}

int32_t Sequence_Find(const char* name) {
    return g_sequences.Find(name);
}

void Sequence_Destroy(CSequence* sequence) {
    if (sequence) g_sequences.Remove(sequence);
}

bool Sequence_IsRegistered(const CSequence* sequence) {
    return sequence && g_sequences.Holds(sequence);
}

// Five sequences made in an empty table give 5 here and 8 as the capacity.
int32_t Sequence_LiveCount() {
    return g_sequences.live;
}

int32_t Sequence_Capacity() {
    return int32_t(g_sequences.slots.size());
}

CSequenceInstance::CSequenceInstance() : CSequenceBaseClass(OBJECT_KIND_SEQUENCE_INSTANCE) {
    SequenceClass_Bind(this, SEQ_CLASS_SEQUENCE_INSTANCE);
}

// The sequence is held by index, so it is looked up for marking; once that slot is empty there is
// nothing to push.
bool CSequenceInstance::Mark(uint32_t* bitmap, int bitmapSize) {
    if (!QVObjectBase::Mark(bitmap, bitmapSize)) return false;
    PushGreyIf(Sequence_Get(m_sequence));
    PushGreyIf(m_evalRoot);
    for (auto& [track, particles] : m_trackParticles) PushGreyIf(particles.key);
    return true;
}

void CSequenceInstance::ClearWeakRefs() {
    SequenceInstance_Destroy(this);
    QVObjectBase::ClearWeakRefs();
}

CSequenceInstance* SequenceInstance_Create() {
    auto* instance = new CSequenceInstance;
    instance->m_index = g_sequenceInstances.Add(instance);
    return instance;
}

CSequenceInstance* SequenceInstance_Get(int32_t index) {
    return g_sequenceInstances.Get(index);
}

// Sounds and particle systems are released before the slot is given up. ClearWeakRefs calls this
// again for an instance that was destroyed earlier, so both releases must bear being repeated.
void SequenceInstance_Destroy(CSequenceInstance* instance) {
    if (!instance) return;
    instance->ReleaseSounds();
    SequenceInstance_FreeParticleSystems(*instance);
    g_sequenceInstances.Remove(instance);
}

// Track ids start at 0 again, so that links in the next data loaded find their tracks. The change
// counter runs on, which keeps later stamps above those already given out.
void Sequences_Reset() {
    g_sequences.Clear();
    g_sequenceInstances.Clear();
    g_curves.Clear();
    g_trackIds.clear();
    g_TrackIdCounter = 0;
}

void Sequence_SetObjectResult(RValue& result, QVObjectBase* object) {
    // The old value must be released before its fields are overwritten. A null object comes out as
    // the number -1, not as an empty struct.
    result.ReleaseIfHeap();
    if (!object) {
        result = -1.0;
        return;
    }
    result.pObj = object;
    result.flags = 0;
    result.kind = VALUE_STRUCT;
}
