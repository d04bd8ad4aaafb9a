// Event dispatch: every event that reaches an instance runs here. The handler
// comes from the event map of an object (one lookup, inheritance was resolved
// at load); while it runs, event_object names the object that defined it (so
// event_inherited climbs from there), event_type and event_number name the
// event. Nesting is limited to 32 dispatches; the 33rd is reported.
//
// Everything a dispatch changes (depth, the three event variables, the
// argument_relative flag) is restored by a scope object, so it is undone
// also when a runtime error unwinds through the handler.
#pragma once

#include <cstdint>
#include <exception>

class CEvent;
class CInstance;

// Where the running code is, for error texts (the host's error reporter reads it). While the event dispatcher runs
// an event, a time line moment or room creation code (event_type is not -1),
// its event_type, event_number and event_object take the place of the first
// three fields here. The shader compiler sets type -1 and the shader fields
// before it reports; that context wins over the dispatcher's.
struct ErrorContext {
    int32_t eventType = 0;     // -2 room creation code, -1 shader, 100000 a time line
    int32_t eventNumber = 0;   // for a time line: the time step
    int32_t eventObject = -1;  // the object index (a time line's index for a time line)
    int32_t actionIndex = 0;   // event_action
    const char* shaderName = nullptr;
    uint8_t shaderStage = 0;  // 0 vertex, otherwise fragment
};
extern ErrorContext g_ErrorContext;

// The running event (script variables event_object, event_type, event_number).
extern int32_t g_EventObject;
extern int32_t g_EventType;
extern int32_t g_EventNumber;
// The builtin variable argument_relative, cleared while a handler runs.
extern bool g_ArgumentRelative;

constexpr int32_t EVENT_DEPTH_LIMIT = 32;
// Event type while a timeline moment runs, and while room creation code runs.
constexpr int32_t EVENT_TYPE_TIMELINE = 100000;
constexpr int32_t EVENT_TYPE_ROOM_CREATION = -2;

int32_t Event_Depth();

// Runs the handler of (type, number) from the object's map with self and
// other, after the instance-kind, room and room-change checks.
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);
// PerformEvent with the instance's own object; an error escaping the handler
// goes to the unhandled-error handler. A null instance does nothing.
void PerformEventSafe(CInstance* instance, CInstance* other, int32_t type, int32_t number);
// PerformEventSafe, self and other the instance, with the handler already
// looked up in the map of the instance's own object (null: it has none). A
// walk raising one event on many instances of an object looks it up once.
void PerformFoundEventSafe(CInstance* instance, CEvent* event, int32_t type, int32_t number);
// PerformEvent on every active instance of the current room (self and other
// both the instance), skipping destroyed, deactivated and managed-destruction ones.
void PerformEventAll(int32_t type, int32_t number);
// PerformEvent without the instance-kind, room and room-change checks.
void PerformEventDirect(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);

// Receives an exception that escapes a handler run by PerformEventSafe; it
// rethrows what it does not handle itself. The runtime's exception layer
// installs the handler that shows the error and ends the game. Null (the
// default): the exception leaves PerformEventSafe. Returns the previous one.
using EventErrorHandler = void (*)(std::exception_ptr error);
EventErrorHandler Event_SetUnhandledHandler(EventErrorHandler handler);

// Timelines, as far as dispatch needs them: a moment's entry is a CEvent
// pointer, or (script index << 1) | 1 for a script; 0 for none.
struct TimelineMomentInfo {
    bool exists = false;
    uintptr_t entry = 0;
    int32_t time = 0;
};
using TimelineMomentLookup = TimelineMomentInfo (*)(int32_t timeline, int32_t moment);
// The timelines subsystem answers moment lookups; until it does, no timeline exists.
TimelineMomentLookup Event_SetTimelineLookup(TimelineMomentLookup lookup);
// The number of moments of a timeline (moments are in ascending time), -1
// when no timeline has that index. Until the timelines subsystem answers, -1.
using TimelineCountLookup = int32_t (*)(int32_t timeline);
TimelineCountLookup Event_SetTimelineCountLookup(TimelineCountLookup lookup);
int32_t Timeline_MomentCount(int32_t timeline);
TimelineMomentInfo Timeline_Moment(int32_t timeline, int32_t moment);
// Runs one moment of a timeline with event_type 100000, event_object the
// timeline and event_number the moment's time. Not counted in the depth.
void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);
