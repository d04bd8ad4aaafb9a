/*
 * Implements the script functions that run events, read and set alarms, and change the game speed.
 * Each routine reads its arguments by position and passes the work to the event dispatcher, the
 * instance, the async queue or g_GameClock, so nothing is stored here. EventBuiltins_Register must
 * run before scripts can find them by name.
 */
#include "runtime/host/event_builtins.h"

#include "runtime/core/chash.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/host/run_tick.h"
#include "runtime/io/async_request.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/game_object.h"

namespace {

// Valid alarm indexes are 0 to 11.
constexpr int32_t kAlarmCount = 12;
constexpr int32_t kEventOther = 7;
constexpr int32_t kUserEventBase = 10;

// Starts from g_EventObject, the object whose handler is running, and not from the instance's own
// object. If C inherits from B and B from A, a call while g_EventObject is B goes on to A, even
// for an instance of C.
BUILTIN_ROUTINE(F_EventInherited) {
    if (!Object_Exists(g_EventObject)) {
        Error_ReportText("Attempt to dispatch event on non-instance object");
        return;
    }
    CObject* object = Object_FindByIndex(g_EventObject);
    int32_t parent = object ? object->m_parentIndex : -1;
    // An object without a parent has nothing to inherit.
    if (parent < 0 || !self) return;
    PerformEvent(self, other, parent, g_EventType, g_EventNumber);
}

BUILTIN_ROUTINE(F_EventPerform) {
    Fast_EventPerform(self, other, QVGetInt32(args, 0), QVGetInt32(args, 1));
}

BUILTIN_ROUTINE(F_EventPerformObject) {
    int32_t object = QVGetInt32(args, 0);
    int32_t type = QVGetInt32(args, 1);
    int32_t number = QVGetInt32(args, 2);
    if (self) PerformEvent(self, other, object, type, number);
}

// User events sit in the "other" events from number 10: event_user(0) performs number 10 and
// event_user(15) number 25.
BUILTIN_ROUTINE(F_EventUser) {
    Fast_EventPerform(self, other, kEventOther, QVGetInt32(args, 0) + kUserEventBase);
}

BUILTIN_ROUTINE(F_EventPerformAsync) {
    int32_t type = QVGetInt32(args, 0);
    int32_t map = QVGetRef(args, 1, REFTYPE_DS_MAP, false);
    Async_PostEvent(map, type);
}

BUILTIN_ROUTINE(F_AlarmGet) {
    // Set first, so a missing instance or an index out of range answers -1.
    result = -1.0;
    if (!Builtin_RequireInstance(self)) return;
    int32_t n = QVGetInt32(args, 0);
    if (n >= 0 && n < kAlarmCount) result = (double)self->GetAlarm(n);
}

BUILTIN_ROUTINE(F_AlarmSet) {
    if (!Builtin_RequireInstance(self)) return;
    int32_t n = QVGetInt32(args, 0);
    int32_t steps = QVGetInt32(args, 1);
    // An index out of range is ignored without an error.
    if (n >= 0 && n < kAlarmCount) self->SetAlarm(n, steps);
}

BUILTIN_ROUTINE(F_GameGetSpeed) {
    double rate = g_GameClock.fps;
    // Tested before the division below; written this way, the condition also catches NaN.
    if (!(rate > 0)) {
        result = 0.0;
        return;
    }
    // Type 0 gives frames per second, any other type microseconds per frame: at 50 frames these
    // are 50 and 20000.
    result = QVGetInt32(args, 0) == 0 ? g_GameClock.GetFPS() : 1000000.0 / g_GameClock.GetFPS();
}

BUILTIN_ROUTINE(F_GameSetSpeed) {
    double value = QVGetReal(args, 0);
    int32_t type = QVGetInt32(args, 1);
    if (value < 0) {
        Error_ReportText("game_set_speed() - game time can't run backwards");
        return;
    }
    // Zero is handled before the type is looked at, as type 1 would divide by it. For type 1 a
    // value of 20000 microseconds sets 50 frames per second; with other types a positive value
    // changes nothing.
    if (value == 0) {
        g_GameClock.SetFPS(0);
    } else if (type == 0) {
        g_GameClock.SetFPS(value);
    } else if (type == 1) {
        g_GameClock.SetFPS(1000000.0 / value);
    }
}

}  // namespace

// Shared by event_perform and event_user, and callable from outside this file.
void Fast_EventPerform(CInstance* self, CInstance* other, int32_t type, int32_t number) {
    PerformEventSafe(self, other, type, number);
}

void EventBuiltins_Register() {
    Code_Function_Add("event_inherited", F_EventInherited, 0, 0);
    Code_Function_Add("event_perform", F_EventPerform, 2, 0);
    Code_Function_Add("event_perform_object", F_EventPerformObject, 3, 0);
    Code_Function_Add("event_user", F_EventUser, 1, 0);
    Code_Function_Add("event_perform_async", F_EventPerformAsync, 2, 0);
    Code_Function_Add("alarm_get", F_AlarmGet, 1, 0);
    Code_Function_Add("alarm_set", F_AlarmSet, 2, 0);
    Code_Function_Add("game_get_speed", F_GameGetSpeed, 2, 0);
    Code_Function_Add("game_set_speed", F_GameSetSpeed, 2, 0);
}
