// Comparison (DoSet), conversion (DoConv) and the text conversions the
// handlers share.
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "runtime/core/compare.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/js_convert.h"
#include "runtime/core/js_object.h"
#include "runtime/core/number_text.h"
#include "runtime/script/vm_handlers.h"
#include "runtime/script/vm_interp.h"
#include "runtime/script/vm_items.h"
#include "runtime/script/js_exception.h"

RefCountedString* VM_NewStringRecord(const char* text) {
    RValue value;
    RValue_SetString(&value, text);
    RefCountedString* record = value.pRefString;
    value.kind = VALUE_UNDEFINED;
    return record;
}

namespace {

// A text as the wanted type; a text that is none reports (when asked) and
// gives the type's zero.
template <typename T, bool (*kParse)(const char*, T*)>
T StringTo(const char* text, bool report, bool* failed, const char* typeName) {
    T value{};
    bool ok = text && kParse(text, &value);
    if (failed) *failed = !ok;
    if (ok) return value;
    if (report) Error_Report("unable to convert string \"%s\" to %s", text ? text : "", typeName);
    return T{};
}

}  // namespace

double VM_StringToReal(const char* text, bool report, bool* failed) {
    return StringTo<double, Text_ToReal>(text, report, failed, "float");
}

int64_t VM_StringToInt64(const char* text, bool report, bool* failed) {
    return StringTo<int64_t, Text_ToInt64>(text, report, failed, "int64");
}

bool VM_StringToBool(const char* text, bool report, bool* failed) {
    return StringTo<bool, Text_ToBool>(text, report, failed, "bool");
}

