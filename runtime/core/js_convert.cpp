// Script value conversions and comparisons under the object model.
#include "runtime/core/js_convert.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_object.h"
#include "runtime/core/number_text.h"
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
        case VALUE_REF:
            return true;
        default:
            return false;
    }
}

void SetNumber(RValue* out, double number) {
    out->ReleaseIfHeap();
    out->val = number;
    out->flags = 0;
    out->kind = VALUE_NUMBER;
}


// The number of a primitive of a numeric kind, as JS_ToNumber gives it.
double NumericPayload(const RValue* value) {
    switch (value->kind & KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            return value->val;
        case VALUE_INT32:
        case VALUE_REF:
            return value->v32;
        case VALUE_INT64:
            return (double)value->v64;
        default:
            return 0.0;
    }
}

enum MethodAnswer { METHOD_PRIMITIVE = 0, METHOD_NONE = 1, METHOD_EXCEPTION = 2, METHOD_NOT_PRIMITIVE = 3 };

// Reads and calls one conversion method of an object. A method that is
// missing or not callable answers METHOD_NONE; one that ran answers whether
// its result is a primitive (then in out).
MethodAnswer CallConversionMethod(QVObjectBase* object, const char* name, RValue* out) {
    RValue method;
    JS_GetPropertyValue(object, &method, name);
    if (!JS_IsCallable(&method)) return METHOD_NONE;
    RValue result;
    result.kind = VALUE_UNDEFINED;
    if (JS_CallWithoutArguments(&method, object, &result) && JS_ExceptionPending()) return METHOD_EXCEPTION;
    if (!IsPrimitiveKind(result.kind & KIND_MASK)) return METHOD_NOT_PRIMITIVE;
    RValue_Copy(out, &result);
    return METHOD_PRIMITIVE;
}

bool IsDate(const QVObjectBase* object) {
    return object->m_className && std::strcmp(object->m_className, "Date") == 0;
}

int OrdinaryToPrimitive(RValue* out, const RValue* value, int hint) {
    QVObjectBase* object = value->pObj;
    bool stringFirst = hint == JS_HINT_STRING || (hint == JS_HINT_DEFAULT && object && IsDate(object));
    if (stringFirst) {
        for (const char* name : {"toString", "valueOf"}) {
            if (!object) break;
            MethodAnswer answer = CallConversionMethod(object, name, out);
            if (answer == METHOD_PRIMITIVE) return 0;
            if (answer == METHOD_EXCEPTION) return 2;
        }
        return 1;
    }
    if (object) {
        MethodAnswer answer = CallConversionMethod(object, "valueOf", out);
        if (answer == METHOD_PRIMITIVE) return 0;
        if (answer == METHOD_EXCEPTION) return 2;
    }
    SetNumber(out, std::nan(""));
    return 0;
}

// Decodes one UTF-8 code point and advances; a stray byte stands for itself.
uint32_t NextCodePoint(const unsigned char*& p) {
    uint32_t c = *p++;
    int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
    if (extra == 0) return c;
    uint32_t point = c & (0x3f >> extra);
    for (int i = 0; i < extra; ++i) {
        if ((*p & 0xc0) != 0x80) return c;
        point = (point << 6) | (*p++ & 0x3f);
    }
    return point;
}

bool TextLess(const char* left, const char* right) {
    size_t leftLength = std::strlen(left), rightLength = std::strlen(right);
    if (rightLength <= leftLength && std::memcmp(left, right, rightLength) == 0) return false;
    if (leftLength < rightLength && std::memcmp(left, right, leftLength) == 0) return true;
    auto l = reinterpret_cast<const unsigned char*>(left);
    auto r = reinterpret_cast<const unsigned char*>(right);
    while (*l && *r) {
        uint32_t a = NextCodePoint(l), b = NextCodePoint(r);
        if (a != b) return a < b;
    }
    return *l == 0 && *r != 0;
}

bool IsNumericKind(uint32_t kind) {
    return kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
           kind == VALUE_REF;
}

}  // namespace

int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint) {
    uint32_t kind = value->kind & KIND_MASK;
    if (IsPrimitiveKind(kind)) {
        RValue_Copy(out, value);
        return 0;
    }
    if (kind == VALUE_STRUCT) {
        int normalised = hint == 1                                ? JS_HINT_STRING
                         : (hint == 0 || hint == 7 || hint == 10) ? JS_HINT_NUMBER
                                                                  : JS_HINT_DEFAULT;
        RValue source = *value;  // out may be the value itself
        return OrdinaryToPrimitive(out, &source, normalised);
    }
    Error_Report("unhandled type for F_JS_ToPrimitive (%d)", (int)kind);
    return 1;
}

