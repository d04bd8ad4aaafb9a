// The timeline builtins: timelines made, filled with scripts and queried by
// scripts. A moment's script is taken as a function id.
#include "runtime/assets/timeline_builtins.h"

#include "runtime/assets/timeline_table.h"
#include "runtime/core/error_report.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console_log.h"
#include "runtime/script/script.h"

namespace {

// Passes the current table size as the limit for the index. Deleted slots still count towards it,
// so an index that comes back may name an empty slot, and callers go on to TimeLine_Get or
// TimeLine_Exists.
int32_t TimelineIndex(RValue* args, int position, bool quiet = false) {
    return QVGetRefIndex(args, position, REFTYPE_TIMELINE, TimeLine_Count(), nullptr, quiet);
}
CTimeLine* TimelineArgument(RValue* args, int position) {
    return TimeLine_Get(TimelineIndex(args, position));
}

// A function value gives the script it wraps (100000 + its index); any other
// value is read as an id.
int32_t FunctionIdArgument(RValue* args, int position) {
    const RValue& value = args[position];
    if (value.Kind() == VALUE_STRUCT && value.pObj && value.pObj->m_kind == OBJECT_KIND_SCRIPTREF) {
        auto* function = static_cast<CScriptRef*>(value.pObj);
        // Finds the script record for the compiled function, then walks the script table for its
        // position, as the id is built from that position: a script at index 7 gives 100007. A
        // function with no compiled code, or one not in the table, falls through to -1.
        if (function->m_compiled)
            if (CScript* script = Script_FindByFunction(function->m_compiled))
                for (int i = 0; i < Script_Count(); ++i)
                    if (Script_GetByIndex(i) == script) return FUNCTION_ID_SCRIPT_BASE + i;
        return -1;
    }
    return QVGetRef(args, position, REFTYPE_SCRIPT, true);
}

BUILTIN_ROUTINE(F_TimelineExists) {
    // Read quietly, since asking about a timeline that is not there is a normal question here and
    // should not raise an error. TimelineGetName does the same and then answers "<undefined>".
    result = TimeLine_Exists(TimelineIndex(args, 0, true)) ? 1.0 : 0.0;
}
BUILTIN_ROUTINE(F_TimelineGetName) {
    RValue_SetString(&result, TimeLine_GetName(TimelineIndex(args, 0, true)));
}
BUILTIN_ROUTINE(F_TimelineAdd) {
    int32_t index = TimeLine_Create();
    // The old value is released before v64 is written; afterwards its pointer would be overwritten
    // and could no longer be released.
    result.ReleaseIfHeap();
    // A reference holds its type in the upper 32 bits and the index in the lower 32. Index 3 gives
    // a low word of 3. The casts to unsigned keep a sign bit from spreading into the other half.
    result.v64 = int64_t((uint64_t(uint32_t(REFTYPE_TIMELINE)) << 32) | uint32_t(index));
    result.flags = 0;
    result.kind = VALUE_REF;
}
BUILTIN_ROUTINE(F_TimelineDelete) {
    result = 0.0;
    int32_t index = TimelineIndex(args, 0);
    if (!TimeLine_Exists(index)) {
        Error_Report("Trying to delete non-existing timeline.");
        return;
    }
    result = TimeLine_Delete(index) ? 1.0 : 0.0;
}
BUILTIN_ROUTINE(F_TimelineMomentClear) {
    CTimeLine* timeline = TimelineArgument(args, 0);
    int32_t step = QVGetInt32(args, 1);
    // The step is read before the timeline is tested, so both arguments are converted even when
    // the timeline is missing.
    if (timeline) timeline->ClearMoment(step);
}
BUILTIN_ROUTINE(F_TimelineClear) {
    if (CTimeLine* timeline = TimelineArgument(args, 0)) timeline->Clear();
}
BUILTIN_ROUTINE(F_TimelineMomentAdd) {
    Log_Debug("timeline_moment_add :: deprecated function\n");
}
BUILTIN_ROUTINE(F_TimelineMomentAddScript) {
    CTimeLine* timeline = TimelineArgument(args, 0);
    int32_t step = QVGetInt32(args, 1);
    int32_t script = FunctionIdArgument(args, 2);
    if (!timeline) return;
    // The branch is needed because AddMomentScript ignores a step that already has a moment and
    // SetMomentScript ignores one that has none. Together they let a second call for the same step
    // replace the script.
    if (timeline->FindMoment(step) < 0)
        timeline->AddMomentScript(step, script);
    else
        timeline->SetMomentScript(step, script);
}
BUILTIN_ROUTINE(F_TimelineSize) {
    const CTimeLine* timeline = TimelineArgument(args, 0);
    result = double(timeline ? timeline->GetMomentCount() : -1);
}
BUILTIN_ROUTINE(F_TimelineMaxMoment) {
    const CTimeLine* timeline = TimelineArgument(args, 0);
    // Steps ascend, so the last moment has the largest one. An empty timeline asks for index -1
    // and gets 0, while a missing timeline gives -1.
    result = double(timeline ? timeline->GetMomentTime(timeline->GetMomentCount() - 1) : -1);
}

struct TimelineBuiltin {
    const char* name;
    TRoutine routine;
    int32_t argc;
};

const TimelineBuiltin kTimelineBuiltins[] = {
    {"timeline_exists", F_TimelineExists, 1},
    {"timeline_get_name", F_TimelineGetName, 1},
    {"timeline_add", F_TimelineAdd, 0},
    {"timeline_delete", F_TimelineDelete, 1},
    {"timeline_moment_clear", F_TimelineMomentClear, 2},
    {"timeline_clear", F_TimelineClear, 1},
    {"timeline_moment_add", F_TimelineMomentAdd, 3},
    {"timeline_moment_add_script", F_TimelineMomentAddScript, 3},
    {"timeline_size", F_TimelineSize, 1},
    {"timeline_max_moment", F_TimelineMaxMoment, 1},
};

}  // namespace

void TimelineBuiltins_Register() {
    for (const TimelineBuiltin& b : kTimelineBuiltins) Code_Function_Add(b.name, b.routine, b.argc, 0);
}
