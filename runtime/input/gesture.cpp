/*
 * Turns held mouse and touch devices into taps, drags, flicks, pinches and rotations, and raises
 * them as events. Each frame Gesture_Process frees the last event maps, samples devices into
 * g_trackers, updates the recognisers in g_gestures, sends what they queued in g_events, then
 * drops finished ones and looks for new presses and finger pairs. A press starts as Unknown and
 * hands over to Drag or Tap, which may add a DoubleTap or another Drag. Two-finger gestures run
 * beside these and read the trackers. Distances are compared in inches, and times are taken as
 * microseconds.
 */
#include "runtime/input/gesture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/chash.h"
#include "runtime/core/timing.h"
#include "runtime/input/io_state.h"
#include "runtime/io/async_request.h"
#include "runtime/script/game_variables.h"
#include "runtime/window/view_mapping.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/event_pass_walk.h"
#include "runtime/world/game_object.h"
#include "runtime/world/run_state.h"

GestureSettings g_GestureSettings;

namespace {

// No screen density is reported to the runtime: the common desktop one.
constexpr float kDpi = 96.0f;
// Slots in a tracker's ring. One stays free to tell full from empty, so 63 samples are kept, about
// a second at 60 frames a second. DetectRotations needs samples at least rotateTime old, so that
// time has to fit in the ring.
constexpr int32_t kRing = 64;
constexpr float kPi = 3.14159265358979f;
// 180 / pi: multiply radians by it to get degrees, divide degrees by it to get radians.
constexpr float kDegrees = 57.295776f;

// x and y are pixels, ix and iy the same point in inches, vx and vy inches per second.
struct Sample {
    int64_t time = 0;
    int32_t x = 0, y = 0;
    float ix = 0, iy = 0, vx = 0, vy = 0;
};

// One press of one device, from down to lift. Live samples run from tail to just before head, and
// head equal to tail means none. Each press gets a new trackerId, so a two-finger gesture that
// holds one can't take a later press of the same device for its own finger.
struct Tracker {
    int32_t device = 0, trackerId = 0;
    Sample startSample;
    Sample samples[kRing];
    int32_t head = 0, tail = 0;
    bool ended = false;
    int64_t endTime = -1;

