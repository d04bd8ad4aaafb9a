#include "runtime/host/motion_pass.h"

#include <cmath>
#include <type_traits>
#include <vector>

#include "runtime/core/busy_flag.h"
#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/instance_image_step.h"
#include "runtime/core/instance_look_ahead.h"
#include "runtime/core/instance_services.h"
#include "runtime/host/game_data.h"
#include "runtime/host/run_tick.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/game_object.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

constexpr int32_t kOtherEndOfPath = 8;
constexpr int32_t kOtherAnimationEnd = 7;

// Both walks read the flags, the position, the image, the path and the
// speeds, which lie together from the flags on. A room of this many
// instances or more has them fetched a few instances ahead.
constexpr int kLookAhead = 8;
constexpr int32_t kLookAheadFrom = 1024;
using InstanceLookAhead = StrideLookAhead<kLookAhead, 3>;
[[gnu::always_inline]] inline void FetchAhead(InstanceLookAhead& ahead, const CInstance* instance) {
    const char* at = reinterpret_cast<const char*>(instance);
    const char* from = reinterpret_cast<const char*>(&instance->m_instanceFlags);
    const char* to = reinterpret_cast<const char*>(&instance->m_gravityDirection + 1);
    ahead.Visit(instance, from - at, to - from);
}

// The order of the active list of a long room as the last walk by its links
// saw it: a walk while the list stands at the same version reads the
// instances from here, with no link waited on and each fetched a few ahead.
// After a visit that changed the list, the walk goes on by the links from
// the visited instance, as a walk by the links would.
constexpr int32_t kKeptOrderFrom = 1024;
// An advance takes a few nanoseconds an instance: its lines are asked for far
// enough ahead to come from the shared cache or memory in time.
constexpr size_t kOrderAhead = 24;
struct RoomOrder {
    const CRoom* room = nullptr;
    uint64_t version = 0;
    bool busy = false;
    std::vector<CInstance*> instances;
    // The same instances last to first, closed by entries naming the first
    // again, made when a walk first asks for them in this order.
    std::vector<CInstance*> backwards;
    bool backwardsMade = false;
};
RoomOrder g_roomOrder;

// The fetch of the lines a walk reads of an instance a few ahead: for the
// advance, from the object to the image speed (one line of the record); for
// the motion pass, on to its own fields.
template <bool Motion>
[[gnu::always_inline]] inline void FetchLines(const CInstance* ahead) {
    CInstance_FetchLines<kInstanceObjectAt, Motion ? kInstanceGravityDirectionLast : kInstanceImageSpeedLast>(ahead);
}

// A stretch that takes no instance: every instance goes through the visit.
struct NoStretch {
    size_t operator()(CInstance* const*, size_t k, size_t) const { return k; }
};

