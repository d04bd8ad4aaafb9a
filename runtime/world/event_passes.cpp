#include "runtime/world/event_passes.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "runtime/core/busy_flag.h"
#include "runtime/core/chash.h"
#include "runtime/core/dispatch_epoch.h"
#include "runtime/core/instance.h"
#include "runtime/core/instance_look_ahead.h"
#include "runtime/core/service_census.h"
#include "runtime/core/timing.h"
#include "runtime/data/game_image.h"
#include "runtime/script/console_log.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/event_pass_walk.h"
#include "runtime/world/found_event_run.h"
#include "runtime/world/game_object.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"
#include "runtime/world/time_source.h"

EventPassServices g_EventPassServices;
const bool g_eventPassServicesListed = (ServiceCensus_Add("EventPassServices", g_EventPassServices), true);

namespace {

constexpr int32_t kListTypes = 15;
constexpr int32_t kListNumbers = 256;
constexpr int32_t kListGrowth = 5;

// A growable array of object indices that keeps its storage across rebuilds.
struct ObjectList {
    int32_t* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    void Append(int32_t index) {
        if (count == capacity) {
            auto* grown = new int32_t[size_t(capacity + kListGrowth)];
            for (int32_t i = 0; i < count; ++i) grown[i] = items[i];
            delete[] items;
            items = grown;
            capacity += kListGrowth;
        }
        items[count++] = index;
    }
    void Free() {
        delete[] items;
        items = nullptr;
        count = capacity = 0;
    }
};

ObjectList g_lists[kListTypes][kListNumbers];
std::unordered_set<uint64_t> g_collisionPairs;

// The numbers 0 ... limit of each type that have a list; -1: none (collisions, 11).
int32_t ListLimit(int32_t type) {
    switch (type) {
        case EVENT_CREATE:
        case EVENT_DESTROY:
        case EVENT_PRECREATE:
            return 0;
        case EVENT_ALARM:
            return 12;
        case EVENT_STEP:
            return 16;
        case EVENT_KEYBOARD:
        case EVENT_MOUSE:
        case EVENT_OTHER:
        case EVENT_KEYPRESS:
        case EVENT_KEYRELEASE:
        case EVENT_GESTURE:
            return 128;
        case EVENT_DRAW:
            return 77;
        default:
            return -1;
    }
}

ObjectList* ListOf(int32_t type, int32_t number) {
    if (type < 0 || type >= kListTypes || number < 0 || number > ListLimit(type)) return nullptr;
    return &g_lists[type][number];
}

uint64_t PairKey(int32_t a, int32_t b) {
    uint32_t high = uint32_t(a > b ? a : b), low = uint32_t(a > b ? b : a);
    return uint64_t(high) << 32 | low;
}

void CreateColPairs() {
    int64_t start = Timing_Now();
    bool anyPhysics = false;
    Object_ForEach([](CObject* object, void* any) { *static_cast<bool*>(any) |= object->m_physicsUses; },
                   &anyPhysics);
    bool withPairs = ((g_GameHeader.featureMask >> 57) & 1) || g_AnyObjectManaged || anyPhysics;
    int32_t withEvents = 0;
    for (int32_t i = 0; i < g_ObjectCount; ++i) {
        CObject* object = Object_FindByIndex(i);
        if (!object) continue;
        bool has = false;
        object->m_pEvents->ForEach([&](CEventMap::Entry& e) {
            if (Event_KeyType(e.key) != EVENT_COLLISION) return;
            has = true;
            object->AddCollisionFlags(OBJECT_HAS_COLLISION);
            int32_t otherIndex = Event_KeyNumber(e.key);
            if (CObject* other = Object_FindByIndex(otherIndex)) other->AddCollisionFlags(OBJECT_HAS_COLLISION);
            if (withPairs) g_collisionPairs.insert(PairKey(i, otherIndex));
        });
        if (has && withPairs) ++withEvents;
    }
    int64_t micros = Timing_Now() - start;
    Log_Runner(
        "CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d physobjcount=%d resizes %d "
        "final size %d\n",
        double(micros / 1000) / 1000.0, (long long)micros, int(g_ObjectCount), 0, int(withEvents), 0,
        int(g_collisionPairs.size()));
}

// First moment whose time is >= x (the count when none), last whose time is <= x (-1).
int32_t FirstMomentFrom(int32_t timeline, int32_t count, double x) {
    for (int32_t i = 0; i < count; ++i)
        if (Timeline_Moment(timeline, i).time >= x) return i;
    return count;
}
int32_t LastMomentUpTo(int32_t timeline, int32_t count, double x) {
    for (int32_t i = count - 1; i >= 0; --i)
        if (Timeline_Moment(timeline, i).time <= x) return i;
    return -1;
}

// A handler reads its instance, whose first variables sit in the instance's
// own cells: node and instance are a chain of loads, each a miss once
// thousands of instances no longer fit the caches. Nodes and instances made
// one after another lie at one distance from each other, so the walk fetches
// the node and the instance's lines that the distance puts a few places on
// (StrideLookAhead), without waiting on the links. The member map of an
// instance with more variables than its cells is not fetched: it lies
// anywhere. Only a walk of kEventPassLookAheadFrom instances or more looks
// ahead: fewer stay in the caches from one frame to the next, and there the
// look-ahead's own loads cost more than they save.
constexpr int kNodesAhead = 8;
constexpr int kInstancesAhead = 8;

struct WalkLookAhead {
    StrideLookAhead<kNodesAhead, 2> nodes;
    StrideLookAhead<kInstancesAhead, 5> instances;

