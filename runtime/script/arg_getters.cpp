// The argument getters of builtins.
#include "runtime/script/arg_getters.h"

#include <cmath>
#include <cstring>
#include <new>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/frame_arena.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_convert.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/core/value_print.h"
#include "runtime/script/builtin_registry.h"

namespace {

// Turns a builtin's arguments into C++ values and reports a wrong type through Error_Report, after
// which a getter returns a neutral value such as 0, false, null or -1. The number getters share
// ReadNumber, which tries the getter's own switch, converts a struct or number text once and tries
// again. The reference getters build on QVGetRef, which hands plain numbers to QVGetInt32. No
// getter checks position against the number of arguments, so the caller must have done so.
uint32_t KindOf(const RValue* value) { return value->kind & KIND_MASK; }

// Truncation toward zero as the processor does it: NaN and values outside the
// range give the lowest integer instead of undefined behaviour.
int64_t TruncToInt64(double d) {
    // The negated test catches NaN, for which both comparisons are false. The lower bound rounds
    // to -2^63 as a double, so exactly that value takes the early return too, which gives the same
    // number.
    if (!(d > -9223372036854775808.0 - 1024.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return (int64_t)d;
}
int32_t TruncToInt32(double d) {
    // The bounds are exclusive and one past the range, so fractions at the edge still truncate:
    // -2147483648.5 gives -2147483648 and 2147483647.9 gives 2147483647.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return (int32_t)d;
}

// Positions count from 0 in the code and from 1 in this message.
void ReportType(const RValue* value, int position, const char* expecting) {
    Error_Report("%s argument %d incorrect type (%s) expecting a %s", Builtin_RunningName(), position + 1,
                 RValue_KindName(value), expecting);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Strings that number getters convert: a leading digit, or for QVGetFloat
// also "-" followed by a digit.
bool IsNumberText(const RValue* value, bool allowMinus) {
    const char* text = value->CStrOrNull();
    if (!text) return false;
    // Only the start is looked at: "12abc" passes and is left to JS_ToNumber, while ".5", " 5" and
    // the empty text are refused. The second character is read only after a "-", so the terminator
    // is never passed.
    if (IsDigit(text[0])) return true;
    return allowMinus && text[0] == '-' && IsDigit(text[1]);
}

// Pending stands for status 2 of JS_ToNumber. ReadNumber then returns zero without a report,
// whereas Failed leads to the type error.
enum class Converted { Done, Failed, Pending };

// Converts a struct or a number text to a number value; Failed when the value
// is neither or the conversion gives no number.
Converted ToNumberAgain(RValue* out, const RValue* value, bool allowMinus, bool prefer64) {
    uint32_t kind = KindOf(value);
    if (kind != VALUE_STRUCT && !(kind == VALUE_STRING && IsNumberText(value, allowMinus))) return Converted::Failed;
    int status = JS_ToNumber(out, value, prefer64);
    if (status == 2) return Converted::Pending;
    if (status != 0) return Converted::Failed;
    // A successful status is not enough: the result must be one of the three kinds that every
    // number getter reads directly, or the second try would fail.
    uint32_t got = KindOf(out);
    return got == VALUE_NUMBER || got == VALUE_INT64 || got == VALUE_INT32 ? Converted::Done : Converted::Failed;
}

// Each number getter is a switch over the kinds it reads directly; anything
// else goes through ToNumberAgain and the same switch once more.
template <typename T, typename Direct>
T ReadNumber(RValue* args, int position, const char* expecting, bool allowMinus, bool prefer64, Direct direct) {
    const RValue* value = &args[position];
    // Left unset on purpose: direct fills it whenever it returns true, and it is not read
    // otherwise.
    T result;
    if (direct(value, &result)) return result;
    RValue number;
    switch (ToNumberAgain(&number, value, allowMinus, prefer64)) {
        case Converted::Done:
            if (direct(&number, &result)) return result;
            break;
        case Converted::Pending: return T{};
        case Converted::Failed: break;
    }
    // Reports the argument as it was passed, not the converted number.
    ReportType(value, position, expecting);
    return T{};
}

}  // namespace

bool QVGetBool(RValue* args, int position) {
    const RValue* value = &args[position];
    switch (KindOf(value)) {
        // The threshold is one half, so 0.5 and all negative numbers are false. Integers are true
        // only above zero, and -1 is false there too. Text is not converted here but reported.
        case VALUE_NUMBER: return value->val > 0.5;
        case VALUE_BOOL: return value->val != 0.0;
        case VALUE_PTR:
        case VALUE_STRUCT: return value->ptr != nullptr;
        case VALUE_INT32:
        // For a reference this is the index without its type, so a reference to index 0 is false.
        case VALUE_REF: return value->v32 > 0;
        case VALUE_INT64: return value->v64 > 0;
        case VALUE_UNDEFINED: return false;
        default:
            ReportType(value, position, "Boolean (QVGB)");
            return false;
    }
}

float QVGetFloat(RValue* args, int position) {
    // The only getter that allows a minus in text: "-5" reads as -5 here, while QVGetReal reports
    // it as a wrong type.
    return ReadNumber<float>(args, position, "Number (QVGF)", true, false, [](const RValue* v, float* out) {
        switch (KindOf(v)) {
            case VALUE_NUMBER:
            case VALUE_BOOL: *out = (float)v->val; return true;
            case VALUE_INT32:
            case VALUE_REF: *out = (float)v->v32; return true;
            case VALUE_INT64: *out = (float)v->v64; return true;
            default: return false;
        }
    });
}

double QVGetReal(RValue* args, int position) {
    return ReadNumber<double>(args, position, "Number (QVGR)", false, false, [](const RValue* v, double* out) {
        switch (KindOf(v)) {
            case VALUE_NUMBER:
            case VALUE_BOOL: *out = v->val; return true;
            case VALUE_INT32:
            case VALUE_REF: *out = v->v32; return true;
            case VALUE_INT64: *out = (double)v->v64; return true;
            default: return false;
        }
    });
}

int32_t QVGetInt32(RValue* args, int position) {
    return ReadNumber<int32_t>(args, position, "Number (QVGI32)", false, false, [](const RValue* v, int32_t* out) {
        switch (KindOf(v)) {
            case VALUE_NUMBER:
            // Truncates to 64 bits and keeps the lower 32, so large numbers wrap: 4294967297.0
            // gives 1 and 3000000000.0 gives -1294967296. NaN and values beyond 64 bits give 0,
            // the lower half of the lowest integer.
            case VALUE_BOOL: *out = (int32_t)TruncToInt64(v->val); return true;
            case VALUE_INT32:
            case VALUE_INT64:
            // Keeping the lower 32 bits drops a reference's type code and leaves its index.
            case VALUE_REF: *out = (int32_t)v->v64; return true;
            default: return false;
        }
    });
}

uint32_t QVGetUint32(RValue* args, int position) {
    return ReadNumber<uint32_t>(args, position, "Number (QVGU32)", false, false, [](const RValue* v, uint32_t* out) {
        switch (KindOf(v)) {
            // Negative numbers go through 32 bits, so -1 gives 0xffffffff and anything below the
            // range gives 0x80000000. The others go through 64 bits, which keeps 3000000000
            // intact. NaN is not below zero and ends as 0.
            case VALUE_NUMBER:
            case VALUE_BOOL:
                *out = v->val < 0 ? (uint32_t)TruncToInt32(v->val) : (uint32_t)TruncToInt64(v->val);
                return true;
            case VALUE_INT32:
            case VALUE_INT64:
            case VALUE_REF: *out = (uint32_t)v->v64; return true;
            default: return false;
        }
    });
}

int64_t QVGetInt64(RValue* args, int position) {
    // The only getter that asks JS_ToNumber to prefer 64 bits, since a double cannot hold every
    // integer above 2^53.
    return ReadNumber<int64_t>(args, position, "Number", false, true, [](const RValue* v, int64_t* out) {
        switch (KindOf(v)) {
            case VALUE_NUMBER:
            case VALUE_BOOL: *out = TruncToInt64(v->val); return true;
            case VALUE_INT32:
            case VALUE_REF: *out = v->v32; return true;
            case VALUE_INT64: *out = v->v64; return true;
            default: return false;
        }
    });
}

void* QVGetPtr(RValue* args, int position) {
    const RValue* value = &args[position];
    // A null pointer of the right kind is returned without a report, so null alone does not tell
    // the caller that the type was wrong.
    if (KindOf(value) == VALUE_PTR) return value->ptr;
    ReportType(value, position, "Pointer");
    return nullptr;
}

int64_t QVGetPtrOrNumber(RValue* args, int position) {
    const RValue* value = &args[position];
    switch (KindOf(value)) {
        case VALUE_NUMBER: return TruncToInt64(value->val);
        case VALUE_PTR:
        case VALUE_INT64: return value->v64;
        case VALUE_INT32:
        case VALUE_REF: return value->v32;
        default:
            ReportType(value, position, "Number or Pointer");
            // An argument of -1 gives the same result, so the caller cannot tell a wrong type by
            // the value alone.
            return -1;
    }
}

const char* QVGetString(RValue* args, int position) {
    const RValue* value = &args[position];
    switch (KindOf(value)) {
        // A string argument returns the value's own text without a copy, so it must not be used
        // after that value is changed or released. Other kinds return a copy in the frame arena.
        case VALUE_STRING: return value->CStrOrEmpty();
        case VALUE_NUMBER:
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_UNDEFINED:
        case VALUE_STRUCT:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF: break;
        default:
            ReportType(value, position, "String (QVGS)");
            return "";
    }
    // The starting size is only a first guess. RValue_AppendText gets all three variables by
    // address, so it can move the buffer and raise the capacity.
    int capacity = 16;
    char* start = static_cast<char*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, false));
    start[0] = '\0';
    char* end = start;
    RValue_AppendText(&end, &start, &capacity, value);
    char* text = static_cast<char*>(FrameArena_Alloc((size_t)capacity));
    // The extra byte is the terminator. The copy is made before the working buffer is freed,
    // through start as it stands after the append.
    std::memcpy(text, start, (size_t)(end - start) + 1);
    MemoryManager::Free(start);
    return text;
}

QVObjectBase* QVGetStruct(RValue* args, int position) {
    const RValue* value = &args[position];
    // Instances come with the struct kind as well, so the object's own kind has to be checked to
    // keep them out.
    if (value->kind == VALUE_STRUCT && value->pObj && value->pObj->m_kind != OBJECT_KIND_INSTANCE)
        return value->pObj;
    Error_Report("%s argument %d incorrect type (%s) needs to be a struct", Builtin_RunningName(), position + 1,
                 RValue_KindName(value));
    return nullptr;
}

RValueArray* QVGetArray(RValue* args, int position, bool refuseImmutable) {
    const RValue* value = &args[position];
    // An array value without an array counts as a wrong type, so a result other than null can be
    // used directly.
    if (KindOf(value) != VALUE_ARRAY || !value->pArray) {
        Error_Report("%s :: argument %d is not an array", Builtin_RunningName(), position);
        return nullptr;
    }
    if (refuseImmutable && (value->pArray->m_flags & RValueArray::FLAG_IMMUTABLE)) {
        Error_Report("%s :: argument %d cannot be an immutable array", Builtin_RunningName(), position);
        return nullptr;
    }
    return value->pArray;
}

namespace {

// The builtin "method", found once per table: its index is checked on each
// use, since the table is rebuilt by every run cycle.
int MethodBuiltinIndex() {
    static int cached = -1;
    // An index left from an earlier table shows as no entry or as an entry with another name.
    // Either one leads to a new search, as does the starting value -1.
    const RFunction* entry = Code_Function_Entry(cached);
    if (!entry || std::strcmp(entry->m_name, "method") != 0) cached = Code_Function_FindBuiltin("method");
    return cached;
}

}  // namespace

// A script reference is returned as it is. A function id is turned into one by calling the builtin
// "method" with undefined and the id, so the caller handles one form only. The result then lies in
// the frame arena and must not be kept beyond the frame.
RValue* QVGetMethod(RValue* args, int position, CInstance* self, CInstance* other) {
    RValue* value = &args[position];
    if (value->kind == VALUE_STRUCT && value->pObj && value->pObj->m_kind == OBJECT_KIND_SCRIPTREF)
        return value;
    bool isId = value->kind == VALUE_NUMBER || value->kind == VALUE_INT32 || value->kind == VALUE_INT64 ||
                value->kind == VALUE_BOOL ||
                (value->kind == VALUE_REF && (uint32_t)(value->v64 >> 32) == REFTYPE_SCRIPT);
    // A number must also name a function; one that does not falls through to the report at the
    // end, as does a failed call of the builtin.
    if (isId && RValue_IsFunction(value)) {
        int32_t id = value->kind == VALUE_NUMBER || value->kind == VALUE_BOOL ? (int32_t)value->val : value->v32;
        if (value->kind == VALUE_INT64) id = (int32_t)value->v64;
        // Values in the frame arena are never released: the collector keeps
        // the function object alive to the end of the frame like any local.
        RValue* made = new (FrameArena_Alloc(sizeof(RValue))) RValue();
        RValue methodArgs[2];
        methodArgs[0].kind = VALUE_UNDEFINED;
        methodArgs[1] = (double)id;
        if (Builtin_Call(MethodBuiltinIndex(), *made, self, other, 2, methodArgs)) return made;
    }
    Error_Report("%s :: argument %d is neither a method or a function", Builtin_RunningName(), position);
    return nullptr;
}

int32_t QVGetRef(RValue* args, int position, uint32_t typeCode, bool quiet) {
    const RValue* value = &args[position];
    // A number past any index names nothing: wrapped to 32 bits, 1e300 would
    // name asset 0.
    if (KindOf(value) == VALUE_NUMBER && !(value->val > -2147483649.0 && value->val < 2147483648.0)) return -1;
    // Plain numbers are accepted as an index. On this path quiet has no effect: QVGetInt32 reports
    // a wrong kind regardless.
    if (KindOf(value) != VALUE_REF) return QVGetInt32(args, position);
    // The type is in the upper half and the index in the lower. A reference of another type gives
    // -1 even if its index would be in range.
    uint32_t found = (uint32_t)(value->v64 >> 32);
    if (found == typeCode) return value->v32;
    if (!quiet)
        Error_Report("%s argument %d incorrect type (%s) expecting a %s", Builtin_RunningName(), position + 1,
                     RValue_RefTypeName((int)found), RValue_RefTypeName((int)typeCode));
    return -1;
}

namespace {

void ReportInvalidReference(int position, uint32_t typeCode) {
    Error_Report("%s argument %d invalid reference to (%s)", Builtin_RunningName(), position + 1,
                 RValue_RefTypeName((int)typeCode));
}

}  // namespace

int32_t QVGetRefIndex(RValue* args, int position, uint32_t typeCode, int32_t count, void* const* table, bool quiet) {
    int32_t index = QVGetRef(args, position, typeCode, quiet);
    // The range is tested before the table is read, so a bad index never reaches it. A report does
    // not change the result, and with quiet nothing is checked, so the caller must still be ready
    // for an index outside the table.
    if (!quiet && (index < 0 || index >= count || (table && !table[index]))) ReportInvalidReference(position, typeCode);
    return index;
}

int32_t QVGetRefIndexChecked(RValue* args, int position, uint32_t typeCode, bool (*valid)(int32_t index), bool quiet) {
    int32_t index = QVGetRef(args, position, typeCode, quiet);
    // The callback can be given -1 or any other number, so it has to do its own range check.
    // Without a callback each index is accepted.
    if (!quiet && valid && !valid(index)) ReportInvalidReference(position, typeCode);
    return index;
}

bool Builtin_RequireInstance(CInstance* self) {
    // self may be null or an object of another kind, so both are tested before a builtin treats it
    // as an instance.
    if (self && self->m_kind == OBJECT_KIND_INSTANCE) return true;
    Error_Report("%s() must be called in an instance context", Builtin_RunningName());
    return false;
}