// Every active instance of the room in the list's order, the next one taken
// after the visit.
//
// Over a kept order, `stretch(instances, k, total)` may first visit
// instances k, k + 1, ... itself, fetching each one's lines kOrderAhead
// ahead as the walk does: it returns the index of the first it left to the
// visit, and stops after any visit that ran code (which may change the list).
//
// `backwards`, for a walk whose visits run no code and so cannot tell one
// order from another, takes a kept order last to first: the walk after it
// goes first to last, and finds the first instances' lines still in the
// cache the way this walk left them.
template <bool Motion, class Visit, class Stretch = NoStretch>
void WalkActive(CRoom* room, Visit visit, Stretch stretch = {}, bool backwards = false) {
    RoomOrder* order = room->m_activeCount >= kKeptOrderFrom && !g_roomOrder.busy ? &g_roomOrder : nullptr;
    BusyFlag busy(order ? &order->busy : nullptr);
    CInstance* instance = room->m_pFirstActive;
    if (backwards && order && order->room == room && order->version == room->m_activeVersion) {
        if (!order->backwardsMade) {
            const size_t count = order->instances.size() - kOrderAhead;
            order->backwards.assign(order->instances.rend() - count, order->instances.rend());
            order->backwards.resize(count + kOrderAhead, order->backwards.back());
            order->backwardsMade = true;
        }
        CInstance* const* instances = order->backwards.data();
        const size_t total = order->backwards.size() - kOrderAhead;
        for (size_t k = 0; k < total;) {
            k = stretch(instances, k, total);
            if (k >= total) break;
            FetchLines<Motion>(instances[k + kOrderAhead]);
            visit(instances[k]);
            ++k;
        }
        return;
    }
    if (order && order->room == room && order->version == room->m_activeVersion) {
        // The order is closed by entries naming its last instance again, so
        // a fetch ahead needs no bound.
        CInstance* const* instances = order->instances.data();
        const size_t total = order->instances.size() - kOrderAhead;
        const uint64_t keptVersion = order->version;
        instance = nullptr;
        size_t k = 0;
        while (k < total) {
            const size_t from = k;
            k = stretch(instances, k, total);
            // Only a visit changes the list: the stretch made one when it
            // changed.
            if (k > from && room->m_activeVersion != keptVersion) {
                instance = instances[k - 1]->m_pNext;
                break;
            }
            if (k >= total) break;
            FetchLines<Motion>(instances[k + kOrderAhead]);
            visit(instances[k]);
            ++k;
            if (room->m_activeVersion != keptVersion) {
                instance = instances[k - 1]->m_pNext;
                break;
            }
        }
        order = nullptr;
    }
    const uint64_t version = room->m_activeVersion;
    if (order) {
        order->room = nullptr;
        order->instances.clear();
        order->backwardsMade = false;
    }
    InstanceLookAhead ahead;
    const bool fetchAhead = room->m_activeCount >= kLookAheadFrom;
    for (; instance; instance = instance->m_pNext) {
        if (fetchAhead) FetchAhead(ahead, instance);
        if (order) order->instances.push_back(instance);
        visit(instance);
    }
    if (order && !order->instances.empty() && room->m_activeVersion == version) {
        order->instances.resize(order->instances.size() + kOrderAhead, order->instances.back());
        order->room = room;
        order->version = version;
    }
}

bool Passed(const CInstance* instance) {
    return instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_AWAITING_MANAGED_DESTROY);
}

// True when the motion step would leave the instance as it is, so the pass
// need not take it: friction acts only on a speed, gravity is off, it has no
// path to follow, and a move by (0, 0) keeps its position (a skeleton is
// posed again by any move, and a position that is not a number never equals
// itself, so both still go through).
bool HasNothingToMove(const CInstance* instance) {
    if (instance->m_hspeed != 0.0f || instance->m_vspeed != 0.0f || instance->m_gravity != 0.0f) return false;
    if (instance->m_friction != 0.0f && instance->m_speed != 0.0f) return false;
    const CInstancePathTimeline* record = instance->m_pPathTimeline;
    if (record && record->path_index >= 0) return false;
    return !instance->m_pSkeletonAnimation && instance->m_x == instance->m_x && instance->m_y == instance->m_y;
}

// True when advancing the image would leave it as it is: image_speed 0 adds
// nothing (a sprite's playback speed only scales it), and an index in the
// first frame, [0, 1), needs no wrapping whatever the frame count, so no
// animation end is told either. Negative zero goes through: adding zero turns
// it positive. (A sprite whose playback speed is not finite would make the
// index not a number even at image_speed 0; such an instance is left as it is.)
bool HasNothingToAnimate(const CInstance* instance) {
    float index = instance->m_imageIndex;
    return instance->m_imageSpeed == 0.0f && index >= 0.0f && index < 1.0f && !std::signbit(index);
}

// The last object asked for a handler, and what its map said: a walk asks
// the same about one object's instances one after another. The map's layout
// counter tells when the answer may have changed.
struct OwnEventAnswer {
    int32_t objectIndex = -1;
    int32_t type = -1, number = -1;
    const CObject* object = nullptr;
    const CEventMap* map = nullptr;
    uint32_t layout = 0;
    CEvent* event = nullptr;
};
OwnEventAnswer g_ownEventAnswer;