namespace {

// A comparison operand is a scalar (a bool being 0 or 1), or its type is one
// of these.
enum : int { CMP_POINTER = 16, CMP_UNDEFINED, CMP_ARRAY };

constexpr VMScalarRules kCompareRules = {.boolWordAsTruth = true, .boolValueKept = true, .refAsInt32 = true};

struct Comparand : VMScalar {
    const void* p = nullptr;
    int32_t size = 0;
};

// False after an interpreter error.
bool ResolveComparand(uint8_t* at, int type, int which, VMFrame* frame, Comparand* out) {
    out->size = g_VMItemSize[type];
    if (VM_ReadScalar<kCompareRules>(at, type, out)) return true;
    if (type != VM_TYPE_VARIABLE) {
        VM_Error(frame, "DoSet :: Execution Error");
        return false;
    }
    const VMValueCopy value(at);
    switch (value->kind) {
        case VALUE_PTR:
        case VALUE_STRUCT:
            out->type = CMP_POINTER;
            out->p = value->ptr;
            return true;
        case VALUE_ARRAY:
            out->type = CMP_ARRAY;
            out->p = value->ptr;
            return true;
        case VALUE_UNDEFINED:
            out->type = CMP_UNDEFINED;
            return true;
        default:
            VM_Error(frame, "DoSet :%d: Malformed variable", which);
            return false;
    }
}

// The answer of kinds 1-6 for a difference d.
int32_t KindOfDifference(int kind, double d) {
    double e = g_MathEpsilon;
    switch (kind) {
        case 1:
            return d < -e;
        case 2:
            return d <= e;
        case 3:
            return d >= -e && d <= e;
        case 4:
            return d < -e || d > e;
        case 5:
            return d >= -e;
        case 6:
            return d > e;
        default:
            return 0;
    }
}

int32_t KindOfNumbers(int kind, double left, double right) {
    double d = left - right;
    if (std::isnan(d)) {
        if (std::isinf(left) && std::isinf(right))
            d = 0;
        else if (std::isnan(left) && std::isnan(right))
            d = 2 * g_MathEpsilon;
        else
            return 0;
    }
    return KindOfDifference(kind, d);
}

double NumberOf(const Comparand& c) {
    return c.type == VM_TYPE_DOUBLE ? c.d : (double)c.l;
}
bool IsNumeric(const Comparand& c) {
    return c.type == VM_TYPE_DOUBLE || c.type == VM_TYPE_INT32 || c.type == VM_TYPE_INT64 ||
           c.type == VM_TYPE_BOOL;
}

// A text against a number or bool: -1 when the text does not convert and the
// kind only asks for (in)equality, else the answer.
int32_t TextAgainst(int kind, const Comparand& text, const Comparand& other, bool textOnLeft) {
    bool failed = false;
    bool report = kind != 3 && kind != 4;
    double t;
    if (other.type == VM_TYPE_BOOL)
        t = VM_StringToBool(VM_TextOf(text.s), report, &failed) ? 1 : 0;
    else
        t = VM_StringToReal(VM_TextOf(text.s), report, &failed);
    if (failed) return kind == 4 ? 1 : 0;
    double o = NumberOf(other);
    return textOnLeft ? KindOfNumbers(kind, t, o) : KindOfNumbers(kind, o, t);
}

int32_t TypedCompare(int kind, const Comparand& left, const Comparand& right) {
    if (IsNumeric(left) && IsNumeric(right)) {
        if (left.type == VM_TYPE_DOUBLE || right.type == VM_TYPE_DOUBLE) {
            if (left.type == VM_TYPE_BOOL || right.type == VM_TYPE_BOOL) {
                double d = std::trunc(NumberOf(left) - NumberOf(right));
                return std::isnan(d) ? 0 : KindOfDifference(kind, d);
            }
            return KindOfNumbers(kind, NumberOf(left), NumberOf(right));
        }
        return KindOfDifference(kind, (double)(left.l - right.l));
    }
    if (left.type == VM_TYPE_STRING && right.type == VM_TYPE_STRING) {
        int c = std::strcmp(VM_TextOf(left.s), VM_TextOf(right.s));
        return KindOfDifference(kind, c < 0 ? -1 : c > 0 ? 1 : 0);
    }
    if (left.type == VM_TYPE_STRING && IsNumeric(right)) return TextAgainst(kind, left, right, true);
    if (right.type == VM_TYPE_STRING && IsNumeric(left)) return TextAgainst(kind, right, left, false);
    bool lp = left.type == CMP_POINTER || left.type == CMP_ARRAY;
    bool rp = right.type == CMP_POINTER || right.type == CMP_ARRAY;
    if (lp && rp) {
        intptr_t d = (intptr_t)left.p - (intptr_t)right.p;
        return KindOfDifference(kind, d < 0 ? -1 : d > 0 ? 1 : 0);
    }
    if (left.type == CMP_UNDEFINED && right.type == CMP_UNDEFINED) return KindOfDifference(kind, 0);
    return kind == 4 ? 1 : 0;
}

// Kinds 7-15 on whole values; -1 when the handler must stop.
int32_t ObjectCompare(int kind, RValue* left, RValue* right) {
    if (left->kind == VALUE_UNSET || right->kind == VALUE_UNSET) {
        bool l = left->kind == VALUE_UNSET;
        const char* text;
        if (kind <= 10)
            text = "could not find lhs variable on assignment";
        else if (kind == 11)
            text = l ? "could not find variable before 'in'" : "could not find variable after 'in'";
        else if (kind <= 13)
            text =
                l ? "could not find variable before comparison" : "could not find variable after comparison";
        else
            text = l ? "could not find variable before '==='/'!=='"
                     : "could not find variable after '==='/'!=='";
        JS_ThrowReferenceError(text);
        return -1;
    }
    if (kind <= 10) {
        RValue answer;
        bool leftFirst = kind == 7 || kind == 10;
        int status = kind == 7 || kind == 10 ? JS_RelationalCompare(&answer, left, right, leftFirst)
                                             : JS_RelationalCompare(&answer, right, left, leftFirst);
        if (status) return -1;
        if (answer.Kind() != VALUE_NUMBER || std::isnan(answer.val)) return 0;
        bool yes = answer.val != 0;
        return kind == 7 || kind == 8 ? yes : !yes;
    }
    if (kind == 11) {
        RValue key;
        if (JS_ToString(&key, left) != 0) {
            Error_Report("could not convert left-hand side of in operator to a string");
            return -1;
        }
        if (right->Kind() != VALUE_STRUCT || !right->pObj) {
            Error_Report("right-hand side of in operator must be an object");
            return -1;
        }
        RValue found;
        JS_GetProperty(right->pObj, &found, key.CStrOrEmpty());
        int32_t present = found.kind != VALUE_UNSET;
        found.kind = VALUE_UNSET;  // borrowed
        return present;
    }
    if (kind <= 13) {
        double answer = 0;
        if (JS_LooseEquals(&answer, left, right)) return -1;
        return kind == 12 ? answer != 0 : answer == 0;
    }
    bool same = JS_StrictEquals(left, right);
    return kind == 14 ? same : !same;
}

}  // namespace