int JS_ToNumber(RValue* out, const RValue* value, bool int64Preference) {
    switch (value->kind & KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
        case VALUE_INT32:
        case VALUE_REF:
        case VALUE_INT64:
            SetNumber(out, NumericPayload(value));
            return 0;
        case VALUE_NULL:
        case VALUE_UNDEFINED:
            SetNumber(out, 0.0);
            return 0;
        case VALUE_STRING: {
            const char* text = value->CStrOrNull();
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
        default:
            return 0;
    }
}

int JS_ToString(RValue* out, const RValue* value) {
    RValue source = *value;  // out may be the value itself
    out->ReleaseIfHeap();
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNSET;
    double number;
    switch (source.kind & KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_INT32:
        case VALUE_REF:
        case VALUE_INT64:
            number = NumericPayload(&source);
            break;
        case VALUE_STRING:
            RValue_Copy(out, &source);
            return 0;
        case VALUE_UNDEFINED:
            RValue_SetString(out, "undefined");
            return 0;
        case VALUE_NULL:
            RValue_SetString(out, "null");
            return 0;
        case VALUE_BOOL:
            RValue_SetString(out, source.val != 0.0 ? "true" : "false");
            return 0;
        case VALUE_STRUCT: {
            RValue primitive;
            int status = F_JS_ToPrimitive(&primitive, &source, JS_HINT_STRING);
            if (status != 0) return status;
            return JS_ToString(out, &primitive);
        }
        default:
            RValue_SetString(out, "[[unknown]]");
            return 0;
    }
    if (std::isnan(number)) {
        RValue_SetString(out, "NaN");
    } else if (std::isinf(number)) {
        RValue_SetString(out, number > 0 ? "Infinity" : "-Infinity");
    } else if (number == 0.0) {
        RValue_SetString(out, "0");
    } else {
        char text[NUMBER_TEXT_SIZE];
        NumberText_Write(number, text);
        RValue_SetString(out, text);
    }
    return 0;
}

bool JS_ToBoolean(const RValue* value) {
    switch (uint32_t kind = value->kind & KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_REF: {
            double number = NumericPayload(value);
            return !(number == 0.0 || std::isnan(number));
        }
        case VALUE_STRUCT:
            return true;
        case VALUE_STRING:
            return *value->CStrOrEmpty() != 0;
        case VALUE_BOOL:
            return value->val != 0.0;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return false;
        default:
            Error_Report("unhandled type (%d) for JS_ToBoolean", (int)kind);
            return false;
    }
}

bool JS_IsCallable(const RValue* value) {
    switch (uint32_t kind = value->kind & KIND_MASK) {
        case VALUE_STRUCT:
            return value->pObj && QVObject_IsMethod(value->pObj);
        case VALUE_UNSET:
            return false;
        default:
            if (IsPrimitiveKind(kind)) return false;
            Error_Report("unhandled type for JS_IsCallable %d", (int)kind);
            return false;
    }
}

int JS_ToInt32(RValue* out, const RValue* value) {
    RValue number;
    int status = JS_ToNumber(&number, value, false);
    if (status != 0) return status;
    double d = (number.kind & KIND_MASK) == VALUE_NUMBER ? number.val : 0.0;
    if (std::isnan(d) || std::isinf(d) || d == 0.0) {
        SetNumber(out, 0.0);
        return 0;
    }
    double wrapped = std::fmod(std::trunc(d), 4294967296.0);
    if (wrapped < 0) wrapped += 4294967296.0;
    if (wrapped >= 2147483648.0) wrapped -= 4294967296.0;
    SetNumber(out, wrapped);
    return 0;
}

int JS_ToUint32(RValue* out, const RValue* value) {
    RValue number;
    int status = JS_ToNumber(&number, value, false);
    if (status != 0) return status;
    double d = (number.kind & KIND_MASK) == VALUE_NUMBER ? number.val : 0.0;
    if (std::isnan(d) || std::isinf(d) || d == 0.0) {
        SetNumber(out, 0.0);
        return 0;
    }
    SetNumber(out, (double)(uint32_t)(uint64_t)Real_ToInt64(d));
    return 0;
}

int JS_LooseEquals(double* out, const RValue* left, const RValue* right) {
    *out = 0.0;
    RValue a = *left, b = *right;
    // Each round converts one side closer to the other; four rounds cover bool,
    // struct and string conversions of both sides.
    for (int round = 0; round < 6; ++round) {
        uint32_t ka = a.kind & KIND_MASK, kb = b.kind & KIND_MASK;
        if (ka == kb) {
            switch (ka) {
                case VALUE_NUMBER:
                    *out = a.val == b.val ? 1.0 : 0.0;
                    break;
                case VALUE_STRING:
                    *out = std::strcmp(a.CStrOrEmpty(), b.CStrOrEmpty()) == 0 ? 1.0 : 0.0;
                    break;
                case VALUE_UNDEFINED:
                case VALUE_NULL:
                    *out = 1.0;
                    break;
                case VALUE_STRUCT:
                    *out = a.pObj == b.pObj ? 1.0 : 0.0;
                    break;
                case VALUE_BOOL:
                    *out = a.val == b.val ? 1.0 : 0.0;
                    break;
                default:
                    break;
            }
            return 0;
        }
        if ((ka == VALUE_UNDEFINED && kb == VALUE_NULL) || (ka == VALUE_NULL && kb == VALUE_UNDEFINED)) {
            *out = 1.0;
            return 0;
        }
        int status = 0;
        if (ka == VALUE_NUMBER && kb == VALUE_STRING) {
            if ((status = JS_ToNumber(&b, &b, false)) == 1)
                Error_Report("Failed to convert right-hand-side of == to a number.");
        } else if (ka == VALUE_STRING && kb == VALUE_NUMBER) {
            if ((status = JS_ToNumber(&a, &a, false)) == 1)
                Error_Report("Failed to convert left-hand-side of == to a number.");
        } else if (ka == VALUE_BOOL) {
            SetNumber(&a, a.val);
        } else if (kb == VALUE_BOOL) {
            SetNumber(&b, b.val);
        } else if ((ka == VALUE_NUMBER || ka == VALUE_STRING) && kb == VALUE_STRUCT) {
            if ((status = F_JS_ToPrimitive(&b, &b, JS_HINT_NUMBER)) == 1)
                Error_Report("Failed to convert right-hand-side of == to a primitive.");
        } else if (ka == VALUE_STRUCT && (kb == VALUE_NUMBER || kb == VALUE_STRING)) {
            if ((status = F_JS_ToPrimitive(&a, &a, JS_HINT_NUMBER)) == 1)
                Error_Report("Failed to convert left-hand-side of == to a primitive.");
        } else {
            return 0;
        }
        if (status != 0) return status;
    }
    return 0;
}

bool JS_StrictEquals(const RValue* left, const RValue* right) {
    uint32_t ka = left->kind & KIND_MASK, kb = right->kind & KIND_MASK;
    if (ka != kb && !(IsNumericKind(ka) && IsNumericKind(kb))) return false;
    switch (ka) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            return left->val == NumericPayload(right);
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return true;
        case VALUE_STRING:
            return std::strcmp(left->CStrOrEmpty(), right->CStrOrEmpty()) == 0;
        case VALUE_STRUCT:
            return left->pObj == right->pObj;
        default:
            return false;
    }
}

