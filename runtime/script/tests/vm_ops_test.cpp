// Arithmetic, comparison and conversion instructions run as small programs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/script/tests/vm_fixture.h"
#include "runtime/script/vm_variable.h"

namespace {

// An operand: a raw item, or a value (texts from the fixture's list are values).
struct Arg {
    // DOUBLE and NUMBER_VALUE keep their payload in d, the other forms in l, and UNDEF uses
    // neither. TEXT, NUMBER_VALUE, UNDEF and ARGUMENT end up on the stack as variable items, the
    // rest as raw items whose type is known only from what PushArg answers.
    enum Form { DOUBLE, INT, INT64, BOOL, BOOL_WORD, TEXT, RAW_TEXT, UNDEF, NUMBER_VALUE, ARGUMENT } form;
    double d = 0;
    int64_t l = 0;
};
Arg D(double v) {
    return {Arg::DOUBLE, v, 0};
}
Arg I(int32_t v) {
    return {Arg::INT, 0, v};
}
Arg L(int64_t v) {
    return {Arg::INT64, 0, v};
}
Arg B(bool v) {
    return {Arg::BOOL, 0, v};
}
// The index picks from the fixture's text list, and the expected results below depend on its
// contents: text 0 reads as 2, text 1 is "abc", text 2 reads as 4.9, text 3 is "ab", text 4
// converts to 5, text 5 truncates to 4 and text 6 is "b". Changing or reordering that list breaks
// rows in several tables.
Arg T(int index) {
    return {Arg::TEXT, 0, index};
}
// A text from the fixture's list as a raw string item.
Arg RT(int index) {
    return {Arg::RAW_TEXT, 0, index};
}
Arg V(double v) {
    return {Arg::NUMBER_VALUE, v, 0};
}
Arg U() {
    return {Arg::UNDEF, 0, 0};
}
// A bool item whose word is not 0 or 1.
Arg BW(int32_t word) {
    return {Arg::BOOL_WORD, 0, word};
}
// A value of a kind no push makes: argument n of kArgs below.
Arg A(int n) {
    return {Arg::ARGUMENT, 0, n};
}
// These are positions in the list Args() returns, so both must keep the same order. A new entry at
// the end also moves the position of the text that AFailedOperationGivesItsOperandsBack appends.
enum { ARG_INT32_7, ARG_INT64_2POW40, ARG_TRUE, ARG_REF_3, ARG_PTR_64 };

// Writes the payload and the kind directly, with no conversion, which lets a test hand the program
// a value of whatever kind it names. The full 64 bits are set, so a narrower kind has no leftover
// bits beside it.
RValue OfKind(uint32_t kind, int64_t payload) {
    RValue v;
    v.v64 = payload;
    v.kind = kind;
    return v;
}
// The arguments every program of these tests runs with.
std::vector<RValue> Args() {
    // The reference's payload is 0x100000003: a 1 in the high word and 3 in the low word. Rows
    // that expect exactly 3 from it therefore also show that the high word is left out.
    return {OfKind(VALUE_INT32, 7), OfKind(VALUE_INT64, int64_t{1} << 40), RValue(true),
            OfKind(VALUE_REF, (int64_t{1} << 32) | 3), OfKind(VALUE_PTR, 64)};
}

// Pushes the operand and answers its item type.
int PushArg(VMAssembler& a, const Arg& x) {
    // The answered type has to go into the instruction that consumes the item, because that
    // instruction's type fields tell the interpreter how to read the stack. A wrong answer here
    // would make it misread the operand.
    switch (x.form) {
        case Arg::DOUBLE:
            a.PushDouble(x.d);
            return VM_TYPE_DOUBLE;
        case Arg::INT:
            a.PushInt((int32_t)x.l);
            return VM_TYPE_INT32;
        case Arg::INT64:
            a.PushInt64(x.l);
            return VM_TYPE_INT64;
        case Arg::BOOL:
            a.PushBool(x.l != 0);
            return VM_TYPE_BOOL;
        case Arg::BOOL_WORD:
            // The word goes in through an int push but is announced as a bool. PushBool takes a
            // C++ bool and could not deliver a word such as 2 or -1.
            a.PushInt((int32_t)x.l);
            return VM_TYPE_BOOL;
        case Arg::ARGUMENT:
            a.PushVar(VM_SCOPE_ENCLOSING_ARGUMENT, VMRef((int32_t)x.l));
            return VM_TYPE_VARIABLE;
        case Arg::TEXT:
            PushTextValue(a, (int)x.l);
            return VM_TYPE_VARIABLE;
        case Arg::RAW_TEXT:
            a.PushText((int32_t)x.l);
            return VM_TYPE_STRING;
        case Arg::NUMBER_VALUE:
            a.PushDouble(x.d).Conv(VM_TYPE_DOUBLE, VM_TYPE_VARIABLE);
            return VM_TYPE_VARIABLE;
        case Arg::UNDEF:
            // The programs here run with six arguments at most, so argument 9 is absent and reads
            // as undefined. This also holds for programs run with no arguments; a list grown to
            // ten would change what the UNDEF rows test.
            a.PushVar(VM_SCOPE_ENCLOSING_ARGUMENT, VMRef(9));
            return VM_TYPE_VARIABLE;
    }
    return VM_TYPE_DOUBLE;
}

// The result type of a raw answer, for the return.
VMAssembler Binary(int handler, const Arg& left, const Arg& right, uint32_t low16, int resultType) {
    VMAssembler a;
    // The left operand is pushed first, so the right one lies on top of the stack. Op takes the
    // types in that same top-first order, right before left.
    int lt = PushArg(a, left);
    int rt = PushArg(a, right);
    a.Op(handler, rt, lt, low16);
    // One variable operand is enough to make the answer a variable, and resultType is then
    // ignored. That is why rows with texts or arguments can give 0. Rows with two raw operands do
    // use it, as in the mode rows that add or combine two doubles with a 0 there.
    bool value = lt == VM_TYPE_VARIABLE || rt == VM_TYPE_VARIABLE;
    a.Ret(value ? VM_TYPE_VARIABLE : resultType);
    return a;
}

struct Case {
    const char* what;
    int handler;
    Arg left, right;
    // Low half of the instruction word. Bits 8 and up select the mode (0x100 is mode 1, 0x200 mode
    // 2), and 0x8000 makes a right shift fill with zeros, so 0x8100 is a zero-filling shift in
    // mode 1.
    uint32_t low16;
    int rawResult;     // item type of the raw answer
    double number;     // expected number (NaN: a text is expected)
    const char* text;  // expected text result, or the expected error
};

// Marks a row whose outcome is in the text field. It has to be detected with std::isnan, since NaN
// compares unequal even to itself.
constexpr double kText = std::numeric_limits<double>::quiet_NaN();

class VMOps : public VMTest {};

// In the expected errors the digit after the operation name is the operand's place from the top of
// the stack: undefined + 1 reports ":2:" for the left operand, 1 - undefined reports ":1:" for the
// right one. Some errors, such as the undefined shift count, carry no digit.
TEST_F(VMOps, BinaryOperatorsTypedForm) {
    // Some rows worked through: 3 plus text 2 is 3 + 4 = 7, as 4.9 loses its fraction. -7 is -2 *
    // 3 - 1, so the remainder is -1. A shift by 33 is a shift by 1, giving 2. In mode 1,
    // 4294967301 keeps its low 32 bits, 5, and 5 | 2 is 7; -1 becomes 0xFFFFFFFF, and shifted
    // right by 28 leaves 15. The bool word 2 counts as 0 for OR, but AND uses it unchanged: 2 & 3
    // is 2.
    const Case cases[] = {
        {"number minus numeric text", VM_OP_SUB, D(7), T(0), 0, 0, 5, nullptr},
        {"numeric text minus number", VM_OP_SUB, T(0), D(7), 0, 0, -5, nullptr},
        {"text that is no number", VM_OP_SUB, T(1), D(1), 0, 0, kText,
         "unable to convert string \"abc\" to float"},
        {"number plus text truncates the text", VM_OP_ADD, D(3), T(2), 0, 0, 7, nullptr},
        {"int plus text", VM_OP_ADD, I(3), T(5), 0, 0, 7, nullptr},
        {"text plus number", VM_OP_ADD, T(5), D(3), 0, 0, kText, "DoAdd :: Execution Error"},
        {"texts concatenate", VM_OP_ADD, T(3), T(6), 0, 0, kText, "abb"},
        {"count times text repeats", VM_OP_MUL, D(3), T(3), 0, 0, kText, "ababab"},
        {"zero count gives empty text", VM_OP_MUL, I(0), T(3), 0, 0, kText, ""},
        {"text times count", VM_OP_MUL, T(3), D(3), 0, 0, kText, "DoMul :: Execution Error"},
        {"integer quotient", VM_OP_REM, I(7), I(2), 0, VM_TYPE_INT32, 3, nullptr},
        {"quotient by a fraction", VM_OP_REM, D(7), D(0.5), 0, 0, kText, "DoRem :: Divide by zero"},
        {"remainder keeps the dividend's sign", VM_OP_MOD, I(-7), I(3), 0, VM_TYPE_INT32, -1, nullptr},
        {"remainder by almost zero", VM_OP_MOD, D(5.5), D(1e-11), 0, 0, kText, "DoMod :: Divide by zero"},
        {"int division truncates", VM_OP_DIV, I(7), I(2), 0, VM_TYPE_INT32, 3, nullptr},
        {"division with a double", VM_OP_DIV, I(7), D(2), 0, VM_TYPE_DOUBLE, 3.5, nullptr},
        {"double division by zero", VM_OP_DIV, D(1), D(0), 0, VM_TYPE_DOUBLE, INFINITY, nullptr},
        {"int division by zero", VM_OP_DIV, I(1), I(0), 0, 0, kText, "DoDiv :: Divide by zero"},
        {"int32 wraps", VM_OP_ADD, I(INT32_MAX), I(1), 0, VM_TYPE_INT32, INT32_MIN, nullptr},
        {"int64 promotes", VM_OP_MUL, L(int64_t{1} << 40), I(2), 0, VM_TYPE_INT64, 2199023255552.0, nullptr},
        {"arithmetic shift", VM_OP_SHR, I(-1), I(1), 0, VM_TYPE_INT32, -1, nullptr},
        {"shift clearing the sign", VM_OP_SHR, I(-1), I(1), 0x8000, VM_TYPE_INT32, 2147483647, nullptr},
        {"shift count taken modulo 32", VM_OP_SHL, I(1), I(33), 0, VM_TYPE_INT32, 2, nullptr},
        {"and of doubles", VM_OP_AND, D(6), D(3), 0, VM_TYPE_DOUBLE, 2, nullptr},
        {"or of bools is logical", VM_OP_OR, B(false), B(true), 0, VM_TYPE_BOOL, 1, nullptr},
        {"xor of a bool and a number", VM_OP_XOR, B(true), D(1), 0, 0, kText, "DoXor :: Execution Error"},
        {"undefined left operand", VM_OP_ADD, U(), D(1), 0, 0, kText, "DoAdd :2: undefined value"},
        {"undefined right operand", VM_OP_SUB, D(1), U(), 0, 0, kText, "DoSub :1: undefined value"},
        {"undefined count of a shift", VM_OP_SHL, D(1), U(), 0, 0, kText, "DoShl :: undefined value"},
        {"values give values", VM_OP_SUB, V(10), V(4), 0, 0, 6, nullptr},
        {"mode 1 adds a text and a number", VM_OP_ADD, T(3), D(1), 0x100, 0, kText, "ab1"},
        {"mode 2 adds numerically", VM_OP_ADD, D(2), D(1), 0x200, 0, 3, nullptr},
        {"mode 1 bitwise works on 32 bits", VM_OP_OR, D(4294967296.0 + 5), D(2), 0x100, 0, 7, nullptr},
        {"mode 1 logical right shift", VM_OP_SHR, D(-1), D(28), 0x8100, 0, 15, nullptr},
        {"or reads a bool word other than 1 as 0", VM_OP_OR, BW(2), I(0), 0, VM_TYPE_INT32, 0, nullptr},
        {"and keeps a bool's word", VM_OP_AND, BW(2), I(3), 0, VM_TYPE_INT32, 2, nullptr},
        {"int32 value", VM_OP_ADD, A(ARG_INT32_7), I(1), 0, 0, 8, nullptr},
        {"int64 value", VM_OP_MUL, A(ARG_INT64_2POW40), I(2), 0, 0, 2199023255552.0, nullptr},
        {"bool value is a number", VM_OP_ADD, A(ARG_TRUE), D(1), 0, 0, 2, nullptr},
        {"pointer value", VM_OP_SUB, D(1), A(ARG_PTR_64), 0, 0, kText, "DoSub :1: illegal pointer use"},
        {"reference value", VM_OP_SUB, A(ARG_REF_3), D(1), 0, 0, kText, "DoSub :2: Malformed variable"},
        {"malformed operand of a multiply", VM_OP_MUL, A(ARG_REF_3), D(1), 0, 0, kText,
         "DoMul :2: Variable is malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VMAssembler program = Binary(c.handler, c.left, c.right, c.low16, c.rawResult);
        // Result texts hold no ':' and do not start "unable"; error texts do.
        bool errorExpected =
            std::isnan(c.number) && (std::strchr(c.text, ':') || std::strncmp(c.text, "unable", 6) == 0);
        // The isnan test comes first in the condition above because number rows have a null text,
        // which strchr and strncmp must not be given.
        if (errorExpected) {
            EXPECT_EQ(ErrorOf(program, Args()), c.text);
            continue;
        }
        RValue result = Run(program, Args());
        if (std::isnan(c.number)) {
            // A failed ASSERT leaves the whole test function, so the remaining rows do not run
            // after a result of the wrong kind.
            ASSERT_EQ(result.Kind(), VALUE_STRING);
            EXPECT_STREQ(result.CStrOrEmpty(), c.text);
        } else {
            // The result is read as a double whatever numeric kind it has, so a row checks the
            // amount and not the kind. Equal infinities pass, which the division of 1.0 by 0.0
            // relies on.
            EXPECT_DOUBLE_EQ(RValue_ToReal(&result), c.number);
        }
    }
}

// An operation that fails gives its operands back as it unwinds: a text the
// script holds is referenced as often afterwards as before.
TEST_F(VMOps, AFailedOperationGivesItsOperandsBack) {
    // Args() fills positions 0 to 4, so the value appended after it lands at 5. The two must
    // change together.
    constexpr int kHeldText = 5;  // the argument after Args()
    struct Failing {
        const char* what;
        VMAssembler program;
        const char* error;
    };
    // Places the held text either below the number (left) or on top of it (right), so that
    // unwinding is checked for both stack positions. The result type can be 0 because the text is
    // a variable operand.
    auto binary = [](int handler, bool textLeft) {
        return Binary(handler, textLeft ? A(kHeldText) : D(1), textLeft ? D(1) : A(kHeldText), 0, 0);
    };
    VMAssembler negate;
    negate.PushVar(VM_SCOPE_ENCLOSING_ARGUMENT, VMRef(kHeldText))
        .Word(VMWord(VM_OP_NEG, VM_TYPE_VARIABLE, 0, 0))
        .Ret(VM_TYPE_VARIABLE);
    VMAssembler convert;
    // The conversion fails before the return is reached, so the return's type plays no part in the
    // outcome.
    convert.PushVar(VM_SCOPE_ENCLOSING_ARGUMENT, VMRef(kHeldText)).Conv(VM_TYPE_VARIABLE, VM_TYPE_DOUBLE).Ret();
    const Failing cases[] = {
        {"text plus number", binary(VM_OP_ADD, true), "DoAdd :: Execution Error"},
        {"text times number", binary(VM_OP_MUL, true), "DoMul :: Execution Error"},
        {"number minus text", binary(VM_OP_SUB, false), "unable to convert string \"abc\" to float"},
        {"text minus number", binary(VM_OP_SUB, true), "unable to convert string \"abc\" to float"},
        {"negated text", negate, "unable to convert string \"abc\" to float"},
        {"text converted to a number", convert, "unable to convert string \"abc\" to float"},
    };
    RValue held;
    RValue_SetString(&held, "abc");
    // The baseline is read once, before the first row, and the same text serves all rows. A row
    // that leaves a reference behind therefore makes the rows after it fail too; the first failing
    // row is the one to look at.
    const int32_t references = held.pRefString->m_count;
    for (const Failing& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RValue> args = Args();
        args.push_back(held);
        // The vector is moved so that the copy of held goes with it. A copy left in args would
        // still count as a reference when the next line compares the counts.
        EXPECT_EQ(ErrorOf(c.program, std::move(args)), c.error);
        EXPECT_EQ(held.pRefString->m_count, references);
    }
}

TEST_F(VMOps, ComparisonKinds) {
    struct Compare {
        const char* what;
        Arg left, right;
        // Placed in bits 8 and up of the instruction, so kind 3 becomes 0x300. The rows use 1 for
        // less, 3 for equal, 4 for not equal, 5 for greater or equal, 6 for greater, and 7 and
        // above for object semantics.
        int kind;
        int expected;  // -1: an error is expected
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Comparison is more lenient than arithmetic. Undefined operands give an answer instead of an
    // error, and a text that is no number is simply unequal, failing only when it is ordered. A
    // reference compares by its index, although subtracting from it is an error. A pointer equals
    // the same pointer but not the number 64 it holds.
    const Compare cases[] = {
        {"within epsilon", D(0.30000000000000004), D(0.3), 3, 1},
        {"less", I(1), D(2), 1, 1},
        {"greater or equal", L(5), I(5), 5, 1},
        {"text against a number parses", T(0), D(2), 3, 1},
        {"text that is no number is unequal", T(1), D(1), 3, 0},
        {"and not equal", T(1), D(1), 4, 1},
        {"ordering it is an error", T(1), D(1), 1, -1},
        {"texts compare bytewise", T(3), T(6), 1, 1},
        {"true equals one half", B(true), D(0.5), 3, 1},
        {"two NaNs are apart by twice epsilon", D(nan), D(nan), 6, 1},
        {"two infinities are equal", D(INFINITY), D(INFINITY), 3, 1},
        {"NaN against a number", D(nan), D(1), 4, 0},
        {"two undefined values", U(), U(), 3, 1},
        {"undefined against a number", U(), D(1), 4, 1},
        {"object semantics strict equality", V(1), D(1), 14, 1},
        {"object semantics loose equality", T(0), D(2), 12, 1},
        {"object semantics less", D(1), D(2), 7, 1},
        {"object semantics greater or equal", D(1), D(2), 10, 0},
        {"a bool word is true", BW(2), I(1), 3, 1},
        {"bool value against an int", A(ARG_TRUE), I(1), 3, 1},
        {"bool value against a number", A(ARG_TRUE), D(0.5), 3, 1},
        {"reference value reads its index", A(ARG_REF_3), I(3), 3, 1},
        {"int32 value against an int64 value", A(ARG_INT32_7), A(ARG_INT64_2POW40), 1, 1},
        {"pointer values", A(ARG_PTR_64), A(ARG_PTR_64), 3, 1},
        {"pointer against a number", A(ARG_PTR_64), D(64), 4, 1},
    };
    for (const Compare& c : cases) {
        SCOPED_TRACE(c.what);
        VMAssembler a;
        int lt = PushArg(a, c.left);
        int rt = PushArg(a, c.right);
        // A comparison leaves a raw bool even when an operand is a variable, so the return type is
        // fixed here, unlike in Binary.
        a.Op(VM_OP_SET, rt, lt, (uint32_t)c.kind << 8).Ret(VM_TYPE_BOOL);
        if (c.expected < 0) {
            // The message is shared by the rows marked -1, so such a row has to fail on text 1.
            // Another failure would need an error field of its own.
            EXPECT_EQ(ErrorOf(a, Args()), "unable to convert string \"abc\" to float");
            continue;
        }
        RValue result = Run(a, Args());
        EXPECT_EQ(result.Kind(), VALUE_BOOL);
        EXPECT_EQ(RValue_ToReal(&result), c.expected);
    }
}

TEST_F(VMOps, ConversionTable) {
    struct Conv {
        const char* what;
        Arg from;
        int to;
        double number;
        const char* text;  // text result, or the error
    };
    // Some rows worked through: -2.7 drops its fraction and gives -2, and 2^32 + 7 keeps only its
    // low 32 bits, 7. Undefined becomes false as a bool but is an error as a double. A bool word
    // of 2 converts to the int 1, whereas OR and AND in the binary table take the same word as 0
    // and 2.
    const Conv cases[] = {
        {"double to int32 truncates", D(-2.7), VM_TYPE_INT32, -2, nullptr},
        {"double to bool above one half", D(0.6), VM_TYPE_BOOL, 1, nullptr},
        {"binary text to int32", T(4), VM_TYPE_INT32, 5, nullptr},
        {"int64 to int32 keeps the low bits", L((int64_t{1} << 32) + 7), VM_TYPE_INT32, 7, nullptr},
        {"int32 to text", I(-5), VM_TYPE_STRING, kText, "-5"},
        {"double to text", D(2.5), VM_TYPE_STRING, kText, "2.5"},
        {"bool to text", B(true), VM_TYPE_STRING, kText, "true"},
        {"int32 to value is a number", I(9), VM_TYPE_VARIABLE, 9, nullptr},
        {"text to double that is no number", T(1), VM_TYPE_DOUBLE, kText,
         "unable to convert string \"abc\" to float"},
        {"undefined to a number", U(), VM_TYPE_DOUBLE, kText, "DoConv :1: illegal undefined/null use"},
        {"undefined to bool", U(), VM_TYPE_BOOL, 0, nullptr},
        {"bool word to int32 is 1", BW(2), VM_TYPE_INT32, 1, nullptr},
        {"negative bool word to bool is true", BW(-1), VM_TYPE_BOOL, 1, nullptr},
        {"reference value to int32 is its index", A(ARG_REF_3), VM_TYPE_INT32, 3, nullptr},
        {"pointer value to int64", A(ARG_PTR_64), VM_TYPE_INT64, 64, nullptr},
        {"bool value to int32", A(ARG_TRUE), VM_TYPE_INT32, 1, nullptr},
        {"int64 value to double", A(ARG_INT64_2POW40), VM_TYPE_DOUBLE, 1099511627776.0, nullptr},
    };
    for (const Conv& c : cases) {
        SCOPED_TRACE(c.what);
        VMAssembler a;
        int from = PushArg(a, c.from);
        a.Conv(from, c.to);
        a.Ret(c.to == VM_TYPE_STRING ? VM_TYPE_STRING : c.to);
        if (c.to == VM_TYPE_STRING) {
            // A raw text item leaves as a value through one more conversion.
            VMAssembler b;
            // The text rows build their own program and leave a unrun. It runs without Args(), so
            // a text row cannot take its operand from A(n), which would read as undefined.
            PushArg(b, c.from);
            b.Conv(from, VM_TYPE_STRING).Conv(VM_TYPE_STRING, VM_TYPE_VARIABLE).Ret();
            RValue result = Run(b);
            EXPECT_STREQ(result.CStrOrEmpty(), c.text);
            continue;
        }
        // Text results were handled above, so a NaN number here means that the conversion must
        // fail with the row's text as the message.
        if (std::isnan(c.number)) {
            EXPECT_EQ(ErrorOf(a, Args()), c.text);
            continue;
        }
        RValue result = Run(a, Args());
        EXPECT_DOUBLE_EQ(RValue_ToReal(&result), c.number);
    }
}

TEST_F(VMOps, UnaryOperators) {
    struct Unary {
        const char* what;
        int handler;
        Arg operand;
        // Changes what the handler does: NOT with 0x100 is a logical not, and NEG with 0x200
        // converts to a number without negating, so text 2 gives 4.9.
        uint32_t low16;
        // Has to match what the instruction leaves on the stack, which does not always follow the
        // operand's type: negating a raw text leaves a variable, while NOT of a raw text leaves a
        // double.
        int resultType;
        double number;
        const char* error;
    };
    // Bitwise NOT drops the fraction first: 5.9 becomes 5 and ~5 is -6, and text 5 becomes 4 and
    // ~4 is -5. In rows with an error the number is unused.
    const Unary cases[] = {
        {"negate a double", VM_OP_NEG, D(3), 0, VM_TYPE_DOUBLE, -3, nullptr},
        {"negate a numeric text", VM_OP_NEG, T(0), 0, VM_TYPE_VARIABLE, -2, nullptr},
        {"negate undefined", VM_OP_NEG, U(), 0, VM_TYPE_VARIABLE, 0, "DoNeg :1: undefined value"},
        {"negate a text that is no number", VM_OP_NEG, T(1), 0, VM_TYPE_VARIABLE, 0,
         "unable to convert string \"abc\" to float"},
        {"not of a bool", VM_OP_NOT, B(true), 0, VM_TYPE_BOOL, 0, nullptr},
        {"not of an int32", VM_OP_NOT, I(5), 0, VM_TYPE_INT32, -6, nullptr},
        {"not of a double", VM_OP_NOT, D(5.9), 0, VM_TYPE_DOUBLE, -6, nullptr},
        {"logical not under object semantics", VM_OP_NOT, T(1), 0x100, VM_TYPE_BOOL, 0, nullptr},
        {"unary plus converts", VM_OP_NEG, T(2), 0x200, VM_TYPE_VARIABLE, 4.9, nullptr},
        {"negate a raw numeric text", VM_OP_NEG, RT(2), 0, VM_TYPE_VARIABLE, -4.9, nullptr},
        {"not of a raw numeric text", VM_OP_NOT, RT(5), 0, VM_TYPE_DOUBLE, -5, nullptr},
        {"not of a numeric text", VM_OP_NOT, T(5), 0, VM_TYPE_VARIABLE, -5, nullptr},
        {"not of a raw text that is no number", VM_OP_NOT, RT(1), 0, VM_TYPE_DOUBLE, 0,
         "unable to convert string \"abc\" to float"},
    };
    for (const Unary& c : cases) {
        SCOPED_TRACE(c.what);
        VMAssembler a;
        int type = PushArg(a, c.operand);
        // With a single operand, its type goes in the first type field and the second stays 0.
        a.Word(VMWord(c.handler, type, 0, c.low16)).Ret(c.resultType);
        if (c.error) {
            EXPECT_EQ(ErrorOf(a), c.error);
            continue;
        }
        // Runs without arguments, so a row here cannot use A(n); U() still works because argument
        // 9 is absent either way.
        RValue result = Run(a);
        EXPECT_DOUBLE_EQ(RValue_ToReal(&result), c.number);
    }
}

TEST_F(VMOps, StringToNumberTexts) {
    bool failed = false;
    // The 0b prefix is read as binary: 1010 is 8 + 2 = 10.
    EXPECT_EQ(VM_StringToInt64("0b1010", false, &failed), 10);
    EXPECT_FALSE(failed);
    EXPECT_EQ(VM_StringToInt64("x", false, &failed), 0);
    EXPECT_TRUE(failed);
    // The flag is still true from the "x" above and is not reset here. The check two lines on
    // therefore also shows that a successful conversion clears it.
    EXPECT_TRUE(VM_StringToBool("TRUE", false, &failed));
    EXPECT_FALSE(VM_StringToBool("0.5", false, &failed));
    EXPECT_FALSE(failed);
    // With true as the second argument a failure is reported, and the message names the target
    // type: bool, int64 or float. The flag pointer may be null in either mode.
    EXPECT_EQ(ReportedBy([] { VM_StringToBool("maybe", true, nullptr); }),
              "unable to convert string \"maybe\" to bool");
    EXPECT_EQ(ReportedBy([] { VM_StringToInt64("x", true, nullptr); }), "unable to convert string \"x\" to int64");
    // A null text is handled like an empty one and appears as "" in the message.
    EXPECT_EQ(ReportedBy([] { VM_StringToReal(nullptr, true, nullptr); }), "unable to convert string \"\" to float");
    // With false the failure stays silent even though the null pointer gives no other way to learn
    // of it, so nothing is reported.
    EXPECT_EQ(ReportedBy([] { VM_StringToReal("x", false, nullptr); }), "");
}

}  // namespace
