// Animations (timelines of keys with their curves) and the animation state
// that plays them on tracks with crossfades.
//
// A timeline sets one property of one bone or slot (or fires events, or sets
// attachments) from keys at times in seconds. Between keys the value
// follows the key's curve: linear, stepped (held until the next key) or a
// cubic Bezier given by two control points (x is time, y the value's
// fraction, both 0..1 across the segment).
//
// Blending: a timeline applied with alpha a moves its property from where it
// is toward the keyed value by a (a = 1 sets it). The state resets the bones
// to their setup pose before applying track 0, so a property that no track
// keys shows its setup value, then applies the tracks in order. While a
// track's entry crossfades from an older entry (mix time over mix
// duration = m), the older entry is applied first with alpha 1 − m and the
// new one after it with alpha m: at m = 0 the pose is the old animation's,
// at m = 1 the new one's.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/skeleton/skeleton_data.h"

namespace skel {

class Skeleton;

enum class TimelineType : int32_t {
    Rotate = 0,
    Translate = 1,
    Scale = 2,
    Shear = 3,
    Attachment = 4,
    Color = 5,
    Event = 23,
};

// The curve of the segment that starts at a key.
struct Curve {
    enum Kind : uint8_t { Linear, Stepped, Bezier } kind = Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
    // The value's fraction at the segment's time fraction t (0..1).
    float Apply(float t) const;
};

class Timeline {
public:
    explicit Timeline(TimelineType type) : type(type) {}
    virtual ~Timeline() = default;
    // Applies the pose at time; events with lastTime < time of key ≤ time
    // are appended to events (when given).
    virtual void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events,
                       float alpha) const = 0;
    virtual float LastTime() const = 0;
    TimelineType type;
};

// Keys of one to four floats with a curve each.
class CurveTimeline : public Timeline {
public:
    CurveTimeline(TimelineType type, int32_t target, int32_t values) : Timeline(type), target(target), values(values) {}
    // Room for count keys, so that a reader adding them allocates once.
    void Reserve(size_t count);
    // Keys are added in time order.
    void AddKey(float time, const float* value, const Curve& curve);
    size_t KeyCount() const { return m_frames.size() / Stride(); }
    float LastTime() const override { return m_frames.empty() ? 0 : m_frames[m_frames.size() - Stride()]; }
    // The values at time (times before the first key give the first key's).
    void Sample(float time, float* out) const;

    int32_t target;  // bone or slot index
    const int32_t values;

private:
    // A large skeleton has hundreds of thousands of short timelines, so the
    // keys lie side by side in one block: per key its time, its values, then
    // its curve as kind, cx1, cy1, cx2, cy2.
    size_t Stride() const { return size_t(values) + 6; }
    std::vector<float> m_frames;
};

class BoneTimeline : public CurveTimeline {
public:
    using CurveTimeline::CurveTimeline;
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events,
               float alpha) const override;
};

class ColorTimeline : public CurveTimeline {
public:
    explicit ColorTimeline(int32_t slot) : CurveTimeline(TimelineType::Color, slot, 4) {}
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events,
               float alpha) const override;
};

class AttachmentTimeline : public Timeline {
public:
    explicit AttachmentTimeline(int32_t slot) : Timeline(TimelineType::Attachment), slot(slot) {}
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events,
               float alpha) const override;
    float LastTime() const override { return times.empty() ? 0 : times.back(); }

    int32_t slot;
    std::vector<float> times;
    std::vector<std::string> names;  // "" : nothing shown
};

class EventTimeline : public Timeline {
public:
    EventTimeline() : Timeline(TimelineType::Event) {}
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events,
               float alpha) const override;
    float LastTime() const override { return events.empty() ? 0 : events.back()->time; }

    std::vector<std::unique_ptr<Event>> events;  // in time order
};

class Animation {
public:
    Animation(std::string name, float duration) : name(std::move(name)), duration(duration) {}
    // The pose at time (wrapped into the duration when looping), firing the
    // events between lastTime and time into events.
    void Apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<const Event*>* events,
               float alpha) const;

    std::string name;
    float duration;
    std::vector<std::unique_ptr<Timeline>> timelines;
};

// Crossfade durations between pairs of animations (0 when not set).
class AnimationStateData {
public:
    explicit AnimationStateData(const SkeletonData& data) : skeletonData(data) {}
    void SetMix(const Animation* from, const Animation* to, float duration);
    // False when a name names no animation.
    bool SetMix(const std::string& from, const std::string& to, float duration);
    float GetMix(const Animation* from, const Animation* to) const;
    const std::map<std::pair<const Animation*, const Animation*>, float>& Mixes() const { return m_mixes; }

    const SkeletonData& skeletonData;
    float defaultMix = 0;

private:
    std::map<std::pair<const Animation*, const Animation*>, float> m_mixes;
};

class AnimationState;

struct TrackEntry {
    const Animation* animation = nullptr;  // the empty animation for SetEmptyAnimation
    bool loop = false;
    int32_t trackIndex = 0;
    float trackTime = 0;
    float timeScale = 1;
    float alpha = 1;
    float mixTime = 0, mixDuration = 0;
    std::unique_ptr<TrackEntry> mixingFrom;
    // The animation time and track time of the last apply (-1: not applied).
    float animationLast = -1;
    float trackLast = -1;
    void* rendererObject = nullptr;

    // The track time as a time of the animation (wrapped when looping,
    // held at the end when not).
    float AnimationTime() const;
};

// Listener event types.
enum class EventType : int32_t { Start = 0, Interrupt = 1, End = 2, Complete = 3, Dispose = 4, Event = 5 };

class AnimationState {
public:
    using Listener = void (*)(AnimationState* state, int32_t type, TrackEntry* entry, const Event* event);

    explicit AnimationState(AnimationStateData& data);
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    // Advances every track (and what it mixes from) by seconds × time scale;
    // a crossfade that has run its duration drops the entry it faded from.
    void Update(float seconds);
    // Poses the skeleton and fires the events passed since the last apply
    // (to the listener). A track whose time went backwards fires nothing.
    void Apply(Skeleton& skeleton);

    // The new entry crossfades from the track's current one by the mix
    // duration of the data for the two animations.
    TrackEntry* SetAnimation(int32_t track, const Animation* animation, bool loop);
    // The track fades to the setup pose over mixDuration.
    TrackEntry* SetEmptyAnimation(int32_t track, float mixDuration);
    void ClearTrack(int32_t track);
    void ClearTracks();
    TrackEntry* GetCurrent(int32_t track) const;
    int32_t TrackCount() const { return int32_t(m_tracks.size()); }

    AnimationStateData& data;
    Listener listener = nullptr;
    void* rendererObject = nullptr;

    // The animation of no keys that empty tracks fade through.
    static const Animation* EmptyAnimation();

private:
    float ApplyMixingFrom(TrackEntry& to, Skeleton& skeleton);
    void ApplyEntry(TrackEntry& entry, Skeleton& skeleton, float alpha, bool fireEvents);
    TrackEntry* Install(int32_t track, std::unique_ptr<TrackEntry> entry);

    std::vector<std::unique_ptr<TrackEntry>> m_tracks;
    std::vector<const Event*> m_events;
};

}  // namespace skel
