// Timed animation: sequences (tracks of keyframes), animation curves and the
// tables through which scripts and the game data name them.
//
// Every object here is a collected object that scripts hold as a struct and
// read and write through native properties. Sequences and curves that
// scripts may name by index sit in a table and are permanent roots while
// they do; tracks, keyframes, keys, channels and points live only as long
// as something marks them, so each class marks what it holds.
//
// Change stamps: g_SequenceChangeCounter only grows. MarkChanged gives an
// object the counter's value and advances it; an evaluation cache (a curve
// channel's samples) is valid while nothing it depends on has a newer stamp.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/object.h"

extern int32_t g_SequenceChangeCounter;
extern int32_t g_TrackIdCounter;

class TrackEvalNode;

class CSequenceBaseClass : public QVObjectBase {
public:
    explicit CSequenceBaseClass(int32_t kind);
    // Asks the children whether they changed since this object's stamp.
    virtual void RefreshChangeStamp() {}
    bool HasChangedSince(int32_t stamp);
    void MarkChanged();

    int32_t m_changeStamp = 0;
    int32_t m_refreshStamp = 0;
};

// ---- animation curves ----------------------------------------------------------------------

class CCurvePoint : public CSequenceBaseClass {
public:
    CCurvePoint();
    float m_posx = 0, m_value = 0;
    float m_bezierX0 = 0, m_bezierY0 = 0, m_bezierX1 = 0, m_bezierY1 = 0;
};

enum CurveType : int32_t { CURVE_LINEAR = 0, CURVE_SMOOTH = 1, CURVE_BEZIER = 2 };

class CAnimCurveChannel : public CSequenceBaseClass {
public:
    CAnimCurveChannel();
    bool Mark(uint32_t* bitmap, int bitmapSize) override;
    void RefreshChangeStamp() override;

    // The value at x (clamped to 0..1) from the sample cache, rebuilt first
    // when the channel or a point changed.
    float Evaluate(float x);
    bool NeedsRebuild();
    void BuildSamples();
    // Empties the cache after a change of type, iterations or points.
    void Invalidate();

    std::string m_name;
    bool m_hasName = false;
    int32_t m_type = CURVE_LINEAR;
    int32_t m_iterations = 16;
    std::vector<CCurvePoint*> m_points;
    struct Sample {
        float x, y;
    };
    std::vector<Sample> m_samples;
};

class CAnimCurve : public CSequenceBaseClass {
public:
    CAnimCurve();
    bool Mark(uint32_t* bitmap, int bitmapSize) override;
    // Leaves the curve table before the object goes.
    void ClearWeakRefs() override;
    void RefreshChangeStamp() override;

    int32_t m_index = -1;
    std::string m_name;
    bool m_hasName = false;
    std::vector<CAnimCurveChannel*> m_channels;  // entries may be null
    bool m_fromGameData = false;
};

// A new curve in the first empty slot of the curve table (a permanent root).
CAnimCurve* AnimCurve_Create();
CAnimCurve* AnimCurve_Get(int32_t index);
bool AnimCurve_IndexExists(int32_t index);
// Null for a missing or unnamed curve.
const char* AnimCurve_GetName(int32_t index);
// The first curve in slot order of exactly that name; -1 when none.
int32_t AnimCurve_Find(const char* name);
// Empties the curve's slot and drops it from the roots; the collector frees it.
void AnimCurve_Destroy(CAnimCurve* curve);
bool AnimCurve_IsRegistered(const CAnimCurve* curve);
int32_t AnimCurve_Capacity();

// ---- keys, keyframes and their stores -------------------------------------------------------

// Track and key types; 15 and 16 are the event keys of a sequence.
enum SequenceTrackType : int32_t {
    TRACK_GRAPHIC = 1,
    TRACK_AUDIO = 2,
    TRACK_REAL = 3,
    TRACK_COLOUR = 4,
    TRACK_BOOL = 5,
    TRACK_STRING = 6,
    TRACK_SEQUENCE = 7,
    TRACK_CLIPMASK = 8,
    TRACK_CLIPMASK_MASK = 9,
    TRACK_CLIPMASK_SUBJECT = 10,
    TRACK_GROUP = 11,
    TRACK_SPRITE_FRAMES = 13,
    TRACK_INSTANCE = 14,
    KEY_MESSAGE_EVENT = 15,
    KEY_MOMENT_EVENT = 16,
    TRACK_TEXT = 17,
    TRACK_PARTICLE = 18,
};
bool SequenceTrackType_IsTrack(int32_t type);
bool SequenceTrackType_HasKeys(int32_t type);
bool SequenceTrackType_IsKey(int32_t type);

// One channel's value of one keyframe. Which fields mean something depends on
// the key type; the rest keep their defaults.
class CTrackKeyBase : public CSequenceBaseClass {
public:
    explicit CTrackKeyBase(int32_t keyType);
    bool Mark(uint32_t* bitmap, int bitmapSize) override;
    // The key's curve: the embedded one when it says so, else the table's.
    CAnimCurve* Curve() const;

