// Script value conversions: primitive kinds by their rules, structs through
// their "valueOf" and "toString" function objects.
#include "runtime/core/js_convert.h"

#include <cmath>
#include <cstring>

#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/instance.h"
#include "runtime/core/number_text.h"
#include "runtime/core/object.h"
#include "runtime/core/script_args.h"
#include "runtime/core/value.h"

namespace {

bool IsPrimitiveKind(uint32_t kind) {
    switch (kind) {
        case VALUE_NUMBER:
        case VALUE_STRING:
        case VALUE_UNDEFINED:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_NULL:
        case VALUE_BOOL:
        case VALUE_REF: return true;
        default: return false;
    }
}

void SetNumber(RValue* out, double number) {
    out->ReleaseIfHeap();
    out->val = number;
    out->flags = 0;
    out->kind = VALUE_NUMBER;
}

bool IsDateObject(const QVObjectBase* object) {
    return object->m_className && std::strcmp(object->m_className, "Date") == 0;
}

// Calls the named method when it is callable; true with a primitive result.
bool PrimitiveFromMethod(QVObjectBase* object, const char* name, RValue* out) {
    RValue* method = JS_FindMember(object, name);
    if (!method || !JS_IsCallable(method)) return false;
    RValue result;
    if (!JS_CallWithoutArguments(method, object, &result) || !IsPrimitiveKind(result.kind & KIND_MASK)) return false;
    RValue_Copy(out, &result);
    return true;
}

// The ordinary conversion of an object: "toString" then "valueOf" for the
// string hint (and the default hint on a Date), else "valueOf" only, NaN when
// that gives no primitive.
int OrdinaryToPrimitive(RValue* out, QVObjectBase* object, int hint) {
    bool stringFirst = hint == JS_HINT_STRING || (hint == JS_HINT_DEFAULT && IsDateObject(object));
    if (stringFirst)
        return PrimitiveFromMethod(object, "toString", out) || PrimitiveFromMethod(object, "valueOf", out) ? 0 : 1;
    if (!PrimitiveFromMethod(object, "valueOf", out)) SetNumber(out, std::nan(""));
    return 0;
}

}  // namespace

int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint) {
    uint32_t kind = value->kind & KIND_MASK;
    if (IsPrimitiveKind(kind)) {
        RValue_Copy(out, value);
        return 0;
    }
    if (kind == VALUE_STRUCT) {
        int normalised = hint == 1 ? JS_HINT_STRING : (hint == 0 || hint == 7 || hint == 10) ? JS_HINT_NUMBER
                                                                                          : JS_HINT_DEFAULT;
        if (!value->pObj) {
            SetNumber(out, std::nan(""));
            return normalised == JS_HINT_STRING ? 1 : 0;
        }
        return OrdinaryToPrimitive(out, value->pObj, normalised);
    }
    Error_Report("unhandled type for F_JS_ToPrimitive (%d)", (int)kind);
    return 1;
}

int JS_ToNumber(RValue* out, const RValue* value, bool int64Preference) {
    switch (value->kind & KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_BOOL: SetNumber(out, value->val); return 0;
        case VALUE_INT32:
        case VALUE_REF: SetNumber(out, value->v32); return 0;
        case VALUE_INT64: SetNumber(out, (double)value->v64); return 0;
        case VALUE_NULL:
        case VALUE_UNDEFINED: SetNumber(out, 0.0); return 0;
        case VALUE_STRING: {
            const char* text = value->pRefString ? value->pRefString->m_text : nullptr;
            NumberText_Parse(text, int64Preference, out);
            return 0;
        }
        case VALUE_STRUCT: {
            if (value->pObj && value->pObj->m_kind == OBJECT_KIND_INSTANCE) {
                SetNumber(out, static_cast<const CInstance*>(value->pObj)->m_id);
                return 0;
            }
            RValue primitive;
            int status = F_JS_ToPrimitive(&primitive, value, JS_HINT_NUMBER);
            if (status != 0) return status;
            return JS_ToNumber(out, &primitive, false);
        }
        default: return 0;
    }
}

int JS_ToString(RValue* out, const RValue* value) {
    char text[NUMBER_TEXT_SIZE];
    double number;
    switch (value->kind & KIND_MASK) {
        case VALUE_NUMBER: number = value->val; break;
        case VALUE_INT32:
        case VALUE_REF: number = value->v32; break;
        case VALUE_INT64: number = (double)value->v64; break;
        case VALUE_STRING: RValue_Copy(out, value); return 0;
        case VALUE_UNDEFINED: RValue_SetString(out, "undefined"); return 0;
        case VALUE_NULL: RValue_SetString(out, "null"); return 0;
        case VALUE_BOOL: RValue_SetString(out, value->val != 0.0 ? "true" : "false"); return 0;
        case VALUE_STRUCT: {
            RValue primitive;
            int status = F_JS_ToPrimitive(&primitive, value, JS_HINT_STRING);
            if (status != 0) return status;
            return JS_ToString(out, &primitive);
        }
        default: RValue_SetString(out, "[[unknown]]"); return 0;
    }
    if (std::isnan(number))
        RValue_SetString(out, "NaN");
    else if (std::isinf(number))
        RValue_SetString(out, number > 0 ? "Infinity" : "-Infinity");
    else if (number == 0.0)
        RValue_SetString(out, "0");
    else {
        NumberText_Write(number, text);
        RValue_SetString(out, text);
    }
    return 0;
}

bool JS_IsCallable(const RValue* value) {
    switch (uint32_t kind = value->kind & KIND_MASK) {
        case VALUE_STRUCT: return value->pObj && QVObject_IsMethod(value->pObj);
        case VALUE_UNSET: return false;
        default:
            if (IsPrimitiveKind(kind)) return false;
            Error_Report("unhandled type for JS_IsCallable %d", (int)kind);
            return false;
    }
}

RValue* JS_FindMember(QVObjectBase* object, const char* name) {
    if (!g_QVObjectServices.findSlot) return nullptr;
    int slot = g_QVObjectServices.findSlot(name);
    if (slot < 0) return nullptr;
    for (QVObjectBase* holder = object; holder; holder = holder->m_pPrototype)
        if (RValue* member = holder->FindMember(slot)) return member;
    return nullptr;
}

bool JS_CallWithoutArguments(const RValue* function, QVObjectBase* self, RValue* result) {
    if ((function->kind & KIND_MASK) != VALUE_STRUCT || !QVObject_IsMethod(function->pObj)) return false;
    auto* method = static_cast<CScriptRef*>(function->pObj);
    auto* selfInstance = reinterpret_cast<CInstance*>(self);
    ScriptArgs none(0, nullptr);  // one undefined slot for callees that look
    if (method->m_compiled) {
        method->m_compiled(selfInstance, selfInstance, *result, 0, none.m_values);
        return true;
    }
    if (method->m_builtin) {
        method->m_builtin(*result, selfInstance, selfInstance, 0, none.m_values[0]);
        return true;
    }
    return false;
}
