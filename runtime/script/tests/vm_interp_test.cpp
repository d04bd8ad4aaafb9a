// Interpreter execution: arguments, returns, nested calls, loops, stack
// growth, try blocks, with-blocks and the extended instructions.
#include <gtest/gtest.h>

#include <functional>

#include "runtime/core/array.h"
#include "runtime/core/js_convert.h"
#include "runtime/core/stack_trace.h"
#include "runtime/data/code_references.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/js_exception.h"
#include "runtime/script/script.h"
#include "runtime/script/tests/script_world_fixture.h"
#include "runtime/script/tests/vm_fixture.h"
#include "runtime/script/variable_builtins.h"
#include "runtime/script/vm_variable.h"

namespace {

// Type operand for a stack slot holding a full RValue. Typed pushes such as PushDouble leave a raw
// value of their own type, so the operand must match what is really on the stack.
constexpr uint32_t kValue = VM_TYPE_VARIABLE;

// Adds up exactly argc values, so the result shows both which arguments arrived and how many; with
// none it is 0.
void SumArguments(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += RValue_ToReal(&args[i]);
    result = sum;
}
// Takes the catch position as a byte offset into the calling code. The result is set because the
// call leaves one value on the stack, which the test code then pops.
void TryHook(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    JS_TryHook(RValue_ToInt32(&args[0]), -1);
    result = 0.0;
}
// Sets no result: control does not come back to the instruction after the call but goes to the
// catch registered through TryHook.
void Throw(RValue&, CInstance*, CInstance*, int, RValue* args) {
    JS_Throw(&args[0]);
}

// The builtin table outlives a single test, so a name is registered only on first use. When the
// name is already there, the routine passed in is ignored, so each name must stay tied to one
// routine.
int BuiltinId(const char* name, TRoutine routine) {
    int id = Code_Function_FindBuiltin(name);
    if (id < 0) {
        Code_Function_Add(name, routine, -1, 0);
        id = Code_Function_FindBuiltin(name);
    }
    return id;
}

// Pushes a double and widens it to an RValue slot, the form in which calls take their arguments
// and kValue operations their operands.
VMAssembler& PushNumber(VMAssembler& a, double v) {
    return a.PushDouble(v).Conv(VM_TYPE_DOUBLE, VM_TYPE_VARIABLE);
}

// Adds a script table to the fixture. The scripts only borrow their code objects; m_codes in the
// base class owns them.
class VMExec : public VMTest {
protected:
    // The scripts drop their borrowed code before Script_Free, so that only m_codes disposes of
    // it. Script_Init then leaves an empty table for the next test, and tests that loaded no
    // scripts skip all of this.
    void TearDown() override {
        if (m_scripts) {
            for (int i = 0; i < Script_Count(); ++i)
                if (Script_GetByIndex(i)) Script_GetByIndex(i)->m_code = nullptr;
            Script_Free();
            Script_Init();
        }
        VMTest::TearDown();
    }
    // Makes script n (id 100000 + n) run the given code objects.
    void Scripts(const std::vector<CCode*>& codes) {
        // There are three names, so a test can load at most three code objects.
        static const char* const kNames[] = {"kxl_Script_a", "kxl_Script_b", "kxl_Script_c"};
        std::vector<ScriptSource> records;
        for (size_t i = 0; i < codes.size(); ++i)
            records.push_back(ScriptSource{true, kNames[i], (uint32_t)i});
        Script_Init();
        ASSERT_TRUE(Script_Load(records));
        // Record i became script index i, so codes[i] is what a call to id 100000 + i runs.
        for (size_t i = 0; i < codes.size(); ++i) Script_GetByIndex((int)i)->m_code = codes[i];
        m_scripts = true;
    }
    bool m_scripts = false;
};

TEST_F(VMExec, ArgumentsArePaddedToTheDeclaredCountAndExtrasKept) {
    VMAssembler third;
    third.PushVar(VM_SCOPE_ENCLOSING_ARGUMENT, VMRef(2)).Ret();
    // Two arguments are given and three declared, so reading index 2 finds the padding, which is
    // undefined.
    EXPECT_EQ(Run(third, {RValue(1.0), RValue(2.0)}, 3).Kind(), VALUE_UNDEFINED);
    // Here four are given and two declared: index 2 lies past the declared count and still reads
    // the 3 that was passed.
    RValue kept = Run(third, {RValue(1.0), RValue(2.0), RValue(3.0), RValue(4.0)}, 2);
    EXPECT_EQ(RValue_ToReal(&kept), 3);
    EXPECT_EQ(g_VMCurrentFrame, nullptr);
}

TEST_F(VMExec, CodeEndingWithoutReturnLeavesNoResult) {
    VMAssembler a;
    a.PushDouble(5).PopNull(VM_TYPE_DOUBLE);
    // For code run from the top, running off the end leaves the result unset. The same ending
    // inside a nested script call yields 0, as NestedScriptCallsReturnInPlaceOfTheirArguments
    // checks.
    EXPECT_EQ(Run(a).kind, VALUE_UNSET);
}

TEST_F(VMExec, LoopOverALocalCountsAndPumpsMessagesEvery4096Branches) {
    // Static, so that the lambda below can count without a capture; it is reset on the next line
    // because a repeated run would keep the old count.
    static int pumps;
    pumps = 0;
    g_VMServices.processMessages = [] { ++pumps; };
    // The branch count is global and carries over from earlier code, so it starts at zero here to
    // make the number of pumps exact.
    g_VMBranchCount = 0;
    VMAssembler a;
    PushNumber(a, 0).PopVar(VM_SCOPE_LOCAL, VMRef(1));
    a.Label("loop");
    // The first type names the top of the stack and the second the value below it: the double 1
    // lies on top of the local's RValue.
    a.PushVar(VM_SCOPE_LOCAL, VMRef(1)).PushDouble(1).Op(VM_OP_ADD, VM_TYPE_DOUBLE, kValue);
    a.PopVar(VM_SCOPE_LOCAL, VMRef(1));
    // The comparison picked by 1 << 8 holds for 1 to 4095 and fails at 4096. The conditional
    // branch is thus executed 4096 times and taken 4095 times, which gives a single pump.
    a.PushVar(VM_SCOPE_LOCAL, VMRef(1)).PushDouble(4096).Op(VM_OP_SET, VM_TYPE_DOUBLE, kValue, 1 << 8);
    a.Branch(VM_OP_BRANCH_TRUE, "loop");
    a.PushVar(VM_SCOPE_LOCAL, VMRef(1)).Ret();
    RValue result = Run(a);
    EXPECT_EQ(RValue_ToReal(&result), 4096);
    EXPECT_EQ(pumps, 1);
    // The service table is global, so the default handler is put back from a freshly built
    // VMServices.
    g_VMServices.processMessages = VMServices{}.processMessages;
}

TEST_F(VMExec, DeepExpressionGrowsTheStackAndKeepsTheArguments) {
    VMAssembler a;
    const int n = 6000;  // 48000 bytes of doubles: more than one page
    for (int i = 0; i < n; ++i) a.PushDouble(1);
    // Folding n values takes n - 1 additions, 5999 here, and leaves the single double 6000.
    for (int i = 1; i < n; ++i) a.Op(VM_OP_ADD, VM_TYPE_DOUBLE, VM_TYPE_DOUBLE);
    // The argument is read only after the stack has grown and shrunk again. The 0.5 comes out
    // right only if growth kept the arguments reachable.
    a.PushVar(VM_SCOPE_ENCLOSING_ARGUMENT, VMRef(0)).Op(VM_OP_ADD, kValue, VM_TYPE_DOUBLE).Ret();
    RValue result = Run(a, {RValue(0.5)});
    EXPECT_EQ(RValue_ToReal(&result), n + 0.5);
}

TEST_F(VMExec, NestedScriptCallsReturnInPlaceOfTheirArguments) {
    VMAssembler difference;  // argument 0 minus argument 1
    difference.PushVar(VM_SCOPE_ENCLOSING_ARGUMENT, VMRef(0)).PushVar(VM_SCOPE_ENCLOSING_ARGUMENT, VMRef(1));
    // Subtraction takes the top from the value below it, so pushing argument 0 first gives
    // argument 0 minus argument 1.
    difference.Op(VM_OP_SUB, kValue, kValue).Ret();
    VMAssembler runsOff;  // no return: gives 0
    runsOff.PushDouble(5).PopNull(VM_TYPE_DOUBLE);
    VMAssembler exits;
    exits.Exit();
    Scripts({MakeCode(difference, 2), MakeCode(runsOff), MakeCode(exits)});

    VMAssembler caller;  // 100 + b(10, 3) + c() + (d() is undefined, so it is only discarded)
    PushNumber(caller, 100);
    // Arguments are pushed last to first: 3 goes down before 10, so the callee sees 10 as argument
    // 0 and returns 7.
    PushNumber(caller, 3);
    PushNumber(caller, 10).Call(100000, 2);
    caller.Op(VM_OP_ADD, kValue, kValue);
    // A script that runs off its end yields 0, a number that can be added: 100 + 7 + 0 = 107. The
    // exiting script yields undefined, so its value is popped before the return.
    caller.Call(100001, 0).Op(VM_OP_ADD, kValue, kValue);
    caller.Call(100002, 0).PopNull(kValue);
    caller.Ret();
    RValue result = Run(caller);
    EXPECT_EQ(RValue_ToReal(&result), 107);
}

TEST_F(VMExec, ScriptPerformRunsAnInterpretedScriptWithItsArgumentsAndSpendsThem) {
    VMAssembler difference;  // argument 0 minus argument 1
    difference.PushVar(VM_SCOPE_ENCLOSING_ARGUMENT, VMRef(0)).PushVar(VM_SCOPE_ENCLOSING_ARGUMENT, VMRef(1));
    difference.Op(VM_OP_SUB, kValue, kValue).Ret();
    auto* empty = new CCode(-1, 0);  // no bytecode: nothing to run
    m_codes.emplace_back(empty);
    Scripts({MakeCode(difference, 2), empty});

    RValue* outerArgs = g_VMArgs;
    int32_t outerCount = g_VMArgCount;
    RValue args[2];
    // A string operand shows that subtraction converts it: "10" - 3 gives 7.
    RValue_SetString(&args[0], "10");
    args[1] = 3.0;
    RValue result;
    EXPECT_TRUE(Script_Perform(100000, nullptr, nullptr, 2, &result, args));
    EXPECT_EQ(RValue_ToReal(&result), 7);
    // The call uses up the caller's array: both slots are undefined afterwards and must not be
    // read again for their old values.
    EXPECT_EQ(args[0].Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(args[1].Kind(), VALUE_UNDEFINED);
    // The argument globals again describe the outer caller, so a nested perform does not disturb
    // the code around it.
    EXPECT_EQ(g_VMArgs, outerArgs);
    EXPECT_EQ(g_VMArgCount, outerCount);

    RValue untouched = 5.0;
    // A plain index is accepted as well as an id: 1 reaches the script without bytecode. That
    // counts as success and leaves the result at 5.
    EXPECT_TRUE(Script_Perform(1, nullptr, nullptr, 0, &untouched, nullptr));
    EXPECT_EQ(RValue_ToReal(&untouched), 5);
    // Only indexes 0 and 1 are loaded, so id 100002 names no script and the call reports failure.
    EXPECT_FALSE(Script_Perform(100002, nullptr, nullptr, 0, &result, nullptr));
}

TEST_F(VMExec, CallThroughTheScriptIdArgument) {
    VMAssembler twice;
    twice.PushVar(VM_SCOPE_ENCLOSING_ARGUMENT, VMRef(0))
        .PushDouble(2)
        .Op(VM_OP_MUL, VM_TYPE_DOUBLE, kValue)
        .Ret();
    Scripts({MakeCode(twice, 1)});
    VMAssembler caller;
    PushNumber(caller, 21);
    // The script id is pushed last, so it is argument 0 of the call, and the count of 2 includes
    // it. The script itself sees only the rest, with 21 as its argument 0, and returns 42.
    PushNumber(caller, 100000).Call(499999, 2).Ret();
    RValue result = Run(caller);
    EXPECT_EQ(RValue_ToReal(&result), 42);
}

TEST_F(VMExec, BuiltinCallLeavesTheSameStackDecodedOrNot) {
    int sum = BuiltinId("test_vm_sum", SumArguments);
    VMAssembler a;
    PushNumber(a, 1);
    PushNumber(a, 2);
    // Byte offset of the call word, taken before the call is emitted, so that the breakpoint can
    // be put exactly on it.
    int32_t callAt = a.Here();
    a.Call(sum, 2).PushDouble(10).Op(VM_OP_ADD, VM_TYPE_DOUBLE, kValue).Ret();
    RValue decoded = Run(a);
    EXPECT_EQ(RValue_ToReal(&decoded), 13);

    // A breakpoint on the call: the saved word runs through the handler table (DoCall).
    CCode* code = MakeCode(a);
    code->m_pVM->Prepare();
    Debug_FreeAllBreakpoints();
    // Arming writes VM_BREAK_WORD over the word at this address, so the address must be the start
    // of an instruction.
    Debug_AddBreakpoint(code->m_pVM->m_code + callAt, 0, nullptr);
    Debug_ArmBreakpoints();
    RValue result;
    VM_ExecCode(code, nullptr, nullptr, &result, nullptr, 0, nullptr, nullptr);
    // 1 + 2 + 10 again: the call reached through the breakpoint must consume both arguments and
    // leave one value, or the following addition would work on the wrong slots.
    EXPECT_EQ(RValue_ToReal(&result), 13);
    uint32_t word;
    std::memcpy(&word, code->m_pVM->m_code + callAt, 4);
    EXPECT_EQ(word, VM_BREAK_WORD);  // armed again after the hit
    // The breakpoint list is global and points into code owned by this test, so it is emptied
    // before the fixture releases that code.
    Debug_DisarmBreakpoints();
    Debug_FreeAllBreakpoints();
}

// What a builtin declared with three arguments found in the two it was not given.
std::vector<uint32_t> g_kindsPast;
// Reads two slots beyond the one argument passed, which relies on the declared count of 3 in its
// registration. Returning argc shows that the padding does not raise the count the routine is
// told.
void KindsPastOne(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_kindsPast = {args[1].kind & KIND_MASK, args[2].kind & KIND_MASK};
    result = (double)argc;
}

// A builtin called with fewer arguments than it reads sees undefined past
// them, not the values the expression pushed before its arguments.
TEST_F(VMExec, BuiltinCalledShortSeesUndefinedNotTheStackBelow) {
    if (Code_Function_FindBuiltin("variable_clone") < 0) VariableBuiltins_Register();
    int clone = Code_Function_FindBuiltin("variable_clone");
    VMAssembler a;  // 7, then variable_clone() on top of it
    PushNumber(a, 7);
    // The 7 lies directly below the call's empty argument list, where an unpadded read of argument
    // 0 would find it.
    a.Call(clone, 0).Ret();
    EXPECT_EQ(Run(a).kind, VALUE_UNDEFINED);

    if (Code_Function_FindBuiltin("test_vm_kinds_past") < 0)
        Code_Function_Add("test_vm_kinds_past", KindsPastOne, 3, 0);
    VMAssembler b;  // 7, 8, then kinds_past(1)
    PushNumber(b, 7);
    PushNumber(b, 8);
    // With only this 1 passed, args[1] and args[2] would fall on the 8 and the 7 if the missing
    // arguments were not filled in.
    PushNumber(b, 1);
    b.Call(Code_Function_FindBuiltin("test_vm_kinds_past"), 1).Ret();
    RValue count = Run(b);
    EXPECT_EQ(RValue_ToReal(&count), 1);
    EXPECT_EQ(g_kindsPast, (std::vector<uint32_t>{VALUE_UNDEFINED, VALUE_UNDEFINED}));
}

TEST_F(VMExec, ThrowInANestedCallResumesTheCallersCatch) {
    int hook = BuiltinId("test_vm_try", TryHook);
    int thrower = BuiltinId("test_vm_throw", Throw);
    VMAssembler inner;  // throw 42
    PushNumber(inner, 42).Call(thrower, 1).Ret();
    Scripts({MakeCode(inner)});

    // The catch offset is an operand inside the code that also defines the label. The code is
    // therefore built twice: once with 0 to learn the offset, then with the real one. A double
    // push has a fixed size, so the offset is the same both times.
    auto build = [&](int32_t catchAt) {
        VMAssembler a;
        PushNumber(a, catchAt).Call(hook, 1).PopNull(kValue);
        // The return here is never reached: the script throws, and execution goes on at the catch
        // label in this frame.
        a.Call(100000, 0).Ret();
        a.Label("catch");
        // The thrown value is on the stack; the caller's own argument is back.
        a.PushVar(VM_SCOPE_ENCLOSING_ARGUMENT, VMRef(0)).Op(VM_OP_ADD, kValue, kValue).Ret();
        return a;
    };
    int32_t catchAt = build(0).LabelOffset("catch");
    RValue result = Run(build(catchAt), {RValue(100.0)});
    // 42 thrown plus the caller's argument 100. A stack or argument pointer left at the inner
    // frame would give another sum.
    EXPECT_EQ(RValue_ToReal(&result), 142);
    EXPECT_FALSE(g_JSException.unwinding);
    // The assembled catch code returns without closing the catch itself, so the test does it to
    // leave no exception state for later tests.
    JS_FinishCatch();
}

TEST_F(VMExec, AnErrorWithNoTryLeavesTheInterpreterAsItWas) {
    VMAssembler inner;
    // The divisor is on top, so this is 1 / 0 in integers. It fails inside a nested call, which
    // means two frames must be unwound.
    inner.PushInt(1).PushInt(0).Op(VM_OP_DIV, VM_TYPE_INT32, VM_TYPE_INT32).Ret(VM_TYPE_INT32);
    Scripts({MakeCode(inner)});
    VMAssembler a;
    PushNumber(a, 5).Call(100000, 1).Ret();
    RValue* savedArgs = g_VMArgs;
    int32_t savedCount = g_VMArgCount;
    EXPECT_EQ(ErrorOf(a, {RValue(1.0)}), "DoDiv :: Divide by zero");
    EXPECT_EQ(g_VMCurrentFrame, nullptr);
    EXPECT_EQ(g_VMArgs, savedArgs);
    EXPECT_EQ(g_VMArgCount, savedCount);
}

TEST_F(VMExec, InterpreterErrorsNameWhatFailed) {
    struct Failing {
        const char* what;
        VMAssembler code;
        const char* error;
    };
    std::vector<Failing> cases;
    {
        VMAssembler a;
        // The operand is a bare 3, and the error text shows that number after the name it could
        // not find.
        a.WithOperand(VMWord(VM_OP_PUSH_LOCAL, kValue, 0), (uint32_t)3).Ret();
        cases.push_back({"local never set", a,
                         "local variable <unknown built-in variable>(3) not set before reading it."});
    }
    {
        VMAssembler a;
        // Branch distances count words: 0x7ff is 2047, and 2047 * 4 = 8188 bytes from the branch
        // at offset 0, far beyond these two instructions.
        a.Word(VMWord(VM_OP_BRANCH, 0, 0, 0x7ff)).Exit();
        cases.push_back(
            {"branch outside the code", a, "Branch :: Execution Error - target 8188 outside the code"});
    }
    {
        VMAssembler a;
        // The low 16 bits select the extended instruction, and the error prints them as eight hex
        // digits.
        a.Word(0xFF000000u | VMWord(0, 15, 15, 0xfff0)).Exit();
        cases.push_back({"unknown extended instruction", a, "Unhandled break instruction 0000fff0"});
    }
    {
        VMAssembler a;
        // The first type of a pop says how to store. A double is not accepted there, so the
        // instruction is rejected before anything is assigned.
        a.WithOperand(VMWord(VM_OP_POP, VM_TYPE_DOUBLE, 0), (uint32_t)0).Exit();
        cases.push_back({"assignment of a bad type", a, "Pop :: Execution Error - Instruction malformed"});
    }
    for (const Failing& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorOf(c.code), c.error);
    }

    VMAssembler callee;  // entered in the middle of its first instruction
    callee.PushDouble(1).Ret(VM_TYPE_DOUBLE);
    CCode* stray = MakeCode(callee);
    // The entry offset is in bytes and instruction words are four bytes wide, so 2 points into the
    // middle of the first word.
    stray->m_offset = 2;
    Scripts({stray});
    VMAssembler caller;
    caller.Call(100000, 0).Ret();
    EXPECT_EQ(ErrorOf(caller), "VM :: Execution Error - Instruction malformed");
}

TEST_F(VMExec, ArrayIndexCheck) {
    auto check = [&](int32_t index) {
        VMAssembler a;
        // The check leaves the index on the stack, where the return picks it up. An accepted index
        // therefore runs to the end and reports nothing.
        a.PushInt(index).Word(0xFF000000u | VMWord(0, 15, 15, 0xffff)).Ret(VM_TYPE_INT32);
        return ErrorOf(a);
    };
    // The accepted range is 0 to 31999: 31999 is the last index that passes, and 32000 and -1 are
    // the first rejected on either side.
    EXPECT_EQ(check(31999), "");
    EXPECT_EQ(check(32000), "Array index must be < 32000");
    EXPECT_EQ(check(-1), "Array index must be positive");
}

TEST_F(VMExec, WithBlocksOverAStructAndOverNothing) {
    const int x = JSObjectScope::Slot("x");
    RValue object;
    JS_NewObject(&object);
    object.pObj->SetMemberReal("x", 7, 7);

    VMAssembler a;  // with (argument 0) local1 = self.x; return local1
    a.PushVar(VM_SCOPE_ENCLOSING_ARGUMENT, VMRef(0));
    a.Branch(VM_OP_PUSH_ENV, "end");
    VMAssembler& body = a.Label("body");
    body.PushVar(VM_SCOPE_SELF, VMRef(x)).PopVar(VM_SCOPE_LOCAL, VMRef(1));
    a.Label("end");
    a.Branch(VM_OP_POP_ENV, "body");
    a.PushVar(VM_SCOPE_LOCAL, VMRef(1)).Ret();
    // The struct form: second type with bit 3 set.
    std::vector<uint8_t> bytes = a.Bytes();
    // The label follows the four-byte block entry word directly, so stepping back four bytes finds
    // that word.
    int32_t pushEnvAt = a.LabelOffset("body") - 4;
    // Words are stored low byte first, so byte 2 holds bits 16 to 23: the first type in the low
    // half and the second in the high half. 0x80 is thus bit 3 of the second type.
    bytes[(size_t)pushEnvAt + 2] |= 0x80;
    // Run takes an assembler, so the changed bytes are fed back word by word. Branches are already
    // resolved to distances, and no labels are needed in the copy.
    VMAssembler patched;
    for (size_t i = 0; i < bytes.size(); i += 4) {
        uint32_t word;
        std::memcpy(&word, &bytes[i], 4);
        patched.Word(word);
    }
    RValue result = Run(patched, {object});
    EXPECT_EQ(RValue_ToReal(&result), 7);

    VMAssembler none;  // with (object 5), which has no instances: the body never runs
    PushNumber(none, 1).PopVar(VM_SCOPE_LOCAL, VMRef(1));
    // With nothing to visit, the entry jumps straight to the closing instruction, which must also
    // cope with an empty block. The local keeps its 1.
    none.PushInt(5).Branch(VM_OP_PUSH_ENV, "end");
    none.Label("body");
    PushNumber(none, 2).PopVar(VM_SCOPE_LOCAL, VMRef(1));
    none.Label("end").Branch(VM_OP_POP_ENV, "body");
    none.PushVar(VM_SCOPE_LOCAL, VMRef(1)).Ret();
    RValue untouched = Run(none);
    EXPECT_EQ(RValue_ToReal(&untouched), 1);
}

TEST_F(VMExec, VariablesByScope) {
    const int x = JSObjectScope::Slot("x");
    RValue self;
    JS_NewObject(&self);
    RValue array;
    {
        VMAssembler make;  // local1[2] = 5; return local1
        // Clearing the top bit of the reference selects the indexed form, which takes the index 2
        // from the stack as well as the value 5 beneath it.
        PushNumber(make, 5).PushInt(2).WithOperand(
            VMWord(VM_OP_POP, kValue, kValue, (uint16_t)VM_SCOPE_LOCAL), VMRef(1) & 0x7fffffffu);
        make.PushVar(VM_SCOPE_LOCAL, VMRef(1)).Ret();
        array = Run(make);
        ASSERT_EQ(array.Kind(), VALUE_ARRAY);
        // Writing index 2 into a local that was never set creates the array and extends it to
        // cover indexes 0 to 2.
        ASSERT_EQ(array.pArray->m_length, 3);
    }
    // Each case emits a whole program into a new assembler. Argument 0 is the struct that also
    // serves as self, and argument 1 is the array built above.
    struct Scoped {
        const char* what;
        std::function<void(VMAssembler&)> program;
        double expected;
    };
    const std::vector<Scoped> cases = {
        {"self member written and read",
         [&](VMAssembler& a) {
             PushNumber(a, 3).PopVar(VM_SCOPE_SELF, VMRef(x)).PushVar(VM_SCOPE_SELF, VMRef(x)).Ret();
         },
         3},
        {"static member written and read",
         [&](VMAssembler& a) {
             PushNumber(a, 4).PopVar(VM_SCOPE_STATIC, VMRef(x)).PushVar(VM_SCOPE_STATIC, VMRef(x)).Ret();
         },
         4},
        {"member of a target on the stack",
         [&](VMAssembler& a) {
             // The value goes down first and the target on top of it, because the store takes the
             // target off the stack before the value.
             PushNumber(a, 6)
                 .PushVar(VM_SCOPE_ENCLOSING_ARGUMENT, VMRef(0))
                 .PopVar(VM_SCOPE_STACK_TARGET, VMRef(x));
             a.PushVar(VM_SCOPE_ENCLOSING_ARGUMENT, VMRef(0)).PushVar(VM_SCOPE_STACK_TARGET, VMRef(x)).Ret();
         },
         6},
        {"element of a container on the stack",
         [&](VMAssembler& a) {
             // The index lies below its container, so this reads element 2 of the array, the 5
             // stored above.
             PushNumber(a, 2).PushVar(VM_SCOPE_ENCLOSING_ARGUMENT, VMRef(1));
             a.PushVar(VM_SCOPE_STACK_CONTAINER, VMRef(0)).Ret();
         },
         5},
        {"value-first int64 assignment stores a number",
         [&](VMAssembler& a) {
             // The int64 is given as the second type here, the opposite of the reference-first
             // form tested below, which keeps the int64 kind.
             a.PushInt64(7).WithOperand(
                 VMWord(VM_OP_POP, VM_TYPE_INT32, VM_TYPE_INT64, (uint16_t)VM_SCOPE_LOCAL), VMRef(1));
             a.PushVar(VM_SCOPE_LOCAL, VMRef(1)).Ret();
         },
         7},
        {"deleting a local that was never set answers true",
         [&](VMAssembler& a) {
             a.WithOperand(VMWord(VM_OP_POP, kValue, VM_TYPE_DELETE, (uint16_t)VM_SCOPE_LOCAL), VMRef(2))
                 .Ret();
         },
         1},
    };
    for (const Scoped& c : cases) {
        SCOPED_TRACE(c.what);
        VMAssembler a;
        c.program(a);
        RValue result = Run(a, {self, array}, 0, reinterpret_cast<CInstance*>(self.pObj));
        EXPECT_EQ(RValue_ToReal(&result), c.expected);
    }

    VMAssembler typed;  // reference first: an int64 stays an int64 value
    // 2^40 does not fit in 32 bits, so truncation would show. A double could hold it exactly,
    // which is why the kind is checked too.
    typed.PushInt64(int64_t{1} << 40)
        .PopVar(VM_SCOPE_LOCAL, VMRef(1), VM_TYPE_INT64)
        .PushVar(VM_SCOPE_LOCAL, VMRef(1))
        .Ret();
    RValue wide = Run(typed);
    EXPECT_EQ(wide.Kind(), VALUE_INT64);
    EXPECT_EQ(wide.v64, int64_t{1} << 40);

    VMAssembler unset;  // an unset value discarded is a reference error
    unset.PushVar(VM_SCOPE_UNSET, VMRef(0)).PopNull(kValue).Exit();
    // The returned text is not used: the error is thrown as a struct, which stays in
    // g_JSException.pending, and its message member is checked instead.
    ErrorOf(unset);
    const RValue& thrown = g_JSException.pending;
    ASSERT_EQ(thrown.Kind(), VALUE_STRUCT);
    RValue* message = JS_FindMember(thrown.pObj, "message");
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message->CStrOrEmpty(), "DoPopNull : Could not find variable");
}

