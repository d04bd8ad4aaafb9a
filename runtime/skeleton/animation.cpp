// Timelines, animations and the animation state's tracks and crossfades.
#include "runtime/skeleton/animation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/skeleton/skeleton.h"

namespace skel {

namespace {

// The index of the last key at or before time (times sorted; time ≥ times[0]).
size_t KeyAt(const std::vector<float>& times, float time) {
    // upper_bound finds the first key later than time, and the one before it is wanted. With times
    // 0, 1, 2 and time 1 it points at 2, giving index 1. A time before times[0] would make the
    // subtraction wrap round, so callers must rule that out first.
    auto it = std::upper_bound(times.begin(), times.end(), time);
    return size_t(it - times.begin()) - 1;
}

// Brings an angle into -180 to 180. fmod keeps the sign, so both sides need a correction: 270
// becomes -90 and -270 becomes 90, while 180 and -180 stay as they are.
float WrapDegrees(float r) {
    r = std::fmod(r, 360.0f);
    if (r > 180) r -= 360;
    if (r < -180) r += 360;
    return r;
}

}  // namespace

// Turns the share of time passed between two keys into the share of the value change. Stepped
// gives 0, which holds the earlier key's value until Sample moves on to the next key.
float Curve::Apply(float t) const {
    switch (kind) {
    case Linear: return t;
    case Stepped: return 0;
    case Bezier: break;
    }
    // x(s) = 3(1-s)²s·cx1 + 3(1-s)s²·cx2 + s³ rises from 0 to 1 when the
    // control points lie inside the segment; find s for x = t by halving.
    auto bez = [](float s, float p1, float p2) {
        float r = 1 - s;
        return 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s;
    };
    float lo = 0, hi = 1, s = t;
    // Each pass halves the interval that holds s, so 24 passes leave a width of 2^-24, about
    // 0.00000006, near the precision of a float. The fixed count needs no test for convergence.
    for (int i = 0; i < 24; ++i) {
        s = (lo + hi) / 2;
        if (bez(s, cx1, cx2) < t) lo = s;
        else hi = s;
    }
    return bez(s, cy1, cy2);
}

void CurveTimeline::Reserve(size_t count) {
    m_frames.reserve(count * Stride());
}

// Stores a key as one run of floats: the time, the values, then five numbers for the curve. Sample
// steps through the keys by Stride(), so that must equal this layout, 8 floats for a timeline with
// two values. Keys must be added in time order, because Sample searches by halving. The curve
// shapes the stretch from this key to the next.
void CurveTimeline::AddKey(float time, const float* value, const Curve& curve) {
    m_frames.push_back(time);
    m_frames.insert(m_frames.end(), value, value + values);
    // The kind is kept as a float so that it fits in the same array; Sample casts it back.
    const float shape[5] = {float(curve.kind), curve.cx1, curve.cy1, curve.cx2, curve.cy2};
    m_frames.insert(m_frames.end(), std::begin(shape), std::end(shape));
}

// With no keys, out is left untouched, which is why the callers fill their arrays with zeros
// first.
void CurveTimeline::Sample(float time, float* out) const {
    const size_t stride = Stride(), count = KeyCount();
    if (count == 0) return;
    const float* frames = m_frames.data();
    // Besides holding the first key's value, this ensures that the search below ends with low at 1
    // or more, so low - 1 is a valid key.
    if (time <= frames[0]) {
        std::copy_n(frames + 1, values, out);
        return;
    }
    // The last key at or before time.
    size_t low = 0, high = count;
    // Keys below low are at or before time, and keys from high on are later. When the two meet,
    // low is the first later key, or count if there is none.
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (frames[mid * stride] <= time) low = mid + 1;
        else high = mid;
    }
    const float* f0 = frames + (low - 1) * stride;
    const float* k0 = f0 + 1;
    if (low >= count) {
        std::copy_n(k0, values, out);
        return;
    }
    const float* f1 = f0 + stride;
    const float* k1 = f1 + 1;
    const float* shape = k0 + values;
    Curve curve;
    curve.kind = Curve::Kind(uint8_t(shape[0]));
    curve.cx1 = shape[1], curve.cy1 = shape[2], curve.cx2 = shape[3], curve.cy2 = shape[4];
    const float span = f1[0] - f0[0];
    const float f = curve.Apply(span > 0 ? (time - f0[0]) / span : 1);
    for (int32_t v = 0; v < values; ++v) {
        // For turns from 170 to -170 the plain difference is -340. Wrapped it is 20, so halfway
        // gives 180 and not 0.
        float delta = k1[v] - k0[v];
        // Turns go the short way round.
        if (type == TimelineType::Rotate) delta = WrapDegrees(delta);
        out[v] = k0[v] + delta * f;
    }
}