    // Adding kRing keeps the left side of % from going negative once head has wrapped: head 2 and
    // tail 3 give (2 - 3 + 64) % 64 = 63.
    int32_t Count() const { return (head - tail + kRing) % kRing; }
    // The sample `back` steps before the newest; null past the oldest.
    const Sample* Back(int32_t back) const {
        if (back >= Count()) return nullptr;
        // head is the next slot to write, hence the - 1. With head 0 and back 0 this is (0 - 1 - 0
        // + 128) % 64 = 63, the last slot.
        return &samples[(head - 1 - back + 2 * kRing) % kRing];
    }
    const Sample* Latest() const { return Back(0); }
    void AddSample(int64_t time, int32_t x, int32_t y) {
        Sample s;
        s.time = time;
        s.x = x;
        s.y = y;
        s.ix = float(x) / kDpi;
        s.iy = float(y) / kDpi;
        // Velocity needs an earlier sample with another time, or the division would be by zero;
        // without one it stays 0. A move of 96 pixels in 500000 microseconds is 1 inch in 0.5
        // seconds, so 2 inches per second.
        if (const Sample* previous = Latest(); previous && time != previous->time) {
            float seconds = float(time - previous->time) / 1e6f;
            s.vx = (s.ix - previous->ix) / seconds;
            s.vy = (s.iy - previous->iy) / seconds;
        }
        samples[head] = s;
        head = (head + 1) % kRing;
        // A full ring drops its oldest sample; otherwise head meeting tail would read as empty.
        if (head == tail) tail = (tail + 1) % kRing;
    }
};

// The queue owns map: FreeEvents destroys it. Copies of this struct carry the same handle and must
// not destroy it as well. Targets are ids, not pointers, because an instance may be gone by the
// time the event is sent.
struct QueuedEvent {
    int32_t kind = 0;
    int32_t map = -1;
    std::vector<int32_t> targets;
};

class Gesture;
std::vector<std::unique_ptr<Tracker>> g_trackers;
std::vector<std::unique_ptr<Gesture>> g_gestures;
std::vector<QueuedEvent> g_events;
int32_t g_nextTrackerId = 0, g_nextGestureId = 0;

bool Held(int32_t device) {
    // Button 0 alone decides whether a device counts as down.
    return g_IOFrame.mouseHeld[device][0] != 0;
}
// Device 0 takes the mouse position, the others their own entry in the device arrays.
void Position(int32_t device, int32_t* x, int32_t* y) {
    *x = device == 0 ? g_IOFrame.mouseX : g_IOFrame.deviceX[device];
    *y = device == 0 ? g_IOFrame.mouseY : g_IOFrame.deviceY[device];
}

Tracker* FindTracker(int32_t id) {
    for (auto& t : g_trackers)
        if (t->trackerId == id) return t.get();
    return nullptr;
}

// A view of 0 or more maps through that view, a negative one through the mouse mapping.
// Coordinates are cut to whole pixels first, so 10.7 maps as 10. ox and oy start as the window
// point in case the mapping leaves them alone.
void ToRoom(int32_t view, float x, float y, float* rx, float* ry) {
    int32_t ox = int32_t(x), oy = int32_t(y);
    if (view >= 0) View_WindowToRoom(view, int32_t(x), int32_t(y), ox, oy);
    else View_MouseToRoom(int32_t(x), int32_t(y), ox, oy);
    *rx = float(ox);
    *ry = float(oy);
}

using Pairs = std::vector<std::pair<const char*, double>>;

int32_t MakeMap(const Pairs& pairs) {
    std::vector<AsyncMapEntry> entries;
    for (const auto& [key, value] : pairs) entries.push_back({key, value, nullptr});
    return g_AsyncMapServices.create(entries.data(), int32_t(entries.size()));
}

// Instances under the window point whose object has gesture event number.
void Collect(int32_t number, float x, float y, std::vector<int32_t>& list, bool append) {
    if (!append) list.clear();
    float rx, ry;
    ToRoom(-1, x, y, &rx, &ry);
    // With append set, an instance that is already listed is passed over, so one that handles
    // several of a gesture's events still gets each event once.
    EventPass_ForEachInstanceWithEvent(EVENT_GESTURE, number, Run_TakeCreationStamp(), [&](CInstance* instance) {
        if (!g_InputServices.pointInInstance(instance, rx, ry)) return;
        if (append && std::find(list.begin(), list.end(), instance->m_id) != list.end()) return;
        list.push_back(instance->m_id);
    });
}

// Takes targets by value: a gesture that lasts keeps its own list and passes a copy each time.
void Queue(int32_t kind, int32_t map, std::vector<int32_t> targets) {
    g_events.push_back({kind, map, std::move(targets)});
}

class Gesture {
public:
    virtual ~Gesture() = default;
    virtual void Update(int64_t now) = 0;
    virtual bool UsesDevice(int32_t device) const = 0;
    virtual bool UsesFingers(int32_t) const { return false; }
    virtual int32_t FingerCount() const { return 1; }
    // Taken by each new object, so a Drag that grows out of an Unknown has another id than the
    // Unknown had.
    int32_t gestureId = g_nextGestureId++;
    // 0 is new and -1 is finished; Gesture_Process removes a finished gesture after the events are
    // sent. The positive values belong to the subclasses.
    int32_t gestureState = 0;
    int64_t startTime = 0, lastUpdate = 0;
};

class SingleFinger : public Gesture {
public:
    SingleFinger(int32_t d, int64_t now, float sx, float sy) : device(d) {
        startTime = lastUpdate = now;
        startX = currentX = previousPosX = sx;
        startY = currentY = previousPosY = sy;
    }
    bool UsesDevice(int32_t d) const override { return d == device; }

    int32_t device;
    int32_t viewIndex = -1;
    float currentX, currentY, previousPosX, previousPosY, startX, startY;
    float deltaX = 0, deltaY = 0, speed = 0;

protected:
    void SampleDevice(int64_t now) {
        // After the lift, the position, the last step and the speed stay as they were in the last
        // held frame. Taps and flicks are worked out from those kept values.
        if (!Held(device)) return;
        int32_t x, y;
        Position(device, &x, &y);
        previousPosX = currentX;
        previousPosY = currentY;
        currentX = float(x);
        currentY = float(y);
        deltaX = currentX - previousPosX;
        deltaY = currentY - previousPosY;
        // A gesture updated in the very frame it was made has now equal to lastUpdate; the test
        // avoids dividing by zero then.
        if (now > lastUpdate) speed = Gesture_DistanceInches(deltaX, deltaY) / (float(now - lastUpdate) / 1e6f);
        // Tried again each held frame until a view is found, then kept, so a drag that leaves its
        // view is still mapped through it.
        if (viewIndex == -1) viewIndex = View_FindViewAtPoint(int32_t(currentX), int32_t(currentY));
    }
    // Measures the latest step between two frames, not the way from the start. A slow drift
    // therefore doesn't count as movement, and the press becomes a drag through dragTime instead.
    bool Moved() const { return Gesture_DistanceInches(deltaX, deltaY) > g_GestureSettings.dragDistance; }

