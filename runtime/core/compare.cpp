// Comparison by the pair of kinds, dispatched through one table of rules.
#include "runtime/core/compare.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/value.h"

double g_MathEpsilon = 0.00001;

namespace {

enum Rule : uint8_t {
    OTHER,           // -1 when the left is a number, else 1
    REALS,           // number or bool with number or bool
    REAL_INT32,      // number with int32 or ref, in single precision
    REAL_INT64,      // number with int64
    BOOL_INT32,      // bool with int32 or ref
    BOOL_INT64,      // bool with int64
    INT32S,          // int32 with int32
    INT64_MIXED,     // int32 or ref with int64: the 32-bit side sign-extended
    INT64S,          // int64 with int64, ref with ref: whole payloads
    STRINGS,         // string with string
    REAL_STRING,     // number with string
    BOOL_STRING,     // bool with string
    INT32_STRING,    // int32 or ref with string
    INT64_STRING,    // int64 with string
    ARRAYS,          // array with array
    ARRAY_UNDEFINED, // array with undefined
    ARRAY_ILLEGAL,   // array with number, struct, int32, int64, bool or ref
    UNDEFINEDS,      // undefined with undefined
    INCOMPARABLE,    // undefined with number, struct, int32, int64, bool or ref
    ADDRESSES,       // ptr with ptr, struct with struct
};

struct RuleTable {
    uint8_t rules[16][16] = {};

