// The path builtins: scripts make, edit and read paths, and instances start
// and end following them. Path arguments are references of the path type
// checked against the table's slots: an index outside it raises the
// invalid-reference error, while an empty slot passes and reads as a missing
// path (each getter then answers its "missing" value).
#include <cstdint>

#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/instance_services.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_results.h"
#include "runtime/world/path.h"
#include "runtime/world/path_table.h"

namespace {

// Binds script function names to the path table and to CPath. PathIndexArg gives a range-checked
// index to routines that work on the table's slots, and PathArg goes on to the path itself, null
// for an empty slot, which its callers test before use. Answers go out through result; the setters
// and point edits leave it unwritten. Starting and ending a path act on self instead, through
// Path_StartInstance, while the stepping is handed over as a function pointer by Paths_Install.
int32_t PathIndexArg(RValue* args, int position) {
    return QVGetRefIndex(args, position, REFTYPE_PATH, Path_Count(), nullptr, false);
}

CPath* PathArg(RValue* args, int position) {
    return Path_GetByIndex(PathIndexArg(args, position));
}

// Takes the plain reference rather than PathIndexArg, because an index outside the table is a fair
// question here and Path_Exists answers it with false.
BUILTIN_ROUTINE(F_PathExists) {
    BuiltinResult_Number(&result, Path_Exists(QVGetRef(args, 0, REFTYPE_PATH, true)) ? 1 : 0);
}

// Also skips the table's range check: Path_GetName has its own text for an index without a path.
BUILTIN_ROUTINE(F_PathGetName) {
    RValue_SetString(&result, Path_GetName(QVGetRef(args, 0, REFTYPE_PATH, true)));
}

BUILTIN_ROUTINE(F_PathGetLength) {
    CPath* path = PathArg(args, 0);
    BuiltinResult_Number(&result, path ? double(path->Length()) : -1.0);
}

BUILTIN_ROUTINE(F_PathGetKind) {
    CPath* path = PathArg(args, 0);
    BuiltinResult_Number(&result, path ? path->Kind() : -1);
}

// A missing path reads as 0, the same as an open one, so a script that must tell them apart has to
// ask path_exists.
BUILTIN_ROUTINE(F_PathGetClosed) {
    CPath* path = PathArg(args, 0);
    BuiltinResult_Number(&result, path && path->Closed() ? 1 : 0);
}

BUILTIN_ROUTINE(F_PathGetPrecision) {
    CPath* path = PathArg(args, 0);
    BuiltinResult_Number(&result, path ? path->Precision() : -1);
}

BUILTIN_ROUTINE(F_PathGetNumber) {
    CPath* path = PathArg(args, 0);
    BuiltinResult_Number(&result, path ? path->PointCount() : -1);
}

// Control point n's x, y or speed.
template <float PathPoint::*Field>
BUILTIN_ROUTINE(F_PathGetPointField) {
    CPath* path = PathArg(args, 0);
    int32_t n = QVGetInt32(args, 1);
    BuiltinResult_Number(&result, path ? double(path->GetPoint(n).*Field) : -1.0);
}

// x, y or speed at a position along the path.
template <float PathPoint::*Field>
BUILTIN_ROUTINE(F_PathGetAt) {
    CPath* path = PathArg(args, 0);
    float position = QVGetFloat(args, 1);
    BuiltinResult_Number(&result, path ? double(path->GetPosition(position).*Field) : -1.0);
}

// As in the other setters, the value is read only when the path exists, and CPath brings it into
// range.
BUILTIN_ROUTINE(F_PathSetKind) {
    if (CPath* path = PathArg(args, 0)) path->SetKind(QVGetInt32(args, 1));
}

BUILTIN_ROUTINE(F_PathSetClosed) {
    if (CPath* path = PathArg(args, 0)) path->SetClosed(QVGetBool(args, 1));
}

BUILTIN_ROUTINE(F_PathSetPrecision) {
    if (CPath* path = PathArg(args, 0)) path->SetPrecision(QVGetInt32(args, 1));
}

BUILTIN_ROUTINE(F_PathAdd) {
    BuiltinResult_Number(&result, Path_Add());
}

BUILTIN_ROUTINE(F_PathDuplicate) {
    // An empty slot gets past PathIndexArg, so the -1 from Path_Duplicate is what catches it.
    int32_t copy = Path_Duplicate(PathIndexArg(args, 0));
    if (copy < 0) {
        BuiltinResult_Number(&result, 0);
        Error_Report("Trying to duplicate non-existing path.");
        return;
    }
    BuiltinResult_Number(&result, copy);
}

// The target may be an empty slot, since Path_Assign makes a path there; the source must exist.
// Giving the same path twice brings two reports, one from Path_Assign and then this one.
BUILTIN_ROUTINE(F_PathAssign) {
    int32_t target = PathIndexArg(args, 0);
    int32_t source = PathIndexArg(args, 1);
    if (!Path_Assign(target, source)) Error_Report("Error assigning a path.");
}

BUILTIN_ROUTINE(F_PathAppend) {
    CPath* target = PathArg(args, 0);
    CPath* source = PathArg(args, 1);
    // The target is tested first, so when both are missing only this report is made. Target and
    // source may be the same path, because Append copies the points before it grows the list.
    if (!target) return Error_Report("Appending to non-existing path.");
    if (!source) return Error_Report("Appending a non-existing path.");
    target->Append(source);
}

BUILTIN_ROUTINE(F_PathDelete) {
    if (Path_Delete(PathIndexArg(args, 0))) {
        BuiltinResult_Number(&result, 1);
        return;
    }
    BuiltinResult_Number(&result, 0);
    Error_Report("Trying to delete non-existing path.");
}

// The index returned by AddPoint is dropped; a script can work it out as path_get_number minus 1.
BUILTIN_ROUTINE(F_PathAddPoint) {
    if (CPath* path = PathArg(args, 0)) path->AddPoint(QVGetFloat(args, 1), QVGetFloat(args, 2), QVGetFloat(args, 3));
}

// An index equal to the point count appends; one beyond it, or below zero, changes nothing and is
// not reported.
BUILTIN_ROUTINE(F_PathInsertPoint) {
    if (CPath* path = PathArg(args, 0))
        path->InsertPoint(QVGetInt32(args, 1), QVGetFloat(args, 2), QVGetFloat(args, 3), QVGetFloat(args, 4));
}

BUILTIN_ROUTINE(F_PathChangePoint) {
    if (CPath* path = PathArg(args, 0))
        path->ChangePoint(QVGetInt32(args, 1), QVGetFloat(args, 2), QVGetFloat(args, 3), QVGetFloat(args, 4));
}

BUILTIN_ROUTINE(F_PathDeletePoint) {
    if (CPath* path = PathArg(args, 0)) path->DeletePoint(QVGetInt32(args, 1));
}

// The path stays in its slot with its kind, closed flag and precision, but its length is 0, so an
// instance cannot start on it until it has points again.
BUILTIN_ROUTINE(F_PathClearPoints) {
    if (CPath* path = PathArg(args, 0)) path->Clear();
}

BUILTIN_ROUTINE(F_PathReverse) {
    if (CPath* path = PathArg(args, 0)) path->Reverse();
}

BUILTIN_ROUTINE(F_PathMirror) {
    if (CPath* path = PathArg(args, 0)) path->Mirror();
}

BUILTIN_ROUTINE(F_PathFlip) {
    if (CPath* path = PathArg(args, 0)) path->Flip();
}

// The angle is in degrees, about the centre of the control points' bounding box.
BUILTIN_ROUTINE(F_PathRotate) {
    if (CPath* path = PathArg(args, 0)) path->Rotate(QVGetFloat(args, 1));
}

// Factors of 1 keep the size, and a negative factor mirrors that axis about the centre.
BUILTIN_ROUTINE(F_PathRescale) {
    if (CPath* path = PathArg(args, 0)) path->Scale(QVGetFloat(args, 1), QVGetFloat(args, 2));
}

BUILTIN_ROUTINE(F_PathShift) {
    if (CPath* path = PathArg(args, 0)) path->Shift(QVGetFloat(args, 1), QVGetFloat(args, 2));
}

// Path following asks nothing of self but that it is an instance; any other
// self is left alone.
CInstance* SelfInstance(CInstance* self) {
    return self && self->m_kind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

BUILTIN_ROUTINE(F_PathStart) {
    CInstance* instance = SelfInstance(self);
    if (!instance) return;
    // The script's fourth argument means absolute, so it is negated into relative, and its third
    // is the end action. With speed 4, action 1 and true, the instance is put on the path's first
    // point and restarts at the end. The reference is not range-checked here; Path_StartInstance
    // turns an index without a path into -1.
    Path_StartInstance(instance, QVGetRef(args, 0, REFTYPE_PATH, false), QVGetFloat(args, 1), 1.0f, 0.0f,
                       !QVGetBool(args, 3), QVGetInt32(args, 2));
}

BUILTIN_ROUTINE(F_PathEnd) {
    // Index -1 makes Path_StartInstance return as soon as it is stored, so the remaining arguments
    // have no effect.
    if (CInstance* instance = SelfInstance(self)) Path_StartInstance(instance, -1, 0.0f, 1.0f, 0.0f, true, 0);
}

struct PathBuiltin {
    const char* name;
    TRoutine routine;
    int argc;
};

// Each argc must cover the highest argument its routine reads: path_insert_point reads args 0 to
// 4, hence 5.
const PathBuiltin kPathBuiltins[] = {
    {"path_exists", F_PathExists, 1},
    {"path_get_name", F_PathGetName, 1},
    {"path_get_length", F_PathGetLength, 1},
    {"path_get_kind", F_PathGetKind, 1},
    {"path_get_closed", F_PathGetClosed, 1},
    {"path_get_precision", F_PathGetPrecision, 1},
    {"path_get_number", F_PathGetNumber, 1},
    {"path_get_point_x", F_PathGetPointField<&PathPoint::x>, 2},
    {"path_get_point_y", F_PathGetPointField<&PathPoint::y>, 2},
    {"path_get_point_speed", F_PathGetPointField<&PathPoint::speed>, 2},
    {"path_get_x", F_PathGetAt<&PathPoint::x>, 2},
    {"path_get_y", F_PathGetAt<&PathPoint::y>, 2},
    {"path_get_speed", F_PathGetAt<&PathPoint::speed>, 2},
    {"path_set_kind", F_PathSetKind, 2},
    {"path_set_closed", F_PathSetClosed, 2},
    {"path_set_precision", F_PathSetPrecision, 2},
    {"path_add", F_PathAdd, 0},
    {"path_duplicate", F_PathDuplicate, 1},
    {"path_assign", F_PathAssign, 2},
    {"path_append", F_PathAppend, 2},
    {"path_delete", F_PathDelete, 1},
    {"path_add_point", F_PathAddPoint, 4},
    {"path_insert_point", F_PathInsertPoint, 5},
    {"path_change_point", F_PathChangePoint, 5},
    {"path_delete_point", F_PathDeletePoint, 2},
    {"path_clear_points", F_PathClearPoints, 1},
    {"path_reverse", F_PathReverse, 1},
    {"path_mirror", F_PathMirror, 1},
    {"path_flip", F_PathFlip, 1},
    {"path_rotate", F_PathRotate, 2},
    {"path_rescale", F_PathRescale, 3},
    {"path_shift", F_PathShift, 3},
};

}  // namespace

void PathBuiltins_RegisterResource() {
    for (const PathBuiltin& b : kPathBuiltins) Code_Function_Add(b.name, b.routine, b.argc, 0);
}

// Kept out of the table above because these two need an instance as self, so they can be
// registered separately from the functions that only handle paths.
void PathBuiltins_RegisterGame() {
    Code_Function_Add("path_start", F_PathStart, 4, 0);
    Code_Function_Add("path_end", F_PathEnd, 0, 0);
}

void Paths_Install() {
    // Nothing here calls the step directly; it is reached through this pointer, so this must run
    // before paths are to be followed.
    g_InstanceServices.advancePath = Path_AdvanceInstance;
}