    [[gnu::always_inline]] void Visit(const CObjectListNode* node, const CInstance* instance) {
        nodes.Visit(node, 0, sizeof(CObjectListNode));
        if (!instance) return;
        // The lines a walk and a handler read first: from the kind, through
        // the inline variables, the creation stamp, the flags and the
        // position, to the object index.
        const char* at = reinterpret_cast<const char*>(instance);
        const char* from = reinterpret_cast<const char*>(&instance->m_kind);
        const char* to = reinterpret_cast<const char*>(&instance->m_objectIndex + 1);
        instances.Visit(instance, from - at, to - from);
    }
};

// The order of a long instance list as the last walk by its links saw it,
// per object: a walk while the list is at the same version reads the
// instances from this array, whose next entries are known without waiting
// on a link. A walk running already (a handler's walk inside another) leaves
// the array to it and follows the links. The nodes, asked for only where a
// handler changed the list, lie apart from the instances the walk streams.
struct ObjectWalk {
    const CObjectInstanceList* list = nullptr;
    uint64_t version = 0;
    bool busy = false;
    // The newest creation stamp of the order's instances.
    int64_t newest = 0;
    std::vector<CInstance*> instances;
    std::vector<CObjectListNode*> nodes;
};
// A deque: a walk holds its object's record while a nested walk may add
// records for objects of higher indices, which must not move it.
std::deque<ObjectWalk> g_objectWalks;
constexpr int32_t kEventPassOrderFrom = 1024;
// A handler takes a few nanoseconds an instance, and the lines of a long
// order's instances come from the shared cache or memory: they are asked
// for far enough ahead to arrive in time.
constexpr size_t kOrderAhead = 24;

ObjectWalk& WalkOf(int32_t objectIndex) {
    if (size_t(objectIndex) >= g_objectWalks.size()) g_objectWalks.resize(size_t(objectIndex) + 1);
    return g_objectWalks[size_t(objectIndex)];
}

// The lines of a kept order's instance that a walk and a handler read first.
// Every entry of the order and of its closing names an instance, so the walk
// asks for them with no test.
[[gnu::always_inline]] inline void FetchInstance(const CInstance* instance) {
    CInstance_FetchLines<kInstanceKindAt, kInstanceObjectIndexLast>(instance);
}

// A streaming run over a kept order: the handler, the order, and what the
// stream asks again after a handler that moved the count of changes.
struct KeptStream {
    FoundEventRun* run;
    PFUNC_COMPILED_SCRIPT entry;
    CCode* code;
    CInstance* const* instances;
    size_t total;
    int64_t stamp;
    int32_t objectIndex;
    const CObjectInstanceList* list;
    uint64_t keptVersion;
    const CObject* object;
    const CEventMap* map;
    uint32_t layout;
};

// The instances of the order from k on go straight to the handler, each
// after its own checks (see the walk in EventPass_Raise). Returns the index
// of the first it left: one the stream does not take, or the one after a
// handler that changed what the stream stands on. A function of its own, so
// what the stream holds stays in registers across the handler calls.
template <bool ScriptStyle, bool AnyNewer>
[[gnu::noinline]] size_t StreamFrom(const KeptStream& s, size_t k) {
    FoundEventRun* const run = s.run;
    const PFUNC_COMPILED_SCRIPT entry = s.entry;
    CCode* const code = s.code;
    const int32_t objectIndex = s.objectIndex;
    RValue result;
    uint64_t epoch = g_DispatchEpoch;
    // One pointer walks the order to its end: the fewer values the loop
    // holds across the handler's call, the more of them stay in registers.
    CInstance* const* at = s.instances + k;
    CInstance* const* const end = s.instances + s.total;
    for (; at != end; ++at) {
        FetchInstance(at[kOrderAhead]);
        CInstance* instance = *at;
        if (AnyNewer ? EventPass_Skipped(instance, s.stamp) : EventPass_SkippedAlive(instance)) continue;
        if (instance->m_objectIndex != objectIndex || instance->m_kind != OBJECT_KIND_INSTANCE) break;
        const bool fine = run->PerformStreamed<ScriptStyle>(instance, entry, code, result);
        if (g_DispatchEpoch != epoch) [[unlikely]] {
            if (s.list->m_version != s.keptVersion) break;
            if (!FoundEventRun::StillStreams() || s.object->m_pEvents != s.map || s.map->m_layout != s.layout) {
                ++at;
                break;
            }
            epoch = g_DispatchEpoch;
        }
        if (!fine) {
            ++at;
            break;
        }
    }
    return size_t(at - s.instances);
}

}  // namespace