    // x, y is the event's point and ox, oy the one its differences are taken from; passing the
    // same point twice gives differences of 0. Both are mapped through the same view before the
    // room difference is taken.
    int32_t EventData(float x, float y, float ox, float oy, Pairs extra) const {
        float rx, ry, rox, roy, rsx, rsy;
        ToRoom(viewIndex, x, y, &rx, &ry);
        ToRoom(viewIndex, ox, oy, &rox, &roy);
        ToRoom(viewIndex, startX, startY, &rsx, &rsy);
        Pairs pairs = {{"gesture", gestureId},   {"touch", device},          {"posX", rx},
                       {"posY", ry},             {"rawposX", x},             {"rawposY", y},
                       {"guiposX", x},           {"guiposY", y},             {"diffX", rx - rox},
                       {"diffY", ry - roy},      {"rawdiffX", x - ox},       {"rawdiffY", y - oy},
                       {"guidiffX", x - ox},     {"guidiffY", y - oy},       {"rawstartposX", startX},
                       {"rawstartposY", startY}, {"guistartposX", startX},   {"guistartposY", startY},
                       {"viewstartposX", rsx},   {"viewstartposY", rsy}};
        pairs.insert(pairs.end(), extra.begin(), extra.end());
        return MakeMap(pairs);
    }
    // Targets are looked up at the moment the tap is queued, under the last held position. The
    // count goes into the map for GESTURE_TAP and is ignored for a double tap.
    void QueueTap(int32_t kind, int32_t count) {
        std::vector<int32_t> targets;
        Collect(kind, currentX, currentY, targets, false);
        Pairs extra;
        if (kind == GESTURE_TAP) extra.push_back({"tapcount", count});
        Queue(kind, EventData(currentX, currentY, previousPosX, previousPosY, extra), std::move(targets));
    }
};

void Add(std::unique_ptr<Gesture> gesture) {
    g_gestures.push_back(std::move(gesture));
}

// The target list is gathered at the start point in the first update and then kept, so instances
// go on getting the drag's events after the finger has left them.
class Drag : public SingleFinger {
public:
    using SingleFinger::SingleFinger;
    void Update(int64_t now) override {
        SampleDevice(now);
        if (gestureState == 0) {
            // The first pass clears the list and the others add to it, so an instance with any of
            // these four events becomes a target.
            for (int32_t n : {2, 3, 4, 5}) Collect(n, startX, startY, m_targets, n != 2);
            Queue(GESTURE_DRAG_START, EventData(startX, startY, startX, startY, {}), m_targets);
            gestureState = 1;
            return;
        }
        if (Held(device)) {
            // A finger that rests sends nothing, but the drag stays alive.
            if (deltaX != 0 || deltaY != 0)
                Queue(GESTURE_DRAGGING, EventData(currentX, currentY, previousPosX, previousPosY, {}), m_targets);
            return;
        }
        // On release the positions still hold the last held step, while lastUpdate is the frame
        // before this one. A last step of 48 pixels is 0.5 inch; over 0.02 seconds that is 25
        // inches per second, which is compared with the flickSpeed setting.
        float seconds = float(now - lastUpdate) / 1e6f;
        float flickSpeed = seconds > 0 ? Gesture_DistanceInches(currentX - previousPosX, currentY - previousPosY) / seconds : 0;
        bool flick = flickSpeed > g_GestureSettings.flickSpeed;
        Queue(GESTURE_DRAG_END, EventData(currentX, currentY, previousPosX, previousPosY, {{"isflick", flick ? 1 : 0}}),
              m_targets);
        if (flick) {
            // Looks under the start point once more, which adds instances with event 5 that have
            // come there since the drag began. The earlier targets stay.
            Collect(5, startX, startY, m_targets, true);
            Queue(GESTURE_FLICK, EventData(currentX, currentY, previousPosX, previousPosY, {}), m_targets);
        }
        gestureState = -1;
    }

private:
    std::vector<int32_t> m_targets;
};

// Made at release, so its first update normally finds the device up. It then waits for a second
// press, and while it waits it keeps the device in use, which stops Gesture_Process from making an
// Unknown for that press.
class Tap : public SingleFinger {
public:
    using SingleFinger::SingleFinger;
    void Update(int64_t now) override;

protected:
    int32_t tapCount = 0;
    // Compares the device's present position with where the first press began, not with where it
    // was lifted.
    bool NearStart() const {
        int32_t x, y;
        Position(device, &x, &y);
        return Gesture_DistanceInches(float(x) - startX, float(y) - startY) < g_GestureSettings.doubleTapDistance;
    }
};

// Follows the second press. A lift in time makes a double tap; movement or a press longer than
// dragTime ends the hope of one.
class DoubleTap : public Tap {
public:
    using Tap::Tap;
    void Update(int64_t now) override {
        SampleDevice(now);
        if (Held(device)) {
            if (!Moved() && now - startTime <= g_GestureSettings.dragTime) return;
            // Without tap counting, the first tap was held back by Tap and is sent now, placed at
            // its start point, while the second press goes on as a Drag. With counting on, Tap has
            // already sent it and makes the Drag itself, so this object just ends.
            if (!g_GestureSettings.tapCount) {
                Add(std::make_unique<Drag>(device, now, startX, startY));
                currentX = startX;
                currentY = startY;
                QueueTap(GESTURE_TAP, 1);
            }
            gestureState = -1;
            return;
        }
        QueueTap(GESTURE_DOUBLE_TAP, 0);
        gestureState = -1;
    }
};

void Tap::Update(int64_t now) {
    SampleDevice(now);
    const GestureSettings& s = g_GestureSettings;
    // Without tap counting, a tap isn't reported until a double tap is ruled out: either
    // doubleTapTime runs out or the next press lands too far away.
    if (!s.tapCount) {
        if (now - startTime > s.doubleTapTime) {
            QueueTap(GESTURE_TAP, 1);
            gestureState = -1;
        } else if (Held(device)) {
            if (NearStart()) {
                // The tap is not queued here: DoubleTap now decides whether it becomes a double
                // tap or is sent after all.
                Add(std::make_unique<DoubleTap>(device, now, startX, startY));
            } else {
                // The new press is unrelated. It gets its own Unknown later in this frame, once
                // this finished gesture has been removed.
                QueueTap(GESTURE_TAP, 1);
            }
            gestureState = -1;
        }
        return;
    }
    // With counting on, each tap is sent at once. State 1 waits for the next press and state 2
    // follows a press until it is lifted or turns into a drag.
    switch (gestureState) {
        case 0:
            tapCount = 1;
            QueueTap(GESTURE_TAP, 1);
            startTime = now;
            gestureState = 1;
            break;
        case 1:
            if (now - startTime > s.doubleTapTime) {
                gestureState = -1;
            } else if (Held(device)) {
                if (!NearStart()) {
                    gestureState = -1;
                    break;
                }
                gestureState = 2;
                // Restarted at the press, so dragTime below measures how long this press has
                // lasted and not the pause before it.
                startTime = now;
                // Runs beside this gesture for the second press alone: its lift yields a tap with
                // count 2 from here and a double tap from there. A third press makes no further
                // DoubleTap.
                if (tapCount == 1) Add(std::make_unique<DoubleTap>(device, now, startX, startY));
            }
            break;
        case 2:
            if (Held(device)) {
                if (Moved() || now - startTime > s.dragTime) {
                    Add(std::make_unique<Drag>(device, now, startX, startY));
                    gestureState = -1;
                }
            } else {
                ++tapCount;
                QueueTap(GESTURE_TAP, tapCount);
                // Restarted at the lift, so every following tap gets the whole doubleTapTime.
                startTime = now;
                gestureState = 1;
            }
            break;
        default:
            break;
    }
}

// A fresh press whose kind isn't settled. Movement or a press longer than dragTime makes it a
// Drag, even if the finger is still; an earlier lift makes it a Tap.
class Unknown : public SingleFinger {
public:
    using SingleFinger::SingleFinger;
    void Update(int64_t now) override {
        SampleDevice(now);
        if (Held(device)) {
            if (!Moved() && now - startTime <= g_GestureSettings.dragTime) return;
            Add(std::make_unique<Drag>(device, now, startX, startY));
        } else {
            auto tap = std::make_unique<Tap>(device, now, startX, startY);
            // The constructor puts the current position at the start point; the last held position
            // is copied over because the tap is reported there.
            tap->currentX = currentX;
            tap->currentY = currentY;
            Add(std::move(tap));
        }
        gestureState = -1;
    }
};

// Keyed by tracker ids, so it ends when either press ends. The single-finger gestures of the same
// devices aren't stopped by it.
class TwoFinger : public Gesture {
public:
    TwoFinger(int32_t f1, int32_t f2, int64_t now) : finger1(f1), finger2(f2) { startTime = lastUpdate = now; }
    bool UsesDevice(int32_t d) const override {
        for (int32_t f : {finger1, finger2})
            if (Tracker* t = FindTracker(f); t && t->device == d) return true;
        return false;
    }
    bool UsesFingers(int32_t id) const override { return id == finger1 || id == finger2; }
    int32_t FingerCount() const override { return 2; }
    virtual bool IsPinch() const = 0;
    int32_t finger1, finger2;

protected:
    float midX = 0, midY = 0;
    int32_t viewIndex = -1;
    std::vector<int32_t> m_targets;

