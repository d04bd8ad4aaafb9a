/*
 * Lets scripts read the state of the running event. Each getter fetches its dispatch global at the
 * moment it is called, so nothing is cached here, and EventVariables_Bind registers the table that
 * pairs names with getters.
 */
#include "runtime/world/event_variables.h"

#include "runtime/script/builtin_results.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/world/event_dispatch.h"

namespace {

constexpr auto Number = BuiltinResult_Number;

bool GV_EventType(CInstance*, int, RValue* result) { return Number(result, g_EventType); }
bool GV_EventNumber(CInstance*, int, RValue* result) { return Number(result, g_EventNumber); }
bool GV_EventObject(CInstance*, int, RValue* result) { return Number(result, g_EventObject); }
// The global is used as a truth value, so it becomes exactly 1 or 0.
bool GV_ArgumentRelative(CInstance*, int, RValue* result) { return Number(result, g_ArgumentRelative ? 1 : 0); }

const BuiltinVariableBinding kEventVariables[] = {
    {"argument_relative", GV_ArgumentRelative, nullptr},
    {"event_type", GV_EventType, nullptr},
    {"event_number", GV_EventNumber, nullptr},
    {"event_object", GV_EventObject, nullptr},
};

}  // namespace

void EventVariables_Bind() {
    Variable_BuiltIn_Bind(kEventVariables);
}
