// The compiled code's arithmetic by pair of kinds. Integer arithmetic wraps in
// its width; an int32 meeting an int64 is widened first.
#include "runtime/core/operators.h"

#include <cmath>
#include <type_traits>

#include "runtime/core/compare.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/object.h"
#include "runtime/core/text_buffer.h"

namespace {

uint32_t KindOf(const RValue& v) { return v.kind & KIND_MASK; }

// The real of the right operand: its payload when it is a number.
double RealOf(const RValue& v) { return KindOf(v) == VALUE_NUMBER ? v.val : RValue_ToReal(&v); }

int64_t WideOf(const RValue& v) { return KindOf(v) == VALUE_INT64 ? v.v64 : (int64_t)v.v32; }

bool IsInteger(const RValue& v) { return KindOf(v) == VALUE_INT32 || KindOf(v) == VALUE_INT64; }

// Stores keep the flags word: a struct member keeps its attributes.
void StoreNumber(RValue& v, double number) {
    v.ReleaseIfHeap();
    v.val = number;
    v.kind = VALUE_NUMBER;
}

void StoreInt64(RValue& v, int64_t number) {
    v.ReleaseIfHeap();
    v.v64 = number;
    v.kind = VALUE_INT64;
}

void StoreInt32(RValue& v, int32_t number) {
    v.v64 = 0;
    v.v32 = number;
    v.kind = VALUE_INT32;
}

// Integer arithmetic wraps in its width.
struct Plus {
    static double Of(double a, double b) { return a + b; }
    static int32_t Of(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
    static int64_t Of(int64_t a, int64_t b) { return (int64_t)((uint64_t)a + (uint64_t)b); }
};

struct Minus {
    static double Of(double a, double b) { return a - b; }
    static int32_t Of(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
    static int64_t Of(int64_t a, int64_t b) { return (int64_t)((uint64_t)a - (uint64_t)b); }
};

int32_t Mul32(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }
int64_t Mul64(int64_t a, int64_t b) { return (int64_t)((uint64_t)a * (uint64_t)b); }

// Division and remainder of the most negative integer by -1 would trap; the
// wrapped answers are the most negative integer and 0.
struct Quotient {
    static int32_t Of(int32_t a, int32_t b) { return b == -1 ? (int32_t)(0u - (uint32_t)a) : a / b; }
    static int64_t Of(int64_t a, int64_t b) { return b == -1 ? (int64_t)(0 - (uint64_t)a) : a / b; }
};

struct Remainder {
    static int32_t Of(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }
    static int64_t Of(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }
};

bool IsZeroDivisor(double d) { return d == 0.0 || std::isnan(d); }

void ReportStringAdd() { Error_Report("unable to add a number to string"); }

// The templates below are the operators' own bodies: always inlined, so that
// sharing them costs the hot path no call.

// + and - with an int32 on the left: a number on the right makes a number, an
// int64 widens the left, anything else converts to 32 bits.
template <typename Op>
[[gnu::always_inline]] inline void CombineInt32(RValue& left, const RValue& right) {
    switch (KindOf(right)) {
        case VALUE_NUMBER: StoreNumber(left, Op::Of((double)left.v32, right.val)); break;
        case VALUE_INT64: StoreInt64(left, Op::Of((int64_t)left.v32, right.v64)); break;
        default: {
            int32_t operand = RValue_ToInt32(&right);
            StoreInt32(left, Op::Of(left.v32, operand));
            break;
        }
    }
}

// + and - with an int64 on the left: a number on the right makes a number,
// anything else converts to 64 bits.
template <typename Op>
[[gnu::always_inline]] inline void CombineInt64(RValue& left, const RValue& right) {
    if (KindOf(right) == VALUE_NUMBER)
        StoreNumber(left, Op::Of((double)left.v64, right.val));
    else
        left.v64 = Op::Of(left.v64, KindOf(right) == VALUE_INT64 ? right.v64 : RValue_ToInt64(&right));
}

// / and % of two integers: a zero divisor is reported, two int32 stay int32,
// anything else is worked in 64 bits.
template <typename Op>
[[gnu::always_inline]] inline void DivideIntegers(RValue& left, const RValue& right, const char* byZero) {
    if (WideOf(right) == 0)
        Error_ReportText(byZero);
    else if (KindOf(left) == VALUE_INT32 && KindOf(right) == VALUE_INT32)
        StoreInt32(left, Op::Of(left.v32, right.v32));
    else
        StoreInt64(left, Op::Of(WideOf(left), WideOf(right)));
}

// A plain number added to a value: an int or int64 keeps an integer left in
// its width (an int32 adds the low half of an int64); a double makes an
// integer left a number.
template <typename Number>
[[gnu::always_inline]] inline RValue& AddPlain(RValue& left, Number right) {
    constexpr bool kReal = std::is_floating_point_v<Number>;
    switch (KindOf(left)) {
        case VALUE_NUMBER:
        case VALUE_BOOL: left.val += (double)right; break;
        case VALUE_STRING: ReportStringAdd(); break;
        case VALUE_INT32:
            if constexpr (kReal)
                StoreNumber(left, left.v32 + right);
            else
                StoreInt32(left, Plus::Of(left.v32, (int32_t)right));
            break;
        case VALUE_INT64:
            if constexpr (kReal)
                StoreNumber(left, (double)left.v64 + right);
            else
                left.v64 = Plus::Of(left.v64, (int64_t)right);
            break;
        default: {
            RValue number(right);
            Error_InvalidOperands("+=", &left, &number);
            break;
        }
    }
    return left;
}

// ++ and --: a step of one in the kind of the value; ++ makes a bool a
// number, -- keeps it a bool.
template <typename Op, bool kBoolBecomesNumber>
[[gnu::always_inline]] inline RValue& StepByOne(RValue& value, const char* op) {
    switch (KindOf(value)) {
        case VALUE_NUMBER: value.val = Op::Of(value.val, 1.0); break;
        case VALUE_BOOL:
            if constexpr (kBoolBecomesNumber)
                StoreNumber(value, Op::Of(value.val, 1.0));
            else
                value.val = Op::Of(value.val, 1.0);
            break;
        case VALUE_STRING: StoreNumber(value, Op::Of(RValue_ToReal(&value), 1.0)); break;
        case VALUE_INT32: StoreInt32(value, Op::Of(value.v32, 1)); break;
        case VALUE_INT64: value.v64 = Op::Of(value.v64, (int64_t)1); break;
        default: {
            RValue one(1);
            Error_InvalidOperands(op, &value, &one);
            break;
        }
    }
    return value;
}

}  // namespace

RValue* QVObject_GetVarRef(QVObjectBase* object, int slot) { return object->GetVarRef(slot); }
RValue* QVObject_GetOwnVarRef(QVObjectBase* object, int slot) { return object->GetOwnVarRef(slot); }

void Error_InvalidOperands(const char* op, const RValue* left, const RValue* right) {
    struct Texts {
        TextBuffer left, right;
        ~Texts() {
            left.Free();
            right.Free();
        }
    } texts;
    {
        // An operand that cannot print (unset) prints as "": the report is about the operands.
        ErrorSuppressScope quiet;
        texts.left.AppendValue(left);
        texts.right.AppendValue(right);
    }
    Error_Report("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, texts.left.CStr(),
                 (int)(left->kind & KIND_MASK), texts.right.CStr(), (int)(right->kind & KIND_MASK));
}

RValue& RValue_AddValue(RValue& left, const RValue& right) {
    switch (KindOf(left)) {
        case VALUE_NUMBER:
        case VALUE_BOOL: left.val += RealOf(right); break;
        case VALUE_STRING:
            if (KindOf(right) == VALUE_STRING)
                RValue_ConcatStrings(&left, &right);
            else
                ReportStringAdd();
            break;
        case VALUE_INT32: CombineInt32<Plus>(left, right); break;
        case VALUE_INT64: CombineInt64<Plus>(left, right); break;
        default: Error_InvalidOperands("+=", &left, &right); break;
    }
    return left;
}

RValue& operator+=(RValue& left, int right) { return AddPlain(left, right); }

RValue& operator+=(RValue& left, int64_t right) { return AddPlain(left, right); }

RValue& operator+=(RValue& left, double right) { return AddPlain(left, right); }

RValue& RValue_SubtractValue(RValue& left, const RValue& right) {
    switch (KindOf(left)) {
        case VALUE_NUMBER:
        case VALUE_BOOL: left.val -= RealOf(right); break;
        case VALUE_STRING: {
            double minuend = RValue_ToReal(&left);
            double subtrahend = RealOf(right);
            StoreNumber(left, minuend - subtrahend);
            break;
        }
        case VALUE_INT32: CombineInt32<Minus>(left, right); break;
        case VALUE_INT64: CombineInt64<Minus>(left, right); break;
        default: Error_InvalidOperands("-=", &left, &right); break;
    }
    return left;
}

RValue& RValue_MultiplyValue(RValue& left, const RValue& right) {
    // The whole kind word decides: a number with upper kind bits set does not repeat.
    bool repeats = left.kind == VALUE_NUMBER || left.kind == VALUE_INT32 || left.kind == VALUE_INT64 ||
                   left.kind == VALUE_BOOL;
    if (repeats && KindOf(right) == VALUE_STRING) {
        RValue_RepeatString(&left, &right);
        return left;
    }
    switch (KindOf(left)) {
        case VALUE_NUMBER:
        case VALUE_BOOL: left.val *= RealOf(right); break;
        case VALUE_INT32:
        case VALUE_INT64:
            if (KindOf(left) == VALUE_INT32 && KindOf(right) == VALUE_INT32)
                StoreInt32(left, Mul32(left.v32, right.v32));
            else if (IsInteger(right))
                StoreInt64(left, Mul64(WideOf(left), WideOf(right)));
            else {
                double factor = RealOf(right);
                StoreNumber(left, (double)WideOf(left) * factor);
            }
            break;
        default: Error_InvalidOperands("*=", &left, &right); break;
    }
    return left;
}

RValue& RValue_DivideValue(RValue& left, const RValue& right) {
    switch (KindOf(left)) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            if (KindOf(right) == VALUE_PTR)
                Error_InvalidOperands("/=", &left, &right);
            else
                left.val /= RealOf(right);  // a zero divisor gives an infinity or NaN
            break;
        case VALUE_STRING: {
            double dividend = RValue_ToReal(&left);
            double divisor = RealOf(right);
            StoreNumber(left, dividend / divisor);
            break;
        }
        case VALUE_INT32:
        case VALUE_INT64:
            if (IsInteger(right)) {
                DivideIntegers<Quotient>(left, right, "divide by zero");
            } else if (KindOf(left) == VALUE_INT64 && KindOf(right) == VALUE_PTR) {
                Error_InvalidOperands("/=", &left, &right);
            } else {
                double divisor = RealOf(right);
                StoreNumber(left, (double)WideOf(left) / divisor);
            }
            break;
        default: Error_InvalidOperands("/=", &left, &right); break;
    }
    return left;
}

RValue& operator%=(RValue& left, const RValue& right) {
    switch (KindOf(left)) {
        case VALUE_NUMBER:
        case VALUE_BOOL: {
            if (KindOf(right) == VALUE_PTR) {
                Error_InvalidOperands("%=", &left, &right);
                break;
            }
            double divisor = RealOf(right);
            if (IsZeroDivisor(divisor))
                Error_Report("unable to mod by 0");
            else
                left.val = std::fmod(left.val, divisor);
            break;
        }
        case VALUE_STRING: {
            double divisor = RealOf(right);
            if (IsZeroDivisor(divisor)) {
                Error_Report("unable to mod by 0");
                break;
            }
            double dividend = RValue_ToReal(&left);
            StoreNumber(left, std::fmod(dividend, divisor));
            break;
        }
        case VALUE_INT32:
        case VALUE_INT64:
            if (IsInteger(right)) {
                DivideIntegers<Remainder>(left, right, "unable to mod by 0");
            } else if (KindOf(right) == VALUE_PTR) {
                Error_InvalidOperands("%=", &left, &right);
            } else {
                double divisor = RealOf(right);
                if (IsZeroDivisor(divisor))
                    Error_Report("unable to mod by 0");
                else
                    StoreNumber(left, std::fmod((double)WideOf(left), divisor));
            }
            break;
        default: Error_InvalidOperands("%=", &left, &right); break;
    }
    return left;
}

RValue& operator++(RValue& value) { return StepByOne<Plus, true>(value, "++"); }

RValue& operator--(RValue& value) { return StepByOne<Minus, false>(value, "--"); }

RValue operator++(RValue& value, int) {
    RValue old(value);
    ++value;
    return old;
}

RValue operator--(RValue& value, int) {
    RValue old(value);
    --value;
    return old;
}

bool operator==(const RValue& l, const RValue& r) { return RValue_Compare(&l, &r, g_MathEpsilon, false) == 0; }
bool operator!=(const RValue& l, const RValue& r) { return RValue_Compare(&l, &r, g_MathEpsilon, false) != 0; }
bool operator<(const RValue& l, const RValue& r) {
    int c = RValue_Compare(&l, &r, g_MathEpsilon, true);
    return c < 0 && c != COMPARE_INCOMPARABLE;
}
bool operator<=(const RValue& l, const RValue& r) {
    int c = RValue_Compare(&l, &r, g_MathEpsilon, true);
    return c <= 0 && c != COMPARE_INCOMPARABLE;
}
bool operator>(const RValue& l, const RValue& r) { return RValue_Compare(&l, &r, g_MathEpsilon, true) > 0; }
bool operator>=(const RValue& l, const RValue& r) { return RValue_Compare(&l, &r, g_MathEpsilon, true) >= 0; }