TEST_F(VMExec, DuplicateSwapAndRearrange) {
    VMAssembler dup;  // "ab" and a counted copy of it, joined
    PushTextValue(dup, 3);
    dup.Word(VMWord(VM_OP_DUP, kValue, 0, 0));
    dup.Op(VM_OP_ADD, kValue, kValue);
    dup.Ret();
    RValue joined = Run(dup);
    EXPECT_STREQ(joined.CStrOrEmpty(), "abab");

    VMAssembler two;  // 10 3 duplicated as a pair: 10 3 10 3
    // The low count is the number of extra values: 0 in the program above copies one value, 1
    // copies two.
    two.PushInt(10).PushInt(3).Word(VMWord(VM_OP_DUP, VM_TYPE_INT32, 0, 1));
    two.Op(VM_OP_SUB, VM_TYPE_INT32, VM_TYPE_INT32);                     // 10 - 3
    two.Op(VM_OP_MUL, VM_TYPE_INT32, VM_TYPE_INT32);                     // 3 * 7
    two.Op(VM_OP_SUB, VM_TYPE_INT32, VM_TYPE_INT32).Ret(VM_TYPE_INT32);  // 10 - 21
    RValue difference = Run(two);
    EXPECT_EQ(RValue_ToReal(&difference), -11);

    VMAssembler swap;  // 1 2 3 with the top int moved below the next two: 3 1 2 on top
    // Bit 0x8000 turns the copy into a rearrangement. Without the move, the same operations would
    // give 1 * (2 - 3) = -1 instead of -3, so the result tells the two orders apart.
    swap.PushInt(1).PushInt(2).PushInt(3).Word(VMWord(VM_OP_DUP, VM_TYPE_INT32, 0, 0x8000 | (2 << 11) | 1));
    swap.Op(VM_OP_SUB, VM_TYPE_INT32, VM_TYPE_INT32);                     // 1 - 2
    swap.Op(VM_OP_MUL, VM_TYPE_INT32, VM_TYPE_INT32).Ret(VM_TYPE_INT32);  // 3 * -1
    RValue product = Run(swap);
    EXPECT_EQ(RValue_ToReal(&product), -3);
}

