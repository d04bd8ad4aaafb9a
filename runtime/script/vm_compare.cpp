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

double VM_StringToReal(const char* text, bool report, bool* failed) {
    double value = 0;
    bool ok = text && Text_ToReal(text, &value);
    if (failed) *failed = !ok;
    if (ok) return value;
    if (report) Error_Report("unable to convert string \"%s\" to float", text ? text : "");
    return 0;
}

int64_t VM_StringToInt64(const char* text, bool report, bool* failed) {
    int64_t value = 0;
    bool ok = text && Text_ToInt64(text, &value);
    if (failed) *failed = !ok;
    if (ok) return value;
    if (report) Error_Report("unable to convert string \"%s\" to int64", text ? text : "");
    return 0;
}

bool VM_StringToBool(const char* text, bool report, bool* failed) {
    bool value = false;
    bool ok = text && Text_ToBool(text, &value);
    if (failed) *failed = !ok;
    if (ok) return value;
    if (report) Error_Report("unable to convert string \"%s\" to bool", text ? text : "");
    return false;
}

namespace {

const char* TextOf(const RefCountedString* s) {
    return s && s->m_text ? s->m_text : "";
}

// What a comparison operand is once resolved.
enum CompareClass { CMP_NUMBER, CMP_INT, CMP_BOOL, CMP_STRING, CMP_POINTER, CMP_UNDEFINED, CMP_ARRAY };

struct Comparand {
    CompareClass cls = CMP_NUMBER;
    double d = 0;
    int64_t l = 0;
    const RefCountedString* s = nullptr;
    const void* p = nullptr;
    int32_t size = 0;
};

// False after an interpreter error.
bool ResolveComparand(uint8_t* at, int type, int which, VMFrame* frame, Comparand* out) {
    out->size = g_VMItemSize[type];
    switch (type) {
        case VM_TYPE_DOUBLE:
            out->d = VM_Read<double>(at);
            return true;
        case VM_TYPE_FLOAT:
            out->d = VM_Read<float>(at);
            return true;
        case VM_TYPE_INT32:
            out->cls = CMP_INT;
            out->l = VM_Read<int32_t>(at);
            return true;
        case VM_TYPE_INT64:
            out->cls = CMP_INT;
            out->l = VM_Read<int64_t>(at);
            return true;
        case VM_TYPE_BOOL:
            out->cls = CMP_BOOL;
            out->l = VM_Read<int32_t>(at) != 0;
            return true;
        case VM_TYPE_STRING:
            out->cls = CMP_STRING;
            out->s = VM_Read<RefCountedString*>(at);
            return true;
        case VM_TYPE_VARIABLE:
            break;
        default:
            VM_Error(frame, "DoSet :: Execution Error");
            return false;
    }
    const RValue* value = VM_ValueAt(at);
    if (value->kind & ~KIND_MASK) {
        VM_Error(frame, "DoSet :%d: Malformed variable", which);
        return false;
    }
    switch (value->kind) {
        case VALUE_NUMBER:
            out->d = value->val;
            return true;
        case VALUE_BOOL:
            out->cls = CMP_BOOL;
            out->l = value->val != 0;
            out->d = value->val;
            return true;
        case VALUE_STRING:
            out->cls = CMP_STRING;
            out->s = value->pRefString;
            return true;
        case VALUE_INT32:
        case VALUE_REF:
            out->cls = CMP_INT;
            out->l = value->v32;
            return true;
        case VALUE_INT64:
            out->cls = CMP_INT;
            out->l = value->v64;
            return true;
        case VALUE_PTR:
        case VALUE_STRUCT:
            out->cls = CMP_POINTER;
            out->p = value->ptr;
            return true;
        case VALUE_ARRAY:
            out->cls = CMP_ARRAY;
            out->p = value->ptr;
            return true;
        case VALUE_UNDEFINED:
            out->cls = CMP_UNDEFINED;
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
    return c.cls == CMP_NUMBER ? c.d : (double)c.l;
}
bool IsNumeric(const Comparand& c) {
    return c.cls == CMP_NUMBER || c.cls == CMP_INT || c.cls == CMP_BOOL;
}

// A text against a number or bool: -1 when the text does not convert and the
// kind only asks for (in)equality, else the answer.
int32_t TextAgainst(int kind, const Comparand& text, const Comparand& other, bool textOnLeft) {
    bool failed = false;
    bool report = kind != 3 && kind != 4;
    double t;
    if (other.cls == CMP_BOOL)
        t = VM_StringToBool(TextOf(text.s), report, &failed) ? 1 : 0;
    else
        t = VM_StringToReal(TextOf(text.s), report, &failed);
    if (failed) return kind == 4 ? 1 : 0;
    double o = NumberOf(other);
    return textOnLeft ? KindOfNumbers(kind, t, o) : KindOfNumbers(kind, o, t);
}

int32_t TypedCompare(int kind, const Comparand& left, const Comparand& right) {
    if (IsNumeric(left) && IsNumeric(right)) {
        if (left.cls == CMP_NUMBER || right.cls == CMP_NUMBER) {
            if (left.cls == CMP_BOOL || right.cls == CMP_BOOL) {
                double d = std::trunc(NumberOf(left) - NumberOf(right));
                return std::isnan(d) ? 0 : KindOfDifference(kind, d);
            }
            return KindOfNumbers(kind, NumberOf(left), NumberOf(right));
        }
        return KindOfDifference(kind, (double)(left.l - right.l));
    }
    if (left.cls == CMP_STRING && right.cls == CMP_STRING) {
        int c = std::strcmp(TextOf(left.s), TextOf(right.s));
        return KindOfDifference(kind, c < 0 ? -1 : c > 0 ? 1 : 0);
    }
    if (left.cls == CMP_STRING && IsNumeric(right)) return TextAgainst(kind, left, right, true);
    if (right.cls == CMP_STRING && IsNumeric(left)) return TextAgainst(kind, right, left, false);
    bool lp = left.cls == CMP_POINTER || left.cls == CMP_ARRAY;
    bool rp = right.cls == CMP_POINTER || right.cls == CMP_ARRAY;
    if (lp && rp) {
        intptr_t d = (intptr_t)left.p - (intptr_t)right.p;
        return KindOfDifference(kind, d < 0 ? -1 : d > 0 ? 1 : 0);
    }
    if (left.cls == CMP_UNDEFINED && right.cls == CMP_UNDEFINED) return KindOfDifference(kind, 0);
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
        Comparand right, left;
        if (!ResolveComparand(sp, rt, 1, frame, &right)) return sp;
        if (!ResolveComparand(sp + right.size, lt, 2, frame, &left)) return sp;
        bool equality = kind == 3 || kind == 4;
        if ((right.cls == CMP_ARRAY && !equality) ||
            (left.cls == CMP_ARRAY && !equality && right.cls != CMP_ARRAY && right.cls != CMP_UNDEFINED)) {
            VM_Error(frame, "illegal array use");
            return sp;
        }
        answer = kind >= 1 && kind <= 6 ? TypedCompare(kind, left, right) : 0;
        consumed = right.size + left.size;
        VM_ReleaseItem(sp, rt);
        VM_ReleaseItem(sp + right.size, lt);
    }
    uint8_t* at = sp + consumed - 4;
    VM_Write(at, answer);
    return at;
}

// ---- DoConv ----

namespace {

// A source reduced to one of double, int32, int64, bool, string.
struct ConvSource {
    int type = VM_TYPE_DOUBLE;
    double d = 0;
    int64_t l = 0;
    RefCountedString* s = nullptr;
};

bool ConvFromValue(RValue* value, int target, VMFrame* frame, ConvSource* out) {
    if (value->kind & ~KIND_MASK) {
        VM_Error(frame, "DoConv :1: Malformed variable");
        return false;
    }
    switch (value->kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            out->type = VM_TYPE_DOUBLE;
            out->d = value->val;
            return true;
        case VALUE_STRING:
            out->type = VM_TYPE_STRING;
            out->s = value->pRefString;
            return true;
        case VALUE_INT32:
        case VALUE_REF:
            out->type = VM_TYPE_INT32;
            out->l = value->v32;
            return true;
        case VALUE_INT64:
            out->type = VM_TYPE_INT64;
            out->l = value->v64;
            return true;
        case VALUE_PTR:
        case VALUE_STRUCT:
            out->type = VM_TYPE_INT64;
            out->l = (int64_t)(intptr_t)value->ptr;
            return true;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            if (target == VM_TYPE_BOOL) {
                out->type = VM_TYPE_BOOL;
                out->l = (uint32_t)value->v32 != 0;
                return true;
            }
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
    if (word & 0x100) {
        int32_t truth = JS_ToBoolean(&value) ? 1 : 0;
        uint8_t* at = sp + size - 4;
        value.ReleaseIfHeap();
        value.kind = VALUE_UNDEFINED;
        VM_Write(at, truth);
        return at;
    }
    RValue number;
    int status = JS_ToNumber(&number, &value, false);
    if (status == 1) Error_Report("DoConv - could not convert expr to a number");
    if (status) {
        value.kind = VALUE_UNDEFINED;
        return sp;
    }
    uint8_t* at = sp + size - 16;
    std::memcpy(at, &number, 16);
    number.kind = VALUE_UNDEFINED;
    return at;
}

}  // namespace

uint8_t* DoConv(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    if (VM_Mode(word) & 3) return ObjectConv(word, sp);
    int from = VM_Type1(word), to = VM_Type2(word);
    int32_t fromSize = g_VMItemSize[from];
    ConvSource src;
    RValue* fromValue = nullptr;
    switch (from) {
        case VM_TYPE_DOUBLE:
            src.d = VM_Read<double>(sp);
            break;
        case VM_TYPE_FLOAT:
            src.d = VM_Read<float>(sp);
            break;
        case VM_TYPE_INT32:
            src.type = VM_TYPE_INT32;
            src.l = VM_Read<int32_t>(sp);
            break;
        case VM_TYPE_INT64:
            src.type = VM_TYPE_INT64;
            src.l = VM_Read<int64_t>(sp);
            break;
        case VM_TYPE_BOOL:
            src.type = VM_TYPE_BOOL;
            src.l = VM_Read<int32_t>(sp) != 0;
            break;
        case VM_TYPE_STRING:
            src.type = VM_TYPE_STRING;
            src.s = VM_Read<RefCountedString*>(sp);
            break;
        case VM_TYPE_VARIABLE:
            fromValue = VM_ValueAt(sp);
            if (!ConvFromValue(fromValue, to, frame, &src)) return sp;
            break;
        default:
            VM_Error(frame, "DoConv :: Execution Error");
            return sp;
    }
    bool failed = false;
    const char* text = TextOf(src.s);
    bool passString = false;  // the source's record goes into the result
    RValue out;               // the result as a value (type 5 targets)
    double d = 0;
    int64_t l = 0;
    RefCountedString* s = nullptr;
    switch (to) {
        case VM_TYPE_DOUBLE:
        case VM_TYPE_FLOAT:
            switch (src.type) {
                case VM_TYPE_DOUBLE:
                    d = src.d;
                    break;
                case VM_TYPE_STRING:
                    d = VM_StringToReal(text, true, &failed);
                    break;
                default:
                    d = (double)src.l;
                    break;
            }
            break;
        case VM_TYPE_INT32:
        case VM_TYPE_INT64:
            switch (src.type) {
                case VM_TYPE_DOUBLE:
                    l = to == VM_TYPE_INT32 ? (int64_t)Real_ToInt32(src.d) : Real_ToInt64(src.d);
                    break;
                case VM_TYPE_STRING:
                    l = VM_StringToInt64(text, true, &failed);
                    break;
                default:
                    l = src.l;
                    break;
            }
            if (to == VM_TYPE_INT32) l = (int32_t)(uint32_t)(uint64_t)l;
            break;
        case VM_TYPE_BOOL:
            switch (src.type) {
                case VM_TYPE_DOUBLE:
                    l = src.d > 0.5;
                    break;
                case VM_TYPE_STRING:
                    l = VM_StringToBool(text, true, &failed);
                    break;
                default:
                    l = src.l > 0;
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
            s = passString ? src.s : VM_NewStringRecord(buffer);
            break;
        }
        default:
            VM_Error(frame, "DoConv :: Execution Error");
            return sp;
    }
    (void)failed;
    // The source is consumed: its record passes on or is released.
    if (!passString) {
        if (fromValue)
            fromValue->ReleaseIfHeap();
        else if (from == VM_TYPE_STRING && src.s)
            RefCountedString_Release(src.s);
    }
    uint8_t* at;
    switch (to) {
        case VM_TYPE_DOUBLE:
            at = sp + fromSize - 8;
            VM_Write(at, d);
            break;
        case VM_TYPE_FLOAT:
            at = sp + fromSize - 4;
            VM_Write(at, (float)d);
            break;
        case VM_TYPE_INT32:
        case VM_TYPE_BOOL:
            at = sp + fromSize - 4;
            VM_Write(at, (int32_t)l);
            break;
        case VM_TYPE_INT64:
            at = sp + fromSize - 8;
            VM_Write(at, l);
            break;
        case VM_TYPE_STRING:
            at = sp + fromSize - 8;
            VM_Write(at, s);
            break;
        default:
            at = sp + fromSize - 16;
            std::memcpy(at, &out, 16);
            out.kind = VALUE_UNDEFINED;
            break;
    }
    return at;
}

// Decoded form of an int32-to-value conversion: the int32 becomes a number value in place.
uint8_t* VM_ConvInt32ToValue(uint32_t, uint8_t* sp, const uint8_t*, VMFrame*) {
    int32_t v = VM_Read<int32_t>(sp);
    uint8_t* at = sp + 4 - 16;
    RValue value;
    VM_SetNumber(&value, v);
    std::memcpy(at, &value, 16);
    return at;
}