// The last walk that found nothing to move: its room and the motion count
// after it. While both stand, every active instance of that room would be
// left as it is again, so the walk is not made.
struct QuietRoom {
    const CRoom* room = nullptr;
    uint64_t writes = 0;
};
QuietRoom g_quietRoom;
bool g_skipQuietRooms = true;
bool g_inlineImageSteps = true;

[[gnu::noinline]] void AskOwnEvent(const CObject* object, int32_t objectIndex, int32_t type, int32_t number) {
    g_ownEventAnswer = {objectIndex, type, number, object, object->m_pEvents, object->m_pEvents->m_layout,
                        object->GetEvent(type, number)};
}

// The handler of the instance's own object for (type, number), null when it
// has none.
[[gnu::always_inline]] inline CEvent* OwnEvent(const CInstance* instance, int32_t type, int32_t number) {
    // A one-frame sprite ends its animation every step: when its object has
    // no handler for it, as is usual, there is nothing to dispatch.
    const OwnEventAnswer& answer = g_ownEventAnswer;
    // The instance's own link to its object spares the table lookup; the
    // table stays the word on which object an index names.
    const CObject* object = instance->m_pObject;
    if (!object || object->m_index != instance->m_objectIndex) object = Object_FindByIndex(instance->m_objectIndex);
    if (!object) return nullptr;
    if (answer.objectIndex != instance->m_objectIndex || answer.type != type || answer.number != number ||
        answer.object != object || answer.map != object->m_pEvents || answer.map->m_layout != answer.layout)
        AskOwnEvent(object, instance->m_objectIndex, type, number);
    return g_ownEventAnswer.event;
}

// Whether some object has a handler for an animation's end: the only code the
// advance of the images may run. Worked out again only after a handler was
// given to or taken from an object.
bool SomeObjectHearsAnimationEnds() {
    static uint64_t askedAt = ~uint64_t(0);
    static bool hears = true;
    if (askedAt != g_EventMapChanges) {
        hears = false;
        for (int32_t i = 0; i < g_ObjectCount && !hears; ++i) {
            const CObject* object = Object_FindByIndex(i);
            hears = object && object->GetEvent(EVENT_OTHER, kOtherAnimationEnd);
        }
        askedAt = g_EventMapChanges;
    }
    return hears;
}

inline bool PerformOwnEvent(CInstance* instance, int32_t type, int32_t number) {
    CEvent* event = OwnEvent(instance, type, number);
    if (!event) return false;
    PerformFoundEventSafe(instance, event, type, number);
    return true;
}

// A row of a kept order as the walk hands it on: the step its instances
// share, and what the row saw.
struct AdvanceRow {
    int32_t sprite;
    uint32_t speedBits;
    float delta, frames;
    bool speedNotZero;
    // What the row saw: the flags of every instance after its visit, whether
    // any was on a path, and whether a handler ran.
    uint32_t flagsSeen = 0;
    bool anyPath = false, handled = false;
};

