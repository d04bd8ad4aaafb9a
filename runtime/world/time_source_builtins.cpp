// The time_source_ builtins, call_later, call_cancel and the tempo conversions.
// An id that names no source is a console message, not a script error.
#include <cmath>
#include <limits>

#include "runtime/core/array.h"
#include "runtime/core/value.h"
#include "runtime/core/error_report.h"
#include "runtime/world/time_source.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"

namespace {

// TimeSource_Find does not search the call-later tree, so an id from call_later is reported here
// as not existing.
CTimeSource* FindOrSay(int32_t id) {
    CTimeSource* source = TimeSource_Find(id);
    if (!source) Debug_Printf("Error: Index %d does not correspond to an existing time source\n", id);
    return source;
}

// Relies on the order of TimeSourceType: the roots are 0 or 1, and the kinds that scripts create
// are 2 and 3.
bool IsUser(const CTimeSource* source) {
    return source->Type() >= TIME_SOURCE_CONFIGURABLE;
}
// Leaves out the plain roots, which have no state member, so a true result makes the cast to
// CStatefulTimeSource valid.
bool IsStatefulKind(const CTimeSource* source) {
    return source->Type() == TIME_SOURCE_STATEFUL || source->Type() == TIME_SOURCE_CONFIGURABLE;
}
// An unchecked downcast: call it after IsUser has returned true.
CConfigurableTimeSource* User(CTimeSource* source) {
    return static_cast<CConfigurableTimeSource*>(source);
}

// The source as a user source, or null after saying that a built-in one
// cannot be changed so ("destroy", "stop", "reset").
CConfigurableTimeSource* UserOrSay(CTimeSource* source, const char* doing) {
    if (IsUser(source)) return User(source);
    Debug_Printf("Error: Cannot %s a built-in time source\n", doing);
    return nullptr;
}

// The source of argument 0 when its state can change; else null after saying why.
CStatefulTimeSource* StatefulArgOrSay(int argc, RValue* args) {
    CTimeSource* source = FindOrSay(BuiltinArgs{argc, args}.Int32(0));
    if (!source) return nullptr;
    if (!IsStatefulKind(source)) {
        Debug_Printf("Error: Cannot change the state of a stateless built-in time source\n");
        return nullptr;
    }
    return static_cast<CStatefulTimeSource*>(source);
}

// The user source of argument 0, or null after saying why there is none.
CConfigurableTimeSource* UserArgOrSay(int argc, RValue* args, const char* doing) {
    CTimeSource* source = FindOrSay(BuiltinArgs{argc, args}.Int32(0));
    return source ? UserOrSay(source, doing) : nullptr;
}

// Removes a source at once, or marks it when it (or, recursively, its
// subtree) is running a callback.
void DestroySource(CTimeSource* source, bool recursive) {
    // Without recursive the source's own flag is enough, because F_Destroy refuses a source that
    // has children. With it, one running callback anywhere below means the whole subtree is marked
    // and nothing is deleted yet.
    bool executing =
        recursive ? source->FindExecuting() != nullptr : IsUser(source) && User(source)->m_executing;
    if (executing) {
        source->Destroy(recursive);
        return;
    }
    // A root is its own parent, so here it is passed to its own RemoveChild, which empties it and
    // leaves the root in place.
    source->GetParent()->RemoveChild(source);
}

// The settings shared by create and reconfigure: (period, units, callback
// [, arguments [, repetitions [, expiry]]]) from position first.
struct Settings {
    // callback and args point into the builtin's argument array, so a Settings must not outlive
    // the call.
    double period;
    int32_t units;
    RValue* callback;
    RValue* args;
    int64_t repetitions;
    int32_t expiry;
};
// The caller must have checked that the callback at first + 2 exists. With first 1 and argc 4
// there are no callback arguments, and repetitions and expiry both default to 1.
Settings ReadSettings(int argc, RValue* args, int first) {
    BuiltinArgs a{argc, args};
    Settings s;
    s.period = a.Real(first);
    s.units = a.Int32(first + 1);
    s.callback = &args[first + 2];
    s.args = argc > first + 3 ? &args[first + 3] : nullptr;
    s.repetitions = a.Int64Or(first + 4, 1);
    s.expiry = a.Int32Or(first + 5, 1);
    return s;
}

BUILTIN_ROUTINE(F_Create) {
    // Set before the checks, so every early return hands the script -1.
    result = -1.0;
    if (argc < 4 || argc > 7) {
        Error_Report("time_source_create: 4-7 arguments are required");
        return;
    }
    CTimeSource* parent = FindOrSay(BuiltinArgs{argc, args}.Int32(0));
    if (!parent) return;
    Settings s = ReadSettings(argc, args, 1);
    CConfigurableTimeSource* made =
        parent->CreateChild(s.period, s.units, *s.callback, s.args, s.repetitions, s.expiry);
    if (!made) {
        Debug_Printf("Error: Failed to create the time source\n");
        return;
    }
    result = double(made->Id());
}

BUILTIN_ROUTINE(F_Destroy) {
    BuiltinArgs a{argc, args};
    CTimeSource* source = FindOrSay(a.Int32(0));
    if (!source) return;
    bool recursive = a.BoolOr(1, false);
    // Without recursive, built-in sources and sources with children are refused. A child that is
    // marked but not yet swept still counts as a child. With recursive, a built-in source is
    // accepted and loses its subtree.
    if (!recursive) {
        if (!UserOrSay(source, "destroy")) return;
        if (!source->Children().empty()) {
            Debug_Printf(
                "Error: Cannot destroy the time source (index %d) until its children have been destroyed\n",
                source->Id());
            return;
        }
    }
    DestroySource(source, recursive);
}

BUILTIN_ROUTINE(F_Start) {
    // Start is virtual: a finished user source gets its repetitions back, while the game source
    // just sets its tree active.
    if (CStatefulTimeSource* source = StatefulArgOrSay(argc, args)) source->Start();
}

BUILTIN_ROUTINE(F_Stop) {
    if (CConfigurableTimeSource* source = UserArgOrSay(argc, args, "stop")) source->Stop();
}

template <bool pause>
BUILTIN_ROUTINE(F_PauseResume) {
    CStatefulTimeSource* source = StatefulArgOrSay(argc, args);
    if (!source) return;
    if (pause)
        source->Pause();
    else
        source->Resume();
}

BUILTIN_ROUTINE(F_Reset) {
    if (CConfigurableTimeSource* source = UserArgOrSay(argc, args, "reset")) source->Reset();
}

BUILTIN_ROUTINE(F_Reconfigure) {
    // Checked before ReadSettings, which takes the address of args[3] without looking at argc.
    if (argc < 4 || argc > 7) {
        Error_Report("time_source_reconfigure: 4-7 arguments are required");
        return;
    }
    CConfigurableTimeSource* source = UserArgOrSay(argc, args, "reset");
    if (!source) return;
    Settings s = ReadSettings(argc, args, 1);
    // On success the source is back in state 0, so the script has to start it again.
    source->Configure(s.period, s.units, *s.callback, s.args, s.repetitions, s.expiry);
}

// The getters of user sources: undefined for the others.
template <double (*read)(CConfigurableTimeSource*)>
BUILTIN_ROUTINE(F_UserGetter) {
    CTimeSource* source = FindOrSay(BuiltinArgs{argc, args}.Int32(0));
    if (!source || !IsUser(source)) return result.SetUndefined();
    result = read(User(source));
}

double PeriodOf(CConfigurableTimeSource* s) {
    return s->PeriodValue();
}
// The count goes up before the callback runs, so the first callback already reads 1.
double CompletedOf(CConfigurableTimeSource* s) {
    return double(s->m_repetitionsCompleted);
}
// -1 for a source that repeats forever, 0 once it has finished.
double RemainingOf(CConfigurableTimeSource* s) {
    return double(s->m_repetitionsRemaining);
}
double UnitsOf(CConfigurableTimeSource* s) {
    return double(s->m_units);
}
double TimeLeftOf(CConfigurableTimeSource* s) {
    return s->TimeRemaining();
}
// A source directly under a root gives that root's id, such as 1 for the game source.
double ParentOf(CConfigurableTimeSource* s) {
    return double(s->GetParent()->Id());
}

// The global source is stateless and gives undefined; the game source has a state to report.
BUILTIN_ROUTINE(F_GetState) {
    CTimeSource* source = FindOrSay(BuiltinArgs{argc, args}.Int32(0));
    if (!source || !IsStatefulKind(source)) return result.SetUndefined();
    result = double(static_cast<CStatefulTimeSource*>(source)->State());
}

// Lists direct children in the order they were created, grandchildren not included. Children
// marked for destruction stay in the list until a sweep removes them.
BUILTIN_ROUTINE(F_GetChildren) {
    CTimeSource* source = FindOrSay(BuiltinArgs{argc, args}.Int32(0));
    if (!source) return;
    RValue list;
    list.pArray = Array_New();
    list.flags = 0;
    list.kind = VALUE_ARRAY;
    int i = 0;
    for (const CConfigurableTimeSource* child : source->Children()) {
        RValue id{double(child->Id())};
        RValue_SetArrayElement(&list, &id, nullptr, i++);
    }
    result = list;
}

// Asks TimeSource_Find directly, so a missing id gives false without a console message.
BUILTIN_ROUTINE(F_Exists) {
    result = TimeSource_Find(BuiltinArgs{argc, args}.Int32(0)) != nullptr;
}

// 60 / x is its own inverse, so one routine serves both conversions: 120 beats per minute gives
// 0.5 seconds, and 0.5 gives 120. Zero, negative and NaN inputs give infinity.
BUILTIN_ROUTINE(F_Tempo) {
    double x = BuiltinArgs{argc, args}.Real(0);
    result = x > 0 ? 60.0 / x : std::numeric_limits<double>::infinity();
}

BUILTIN_ROUTINE(F_CallLater) {
    result = -1.0;
    BuiltinArgs a{argc, args};
    if (argc < 3) {
        // Its registration takes any count; with fewer than three there is no callback.
        Error_Report("call_later: 3 or 4 arguments are required");
        return;
    }
    // The source is active on return, and runs once unless the fourth argument asks for a loop.
    CConfigurableTimeSource* made = TimeSource_CallLaterRoot()->CreateSelfDestructingChild(
        a.Real(0), a.Int32(1), args[2], a.BoolOr(3, false));
    if (!made) {
        Debug_Printf("Error: Failed to create the time source\n");
        return;
    }
    result = double(made->Id());
}

BUILTIN_ROUTINE(F_CallCancel) {
    int32_t id = BuiltinArgs{argc, args}.Int32(0);
    // Searches the call-later tree directly, since TimeSource_Find leaves it out. The root's own
    // id 2 matches as well, and UserOrSay then refuses it. A call that has finished and been swept
    // is reported as not existing.
    CTimeSource* source = TimeSource_CallLaterRoot()->FindById(id);
    if (!source) {
        Debug_Printf("Error: Index %d does not correspond to an existing time source\n", id);
        return;
    }
    if (!UserOrSay(source, "destroy")) return;
    // Cancelling from inside the source's own callback marks it, and the sweep removes it
    // afterwards.
    DestroySource(source, false);
}

}  // namespace

