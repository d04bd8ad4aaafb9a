// The operators of compiled code on values. The compound forms change the
// left operand in place; the plain forms copy the left operand (compiled copy)
// and apply the compound form. A plain int, float or double operand stands
// for a number. Comparisons go through RValue_Compare with g_MathEpsilon:
// equality mode for == and !=, ordering mode for the rest.
//
// Numbers on both sides take an inline path that neither calls nor allocates.
// When an error report returns (errors suppressed), a failed conversion reads
// as 0 and an invalid pair of kinds leaves the left operand as it was.
#pragma once

#include <cstdint>

#include "runtime/core/value.h"

// The object model's variable for reading (along the prototype chain) and
// the object's own variable for writing (added when missing).
RValue* QVObject_GetVarRef(QVObjectBase* object, int slot);
RValue* QVObject_GetOwnVarRef(QVObjectBase* object, int slot);

// Reports "invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)".
void Error_InvalidOperands(const char* op, const RValue* left, const RValue* right);

RValue& RValue_AddValue(RValue& left, const RValue& right);
RValue& RValue_SubtractValue(RValue& left, const RValue& right);
RValue& RValue_MultiplyValue(RValue& left, const RValue& right);
RValue& RValue_DivideValue(RValue& left, const RValue& right);
RValue& RValue_ModuloValue(RValue& left, const RValue& right);

inline bool RValue_BothNumbers(const RValue& a, const RValue& b) { return ((a.kind | b.kind) & KIND_MASK) == 0; }

inline RValue& operator+=(RValue& left, const RValue& right) {
    if (RValue_BothNumbers(left, right)) {
        left.val += right.val;
        return left;
    }
    return RValue_AddValue(left, right);
}
RValue& operator+=(RValue& left, int right);
RValue& operator+=(RValue& left, int64_t right);
RValue& operator+=(RValue& left, double right);

inline RValue& operator-=(RValue& left, const RValue& right) {
    if (RValue_BothNumbers(left, right)) {
        left.val -= right.val;
        return left;
    }
    return RValue_SubtractValue(left, right);
}
inline RValue& operator*=(RValue& left, const RValue& right) {
    if (RValue_BothNumbers(left, right)) {
        left.val *= right.val;
        return left;
    }
    return RValue_MultiplyValue(left, right);
}
inline RValue& operator/=(RValue& left, const RValue& right) {
    if (RValue_BothNumbers(left, right)) {
        left.val /= right.val;
        return left;
    }
    return RValue_DivideValue(left, right);
}
RValue& operator%=(RValue& left, const RValue& right);

RValue& operator++(RValue& value);
RValue& operator--(RValue& value);
RValue operator++(RValue& value, int);
RValue operator--(RValue& value, int);

inline RValue operator+(const RValue& l, const RValue& r) { RValue v(l); v += r; return v; }
inline RValue operator+(const RValue& l, int r) { RValue v(l); v += r; return v; }
inline RValue operator+(const RValue& l, double r) { RValue v(l); v += r; return v; }
inline RValue operator+(const RValue& l, float r) { RValue v(l); v += (double)r; return v; }
inline RValue operator+(int l, const RValue& r) { RValue v(l); v += r; return v; }

inline RValue operator-(const RValue& l, const RValue& r) { RValue v(l); v -= r; return v; }
inline RValue operator-(const RValue& l, int r) { RValue v(l); v -= RValue(r); return v; }
inline RValue operator-(const RValue& l, double r) { RValue v(l); v -= RValue(r); return v; }
inline RValue operator-(int l, const RValue& r) { RValue v(l); v -= r; return v; }

inline RValue operator*(const RValue& l, const RValue& r) { RValue v(l); v *= r; return v; }
inline RValue operator*(const RValue& l, int r) { RValue v(l); v *= RValue(r); return v; }
inline RValue operator*(const RValue& l, double r) { RValue v(l); v *= RValue(r); return v; }
inline RValue operator*(double l, const RValue& r) { RValue v(l); v *= r; return v; }
inline RValue operator*(int l, const RValue& r) { RValue v(l); v *= r; return v; }

inline RValue operator/(const RValue& l, const RValue& r) { RValue v(l); v /= r; return v; }
inline RValue operator/(const RValue& l, double r) { RValue v(l); v /= RValue(r); return v; }
inline RValue operator/(double l, const RValue& r) { RValue v(l); v /= r; return v; }

inline RValue operator%(const RValue& l, const RValue& r) { RValue v(l); v %= r; return v; }

// Comparisons. An int or double operand is a number.
bool operator==(const RValue& l, const RValue& r);
bool operator!=(const RValue& l, const RValue& r);
bool operator<(const RValue& l, const RValue& r);
bool operator<=(const RValue& l, const RValue& r);
bool operator>(const RValue& l, const RValue& r);
bool operator>=(const RValue& l, const RValue& r);
inline bool operator==(const RValue& l, int r) { return l == RValue(r); }
inline bool operator!=(const RValue& l, int r) { return l != RValue(r); }
inline bool operator<(const RValue& l, int r) { return l < RValue(r); }
inline bool operator<=(const RValue& l, int r) { return l <= RValue(r); }
inline bool operator>(const RValue& l, int r) { return l > RValue(r); }
inline bool operator>=(const RValue& l, int r) { return l >= RValue(r); }
inline bool operator==(const RValue& l, double r) { return l == RValue(r); }
inline bool operator!=(const RValue& l, double r) { return l != RValue(r); }
inline bool operator<(const RValue& l, double r) { return l < RValue(r); }
inline bool operator<=(const RValue& l, double r) { return l <= RValue(r); }
inline bool operator>(const RValue& l, double r) { return l > RValue(r); }
inline bool operator>=(const RValue& l, double r) { return l >= RValue(r); }
