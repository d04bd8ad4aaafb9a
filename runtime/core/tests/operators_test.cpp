/*
 * Checks value arithmetic, mostly through tables: a row gives the operands and an expected
 * Outcome, ReportedBy runs the operator and returns the text of any report, and ExpectOutcome
 * compares kind and payload when none was expected. The left operand's kind largely decides the
 * rules, so mixed kinds appear in both orders. The last tests turn to what script calls rely on:
 * frame and array-owner scopes that unwind, variable references along prototypes, and argument
 * copies that hold their own counts.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/operators.h"
#include "runtime/core/script_args.h"
#include "runtime/core/stack_trace.h"
#include "object_fixture.h"
#include "raise_capture.h"
#include "value_fixtures.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();

using Op = std::function<RValue(RValue&, const RValue&)>;
// Like the four below, it changes left in place and returns a copy; the table test ignores the
// copy and checks left.
const Op kAdd = [](RValue& l, const RValue& r) { return l += r; };
const Op kSub = [](RValue& l, const RValue& r) { return l -= r; };
const Op kMul = [](RValue& l, const RValue& r) { return l *= r; };
const Op kDiv = [](RValue& l, const RValue& r) { return l /= r; };
const Op kMod = [](RValue& l, const RValue& r) { return l %= r; };

// The expected outcome: a kind with a payload (number, int32 or int64), a
// text for strings, or the text of the report.
struct Outcome {
    // Says which of the fields below counts; the others keep their defaults.
    uint32_t kind;
    double number = 0;
    // Serves int32 and int64 alike, as the kind already tells them apart.
    int64_t integer = 0;
    const char* text = "";
    // Empty means that the operation must succeed; a text means that it must be reported and no
    // result is compared.
    const char* error = "";
};
Outcome Num(double d) { return {VALUE_NUMBER, d}; }
// A bool carries a double and is not limited to 0 and 1: true + 1 is a bool holding 2.
Outcome Flag(double d) { return {VALUE_BOOL, d}; }
Outcome I32(int32_t i) { return {VALUE_INT32, 0, i}; }
Outcome I64(int64_t i) { return {VALUE_INT64, 0, i}; }
Outcome Text(const char* s) { return {VALUE_STRING, 0, 0, s}; }
// The kind is a filler here, since rows with an error skip ExpectOutcome.
Outcome Fails(const char* error) { return {VALUE_UNSET, 0, 0, "", error}; }

// The kind is asserted, not just expected, so a mismatch returns before the switch reads a payload
// field that belongs to another kind.
void ExpectOutcome(const RValue& v, const Outcome& expected, const std::string& what) {
    ASSERT_EQ(v.Kind(), expected.kind) << what;
    switch (expected.kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            // NaN compares unequal even to itself, so it needs its own test.
            if (std::isnan(expected.number))
                EXPECT_TRUE(std::isnan(v.val)) << what;
            else
                EXPECT_EQ(v.val, expected.number) << what;
            break;
        case VALUE_INT32: EXPECT_EQ(v.v32, expected.integer) << what; break;
        case VALUE_INT64: EXPECT_EQ(v.v64, expected.integer) << what; break;
        case VALUE_STRING: EXPECT_STREQ(v.CStrOrEmpty(), expected.text) << what; break;
    }
}

class Operators : public ::testing::Test {
protected:
    // Lives as long as the fixture, which gtest builds anew for each test, so a report captured in
    // one test does not reach the next.
    RaiseCaptureScope capture;
};

// The operators are not symmetric. A digit string on the left works with - (\"5\" - 2 = 3) but
// fails with +, and 3 * \"ab\" repeats the text while \"ab\" * 3 is an error. Integers wrap:
// INT32_MAX + 1 gives INT32_MIN. The smallest integer divided by -1 gives itself, with remainder
// 0, cases in which plain C++ division overflows.
TEST_F(Operators, CompoundFormsByPairOfKinds) {
    // \"5\" converts to a number and \"x\" does not, so the two tell a failed conversion from a
    // refused kind.
    RValue s5 = MakeString("5"), ab = MakeString("ab"), cd = MakeString("cd"), word = MakeString("x");
    // Neither kind takes part in arithmetic; the pointer's 0x10 appears in the expected report
    // texts.
    RValue ptr = MakeValue(VALUE_PTR, 0x10), undef = MakeValue(VALUE_UNDEFINED);
    // Too wide for 32 bits yet exact as a double, so a lost upper half or a wrong kind shows in
    // the result.
    const int64_t big = (int64_t)1 << 40;
    struct Row {
        const char* what;
        RValue left;
        // Refers to the constants above, which outlive the table.
        const Op& op;
        RValue right;
        Outcome expected;
    } rows[] = {
        {"number + number", RValue(1.5), kAdd, RValue(2), Num(3.5)},
        {"true + 1 stays bool", RValue(true), kAdd, RValue(1), Flag(2)},
        {"number + digit string", RValue(1), kAdd, s5, Num(6)},
        {"number + int64", RValue(1), kAdd, RValue(big), Num(1 + (double)big)},
        {"number + word", RValue(1), kAdd, word, Fails("unable to convert string \"x\" to number")},
        {"number + undefined", RValue(1), kAdd, undef, Fails("REAL argument incorrect type undefined")},
        {"string + string", ab, kAdd, cd, Text("abcd")},
        {"digit string + 2", s5, kAdd, RValue(2), Fails("unable to add a number to string")},
        {"string + int64", ab, kAdd, RValue(big), Fails("unable to add a number to string")},
        {"int32 max + int32 1 wraps", MakeInt32(INT32_MAX), kAdd, MakeInt32(1), I32(INT32_MIN)},
        {"int32 max + number 1", MakeInt32(INT32_MAX), kAdd, RValue(1), Num(2147483648.0)},
        {"int32 + int64", MakeInt32(-1), kAdd, RValue(big), I64(big - 1)},
        {"int32 + digit string", MakeInt32(1), kAdd, s5, I32(6)},
        {"int32 + bool", MakeInt32(1), kAdd, RValue(true), I32(2)},
        {"int64 + number", RValue(big), kAdd, RValue(0.5), Num((double)big + 0.5)},
        {"int64 + int32", RValue(big), kAdd, MakeInt32(-1), I64(big - 1)},
        {"int64 max + int64 1 wraps", RValue(INT64_MAX), kAdd, RValue((int64_t)1), I64(INT64_MIN)},
        {"undefined + 1", undef, kAdd, RValue(1), Fails("invalid type for += lhs=undefined (type=5), rhs=1 (type=0)")},
        {"ptr + 1", ptr, kAdd, RValue(1), Fails("invalid type for += lhs=0x10 (type=3), rhs=1 (type=0)")},

        {"number - number", RValue(5), kSub, RValue(7.5), Num(-2.5)},
        {"bool - number stays bool", RValue(true), kSub, RValue(1), Flag(0)},
        {"digit string - 2", s5, kSub, RValue(2), Num(3)},
        {"word - 2", word, kSub, RValue(2), Fails("unable to convert string \"x\" to number")},
        {"int32 - number", MakeInt32(5), kSub, RValue(0.5), Num(4.5)},
        {"int32 - int64", MakeInt32(5), kSub, RValue(big), I64(5 - big)},
        {"int32 min - int32 1 wraps", MakeInt32(INT32_MIN), kSub, MakeInt32(1), I32(INT32_MAX)},
        {"int64 - number", RValue(big), kSub, RValue(1), Num((double)big - 1)},
        {"int64 - int32", RValue(big), kSub, MakeInt32(1), I64(big - 1)},
        {"undefined - 1", undef, kSub, RValue(1), Fails("invalid type for -= lhs=undefined (type=5), rhs=1 (type=0)")},

        {"3 * string", RValue(3), kMul, ab, Text("ababab")},
        {"int32 2 * string", MakeInt32(2), kMul, ab, Text("abab")},
        {"0 * string", RValue(0), kMul, ab, Text("")},
        {"string * 3", ab, kMul, RValue(3), Fails("invalid type for *= lhs=ab (type=1), rhs=3 (type=0)")},
        {"upper kind bits do not repeat", MakeValue(0x1000000 | VALUE_NUMBER, 0), kMul, ab, Fails("unable to convert string \"ab\" to number")},
        {"number * bool", RValue(2.5), kMul, RValue(true), Num(2.5)},
        {"int32 * int32 wraps", MakeInt32(65536), kMul, MakeInt32(65536), I32(0)},
        {"int32 * int64", MakeInt32(3), kMul, RValue(big), I64(3 * big)},
        {"int64 * int32", RValue(big), kMul, MakeInt32(-2), I64(-2 * big)},
        {"int32 * number", MakeInt32(3), kMul, RValue(0.5), Num(1.5)},

        {"number / 0", RValue(7), kDiv, RValue(0), Num(kInf)},
        {"number / ptr", RValue(7), kDiv, ptr, Fails("invalid type for /= lhs=7 (type=0), rhs=0x10 (type=3)")},
        {"string / number", MakeString("9"), kDiv, RValue(2), Num(4.5)},
        {"int32 7 / int32 2", MakeInt32(7), kDiv, MakeInt32(2), I32(3)},
        {"int32 -7 / int32 2", MakeInt32(-7), kDiv, MakeInt32(2), I32(-3)},
        {"int32 7 / number 2", MakeInt32(7), kDiv, RValue(2), Num(3.5)},
        {"int32 / int32 0", MakeInt32(7), kDiv, MakeInt32(0), Fails("divide by zero")},
        {"int64 / int64 0", RValue(big), kDiv, RValue((int64_t)0), Fails("divide by zero")},
        {"int32 min / -1", MakeInt32(INT32_MIN), kDiv, MakeInt32(-1), I32(INT32_MIN)},
        {"int64 min / -1", RValue(INT64_MIN), kDiv, RValue((int64_t)-1), I64(INT64_MIN)},
        {"int64 min / int32 -1", RValue(INT64_MIN), kDiv, MakeInt32(-1), I64(INT64_MIN)},
        {"int32 / int64", MakeInt32(9), kDiv, RValue((int64_t)2), I64(4)},
        {"int64 / ptr", RValue(big), kDiv, ptr, Fails("invalid type for /= lhs=1099511627776 (type=10), rhs=0x10 (type=3)")},
        {"undefined / 1", undef, kDiv, RValue(1), Fails("invalid type for /= lhs=undefined (type=5), rhs=1 (type=0)")},

        {"number % number", RValue(7.5), kMod, RValue(2), Num(1.5)},
        {"negative number % number", RValue(-7), kMod, RValue(3), Num(-1)},
        {"number % 0", RValue(7), kMod, RValue(0), Fails("unable to mod by 0")},
        {"number % NaN", RValue(7), kMod, RValue(std::nan("")), Fails("unable to mod by 0")},
        {"number % ptr", RValue(7), kMod, ptr, Fails("invalid type for %= lhs=7 (type=0), rhs=0x10 (type=3)")},
        {"string % number", MakeString("7"), kMod, RValue(4), Num(3)},
        {"string % 0", MakeString("7"), kMod, RValue(0), Fails("unable to mod by 0")},
        {"int32 % int32", MakeInt32(-7), kMod, MakeInt32(3), I32(-1)},
        {"int32 % int32 0", MakeInt32(7), kMod, MakeInt32(0), Fails("unable to mod by 0")},
        {"int32 min % -1", MakeInt32(INT32_MIN), kMod, MakeInt32(-1), I32(0)},
        {"int64 min % -1", RValue(INT64_MIN), kMod, RValue((int64_t)-1), I64(0)},
        {"int32 % int64", MakeInt32(7), kMod, RValue((int64_t)4), I64(3)},
        {"int32 % number", MakeInt32(7), kMod, RValue(2.5), Num(2)},
        {"int32 % number 0", MakeInt32(7), kMod, RValue(0), Fails("unable to mod by 0")},
        {"int32 % ptr", MakeInt32(7), kMod, ptr, Fails("invalid type for %= lhs=7 (type=7), rhs=0x10 (type=3)")},
        {"undefined % 1", undef, kMod, RValue(1), Fails("invalid type for %= lhs=undefined (type=5), rhs=1 (type=0)")},
    };
    for (Row& row : rows) {
        // Works on a copy, since the compound forms write to their left operand.
        RValue left(row.left);
        std::string error = ReportedBy([&] { row.op(left, row.right); });
        // Also compares the rows without an error, where the text must be empty.
        EXPECT_EQ(error, row.expected.error) << row.what;
        if (!*row.expected.error) ExpectOutcome(left, row.expected, row.what);
    }
}

// With a plain C++ operand the overload chosen matters as well as the kind of the value, so the
// same sum can come out as an int32 or as a number.
TEST_F(Operators, PlainOperandsAndPlainForms) {
    const int64_t big = (int64_t)1 << 40;
    RValue i32 = MakeInt32(INT32_MAX);
    ExpectOutcome(i32 + 1, I32(INT32_MIN), "int32 + int stays int32");
    ExpectOutcome(i32 + 1.0, Num(2147483648.0), "int32 + double");
    ExpectOutcome(i32 + 0.5f, Num(2147483647.5), "int32 + float");
    // The int on the left becomes a number first, so nothing wraps, unlike i32 + 1 above.
    ExpectOutcome(1 + i32, Num(2147483648.0), "int + int32 is a number + int32");
    RValue i64(big);
    RValue sum(i64);
    sum += (int64_t)1;
    ExpectOutcome(sum, I64(big + 1), "int64 += int64");
    RValue small = MakeInt32(1);
    // The low 32 bits of 2^40 + 2 are 2, so the result is 1 + 2 = 3.
    small += big + 2;  // the int32 case adds in 32 bits
    ExpectOutcome(small, I32(3), "int32 += int64");
    // Subtraction does not keep the int32 as + 1 does: the result is the number 4.
    ExpectOutcome(MakeInt32(5) - 1, Num(4), "int32 - int is a number");
    ExpectOutcome(3 * MakeString("ab"), Text("ababab"), "int * string");
    // The fraction of the repeat count is dropped: 2.5 gives two copies.
    ExpectOutcome(2.5 * MakeString("ab"), Text("abab"), "double * string");
    ExpectOutcome(1.0 / RValue(4), Num(0.25), "double / value");
    ExpectOutcome(RValue(true) + RValue(1), Flag(2), "bool + value");
    ExpectOutcome(MakeString("a") + MakeString("b"), Text("ab"), "string + string");
    RValue text = MakeString("5");
    EXPECT_EQ(ReportedBy([&] { (void)(text + 2); }), "unable to add a number to string");
    EXPECT_EQ(ReportedBy([&] { (void)(text + 2.0); }), "unable to add a number to string");
    RValue undef = MakeValue(VALUE_UNDEFINED);
    EXPECT_EQ(ReportedBy([&] { (void)(undef + 2); }), "invalid type for += lhs=undefined (type=5), rhs=2 (type=0)");
    // The int64 addend is reported as type 10, whereas the int above is reported as a number, type
    // 0.
    EXPECT_EQ(ReportedBy([&] { undef += (int64_t)2; }), "invalid type for += lhs=undefined (type=5), rhs=2 (type=10)");
    EXPECT_EQ(ReportedBy([&] { (void)(undef + 2.5); }), "invalid type for += lhs=undefined (type=5), rhs=2.50 (type=0)");
}

// Runs the += overloads for int, int64 and double against each kind of left operand, strings and
// limits included.
TEST_F(Operators, PlainAddendByKindOfLeft) {
    // The int64 addend does not fit 32 bits: an int32 left adds its low half.
    const int64_t wide = ((int64_t)1 << 33) + 1;
    const int64_t big = (int64_t)1 << 40;
    const char* toString = "unable to add a number to string";
    struct Row {
        const char* what;
        RValue left;
        // One outcome per overload, for the addends 1, wide and 0.5.
        Outcome plusInt, plusInt64, plusDouble;
    } rows[] = {
        {"number", RValue(1.5), Num(2.5), Num(1.5 + (double)wide), Num(2)},
        {"bool", RValue(true), Flag(2), Flag(1 + (double)wide), Flag(1.5)},
        {"int32 max", MakeInt32(INT32_MAX), I32(INT32_MIN), I32(INT32_MIN), Num(2147483647.5)},
        {"int64", RValue(big), I64(big + 1), I64(big + wide), Num((double)big + 0.5)},
        {"int64 max", RValue(INT64_MAX), I64(INT64_MIN), I64(INT64_MIN + wide - 1), Num((double)INT64_MAX + 0.5)},
        {"string", MakeString("5"), Fails(toString), Fails(toString), Fails(toString)},
    };
    for (Row& row : rows) {
        // Three copies, because each addition changes its left operand and the next has to start
        // from the row's value.
        RValue a(row.left), b(row.left), c(row.left);
        EXPECT_EQ(ReportedBy([&] { a += 1; }), row.plusInt.error) << row.what;
        EXPECT_EQ(ReportedBy([&] { b += wide; }), row.plusInt64.error) << row.what;
        EXPECT_EQ(ReportedBy([&] { c += 0.5; }), row.plusDouble.error) << row.what;
        if (!*row.plusInt.error) ExpectOutcome(a, row.plusInt, std::string(row.what) + " += int");
        if (!*row.plusInt64.error) ExpectOutcome(b, row.plusInt64, std::string(row.what) + " += int64");
        if (!*row.plusDouble.error) ExpectOutcome(c, row.plusDouble, std::string(row.what) + " += double");
    }
}

// The two directions differ for bools: ++true becomes the number 2, --true stays a bool holding 0.
// Digit strings are converted, although += refuses them.
TEST_F(Operators, IncrementAndDecrement) {
    struct Row {
        const char* what;
        RValue value;
        bool increment;
        Outcome expected;
    } rows[] = {
        {"++number", RValue(1.5), true, Num(2.5)},
        {"++true becomes a number", RValue(true), true, Num(2)},
        {"--true stays a bool", RValue(true), false, Flag(0)},
        {"++digit string", MakeString("41"), true, Num(42)},
        {"--digit string", MakeString("41"), false, Num(40)},
        {"++int32 max wraps", MakeInt32(INT32_MAX), true, I32(INT32_MIN)},
        {"--int64 min wraps", RValue(INT64_MIN), false, I64(INT64_MAX)},
        {"++undefined", MakeValue(VALUE_UNDEFINED), true, Fails("invalid type for ++ lhs=undefined (type=5), rhs=1 (type=0)")},
        {"--unset prints as empty", MakeValue(VALUE_UNSET), false, Fails("invalid type for -- lhs= (type=16777215), rhs=1 (type=0)")},
    };
    for (Row& row : rows) {
        RValue v(row.value);
        EXPECT_EQ(ReportedBy([&] { row.increment ? ++v : --v; }), row.expected.error) << row.what;
        if (!*row.expected.error) ExpectOutcome(v, row.expected, row.what);
    }
    RValue counter = MakeInt32(7);
    // The postfix form has to copy the value before changing it, so old keeps 7 while counter
    // moves to 8.
    RValue old = counter++;
    ExpectOutcome(old, I32(7), "postfix ++ gives the old value");
    ExpectOutcome(counter, I32(8), "postfix ++ increments");
}

TEST_F(Operators, ReportReturningLeavesLeftUnchanged) {
    // While this scope lives a report returns instead of leaving the operator, so the code after
    // the report runs on and must not touch the left operand.
    ErrorSuppressScope quiet;
    RValue left = MakeInt32(7);
    left /= MakeInt32(0);
    ExpectOutcome(left, I32(7), "int32 / 0 suppressed");
    left %= RValue(0);
    ExpectOutcome(left, I32(7), "int32 % 0 suppressed");
    RValue undef = MakeValue(VALUE_UNDEFINED);
    undef *= RValue(2);
    EXPECT_EQ(undef.Kind(), VALUE_UNDEFINED);
    // The suppressed reports are not lost; the scope remembers that there was one.
    EXPECT_TRUE(quiet.Pending());
}

TEST_F(Operators, StringLeftReleasedWhenItBecomesANumber) {
    RValue text = MakeString("12");
    // Kept aside because text no longer points at the record once it is a number.
    RefCountedString* record = text.pRefString;
    // The second holder keeps the record alive, so its count can still be read after text lets go:
    // 2 falls to 1, not 0.
    RValue keep(text);  // holds a second count
    ASSERT_EQ(record->m_count, 2);
    text -= RValue(2);
    ExpectOutcome(text, Num(10), "string - 2");
    EXPECT_EQ(record->m_count, 1);
    EXPECT_STREQ(keep.CStrOrEmpty(), "12");
}

// Changes both globals and then leaves by an exception, so only the destructors of frame and scope
// can put them back.
void ThrowingScript(void* owner) {
    StackTraceFrame frame("kxl_Script_inner", 3);
    ArrayOwnerScope scope;
    g_CurrentArrayOwner = owner;
    frame.m_line = 4;
    throw RaisedError("unwinding");
}

TEST_F(Operators, FrameAndOwnerScopesUnwind) {
    // Their addresses serve as two distinct owners; the values do not matter.
    int tokenA = 0, tokenB = 0;
    g_CurrentArrayOwner = &tokenA;
    {
        StackTraceFrame outer("kxl_Script_outer", 1);
        ArrayOwnerScope scope;
        EXPECT_EQ(g_StackTraceTop, &outer);
        EXPECT_THROW(ThrowingScript(&tokenB), RaisedError);
        EXPECT_EQ(g_StackTraceTop, &outer);
        // The scope inside ThrowingScript had saved tokenA, since it was built before the
        // assignment of tokenB.
        EXPECT_EQ(g_CurrentArrayOwner, &tokenA);
        {
            StackTraceFrame inner("kxl_Script_inner", 9);
            EXPECT_EQ(inner.m_previous, &outer);
            EXPECT_STREQ(g_StackTraceTop->m_name, "kxl_Script_inner");
        }
        // Changed again so that the end of the outer scope has something to restore.
        g_CurrentArrayOwner = &tokenB;
    }
    EXPECT_EQ(g_StackTraceTop, nullptr);
    EXPECT_EQ(g_CurrentArrayOwner, &tokenA);
    // The first assignment stood outside any scope, so it is undone by hand.
    g_CurrentArrayOwner = nullptr;
}

TEST_F(Operators, VariableReferencesOfObjects) {
    ObjectServicesScope names;
    QVObjectBase* prototype = NewStruct();
    QVObjectBase* object = NewStruct();
    object->SetPrototype(prototype);
    int slot = ObjectServicesScope::Slot("colore");
    *prototype->GetOwnVarRef(slot) = RValue(4);
    // The object has no such member yet, so the 4 comes from its prototype.
    EXPECT_EQ(QVObject_GetVarRef(object, slot)->val, 4.0);  // read along the prototype chain
    *QVObject_GetOwnVarRef(object, slot) = RValue(9);          // the write lands on the object
    EXPECT_EQ(QVObject_GetVarRef(object, slot)->val, 9.0);
    // The write made a member on the object and left the prototype's 4 alone.
    EXPECT_EQ(prototype->FindMember(slot)->val, 4.0);
}

TEST_F(Operators, ScriptArgsCopyAndRelease) {
    {
        // A call without arguments still gets one value, undefined, so m_values[0] can be read in
        // every case.
        ScriptArgs none(0, nullptr);
        ASSERT_EQ(none.m_count, 1);
        EXPECT_EQ(none.m_values[0]->Kind(), VALUE_UNDEFINED);
    }
    RValue text = MakeString("arg");
    RValue number(2.5);
    const RValue* given[] = {&text, &number};
    {
        ScriptArgs args(2, given);
        ASSERT_EQ(args.m_count, 2);
        EXPECT_STREQ(args.m_values[0]->CStrOrEmpty(), "arg");
        // The copy has its own cell, so a script that assigns to its argument does not change the
        // caller's variable.
        EXPECT_NE(args.m_values[0], &text);
        EXPECT_EQ(args.m_values[1]->val, 2.5);
        EXPECT_EQ(text.pRefString->m_count, 2);
    }
    // Destroying args gave back the count that its copy had added.
    EXPECT_EQ(text.pRefString->m_count, 1);

    RValue arrayValue = MakeArray({RValue(1)});
    RValueArray* array = arrayValue.pArray;
    // Read first and compared by difference, so the test does not depend on how many counts a new
    // array starts with.
    const int32_t before = array->m_count;
    const RValue* arrays[] = {&arrayValue};
    {
        ScriptArgs args(1, arrays);  // the compiled copy counts the array
        EXPECT_EQ(array->m_count, before + 1);
        EXPECT_EQ(args.m_values[0]->pArray, array);
    }
    EXPECT_EQ(array->m_count, before);
}

}  // namespace
