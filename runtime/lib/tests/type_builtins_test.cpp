/*
 * Exercises the type tests, function objects and weak references by builtin name, the way a script
 * would reach them. Two outcomes need telling apart throughout: a builtin that answers, and one
 * that returns without writing its result, which the tests see as undefined. Function objects are
 * made over the local routine Sum3 or over a registered builtin, and object identity is compared
 * by pointer.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/core/tests/js_fixture.h"
#include "runtime/lib/tests/lib_fixture.h"

namespace {

// Strings its arguments together as decimal digits instead of adding them, so that the result
// shows their order as well as their values: 1, 2, 3 give 123 and 3, 2 give 32.
void Sum3(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double total = 0;
    for (int i = 0; i < argc; ++i) total = total * 10 + RValue_ToReal(&args[i]);
    result = total;
}

class TypeBuiltins : public LibTest {
protected:
    // As a fixture member it is built before SetUp and destroyed after TearDown, so it spans the
    // whole test.
    JSObjectScope m_objects;
    // For calls that must answer with a bool. Where a builtin is expected to leave its result
    // alone, the tests use Call and look at the kind.
    bool Truth(const char* name, std::vector<RValue> args) {
        RValue r = Call(name, std::move(args));
        EXPECT_EQ(r.kind, VALUE_BOOL) << name;
        return r.val != 0;
    }
};

TEST_F(TypeBuiltins, KindTests) {
    RValue function = StructValue(JS_NewNativeFunction(Sum3, 0, false));
    RValue undefined;
    undefined.kind = VALUE_UNDEFINED;
    RValue ref;
    // The type goes in the high 32 bits; the low 32 bits, the index, stay 0.
    ref.v64 = (int64_t)REFTYPE_SPRITE << 32;
    ref.kind = VALUE_REF;
    struct Case {
        const char* name;
        RValue value;
        bool expected;
    } cases[] = {
        {"is_numeric", RValue(true), true},  {"is_real", RValue(true), false},  {"is_bool", RValue(true), true},
        {"is_real", RValue(1.0), true},      {"is_string", Str("a"), true},     {"is_array", Arr({}), true},
        {"is_undefined", undefined, true},   {"is_int64", RValue((int64_t)1), true}, {"is_handle", ref, true},
        {"is_numeric", ref, true},           {"is_numeric", Str("1"), false},   {"is_struct", function, true},
        {"is_method", function, true},       {"is_method", NewOrdinary(), false}, {"is_struct", NewOrdinary(), true},
        {"is_callable", function, true},     {"is_callable", Str("x"), false},  {"is_nan", Str("12"), false},
        {"is_nan", Str("word"), true},       {"is_nan", undefined, true},       {"is_nan", RValue(NAN), true},
        {"is_nan", RValue(1.0), false},      {"is_infinity", RValue(INFINITY), true},
        {"is_infinity", Str("word"), false},
    };
    for (Case& c : cases) EXPECT_EQ(Truth(c.name, {c.value}), c.expected) << c.name << " " << RValue_KindName(&c.value);

    EXPECT_EQ(Text("typeof", {function}), "method");
    EXPECT_EQ(Text("typeof", {RValue(true)}), "bool");
    EXPECT_EQ(Text("typeof", {RValue()}), "!typeof : argument is unset");
    EXPECT_EQ(Text("instanceof", {function}), "function");
    // A value that is no object leaves the result unwritten, and the text helper shows that as its
    // kind number.
    EXPECT_EQ(Text("instanceof", {RValue(1)}), "<kind 5>");
    EXPECT_EQ(Text("instanceof", {}), "!too many arguments to instanceof");
}

TEST_F(TypeBuiltins, MethodsOverBuiltins) {
    int index = Code_Function_FindBuiltin("string_length");
    RValue undefined;
    undefined.kind = VALUE_UNDEFINED;
    RValue first = Call("method", {undefined, RValue(index)});
    RValue second = Call("method", {undefined, RValue(index)});
    ASSERT_EQ(first.kind, VALUE_STRUCT);
    // Two unbound methods of one index are the same object, while bound ones below are made anew
    // on each call.
    EXPECT_EQ(first.pObj, second.pObj);
    RValue owner = NewOrdinary();
    RValue bound1 = Call("method", {owner, RValue(index)});
    RValue bound2 = Call("method", {owner, RValue(index)});
    EXPECT_NE(bound1.pObj, bound2.pObj);
    RValue self = Call("method_get_self", {bound1});
    EXPECT_EQ(self.pObj, owner.pObj);
    EXPECT_EQ(Call("method_get_self", {first}).kind, VALUE_UNDEFINED);
    // The index comes back by searching the function table for the routine, so this covers the
    // trip from index to object and back.
    EXPECT_EQ(Number("method_get_index", {first}), index);
    EXPECT_EQ(Call("method_get_index", {RValue(3)}).kind, VALUE_UNDEFINED);

    RValue function = StructValue(JS_NewNativeFunction(Sum3, 0, false));
    // Offset 2 with count -2 reads elements 2 and 1, the values 3 and 2. In the next call offset
    // -2 becomes 1 in an array of three, and elements 1 and 2 give 23.
    EXPECT_EQ(Number("method_call", {function, Arr({RValue(1), RValue(2), RValue(3)}), RValue(2), RValue(-2)}), 32);
    EXPECT_EQ(Number("method_call", {function, Arr({RValue(1), RValue(2), RValue(3)}), RValue(-2)}), 23);
    EXPECT_EQ(Error("method_call", {function, RValue(1)}), "method_call : argument 1 must be an array");
}

TEST_F(TypeBuiltins, WeakReferences) {
    RValue target = NewOrdinary();
    RValue weak = Call("weak_ref_create", {target});
    EXPECT_TRUE(Truth("weak_ref_alive", {weak}));
    EXPECT_EQ(Text("typeof", {weak}), "struct");
    EXPECT_EQ(Text("instanceof", {weak}), "weakref");
    EXPECT_TRUE(Truth("weak_ref_any_alive", {Arr({weak})}));
    // The number comes before the live reference, so the scan gives up without an answer.
    EXPECT_EQ(Call("weak_ref_any_alive", {Arr({RValue(1), weak})}).kind, VALUE_UNDEFINED);
    // The target's death clears the pointer.
    target.pObj->ClearWeakRefs();
    // The weak reference object itself is still there; only its target pointer is null.
    EXPECT_FALSE(Truth("weak_ref_alive", {weak}));
    EXPECT_EQ(Call("weak_ref_alive", {RValue(1)}).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Error("weak_ref_create", {RValue(1)}), "invalid argument passed to weak_ref_create");
    EXPECT_EQ(Error("weak_ref_alive", {}), "incorrect number of arguments to weak_ref_alive");
    EXPECT_EQ(Error("weak_ref_any_alive", {RValue(1)}), "first argument to weak_ref_any_alive is not an array");
}

}  // namespace
