// Arithmetic and bitwise instructions: the binary family (DoMul ... DoShr)
// and the unary DoNeg and DoNot, each in a typed form over raw items and
// variable values, and an object-semantics form over whole values.
#include <cmath>

#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/js_convert.h"
#include "runtime/script/vm_handlers.h"
#include "runtime/script/vm_interp.h"
#include "runtime/script/vm_items.h"
#include "runtime/script/js_exception.h"

namespace {

// The enumerators double as indexes into kMembers, so both must keep the same order.
enum BinaryOp { OP_MUL, OP_DIV, OP_REM, OP_MOD, OP_ADD, OP_SUB, OP_AND, OP_OR, OP_XOR, OP_SHL, OP_SHR };

// The texts of the object-semantics form: unset left and right, failed
// conversion of left and right.
struct ObjectTexts {
    const char* unsetLeft;
    const char* unsetRight;
    const char* convertLeft;
    const char* convertRight;
};

// One row per instruction: its name for error texts, its operation, the modes that leave the typed
// form, and its messages.
struct Member {
    const char* name;
    BinaryOp op;
    uint32_t objectModes;  // bit m: mode m runs the object-semantics form
    const char* executionError;
    ObjectTexts texts;
};

// Bits 1 to 15 are set and bit 0 is clear, so mode 0 stays in the typed form.
constexpr uint32_t kEveryNonZeroMode = 0xfffe;

// Rows follow BinaryOp order. DoRem has no object modes, so its empty texts are not reached, and
// DoAdd leaves its own empty because ObjectBinary picks one of the two add tables by mode.
const Member kMembers[] = {
    {"DoMul",
     OP_MUL,
     1u << 1,
     "DoMul :: Execution Error",
     {"could not find lhs variable on multiply", "could not find lhs variable on multiply",
      "Could not convert left-hand-side of '*' operator to a number",
      "Could not convert right-hand-side of '*' operator to a number"}},
    {"DoDiv",
     OP_DIV,
     1u << 1,
     "DoDiv :: Execution Error",
     {"could not find lhs variable on div", "could not find lhs variable on div",
      "Could not convert left-hand-side of '/' operator to a number",
      "Could not convert right-hand-side of '/' operator to a number"}},
    {"DoRem", OP_REM, 0, "DoRem :: Execution Error", {}},
    {"DoMod",
     OP_MOD,
     1u << 1,
     "DoMod :: Execution Error",
     {"could not find lhs variable on mod", "could not find lhs variable on mod",
      "Could not convert left-hand-side of '%' operator to a number",
      "Could not convert right-hand-side of '%' operator to a number"}},
    {"DoAdd", OP_ADD, (1u << 1) | (1u << 2), "DoAdd :: Execution Error", {}},
    {"DoSub",
     OP_SUB,
     1u << 1,
     "DoSub:: Execution Error",
     {"could not find variable before '-'", "could not find variable after '-'",
      "Could not convert left-hand-side of subtraction operator to a number",
      "Could not convert right-hand-side of subtraction operator to a number"}},
    {"DoAnd",
     OP_AND,
     kEveryNonZeroMode,
     "DoAnd :: Execution Error",
     {"could not find variable before '&'", "could not find variable after '&'",
      "Could not convert left-hand-side of '&' operator to a number",
      "Could not convert right-hand-side of '&' operator to a number"}},
    {"DoOr",
     OP_OR,
     kEveryNonZeroMode,
     "DoOr :: Execution Error",
     {"could not find variable before '|'", "could not find variable after '|'",
      "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"}},
    {"DoXor",
     OP_XOR,
     kEveryNonZeroMode,
     "DoXor :: Execution Error",
     {"could not find variable before '^'", "could not find variable after '^'",
      "DoXor - could not convert lhs expr to a number", "DoXor - could not convert rhs expr to a number"}},
    {"DoShl",
     OP_SHL,
     kEveryNonZeroMode,
     "DoShl :: Execution Error",
     {"could not find variable before '<<'", "could not find variable after '<<'",
      "Could not convert left-hand-side of '<<' operator to a number",
      "Could not convert right-hand-side of '<<' operator to a number"}},
    {"DoShr",
     OP_SHR,
     kEveryNonZeroMode,
     "DoShr :: Execution Error",
     {"could not find variable before '>>'", "could not find variable after '>>'",
      "Could not convert left-hand-side of '>>' operator to a number",
      "Could not convert right-hand-side of '>>' operator to a number"}},
};

// Used by DoAdd in mode 1, where text operands join; the table after it serves mode 2, where both
// sides become numbers.
const ObjectTexts kAddTexts = {"could not find variable before '+' operator",
                               "could not find variable after '+' operator",
                               "Could not convert left-hand-side of add operator to a number",
                               "Could not convert right-hand-side of add operator to a number"};
const ObjectTexts kAddNumericTexts = {"could not find variable before '+'",
                                      "could not find variable after '+'",
                                      "Could not convert left-hand-side of add operator to a number # 2",
                                      "Could not convert right-hand-side of add operator to a number # 2"};

// A bool item keeps the word it was pushed as; a reference value is malformed here.
constexpr VMScalarRules kArithmeticRules = {
    .boolWordAsTruth = false, .boolValueKept = false, .refAsInt32 = false};

// One resolved operand of the typed form.
struct Operand : VMScalar {
    // Bytes the operand takes on the stack. Binary uses it to find the left operand behind the
    // right one and to work out how much the result replaces.
    int32_t size = 0;
};

// The order matches kTexts in ResolveError, which is indexed by these values.
enum ResolveFault { FAULT_ARRAY, FAULT_POINTER, FAULT_UNDEFINED, FAULT_MALFORMED };

// Operand 1 is the right one, on top of the stack, and operand 2 the left. Wording varies by
// instruction: a bad array on the right of a shift reads "DoShl :: illegal array use", on the left
// "DoShl :2: illegal array use".
void ResolveError(const Member& m, int which, ResolveFault fault, VMFrame* frame) {
    static const char* const kTexts[] = {"illegal array use", "illegal pointer use", "undefined value",
                                         "Malformed variable"};
    const char* text = kTexts[fault];
    if (m.op == OP_MUL && (fault == FAULT_MALFORMED || (fault == FAULT_ARRAY && which == 2)))
        text = "Variable is malformed";
    if ((m.op == OP_SHL || m.op == OP_SHR) && which == 1)
        VM_Error(frame, "%s :: %s", m.name, text);
    else
        VM_Error(frame, "%s :%d: %s", m.name, which, text);
}

// Reads the item at p of the given type; false after an interpreter error.
bool Resolve(const Member& m, uint8_t* p, int type, int which, VMFrame* frame, Operand* out) {
    out->size = g_VMItemSize[type];
    if (VM_ReadScalar<kArithmeticRules>(p, type, out)) return true;
    // A raw item that could not be read as a scalar gets the general execution error; the specific
    // texts below need a value kind, which only a variable item carries.
    if (type != VM_TYPE_VARIABLE) {
        VM_Error(frame, "%s", m.executionError);
        return false;
    }
    switch (VM_ValueKindAt(p)) {
        case VALUE_ARRAY:
            ResolveError(m, which, FAULT_ARRAY, frame);
            return false;
        case VALUE_PTR:
            ResolveError(m, which, FAULT_POINTER, frame);
            return false;
        case VALUE_UNDEFINED:
            ResolveError(m, which, FAULT_UNDEFINED, frame);
            return false;
        default:
            ResolveError(m, which, FAULT_MALFORMED, frame);
            return false;
    }
}

// A string operand of the numeric members becomes a double; false after an error.
bool StringToDouble(const Member& m, int which, Operand* operand, VMFrame* frame) {
    // Other types pass through untouched, so callers can run this on both operands without testing
    // them first.
    if (operand->type != VM_TYPE_STRING) return true;
    bool failed = false;
    double value = VM_StringToReal(VM_TextOf(operand->s), true, &failed);
    if (failed) {
        if (m.op == OP_DIV && which == 1)
            VM_Error(frame, "DoDiv :1: Execution Engine - Cannot operate on string type");
        else
            VM_Error(frame, "%s :: Execution Engine - Cannot operate on string type", m.name);
        return false;
    }
    // Only the Operand copy changes. The text item on the stack keeps its own type until Binary
    // releases it.
    operand->type = VM_TYPE_DOUBLE;
    operand->d = value;
    return true;
}

double AsDouble(const Operand& o) {
    // A 64-bit integer beyond 2^53 in size may be rounded here.
    return o.type == VM_TYPE_DOUBLE ? o.d : (double)o.l;
}

using Result = VMScalar;

// Writes the result in place of both operands and gives the new stack pointer.
uint8_t* StoreResult(uint8_t* top, int32_t consumed, bool asValue, const Result& r) {
    // The stack grows downwards: top + consumed is the address just past both operands, and the
    // push places the result directly below it. With asValue set the result is a full value
    // record, otherwise a raw item of its own type.
    if (asValue) {
        RValue value;
        value.flags = 0;
        switch (r.type) {
            case VM_TYPE_DOUBLE:
                value.kind = VALUE_NUMBER;
                value.val = r.d;
                break;
            case VM_TYPE_INT32:
                value.kind = VALUE_INT32;
                // The whole 64-bit field is cleared first, so the half that v32 does not cover
                // holds no leftover bits.
                value.v64 = 0;
                value.v32 = (int32_t)r.l;
                break;
            case VM_TYPE_INT64:
                value.kind = VALUE_INT64;
                value.v64 = r.l;
                break;
            case VM_TYPE_BOOL:
                value.kind = VALUE_BOOL;
                value.val = r.l ? 1.0 : 0.0;
                break;
            default:
                value.kind = VALUE_STRING;
                // The string reference held by the result is handed to the value, with no extra
                // reference taken here.
                value.pRefString = r.s;
                break;
        }
        return VM_PushValueMoved(top + consumed, value);
    }
    return VM_PushScalarItem(top + consumed, r.type, r);
}

int64_t Wrap32(int64_t v) {
    // Keeps the low 32 bits and extends their sign: 2147483648 becomes -2147483648.
    return (int32_t)(uint32_t)(uint64_t)v;
}

// The typed form of a numeric pair; false after an error.
bool NumericPair(const Member& m, uint32_t word, const Operand& left, const Operand& right, VMFrame* frame,
                 Result* r) {
    // The cases are tried in a fixed order: bools, then an int32 shifted by a double, then any
    // pair with a double, then pure integers. Each later case relies on the earlier ones having
    // returned or converted their operands.
    int lt = left.type, rt = right.type;
    bool bitwise = m.op == OP_AND || m.op == OP_OR || m.op == OP_XOR;
    // Raw bools are accepted by the bitwise operations alone. Two bools give a bool; one bool
    // beside a number works for AND and OR but is an error for XOR.
    if (lt == VM_TYPE_BOOL || rt == VM_TYPE_BOOL) {
        if (!bitwise) {
            VM_Error(frame, "%s", m.executionError);
            return false;
        }
        if (lt == VM_TYPE_BOOL && rt == VM_TYPE_BOOL) {
            bool a = left.l != 0, b = right.l != 0;
            r->type = VM_TYPE_BOOL;
            r->l = m.op == OP_AND ? (a && b) : m.op == OP_OR ? (a || b) : (a != b);
            return true;
        }
        if (m.op == OP_XOR) {
            VM_Error(frame, "%s", m.executionError);
            return false;
        }
    }
    // The remaining bool becomes an int32. AND uses its word as it stands, while OR reduces it to
    // 0 or 1 first: with a word of 1, true AND 6 gives 0 and true OR 6 gives 7.
    auto boolAsInt = [&](const Operand& o) -> Operand {
        if (o.type != VM_TYPE_BOOL) return o;
        Operand c = o;
        c.type = VM_TYPE_INT32;
        if (m.op == OP_OR) c.l = o.l == 1 ? 1 : 0;
        return c;
    };
    Operand a = boolAsInt(left), b = boolAsInt(right);
    lt = a.type;
    rt = b.type;

    bool shift = m.op == OP_SHL || m.op == OP_SHR;
    // This bit of the instruction word asks a right shift to clear the sign bit of its result. The
    // other operations ignore it in this function.
    bool clearSign = (word & 0x8000) != 0;
    // Must come before the double case, which would otherwise widen the pair to 64 bits and give a
    // double. Here the result stays int32 and the count wraps at 32, so a count of 33.0 shifts by
    // 1.
    if (shift && lt == VM_TYPE_INT32 && rt == VM_TYPE_DOUBLE) {
        int32_t value = (int32_t)a.l;
        int32_t count = (int32_t)Real_ToInt64(b.d) & 31;
        r->type = VM_TYPE_INT32;
        if (m.op == OP_SHL)
            r->l = (int32_t)((uint32_t)value << count);
        else
            r->l = clearSign ? ((value >> count) & 0x7fffffff) : (value >> count);
        return true;
    }

    // One double is enough to make the result a double, including for the bitwise operations
    // further down.
    if (lt == VM_TYPE_DOUBLE || rt == VM_TYPE_DOUBLE) {
        double x = AsDouble(a), y = AsDouble(b);
        r->type = VM_TYPE_DOUBLE;
        switch (m.op) {
            case OP_MUL:
                r->d = x * y;
                return true;
            case OP_DIV:
                // A zero divisor is not an error for doubles; the result is an infinity or NaN
                // under IEEE arithmetic. The integer division below reports it instead.
                r->d = x / y;
                return true;
            case OP_ADD:
                r->d = x + y;
                return true;
            case OP_SUB:
                r->d = x - y;
                return true;
            case OP_MOD:
                // Divisors closer to zero than 1e-10 count as zero, so taking 5 modulo 1e-11 is an
                // error.
                if (std::fabs(y) < 1e-10) {
                    VM_Error(frame, "DoMod :: Divide by zero");
                    return false;
                }
                r->d = std::fmod(x, y);
                return true;
            case OP_REM: {
                // DoRem yields the whole quotient, not what is left over: 7.0 and 2.0 give 3.0.
                // Zero is tested after the conversion, because that is the number the division
                // uses.
                int64_t p = Real_ToInt64(x), q = Real_ToInt64(y);
                if (q == 0) {
                    VM_Error(frame, "DoRem :: Divide by zero");
                    return false;
                }
                // Dividing the lowest int64 by -1 overflows and can trap, so -1 is handled by an
                // unsigned negation that wraps.
                r->d = q == -1 ? (double)(int64_t)(0 - (uint64_t)p) : (double)(p / q);
                return true;
            }
            default:
                break;
        }
        // Bitwise operations on doubles work on 64-bit integers and convert the outcome back, so
        // results beyond 2^53 may lose low bits. Shift counts wrap at 64: a count of 65 shifts by
        // 1.
        int64_t p = Real_ToInt64(x), q = Real_ToInt64(y);
        uint64_t bits = 0;
        switch (m.op) {
            case OP_AND:
                bits = (uint64_t)p & (uint64_t)q;
                break;
            case OP_OR:
                bits = (uint64_t)p | (uint64_t)q;
                break;
            case OP_XOR:
                bits = (uint64_t)p ^ (uint64_t)q;
                break;
            case OP_SHL:
                bits = (uint64_t)p << (q & 63);
                break;
            case OP_SHR:
                bits = (uint64_t)(p >> (q & 63));
                if (clearSign) bits &= 0x7fffffffffffffffull;
                break;
            default:
                break;
        }
        r->d = (double)(int64_t)bits;
        return true;
    }

    // One int64 operand makes the operation and its result 64 bits wide. Otherwise both sides are
    // int32 and the result is wrapped to 32 bits at the end.
    bool wide = lt == VM_TYPE_INT64 || rt == VM_TYPE_INT64;
    int64_t x = a.l, y = b.l;
    r->type = wide ? VM_TYPE_INT64 : VM_TYPE_INT32;
    // Sums, products and differences are formed on unsigned copies, since signed overflow is
    // undefined in C++ while unsigned arithmetic wraps.
    uint64_t ux = (uint64_t)x, uy = (uint64_t)y;
    int64_t v = 0;
    switch (m.op) {
        case OP_MUL:
            v = (int64_t)(ux * uy);
            break;
        case OP_ADD:
            v = (int64_t)(ux + uy);
            break;
        case OP_SUB:
            v = (int64_t)(ux - uy);
            break;
        case OP_DIV:
        case OP_REM:
            if (y == 0) {
                VM_Error(frame, m.op == OP_DIV ? "DoDiv :: Divide by zero" : "DoRem :: Divide by zero");
                return false;
            }
            // The unsigned negation avoids the overflow of the lowest int64 divided by -1. For
            // int32, -2147483648 by -1 gives 2147483648 here and wraps to -2147483648 below.
            v = y == -1 ? (int64_t)(0 - ux) : x / y;
            break;
        case OP_MOD:
            if (y == 0) {
                VM_Error(frame, "DoMod :: Divide by zero");
                return false;
            }
            // Any integer modulo -1 is 0, and answering directly avoids the same overflow as in
            // division. Otherwise the sign follows the left operand: -7 modulo 3 gives -1.
            v = y == -1 ? 0 : x % y;
            break;
        case OP_AND:
            v = x & y;
            break;
        case OP_OR:
            v = x | y;
            break;
        case OP_XOR:
            v = x ^ y;
            break;
        case OP_SHL:
            // The width also sets the count mask. An int32 1 shifted left by an int32 40 uses 40 &
            // 31 = 8 and gives 256; with an int64 count of 40 it gives 1099511627776.
            v = wide ? (int64_t)(ux << (y & 63)) : (int64_t)(int32_t)((uint32_t)x << (y & 31));
            break;
        case OP_SHR:
            if (wide) {
                v = x >> (y & 63);
                if (clearSign) v &= 0x7fffffffffffffffll;
            } else {
                v = (int32_t)x >> (y & 31);
                if (clearSign) v &= 0x7fffffff;
            }
            break;
    }
    // For int32, 2147483647 plus 1 arrives as 2147483648 and is stored as -2147483648.
    r->l = wide ? v : Wrap32(v);
    return true;
}

// DoAdd with strings: concatenation and a number plus a text; false after an error.
bool AddStrings(const Operand& left, const Operand& right, VMFrame* frame, Result* r) {
    if (left.type == VM_TYPE_STRING && right.type == VM_TYPE_STRING) {
        // The left text is set into a fresh value and the right one appended, so the result does
        // not depend on the stack items that Binary releases afterwards.
        RValue joined;
        RValue_SetString(&joined, VM_TextOf(left.s));
        RValue tail;
        tail.kind = VALUE_STRING;
        tail.flags = 0;
        // The tail borrows the operand's string without taking a reference. Its kind is reset
        // after the append so that its destructor does not release a string it does not own.
        tail.pRefString = right.s;
        RValue_ConcatStrings(&joined, &tail);
        tail.kind = VALUE_UNDEFINED;
        r->type = VM_TYPE_STRING;
        r->s = joined.pRefString;
        // Ownership of the joined string has moved to the result; resetting the kind stops the
        // destructor from releasing it.
        joined.kind = VALUE_UNDEFINED;
        return true;
    }
    // At this point exactly one side is a text. A text on the left of a number is refused, as is a
    // bool on the left of a text, so only a number followed by a text goes on.
    if (left.type == VM_TYPE_STRING || left.type == VM_TYPE_BOOL) {
        VM_Error(frame, "DoAdd :: Execution Error");
        return false;
    }
    bool failed = false;
    const char* text = VM_TextOf(right.s);
    if (left.type == VM_TYPE_DOUBLE) {
        double parsed = VM_StringToReal(text, true, &failed);
        r->type = VM_TYPE_DOUBLE;
        // The parsed text is cut to an int32 before the addition, and the sum stays a double: 1.5
        // plus "2" gives 3.5.
        r->d = left.d + (double)Real_ToInt32(parsed);
        return true;
    }
    int64_t parsed = VM_StringToInt64(text, true, &failed);
    // An integer on the left keeps its own type, so an int32 5 plus "7" gives an int32 12,
    // wrapping at that width on overflow.
    r->type = left.type;
    r->l = left.type == VM_TYPE_INT32 ? Wrap32((int64_t)((uint64_t)left.l + (uint64_t)parsed))
                                      : (int64_t)((uint64_t)left.l + (uint64_t)parsed);
    return true;
}

// DoMul of a count and a text: the text repeated.
bool MulString(const Operand& left, const Operand& right, VMFrame* frame, Result* r) {
    // The count must be on the left, as an int32 or a double, and the text on the right. A text on
    // the left, or an int64 or bool count, is an error.
    if (right.type != VM_TYPE_STRING || (left.type != VM_TYPE_INT32 && left.type != VM_TYPE_DOUBLE)) {
        VM_Error(frame, "DoMul :: Execution Error");
        return false;
    }
    int64_t count = left.type == VM_TYPE_DOUBLE ? Real_ToInt64(left.d) : left.l;
    RValue result;
    RValue countValue((double)(count > 0 ? count : 0));
    RValue text;
    text.kind = VALUE_STRING;
    text.flags = 0;
    text.pRefString = right.s;
    // A count of zero or less, or a null string, gives an empty text instead of an error.
    if (count > 0 && right.s) {
        // The repeated text replaces the count in countValue, which is why the result is taken
        // from there: 3 and "ab" give "ababab".
        RValue_RepeatString(&countValue, &text);
        result = countValue;
    } else {
        RValue_SetString(&result, "");
    }
    // The same ownership steps as in AddStrings: the borrowed operand is disowned, then the
    // result's string is handed over.
    text.kind = VALUE_UNDEFINED;
    r->type = VM_TYPE_STRING;
    r->s = result.pRefString;
    result.kind = VALUE_UNDEFINED;
    return true;
}

// Converts with JS_ToNumber; false when the handler must stop.
bool ToNumber(RValue* out, const RValue* value, const char* failText) {
    // Status 1 is a failed conversion, reported here with the caller's text. Any other nonzero
    // status also stops the instruction, but adds no report.
    int status = JS_ToNumber(out, value, false);
    if (status == 0) return true;
    if (status == 1) Error_Report("%s", failText);
    return false;
}

uint8_t* ObjectBinary(const Member& m, uint32_t word, uint8_t* sp, VMFrame*) {
    // The first type in the word belongs to the right operand on top of the stack, so the left one
    // lies behind it by the size of the right.
    int rt = VM_Type1(word), lt = VM_Type2(word);
    int32_t consumed = g_VMItemSize[rt] + g_VMItemSize[lt];
    RValue right, left;
    VM_LoadTypedValue(&right, rt, sp);
    VM_LoadTypedValue(&left, lt, sp + g_VMItemSize[rt]);
    int mode = VM_Mode(word);
    const ObjectTexts& texts = m.op == OP_ADD ? (mode == 1 ? kAddTexts : kAddNumericTexts) : m.texts;
    // Unset operands are caught before any conversion runs. When both are unset, the left text is
    // the one thrown.
    if (left.kind == VALUE_UNSET || right.kind == VALUE_UNSET) {
        JS_ThrowReferenceError(left.kind == VALUE_UNSET ? texts.unsetLeft : texts.unsetRight);
        return sp;
    }
    RValue result;
    if (m.op == OP_ADD && mode == 1) {
        RValue lp, rp;
        // Left is converted fully before right. Converting an object can run script code, so
        // swapping the two would change the order of its effects.
        int status = F_JS_ToPrimitive(&lp, &left, JS_HINT_DEFAULT);
        if (status == 1) Error_Report("Could not convert left-hand-side of add operator to a primitive");
        if (status) return sp;
        status = F_JS_ToPrimitive(&rp, &right, JS_HINT_DEFAULT);
        if (status == 1) Error_Report("Could not convert right-hand-side of add operator to a primitive");
        if (status) return sp;
        // The choice between joining and adding is made on the primitives, not on the original
        // operands: 1 and "2" join to "12", while 1 and 2 add to 3.
        if (lp.Kind() == VALUE_STRING || rp.Kind() == VALUE_STRING) {
            RValue ls, rs;
            if (JS_ToString(&ls, &lp) || JS_ToString(&rs, &rp)) return sp;
            RValue_SetString(&result, ls.CStrOrEmpty());
            RValue_ConcatStrings(&result, &rs);
        } else {
            RValue ln, rn;
            if (!ToNumber(&ln, &lp, texts.convertLeft) || !ToNumber(&rn, &rp, texts.convertRight)) return sp;
            VM_SetNumber(&result, RValue_ToReal(&ln) + RValue_ToReal(&rn));
        }
    } else if (m.op == OP_AND || m.op == OP_OR || m.op == OP_XOR || m.op == OP_SHL || m.op == OP_SHR) {
        RValue ln, rn;
        bool logical = m.op == OP_SHR && (word & 0x8000);
        // Operands follow the script rules for 32-bit integers: signed, except that a shift count
        // and the left side of a logical right shift are unsigned.
        int (*leftConv)(RValue*, const RValue*) = logical ? JS_ToUint32 : JS_ToInt32;
        int (*rightConv)(RValue*, const RValue*) =
            m.op == OP_SHL || m.op == OP_SHR ? JS_ToUint32 : JS_ToInt32;
        int status = leftConv(&ln, &left);
        if (status == 1) Error_Report("%s", texts.convertLeft);
        if (status) return sp;
        status = rightConv(&rn, &right);
        if (status == 1) Error_Report("%s", texts.convertRight);
        if (status) return sp;
        double x = RValue_ToReal(&ln), y = RValue_ToReal(&rn);
        int32_t a = (int32_t)(int64_t)x;
        // The cast goes through int64 because an unsigned operand can reach 4294967295, which does
        // not fit an int32. The count keeps five bits, so 33 shifts by 1.
        uint32_t ua = (uint32_t)(int64_t)x, count = (uint32_t)(int64_t)y & 31;
        int32_t b = (int32_t)(int64_t)y;
        double v = 0;
        switch (m.op) {
            case OP_AND:
                v = a & b;
                break;
            case OP_OR:
                v = a | b;
                break;
            case OP_XOR:
                v = a ^ b;
                break;
            case OP_SHL:
                v = (int32_t)(ua << count);
                break;
            default:
                // The logical form fills with zeros from the top: -8 is read as 4294967288, and
                // shifting it by 1 gives 2147483644. The arithmetic form gives -4.
                v = logical ? (double)(ua >> count) : (double)(a >> count);
                break;
        }
        VM_SetNumber(&result, v);
    } else {
        RValue ln, rn;
        if (!ToNumber(&ln, &left, texts.convertLeft) || !ToNumber(&rn, &right, texts.convertRight)) return sp;
        // Zero divisors are not errors in this form: division gives an infinity or NaN, and modulo
        // gives NaN.
        double x = RValue_ToReal(&ln), y = RValue_ToReal(&rn), v = 0;
        switch (m.op) {
            case OP_MUL:
                v = x * y;
                break;
            case OP_DIV:
                v = x / y;
                break;
            case OP_MOD:
                v = std::fmod(x, y);
                break;
            case OP_SUB:
                v = x - y;
                break;
            default:
                // Reached by DoAdd in mode 2, which never joins texts: "3" and "4" give 7.
                v = x + y;
                break;
        }
        VM_SetNumber(&result, v);
    }
    return VM_PushValueMoved(sp + consumed, result);
}

uint8_t* Binary(const Member& m, uint32_t word, uint8_t* sp, VMFrame* frame) {
    // The instruction's mode picks a bit in the member's mask. A set bit leaves the typed form
    // before any stack item is examined.
    if (m.objectModes & (1u << VM_Mode(word))) return ObjectBinary(m, word, sp, frame);
    int rt = VM_Type1(word), lt = VM_Type2(word);
    VMConsumedItems operands(sp, rt, lt);
    Operand right, left;
    // The right operand is resolved first, because its size locates the left one. If both are bad,
    // only the right is reported.
    if (!Resolve(m, sp, rt, 1, frame, &right)) return sp;
    if (!Resolve(m, sp + right.size, lt, 2, frame, &left)) return sp;
    Result r;
    bool ok;
    // Texts take their own route for add and multiply. The other operations turn a text into a
    // double instead, so "7" minus 2 gives 5.
    if (m.op == OP_ADD && (left.type == VM_TYPE_STRING || right.type == VM_TYPE_STRING)) {
        ok = AddStrings(left, right, frame, &r);
    } else if (m.op == OP_MUL && (left.type == VM_TYPE_STRING || right.type == VM_TYPE_STRING)) {
        ok = MulString(left, right, frame, &r);
    } else if (m.op == OP_ADD || m.op == OP_MUL) {
        ok = NumericPair(m, word, left, right, frame, &r);
    } else {
        ok = StringToDouble(m, 1, &right, frame) && StringToDouble(m, 2, &left, frame) &&
             NumericPair(m, word, left, right, frame, &r);
    }
    // After an error the stack pointer is returned unmoved and Release is not called.
    if (!ok) return sp;
    int32_t consumed = right.size + left.size;
    // The operands are released before the push because the result is written over their bytes.
    // Any result string already has its own storage by now.
    operands.Release();
    // One variable operand is enough to store the result as a full value; two raw items give a raw
    // item.
    return StoreResult(sp, consumed, lt == VM_TYPE_VARIABLE || rt == VM_TYPE_VARIABLE, r);
}

// ---- Unary ----

uint8_t* ObjectUnary(bool negate, uint32_t word, uint8_t* sp, VMFrame*) {
    int type = VM_Type1(word);
    int mode = VM_Mode(word);
    int32_t size = g_VMItemSize[type];
    RValue value;
    VM_LoadTypedValue(&value, type, sp);
    if (value.kind == VALUE_UNSET) {
        JS_ThrowReferenceError(negate ? (mode == 1 ? "could not find lhs variable in unary-"
                                                   : "could not find lhs variable in unary - #2")
                                      : (mode == 1 ? "could not find lhs variable in logical not"
                                                   : "could not find lhs variable in binary not"));
        return sp;
    }
    // The operand is consumed: its copy releases it on the way out.
    if (!negate && mode == 1) return VM_PushInt32(sp + size, JS_ToBoolean(&value) ? 0 : 1);
    RValue number;
    // Negation converts to a full number, while the bitwise not first reduces the operand to 32
    // bits.
    int status = negate ? JS_ToNumber(&number, &value, false) : JS_ToInt32(&number, &value);
    if (status == 1)
        Error_Report("%s", negate ? "Unary - could not convert expr to a number"
                                  : "Unary ~ could not convert expr to a number");
    if (status) return sp;
    double v = RValue_ToReal(&number);
    // In mode 2 the operand is converted but keeps its sign: "5" gives 5, where mode 1 gives -5.
    if (negate && mode == 1) v = -v;
    // The complement is taken on 32 bits, so 5 becomes -6.
    if (!negate) v = ~(int32_t)(int64_t)v;
    RValue result;
    VM_SetNumber(&result, v);
    return VM_PushValueMoved(sp + size, result);
}

// A text operand of a unary operator as a double; false after an error.
bool UnaryText(const char* name, const RefCountedString* s, VMFrame* frame, double* out) {
    bool failed = false;
    *out = VM_StringToReal(VM_TextOf(s), true, &failed);
    if (!failed) return true;
    VM_Error(frame, "%s :: Execution Engine - Cannot operate on string type", name);
    return false;
}

// The same for a raw text item, whose record is consumed once it converts.
bool UnaryTextItem(const char* name, uint8_t* sp, VMFrame* frame, double* out) {
    // The -1 stands in the place of a second item type, as there is just one operand.
    VMConsumedItems item(sp, VM_TYPE_STRING, -1);
    if (!UnaryText(name, VM_Read<RefCountedString*>(sp), frame, out)) return false;
    item.Release();
    return true;
}

// The same for a text value, which becomes the number op gives for it.
template <typename Op>
bool UnaryTextValue(const char* name, RValue* value, VMFrame* frame, Op op) {
    // The value already sits on the stack, so its own address serves as the item to release.
    VMConsumedItems item(reinterpret_cast<uint8_t*>(value), VM_TYPE_VARIABLE, -1);
    double v;
    // The text must be parsed before the release, since that may free the string. On failure the
    // value is left as it was.
    if (!UnaryText(name, value->pRefString, frame, &v)) return false;
    item.Release();
    VM_SetNumber(value, op(v));
    return true;
}

}  // namespace