    // Both latest samples; false when a finger is lifted.
    bool Fingers(const Sample** a, const Sample** b) const {
        Tracker* t1 = FindTracker(finger1);
        Tracker* t2 = FindTracker(finger2);
        // Neither pointer is written on failure, so callers that start them at null still have
        // null for the end event.
        if (!t1 || !t2 || t1->ended || t2->ended || !t1->Latest() || !t2->Latest()) return false;
        *a = t1->Latest();
        *b = t2->Latest();
        return true;
    }
    // Call this after Fingers has returned true in the same update, since the trackers are used
    // without a null test. A finger with a single sample counts as unmoved.
    bool Unmoved() const {
        for (int32_t f : {finger1, finger2}) {
            Tracker* t = FindTracker(f);
            const Sample *now = t->Back(0), *before = t->Back(1);
            if (before && (now->x != before->x || now->y != before->y)) return false;
        }
        return true;
    }
    // Sets the midpoint, targets and view for the whole gesture. They aren't recalculated later,
    // so events report the midpoint of the start even when the fingers travel.
    void Start(const Sample& a, const Sample& b, std::initializer_list<int32_t> events) {
        midX = (float(a.x) + float(b.x)) / 2;
        midY = (float(a.y) + float(b.y)) / 2;
        bool append = false;
        for (int32_t n : events) {
            Collect(n, midX, midY, m_targets, append);
            append = true;
        }
        viewIndex = View_FindViewAtPoint(int32_t(midX), int32_t(midY));
    }
    int32_t Data(const Sample* a, const Sample* b, const char* mid, Pairs extra) const {
        Tracker* t1 = FindTracker(finger1);
        Tracker* t2 = FindTracker(finger2);
        // End events pass null for both fingers, so their positions are built from window point 0,
        // 0, while the midpoint keeps its real place.
        float ax = a ? float(a->x) : 0, ay = a ? float(a->y) : 0, bx = b ? float(b->x) : 0, by = b ? float(b->y) : 0;
        float rax, ray, rbx, rby, rmx, rmy;
        ToRoom(viewIndex, ax, ay, &rax, &ray);
        ToRoom(viewIndex, bx, by, &rbx, &rby);
        ToRoom(viewIndex, midX, midY, &rmx, &rmy);
        std::string base = mid;
        static const char* const kMidpoint[] = {"midpointX", "midpointY", "rawmidpointX", "rawmidpointY",
                                                "guimidpointX", "guimidpointY"};
        static const char* const kPivot[] = {"pivotX", "pivotY", "rawpivotX", "rawpivotY", "guipivotX", "guipivotY"};
        // The text picks the set of key names: "midpoint" for pinches, anything else for the pivot
        // keys.
        const char* const* m = base == "midpoint" ? kMidpoint : kPivot;
        Pairs pairs = {{"gesture", gestureId}, {"touch1", t1 ? t1->device : -1}, {"touch2", t2 ? t2->device : -1},
                       {"posX1", rax},         {"posY1", ray},                    {"rawposX1", ax},
                       {"rawposY1", ay},       {"guiposX1", ax},                  {"guiposY1", ay},
                       {"posX2", rbx},         {"posY2", rby},                    {"rawposX2", bx},
                       {"rawposY2", by},       {"guiposX2", bx},                  {"guiposY2", by},
                       {m[0], rmx},            {m[1], rmy},                       {m[2], midX},
                       {m[3], midY},           {m[4], midX},                      {m[5], midY}};
        pairs.insert(pairs.end(), extra.begin(), extra.end());
        return MakeMap(pairs);
    }
};

class Pinch : public TwoFinger {
public:
    using TwoFinger::TwoFinger;
    bool IsPinch() const override { return true; }
    void Update(int64_t) override {
        const Sample *a = nullptr, *b = nullptr;
        bool down = Fingers(&a, &b);
        if (gestureState == 0) {
            // The pair was found at the end of the last frame; a finger lifted since then ends the
            // gesture with no start or end event.
            if (!down) {
                gestureState = -1;
                return;
            }
            Start(*a, *b, {7, 8, 6, 9});
            initialDistance = lastDistance = Gesture_DistanceInches(float(b->x - a->x), float(b->y - a->y));
            Queue(GESTURE_PINCH_START, Data(a, b, "midpoint", {{"relativescale", 1}, {"absolutescale", 1}}), m_targets);
            gestureState = 1;
            return;
        }
        if (!down) {
            Queue(GESTURE_PINCH_END, Data(a, b, "midpoint", {{"relativescale", 1}, {"absolutescale", 1}}), m_targets);
            gestureState = -1;
            return;
        }
        if (Unmoved() || lastDistance <= 0) return;
        float s = Gesture_DistanceInches(float(b->x - a->x), float(b->y - a->y));
        // Relative compares with the last change, absolute with the start. Beginning at 2 inches,
        // then 3, then 4.5: the last step gives 1.5 and 2.25.
        float relative = s / lastDistance, absolute = initialDistance > 0 ? s / initialDistance : 1;
        lastDistance = s;
        // Fingers that move side by side keep their distance, and such a step is neither in nor
        // out.
        if (relative == 1) return;
        Queue(relative > 1 ? GESTURE_PINCH_OUT : GESTURE_PINCH_IN,
              Data(a, b, "midpoint", {{"relativescale", relative}, {"absolutescale", absolute}}), m_targets);
    }

private:
    float initialDistance = 0, lastDistance = 0;
};

// Angle of the line from a to b in pixels, 0 to 2 pi, measured from +x towards +y. acos covers
// half the circle, and the sign of dy picks the other half: dx 0 and dy -10 give pi / 2, turned
// into 3 pi / 2.
float PixelAngle(const Sample& a, const Sample& b) {
    float dx = float(b.x - a.x), dy = float(b.y - a.y);
    float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) return 0;
    // Rounding can push the ratio just past 1, where acos would return NaN.
    float angle = std::acos(std::clamp(dx / length, -1.0f, 1.0f));
    return dy < 0 ? 2 * kPi - angle : angle;
}