void EventPass_Raise(int32_t type, int32_t number, int64_t stamp) {
    // The common walk, with each object's handler looked up once rather than
    // for every instance: again only after a handler changed that object's
    // map (object_set_parent does), which its layout counter tells. The
    // instances of one object that share the handler are one run.
    for (int32_t i = 0;; ++i) {
        int32_t count = 0;
        const int32_t* objects = ObjectLists_Get(type, number, &count);
        if (i >= count) break;
        int32_t objectIndex = objects[i];
        CObject* object = Object_FindByIndex(objectIndex);
        if (!object) continue;
        const CEventMap* map = nullptr;
        uint32_t layout = 0;
        std::optional<FoundEventRun> run;
        auto visit = [&](CInstance* instance) __attribute__((always_inline)) {
            if (!instance || EventPass_Skipped(instance, stamp)) return;
            // One changed into another object by a handler of this walk is
            // dispatched by what it is now, outside the run (which opens again
            // for the next instance).
            if (instance->m_objectIndex != objectIndex) {
                run.reset();
                map = nullptr;
                PerformEventSafe(instance, instance, type, number);
                return;
            }
            if (!run || object->m_pEvents != map || map->m_layout != layout) {
                map = object->m_pEvents;
                layout = map->m_layout;
                run.reset();
                run.emplace(object->GetEvent(type, number), type, number);
            }
            run->Perform(instance);
        };

        const CObjectInstanceList& list = object->m_directInstances;
        ObjectWalk* walk = list.m_count >= kEventPassOrderFrom ? &WalkOf(objectIndex) : nullptr;
        if (walk && walk->busy) walk = nullptr;
        BusyFlag busy(walk ? &walk->busy : nullptr);
        CObjectListNode* node = list.m_pFirst;
        if (walk && walk->list == &list && walk->version == list.m_version) {
            // The kept order: each instance and the node after it, with no
            // link followed, while no handler changes the list. After one
            // does, the walk goes on by the links from the node that
            // followed the visited one before its visit, as the walk by the
            // links below does.
            //
            // While the run streams, the instances go straight to the handler
            // with only their own checks before each: what else the visit
            // asks (the object's map, the room, a pending room change, the
            // profiler) only a handler can change, so it is asked again after
            // a handler instead, and only after one that moved the count of
            // such changes (g_DispatchEpoch), as a change to the list does.
            // An instance the stretch does not take (changed into another
            // object, not of an instance's kind) and the one after a handler
            // that changed any of it go through the visit, and the stretch
            // starts again when the run streams.
            CInstance* const* instances = walk->instances.data();
            CObjectListNode* const* nodes = walk->nodes.data();
            const size_t total = walk->instances.size() - kOrderAhead;
            const uint64_t keptVersion = walk->version;
            node = nullptr;
            size_t k = 0;
            while (k < total) {
                if (run && run->Streams() && object->m_pEvents == map && map->m_layout == layout) {
                    // Every instance of the order was made before it was kept,
                    // so while the newest of them is no newer than the pass,
                    // none is skipped for its age.
                    const KeptStream stream{&*run, run->direct()->function, run->code(), instances, total, stamp,
                                            objectIndex, &list, keptVersion, object, map, layout};
                    const bool anyNewer = walk->newest > stamp;
                    if (stream.code->m_scriptStyle)
                        k = anyNewer ? StreamFrom<true, true>(stream, k) : StreamFrom<true, false>(stream, k);
                    else
                        k = anyNewer ? StreamFrom<false, true>(stream, k) : StreamFrom<false, false>(stream, k);
                    if (k >= total) break;
                    if (list.m_version != keptVersion) {
                        node = k + 1 < total ? nodes[k + 1] : nullptr;
                        break;
                    }
                }
                FetchInstance(instances[k + kOrderAhead]);
                visit(instances[k]);
                ++k;
                if (list.m_version != keptVersion) {
                    node = k < total ? nodes[k] : nullptr;
                    break;
                }
            }
            walk = nullptr;
        }
        // The walk by the links, which keeps the order it saw when it saw the
        // whole list unchanged.
        const uint64_t version = list.m_version;
        if (walk) {
            walk->list = nullptr;
            walk->instances.clear();
            walk->nodes.clear();
        }
        const bool prefetch = list.m_count >= kEventPassLookAheadFrom;
        WalkLookAhead ahead;
        // The order is kept only when every entry names an instance, and is
        // closed by entries naming the last again, so a fetch ahead needs no
        // bound.
        bool named = true;
        int64_t newest = 0;
        auto take = [&]() __attribute__((always_inline)) {
            CObjectListNode* next = node->m_pNext;
            CInstance* instance = node->m_pInstance;
            if (prefetch) ahead.Visit(node, instance);
            if (walk) {
                walk->instances.push_back(instance);
                walk->nodes.push_back(node);
                named = named && instance;
                if (instance) newest = std::max(newest, instance->m_creationStamp);
            }
            node = next;
            return instance;
        };
        while (node) {
            // A stretch as over a kept order, each next node taken before the
            // instance's handler runs: an instance it does not take is
            // visited at once, and so is the one after a handler that
            // changed what the stretch asks.
            if (run && run->Streams() && object->m_pEvents == map && map->m_layout == layout) {
                const PFUNC_COMPILED_SCRIPT entry = run->direct()->function;
                CCode* const code = run->code();
                auto stream = [&](auto scriptStyle) __attribute__((always_inline)) {
                    RValue result;
                    uint64_t epoch = g_DispatchEpoch;
                    while (node) {
                        CInstance* instance = take();
                        if (!instance || EventPass_Skipped(instance, stamp)) continue;
                        if (instance->m_objectIndex != objectIndex || instance->m_kind != OBJECT_KIND_INSTANCE) {
                            visit(instance);
                            return;
                        }
                        const bool fine = run->PerformStreamed<scriptStyle()>(instance, entry, code, result);
                        if (g_DispatchEpoch != epoch) [[unlikely]] {
                            if (!FoundEventRun::StillStreams() || object->m_pEvents != map ||
                                map->m_layout != layout)
                                return;
                            epoch = g_DispatchEpoch;
                        }
                        if (!fine) return;
                    }
                };
                if (code->m_scriptStyle)
                    stream(std::true_type{});
                else
                    stream(std::false_type{});
                continue;
            }
            visit(take());
        }
        if (walk && named && !walk->instances.empty() && list.m_version == version) {
            walk->instances.resize(walk->instances.size() + kOrderAhead, walk->instances.back());
            walk->list = &list;
            walk->version = version;
            walk->newest = newest;
        }
    }
}