uint8_t* DoSet(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    int kind = VM_Mode(word);
    int rt = VM_Type1(word), lt = VM_Type2(word);
    int32_t answer;
    int32_t consumed;
    if (kind >= 7) {
        RValue right, left;
        VM_LoadTypedValue(&right, rt, sp);
        VM_LoadTypedValue(&left, lt, sp + g_VMItemSize[rt]);
        consumed = g_VMItemSize[rt] + g_VMItemSize[lt];
        answer = ObjectCompare(kind, &left, &right);
        if (answer < 0) {
            // The items stay on the stack: the loaded copies are not theirs to release.
            right.kind = left.kind = VALUE_UNDEFINED;
            return sp;
        }
    } else {
        VMConsumedItems operands(sp, rt, lt);
        Comparand right, left;
        if (!ResolveComparand(sp, rt, 1, frame, &right)) return sp;
        if (!ResolveComparand(sp + right.size, lt, 2, frame, &left)) return sp;
        bool equality = kind == 3 || kind == 4;
        if ((right.type == CMP_ARRAY && !equality) ||
            (left.type == CMP_ARRAY && !equality && right.type != CMP_ARRAY && right.type != CMP_UNDEFINED)) {
            VM_Error(frame, "illegal array use");
            return sp;
        }
        answer = kind >= 1 && kind <= 6 ? TypedCompare(kind, left, right) : 0;
        consumed = right.size + left.size;
        operands.Release();
    }
    uint8_t* at = sp + consumed - 4;
    VM_Write(at, answer);
    return at;
}

// ---- DoConv ----

namespace {

constexpr VMScalarRules kConvRules = {.boolWordAsTruth = true, .boolValueKept = false, .refAsInt32 = true};

// A source the scalar reader leaves: a variable value of another kind, or an
// item of no such type; false after an interpreter error.
bool ConvFromOther(uint8_t* at, int from, int target, VMFrame* frame, VMScalar* out) {
    if (from != VM_TYPE_VARIABLE) {
        VM_Error(frame, "DoConv :: Execution Error");
        return false;
    }
    const VMValueCopy value(at);
    switch (value->kind) {
        case VALUE_PTR:
        case VALUE_STRUCT:
            return out->SetInteger(VM_TYPE_INT64, (int64_t)(intptr_t)value->ptr);
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            if (target == VM_TYPE_BOOL) return out->SetInteger(VM_TYPE_BOOL, (uint32_t)value->v32 != 0);
            VM_Error(frame, "DoConv :1: illegal undefined/null use");
            return false;
        case VALUE_ARRAY:
            VM_Error(frame, "DoConv :1: illegal array use");
            return false;
        case VALUE_UNSET:
            VM_Error(frame, "DoConv :1: Could not find variable");
            return false;
        default:
            VM_Error(frame, "DoConv :1: Malformed variable");
            return false;
    }
}

uint8_t* ObjectConv(uint32_t word, uint8_t* sp) {
    int type = VM_Type1(word);
    int32_t size = g_VMItemSize[type];
    RValue value;
    VM_LoadTypedValue(&value, type, sp);
    if (value.kind == VALUE_UNSET) {
        JS_ThrowReferenceError("could not find lhs variable on conv");
        return sp;
    }
    // The operand is consumed: its copy releases it on the way out.
    if (word & 0x100) return VM_PushInt32(sp + size, JS_ToBoolean(&value) ? 1 : 0);
    RValue number;
    int status = JS_ToNumber(&number, &value, false);
    if (status == 1) Error_Report("DoConv - could not convert expr to a number");
    if (status) {
        value.kind = VALUE_UNDEFINED;
        return sp;
    }
    return VM_PushValueMoved(sp + size, number);
}

}  // namespace