// The instances of a row from k on, those that share its sprite and
// image_speed, their advance made as the visit makes it. A function of its
// own, so the row's state stays in registers through the loop rather than
// being read back from the frame of the walk around it. Returns the index of
// the first instance it left; an animation end told to a handler ends the row
// after that instance.
template <bool Adds, bool Wraps, bool Records, bool SpeedNotZero>
[[gnu::noinline]] size_t AdvanceRowFrom(CInstance* const* instances, size_t k, size_t total, AdvanceRow& row) {
    const int32_t sprite = row.sprite;
    const uint32_t speedBits = row.speedBits;
    const float delta = row.delta, frames = row.frames;
    uint32_t seen = 0;
    bool paths = false;
    for (; k < total; ++k) {
        FetchLines<false>(instances[k + kOrderAhead]);
        CInstance* instance = instances[k];
        // An instance of the row animates when the row's speed is not zero;
        // only otherwise is its index asked. One that animates by another
        // step ends the row. The speed is compared as the word it is stored
        // in, with no trip through a float register.
        uint32_t instanceSpeedBits;
        __builtin_memcpy(&instanceSpeedBits, &instance->m_imageSpeed, sizeof instanceSpeedBits);
        bool animates;
        if (__builtin_expect(instance->m_spriteIndex == sprite && instanceSpeedBits == speedBits, 1)) {
            animates = SpeedNotZero || !HasNothingToAnimate(instance);
        } else {
            if (!HasNothingToAnimate(instance)) break;
            animates = false;
        }
        // The position and the previous one are pairs of floats side by
        // side: one word copies both.
        __builtin_memcpy(&instance->m_xprevious, &instance->m_x, 2 * sizeof(float));
        CInstancePathTimeline* record = Records ? instance->m_pPathTimeline : nullptr;
        if (record && record->path_index >= 0) {
            record->path_positionprevious = record->path_position;
            paths = true;
        }
        if (animates && __builtin_expect(CInstance_StepImageIndex<Adds, Wraps>(instance, delta, frames), 0) &&
            PerformOwnEvent(instance, EVENT_OTHER, kOtherAnimationEnd)) {
            seen |= instance->m_instanceFlags;
            row.handled = true;
            ++k;
            break;
        }
        seen |= instance->m_instanceFlags;
    }
    row.flagsSeen |= seen;
    row.anyPath = row.anyPath || paths;
    return k;
}

}  // namespace

RunInstanceSummary Run_AdvanceInstances() {
    RunInstanceSummary summary;
    if (!g_pCurrentRoom) return summary;
    // Instances of one sprite in a row share what their animation asks of
    // the sprite and the game, until a step tells an event: its handler may
    // change either.
    CInstanceAnimationInputs inputs;
    bool inputsHeld = false;
    // A sprite without a sequence of its own steps the image here, with no
    // call, and tells an end to the object's handler if it has one.
    bool plain = false;
    CInstancePlainImageStep step;
    auto visit = [&](CInstance* instance) __attribute__((always_inline)) {
        instance->m_xprevious = instance->m_x;
        instance->m_yprevious = instance->m_y;
        CInstancePathTimeline* record = instance->m_pPathTimeline;
        if (record && record->path_index >= 0) {
            record->path_positionprevious = record->path_position;
            summary.anyPath = true;
        }
        if (!HasNothingToAnimate(instance)) {
            if (!inputsHeld || inputs.sprite != instance->m_spriteIndex) {
                CInstance_GatherAnimationInputs(instance->m_spriteIndex, &inputs);
                inputsHeld = true;
                plain = g_inlineImageSteps && CInstance_StepsPlainImage(inputs) &&
                        g_InstanceServices.performEvent == PerformOwnEvent;
                step.known = false;
            }
            if (plain) {
                if (!step.known || step.speedBits != CInstance_FloatBits(instance->m_imageSpeed))
                    step = CInstance_PlainImageStep(inputs, instance->m_imageSpeed);
                if (CInstance_ApplyPlainImageStep(instance, step) &&
                    PerformOwnEvent(instance, EVENT_OTHER, kOtherAnimationEnd))
                    inputsHeld = false;
            } else if (instance->AdvanceAnimation(inputs)) {
                inputsHeld = false;
            }
        }
        if (instance->m_instanceFlags & INSTANCE_TIMELINE_RUNNING) summary.anyTimelineRunning = true;
    };
    // A row of instances that animate by the step in hand (its sprite and
    // image_speed), or not at all, is visited here with the row's state held
    // apart: the same effect as the visit's, which takes the first instance
    // of another sprite or speed. Only an animation end told to a handler
    // runs code, and it ends the stretch.
    auto stretch = [&](CInstance* const* instances, size_t k, size_t total) __attribute__((always_inline)) {
        if (!inputsHeld || !plain || !step.known) return k;
        AdvanceRow row{inputs.sprite, step.speedBits, step.delta, step.frames, (step.speedBits & 0x7fffffffu) != 0};
        // The row's step in the form that its adding and wrapping pick, and
        // whether any instance may be on a path: only a handler makes a
        // record, and one that runs ends the row.
        using Row = size_t (*)(CInstance* const*, size_t, size_t, AdvanceRow&);
        static constexpr Row kRows[2][2][2][2] = {
            {{{AdvanceRowFrom<false, false, false, false>, AdvanceRowFrom<false, false, false, true>},
              {AdvanceRowFrom<false, false, true, false>, AdvanceRowFrom<false, false, true, true>}},
             {{AdvanceRowFrom<false, true, false, false>, AdvanceRowFrom<false, true, false, true>},
              {AdvanceRowFrom<false, true, true, false>, AdvanceRowFrom<false, true, true, true>}}},
            {{{AdvanceRowFrom<true, false, false, false>, AdvanceRowFrom<true, false, false, true>},
              {AdvanceRowFrom<true, false, true, false>, AdvanceRowFrom<true, false, true, true>}},
             {{AdvanceRowFrom<true, true, false, false>, AdvanceRowFrom<true, true, false, true>},
              {AdvanceRowFrom<true, true, true, false>, AdvanceRowFrom<true, true, true, true>}}}};
        k = kRows[step.adds][step.frames > 0.0f][g_InstancePathRecords != 0][row.speedNotZero](instances, k, total,
                                                                                              row);
        if (row.handled) inputsHeld = false;
        if (row.anyPath) summary.anyPath = true;
        if (row.flagsSeen & INSTANCE_TIMELINE_RUNNING) summary.anyTimelineRunning = true;
        return k;
    };
    // While no handler can run, no instance's advance can be told from
    // another's, and the walk goes last to first: the step's walk after it
    // then meets first the instances this walk saw last.
    const bool backwards = g_InstanceServices.performEvent == PerformOwnEvent && !SomeObjectHearsAnimationEnds();
    WalkActive<false>(g_pCurrentRoom, visit, stretch, backwards);
    return summary;
}