TEST_F(VMExec, CallsOfFunctionObjectValues) {
    RValue native;
    native.pObj = JS_NewNativeFunction(SumArguments, 2, false);
    native.flags = 0;
    native.kind = VALUE_STRUCT;

    VMAssembler body;  // argument 0 times 10
    body.PushVar(VM_SCOPE_ENCLOSING_ARGUMENT, VMRef(0))
        .PushDouble(10)
        .Op(VM_OP_MUL, VM_TYPE_DOUBLE, kValue)
        .Ret();
    CCode* code = MakeCode(body, 1);
    // A local script object that only borrows its code. The pointer is cleared before the end of
    // the test because m_codes owns the code.
    CScript script("kxl_Script_scaled");
    script.m_code = code;
    auto* interpreted = new CScriptRef(0, VALUE_UNSET);
    interpreted->m_pScript = &script;
    RValue bytecode;
    bytecode.pObj = interpreted;
    bytecode.flags = 0;
    bytecode.kind = VALUE_STRUCT;

    // callee(2, 3) for each callee given as argument 0; self is undefined.
    VMAssembler a;
    PushNumber(a, 3);
    PushNumber(a, 2);
    a.PushVar(VM_SCOPE_ENCLOSING_ARGUMENT, VMRef(1));  // self value
    a.PushVar(VM_SCOPE_ENCLOSING_ARGUMENT, VMRef(0));  // callee on top
    // The count of 2 covers only the arguments, not the self value and callee above them. The last
    // argument pushed is argument 0, so the native function gives 2 + 3 = 5 and the bytecode 2 *
    // 10 = 20.
    a.Word(VMWord(VM_OP_CALL, kValue, 0, 2)).Ret();
    RValue undefinedSelf;
    undefinedSelf.kind = VALUE_UNDEFINED;
    RValue sum = Run(a, {native, undefinedSelf});
    EXPECT_EQ(RValue_ToReal(&sum), 5);
    RValue scaled = Run(a, {bytecode, undefinedSelf});
    EXPECT_EQ(RValue_ToReal(&scaled), 20);

    RValue number(3.0);
    EXPECT_EQ(ReportedBy([&] {
                  Run(a, {RValue(-5.0), undefinedSelf});
              }),
              "attempting to call invalid function with script index -5");
    script.m_code = nullptr;
    RValue result;
    Method_Call(nullptr, nullptr, &result, &number, 0, nullptr);
    EXPECT_EQ(RValue_ToReal(&result), 1);
}