// Keys are relative to the bone's setup values. Each case moves the bone from its current value
// towards the target by alpha: 0 leaves it alone and 1 reaches the target. What was applied
// earlier therefore shows through at a partial alpha, and the order of calls matters.
void BoneTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha) const {
    Bone& bone = *skeleton.bones[size_t(target)];
    const BoneData& s = bone.data;
    float v[2] = {};
    Sample(time, v);
    switch (type) {
    // The wrapped difference makes the blend turn the short way too: from 350 towards 10 it adds
    // up to 20 and may end at 370, the same direction.
    case TimelineType::Rotate: bone.rotation += WrapDegrees(s.rotation + v[0] - bone.rotation) * alpha; break;
    case TimelineType::Translate:
        bone.x += (s.x + v[0] - bone.x) * alpha;
        bone.y += (s.y + v[1] - bone.y) * alpha;
        break;
    // Scale keys multiply the setup scale where the other kinds add: a setup of 2 with a key of
    // 1.5 aims for 3.
    case TimelineType::Scale:
        bone.scaleX += (s.scaleX * v[0] - bone.scaleX) * alpha;
        bone.scaleY += (s.scaleY * v[1] - bone.scaleY) * alpha;
        break;
    case TimelineType::Shear:
        bone.shearX += (s.shearX + v[0] - bone.shearX) * alpha;
        bone.shearY += (s.shearY + v[1] - bone.shearY) * alpha;
        break;
    default: break;
    }
}

// Colour keys are the colours themselves, not offsets from the setup, and blend from the slot's
// current colour.
void ColorTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha) const {
    Slot& slot = *skeleton.slots[size_t(target)];
    float v[4] = {};
    Sample(time, v);
    Color& c = slot.color;
    c.r += (v[0] - c.r) * alpha;
    c.g += (v[1] - c.g) * alpha;
    c.b += (v[2] - c.b) * alpha;
    c.a += (v[3] - c.a) * alpha;
}

// An attachment cannot be blended, so alpha is ignored and the last timeline applied to a slot
// decides. Before the first key the setup attachment is shown, which also keeps KeyAt within its
// precondition. An empty name clears the slot.
void AttachmentTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float) const {
    Slot& slot = *skeleton.slots[size_t(this->slot)];
    const std::string& name = time < times.front() ? slot.data.attachmentName : names[KeyAt(times, time)];
    slot.SetAttachment(name.empty() ? nullptr : skeleton.GetAttachment(slot.data.index, name));
}

void EventTimeline::Apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* fired,
                          float alpha) const {
    if (!fired || events.empty()) return;
    // For a pass from 0.9 round to 0.1, the inner call fires what lies after 0.9; its time is the
    // largest float, so it cannot take this branch again.
    if (lastTime > time) {
        // Wrapped round a loop: the rest of the last pass, then from the start.
        Apply(skeleton, lastTime, std::numeric_limits<float>::max(), fired, alpha);
        // Below zero rather than 0, because the loop skips events at or before lastTime and one at
        // time 0 belongs to the new pass.
        lastTime = -1;
    } else if (lastTime >= events.back()->time) {
        return;
    }
    for (const auto& e : events) {
        // The window leaves out lastTime and includes time, so an event exactly on a step fires in
        // that step and not again in the next.
        if (e->time <= lastTime) continue;
        if (e->time > time) break;
        fired->push_back(e.get());
    }
}