void Run_MotionPass() {
    CRoom* room = g_pCurrentRoom;
    if (!room) return;
    // The physics world steps its bodies and moves their instances itself.
    if (g_RunWorld.roomHasPhysicsWorld(room)) return;
    int64_t stamp = Run_TakeCreationStamp();
    if (g_skipQuietRooms && g_quietRoom.room == room && g_quietRoom.writes == g_InstanceMotionWrites) return;
    g_quietRoom = {};
    bool moved = false;
    WalkActive<true>(room, [&](CInstance* instance) {
        if (Passed(instance) || HasNothingToMove(instance)) return;
        moved = true;
        instance->ApplyFrictionGravity();
        // An instance made during this pass has had no step on its path yet.
        if (instance->AdvancePath() && instance->m_creationStamp <= stamp)
            PerformOwnEvent(instance, EVENT_OTHER, kOtherEndOfPath);
        instance->SetPosition(instance->m_x + instance->m_hspeed, instance->m_y + instance->m_vspeed);
    });
    if (!moved) g_quietRoom = {room, g_InstanceMotionWrites};
}

void Run_SetInlineImageSteps(bool enabled) {
    g_inlineImageSteps = enabled;
}

void Run_SetQuietRoomSkip(bool enabled) {
    g_skipQuietRooms = enabled;
    g_quietRoom = {};
}

void Motion_Install() {
    g_RunWorld.updateInstances = Run_AdvanceInstances;
    g_InstanceServices.newGameModel = [] { return g_NewGameModel; };
    g_InstanceServices.gameSpeed = [] { return g_GameClock.GetFPS(); };
    g_InstanceServices.performEvent = PerformOwnEvent;
}
