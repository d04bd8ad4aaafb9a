// Answers stored in a builtin's result, or in a builtin variable getter's.
// Whatever the value held is released first. Each gives true, which is what
// a getter that stored its answer returns.
#pragma once

#include "runtime/core/value.h"

inline bool BuiltinResult_Undefined(RValue* result) {
    result->SetUndefined();
    return true;
}

inline bool BuiltinResult_Number(RValue* result, double number) {
    *result = number;
    return true;
}

inline bool BuiltinResult_Bool(RValue* result, bool truth) {
    *result = truth;
    return true;
}

inline bool BuiltinResult_Struct(RValue* result, QVObjectBase* object) {
    result->ReleaseIfHeap();
    result->pObj = object;
    result->flags = 0;
    result->kind = VALUE_STRUCT;
    return true;
}
