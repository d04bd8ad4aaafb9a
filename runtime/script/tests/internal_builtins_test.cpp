/*
 * Tests the builtins that compiled and interpreted scripts call for language features: object
 * literals, new, instanceof, try and throw, error objects and static structs. A test usually calls
 * a builtin by its registered name and examines the result, the captured error report or the
 * pending exception. Function registry, global object, exception state and interpreter frames are
 * process-wide, so the fixture rebuilds or restores them around a test. The exception tests supply
 * their own table of frame functions, which lets them follow the search for a handler without a
 * running interpreter. Tests that load scripts also install a small compiled program and remove it
 * at their end.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/js_convert.h"
#include "runtime/core/js_object.h"
#include "runtime/core/tests/js_fixture.h"
#include "runtime/core/tests/raise_capture.h"
#include "runtime/data/code_references.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/code.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/internal_builtins.h"
#include "runtime/script/js_exception.h"
#include "runtime/script/js_interpreted_call.h"
#include "runtime/script/js_seams.h"
#include "runtime/script/script.h"
#include "runtime/script/tests/vm_assembler.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/script/vm_interp.h"

namespace {

class Internals : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts from an empty registry, so the internal builtins are registered from index 0; the
        // handler test relies on index 0 being in use.
        Code_Function_Free();
        JS_RegisterInternalBuiltins();
        JS_ResetExceptionState();
    }
    void TearDown() override {
        JS_ResetExceptionState();
        // The frame table points at functions working on a test's local frames, so it must not
        // stay installed after the test.
        JS_SetInterpreterFrames(nullptr);
        Code_Function_Free();
        g_GlobalObject = savedGlobal;
    }

    // Calls a registered builtin by name.
    RValue Call(const char* name, std::vector<RValue> args, QVObjectBase* self = nullptr,
                QVObjectBase* other = nullptr) {
        RValue result;
        // Preset so that a builtin which leaves its result alone shows up as undefined. The
        // arguments are a copy, so a change the builtin makes to them is not visible to the
        // caller.
        result.kind = VALUE_UNDEFINED;
        int index = Code_Function_FindBuiltin(name);
        EXPECT_GE(index, 0) << name;
        Builtin_Call(index, result, reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(other),
                     (int)args.size(), args.data());
        return result;
    }

    JSObjectScope objects;
    RaiseCaptureScope raise;
    // Taken at construction, before a test puts its own global object in place.
    QVObjectBase* savedGlobal = g_GlobalObject;
};

// The marker keeps a value that holds no string apart from one holding an empty string.
std::string TextOf(const RValue& value) { return value.CStrOrNull() ? value.CStrOrNull() : "<none>"; }

// Makes a value of the given kind without setting a payload, for kinds where the kind alone is
// what matters.
RValue Kind(uint32_t kind) {
    RValue value;
    value.kind = kind;
    return value;
}

// Leaves its result untouched; it serves where a function object is needed but its effect is not.
void Noop(RValue&, CInstance*, CInstance*, int, RValue*) {}

TEST_F(Internals, RegisteredWithTheirDeclaredCounts) {
    struct {
        const char* name;
        int argc;
    } rows[] = {{"@@NewKXLObject@@", 0}, {"@@GetInstance@@", 1}, {"@@new@@", 1}, {"@@instanceof@@", 2},
                {"@@try_hook@@", 2},     {"@@finish_finally@@", 0}, {"exception_unhandled_handler", 1},
                {"testFailed", 1}};
    for (const auto& row : rows) {
        const RFunction* entry = Code_Function_Entry(Code_Function_FindBuiltin(row.name));
        // ASSERT and not EXPECT, because the next check dereferences the entry.
        ASSERT_NE(entry, nullptr) << row.name;
        EXPECT_EQ(entry->m_argc, row.argc) << row.name;
    }
    EXPECT_EQ(Code_Function_CheckNames(nullptr), 0);
}

TEST_F(Internals, TypeofNamesEveryKind) {
    // A function has the same value kind as an ordinary object, so typeof has to look at the
    // object to answer "function".
    RValue function = StructValue(JS_NewNativeFunction(Noop, 0, false));
    // A struct value whose pointer is null still answers "object", so typeof must not follow the
    // pointer unchecked.
    RValue noObject = StructValue(nullptr);
    struct {
        RValue value;
        const char* name;
    } rows[] = {
        {RValue(1.0), "number"},          {RValue((int64_t)2), "number"}, {Text("a"), "string"},
        {Kind(VALUE_UNDEFINED), "undefined"}, {Kind(VALUE_UNSET), "undefined"}, {function, "function"},
        {NewOrdinary(), "object"},        {noObject, "object"},          {Kind(VALUE_NULL), "object"},
        {RValue(true), "boolean"},        {Kind(VALUE_PTR), "[[unknown]]"},
    };
    for (auto& row : rows) EXPECT_EQ(TextOf(Call("@@typeof@@", {row.value})), row.name) << row.name;
}

TEST_F(Internals, SpecialValuesAndLiterals) {
    RValue self = NewOrdinary(), other = NewOrdinary(), global = NewOrdinary();
    g_GlobalObject = global.pObj;
    EXPECT_EQ(Call("@@This@@", {}, self.pObj, other.pObj).pObj, self.pObj);
    EXPECT_EQ(Call("@@Other@@", {}, self.pObj, other.pObj).pObj, other.pObj);
    EXPECT_EQ(Call("@@Global@@", {}).pObj, global.pObj);
    EXPECT_EQ(Call("@@GlobalScope@@", {}).pObj, global.pObj);
    // -2 is the target code for other, so the builtin returns the second of the two scopes.
    EXPECT_EQ(Call("@@GetInstance@@", {RValue(-2.0)}, self.pObj, other.pObj).pObj, other.pObj);
    EXPECT_EQ(Call("@@Null@@", {}).kind, VALUE_NULL);
    // Unlike the null value above, this is of struct kind with no object behind it.
    RValue nullObject = Call("@@NullObject@@", {});
    EXPECT_EQ(nullObject.kind, VALUE_STRUCT);
    EXPECT_EQ(nullObject.pObj, nullptr);

    // Arguments are taken as pairs of name and value. The fifth, "odd", has no partner and is
    // dropped.
    RValue literal = Call("@@NewObject@@", {Text("x"), RValue(3.0), Text("y"), Text("t"), Text("odd")});
    ASSERT_EQ(literal.kind, VALUE_STRUCT);
    EXPECT_EQ(literal.pObj->m_pPrototype, JS_CreateObjectPrototype());
    RValue x;
    JS_GetProperty(literal.pObj, &x, "x");
    EXPECT_EQ(x.val, 3.0);
    // Members of a literal get all three low attribute bits.
    EXPECT_EQ(x.flags, 7u);
    x.kind = VALUE_UNSET;
    EXPECT_TRUE(JS_HasProperty(literal.pObj, "y"));
    EXPECT_FALSE(JS_HasProperty(literal.pObj, "odd"));

    RValue array = Call("@@NewKXLArray@@", {RValue(1.0), Text("b"), RValue(3.0)}, self.pObj);
    ASSERT_EQ(array.kind, VALUE_ARRAY);
    ASSERT_EQ(array.pArray->m_length, 3);
    EXPECT_EQ(array.pArray->m_elements[0].val, 1.0);
    EXPECT_EQ(TextOf(array.pArray->m_elements[1]), "b");
    // The new array has no owner yet, even though the call was given a self.
    EXPECT_EQ(array.pArray->m_ownerToken, nullptr);
    EXPECT_EQ(Call("@@NewKXLArray@@", {}).pArray->m_length, 0);

    // Called directly and not through Call, because the effect to see is on the argument itself:
    // the builtin sets the caller's value to undefined.
    std::vector<RValue> args = {Text("gone")};
    RValue result;
    int index = Code_Function_FindBuiltin("@@delete@@");
    Builtin_Call(index, result, nullptr, nullptr, 1, args.data());
    EXPECT_EQ(args[0].kind, VALUE_UNDEFINED);
    EXPECT_EQ(result.kind, VALUE_UNDEFINED);
}

TEST_F(Internals, AccessorLiteralPutsTheGetterFirst) {
    RValue setter = StructValue(JS_NewNativeFunction(Noop, 1, false));
    RValue getter = StructValue(JS_NewNativeFunction(Noop, 0, false));
    // The setter is passed first, but the getter is stored in slot 0 and the setter in slot 1.
    RValue property = Call("@@NewProperty@@", {setter, getter});
    ASSERT_TRUE(JS_IsAccessorProperty(&property));
    EXPECT_EQ(property.pObj->m_pSlots[0].kind, VALUE_ACCESSOR);
    EXPECT_EQ(property.pObj->m_pSlots[0].pObj, getter.pObj);
    EXPECT_EQ(property.pObj->m_pSlots[1].pObj, setter.pObj);
    // An undefined setter leaves slot 1 unset, so a property that can only be read is told apart
    // by the kind of that slot.
    RValue getterOnly = Call("@@NewProperty@@", {Kind(VALUE_UNDEFINED), getter});
    EXPECT_EQ(getterOnly.pObj->m_pSlots[1].kind, VALUE_UNSET);
}

void ConstructPoint(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue made;
    // Makes its own object and returns it as the result, so the caller receives this object and
    // not one prepared by the builtin.
    JS_NewObject(&made);
    // Uses the last argument, which is the 9.0 of the test whether or not the constructor is
    // passed along in front. It needs at least one argument.
    made.pObj->SetMemberValue("made_by", &args[argc - 1], 7);
    made.pObj->SetMemberObject("self_was", reinterpret_cast<QVObjectBase*>(self), 7);
    result = made;
}

TEST_F(Internals, NewThroughAConstructHandler) {
    CScriptRef* function = JS_NewNativeFunction(Noop, 0, true);
    // With this handler set, "@@new@@" leaves the making of the object to it.
    function->m_construct = ConstructPoint;
    RValue made = Call("@@new@@", {StructValue(function), RValue(9.0)});
    ASSERT_EQ(made.kind, VALUE_STRUCT);
    RValue by;
    JS_GetProperty(made.pObj, &by, "made_by");
    EXPECT_EQ(by.val, 9.0);
    by.kind = VALUE_UNSET;

    // Created without the constructor setting, so it is a function that still cannot be
    // constructed.
    CScriptRef* plain = JS_NewNativeFunction(Noop, 0, false);
    struct {
        RValue value;
        const char* message;
    } rows[] = {
        {RValue(1.0), "Trying to construct something which isn't an object"},
        {NewOrdinary(), "Trying to construct something that isn't a function"},
        {StructValue(plain), "Trying to construct something that does not have a constructor"},
    };
    for (auto& row : rows) EXPECT_EQ(ReportedBy([&] { Call("@@new@@", {row.value}); }), row.message);
    // An unset value takes another way than the rows above: its message is found in the pending
    // exception object, not in the captured report.
    Call("@@new@@", {Kind(VALUE_UNSET)});
    RValue message;
    JS_GetProperty(g_JSException.pending.pObj, &message, "message");
    EXPECT_EQ(TextOf(message), "Trying to find a constructor which does not exist");
    message.kind = VALUE_UNSET;
}

QVObjectBase* g_constructedSelf;
QVObjectBase* g_constructedOther;
void RecordConstruct(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Here the object already exists when the constructor runs: it arrives as self, and the
    // calling scope arrives as other.
    g_constructedSelf = reinterpret_cast<QVObjectBase*>(self);
    g_constructedOther = reinterpret_cast<QVObjectBase*>(other);
    reinterpret_cast<QVObjectBase*>(self)->SetMemberValue("first", argc > 0 ? &args[0] : nullptr, 7);
}

TEST_F(Internals, NewOfAConstructorFunction) {
    RValue caller = NewOrdinary();
    RValue staticStruct = NewOrdinary();
    CScriptRef* constructor = JS_NewNativeFunction(RecordConstruct, 1, true);
    // The static struct of the constructor becomes the prototype of the objects it makes.
    constructor->m_pStaticStruct = staticStruct.pObj;
    RValue made = Call("@@NewKXLObject@@", {StructValue(constructor), RValue(5.0)}, caller.pObj);
    ASSERT_EQ(made.kind, VALUE_STRUCT);
    EXPECT_EQ(made.pObj->m_pPrototype, staticStruct.pObj);
    EXPECT_EQ(g_constructedSelf, made.pObj);
    EXPECT_EQ(g_constructedOther, caller.pObj);
    RValue first;
    JS_GetProperty(made.pObj, &first, "first");
    // The constructor function itself is not handed on, so the 5.0 after it arrives as argument 0.
    EXPECT_EQ(first.val, 5.0);
    first.kind = VALUE_UNSET;
    EXPECT_EQ(constructor->m_boundSelf.pObj, made.pObj);  // the payload changes even when unbound
    EXPECT_NE(constructor->m_boundSelf.kind, VALUE_STRUCT);

    CScriptRef* plain = JS_NewNativeFunction(Noop, 0, false);
    EXPECT_EQ(ReportedBy([&] { Call("@@NewKXLObject@@", {StructValue(plain)}); }),
              "target function for 'new' must be a constructor");
    EXPECT_EQ(ReportedBy([&] { Call("@@NewKXLObject@@", {NewOrdinary()}); }),
              "Trying to construct something that isn't a function");
    Call("@@NewKXLObject@@", {Kind(VALUE_UNSET)});
    RValue name;
    JS_GetProperty(g_JSException.pending.pObj, &name, "name");
    EXPECT_EQ(TextOf(name), "ReferenceError");
    name.kind = VALUE_UNSET;
}

// A script "kxl_Script_Punto" whose compiled function is a constructor.
int g_pointRuns;
RValue& PointBody(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ++g_pointRuns;
    // Writes a member into self, so a test can tell from the finished object that the body ran on
    // it.
    reinterpret_cast<QVObjectBase*>(self)->SetMemberReal("x", 1, 7);
    return result;
}
NameIdRecord g_pointRecord{"kxl_Script_Punto", 0};
const CompiledScriptEntry g_pointEntries[] = {{"kxl_Script_Punto", PointBody, &g_pointRecord}};
const CompiledCodeInfo g_pointProgram{nullptr, 0, 0, 0, 1, nullptr, nullptr, g_pointEntries, nullptr};
int g_methodCalls;
// Stands in for the builtin "method": a constructor function object for a script id.
void FakeMethod(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ++g_methodCalls;
    auto* function = new CScriptRef(0, VALUE_UNSET);
    function->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
    function->m_compiled = PointBody;
    function->m_name = "Punto";
    // Script 0 goes by the id 100000, so the number passed to new has to arrive here unchanged.
    EXPECT_EQ(args[1].val, 100000.0);
    result = StructValue(function);
}

TEST_F(Internals, NewOfAScriptBindsItAsAGlobalFirst) {
    RValue global = NewOrdinary();
    g_GlobalObject = global.pObj;
    Code_Function_Add("method", FakeMethod, 2, 0);
    // The compiled program has to be in place before the scripts are loaded, since loading links
    // the script to its body by way of this information.
    Code_SetCompiledCode(&g_pointProgram);
    Code_CreateCompiledCodeInfo();
    Script_Init();
    std::vector<ScriptSource> records = {ScriptSource{true, "kxl_Script_Punto", 0}};
    ASSERT_TRUE(Script_Load(records));
    g_pointRuns = g_methodCalls = 0;

    RValue first = Call("@@NewKXLObject@@", {RValue(100000.0)}, global.pObj);
    RValue second = Call("@@NewKXLObject@@", {RValue(100000.0)}, global.pObj);
    // The first call has method make a function object and stores it in the global as "Punto". The
    // second finds it there, so the body runs twice but method once.
    EXPECT_EQ(g_methodCalls, 1);  // bound once, then found in the global
    EXPECT_EQ(g_pointRuns, 2);
    EXPECT_TRUE(JS_HasProperty(global.pObj, "Punto"));
    RValue x;
    JS_GetProperty(second.pObj, &x, "x");
    EXPECT_EQ(x.val, 1.0);
    x.kind = VALUE_UNSET;

    // Script_Init after Script_Free leaves empty but usable tables, and the program is withdrawn
    // so that other tests do not see it.
    Script_Free();
    Script_Init();
    Code_FreeCompiledCodeInfo();
    Code_SetCompiledCode(nullptr);
}

TEST_F(Internals, InstanceofAnswersAndReports) {
    CScriptRef* function = JS_NewNativeFunction(Noop, 0, true);
    RValue target = NewOrdinary();
    // The slot has to exist before it is assigned. Slot 0 of a function holds the prototype object
    // that instanceof looks for.
    JS_EnsureSlots(function, 1);
    function->m_pSlots[0] = target;
    RValue instance = NewOrdinary();
    // The instance now has the function's prototype object in its chain, which is what makes the
    // answer true.
    instance.pObj->SetPrototype(target.pObj);
    RValue fn = StructValue(function);
    EXPECT_EQ(Call("@@instanceof@@", {fn, instance}).val, 1.0);
    RValue no = Call("@@instanceof@@", {fn, NewOrdinary()});
    EXPECT_EQ(no.kind, VALUE_BOOL);
    EXPECT_EQ(no.val, 0.0);
    // A function value without an object answers false instead of reporting an error.
    EXPECT_EQ(Call("@@instanceof@@", {StructValue(nullptr), instance}).val, 0.0);

    CScriptRef* noHandler = JS_NewNativeFunction(Noop, 0, false);
    // Without this handler even a proper function object is refused; the next function has the
    // handler but no prototype object in slot 0.
    noHandler->m_hasInstance = nullptr;
    CScriptRef* noPrototype = JS_NewNativeFunction(Noop, 0, false);
    struct {
        RValue function;
        const char* message;
    } rows[] = {
        {RValue(1.0), "Trying to look for instances of something which isn't an object"},
        {NewOrdinary(), "Trying to find instances of something which isn't a function (2)"},
        {StructValue(noHandler), "Trying to find instances of something which isn't a function (1)"},
        {StructValue(noPrototype), "Left-hand side of instanceof is not an object"},
    };
    for (auto& row : rows)
        EXPECT_EQ(ReportedBy([&] { Call("@@instanceof@@", {row.function, instance}); }), row.message);

    // The function is passed first and the tested value second. An unset second argument is
    // therefore the missing left side, and an unset first one the missing right side.
    for (bool lhs : {true, false}) {
        JS_ResetExceptionState();
        Call("@@instanceof@@", {lhs ? fn : Kind(VALUE_UNSET), lhs ? Kind(VALUE_UNSET) : instance});
        RValue message;
        JS_GetProperty(g_JSException.pending.pObj, &message, "message");
        EXPECT_EQ(TextOf(message), lhs ? "lhs of instanceof does not exist" : "rhs of instanceof does not exist");
        message.kind = VALUE_UNSET;
    }
}

// Interpreter frames for the try tests: each frame runs a stack of nested
// calls, each call with its own try-record list.
struct FakeFrame {
    // Starts with one call that has no try record; the bottom call is not popped.
    std::vector<TryRecord*> calls{nullptr};  // innermost last
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    // Stays at -1 until a handler position is resumed.
    int32_t resumedAt = -1;
    FakeFrame* older = nullptr;
};
FakeFrame* g_current = nullptr;
int g_saves, g_restores;
// The entries are matched by position, so their order must follow the declaration of the struct.
// They give the current frame, the older frame, the try list of the innermost call, a way to leave
// that call, self and other, stack figures, the resume function, and a save and restore pair.
const JSInterpreterFrames g_fakeFrames = {
    [] { return static_cast<void*>(g_current); },
    [](void* f) { return static_cast<void*>(static_cast<FakeFrame*>(f)->older); },
    [](void* f) { return &static_cast<FakeFrame*>(f)->calls.back(); },
    [](void* f) {
        auto* frame = static_cast<FakeFrame*>(f);
        // False tells the search that the frame has no further nested call to leave, so it has to
        // go on to the older frame.
        if (frame->calls.size() <= 1) return false;
        frame->calls.pop_back();
        return true;
    },
    [](void* f) { return &static_cast<FakeFrame*>(f)->self; },
    [](void* f) { return &static_cast<FakeFrame*>(f)->other; },
    [](void*) { return (int32_t)64; },
    [](void*) { return (int32_t)2; },
    [](void*) { return (int32_t)128; },
    [](void* f, int32_t position) { static_cast<FakeFrame*>(f)->resumedAt = position; },
    [] { ++g_saves; },
    [] { ++g_restores; },
};

TEST_F(Internals, ThrowResumesTheInnermostHandlerAndFinallyContinues) {
    FakeFrame outer, inner;
    // The link is what lets an exception leave inner and reach the catch in outer.
    inner.older = &outer;
    g_current = &outer;
    JS_SetInterpreterFrames(&g_fakeFrames);
    RValue self = NewOrdinary(), other = NewOrdinary(), swapped = NewOrdinary();
    outer.self = reinterpret_cast<CInstance*>(self.pObj);
    outer.other = reinterpret_cast<CInstance*>(other.pObj);
    // The first number is the position of the catch block and the second that of the finally
    // block; -1 means there is none.
    Call("@@try_hook@@", {RValue(40.0), RValue(-1.0)});  // outer: catch at 40
    ASSERT_NE(outer.calls.back(), nullptr);
    // The record keeps self and the stack position as they were on entering the try, for use when
    // control comes back.
    EXPECT_EQ(outer.calls.back()->self, outer.self);
    EXPECT_EQ(outer.calls.back()->stackPosition, 64);

    g_current = &inner;
    Call("@@try_hook@@", {RValue(-1.0), RValue(70.0)});  // inner: finally only
    inner.calls.push_back(nullptr);                      // a nested call without a try
    inner.calls.push_back(nullptr);

    // The two nested calls have no try, so they are left one after the other until the record with
    // the finally at 70 is reached.
    Call("@@throw@@", {Text("boom")});
    EXPECT_TRUE(g_JSException.exception);
    // The exception stays in force while the finally block runs, since that block does not handle
    // it.
    EXPECT_TRUE(g_JSException.unwinding);
    EXPECT_EQ(g_JSException.targetFrame, &inner);
    EXPECT_EQ(inner.resumedAt, 70);
    // Three calls were there and one is left, the one that registered the try.
    EXPECT_EQ(inner.calls.size(), 1u);  // the nested calls were popped
    EXPECT_EQ(g_JSException.targetStackPosition, 64);
    EXPECT_EQ(g_JSException.targetArgCount, 2);

    // The finally block ends with no catch having run: on to the outer catch.
    Call("@@try_unhook@@", {});
    // The inner record has just been taken off, so the search continues with outer and resumes its
    // catch at 40. The pending value is also handed back as the result.
    RValue pending = Call("@@finish_finally@@", {});
    EXPECT_EQ(TextOf(pending), "boom");
    pending.kind = VALUE_UNSET;
    EXPECT_EQ(g_JSException.targetFrame, &outer);
    EXPECT_EQ(outer.resumedAt, 40);

    // Ending a catch block settles the exception, so the finish_finally after it finds nothing
    // pending and leaves its result alone.
    Call("@@finish_catch@@", {});
    EXPECT_FALSE(g_JSException.exception);
    EXPECT_EQ(g_JSException.targetFrame, nullptr);
    RValue unchanged = Call("@@finish_finally@@", {});
    EXPECT_EQ(unchanged.kind, VALUE_UNDEFINED);

    // try_unhook restores self and other from the record.
    g_current = &outer;
    // Changes self after the try was entered, to show that unhooking puts the recorded one back.
    outer.self = reinterpret_cast<CInstance*>(swapped.pObj);
    Call("@@try_unhook@@", {});
    EXPECT_EQ(outer.self, reinterpret_cast<CInstance*>(self.pObj));
    EXPECT_EQ(outer.calls.back(), nullptr);
    // The frames are locals of this test, so the global must not go on pointing at them.
    g_current = nullptr;
}

TEST_F(Internals, UncaughtThrowsAreReportedOrTravelOn) {
    FakeFrame only;
    // Two calls, neither with a try record, so the search runs out of frames.
    only.calls.push_back(nullptr);
    g_current = &only;
    JS_SetInterpreterFrames(&g_fakeFrames);
    g_saves = g_restores = 0;
    // The percent sign must come through as it is, which means the thrown text is not used as a
    // format string.
    EXPECT_EQ(ReportedBy([&] { Call("@@throw@@", {Text("50% off")}); }),
              "Unable to find a handler for exception 50% off\n");
    // The failed search makes one save and one restore, so the pair stays balanced even though no
    // handler is resumed.
    EXPECT_EQ(g_saves, 1);
    EXPECT_EQ(g_restores, 1);
    EXPECT_FALSE(g_JSException.exception);
    EXPECT_FALSE(g_JSException.unwinding);
    g_current = nullptr;

    RValue error = NewOrdinary();
    error.pObj->SetMemberString("toString", "", 7);
    error.pObj->SetMemberString("callstack", "in step", 7);
    RValue text = Text("bad");
    RValue withStack;
    JS_NewError("Error", JS_CreateObjectPrototype(), &withStack, 1, &text);
    withStack.pObj->SetMemberString("callstack", "at line 3", 7);
    // The toString method supplies the text of the report, which is why it says "E" and not "bad";
    // the callstack member follows on its own line.
    withStack.pObj->SetMemberObject("toString", JS_NewNativeFunction(
        [](RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetString(&result, "E"); }, 0, false), 7);
    EXPECT_EQ(ReportedBy([&] { JS_Throw(&withStack); }), "Unable to find a handler for exception E\nat line 3\n");

    RValue runtimeError = NewOrdinary();
    // An object with this class name is thrown as a C++ exception when no frame handles it, so
    // native callers can catch it.
    runtimeError.pObj->m_className = "QVKXLException";
    bool caught = false;
    try {
        JS_Throw(&runtimeError);
    } catch (const QVKXLException& carried) {
        // Compares the object pointers: the exception has to carry the very object that was
        // thrown.
        caught = carried.m_value.pObj == runtimeError.pObj;
    }
    EXPECT_TRUE(caught);
}

TEST_F(Internals, ErrorObjects) {
    RValue result, text = Text("perso");
    JS_NewError("TypeError", JS_CreateObjectPrototype(), &result, 1, &text);
    QVObjectBase* error = result.pObj;
    // The class name is "Error" for a TypeError too; the specific type is kept in the "name"
    // member.
    EXPECT_STREQ(error->m_className, "Error");
    EXPECT_EQ(error->m_pPrototype, JS_CreateObjectPrototype());
    for (auto [name, expected] : {std::pair{"message", "perso"}, {"name", "TypeError"}, {"callstack", ""}}) {
        RValue member;
        JS_GetProperty(error, &member, name);
        EXPECT_EQ(TextOf(member), expected) << name;
        member.kind = VALUE_UNSET;
    }
    // Slot 0 holds a separate object whose "constructor" member points back at the error.
    QVObjectBase* holder = error->m_pSlots[0].pObj;
    EXPECT_EQ(holder->m_pPrototype, JS_CreateObjectPrototype());
    RValue constructor;
    JS_GetProperty(holder, &constructor, "constructor");
    EXPECT_EQ(constructor.pObj, error);
    // 6 lacks the lowest of the three attribute bits that ordinary members get with 7.
    EXPECT_EQ(constructor.flags, 6u);
    constructor.kind = VALUE_UNSET;
    RValue empty;
    JS_NewError("Error", nullptr, &empty, 0, nullptr);
    RValue message;
    JS_GetProperty(empty.pObj, &message, "message");
    EXPECT_EQ(TextOf(message), "");
    message.kind = VALUE_UNSET;
    EXPECT_EQ(empty.pObj->m_pPrototype, nullptr);
}

TEST_F(Internals, UnhandledExceptionHandlerIsSwapped) {
    Code_Function_Add("method", [](RValue& result, CInstance*, CInstance*, int, RValue*) {
        result = StructValue(JS_NewNativeFunction(Noop, 0, false));
    }, 2, 0);
    RValue handler = StructValue(JS_NewNativeFunction(Noop, 1, false));
    RValue previous = Call("exception_unhandled_handler", {handler});
    EXPECT_EQ(previous.kind, VALUE_UNDEFINED);
    EXPECT_EQ(JS_UnhandledExceptionHandler()->pObj, handler.pObj);
    // Each call returns the handler it replaces. Index 0 is a registered builtin, so the number is
    // accepted and becomes a new function object.
    previous = Call("exception_unhandled_handler", {RValue(0.0)});  // builtin 0 through method
    EXPECT_EQ(previous.pObj, handler.pObj);
    EXPECT_TRUE(JS_IsCallable(JS_UnhandledExceptionHandler()));
    EXPECT_NE(JS_UnhandledExceptionHandler()->pObj, handler.pObj);
    // 99999 names neither a builtin nor a script, so it is reported by number; a string below is
    // refused for not being callable.
    EXPECT_EQ(ReportedBy([&] { Call("exception_unhandled_handler", {RValue(99999.0)}); }),
              "attempting to call invalid function with script index 99999");
    EXPECT_EQ(ReportedBy([&] { Call("exception_unhandled_handler", {Text("f")}); }),
              "argument needs to be callable");
    // Undefined is accepted although it is not callable, and takes the handler away.
    Call("exception_unhandled_handler", {Kind(VALUE_UNDEFINED)});
    EXPECT_EQ(JS_UnhandledExceptionHandler()->kind, VALUE_UNDEFINED);
}

std::string g_printed;
TEST_F(Internals, DiagnosticsKeepPercentSigns) {
    g_printed.clear();
    // Setting a sink returns the earlier one, which is put back before the checks run.
    DebugOutputSink saved = Debug_SetOutputSink([](const char* text) { g_printed += text; });
    Call("$PRINT", {Text("100% %d done")});
    Debug_SetOutputSink(saved);
    // "%d" appears literally, so the text is printed as data and not as a format.
    EXPECT_EQ(g_printed, "100% %d done");
    for (const char* name : {"$FAIL", "$ERROR", "ERROR", "testFailed"})
        EXPECT_EQ(ReportedBy([&] { Call(name, {Text("50% %s")}); }), "50% %s") << name;
}

TEST_F(Internals, CopyStaticLinksTheStaticStruct) {
    Code_SetCompiledCode(&g_pointProgram);
    Code_CreateCompiledCodeInfo();
    Script_Init();
    std::vector<ScriptSource> records = {ScriptSource{true, "kxl_Script_Punto", 0}};
    ASSERT_TRUE(Script_Load(records));
    RValue staticStruct = NewOrdinary(), self = NewOrdinary(), prototype = NewOrdinary();
    Script_GetByIndex(0)->m_pStaticStruct = staticStruct.pObj;
    self.pObj->SetPrototype(prototype.pObj);
    // The static struct is hung on self's prototype and not on self itself, which extends the
    // chain by one link.
    Call("@@CopyStatic@@", {RValue(100000.0)}, self.pObj);
    EXPECT_EQ(prototype.pObj->m_pPrototype, staticStruct.pObj);
    Call("@@CopyStatic@@", {RValue(100007.0)}, self.pObj);  // no such script: nothing changes
    EXPECT_EQ(prototype.pObj->m_pPrototype, staticStruct.pObj);
    Script_Free();
    Script_Init();
    Code_FreeCompiledCodeInfo();
    Code_SetCompiledCode(nullptr);
}

// What the interpreted code was given, read by a builtin it calls.
int g_execCount;
std::vector<uint32_t> g_execKinds;
bool g_execArguments;
void Probe(RValue&, CInstance*, CInstance*, int, RValue*) {
    ++g_execCount;
    g_execKinds.clear();
    // Copies the kinds during the call, because the argument pointer and count describe the
    // running call and not a later one.
    for (int i = 0; i < g_VMArgCount; ++i) g_execKinds.push_back(g_VMArgs[i].kind);
    QVObjectBase* locals = g_VMCurrentFrame->locals;
    EXPECT_STREQ(locals->m_className, "Locals");
    // With an arguments object the first local is a struct; without one the slot is missing or of
    // another kind.
    g_execArguments = locals->m_slotCount > 0 && locals->m_pSlots[0].kind == VALUE_STRUCT;
}

TEST_F(Internals, InterpretedCallsPadArgumentsToTheDeclaredLength) {
    JS_InstallInterpretedCall();
    int probe = Code_Function_FindBuiltin("test_interpreter_probe");
    if (probe < 0) {
        Code_Function_Add("test_interpreter_probe", Probe, 0, 0);
        probe = Code_Function_FindBuiltin("test_interpreter_probe");
    }
    // The smallest program that shows the call from inside: call the probe without arguments,
    // discard its result, leave.
    std::vector<uint8_t> bytes = VMAssembler().Call(probe, 0).PopNull(VM_TYPE_VARIABLE).Exit().Bytes();
    VMBuffer buffer(bytes.data(), (int32_t)bytes.size(), 2, 0);
    CScript script("kxl_Script_interp");
    CCode code(-1, 0);
    code.m_localCount = 2;
    code.m_pVM = &buffer;
    script.m_code = &code;
    auto* function = new CScriptRef(0, VALUE_UNSET);
    function->m_pScript = &script;
    // The declared length decides the padding: one argument given and three declared means two
    // undefined values are added.
    function->SetMemberReal("length", 3, 0);
    RValue one(1.0), result;
    g_execCount = 0;
    EXPECT_EQ(JS_CallFunctionObject(nullptr, nullptr, &result, function, 1, &one), 0);
    EXPECT_EQ(g_execCount, 1);
    // The probe saw three arguments: the number passed in and two undefined ones behind it.
    EXPECT_EQ(g_execKinds, (std::vector<uint32_t>{VALUE_NUMBER, VALUE_UNDEFINED, VALUE_UNDEFINED}));
    EXPECT_FALSE(g_execArguments);
    // This flag makes the same code receive an arguments object, so the second run differs from
    // the first in that alone.
    code.m_flags = static_cast<int32_t>(CodeFlag::ArgumentsObject);
    JS_CallFunctionObject(nullptr, nullptr, &result, function, 1, &one);
    EXPECT_TRUE(g_execArguments);
    // Unlinks the local buffer, code and script from one another before they go out of scope.
    code.m_pVM = nullptr;
    script.m_code = nullptr;
    // Takes the interpreted-call hook out again, so that later tests do not run with it installed.
    JS_SetInterpretedCall(nullptr);
}

}  // namespace
