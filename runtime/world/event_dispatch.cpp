// Event dispatch and timeline moments.
#include "runtime/world/event_dispatch.h"
#include "runtime/world/found_event_run.h"

#include <utility>

#include "runtime/core/chash.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/script/code.h"
#include "runtime/script/script.h"
#include "runtime/world/game_object.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"
#include "runtime/world/value_scope.h"

// Finds the handler an object has for an event type and number and runs it on an instance, with
// globals telling the running code which event it is in. A normal dispatch first asks MayDispatch,
// then RunHandler looks up the event, and RunEvent counts the depth, sets the event variables and
// executes it. Scope objects put the depth and variables back on return or exception, so nested
// dispatches leave their caller's values in place. FoundEventRun does the same setup once for a
// run of instances sharing one handler, and timeline moments go through a lookup function
// installed from outside.
ErrorContext g_ErrorContext;
int32_t g_EventObject = -1;
int32_t g_EventType = -1;
int32_t g_EventNumber = 0;
bool g_ArgumentRelative = false;

namespace {

int32_t g_depth = 0;
// While this is null, the Safe entry points catch nothing and exceptions pass on to their callers.
EventErrorHandler g_unhandled = nullptr;
TimelineMomentLookup g_timelineLookup = nullptr;
TimelineCountLookup g_timelineCount = nullptr;

constexpr char kNotAnInstance[] = "Attempt to dispatch event on non-instance object";

bool IsInstance(const CInstance* self) {
    return self && self->m_kind == OBJECT_KIND_INSTANCE;
}

// One open dispatch: counted in the depth for as long as the scope lives.
class DepthScope {
public:
    DepthScope() { ++g_depth; }
    ~DepthScope() { --g_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
};

// The three event variables, and where the error reporter says an error
// happened, set for a handler and given back after it.
class EventVariablesScope {
public:
    EventVariablesScope(int32_t object, int32_t type, int32_t number)
        : m_object(g_EventObject), m_type(g_EventType), m_number(g_EventNumber), m_context(g_ErrorContext) {
        g_EventObject = g_ErrorContext.eventObject = object;
        g_EventType = g_ErrorContext.eventType = type;
        g_EventNumber = g_ErrorContext.eventNumber = number;
    }
    ~EventVariablesScope() {
        g_EventObject = m_object;
        g_EventType = m_type;
        g_EventNumber = m_number;
        g_ErrorContext.eventObject = m_context.eventObject;
        g_ErrorContext.eventType = m_context.eventType;
        g_ErrorContext.eventNumber = m_context.eventNumber;
    }
    EventVariablesScope(const EventVariablesScope&) = delete;
    EventVariablesScope& operator=(const EventVariablesScope&) = delete;

private:
    int32_t m_object, m_type, m_number;
    // The whole context is copied, but the destructor gives back just the three event fields, so a
    // change a handler makes to another field of g_ErrorContext outlives the scope.
    ErrorContext m_context;
};

// Steps 5 and 6 of a dispatch: count the depth, run the handler found.
void RunEvent(CInstance* self, CInstance* other, CEvent* event, int32_t type, int32_t number) {
    if (!event) return;
    DepthScope depth;
    // The depth already includes this dispatch. With a limit of 3, three nested handlers run; a
    // fourth brings the depth to 4, is reported and does not run, and DepthScope takes the count
    // back to 3.
    if (g_depth > EVENT_DEPTH_LIMIT) {
        Error_Report(
            "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
        return;
    }
    // The event object is the handler's m_owner, not self's object index, so the two can differ
    // when an object answers with a handler owned by another.
    EventVariablesScope variables(event->m_owner, type, number);
    event->Execute(self, other);
}

// Steps 4 to 6 of a dispatch: find the handler, count the depth, run it.
void RunHandler(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number) {
    CObject* object = Object_FindByIndex(objectIndex);
    if (!object) return;
    RunEvent(self, other, object->GetEvent(type, number), type, number);
}

// While a room change is pending only events that keep persistent things
// consistent get through; clean-up always does, unless a suppressed error waits.
bool Passes(const CInstance* self, int32_t type) {
    // Clean-up is decided before the room test, so a pending room change never holds it back.
    if (type == EVENT_CLEANUP) return !(g_SuppressErrors && g_ErrorPending);
    if (g_NewRoom == -1) return true;
    switch (type) {
        case EVENT_CREATE:
        case EVENT_DESTROY:
        case EVENT_ALARM:
        case EVENT_OTHER:
        case EVENT_PRECREATE:
            break;
        default:
            return false;
    }
    // The kind is tested again because, under error suppression, a self that is not an instance
    // can get this far. The room is read without a null test: MayDispatchChecked has to rule out a
    // missing room first.
    bool selfPersistent = IsInstance(self) && (self->m_instanceFlags & INSTANCE_PERSISTENT);
    return selfPersistent || g_pCurrentRoom->m_persistent;
}

}  // namespace

bool CEvent::Execute(CInstance* self, CInstance* other) {
    ValueScope<bool> relative(g_ArgumentRelative, false);
    RValue result;
    return Code_ExecuteChecked(self, other, m_pCode, &result, 0);
}

int32_t Event_Depth() {
    return g_depth;
}

namespace {

// Steps 1 to 3: whether a handler may run on self now.
[[gnu::noinline]] bool MayDispatchChecked(const CInstance* self, int32_t type) {
    // Under suppression the report only marks the error and the dispatch goes
    // on, except with no self at all, which no handler can run with.
    if (!IsInstance(self)) {
        Error_Report("%s", kNotAnInstance);
        if (!self) return false;
    }
    if (!g_pCurrentRoom) return false;
    return Passes(self, type);
}

// The usual answer without a call: an instance, in a room, no room change pending.
inline bool MayDispatch(const CInstance* self, int32_t type) {
    // Clean-up is kept off this path because its answer depends on the error flags even when no
    // room change is pending.
    if (IsInstance(self) && g_pCurrentRoom && g_NewRoom == -1 && type != EVENT_CLEANUP) return true;
    return MayDispatchChecked(self, type);
}

}  // namespace

void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number) {
    if (!MayDispatch(self, type)) return;
    RunHandler(self, other, objectIndex, type, number);
}

// Skips MayDispatch, so neither self, the current room nor a pending room change is looked at; the
// depth limit still holds.
void PerformEventDirect(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type,
                        int32_t number) {
    RunHandler(self, other, objectIndex, type, number);
}

void PerformEventSafe(CInstance* instance, CInstance* other, int32_t type, int32_t number) {
    if (!instance) return;
    if (!g_unhandled) return PerformEvent(instance, other, instance->m_objectIndex, type, number);
    try {
        // Unwinding has already restored the depth and event variables when the catch below runs,
        // so the error handler sees the state from before this dispatch.
        PerformEvent(instance, other, instance->m_objectIndex, type, number);
    } catch (...) {
        g_unhandled(std::current_exception());
    }
}

// Takes an event the caller has already looked up and passes the instance as its own other. A null
// event runs nothing, though the dispatch checks are still made.
void PerformFoundEventSafe(CInstance* instance, CEvent* event, int32_t type, int32_t number) {
    if (!instance) return;
    if (!g_unhandled) {
        if (MayDispatch(instance, type)) RunEvent(instance, instance, event, type, number);
        return;
    }
    try {
        if (MayDispatch(instance, type)) RunEvent(instance, instance, event, type, number);
    } catch (...) {
        g_unhandled(std::current_exception());
    }
}

FoundEventRun::FoundEventRun(CEvent* event, int32_t type, int32_t number)
    : m_event(event), m_type(type), m_number(number) {
    if (m_event) m_direct = Code_DirectEntry(m_event->m_pCode);
    m_quick = m_direct && m_type != EVENT_CLEANUP;
    // Tests the depth the run would have once open, matching RunEvent's limit. At the limit, or
    // with no event, the run stays closed and PerformChecked falls back to PerformFoundEventSafe,
    // which reports the depth error for each instance that may dispatch.
    if (m_event && g_depth + 1 <= EVENT_DEPTH_LIMIT) Open();
}

FoundEventRun::~FoundEventRun() {
    if (m_open) Close();
}

// Counts one level of depth for the whole run, however many instances it serves. Needs a non-null
// m_event. Close writes back what is saved here, so nested runs and scopes must end in reverse
// order of opening.
void FoundEventRun::Open() {
    ++g_depth;
    m_savedObject = g_EventObject, m_savedType = g_EventType, m_savedNumber = g_EventNumber;
    m_savedContextObject = g_ErrorContext.eventObject;
    m_savedContextType = g_ErrorContext.eventType;
    m_savedContextNumber = g_ErrorContext.eventNumber;
    m_savedRelative = g_ArgumentRelative;
    g_EventObject = g_ErrorContext.eventObject = m_event->m_owner;
    g_EventType = g_ErrorContext.eventType = m_type;
    g_EventNumber = g_ErrorContext.eventNumber = m_number;
    m_open = true;
}

void FoundEventRun::Close() {
    --g_depth;
    g_EventObject = m_savedObject, g_EventType = m_savedType, g_EventNumber = m_savedNumber;
    g_ErrorContext.eventObject = m_savedContextObject;
    g_ErrorContext.eventType = m_savedContextType;
    g_ErrorContext.eventNumber = m_savedContextNumber;
    g_ArgumentRelative = m_savedRelative;
    m_open = false;
}

void FoundEventRun::PerformChecked(CInstance* instance) {
    if (!m_open) return PerformFoundEventSafe(instance, m_event, m_type, m_number);
    // Asked again for each instance, since a handler earlier in the run may have requested a room
    // change.
    if (!instance || !MayDispatch(instance, m_type)) return;
    try {
        // Reset per instance because Open does not set it, and the previous handler may have left
        // it true.
        g_ArgumentRelative = false;
        RValue result;
        if (m_direct) Code_ExecuteDirect(m_direct, instance, instance, m_event->m_pCode, &result);
        else Code_ExecuteChecked(instance, instance, m_event->m_pCode, &result, 0);
    } catch (...) {
        HandOn();
    }
}

void FoundEventRun::HandOn() {
    // The bare throw passes on the exception being handled, so this may only be called from inside
    // a catch block. The run is then still open, and its destructor closes it.
    if (!g_unhandled) throw;
    // The handler of the error sees what a plain dispatch leaves once its
    // scopes are gone; the run goes on afterwards as it was.
    Close();
    // Reopening from a destructor keeps the run open even if the error handler throws. Open saves
    // the globals afresh, so what the error handler changed in them is what the final Close
    // restores.
    struct Reopen {
        FoundEventRun* run;
        ~Reopen() { run->Open(); }
    } reopen{this};
    g_unhandled(std::current_exception());
}

void PerformEventAll(int32_t type, int32_t number) {
    if (g_NewRoom != -1 || !g_pCurrentRoom) return;
    for (CInstance* instance = g_pCurrentRoom->m_pFirstActive; instance;) {
        // Read before the event runs, as a handler may change the instance's links. The flags are
        // tested at each instance's turn, so one destroyed by an earlier handler is passed over. A
        // room change requested midway does not end the loop, but PerformEvent then filters the
        // remaining dispatches.
        CInstance* next = instance->m_pNext;
        if (!(instance->m_instanceFlags &
              (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_AWAITING_MANAGED_DESTROY)))
            PerformEvent(instance, instance, instance->m_objectIndex, type, number);
        instance = next;
    }
}

// Returns the previous handler so that a caller can put it back; passing null turns catching off.
EventErrorHandler Event_SetUnhandledHandler(EventErrorHandler handler) {
    return std::exchange(g_unhandled, handler);
}

TimelineMomentLookup Event_SetTimelineLookup(TimelineMomentLookup lookup) {
    return std::exchange(g_timelineLookup, lookup);
}

TimelineCountLookup Event_SetTimelineCountLookup(TimelineCountLookup lookup) {
    return std::exchange(g_timelineCount, lookup);
}

int32_t Timeline_MomentCount(int32_t timeline) {
    return g_timelineCount ? g_timelineCount(timeline) : -1;
}

TimelineMomentInfo Timeline_Moment(int32_t timeline, int32_t moment) {
    return g_timelineLookup ? g_timelineLookup(timeline, moment) : TimelineMomentInfo{};
}

void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment) {
    if (g_NewRoom != -1 || !g_timelineLookup) return;
    TimelineMomentInfo info = g_timelineLookup(timeline, moment);
    // An entry of 0 means nothing to run. Script 0 is still distinct from it, being stored as 1.
    if (!info.exists || info.entry == 0) return;
    EventVariablesScope variables(timeline, EVENT_TYPE_TIMELINE, info.time);
    // The low bit tells the two kinds of entry apart. An odd entry holds a script index in its
    // upper bits: 13 is script 6. An even one is a CEvent pointer, whose alignment keeps that bit
    // clear.
    if (info.entry & 1) {
        RValue result;
        Script_Perform(int(info.entry >> 1), self, other, 0, &result, nullptr);
    } else {
        reinterpret_cast<CEvent*>(info.entry)->Execute(self, other);
    }
}