    int32_t m_keyType;
    int32_t m_channel = -1;
    // graphic sprite, audio sound, sequence, sprite-frames image, instance
    // object, particle system, text font: the key's one index.
    int32_t m_index = -1;
    int32_t m_emitterIndex = -1, m_playbackMode = 0;  // audio
    float m_value = 0;                                 // real
    uint32_t m_colour = 0xffffffffu;                   // colour
    bool m_bool = false;                               // bool, text wrap
    int32_t m_alignment = 0;                           // text
    int32_t m_curveEmbedded = 0, m_curve = -1;         // real, colour
    CAnimCurve* m_embeddedCurve = nullptr;
    std::string m_text;                                // string, text, moment name
    bool m_hasText = false;
    std::vector<std::string> m_events;                 // message events
};
CTrackKeyBase* TrackKey_Create(int32_t keyType);

class Keyframe : public CSequenceBaseClass {
public:
    explicit Keyframe(int32_t keyType);
    bool Mark(uint32_t* bitmap, int bitmapSize) override;
    void RefreshChangeStamp() override;
    // The key of the first filled channel (lowest channel first), or null.
    CTrackKeyBase* FirstKey() const;

    int32_t m_keyType;
    float m_frame = 0, m_length = 0;
    bool m_stretch = false, m_disabled = false;
    std::map<int32_t, CTrackKeyBase*> m_channels;
};

// What the searches by frame read of a frame-ordered list of keyframes, so a
// store and a sprite's own plain list of frame keys share one search.
struct KeySpans {
    int32_t count = 0;
    const void* keys = nullptr;
    float (*frame)(const void* keys, int32_t i) = nullptr;
    float (*length)(const void* keys, int32_t i) = nullptr;
    bool (*stretch)(const void* keys, int32_t i) = nullptr;
};
// The keyframe covering the frame, -1 when none; one that ends exactly at
// `end` (the sequence length) also covers `end`.
int32_t KeySpans_FindAt(const KeySpans& keys, float frame, float end);

class CKeyFrameStore : public CSequenceBaseClass {
public:
    explicit CKeyFrameStore(int32_t keyType);
    bool Mark(uint32_t* bitmap, int bitmapSize) override;
    void RefreshChangeStamp() override;

    int32_t GetCount() const { return int32_t(m_keyframes.size()); }
    Keyframe* GetKeyframe(int32_t n) const;
    // False, taking nothing, when a keyframe of an equal frame is there.
    bool AddKeyframe(float frame, float length, bool stretch, bool disabled,
                     std::map<int32_t, CTrackKeyBase*> channels);
    // The keyframe covering the frame, -1 when none; `end` is the sequence length.
    int32_t FindKeyAt(float frame, float end) const { return KeySpans_FindAt(Spans(), frame, end); }
    KeySpans Spans() const;

    int32_t m_keyType;
    std::vector<Keyframe*> m_keyframes;  // ascending frames, no two equal
};

// ---- tracks and sequences -------------------------------------------------------------------

enum TrackTagKind : int32_t { TAG_LINK = 0, TAG_INVISIBLE = 1, TAG_DISABLE = 2 };

class CSequenceBaseTrack : public CSequenceBaseClass {
public:
    explicit CSequenceBaseTrack(int32_t type);
    bool Mark(uint32_t* bitmap, int bitmapSize) override;
    // Leaves the track map and the curve table before the object goes.
    void ClearWeakRefs() override;

    bool HasTag(int32_t kind) const;
    void SetTag(int32_t kind, bool on);
    CSequenceBaseTrack* GetLinkedTrack();
    // The store that holds this track's keys (at the end of its link chain).
    CKeyFrameStore* KeyframeStore();
    int32_t KeyframeCount() { return KeyframeStore() ? KeyframeStore()->GetCount() : 0; }

    // Parameter tracks (real and colour): the value of a channel at a head,
    // through links to the end of the chain; false for a disabled track or
    // one without keys. A colour track packs its four channels.
    bool GetValueAt(int32_t channel, float head, float length, float* value);
    bool GetColourAt(float head, float length, uint32_t* colour);
    bool EvaluateChannel(int32_t channel, float head, float length, float* value);
    void RebuildChannelCache(int32_t channel, float length);
    // The area under a channel from a to b (0 when b is not after a, never
    // below 0), read from the cache as built; false as GetValueAt is.
    bool Integrate(int32_t channel, float a, float b, float* out);
    // The parameter the track drives follows its name.
    void UpdateSubTypeFromName();

    int32_t m_type;
    int32_t m_id;
    std::string m_name;
    bool m_hasName = false;
    int32_t m_subType = 0, m_traits = 0;
    bool m_conditionalApply = false;
    int32_t m_interpolation = 0;
    std::map<int32_t, int32_t> m_tags;  // kind -> linked track id (links only)
    CSequenceBaseTrack* m_linkedTrack = nullptr;
    std::vector<CAnimCurve*> m_ownedCurves;
    std::vector<CSequenceBaseTrack*> m_tracks;  // sub-tracks in list order
    CSequenceBaseTrack* m_parentTrack = nullptr;
    CKeyFrameStore* m_keyframes = nullptr;      // null for kinds without keys
    // Per channel, (frame, value) samples of a parameter track, valid while
    // its keys have not changed since m_cacheStamp.
    struct ParamSample {
        float x, y;
    };
    std::vector<std::vector<ParamSample>> m_channelSamples;
    int32_t m_cacheStamp = -1;
};