uint8_t* DoNeg(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    int mode = VM_Mode(word);
    // Modes 1 and 2 use object semantics; the rest work in place. Negating a number leaves the
    // item's size alone, so those branches return sp unchanged.
    if (mode == 1 || mode == 2) return ObjectUnary(true, word, sp, frame);
    switch (VM_Type1(word)) {
        case VM_TYPE_DOUBLE:
            VM_Write(sp, -VM_Read<double>(sp));
            return sp;
        case VM_TYPE_FLOAT:
            VM_Write(sp, -VM_Read<float>(sp));
            return sp;
        case VM_TYPE_INT32:
        case VM_TYPE_BOOL:
            // Raw bools share the int32 word, so a word of 1 becomes -1. Subtracting from an
            // unsigned zero keeps the lowest int32 defined: it wraps to itself.
            VM_Write(sp, (int32_t)(0u - (uint32_t)VM_Read<int32_t>(sp)));
            return sp;
        case VM_TYPE_INT64:
            VM_Write(sp, (int64_t)(0ull - (uint64_t)VM_Read<int64_t>(sp)));
            return sp;
        case VM_TYPE_STRING: {
            double v;
            if (!UnaryTextItem("DoNeg", sp, frame, &v)) return sp;
            RValue result;
            VM_SetNumber(&result, -v);
            // A text item takes 8 bytes but its negation is pushed as a full value record, so this
            // branch returns a new stack pointer.
            return VM_PushValueMoved(sp + 8, result);
        }
        case VM_TYPE_VARIABLE:
            break;
        default:
            VM_Error(frame, "DoNeg :: Execution Error");
            return sp;
    }
    RValue* value = VM_ValueAt(sp);
    switch (value->kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            value->val = -value->val;
            return sp;
        case VALUE_INT32:
            value->v32 = (int32_t)(0u - (uint32_t)value->v32);
            return sp;
        case VALUE_INT64:
            value->v64 = (int64_t)(0ull - (uint64_t)value->v64);
            return sp;
        case VALUE_STRING:
            // Both outcomes return the same pointer: on success the number replaces the text in
            // the same record, and on failure the error has already been raised.
            UnaryTextValue("DoNeg", value, frame, [](double v) { return -v; });
            return sp;
        case VALUE_ARRAY:
            VM_Error(frame, "DoNeg :1: illegal array use");
            return sp;
        case VALUE_PTR:
            VM_Error(frame, "DoNeg :1: illegal pointer use");
            return sp;
        case VALUE_UNDEFINED:
            VM_Error(frame, "DoNeg :1: undefined value");
            return sp;
        case VALUE_REF:
            VM_Error(frame, "DoNeg :1: illegal reference use");
            return sp;
        default:
            VM_Error(frame, "DoNeg :1: Malformed variable");
            return sp;
    }
}