// Takes the short way round between two angles. From 350 to 10 degrees the plain difference is
// -340, which becomes +20. One correction is enough because both angles lie within one turn.
float Wrap(float change) {
    if (change > kPi) return change - 2 * kPi;
    if (change < -kPi) return change + 2 * kPi;
    return change;
}

class Rotate : public TwoFinger {
public:
    using TwoFinger::TwoFinger;
    bool IsPinch() const override { return false; }
    void Update(int64_t) override {
        const Sample *a = nullptr, *b = nullptr;
        bool down = Fingers(&a, &b);
        if (gestureState == 0) {
            if (!down) {
                gestureState = -1;
                return;
            }
            Start(*a, *b, {11, 10, 12});
            initialAngle = lastAngle = PixelAngle(*a, *b);
            Queue(GESTURE_ROTATE_START, Data(a, b, "pivot", {{"relativeangle", 0}, {"absoluteangle", 0}}), m_targets);
            gestureState = 1;
            return;
        }
        if (!down) {
            Queue(GESTURE_ROTATE_END,
                  Data(a, b, "pivot", {{"relativeangle", 0}, {"absoluteangle", totalAngle * kDegrees}}), m_targets);
            gestureState = -1;
            return;
        }
        float angle = PixelAngle(*a, *b);
        if (angle == lastAngle) return;
        float change = Wrap(angle - lastAngle);
        // Adding up wrapped steps lets the total go past a full turn: nine steps of 50 degrees
        // report 450.
        totalAngle += change;
        lastAngle = angle;
        Queue(GESTURE_ROTATING,
              Data(a, b, "pivot", {{"relativeangle", change * kDegrees}, {"absoluteangle", totalAngle * kDegrees}}),
              m_targets);
    }

private:
    float initialAngle = 0, lastAngle = 0, totalAngle = 0;
};

