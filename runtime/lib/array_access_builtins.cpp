// The builtin forms of array element reads and writes (array_get, array_set
// and their _pre, _post and _2D sisters), for code that goes through the
// builtin table. Pointer values are never taken as array addresses: a script
// can make a pointer from any number, so only real array values are accepted.
#include <cstdio>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/lib/array_ops.h"
#include "runtime/lib/math_builtins.h"
#include "runtime/script/arg_getters.h"

namespace {

bool IsArrayValue(const RValue* value) { return value->Kind() == VALUE_ARRAY; }

BUILTIN_ROUTINE(F_array_get) {
    if (argc < 1 || !IsArrayValue(&args[0])) {
        uint32_t kind = argc < 1 ? VALUE_UNSET : args[0].kind;
        return Error_Report("array_get :: argument 0 is not an array %d(%08x)", (int)kind, kind);
    }
    RValueArray* array = args[0].pArray;
    if (!array || argc < 2) return Error_Report("array_get :: takes 2 arguments");
    int index = QVGetInt32(args, 1);
    if (index < 0 || index >= array->m_length)
        return Error_Report("array_get :: Index [%d] out of range [%d]", index, array->m_length);
    RValue_Copy(&result, &array->m_elements[index]);
}

// Stores value at index as mode asks (0 set, 1 pre: gives the stored value,
// 2 post: gives the old element); an index out of range is reported.
void StoreAt(RValue& result, RValueArray* array, int index, RValue* value, int mode, const char* name) {
    if (mode == 2) {
        if (index < 0 || index >= array->m_length)
            return Error_Report("%s :: variable Index [%d] out of range [%d]", name, index, array->m_length);
        RValue_Copy(&result, &array->m_elements[index]);
    }
    if (index < 0) return Error_Report("%s :: variable Index [%d] out of range [%d]", name, index, array->m_length);
    Array_Store(array, value, index);
    if (mode == 1) RValue_Copy(&result, value);
}

// mode 0 set, 1 pre (gives the stored value), 2 post (gives the old element).
void Set(RValue& result, int argc, RValue* args, int mode, const char* name) {
    if (argc < 1 || !IsArrayValue(&args[0])) return Error_Report("%s :: argument 0 is not an array", name);
    RValueArray* array = args[0].pArray;
    if (mode != 2 && (argc != 3 || !array)) return Error_Report("%s :: takes 3 arguments", name);
    if (!array || argc < 3) return;
    StoreAt(result, array, QVGetInt32(args, 1), &args[2], mode, name);
}

BUILTIN_ROUTINE(F_array_set) { Set(result, argc, args, 0, "array_set"); }
BUILTIN_ROUTINE(F_array_set_pre) { Set(result, argc, args, 1, "array_set_pre"); }
BUILTIN_ROUTINE(F_array_set_post) { Set(result, argc, args, 2, "array_set_post"); }

// Row i of a two-dimensional array for writing: a missing row is created.
// Null after a report.
RValueArray* RowForWriting(RValueArray* array, int i, const char* lowerName, const char* upperName) {
    if (i < 0) {
        Error_Report("%s :: variable Index [%d] out of range [%d]", lowerName, i, array->m_length);
        return nullptr;
    }
    void* saved = g_CurrentArrayOwner;
    if (array->m_ownerToken) g_CurrentArrayOwner = array->m_ownerToken;
    RValueArray* row = nullptr;
    if (i >= array->m_length) {
        RValue fresh;
        Array_NewValue(&fresh);
        Array_Store(array, &fresh, i);
    }
    RValue* cell = &array->m_elements[i];
    if (IsArrayValue(cell) && cell->pArray)
        row = cell->pArray;
    else
        Error_Report("%s :: first referenced entry is not an array", upperName);
    g_CurrentArrayOwner = saved;
    return row;
}

BUILTIN_ROUTINE(F_array_get_2D) {
    if (argc < 3) return Error_Report("array_get_2D :: takes 3 arguments");
    if (!IsArrayValue(&args[0]) || !args[0].pArray) return Error_Report("array_get_2D :: argument 0 is not an array");
    RValueArray* row = RowForWriting(args[0].pArray, QVGetInt32(args, 1), "array_get_2d", "array_get_2D");
    if (!row) return;
    int j = QVGetInt32(args, 2);
    if (j < 0 || j >= row->m_length)
        return Error_Report("array_get_2d :: variable Index [%d] out of range [%d]", j, row->m_length);
    RValue_Copy(&result, &row->m_elements[j]);
}

void Set2D(RValue& result, int argc, RValue* args, int mode, const char* lowerName, const char* upperName) {
    bool countFirst = mode != 1;
    if (countFirst && argc < 4) return Error_Report("%s :: takes 4 arguments", lowerName);
    if (argc < 1 || !IsArrayValue(&args[0]) || !args[0].pArray)
        return Error_Report("%s :: argument 0 is not an array", lowerName);
    if (!countFirst && argc < 4) return Error_Report("%s :: takes 4 arguments", lowerName);
    RValueArray* row = RowForWriting(args[0].pArray, QVGetInt32(args, 1), lowerName, upperName);
    if (!row) return;
    StoreAt(result, row, QVGetInt32(args, 2), &args[3], mode, lowerName);
}

BUILTIN_ROUTINE(F_array_set_2D) {
    Set2D(result, argc, args, 0, "array_set_2d", "array_set_2D");
}
BUILTIN_ROUTINE(F_array_set_2D_pre) {
    Set2D(result, argc, args, 1, "array_set_2d_pre", "array_set_2D_pre");
}
BUILTIN_ROUTINE(F_array_set_2D_post) {
    Set2D(result, argc, args, 2, "array_set_2d_post", "array_set_2D_post");
}

}  // namespace

const MathBuiltinRow g_MathArrayAccessBuiltins[] = {
    {"array_get", F_array_get}, {"array_set", F_array_set}, {"array_set_pre", F_array_set_pre},
    {"array_set_post", F_array_set_post}, {"array_get_2D", F_array_get_2D}, {"array_set_2D", F_array_set_2D},
    {"array_set_2D_pre", F_array_set_2D_pre}, {"array_set_2D_post", F_array_set_2D_post},
};
const int g_MathArrayAccessBuiltinCount = (int)(sizeof g_MathArrayAccessBuiltins / sizeof g_MathArrayAccessBuiltins[0]);