namespace {
double NotOfDouble(double v) {
    // The number becomes a 64-bit integer, its bits are flipped and it is converted back: 5.0
    // gives -6.0.
    return (double)~Real_ToInt64(v);
}
}  // namespace

uint8_t* DoNot(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    int mode = VM_Mode(word);
    // As in DoNeg, modes 1 and 2 leave for object semantics; all the typed branches below keep sp
    // where it is.
    if (mode == 1 || mode == 2) return ObjectUnary(false, word, sp, frame);
    switch (VM_Type1(word)) {
        case VM_TYPE_DOUBLE:
            VM_Write(sp, NotOfDouble(VM_Read<double>(sp)));
            return sp;
        case VM_TYPE_INT32:
            VM_Write(sp, ~VM_Read<int32_t>(sp));
            return sp;
        case VM_TYPE_INT64:
            VM_Write(sp, ~VM_Read<int64_t>(sp));
            return sp;
        case VM_TYPE_BOOL:
            // A raw bool gets a logical not, so its result is 0 or 1: a word of 1 gives 0, while
            // an int32 of 1 gives -2.
            VM_Write(sp, (int32_t)(VM_Read<int32_t>(sp) == 0));
            return sp;
        case VM_TYPE_STRING: {
            double v;
            // The result is a raw double that fits the 8 bytes of the text item. DoNeg pushes a
            // value record at this point instead.
            if (UnaryTextItem("DoNot", sp, frame, &v)) VM_Write(sp, NotOfDouble(v));
            return sp;
        }
        case VM_TYPE_VARIABLE:
            break;
        default:
            VM_Error(frame, "DoNot :: Execution Error");
            return sp;
    }
    RValue* value = VM_ValueAt(sp);
    switch (value->kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            // A bool inside a variable is flipped as a number and becomes one: true gives -2,
            // unlike the raw bool item above.
            VM_SetNumber(value, NotOfDouble(value->val));
            return sp;
        case VALUE_INT32:
            value->v32 = ~value->v32;
            return sp;
        case VALUE_INT64:
            value->v64 = ~value->v64;
            return sp;
        case VALUE_STRING:
            UnaryTextValue("DoNot", value, frame, NotOfDouble);
            return sp;
        case VALUE_ARRAY:
            VM_Error(frame, "DoNot :: illegal array use");
            return sp;
        // Pointers, undefined values and references all share this text, whereas DoNeg names each
        // of them.
        default:
            VM_Error(frame, "DoNot :: Malformed variable");
            return sp;
    }
}

// Defines one handler that passes its kMembers row to Binary. The unnamed third parameter is
// unused but keeps the signature the same as that of DoNeg and DoNot.
#define VM_BINARY(name, op)                                                     \
    uint8_t* name(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) { \
        return Binary(kMembers[op], word, sp, frame);                           \
    }
// Each handler must be paired with its own enumerator, since that alone selects the operation, the
// object modes and the error texts.
VM_BINARY(DoMul, OP_MUL)
VM_BINARY(DoDiv, OP_DIV)
VM_BINARY(DoRem, OP_REM)
VM_BINARY(DoMod, OP_MOD)
VM_BINARY(DoAdd, OP_ADD)
VM_BINARY(DoSub, OP_SUB)
VM_BINARY(DoAnd, OP_AND)
VM_BINARY(DoOr, OP_OR)
VM_BINARY(DoXor, OP_XOR)
VM_BINARY(DoShl, OP_SHL)
VM_BINARY(DoShr, OP_SHR)
#undef VM_BINARY