void Animation::Apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<const Event*>* events,
                      float alpha) const {
    if (loop && duration > 0) {
        time = std::fmod(time, duration);
        // A negative lastTime stays as it is, so events at time 0 can still fire on a first call.
        // With a duration of 2, going from 1.9 to 2.1 becomes 1.9 to 0.1, which the event timeline
        // reads as a wrap.
        if (lastTime > 0) lastTime = std::fmod(lastTime, duration);
    }
    for (const auto& t : timelines) t->Apply(skeleton, lastTime, time, events, alpha);
}

// ---- mixes ---------------------------------------------------------------------------------

void AnimationStateData::SetMix(const Animation* from, const Animation* to, float duration) {
    // The pair is ordered, so a mix from one animation to another says nothing about the way back.
    // Setting a pair again replaces its duration.
    m_mixes[{from, to}] = duration;
}

bool AnimationStateData::SetMix(const std::string& from, const std::string& to, float duration) {
    const Animation* a = skeletonData.FindAnimation(from);
    const Animation* b = skeletonData.FindAnimation(to);
    if (!a || !b) return false;
    SetMix(a, b, duration);
    return true;
}

float AnimationStateData::GetMix(const Animation* from, const Animation* to) const {
    auto it = m_mixes.find({from, to});
    return it == m_mixes.end() ? defaultMix : it->second;
}

// ---- state ---------------------------------------------------------------------------------

float TrackEntry::AnimationTime() const {
    // An entry without an animation counts as length 0. A looping one of length 0 stays at 0
    // instead of dividing by it, and one that does not loop holds its end: track time 5 with
    // duration 2 gives 2.
    float duration = animation ? animation->duration : 0;
    if (loop) return duration > 0 ? std::fmod(trackTime, duration) : 0;
    return std::min(trackTime, duration);
}

const Animation* AnimationState::EmptyAnimation() {
    // One shared object that lives as long as the program, so entries can keep a plain pointer to
    // it. It has no timelines, so applying it changes nothing.
    static const Animation empty("<empty>", 0);
    return &empty;
}

AnimationState::AnimationState(AnimationStateData& stateData) : data(stateData) {}
AnimationState::~AnimationState() = default;

TrackEntry* AnimationState::GetCurrent(int32_t track) const {
    return track >= 0 && track < int32_t(m_tracks.size()) ? m_tracks[size_t(track)].get() : nullptr;
}

void AnimationState::Update(float seconds) {
    for (auto& entry : m_tracks) {
        if (!entry) continue;
        entry->trackTime += seconds * entry->timeScale;
        // Walk the chain of entries this one fades from.
        for (TrackEntry* to = entry.get(); to->mixingFrom;) {
            TrackEntry* from = to->mixingFrom.get();
            from->trackTime += seconds * from->timeScale;
            // The fade runs on the seconds passed in, not scaled by either entry's timeScale, so a
            // slowed animation still fades in the set time.
            to->mixTime += seconds;
            if (to->mixTime >= to->mixDuration) {
                // The fade is over: what the older entry faded from goes with it.
                to->mixingFrom.reset();
                // The reset has just destroyed the entry that from points to, along with the rest
                // of its chain, so the walk must not go on.
                break;
            }
            to = from;
        }
    }
}

void AnimationState::ApplyEntry(TrackEntry& entry, Skeleton& skeleton, float alpha, bool fireEvents) {
    if (!entry.animation) return;
    float time = entry.AnimationTime();
    // A track moved backwards (rewound) fires nothing on the way.
    bool forwards = entry.trackTime >= entry.trackLast;
    float last = entry.animationLast;
    std::vector<const Event*>* events = fireEvents && forwards ? &m_events : nullptr;
    // The timelines are called directly because AnimationTime has already applied the loop.
    for (const auto& t : entry.animation->timelines) t->Apply(skeleton, last, time, events, alpha);
    // Both clocks are kept because they tell a loop from a rewind. With a duration of 2, a step
    // from 1.9 to 2.1 takes animation time down to 0.1 while track time still rises, so events
    // fire; on a rewind track time itself falls.
    entry.animationLast = time;
    entry.trackLast = entry.trackTime;
}