// A new track of a type with its store and script class; null for a type
// that is not a track.
CSequenceBaseTrack* SequenceTrack_Create(int32_t type);
CSequenceBaseTrack* SequenceTrack_FindById(int32_t id);

// The eight event members, in slot order of the game data's bindings (the
// last has no slot there).
extern const char* const kSequenceEventNames[8];

class CSequence : public CSequenceBaseClass {
public:
    CSequence();
    bool Mark(uint32_t* bitmap, int bitmapSize) override;
    // Leaves the sequence table before the object goes.
    void ClearWeakRefs() override;

    // Object indices that the instance tracks of this sequence (and of the
    // sequences its sequence tracks name) create, each once, in walk order.
    std::vector<int32_t> GetObjects() const;

    int32_t m_index = -1;
    std::string m_name;
    bool m_hasName = false;
    int32_t m_loopmode = 0;
    float m_playbackSpeed = 30;
    int32_t m_playbackSpeedType = 0;
    float m_length = 0;
    float m_xorigin = 0, m_yorigin = 0;
    float m_volume = 1;
    CKeyFrameStore* m_messageEventKeyframes;
    CKeyFrameStore* m_momentKeyframes;
    std::vector<CSequenceBaseTrack*> m_tracks;  // top level, in list order
    // Binding slot -> name of the function that handles the event, resolved
    // once the program's scripts are known.
    std::map<int32_t, std::string> m_eventFunctions;
    bool m_fromGameData = false;
};

CSequence* Sequence_Create();
CSequence* Sequence_Get(int32_t index);
bool Sequence_IndexExists(int32_t index);
const char* Sequence_GetName(int32_t index);
int32_t Sequence_Find(const char* name);
void Sequence_Destroy(CSequence* sequence);
bool Sequence_IsRegistered(const CSequence* sequence);
int32_t Sequence_Capacity();
int32_t Sequence_LiveCount();

// ---- sequence instances -----------------------------------------------------------------------

// A room instance made for an instance track's key (or put in its place by a
// script), found by the path of objects that leads to the key.
struct SequenceTrackInstance {
    std::vector<const void*> path;
    int32_t objectIndex = -1;  // an object whose instance is still to be made
    int32_t instanceId = -1;
    bool owned = true;         // made here, not given by a script
};

// The sound an audio track's key plays on its own emitter, found by the path
// of objects that leads to the key, as instance-track instances are.
struct SequenceAudioEntry {
    std::vector<const void*> path;
    int32_t sound = -1;      // the playing voice, -1 none
    int32_t direction = 1;   // the head's direction when it started
    int64_t emitter = -1;
};

// The particle system a particle track plays while one of its keys is at the
// head, and that key: a new key (or none) ends the system.
struct SequenceTrackParticles {
    int32_t system = -1;
    uint64_t serial = 0;  // of the system made, so a reused slot is not taken for it
    CTrackKeyBase* key = nullptr;
};

// One playing copy of a sequence, owned by a sequence element of a room layer.
class CSequenceInstance : public CSequenceBaseClass {
public:
    CSequenceInstance();
    bool Mark(uint32_t* bitmap, int bitmapSize) override;
    // Leaves the instance table before the object goes.
    void ClearWeakRefs() override;

    // Pausing pauses the sounds of the audio tracks (each once) and lets the
    // track instances go; playing resumes the sounds. Each does nothing when
    // the instance is already in that state.
    void Pause();
    void Play();
    // Stops every sound of the audio tracks and frees their emitters.
    void ReleaseSounds();

    int32_t m_index = -1;
    int32_t m_sequence = -1;
    float m_headPosition = 0, m_lastHeadPosition = 0;
    float m_headDirection = 1;
    float m_speedScale = 1;
    float m_volume = 1;
    bool m_paused = false, m_finished = false, m_started = false, m_wrapped = false;
    int32_t m_elementId = -1;  // the element found last that plays it
    TrackEvalNode* m_evalRoot = nullptr;  // the first top-level node of the evaluation
    std::vector<SequenceTrackInstance> m_trackInstances;
    std::vector<SequenceAudioEntry> m_trackSounds;
    std::map<int32_t, SequenceTrackParticles> m_trackParticles;  // by track id
};

CSequenceInstance* SequenceInstance_Create();
CSequenceInstance* SequenceInstance_Get(int32_t index);
void SequenceInstance_Destroy(CSequenceInstance* instance);

// Empties the tables and the track map (a new game).
void Sequences_Reset();

// The struct value of an object (none: the number -1).
void Sequence_SetObjectResult(RValue& result, QVObjectBase* object);
