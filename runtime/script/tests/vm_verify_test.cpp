// The check of outside code: blocks it lets run and blocks it refuses, each
// refused one for the rule it breaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/script/builtin_variable.h"
#include "runtime/script/tests/vm_assembler.h"
#include "runtime/script/vm_variable.h"
#include "runtime/script/vm_verify.h"

namespace {

// The low 23 bits of the word hold the distance in words, so a negative distance keeps its two's
// complement form: -1 becomes 0x7fffff. Without the mask its upper bits would run into the opcode.
uint32_t BranchWord(int handler, int32_t words) {
    return VMWord(handler, 0, 0) | (uint32_t(words) & 0x7fffff);
}

struct Case {
    const char* what;
    std::vector<uint8_t> code;
    const char* refusal;  // null: the block may run
};

// Each case builds its bytes with an assembler of its own, so labels and words do not carry over
// to the next. The refusal text has to be part of the verifier's message, so rewording a message
// there means changing it here.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    auto add = [&](const char* what, const VMAssembler& a, const char* refusal) {
        cases.push_back({what, a.Bytes(), refusal});
    };
    {
        VMAssembler a;
        a.PushVar(VM_SCOPE_SELF, VMRef(0)).Ret();
        add("a variable of self, returned", a, nullptr);
    }
    {
        VMAssembler a;
        // Multiplying a double with a variable leaves a variable, which may stand as the result
        // when the code ends without a return. A bare double left at the end is refused in a later
        // case.
        a.PushVar(VM_SCOPE_SELF, VMRef(0)).PushDouble(2).Op(VM_OP_MUL, VM_TYPE_DOUBLE, VM_TYPE_VARIABLE);
        add("a product, left as the result at the end", a, nullptr);
    }
    {
        // with (self) { } : the block's end loops back to its first instruction.
        VMAssembler a;
        a.PushImmediate(-1).Word(BranchWord(VM_OP_PUSH_ENV, 1)).Word(BranchWord(VM_OP_POP_ENV, 0)).Exit();
        add("an empty with-block over self", a, nullptr);
    }
    {
        VMAssembler a;
        // The comparison's kind sits in the second byte of the word: 2 << 8 is 0x200.
        a.PushVar(VM_SCOPE_SELF, VMRef(0)).PushDouble(1).Op(VM_OP_SET, VM_TYPE_DOUBLE, VM_TYPE_VARIABLE, 2 << 8);
        // Each arm pushes one double and returns it as a double, so both paths end with nothing
        // left over.
        a.Branch(VM_OP_BRANCH_FALSE, "else").PushDouble(1).Ret(VM_TYPE_DOUBLE).Label("else").PushDouble(0).Ret(VM_TYPE_DOUBLE);
        add("a comparison choosing one of two returns", a, nullptr);
    }
    {
        VMAssembler a;
        a.PushInt64(0x4141414141414141).Word(BranchWord(VM_OP_POP_ENV, 1)).Exit();
        add("a with-block's end over a number", a, "record");
    }
    {
        VMAssembler a;
        a.Word(BranchWord(VM_OP_POP_ENV, 1)).Exit();
        add("a with-block's end on an empty stack", a, "record");
    }
    {
        VMAssembler a;
        // Entering the with-block leaves its record on the stack; taking eight bytes off as an
        // int64 would tear into that record.
        a.PushImmediate(-1).Word(BranchWord(VM_OP_PUSH_ENV, 1)).PopNull(VM_TYPE_INT64).Exit();
        add("a with-block's record discarded as a number", a, "popped");
    }
    {
        VMAssembler a;
        a.PushVar(VM_SCOPE_SELF, VMRef(0)).Ret(VM_TYPE_DOUBLE);
        add("a value returned as a double", a, "popped as a type");
    }
    {
        VMAssembler a;
        a.Ret();
        add("a return of nothing", a, "empty stack");
    }
    {
        VMAssembler a;
        a.PushDouble(1).PushDouble(2).Ret(VM_TYPE_DOUBLE);
        add("a return that leaves an item behind", a, "more than its result");
    }
    {
        VMAssembler a;
        a.PushDouble(1);
        add("an end with a plain item as the result", a, "more than its result");
    }
    {
        VMAssembler a;
        // The branch is word 0 and the push is word 1, with its eight-byte double in words 2 and
        // 3. A distance of 2 therefore lands on data that would be decoded as an instruction.
        a.Word(BranchWord(VM_OP_BRANCH, 2)).WithOperand(VMWord(VM_OP_PUSH, VM_TYPE_DOUBLE, 0), 1.0).Exit();
        add("a branch into an operand", a, "inside an instruction");
    }
    {
        VMAssembler a;
        a.Word(BranchWord(VM_OP_BRANCH, 40)).Exit();
        add("a branch past the code", a, "outside the code");
    }
    {
        VMAssembler a;
        // The loop body pushes one double and drops it, so the depth is the same on each pass and
        // the backward branch alone is what gets refused.
        a.PushDouble(1).Label("loop").PushDouble(1).PopNull(VM_TYPE_DOUBLE).Branch(VM_OP_BRANCH, "loop");
        add("a loop, which could run for ever", a, "branch back");
    }
    {
        VMAssembler a;
        // The taken branch reaches the label with an empty stack, while the fall-through path
        // arrives with one double on it.
        a.PushBool(true).Branch(VM_OP_BRANCH_TRUE, "one").PushDouble(1).Label("one").Exit();
        add("paths that meet with different depths", a, "different depths");
    }
    {
        VMAssembler a;
        // The conversion makes the scope a computed int32, so its value cannot be read from the
        // code as that of a pushed constant can.
        a.PushVar(VM_SCOPE_SELF, VMRef(0)).Conv(VM_TYPE_VARIABLE, VM_TYPE_INT32);
        a.WithOperand(VMWord(VM_OP_PUSH, VM_TYPE_VARIABLE, 0), uint32_t(0x80000000u)).Ret();
        add("a scope taken from the stack, computed", a, "scope comes from the stack");
    }
    {
        VMAssembler a;
        a.PushImmediate(VM_SCOPE_STACK_TARGET);
        a.WithOperand(VMWord(VM_OP_PUSH, VM_TYPE_VARIABLE, 0), uint32_t(0x80000000u)).Ret();
        add("a stack target named on the stack", a, "stack target");
    }
    {
        VMAssembler a;
        a.PushDouble(1).Word(VMWord(VM_OP_DUP, VM_TYPE_INT32, 0, 0)).Exit();
        add("a duplication of half a double", a, "splits");
    }
    {
        VMAssembler a;
        a.PushVar(VM_SCOPE_SELF, VMRef(0)).Word(VMWord(VM_OP_DUP, VM_TYPE_DOUBLE, 0, 1)).Exit();
        add("a value duplicated as raw bytes", a, "as a type they are not");
    }
    {
        VMAssembler a;
        // The word is 0xFFFFFFFE: all ones in the upper half, and -2 as 0xFFFE in the lower.
        a.PushVar(VM_SCOPE_SELF, VMRef(0)).PushImmediate(0).Word(0xFFFF0000u | uint16_t(-2)).Ret();
        add("an array element through a pointer on the stack", a, "not allowed");
    }
    {
        VMAssembler a;
        // The index is 27 set bits, 134217727, far above any function count a test program would
        // have.
        a.Call(0x7ffffff, 0).Ret();
        add("a call of a function the program has not got", a, "has not got");
    }
    {
        VMAssembler a;
        // The word is built without VM_WORD_OPERAND and no operand follows it, so the next word is
        // already the return.
        a.Word(VMWord(VM_OP_PUSH_LOCAL, VM_TYPE_VARIABLE, 0)).Ret();
        add("a local's push without its operand", a, "without its operand");
    }
    // Three bytes cannot fill one four-byte word.
    cases.push_back({"code of a partial word", {0x00, 0x00, 0x84}, "whole words"});
    return cases;
}