int JS_RelationalCompare(RValue* out, const RValue* left, const RValue* right, bool leftFirst) {
    RValue a, b;
    int status;
    if (leftFirst) {
        status = F_JS_ToPrimitive(&a, left, JS_HINT_NUMBER);
        if (status == 0) status = F_JS_ToPrimitive(&b, right, JS_HINT_NUMBER);
    } else {
        status = F_JS_ToPrimitive(&b, right, JS_HINT_NUMBER);
        if (status == 0) status = F_JS_ToPrimitive(&a, left, JS_HINT_NUMBER);
    }
    if (status == 1) Error_Report("Comparison failed to convert left argument to primitive value.");
    if (status != 0) return status;
    if ((a.kind & KIND_MASK) == VALUE_STRING && (b.kind & KIND_MASK) == VALUE_STRING) {
        SetNumber(out, TextLess(a.CStrOrEmpty(), b.CStrOrEmpty()) ? 1.0 : 0.0);
        return 0;
    }
    RValue na, nb;
    JS_ToNumber(&na, &a, false);
    JS_ToNumber(&nb, &b, false);
    double x = NumericPayload(&na), y = NumericPayload(&nb);
    if (std::isnan(x) || std::isnan(y)) {
        out->SetUndefined();
        return 0;
    }
    bool less;
    if (x == y)
        less = false;
    else if (x == INFINITY)
        less = false;
    else if (y == INFINITY)
        less = true;
    else if (y == -INFINITY)
        less = false;
    else if (x == -INFINITY)
        less = true;
    else
        less = x < y;
    SetNumber(out, less ? 1.0 : 0.0);
    return 0;
}

RValue* JS_FindMember(QVObjectBase* object, const char* name) {
    int slot = g_QVObjectServices.findSlot(name);
    if (slot < 0) return nullptr;
    for (QVObjectBase* holder = object; holder; holder = holder->m_pPrototype)
        if (RValue* member = holder->FindMember(slot)) return member;
    return nullptr;
}

bool JS_CallWithoutArguments(const RValue* function, QVObjectBase* self, RValue* result) {
    if ((function->kind & KIND_MASK) != VALUE_STRUCT || !QVObject_IsMethod(function->pObj)) return false;
    RValue none[1];  // one undefined slot for callees that look
    none[0].kind = VALUE_UNDEFINED;
    auto* selfInstance = reinterpret_cast<CInstance*>(self);
    JS_CallFunctionObject(selfInstance, selfInstance, result, static_cast<CScriptRef*>(function->pObj), 0,
                          none);
    return true;
}
