/*
 * Checks how script values convert to primitives, texts, numbers, booleans and 32 bit integers,
 * and how the comparisons build on those conversions. Small helpers make the values, and objects
 * get native valueOf and toString methods whose calls are logged in g_calls. Most tests walk a
 * table of rows and compare the status as well as the result: 0 is success, 1 means no primitive
 * or text could be had, and 2 means a method threw. Each test opens a JSObjectScope before it
 * creates any object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/core/instance.h"
#include "runtime/core/js_convert.h"
#include "runtime/core/js_object.h"
#include "raise_capture.h"
#include "js_fixture.h"

namespace {

// For kinds where the tag alone decides the outcome; the payload stays as the constructor left it.
RValue Kind(uint32_t kind) {
    RValue value;
    value.kind = kind;
    return value;
}

RValue Int32(int32_t v) {
    RValue value;
    // v32 covers just half of the 64 bits, so the rest is cleared first and holds no leftovers.
    value.v64 = 0;
    value.v32 = v;
    value.kind = VALUE_INT32;
    return value;
}

// Folds a failed conversion into the returned text, so a row that fails shows its status in the
// comparison instead of an empty string.
std::string StringOf(const RValue& value) {
    RValue text;
    int status = JS_ToString(&text, &value);
    if (status != 0) return "<status " + std::to_string(status) + ">";
    return text.CStrOrNull() ? text.CStrOrNull() : "<none>";
}

// Native methods for conversion tests: each records that it ran.
std::string g_calls;
// The name is logged before the result is set, so g_calls shows which methods were consulted and
// in what order.
void ValueOfSeven(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_calls += "valueOf ";
    result = 7.0;
}
// Hands self back as a struct. That is not a primitive, so a conversion can't take it as its
// answer.
void ValueOfStruct(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    g_calls += "valueOf ";
    result.kind = VALUE_STRUCT;
    result.pObj = reinterpret_cast<QVObjectBase*>(self);
}
void ToStringText(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_calls += "toString ";
    RValue_SetString(&result, "testo");
}
// Raises the exception flag and leaves the result alone. It logs nothing, which is why the row
// that uses it expects no calls.
void Throws(RValue&, CInstance*, CInstance*, int, RValue*) { g_JSException.exception = true; }

// A null function leaves that member out, so tests can make a method missing. The class name
// matters to the default hint, where "Date" tries toString first and "Object" tries valueOf.
RValue WithMethods(NativeBuiltinFn valueOf, NativeBuiltinFn toString, const char* className = "Object") {
    RValue object = NewOrdinary();
    object.pObj->m_className = className;
    if (valueOf) object.pObj->SetMemberObject("valueOf", JS_NewNativeFunction(valueOf, 0, false), 7);
    if (toString) object.pObj->SetMemberObject("toString", JS_NewNativeFunction(toString, 0, false), 7);
    return object;
}

TEST(JSConvert, ObjectsConvertThroughTheirMethodsInHintOrder) {
    JSObjectScope scope;
    // The two hints fall back differently. With the number hint a missing or unusable valueOf
    // gives NaN and toString is not tried, while the string hint goes on to valueOf when toString
    // is missing. The hint is a plain int: 0 and 7 act as the number hint here, 1 as the string
    // hint, 2 and 5 as the default.
    struct Case {
        const char* what;
        NativeBuiltinFn valueOf;
        NativeBuiltinFn toString;
        const char* className;
        int hint;
        int status;
        const char* result;  // the primitive as text
        const char* calls;
    } cases[] = {
        {"number hint: valueOf", ValueOfSeven, ToStringText, "Object", 0, 0, "7", "valueOf "},
        {"number hint: a struct from valueOf is NaN", ValueOfStruct, ToStringText, "Object", 0, 0, "NaN", "valueOf "},
        {"number hint: no valueOf is NaN", nullptr, ToStringText, "Object", 7, 0, "NaN", ""},
        {"string hint: toString first", ValueOfSeven, ToStringText, "Object", 1, 0, "testo", "toString "},
        {"string hint: valueOf when toString is missing", ValueOfSeven, nullptr, "Object", 1, 0, "7", "valueOf "},
        {"default hint on a Date: toString first", ValueOfSeven, ToStringText, "Date", 2, 0, "testo", "toString "},
        {"default hint otherwise: valueOf", ValueOfSeven, ToStringText, "Object", 5, 0, "7", "valueOf "},
        {"exception in a method", Throws, nullptr, "Object", 0, 2, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The exception flag and the log are global, so both are cleared for each row; otherwise
        // one row's exception or calls would count against the next.
        JSObjectScope::ClearException();
        g_calls.clear();
        RValue object = WithMethods(c.valueOf, c.toString, c.className);
        object.pObj->m_pPrototype = nullptr;  // no inherited toString
        RValue primitive;
        EXPECT_EQ(F_JS_ToPrimitive(&primitive, &object, c.hint), c.status);
        // After an exception there is no primitive to compare, so such a row is judged by its
        // status and calls.
        if (c.status == 0) {
            EXPECT_EQ(StringOf(primitive), c.result);
        }
        EXPECT_EQ(g_calls, c.calls);
    }
}

TEST(JSConvert, StringHintWithoutAnyTextFails) {
    JSObjectScope scope;
    RValue object = WithMethods(ValueOfStruct, ValueOfStruct);
    object.pObj->m_pPrototype = nullptr;
    RValue primitive;
    // Both methods return a struct, so the string hint runs out of choices and the status is 1.
    // JS_ToString returns 1 as well and leaves its result unset.
    EXPECT_EQ(F_JS_ToPrimitive(&primitive, &object, JS_HINT_STRING), 1);
    RValue text;
    EXPECT_EQ(JS_ToString(&text, &object), 1);
    EXPECT_EQ(text.kind, VALUE_UNSET);
    // A plain struct prints through the root prototype's toString.
    RValue plain = NewOrdinary();
    plain.pObj->SetMemberReal("a", 1, 7);
    EXPECT_EQ(StringOf(plain), "{ a : 1 }");
}

TEST(JSConvert, NumbersAndTexts) {
    JSObjectScope scope;
    RValue instance;
    instance.kind = VALUE_STRUCT;
    // The third argument is the instance's id, and it is the number this value converts to.
    instance.pObj = new CInstance(0, 0, 100007, 0, false);
    RValue ref;
    // A reference keeps its type in the upper 32 bits and its index in the lower ones. Text and
    // number both come from the index, so this one reads as 12 whatever its type.
    ref.v64 = ((int64_t)REFTYPE_SPRITE << 32) | 12;
    ref.kind = VALUE_REF;
    struct {
        const char* what;
        RValue value;
        const char* text;
        double number;  // NaN: expect NaN
    } rows[] = {
        {"undefined", Kind(VALUE_UNDEFINED), "undefined", 0},
        {"null", Kind(VALUE_NULL), "null", 0},
        {"true", RValue(true), "true", 1},
        {"int32", Int32(5), "5", 5},
        {"int64", RValue((int64_t)-3), "-3", -3},
        {"ref", ref, "12", 12},
        {"negative zero", RValue(-0.0), "0", 0},
        {"1e21", RValue(1e21), "1e+21", 1e21},
        {"NaN", RValue(std::nan("")), "NaN", NAN},
        {"infinity", RValue(-INFINITY), "-Infinity", -INFINITY},
        {"text", Text("12.5"), "12.5", 12.5},
        {"instance", instance, "<status 1>", 100007},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (std::string(row.what) != "instance") {
            EXPECT_EQ(StringOf(row.value), row.text);
        }
        RValue number;
        EXPECT_EQ(JS_ToNumber(&number, &row.value, false), 0);
        ASSERT_EQ(number.kind, VALUE_NUMBER);
        // NaN is unequal to itself, so an equality check could not pass for it.
        if (std::isnan(row.number))
            EXPECT_TRUE(std::isnan(number.val));
        else
            EXPECT_EQ(number.val, row.number);
    }
    // Kinds without a number leave the result as it was.
    RValue vec = Kind(VALUE_VEC3), keep(3.0);
    // The status is 0 here too, so a caller can't learn from it that nothing was written; it has
    // to give the result a value beforehand.
    EXPECT_EQ(JS_ToNumber(&keep, &vec, false), 0);
    EXPECT_EQ(keep.val, 3.0);
    EXPECT_EQ(StringOf(vec), "[[unknown]]");
}

TEST(JSConvert, BooleansAndCallables) {
    JSObjectScope scope;
    RaiseCaptureScope raise;
    // A text counts by its length and not by its number, so "0" is true while the empty text is
    // false. NaN is false like 0.
    struct {
        RValue value;
        bool truth;
    } rows[] = {
        {RValue(0.0), false},       {RValue(std::nan("")), false}, {RValue(-2.0), true},
        {Int32(0), false},          {Text(""), false},             {Text("0"), true},
        {Kind(VALUE_UNDEFINED), false}, {Kind(VALUE_NULL), false}, {RValue(true), true},
        {NewOrdinary(), true},
    };
    for (auto& row : rows) EXPECT_EQ(JS_ToBoolean(&row.value), row.truth) << RValue_KindName(&row.value);
    RValue vec = Kind(VALUE_VEC4);
    // A kind without a rule raises an error that names the function and the kind's number.
    EXPECT_EQ(ReportedBy([&] { JS_ToBoolean(&vec); }), "unhandled type (8) for JS_ToBoolean");
    RValue function = StructValue(JS_NewNativeFunction(ValueOfSeven, 0, false));
    EXPECT_TRUE(JS_IsCallable(&function));
    RValue plain = NewOrdinary();
    EXPECT_FALSE(JS_IsCallable(&plain));
    EXPECT_EQ(ReportedBy([&] { JS_IsCallable(&vec); }), "unhandled type for JS_IsCallable 8");
}

TEST(JSConvert, Int32AndUint32) {
    JSObjectScope scope;
    // The fraction is cut towards zero first, then the value wraps modulo 2^32: 4294967297 is 2^32
    // + 1 and gives 1, and -1.5 becomes -1, which is 4294967295 unsigned. NaN and infinity give 0.
    struct {
        double in;
        double int32;
        double uint32;
    } rows[] = {
        {2147483648.0, -2147483648.0, 2147483648.0},
        {4294967297.0, 1, 1},
        {-1.5, -1, 4294967295.0},
        {-0.0, 0, 0},
        {NAN, 0, 0},
        {INFINITY, 0, 0},
        {123.9, 123, 123},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        RValue in(row.in), out;
        EXPECT_EQ(JS_ToInt32(&out, &in), 0);
        // The results stay doubles, which hold the full unsigned range exactly.
        EXPECT_EQ(out.kind, VALUE_NUMBER);
        EXPECT_EQ(out.val, row.int32);
        EXPECT_EQ(JS_ToUint32(&out, &in), 0);
        EXPECT_EQ(out.val, row.uint32);
    }
    // A text goes through its number first: "-7.9" becomes -7.9, then -7. Rounding down would give
    // -8.
    RValue text = Text("-7.9"), out;
    EXPECT_EQ(JS_ToInt32(&out, &text), 0);
    EXPECT_EQ(out.val, -7);
}

TEST(JSConvert, LooseAndStrictEquality) {
    JSObjectScope scope;
    // Two empty structs with the same content: they equal themselves but not each other, since
    // structs compare by identity.
    RValue object = NewOrdinary(), other = NewOrdinary(), seven = WithMethods(ValueOfSeven, nullptr);
    struct {
        const char* what;
        RValue left, right;
        bool loose, strict;
    } rows[] = {
        {"numbers", RValue(1.0), RValue(1.0), true, true},
        {"zeros", RValue(0.0), RValue(-0.0), true, true},
        {"NaN", RValue(std::nan("")), RValue(std::nan("")), false, false},
        {"texts", Text("a"), Text("a"), true, true},
        {"number and text", RValue(5.0), Text("5"), true, false},
        {"text and number", Text(" 5"), RValue(5.0), true, false},
        {"undefined and null", Kind(VALUE_UNDEFINED), Kind(VALUE_NULL), true, false},
        {"null and null", Kind(VALUE_NULL), Kind(VALUE_NULL), true, true},
        {"bool and number", RValue(true), RValue(1.0), true, true},
        {"bool and text", RValue(true), Text("1"), true, false},
        {"same struct", object, object, true, true},
        {"other struct", object, other, false, false},
        {"struct by valueOf", RValue(7.0), seven, true, false},
        {"struct by valueOf, left", seven, Text("7"), true, false},
        {"int32 pair", Int32(5), Int32(5), false, false},
        {"number and int32", RValue(5.0), Int32(5), false, true},
        {"int32 and number", Int32(5), RValue(5.0), false, false},
        {"undefined and zero", Kind(VALUE_UNDEFINED), RValue(0.0), false, false},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Starts at a value that is neither 0 nor 1, so a call that forgets to write its answer
        // fails the check.
        double answer = -1;
        // Loose equality may run an object's methods, which can throw, so it returns a status and
        // writes the answer through the pointer. Strict equality returns its answer directly.
        EXPECT_EQ(JS_LooseEquals(&answer, &row.left, &row.right), 0);
        EXPECT_EQ(answer, row.loose ? 1.0 : 0.0);
        EXPECT_EQ(JS_StrictEquals(&row.left, &row.right), row.strict);
    }
    RValue throwing = WithMethods(Throws, nullptr);
    RValue one(1.0);
    double answer;
    // The exception from valueOf comes through as status 2; the answer is not read then.
    EXPECT_EQ(JS_LooseEquals(&answer, &one, &throwing), 2);
}

TEST(JSConvert, RelationalComparison) {
    JSObjectScope scope;
    RaiseCaptureScope raise;
    // Two texts compare as texts, and a prefix is the smaller one: "a" is below "ab". Any other
    // pair here compares as numbers, so 2 is below "10", and undefined counts as 0 against null's
    // absence of a row.
    struct {
        RValue left, right;
        int expected;  // 1 true, 0 false, -1 undefined
    } rows[] = {
        {Text("abc"), Text("abd"), 1},
        {Text("ab"), Text("a"), 0},
        {Text("a"), Text("ab"), 1},
        {Text("b"), Text("b"), 0},
        {Text("\xc3\xa9"), Text("z"), 0},  // code points, not bytes of the text
        {Text("z"), Text("\xf0\x9f\x98\x80"), 1},
        {RValue(1.0), RValue(2.0), 1},
        {RValue(2.0), Text("10"), 1},
        {RValue(0.0), RValue(-0.0), 0},
        {RValue(INFINITY), RValue(INFINITY), 0},
        {RValue(-INFINITY), RValue(1.0), 1},
        {RValue(1.0), RValue(-INFINITY), 0},
        {RValue(std::nan("")), RValue(1.0), -1},
        {Kind(VALUE_UNDEFINED), RValue(1.0), 1},
        {Text("x"), RValue(1.0), -1},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(StringOf(row.left) + " < " + StringOf(row.right));
        RValue out;
        EXPECT_EQ(JS_RelationalCompare(&out, &row.left, &row.right, true), 0);
        // When either side becomes NaN, as "x" does, the answer is the undefined kind rather than
        // 0, so a caller must check the kind before it reads val.
        if (row.expected < 0) {
            EXPECT_EQ(out.kind, VALUE_UNDEFINED);
        } else {
            EXPECT_EQ(out.kind, VALUE_NUMBER);
            EXPECT_EQ(out.val, row.expected);
        }
    }
    // The order of conversion follows the flag.
    g_calls.clear();
    RValue a = WithMethods(ValueOfSeven, nullptr), out;
    RValue b = WithMethods(ValueOfSeven, nullptr);
    EXPECT_EQ(JS_RelationalCompare(&out, &a, &b, false), 0);
    // Both objects convert to 7, and 7 is not below 7.
    EXPECT_EQ(out.val, 0);
    RValue ptr = Kind(VALUE_PTR);
    // The message names F_JS_ToPrimitive because the comparison converts its operands first, and a
    // pointer already fails there.
    EXPECT_EQ(ReportedBy([&] { JS_RelationalCompare(&out, &ptr, &a, true); }),
              "unhandled type for F_JS_ToPrimitive (3)");
}

}  // namespace
