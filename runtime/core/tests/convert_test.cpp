/*
 * These tests turn RValues of many kinds into reals, integers, bools, pointers, hash keys and
 * primitives, and check both the result and the reported text. Small builders make the inputs, and
 * most tests put them in a table of rows that ExpectConversions runs through one conversion. Later
 * tests cover structs, which convert by calling their own valueOf and toString members, then the
 * raw text parsers, the cast operators and the constants embedded in interpreter code. The tests
 * share the Convert fixture, whose capture scope is in place for the whole test body.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "runtime/core/convert.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_convert.h"
#include "object_fixture.h"
#include "runtime/core/support.h"
#include "value_fixtures.h"
#include "runtime/core/value.h"
#include "raise_capture.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The payload goes in through v64, so all eight bytes are set whatever the kind. With the default
// of 0, a pointer kind holds a null pointer: Make(VALUE_STRING) is a string without a record,
// which is a different case from Str(nullptr).
RValue Make(uint32_t kind, int64_t payload = 0) {
    RValue v;
    v.v64 = payload;
    v.kind = kind;
    return v;
}
RValue Num(double d) { return RValue(d); }
// Only v32 is written, over a payload of zeros, so the upper half stays 0 even for a negative
// number. A conversion that read all 64 bits of I32(-5) would give 4294967291 instead of -5.
RValue I32(int32_t i) {
    RValue v = Make(VALUE_INT32);
    v.v32 = i;
    return v;
}
// The type fills the upper 32 bits and the index the lower 32. The index is cast to uint32_t
// first, because a sign-extended -1 would overwrite the type: Ref(0x1000003, -1) must be
// 0x01000003FFFFFFFF.
RValue Ref(uint32_t type, int32_t index) { return Make(VALUE_REF, (int64_t)(((uint64_t)type << 32) | (uint32_t)index)); }
RValue Str(const char* text) {
    RValue v;
    RValue_SetString(&v, text);
    return v;
}
// A bool keeps its payload as a double in val, so a row can hold one that is neither 0 nor 1, such
// as Bool(2).
RValue Bool(double payload) {
    RValue v(true);
    v.val = payload;
    return v;
}

class Convert : public ::testing::Test {
protected:
    RaiseCaptureScope capture;
};

// A value, what a conversion gives for it, and what it reports ("" for none).
template <typename T>
struct ConversionRow {
    RValue value;
    T expected;
    // Must not be null: ExpectConversions reads its first character to tell whether a report is
    // expected.
    const char* error;
};

// The result is compared only where nothing is reported.
template <typename T, size_t N>
void ExpectConversions(T (*convert)(const RValue*), ConversionRow<T> (&rows)[N]) {
    for (ConversionRow<T>& row : rows) {
        T got = !row.expected;  // a value the conversion must overwrite
        // The assignment sits inside the lambda, so a report that unwinds out of the conversion
        // leaves `got` at its starting value. That is why the result is compared only for rows
        // without an error.
        EXPECT_EQ(ReportedBy([&] { got = convert(&row.value); }), row.error) << RValue_KindName(&row.value);
        if (!*row.error) {
            EXPECT_EQ(got, row.expected) << RValue_KindName(&row.value);
        }
    }
}

TEST_F(Convert, ToRealByKind) {
    ConversionRow<double> rows[] = {
        {Num(2.5), 2.5, ""},
        {Bool(1), 1.0, ""},
        {I32(-7), -7.0, ""},
        {Ref(0x1000001, 4), 4.0, ""},
        {RValue((int64_t)1 << 40), 1099511627776.0, ""},
        {Str("0b101"), 5.0, ""},
        {Str("12abc"), 12.0, ""},
        {Str("ref 7"), 7.0, ""},
        {Str("  -1.5e2"), -150.0, ""},
        {Str("0x10"), 16.0, ""},
        {Str("abc"), 0.0, "unable to convert string \"abc\" to number"},
        {Str("0b"), 0.0, "unable to convert string \"0b\" to number"},
        {Str(nullptr), 0.0, ""},
        {Make(VALUE_STRING), 0.0, ""},
        {Make(VALUE_PTR, 16), 0.0, "REAL argument incorrect type ptr"},
        {Make(VALUE_UNDEFINED), 0.0, "REAL argument incorrect type undefined"},
        {Make(VALUE_ARRAY), 0.0, "REAL argument incorrect type array"},
        {Make(VALUE_NULL), 0.0, "REAL argument incorrect type null"},
        {Make(VALUE_UNSET), 0.0, "REAL argument is unset"},
        {Make(0x4000000 | VALUE_INT32, 3), 3.0, ""},  // upper kind bits are masked off
    };
    ExpectConversions(RValue_ToReal, rows);
    // The second pass suppresses errors, so a failing conversion returns and its fallback of 0.0
    // can be compared too. Each row gets its own scope, so a pending mark from one row cannot
    // count for the next.
    for (ConversionRow<double>& row : rows) {
        ErrorSuppressScope quiet;
        EXPECT_EQ(RValue_ToReal(&row.value), row.expected);
        EXPECT_EQ(quiet.Pending(), *row.error != 0);
    }
}

// Numbers and text leave the 32-bit range differently. A double that does not fit gives INT32_MIN
// on either side, and so does NaN, while text stops at the nearest limit, so "99999999999" gives
// INT32_MAX. Wide integers and pointers keep their low 32 bits: 0x100000005 becomes 5.
TEST_F(Convert, ToInt32ByKind) {
    ConversionRow<int32_t> rows[] = {
        {Num(3.9), 3, ""},
        {Num(-3.9), -3, ""},
        {Num(2147483647.0), INT32_MAX, ""},
        {Num(2147483648.0), INT32_MIN, ""},
        {Num(-2147483649.0), INT32_MIN, ""},
        {Num(kNaN), INT32_MIN, ""},
        {Num(kInf), INT32_MIN, ""},
        {Bool(1), 1, ""},
        {RValue((int64_t)0x100000005), 5, ""},
        {Make(VALUE_PTR, 0x1234567800000009), 9, ""},
        {Ref(0x1000003, 12), 12, ""},
        {Str("42"), 42, ""},
        {Str(" -0b11"), 0, ""},  // not "0b" at the start: base 10 reads "-0"
        {Str("0b11"), 3, ""},
        {Str("99999999999"), INT32_MAX, ""},
        {Str("x1"), 0, "unable to convert string \"x1\" to integer"},
        {Make(VALUE_UNDEFINED), 0, "I32 argument is undefined"},
        {Make(VALUE_ARRAY), 0, "I32 argument is array"},
        {Make(VALUE_UNSET), 0, "I32 argument is unset"},
        {Make(VALUE_NULL), 0, "I32 argument incorrect type 12"},
    };
    ExpectConversions(RValue_ToInt32, rows);
}

// Unlike the 32-bit conversion, a double out of range stops at the nearest limit and NaN gives 0.
// A reference yields its index with the sign kept, so index -1 comes back as -1 and the type bits
// do not show. The array message begins with INT64 where the others begin with I64.
TEST_F(Convert, ToInt64ByKind) {
    ConversionRow<int64_t> rows[] = {
        {Num(kInf), INT64_MAX, ""},
        {Num(-kInf), INT64_MIN, ""},
        {Num(kNaN), 0, ""},
        {Num(1e300), INT64_MAX, ""},
        {Num(-2.7), -2, ""},
        {I32(-5), -5, ""},
        {Ref(0x1000003, -1), -1, ""},
        {Make(VALUE_PTR, 0x123456789), 0x123456789, ""},
        {Str("-9223372036854775808"), INT64_MIN, ""},
        {Str("123456789012"), 123456789012, ""},
        {Str("z"), 0, "unable to convert string \"z\" to int64"},
        {Make(VALUE_UNDEFINED), 0, "I64 argument is undefined"},
        {Make(VALUE_ARRAY), 0, "INT64 argument is array"},
        {Make(VALUE_UNSET), 0, "I64 argument is unset"},
        {Make(VALUE_VEC3), 0, "I64 argument incorrect type 4"},
    };
    ExpectConversions(RValue_ToInt64, rows);
}

// A number is true only above 0.5, not whenever it is nonzero: 0.5 and -1 are false, 0.51 and 1
// are true. Pointers are true when they are not null. Text may be the word true or false in mixed
// case, or a number held to the same threshold, so "0.6" is true and "0.5" is false.
TEST_F(Convert, ToBoolByKind) {
    ConversionRow<bool> rows[] = {
        {Num(0.5), false, ""},
        {Num(0.51), true, ""},
        {Bool(2), true, ""},
        {I32(-1), false, ""},
        {I32(1), true, ""},
        {RValue((int64_t)-3), false, ""},
        {Ref(0x1000001, 0), false, ""},
        {Make(VALUE_PTR, 8), true, ""},
        {Make(VALUE_PTR, 0), false, ""},
        {Make(VALUE_STRUCT, 0), false, ""},
        {Make(VALUE_UNDEFINED), false, ""},
        {Str("TRUE"), true, ""},
        {Str("0.6"), true, ""},
        {Str("0.5"), false, ""},
        {Str("False"), false, ""},
        {Str("yes"), false, "unable to convert string \"yes\" to bool"},
        {Str(nullptr), false, ""},
        {Make(VALUE_ARRAY), false, "bool argument is array"},
        {Make(VALUE_UNSET), false, "bool argument is unset"},
        {Make(VALUE_NULL), false, "bool argument incorrect type 12"},
    };
    ExpectConversions(RValue_ToBool, rows);
}

TEST_F(Convert, ToPtrByKind) {
    // Text is read as hexadecimal with or without a prefix, unlike in the integer conversions,
    // where "42" is decimal.
    RValue hex = Str("7fff0010");
    RValue prefixed = Str("0x10");
    RValue spaced = Str("  -0X1f");
    // The leading 0 counts as a digit and reading stops at the x, so the result is 0 and nothing
    // is reported.
    RValue zeroOnly = Str("0xg");
    RValue negative = I32(-2);
    RValue number = Num(12.9);
    EXPECT_EQ(RValue_ToPtr(&hex), 0x7fff0010);
    EXPECT_EQ(RValue_ToPtr(&prefixed), 0x10);
    EXPECT_EQ(RValue_ToPtr(&spaced), -0x1f);
    EXPECT_EQ(RValue_ToPtr(&zeroOnly), 0);
    EXPECT_EQ(RValue_ToPtr(&negative), -2);
    EXPECT_EQ(RValue_ToPtr(&number), 12);
    RValue undefined = Make(VALUE_UNDEFINED), unset = Make(VALUE_UNSET), null = Make(VALUE_NULL);
    EXPECT_EQ(ReportedBy([&] { RValue_ToPtr(&undefined); }), "PTR argument is undefined");
    EXPECT_EQ(ReportedBy([&] { RValue_ToPtr(&unset); }), "PTR argument is unset");
    EXPECT_EQ(ReportedBy([&] { RValue_ToPtr(&null); }), "PTR argument incorrect type 12");
}

TEST_F(Convert, HashKeys) {
    crc32_init_table();
    RValue text = Str("abc"), none = Str(nullptr), recordless = Make(VALUE_STRING);
    RValue array = MakeArray({Num(1)}), recordlessArray = Make(VALUE_ARRAY);
    RValue number = Num(-3.7), flag = Bool(1), undefined = Make(VALUE_UNDEFINED), unset = Make(VALUE_UNSET);
    RValue big = RValue((int64_t)0x1234567890), i = I32(-2);
    EXPECT_EQ(RValue_ToHash(&text), crc32_string("abc"));
    // Null text and a missing string record must stay apart: the first gives all ones, the second
    // 0.
    EXPECT_EQ(RValue_ToHash(&none), 0xFFFFFFFFu);
    EXPECT_EQ(RValue_ToHash(&recordless), 0u);
    // An array is keyed by the address of its element block, cut to 32 bits, and not by what the
    // elements hold.
    EXPECT_EQ(RValue_ToHash(&array), (uint32_t)(uintptr_t)array.pArray->m_elements);
    EXPECT_EQ(RValue_ToHash(&recordlessArray), 0u);
    // The fraction is dropped before the value wraps to unsigned: -3.7 becomes -3, then
    // 4294967293.
    EXPECT_EQ(RValue_ToHash(&number), (uint32_t)-3);
    // As a double, 1.0 is 0x3FF0000000000000, so its lower 32 bits are all zero.
    EXPECT_EQ(RValue_ToHash(&flag), 0u);  // the low half of the double 1.0
    EXPECT_EQ(RValue_ToHash(&undefined), 1u);
    EXPECT_EQ(RValue_ToHash(&big), 0x34567890u);
    EXPECT_EQ(RValue_ToHash(&i), (uint32_t)-2);
    EXPECT_EQ(ReportedBy([&] { RValue_ToHash(&unset); }), "HASH argument is unset");
}

TEST_F(Convert, StructsGoThroughTheScriptNumberConversion) {
    ObjectServicesScope names;
    RValue instance = Make(VALUE_STRUCT), plain = Make(VALUE_STRUCT);
    // The third constructor argument, 100042, is the number that the conversions below must give
    // for this instance.
    instance.pObj = new CInstance(1, 2, 100042, 0, false);
    plain.pObj = NewStruct();
    EXPECT_EQ(RValue_ToReal(&instance), 100042.0);
    EXPECT_EQ(RValue_ToInt32(&instance), 100042);
    EXPECT_EQ(RValue_ToInt64(&instance), 100042);
    EXPECT_TRUE(RValue_ToBool(&instance));
    // A struct without valueOf is NaN as a number.
    EXPECT_TRUE(std::isnan(RValue_ToReal(&plain)));
    // The NaN then follows the rules for doubles, which differ by width: INT32_MIN here, 0 for 64
    // bits.
    EXPECT_EQ(RValue_ToInt32(&plain), INT32_MIN);
    EXPECT_EQ(RValue_ToInt64(&plain), 0);
    // The pointer conversion skips the number step and gives the address of the object itself.
    EXPECT_EQ(RValue_ToPtr(&plain), (int64_t)(intptr_t)plain.pObj);

    RValue number;
    EXPECT_EQ(JS_ToNumber(&number, &instance, false), 0);
    EXPECT_EQ(number.val, 100042.0);
    RValue undefined = Make(VALUE_UNDEFINED), null = Make(VALUE_NULL), hex = Str("0x10");
    // Undefined and null both count as 0 here, although RValue_ToReal reports an error for each of
    // them.
    EXPECT_EQ(JS_ToNumber(&number, &undefined, false), 0);
    EXPECT_EQ(number.val, 0.0);
    EXPECT_EQ(JS_ToNumber(&number, &null, false), 0);
    EXPECT_EQ(number.val, 0.0);
    // With the last argument true, text may produce a 64-bit integer: "0x10" gives VALUE_INT64
    // with 16 in v64. The call below passes false and gets the double 16.0 from the same text.
    EXPECT_EQ(JS_ToNumber(&number, &hex, true), 0);
    EXPECT_EQ(number.Kind(), VALUE_INT64);
    EXPECT_EQ(number.v64, 16);
    EXPECT_EQ(JS_ToNumber(&hex, &hex, false), 0);  // the result may replace the text it reads
    EXPECT_EQ(hex.val, 16.0);

    RValue array = Make(VALUE_ARRAY), unset = Make(VALUE_UNSET);
    EXPECT_FALSE(JS_IsCallable(&plain));
    EXPECT_FALSE(JS_IsCallable(&unset));
    EXPECT_EQ(ReportedBy([&] { JS_IsCallable(&array); }), "unhandled type for JS_IsCallable 2");
    RValue ptr = Make(VALUE_PTR, 8);
    EXPECT_EQ(ReportedBy([&] { F_JS_ToPrimitive(&number, &ptr, 0); }), "unhandled type for F_JS_ToPrimitive (3)");
}

RValue& ReturnsFive(CInstance*, CInstance*, RValue& result, int, RValue**) {
    result = RValue(5);
    return result;
}
RValue& ReturnsText(CInstance*, CInstance*, RValue& result, int, RValue**) {
    RValue_SetString(&result, "testo");
    return result;
}
// Hands the object back as its own result, so a conversion that calls it never obtains a
// primitive.
RValue& ReturnsSelf(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    result.kind = VALUE_STRUCT;
    result.pObj = reinterpret_cast<QVObjectBase*>(self);
    return result;
}

// Wraps a native function in a script reference held by a struct value, the form in which the
// tests store valueOf and toString as members.
RValue MethodValue(NativeScriptFn fn) {
    auto* method = new CScriptRef(0, VALUE_UNSET);
    method->m_compiled = fn;
    RValue v = Make(VALUE_STRUCT);
    v.pObj = method;
    return v;
}

TEST_F(Convert, StructsConvertThroughValueOfAndToString) {
    ObjectServicesScope names;
    RValue five = MethodValue(ReturnsFive), text = MethodValue(ReturnsText), self = MethodValue(ReturnsSelf);
    QVObjectBase* prototype = NewStruct();
    // valueOf sits on the prototype and toString on the object itself, so the conversions below
    // pass only if member lookup follows the prototype.
    prototype->SetMemberValue("valueOf", &five, MEMBER_WRITABLE);
    QVObjectBase* both = NewStruct();
    both->SetPrototype(prototype);
    both->SetMemberValue("toString", &text, MEMBER_WRITABLE);
    RValue bothValue = Make(VALUE_STRUCT);
    bothValue.pObj = both;
    EXPECT_EQ(RValue_ToReal(&bothValue), 5.0);  // the number hint asks valueOf only
    RValue out;
    ASSERT_EQ(JS_ToString(&out, &bothValue), 0);
    EXPECT_STREQ(out.CStrOrEmpty(), "testo");  // the string hint tries toString first
    ASSERT_EQ(F_JS_ToPrimitive(&out, &bothValue, 5), 0);
    EXPECT_EQ(out.val, 5.0);  // default hint on a plain object: valueOf
    // Changing the class name alone reverses the order: the members and the hint are the same as
    // in the call above.
    both->m_className = "Date";
    ASSERT_EQ(F_JS_ToPrimitive(&out, &bothValue, 5), 0);
    EXPECT_STREQ(out.CStrOrEmpty(), "testo");  // default hint on a Date: toString first

    QVObjectBase* selfish = NewStruct();
    selfish->SetMemberValue("valueOf", &self, MEMBER_WRITABLE);
    selfish->SetMemberValue("toString", &self, MEMBER_WRITABLE);
    RValue selfishValue = Make(VALUE_STRUCT);
    selfishValue.pObj = selfish;
    EXPECT_TRUE(std::isnan(RValue_ToReal(&selfishValue)));  // valueOf gave a struct: NaN
    EXPECT_EQ(JS_ToString(&out, &selfishValue), 1);            // no primitive either way
}

TEST_F(Convert, TextParsers) {
    double d = -1;
    EXPECT_TRUE(Text_ToReal("0b101", &d));
    EXPECT_EQ(d, 5);
    // The sign is accepted after the prefix, so this is minus binary 11, or -3. A sign before "0b"
    // is not read as binary, as the " -0b11" row above shows.
    EXPECT_TRUE(Text_ToReal("0b-11", &d));
    EXPECT_EQ(d, -3);
    EXPECT_FALSE(Text_ToReal("0b2", &d));
    // Overflow counts as a successful parse that gives infinity, and underflow as one that gives a
    // zero with its sign kept.
    EXPECT_TRUE(Text_ToReal("1e400", &d));
    EXPECT_EQ(d, kInf);
    EXPECT_TRUE(Text_ToReal("-1e-400", &d));
    EXPECT_EQ(d, 0.0);
    // Negative zero compares equal to 0.0, so only the sign bit shows that the minus survived.
    EXPECT_TRUE(std::signbit(d));
    EXPECT_TRUE(Text_ToReal("inf", &d));
    EXPECT_EQ(d, kInf);
    EXPECT_TRUE(Text_ToReal("0x", &d));
    EXPECT_EQ(d, 0);
    EXPECT_TRUE(Text_ToReal("0x1p4", &d));
    EXPECT_EQ(d, 16);
    EXPECT_FALSE(Text_ToReal("ref x", &d));
    EXPECT_FALSE(Text_ToReal("+-1", &d));
    EXPECT_FALSE(Text_ToReal("", &d));

    int64_t i64 = 0;
    EXPECT_TRUE(Text_ToInt64("99999999999999999999", &i64));
    EXPECT_EQ(i64, INT64_MAX);
    // Leading white space and a plus sign are skipped, and reading stops at the first character
    // that is not a digit.
    EXPECT_TRUE(Text_ToInt64("\t+17z", &i64));
    EXPECT_EQ(i64, 17);
    int32_t i32 = 0;
    EXPECT_TRUE(Text_ToInt32("-99999999999", &i32));
    EXPECT_EQ(i32, INT32_MIN);
    EXPECT_FALSE(Text_ToInt32("- 1", &i32));

    bool b = false;
    EXPECT_TRUE(Text_ToBool("TRUE", &b));
    EXPECT_TRUE(b);
    // The return value tells whether the text was understood, and the bool itself comes back
    // through the pointer. Here the parse succeeds with the value false.
    EXPECT_TRUE(Text_ToBool("0.5", &b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(Text_ToBool("yes", &b));
    EXPECT_FALSE(Text_ToBool("true ", &b));
}

TEST_F(Convert, CompiledCodeOperators) {
    RValue number = Num(2.75), text = Str("8"), flag = Bool(1), big = RValue((int64_t)1 << 33);
    EXPECT_EQ((double)number, 2.75);
    EXPECT_EQ((int)number, 2);
    EXPECT_EQ((double)text, 8.0);
    EXPECT_EQ((int64_t)big, (int64_t)1 << 33);
    EXPECT_TRUE((bool)flag);
    // A default-constructed RValue is of the unset kind, so casting it must report.
    RValue unset;
    EXPECT_EQ(ReportedBy([&] { (void)(double)unset; }), "REAL argument is unset");
}

TEST_F(Convert, TypedConstantsOfInterpreterCode) {
    unsigned char code[64] = {};
    double d = 1.25;
    float f = -0.5f;
    int32_t i = -9;
    int64_t l = (int64_t)1 << 40;
    // The operands are packed as code would hold them: a double at 0, a float at 8, an int32 at
    // 12, an int64 at 16 and another int32 at 24, ending at byte 28.
    std::memcpy(code, &d, 8);
    std::memcpy(code + 8, &f, 4);
    std::memcpy(code + 12, &i, 4);
    std::memcpy(code + 16, &l, 8);
    std::memcpy(code + 24, &i, 4);
    RValue v;
    // Set beforehand to show that loading a constant replaces the kind and payload but leaves the
    // flags alone.
    v.flags = 0x5;
    const uint8_t* p = code;
    // Each call returns the position after the operand it read, so a wrong size for one type would
    // spoil every later load.
    p = VM_LoadTypedValue(&v, 0, p);
    EXPECT_EQ(v.Kind(), VALUE_NUMBER);
    EXPECT_EQ(v.val, 1.25);
    p = VM_LoadTypedValue(&v, 1, p);
    EXPECT_EQ(v.val, -0.5);
    p = VM_LoadTypedValue(&v, 2, p);
    EXPECT_EQ(v.val, -9);
    p = VM_LoadTypedValue(&v, 3, p);
    EXPECT_EQ(v.val, 1099511627776.0);
    p = VM_LoadTypedValue(&v, 4, p);
    EXPECT_EQ(v.Kind(), VALUE_BOOL);
    // The bool takes the integer as it is: -9 stays -9 and is not reduced to 1.
    EXPECT_EQ(v.val, -9);
    EXPECT_EQ(v.flags, 0x5u);
    EXPECT_EQ(p, code + 28);
    // Type codes 9 and 7 read no operand: the position stays where it was and the value becomes
    // undefined.
    EXPECT_EQ(VM_LoadTypedValue(&v, 9, p), p);
    EXPECT_EQ(v.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(VM_LoadTypedValue(&v, 7, p), p);
    EXPECT_EQ(v.Kind(), VALUE_UNDEFINED);
}

}  // namespace