const int32_t* ObjectLists_Get(int32_t type, int32_t number, int32_t* count) {
    ObjectList* list = ListOf(type, number);
    *count = list ? list->count : 0;
    return list && list->count ? list->items : nullptr;
}

void ObjectLists_Build() {
    for (auto& type : g_lists)
        for (ObjectList& list : type) list.count = 0;
    g_collisionPairs.clear();
    for (int32_t i = 0; i < g_ObjectCount; ++i) {
        CObject* object = Object_FindByIndex(i);
        if (!object) continue;
        // Appending while scanning indices upwards keeps every list in ascending order.
        object->m_pEvents->ForEach([&](CEventMap::Entry& e) {
            if (ObjectList* list = ListOf(Event_KeyType(e.key), Event_KeyNumber(e.key))) list->Append(i);
        });
    }
    CreateColPairs();
}

void ObjectLists_Free() {
    g_objectWalks.clear();
    for (auto& type : g_lists)
        for (ObjectList& list : type) list.Free();
    g_collisionPairs.clear();
}

bool ObjectLists_HasCollisionPair(int32_t a, int32_t b) {
    return g_collisionPairs.count(PairKey(a, b)) != 0;
}

int32_t ObjectLists_CollisionPairCount() {
    return int32_t(g_collisionPairs.size());
}