// The builtin push reads its variable for no instance: of the variables,
// only those kept per instance are refused, whatever size its operand takes.
TEST(VMVerify, ABuiltinPushOfAnInstancesVariableIsRefused) {
    // The variable table has to be filled before the cases are built, because their slots are
    // computed from g_BuiltinInstanceVarCount. With a count of 0, the last slot, count - 1, would
    // wrap round to a huge number.
    Variable_BuiltIn_Init();
    ASSERT_GT(g_BuiltinInstanceVarCount, 0);
    struct Case {
        const char* what;
        int type;  // of the operand: four bytes or eight
        uint32_t slot;
        bool refused;
    } cases[] = {
        {"the first instance variable", VM_TYPE_INT32, 0, true},
        {"it, with an operand of eight bytes", VM_TYPE_DOUBLE, 0, true},
        {"the last instance variable", VM_TYPE_INT32, uint32_t(g_BuiltinInstanceVarCount - 1), true},
        {"the first global one", VM_TYPE_INT32, uint32_t(g_BuiltinInstanceVarCount), false},
        {"a slot's flags above its 27 bits", VM_TYPE_INT32, 0xF8000000u, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VMAssembler a;
        a.Word(VMWord(VM_OP_PUSH_BUILTIN, c.type, 0) | VM_WORD_OPERAND).Word(c.slot);
        // An eight-byte operand takes two words; the slot goes in the first and zero fills the
        // second. The flagged slot works out the same way as the first one: 0xF8000000 & 0x7FFFFFF
        // is 0.
        if (c.type == VM_TYPE_DOUBLE) a.Word(0);
        a.Ret();
        std::string why;
        EXPECT_EQ(VM_VerifyCode(a.Bytes().data(), int32_t(a.Bytes().size()), &why), !c.refused) << why;
        if (c.refused) {
            EXPECT_NE(why.find("an instance's variable read with no instance"), std::string::npos) << why;
        }
    }
    Variable_BuiltIn_Clear();
}

TEST(VMVerify, OutsideCodeRunsOnlyWhenEveryPathKeepsTheInterpretersRules) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        std::string why;
        // The size is passed in bytes, which is how the partial word can be put to the verifier at
        // all.
        const bool ok = VM_VerifyCode(c.code.data(), int32_t(c.code.size()), &why);
        if (!c.refusal) {
            EXPECT_TRUE(ok) << why;
        } else {
            EXPECT_FALSE(ok);
            // A refusal for another reason fails the test too, and the message is printed to show
            // which rule answered.
            EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
        }
    }
}

}  // namespace