float AnimationState::ApplyMixingFrom(TrackEntry& to, Skeleton& skeleton) {
    TrackEntry& from = *to.mixingFrom;
    // The oldest entry in the chain is applied first, so that newer ones blend over it.
    if (from.mixingFrom) ApplyMixingFrom(from, skeleton);
    float mix = to.mixDuration <= 0 ? 1 : std::min(1.0f, to.mixTime / to.mixDuration);
    // The older entry gives up what the newer one gains: at 0.5 of a 2 second fade, mix is 0.25
    // and this entry gets 0.75 of its alpha. It passes false, so an animation that is fading out
    // fires no events.
    ApplyEntry(from, skeleton, from.alpha * (1 - mix), false);
    return mix;
}

void AnimationState::Apply(Skeleton& skeleton) {
    // Timelines blend from the bones' current values, so each call has to start from the setup
    // pose or the previous frame's result would leak into this one.
    skeleton.SetBonesToSetupPose();
    m_events.clear();
    std::vector<std::pair<TrackEntry*, const Event*>> fired;
    for (auto& entry : m_tracks) {
        if (!entry) continue;
        float mix = entry->mixingFrom ? ApplyMixingFrom(*entry, skeleton) : 1;
        // m_events is one list for all tracks; the size before the call marks which events came
        // from this entry.
        size_t before = m_events.size();
        ApplyEntry(*entry, skeleton, entry->alpha * mix, true);
        for (size_t i = before; i < m_events.size(); ++i) fired.emplace_back(entry.get(), m_events[i]);
    }
    // The listener may change the tracks: it is told after the pose is made.
    if (listener)
        for (auto& f : fired) listener(this, int32_t(EventType::Event), f.first, f.second);
}

// Takes ownership of the entry. A track outside 0 to 1024 gives null and the entry is destroyed;
// the limit is checked before the resize, so a wild index cannot grow the list.
TrackEntry* AnimationState::Install(int32_t track, std::unique_ptr<TrackEntry> entry) {
    if (track < 0 || track > 1024) return nullptr;
    if (size_t(track) >= m_tracks.size()) m_tracks.resize(size_t(track) + 1);
    std::unique_ptr<TrackEntry>& slot = m_tracks[size_t(track)];
    entry->trackIndex = track;
    if (slot) {
        // The old entry moves in whole, with whatever it was itself fading from, and this builds
        // the chain that Update and ApplyMixingFrom walk. The listener hears End here only when
        // the old entry is replaced without a fade.
        if (entry->mixDuration > 0) entry->mixingFrom = std::move(slot);
        else if (listener) listener(this, int32_t(EventType::End), slot.get(), nullptr);
    }
    slot = std::move(entry);
    return slot.get();
}

TrackEntry* AnimationState::SetAnimation(int32_t track, const Animation* animation, bool loop) {
    if (!animation) return nullptr;
    auto entry = std::make_unique<TrackEntry>();
    entry->animation = animation;
    entry->loop = loop;
    TrackEntry* current = GetCurrent(track);
    // The first animation on a track has nothing to fade from and starts at full strength.
    entry->mixDuration = current && current->animation ? data.GetMix(current->animation, animation) : 0;
    return Install(track, std::move(entry));
}

TrackEntry* AnimationState::SetEmptyAnimation(int32_t track, float mixDuration) {
    auto entry = std::make_unique<TrackEntry>();
    entry->animation = EmptyAnimation();
    // On an empty track the duration is dropped, as there is no entry to fade out.
    entry->mixDuration = GetCurrent(track) ? mixDuration : 0;
    return Install(track, std::move(entry));
}

void AnimationState::ClearTrack(int32_t track) {
    // Resetting also destroys the entries it was fading from and tells the listener nothing. The
    // list keeps its size, so other tracks keep their numbers.
    if (track >= 0 && size_t(track) < m_tracks.size()) m_tracks[size_t(track)].reset();
}

void AnimationState::ClearTracks() { m_tracks.clear(); }

}  // namespace skel