std::vector<int32_t> ObjectLists_CollisionPartners(int32_t object) {
    std::vector<int32_t> partners;
    for (uint64_t key : g_collisionPairs) {
        int32_t high = int32_t(uint32_t(key >> 32)), low = int32_t(uint32_t(key));
        int32_t other = low == object ? high : high == object ? low : -1;
        if (other != -1) partners.push_back(other);
    }
    return partners;
}

void Run_AlarmPass() {
    int64_t stamp = Run_TakeCreationStamp();
    for (int32_t alarm = 0; alarm < kInstanceAlarmCount; ++alarm) {
        // A visit of an instance whose alarm is not set changes nothing and
        // runs nothing, so while no instance has this alarm set its walk is
        // left out: no event runs in such a walk that could set one.
        if (g_InstanceAlarmsSet[alarm].load(std::memory_order_relaxed) == 0) continue;
        EventPass_ForEachInstanceWithEvent(EVENT_ALARM, alarm, stamp, [&](CInstance* instance) {
            if (instance->StepAlarm(alarm) == 0) PerformEventSafe(instance, instance, EVENT_ALARM, alarm);
        });
    }
}

void Run_StepPass(int32_t kind) {
    EventPass_Raise(EVENT_STEP, kind, Run_TakeCreationStamp());
}

void Run_TimeSourcePass() {
    TimeSource_Update(g_FrameDelta);
}

void Run_TimelinePass() {
    if (!g_pCurrentRoom) return;
    int64_t stamp = Run_TakeCreationStamp();
    for (CInstance* instance = g_pCurrentRoom->m_pFirstActive; instance;) {
        CInstance* next = instance->m_pNext;
        CInstancePathTimeline* state = instance->m_pPathTimeline;
        int32_t timeline = state ? state->timeline_index : -1;
        int32_t count = Timeline_MomentCount(timeline);
        if (EventPass_Skipped(instance, stamp) || !(instance->m_instanceFlags & INSTANCE_TIMELINE_RUNNING) ||
            !state || timeline < 0 || count <= 0) {
            instance = next;
            continue;
        }
        float p = state->timeline_position, v = state->timeline_speed;
        if (v > 0) {
            int32_t end = FirstMomentFrom(timeline, count, double(p + v));
            for (int32_t m = FirstMomentFrom(timeline, count, p); m < end; ++m)
                PerformTimelineMoment(instance, instance, timeline, m);
        } else if (v == 0) {
            int32_t end = FirstMomentFrom(timeline, count, p);
            for (int32_t m = FirstMomentFrom(timeline, count, state->timeline_prevposition); m < end; ++m)
                PerformTimelineMoment(instance, instance, timeline, m);
        } else {
            // Negative speeds and not-a-number run backwards.
            int32_t end = FirstMomentFrom(timeline, count, double(p + v));
            for (int32_t m = LastMomentUpTo(timeline, count, p); m > end; --m)
                PerformTimelineMoment(instance, instance, timeline, m);
        }
        // A moment may have freed or replaced the state, or set the position itself.
        state = instance->m_pPathTimeline;
        if (state) {
            if (state->timeline_position == p) state->timeline_position = p + v;
            state->timeline_prevposition = p;
        }
        if (instance->m_instanceFlags & INSTANCE_TIMELINE_LOOP) {
            float last = float(Timeline_Moment(timeline, count - 1).time);
            if (v >= 0) {
                if (state && state->timeline_position > last) state->timeline_position = 0;
            } else if (state && state->timeline_position < 0) {
                state->timeline_position = last;
            }
        }
        instance = next;
    }
}