// A pair already in a two-finger gesture of the kind, or sharing one finger
// with any two-finger gesture, is not looked at again.
bool PairTaken(const Tracker& q, const Tracker& s, bool pinch) {
    for (auto& g : g_gestures) {
        if (g->FingerCount() != 2) continue;
        bool uq = g->UsesFingers(q.trackerId), us = g->UsesFingers(s.trackerId);
        // The cast relies on TwoFinger's subclasses being the ones that answer 2 to FingerCount. A
        // pair in a gesture of the other kind passes this test, so the same two fingers can pinch
        // and rotate together.
        if (uq && us && static_cast<TwoFinger*>(g.get())->IsPinch() == pinch) return true;
        if (uq != us) return true;
    }
    return false;
}

// Compares each finger's movement since its press with the line between the fingers. Angles are
// compared through cosines: a smaller angle has a larger cosine, so no acos is needed.
void DetectPinches(int64_t now) {
    const GestureSettings& set = g_GestureSettings;
    float cT = std::cos(set.pinchAngleTowards / kDegrees), cA = std::cos(set.pinchAngleAway / kDegrees);
    float c45 = std::cos(45.0f / kDegrees), d2 = set.pinchDistance * set.pinchDistance;
    for (size_t i = 0; i < g_trackers.size(); ++i) {
        for (size_t j = i + 1; j < g_trackers.size(); ++j) {
            Tracker &q = *g_trackers[i], &s = *g_trackers[j];
            if (q.ended || s.ended || PairTaken(q, s, true)) continue;
            const Sample *lq = q.Latest(), *ls = s.Latest();
            if (!lq || !ls) continue;
            float mqx = lq->ix - q.startSample.ix, mqy = lq->iy - q.startSample.iy;
            float msx = ls->ix - s.startSample.ix, msy = ls->iy - s.startSample.iy;
            float nq = std::sqrt(mqx * mqx + mqy * mqy), ns = std::sqrt(msx * msx + msy * msy);
            // At least one finger has to be more than pinchDistance inches from its start; squares
            // are compared.
            if (!(nq * nq > d2 || ns * ns > d2)) continue;
            float ux = ls->ix - lq->ix, uy = ls->iy - lq->iy, un = std::sqrt(ux * ux + uy * uy);
            if (un > 0) ux /= un, uy /= un;
            float K = nq > 0 ? (mqx * ux + mqy * uy) / nq : 0;
            float I = ns > 0 ? -(msx * ux + msy * uy) / ns : 0;
            // Less than a thousandth of an inch counts as a resting finger, and then the other
            // finger's direction decides alone.
            bool qMoved = nq >= 0.001f, sMoved = ns >= 0.001f;
            bool pinch = false;
            if (qMoved && sMoved) {
                float opposite = (msx * mqx + msy * mqy) / (ns * nq);
                pinch = opposite < -c45 && (I > cT || I < -cA || K > cT || K < -cA);
            } else if (qMoved || !sMoved) {
                pinch = K > cT || K < -cA;
            } else {
                pinch = I > cT || I < -cA;
            }
            if (pinch) Add(std::make_unique<Pinch>(q.trackerId, s.trackerId, now));
        }
    }
}