TEST_F(VMExec, SteppingStopsAtPauseRequestsAndNewLines) {
    // Static for the same reason as the pump counter: the hook is a lambda without captures. It
    // records the byte offset at which each stop happened.
    static std::vector<int32_t> stops;
    stops.clear();
    g_VMDebugLink = VMDebugLink{};
    g_VMDebugLink.attached = true;
    g_VMDebugLink.waitWhilePaused = [](VMFrame* frame) { stops.push_back(frame->currentInstruction); };

    VMAssembler a;  // line 1: words 0-5, line 2: words 6-
    a.PushDouble(2).PushDouble(3);
    int32_t line2 = a.Here();
    a.Op(VM_OP_ADD, VM_TYPE_DOUBLE, VM_TYPE_DOUBLE).Ret(VM_TYPE_DOUBLE);
    CCode* code = MakeCode(a);
    // Offsets to source positions: line 1 at character 0, line 2 at character 2.
    const int32_t lines[] = {0, 0, line2, 2};
    code->m_pVMDebug = VMBuffer::CopyOf(reinterpret_cast<const uint8_t*>(lines), sizeof lines, 0, 0);
    code->m_text = "a\nb";

    g_VMDebugLink.pauseRequested = true;
    RValue result;
    VM_ExecCode(code, nullptr, nullptr, &result, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(RValue_ToReal(&result), 5);
    // The request stops execution once, before the first instruction, and is then cleared, so the
    // rest runs through.
    EXPECT_EQ(stops, std::vector<int32_t>{0});
    EXPECT_FALSE(g_VMDebugLink.pauseRequested);

    stops.clear();
    g_VMDebugLink.stepMode = VM_STEP_INTO;
    g_VMDebugLink.stepLine = 1;
    g_VMDebugLink.stepCode = code;
    VM_ExecCode(code, nullptr, nullptr, &result, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(RValue_ToReal(&result), 5);
    EXPECT_EQ(stops, std::vector<int32_t>{line2});
    // The step is used up by its stop; another step has to be requested anew.
    EXPECT_EQ(g_VMDebugLink.stepMode, -1);

    // A breakpoint whose condition does not hold lets the code run on.
    static double condition;
    g_VMDebugLink.conditionalBreakpoints = true;
    g_VMDebugLink.evaluate = [](const uint8_t*, int32_t, double* value) {
        *value = condition;
        return true;
    };
    // The evaluator above ignores its input and answers with the condition variable, so the
    // contents of these bytes do not matter here.
    static const uint8_t kCondition[4] = {};
    Debug_FreeAllBreakpoints();
    Debug_AddBreakpoint(code->m_pVM->m_code + line2, 4, kCondition);
    Debug_ArmBreakpoints();
    // A condition of 0 gives no stop and 1 gives exactly one. The sum is 5 both times, so a
    // skipped breakpoint still executes the instruction it covers.
    for (double held : {0.0, 1.0}) {
        condition = held;
        stops.clear();
        VM_ExecCode(code, nullptr, nullptr, &result, nullptr, 0, nullptr, nullptr);
        EXPECT_EQ(RValue_ToReal(&result), 5);
        EXPECT_EQ(stops.size(), held > 0.5 ? 1u : 0u);
    }
    Debug_DisarmBreakpoints();
    Debug_FreeAllBreakpoints();
    g_VMDebugLink = VMDebugLink{};
}

TEST_F(VMExec, WithBlocksVisitEveryInstanceOfAnObjectOrLeaveEarly) {
    FakeWorld world;
    world.Object(3, "obj_counted");
    const int x = JSObjectScope::Slot("x");
    // Each instance adds its own decimal digit, so the sum shows which ones were visited.
    double values[] = {1, 10, 100};
    for (int i = 0; i < 3; ++i)
        reinterpret_cast<QVObjectBase*>(world.Instance(100001 + i, 3))->SetMemberReal("x", values[i], 7);
    RValue self;
    JS_NewObject(&self);
    // The outer self has 1000, and the program reads self.x once more after the block. The
    // thousands digit then shows that self was restored.
    self.pObj->SetMemberReal("x", 1000, 7);

    auto program = [&](bool leaveEarly) {
        VMAssembler a;  // local1 = 0; with (3) { local1 += self.x; [leave] } return local1 + self.x
        PushNumber(a, 0).PopVar(VM_SCOPE_LOCAL, VMRef(1));
        a.PushInt(3).Branch(VM_OP_PUSH_ENV, "end");
        a.Label("body");
        a.PushVar(VM_SCOPE_LOCAL, VMRef(1)).PushVar(VM_SCOPE_SELF, VMRef(x)).Op(VM_OP_ADD, kValue, kValue);
        a.PopVar(VM_SCOPE_LOCAL, VMRef(1));
        // Leaving early must first drop the block's saved state with this form of the closing
        // instruction. A bare jump out would skip that step, and the final read of self.x depends
        // on it.
        if (leaveEarly) a.Word(VMWord(VM_OP_POP_ENV, 0, 0xF)).Branch(VM_OP_BRANCH, "done");
        a.Label("end").Branch(VM_OP_POP_ENV, "body");
        a.Label("done");
        a.PushVar(VM_SCOPE_LOCAL, VMRef(1))
            .PushVar(VM_SCOPE_SELF, VMRef(x))
            .Op(VM_OP_ADD, kValue, kValue)
            .Ret();
        return a;
    };
    CInstance* runSelf = reinterpret_cast<CInstance*>(self.pObj);
    RValue all = Run(program(false), {}, 0, runSelf);
    // 1 + 10 + 100 from the instances and 1000 from the restored self.
    EXPECT_EQ(RValue_ToReal(&all), 1111);
    RValue first = Run(program(true), {}, 0, runSelf);
    EXPECT_EQ(RValue_ToReal(&first), 1100);  // the last collected runs first
}

CCode* g_reentered = nullptr;
// Starts a new execution inside the builtin call, so every level nests on the native stack as well
// as in the interpreter.
void Reenter(RValue& result, CInstance*, CInstance*, int, RValue*) {
    VM_ExecCode(g_reentered, nullptr, nullptr, &result, nullptr, 0, nullptr, nullptr);
}

TEST_F(VMExec, EndlessReentryEndsWithTheStackOverflowReport) {
    // Makes the death test start the test binary afresh for the child process instead of
    // continuing in a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int reenter = BuiltinId("test_vm_reenter", Reenter);
    VMAssembler a;
    a.Call(reenter, 0).Ret();
    // Set before the run, because the builtin can only reach the code through this global. It is
    // cleared afterwards since the fixture frees the object.
    g_reentered = MakeCode(a);
    EXPECT_EXIT(Run(a), ::testing::ExitedWithCode(1), "");
    g_reentered = nullptr;
}

TEST(VMCallstack, ListsFramesInnermostFirstUpToTheDepth) {
    StackTraceFrame outer("outer", 4);
    StackTraceFrame inner("inner", -1);
    struct Case {
        std::vector<RValue> args;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{}, {"inner", "outer:5"}},
        {{RValue(1.0)}, {"inner"}},
        {{RValue(0.0)}, {}},
        {{RValue(-3.0)}, {}},
    };
    for (const Case& c : cases) {
        RValue result;
        std::vector<RValue> args = c.args;
        F_DebugGetCallstack(result, nullptr, nullptr, (int)args.size(), args.data());
        ASSERT_EQ(result.Kind(), VALUE_ARRAY);
        RValueArray* array = result.pArray;
        int frames = 0;
        for (StackTraceFrame* f = g_StackTraceTop; f; f = f->m_previous) ++frames;
        // Without a depth argument the list also holds frames that were there before this test,
        // hence frames - 2. The extra 1 is the closing number 0, present even for a depth of zero
        // or less: depth 1 gives length 2, depth -3 gives length 1.
        int expectedLength = (int)c.expected.size() + (c.args.empty() ? frames - 2 : 0) + 1;
        ASSERT_EQ(array->m_length, expectedLength);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_STREQ(array->m_elements[i].CStrOrEmpty(), c.expected[i].c_str());
        EXPECT_EQ(array->m_elements[array->m_length - 1].Kind(), VALUE_NUMBER);
        EXPECT_EQ(array->m_elements[array->m_length - 1].val, 0);
    }
}

}  // namespace