uint8_t* DoConv(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    if (VM_Mode(word) & 3) return ObjectConv(word, sp);
    int from = VM_Type1(word), to = VM_Type2(word);
    int32_t fromSize = g_VMItemSize[from];
    VMConsumedItems source(sp, from, -1);
    VMScalar src;
    if (!VM_ReadScalar<kConvRules>(sp, from, &src) && !ConvFromOther(sp, from, to, frame, &src)) return sp;
    bool failed = false;
    const char* text = VM_TextOf(src.s);
    bool passString = false;  // the source's record goes into the result
    RValue out;               // the result as a value (type 5 targets)
    VMScalar made;            // the result as a raw item (other targets)
    switch (to) {
        case VM_TYPE_DOUBLE:
        case VM_TYPE_FLOAT:
            switch (src.type) {
                case VM_TYPE_DOUBLE:
                    made.d = src.d;
                    break;
                case VM_TYPE_STRING:
                    made.d = VM_StringToReal(text, true, &failed);
                    break;
                default:
                    made.d = (double)src.l;
                    break;
            }
            break;
        case VM_TYPE_INT32:
        case VM_TYPE_INT64:
            switch (src.type) {
                case VM_TYPE_DOUBLE:
                    made.l = to == VM_TYPE_INT32 ? (int64_t)Real_ToInt32(src.d) : Real_ToInt64(src.d);
                    break;
                case VM_TYPE_STRING:
                    made.l = VM_StringToInt64(text, true, &failed);
                    break;
                default:
                    made.l = src.l;
                    break;
            }
            if (to == VM_TYPE_INT32) made.l = (int32_t)(uint32_t)(uint64_t)made.l;
            break;
        case VM_TYPE_BOOL:
            switch (src.type) {
                case VM_TYPE_DOUBLE:
                    made.l = src.d > 0.5;
                    break;
                case VM_TYPE_STRING:
                    made.l = VM_StringToBool(text, true, &failed);
                    break;
                default:
                    made.l = src.l > 0;
                    break;
            }
            break;
        case VM_TYPE_VARIABLE:
            switch (src.type) {
                case VM_TYPE_DOUBLE:
                    VM_SetNumber(&out, src.d);
                    break;
                case VM_TYPE_INT32:
                    VM_SetNumber(&out, (double)src.l);
                    break;
                case VM_TYPE_INT64:
                    out = (int64_t)src.l;
                    break;
                case VM_TYPE_BOOL:
                    out = src.l != 0;
                    break;
                default:
                    out.kind = VALUE_STRING;
                    out.flags = 0;
                    out.pRefString = src.s;
                    passString = true;
                    break;
            }
            break;
        case VM_TYPE_STRING: {
            char buffer[64];
            switch (src.type) {
                case VM_TYPE_DOUBLE:
                    std::snprintf(buffer, sizeof buffer, "%g", src.d);
                    break;
                case VM_TYPE_INT32:
                    std::snprintf(buffer, sizeof buffer, "%d", (int32_t)src.l);
                    break;
                case VM_TYPE_INT64:
                    std::snprintf(buffer, sizeof buffer, "%" PRId64, src.l);
                    break;
                case VM_TYPE_BOOL:
                    std::snprintf(buffer, sizeof buffer, "%s", src.l ? "true" : "false");
                    break;
                default:
                    passString = true;
                    break;
            }
            made.s = passString ? src.s : VM_NewStringRecord(buffer);
            break;
        }
        default:
            VM_Error(frame, "DoConv :: Execution Error");
            return sp;
    }
    (void)failed;
    // The source is consumed: its record passes on or is released.
    if (passString)
        source.Dismiss();
    else
        source.Release();
    if (to == VM_TYPE_VARIABLE) return VM_PushValueMoved(sp + fromSize, out);
    return VM_PushScalarItem(sp + fromSize, to, made);
}

// Decoded form of an int32-to-value conversion: the int32 becomes a number value in place.
uint8_t* VM_ConvInt32ToValue(uint32_t, uint8_t* sp, const uint8_t*, VMFrame*) {
    RValue value;
    VM_SetNumber(&value, VM_Read<int32_t>(sp));
    return VM_PushValueMoved(sp + 4, value);
}