// Measured from +y towards +x, so it turns the opposite way to PixelAngle and the two must not be
// mixed. The detection uses differences of it and, at the end, their size without the sign.
float InchAngle(const Sample& a, const Sample& b) {
    float dx = b.ix - a.ix, dy = b.iy - a.iy;
    float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) return 0;
    float angle = std::acos(std::clamp(dy / length, -1.0f, 1.0f));
    return dx < 0 ? 2 * kPi - angle : angle;
}

// Walks both sample rings back through the last rotateTime and adds up how far the line between
// the fingers has turned. A pair qualifies when the walk gets all the way back and the total is
// above rotateAngle degrees.
void DetectRotations(int64_t now) {
    const GestureSettings& set = g_GestureSettings;
    int64_t since = now - set.rotateTime;
    for (size_t i = 0; i < g_trackers.size(); ++i) {
        for (size_t j = i + 1; j < g_trackers.size(); ++j) {
            Tracker &q = *g_trackers[i], &s = *g_trackers[j];
            if (q.ended || s.ended || PairTaken(q, s, false)) continue;
            int32_t bq = 0, bs = 0;
            const Sample *a = q.Back(0), *b = s.Back(0);
            if (!a || !b) continue;
            float previous = InchAngle(*a, *b), total = 0;
            bool reachedBack = false;
            while (a->time > since || b->time > since) {
                // The tracker with the newer sample steps back (both on a tie).
                int64_t ta = a->time, tb = b->time;
                if (ta >= tb) ++bq;
                if (tb >= ta) ++bs;
                const Sample *na = q.Back(bq), *nb = s.Back(bs);
                // One finger has no older sample: it hasn't been down for long enough, so the pair
                // is left for a later frame.
                if (!na || !nb) break;
                a = na;
                b = nb;
                float angle = InchAngle(*a, *b);
                float change = Wrap(previous - angle);
                previous = angle;
                // Stops when a step would turn the total to the other sign. With 10 degrees
                // gathered, a step of -2 leaves 8 and goes on, but -12 would give -2 and ends the
                // walk with reachedBack still false.
                if ((total + change) * total < 0) break;
                total += change;
                if (a->time <= since && b->time <= since) reachedBack = true;
            }
            if (reachedBack && std::fabs(total) * kDegrees > set.rotateAngle)
                Add(std::make_unique<Rotate>(q.trackerId, s.trackerId, now));
        }
    }
}

void UpdateTrackers(int64_t now) {
    // An ended tracker lives for one frame, so an end event can still name its device. It has to
    // go before the search below, or a device pressed again would seem to be tracked already.
    std::erase_if(g_trackers, [](const auto& t) { return t->ended; });
    for (auto& t : g_trackers) {
        if (Held(t->device)) {
            int32_t x, y;
            Position(t->device, &x, &y);
            t->AddSample(now, x, y);
        } else {
            t->ended = true;
            t->endTime = now;
        }
    }
    for (int32_t d = 0; d < IO_DEVICES; ++d) {
        if (!Held(d)) continue;
        bool tracked = std::any_of(g_trackers.begin(), g_trackers.end(), [&](const auto& t) { return t->device == d; });
        if (tracked) continue;
        auto t = std::make_unique<Tracker>();
        t->device = d;
        t->trackerId = g_nextTrackerId++;
        int32_t x, y;
        Position(d, &x, &y);
        t->AddSample(now, x, y);
        // Kept apart from the ring, which drops old samples, so the pinch test can still measure
        // from the press after a long hold.
        t->startSample = *t->Latest();
        g_trackers.push_back(std::move(t));
    }
}