// Builtins registered with -1 take any number of arguments, so those routines have to deal with
// the count themselves.
void TimeSource_RegisterBuiltins() {
    Code_Function_Add("time_source_create", F_Create, -1, 1);
    Code_Function_Add("time_source_destroy", F_Destroy, -1, 1);
    Code_Function_Add("time_source_start", F_Start, 1, 1);
    Code_Function_Add("time_source_stop", F_Stop, 1, 1);
    Code_Function_Add("time_source_pause", F_PauseResume<true>, 1, 1);
    Code_Function_Add("time_source_resume", F_PauseResume<false>, 1, 1);
    Code_Function_Add("time_source_reset", F_Reset, 1, 1);
    Code_Function_Add("time_source_reconfigure", F_Reconfigure, -1, 1);
    Code_Function_Add("time_source_get_period", F_UserGetter<PeriodOf>, 1, 1);
    Code_Function_Add("time_source_get_reps_completed", F_UserGetter<CompletedOf>, 1, 1);
    Code_Function_Add("time_source_get_reps_remaining", F_UserGetter<RemainingOf>, 1, 1);
    Code_Function_Add("time_source_get_units", F_UserGetter<UnitsOf>, 1, 1);
    Code_Function_Add("time_source_get_time_remaining", F_UserGetter<TimeLeftOf>, 1, 1);
    Code_Function_Add("time_source_get_state", F_GetState, 1, 1);
    Code_Function_Add("time_source_get_parent", F_UserGetter<ParentOf>, 1, 1);
    Code_Function_Add("time_source_get_children", F_GetChildren, 1, 1);
    Code_Function_Add("time_source_exists", F_Exists, 1, 1);
    Code_Function_Add("time_seconds_to_bpm", F_Tempo, 1, 1);
    Code_Function_Add("time_bpm_to_seconds", F_Tempo, 1, 1);
    Code_Function_Add("call_later", F_CallLater, -1, 1);
    Code_Function_Add("call_cancel", F_CallCancel, 1, 1);
}