    void Both(uint32_t a, uint32_t b, Rule rule) { rules[a][b] = rules[b][a] = rule; }
};

const RuleTable& Rules() {
    static const RuleTable table = [] {
        RuleTable t;
        const uint32_t numeric[] = {VALUE_NUMBER, VALUE_STRUCT, VALUE_INT32, VALUE_INT64, VALUE_BOOL, VALUE_REF};
        for (uint32_t kind : numeric) {
            t.Both(VALUE_ARRAY, kind, ARRAY_ILLEGAL);
            t.Both(VALUE_UNDEFINED, kind, INCOMPARABLE);
        }
        t.Both(VALUE_NUMBER, VALUE_NUMBER, REALS);
        t.Both(VALUE_NUMBER, VALUE_BOOL, REALS);
        t.Both(VALUE_BOOL, VALUE_BOOL, REALS);
        t.Both(VALUE_NUMBER, VALUE_INT32, REAL_INT32);
        t.Both(VALUE_NUMBER, VALUE_REF, REAL_INT32);
        t.Both(VALUE_NUMBER, VALUE_INT64, REAL_INT64);
        t.Both(VALUE_BOOL, VALUE_INT32, BOOL_INT32);
        t.Both(VALUE_BOOL, VALUE_REF, BOOL_INT32);
        t.Both(VALUE_BOOL, VALUE_INT64, BOOL_INT64);
        t.Both(VALUE_INT32, VALUE_INT32, INT32S);
        t.Both(VALUE_INT32, VALUE_INT64, INT64_MIXED);
        t.Both(VALUE_REF, VALUE_INT64, INT64_MIXED);
        t.Both(VALUE_INT64, VALUE_INT64, INT64S);
        t.Both(VALUE_REF, VALUE_REF, INT64S);
        t.Both(VALUE_STRING, VALUE_STRING, STRINGS);
        t.Both(VALUE_NUMBER, VALUE_STRING, REAL_STRING);
        t.Both(VALUE_BOOL, VALUE_STRING, BOOL_STRING);
        t.Both(VALUE_INT32, VALUE_STRING, INT32_STRING);
        t.Both(VALUE_REF, VALUE_STRING, INT32_STRING);
        t.Both(VALUE_INT64, VALUE_STRING, INT64_STRING);
        t.Both(VALUE_ARRAY, VALUE_ARRAY, ARRAYS);
        t.Both(VALUE_ARRAY, VALUE_UNDEFINED, ARRAY_UNDEFINED);
        t.Both(VALUE_UNDEFINED, VALUE_UNDEFINED, UNDEFINEDS);
        t.Both(VALUE_PTR, VALUE_PTR, ADDRESSES);
        t.Both(VALUE_STRUCT, VALUE_STRUCT, ADDRESSES);
        return t;
    }();
    return table;
}

// A difference that is NaN has no order: it counts as unequal.
int SignOf(double d) { return d < 0 ? -1 : d == 0 ? 0 : 1; }

template <typename T>
int Order(T a, T b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

int CompareReals(double left, double right, double epsilon) {
    double d = left - right;
    if (std::isnan(d)) {
        // inf - inf: two infinities of one sign are equal. Any other NaN (a NaN
        // operand) becomes 2 x epsilon: greater with a tolerance, but equal to
        // every number with epsilon 0. Scripts written for the runtime depend
        // on both answers, so they stay.
        d = (std::isinf(left) && std::isinf(right)) ? 0.0 : 2 * epsilon;
    }
    return std::fabs(d) <= epsilon ? 0 : SignOf(d);
}


double RealOf(const RValue* v) {
    switch (v->kind & KIND_MASK) {
        case VALUE_INT32:
        case VALUE_REF: return v->v32;
        case VALUE_INT64: return (double)v->v64;
        default: return v->val;
    }
}

int64_t Int64Of(const RValue* v) { return (v->kind & KIND_MASK) == VALUE_INT64 ? v->v64 : (int64_t)v->v32; }

bool IsString(const RValue* v) { return (v->kind & KIND_MASK) == VALUE_STRING; }

int CompareStrings(const RValue* left, const RValue* right) {
    const char* a = left->CStrOrNull();
    const char* b = right->CStrOrNull();
    // A missing text equals an empty one and is unequal (1) to any other.
    if (!a || !b) {
        const char* present = a ? a : b;
        return (present && *present) ? 1 : 0;
    }
    int c = std::strcmp(a, b);  // compares as unsigned bytes
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The pair of a string and another value, with the string converted to the
// other's kind; on failure the ordering mode reports and the answer is 1.
int CompareWithString(Rule rule, const RValue* left, const RValue* right, double epsilon, bool ordering) {
    bool stringOnLeft = IsString(left);
    const RValue* text = stringOnLeft ? left : right;
    const RValue* other = stringOnLeft ? right : left;
    const char* s = text->CStrOrEmpty();
    int result;
    switch (rule) {
        case REAL_STRING: {
            double converted;
            if (!Text_ToReal(s, &converted)) {
                if (ordering) Error_Report("unable to convert string \"%s\" to float", s);
                return 1;
            }
            return stringOnLeft ? CompareReals(converted, other->val, epsilon)
                                : CompareReals(other->val, converted, epsilon);
        }
        case BOOL_STRING: {
            bool converted;
            if (!Text_ToBool(s, &converted)) {
                if (ordering) Error_Report("unable to convert string \"%s\" to bool", s);
                return 1;
            }
            result = Order(Real_ToInt32(other->val), (int32_t)converted);
            break;
        }
        default: {
            int64_t converted;
            if (!Text_ToInt64(s, &converted)) {
                if (ordering) Error_Report("unable to convert string \"%s\" to int64", s);
                return 1;
            }
            result = rule == INT32_STRING ? Order(other->v32, (int32_t)converted) : Order(other->v64, converted);
            break;
        }
    }
    return stringOnLeft ? -result : result;
}

bool TakesPartInUnsetCompare(uint32_t kind) {
    switch (kind) {
        case VALUE_NUMBER:
        case VALUE_ARRAY:
        case VALUE_STRUCT:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF:
        case VALUE_UNSET: return true;
        default: return false;
    }
}

}  // namespace

int RValue_Compare(const RValue* left, const RValue* right, double epsilon, bool ordering) {
    uint32_t lk = left->kind & KIND_MASK;
    uint32_t rk = right->kind & KIND_MASK;
    if (lk > 15 || rk > 15) {
        if ((lk == VALUE_UNSET && TakesPartInUnsetCompare(rk)) || (rk == VALUE_UNSET && TakesPartInUnsetCompare(lk))) {
            Error_Report("Cannot compare unset variables");
            return 0;
        }
        return lk == VALUE_NUMBER ? -1 : 1;
    }
    switch ((Rule)Rules().rules[lk][rk]) {
        case REALS: return CompareReals(left->val, right->val, epsilon);
        case REAL_INT32: {
            // Single precision, as the runtime has always compared these pairs
            // and scripts depend on: int32 16777217 equals the number 16777216.
            float d = (float)RealOf(left) - (float)RealOf(right);
            return std::fabs(d) <= epsilon ? 0 : SignOf(d);
        }
        case REAL_INT64: {
            double d = RealOf(left) - RealOf(right);
            return std::fabs(d) <= epsilon ? 0 : SignOf(d);
        }
        case BOOL_INT32: {
            int32_t a = lk == VALUE_BOOL ? Real_ToInt32(left->val) : left->v32;
            int32_t b = rk == VALUE_BOOL ? Real_ToInt32(right->val) : right->v32;
            return Order(a, b);
        }
        case BOOL_INT64: {
            int64_t a = lk == VALUE_BOOL ? Real_ToInt64(left->val) : left->v64;
            int64_t b = rk == VALUE_BOOL ? Real_ToInt64(right->val) : right->v64;
            return Order(a, b);
        }
        case INT32S: return Order(left->v32, right->v32);
        case INT64_MIXED: return Order(Int64Of(left), Int64Of(right));
        case INT64S: return Order(left->v64, right->v64);
        case STRINGS: return CompareStrings(left, right);
        case REAL_STRING:
        case BOOL_STRING:
        case INT32_STRING:
        case INT64_STRING: return CompareWithString((Rule)Rules().rules[lk][rk], left, right, epsilon, ordering);
        case ARRAYS: return (left->pArray && left->pArray == right->pArray) ? 0 : 1;
        case ARRAY_UNDEFINED: return (lk == VALUE_ARRAY ? left : right)->pArray ? 1 : 0;
        case ARRAY_ILLEGAL:
            if (ordering) Error_Report("Illegal array use");
            return 1;
        case UNDEFINEDS: return 0;
        case INCOMPARABLE: return COMPARE_INCOMPARABLE;
        case ADDRESSES:
            // The lower address on the left answers 1: the runtime's order, kept.
            return left->ptr == right->ptr ? 0 : (uintptr_t)left->ptr < (uintptr_t)right->ptr ? 1 : -1;
        case OTHER:
        default: return lk == VALUE_NUMBER ? -1 : 1;
    }
}