void FreeEvents() {
    for (QueuedEvent& e : g_events)
        if (e.map >= 0) g_AsyncMapServices.destroy(e.map);
    g_events.clear();
}

void DispatchEvents() {
    // Events raised meanwhile wait for the next frame's step.
    std::vector<QueuedEvent> events = g_events;
    for (const QueuedEvent& e : events) {
        int64_t stamp = Run_TakeCreationStamp();
        // The map is visible to handlers while this event is being sent, and is reset to -1
        // afterwards. The map itself lives until FreeEvents runs again.
        g_GameVariables.eventDataMap = e.map;
        for (int32_t id : e.targets) {
            // An earlier handler may have removed the instance, so each id is looked up just
            // before use.
            CInstance* instance = Instance_FindById(id);
            if (instance && !EventPass_Skipped(instance, stamp))
                PerformEventSafe(instance, instance, EVENT_GESTURE, e.kind);
        }
        // After the targets, the global form of the event goes out under the same stamp: kind 3 is
        // raised as 67.
        EventPass_Raise(EVENT_GESTURE, e.kind + 64, stamp);
        g_GameVariables.eventDataMap = -1;
    }
}

// Asks for both the instance and the global number of every kind and stops at the first object
// list that isn't empty.
bool AnyGestureObject() {
    for (int32_t kind = 0; kind <= GESTURE_ROTATE_END; ++kind)
        for (bool global : {false, true}) {
            int32_t count = 0;
            ObjectLists_Get(EVENT_GESTURE, Gesture_EventNumber(kind, global), &count);
            if (count > 0) return true;
        }
    return false;
}

}  // namespace

// Kinds outside 0 to GESTURE_ROTATE_END give -1. Global events sit 64 higher, the same offset that
// DispatchEvents uses.
int32_t Gesture_EventNumber(int32_t kind, bool global) {
    if (kind < 0 || kind > GESTURE_ROTATE_END) return -1;
    return global ? kind + 64 : kind;
}

float Gesture_DistanceInches(float dx, float dy) {
    float x = dx / kDpi, y = dy / kDpi;
    return std::sqrt(x * x + y * y);
}

void Gesture_Process() {
    // Object lists change when objects do (object_set_parent...), so asked every frame.
    if (!AnyGestureObject()) return;
    FreeEvents();
    int64_t now = Timing_Now();
    // Runs before the gestures update, since two-finger gestures learn from the trackers whether a
    // finger was lifted in this frame.
    UpdateTrackers(now);
    std::vector<Gesture*> finished;
    // Goes by index and reads the size again each round because Update may append. A Drag or Tap
    // added here is updated in the same frame, so its start isn't delayed. The pointer g stays
    // valid when the vector grows, as the objects are held by unique_ptr.
    for (size_t i = 0; i < g_gestures.size(); ++i) {
        Gesture* g = g_gestures[i].get();
        g->Update(now);
        g->lastUpdate = now;
        if (g->gestureState == -1) finished.push_back(g);
    }
    DispatchEvents();
    // Comes before the search for free devices, so a press let go by a finished gesture gets its
    // Unknown in this same frame.
    std::erase_if(g_gestures, [&](const auto& g) {
        return std::find(finished.begin(), finished.end(), g.get()) != finished.end();
    });
    for (int32_t d = 0; d < IO_DEVICES; ++d) {
        if (!Held(d)) continue;
        bool used = std::any_of(g_gestures.begin(), g_gestures.end(), [&](const auto& g) { return g->UsesDevice(d); });
        if (used) continue;
        int32_t x, y;
        Position(d, &x, &y);
        Add(std::make_unique<Unknown>(d, now, float(x), float(y)));
    }
    // Pairs found here get their first update, and so their start event, in the next frame.
    // Pinches go first: one just added already keeps its fingers from rotating with a third one.
    DetectPinches(now);
    DetectRotations(now);
}

// Frees the queued events' maps too. The id counters aren't reset, so later gestures and trackers
// go on with new numbers.
void Gesture_Shutdown() {
    g_gestures.clear();
    g_trackers.clear();
    FreeEvents();
}

int32_t Gesture_TrackerCount() {
    return int32_t(g_trackers.size());
}
int32_t Gesture_ActiveCount() {
    return int32_t(g_gestures.size());
}
