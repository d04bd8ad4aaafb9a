/*
 * Checks the script-object layer through its C-style entry points: property lookup, definition,
 * deletion and writing, function calls, arguments objects, struct text and the lifetime of the
 * shared prototypes. Each test opens a JSObjectScope first, builds objects with the fixture's
 * helpers, sets members directly with chosen flags, then calls the layer and compares answers,
 * flags and stored values. Natives can't capture locals, so the recording ones leave what they saw
 * in file-level variables that the test reads after the call. Views filled by a property read
 * don't own their value, and their kind is reset before they go out of scope.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/gc.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_object.h"
#include "runtime/core/memory_manager.h"
#include "raise_capture.h"
#include "js_fixture.h"

namespace {

// Reads a property through the chain as a number, or -999 when missing.
double NumberOf(QVObjectBase* object, const char* name) {
    // The view holds no reference of its own, so its kind is reset before the destructor could
    // give one back. -999 also stands for a member that isn't a number, so no test may store -999
    // as a real value.
    RValue found;
    JS_GetProperty(object, &found, name);
    double n = (found.kind & KIND_MASK) == VALUE_NUMBER ? found.val : -999;
    found.kind = VALUE_UNSET;  // borrowed
    return n;
}

// Looks at the object itself and not at its prototypes, so flags of an inherited member don't show
// here. The view is borrowed as in NumberOf.
uint32_t FlagsOf(QVObjectBase* object, const char* name) {
    RValue found;
    JS_GetOwnProperty(object, &found, name);
    uint32_t flags = found.flags;
    found.kind = VALUE_UNSET;
    return flags;
}

// The null check matters because building a std::string from a null pointer is undefined.
std::string TextOf(const RValue& value) { return value.CStrOrNull() ? value.CStrOrNull() : "<none>"; }

TEST(JSObject, LookupWalksThePrototypeChainWithTheFirstHandlerFound) {
    JSObjectScope scope;
    RValue base = NewOrdinary();
    RValue derived = NewOrdinary();
    derived.pObj->SetPrototype(base.pObj);
    base.pObj->SetMemberReal("speed", 4, 7);
    derived.pObj->SetMemberReal("size", 2, 7);
    // A handler-less object uses the handler of its prototype, called with itself.
    derived.pObj->m_getOwnProperty = nullptr;

    EXPECT_EQ(NumberOf(derived.pObj, "speed"), 4);
    // "size" belongs to the derived object, which has no handler now. Finding it shows that the
    // prototype's handler was run on the derived object and not on the prototype.
    EXPECT_EQ(NumberOf(derived.pObj, "size"), 2);
    EXPECT_EQ(NumberOf(derived.pObj, "missing"), -999);
    EXPECT_TRUE(JS_HasProperty(derived.pObj, "speed"));
    EXPECT_FALSE(JS_HasProperty(derived.pObj, "missing"));

    // An undefined member is present for lookups.
    RValue undefined;
    undefined.kind = VALUE_UNDEFINED;
    base.pObj->SetMemberValue("hole", &undefined, 7);
    EXPECT_TRUE(JS_HasProperty(derived.pObj, "hole"));

    // The root prototype answers toString.
    EXPECT_TRUE(JS_HasProperty(base.pObj, "toString"));
    // An object made by NewOrdinary hangs directly from the shared root prototype, which is where
    // toString was found.
    EXPECT_EQ(base.pObj->m_pPrototype, JS_CreateObjectPrototype());
}

TEST(JSObject, GetReturnsABorrowedViewWithoutTouchingTheCount) {
    JSObjectScope scope;
    RValue object = NewOrdinary();
    RValue text = Text("ciao");
    object.pObj->SetMemberValue("word", &text, 7);
    // Sampled after the member was stored, so a reference taken by the store is already counted
    // and the comparison below measures the read alone.
    int32_t before = text.pRefString->m_count;
    RValue found;
    JS_GetProperty(object.pObj, &found, "word");
    EXPECT_EQ(found.pRefString, text.pRefString);
    EXPECT_EQ(text.pRefString->m_count, before);
    found.kind = VALUE_UNSET;
}

// One row of the attribute table. In the flags, 1 is enumerable, 2 configurable and 4 writable, so
// 7 is an open member and 0 a frozen one. An answer of 1 means accepted and 0 refused; with the
// throw flag a refusal becomes 2.
struct DefineCase {
    const char* what;
    bool present;
    uint32_t currentFlags;
    double currentValue;
    double givenValue;
    uint32_t givenFlags;
    bool extensible;
    int answer;          // without the throw flag
    double valueAfter;   // -999: no property
    uint32_t flagsAfter;
};

TEST(JSObject, DefineFollowsTheAttributeRules) {
    const DefineCase cases[] = {
        {"new member", false, 0, 0, 5, 7, true, 1, 5, 7},
        {"new member, not extensible", false, 0, 0, 5, 7, false, 0, -999, 0},
        {"writable data changes", true, 7, 1, 2, 7, true, 1, 2, 7},
        {"same value and flags", true, 0, 1, 1, 0, true, 1, 1, 0},
        {"frozen refuses another value", true, 0, 1, 2, 0, true, 0, 1, 0},
        {"frozen refuses becoming writable", true, 0, 1, 1, 4, true, 0, 1, 0},
        {"non-configurable refuses configurable", true, 4, 1, 1, 6, true, 0, 1, 4},
        {"non-configurable refuses enumerable", true, 4, 1, 1, 5, true, 0, 1, 4},
        {"non-configurable writable takes a value", true, 4, 1, 3, 4, true, 1, 3, 4},
        {"configurable may lose writable", true, 6, 1, 1, 2, true, 1, 1, 2},
    };
    for (const DefineCase& c : cases) {
        SCOPED_TRACE(c.what);
        JSObjectScope scope;
        RValue object = NewOrdinary();
        if (c.present) object.pObj->SetMemberReal("x", c.currentValue, c.currentFlags);
        // Cleared after the member was set up, so that only the definition under test meets the
        // closed object.
        if (!c.extensible) object.pObj->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
        RValue given = WithFlags(RValue(c.givenValue), c.givenFlags);
        EXPECT_EQ(JS_DefineOwnProperty(object.pObj, "x", &given, false), c.answer);
        // The second call meets the state the first one left, so an accepted definition must also
        // be accepted when repeated. In the last row the flags go from 6 to 2; the repeat then
        // gives value 1 and flags 2 to a member that already has both, and is accepted again.
        EXPECT_EQ(JS_DefineOwnProperty(object.pObj, "x", &given, true), c.answer == 0 ? 2 : 1);
        EXPECT_EQ(NumberOf(object.pObj, "x"), c.valueAfter);
        // A refused new member has no flags to compare.
        if (c.valueAfter != -999) {
            EXPECT_EQ(FlagsOf(object.pObj, "x"), c.flagsAfter);
        }
    }
}

// Leaves the result as the caller passed it; used where a test needs a function object but not its
// effect.
void Noop(RValue&, CInstance*, CInstance*, int, RValue*) {}

TEST(JSObject, DefineBetweenDataAndAccessorKeepsOrLimitsFlags) {
    JSObjectScope scope;
    RaiseCaptureScope raise;
    RValue object = NewOrdinary();
    object.pObj->SetMemberReal("x", 1, 3);  // configurable, enumerable, not writable
    RValue accessor = WithFlags(NewAccessor(Noop, nullptr), 7);
    EXPECT_EQ(JS_DefineOwnProperty(object.pObj, "x", &accessor, false), 1);
    // Low bits are limited to the current ones; writable comes from the descriptor.
    EXPECT_EQ(FlagsOf(object.pObj, "x"), 7u);
    RValue other = WithFlags(NewAccessor(Noop, Noop), 7);
    EXPECT_EQ(ReportedBy([&] { JS_DefineOwnProperty(object.pObj, "x", &other, false); }),
              "these are both accessors i guess??");

    // Without the configurable bit a data member can't turn into an accessor, even though it is
    // writable, and the definition answers 0.
    RValue fixed = NewOrdinary();
    fixed.pObj->SetMemberReal("y", 1, MEMBER_WRITABLE);
    RValue accessor2 = WithFlags(NewAccessor(Noop, nullptr), MEMBER_WRITABLE);
    EXPECT_EQ(JS_DefineOwnProperty(fixed.pObj, "y", &accessor2, false), 0);
}

// The answer is a boolean value whose number is 1 when the name is gone afterwards and 0 when it
// was kept. The last argument is the strict flag, which turns a refusal into a report.
TEST(JSObject, DeleteAnswersAndReportsInStrictMode) {
    JSObjectScope scope;
    RaiseCaptureScope raise;
    RValue object = NewOrdinary();
    object.pObj->SetMemberReal("loose", 1, MEMBER_CONFIGURABLE);
    object.pObj->SetMemberReal("fixed", 2, MEMBER_WRITABLE);
    RValue answer;

    JS_DefaultDeleteProperty(object.pObj, &answer, "loose", false);
    EXPECT_EQ(answer.kind, VALUE_BOOL);
    EXPECT_EQ(answer.val, 1.0);
    EXPECT_FALSE(JS_HasProperty(object.pObj, "loose"));

    // Deleting a name that was never there counts as success.
    JS_DefaultDeleteProperty(object.pObj, &answer, "never", false);
    EXPECT_EQ(answer.val, 1.0);

    JS_DefaultDeleteProperty(object.pObj, &answer, "fixed", false);
    EXPECT_EQ(answer.val, 0.0);
    EXPECT_EQ(NumberOf(object.pObj, "fixed"), 2);
    EXPECT_EQ(ReportedBy([&] { JS_DefaultDeleteProperty(object.pObj, &answer, "fixed", true); }),
              "Trying to delete a non-configurable variable in a strict mode script.");

    // Deleting an element leaves an undefined hole, and the index can still be read. Index 2 lies
    // just past the two elements and answers 0, unlike the missing name on an ordinary object
    // above, which answers 1.
    RValue array = NewArrayObject({1, 2});
    JS_DefaultDeleteProperty(array.pObj, &answer, "1", false);
    EXPECT_EQ(answer.val, 1.0);
    RValue key(1.0), element;
    EXPECT_TRUE(JS_GetElement(&array, &key, &element));
    EXPECT_EQ(element.kind, VALUE_UNDEFINED);
    JS_DefaultDeleteProperty(array.pObj, &answer, "2", false);
    EXPECT_EQ(answer.val, 0.0);
}

int g_setterCalls;
double g_setterValue;
// Records the value it was given, or -1 when called without arguments, so a call that lost its
// argument can't pass for a write of 5.
void RecordSetter(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    ++g_setterCalls;
    g_setterValue = argc > 0 ? args[0].val : -1;
}
void GetterFortyTwo(RValue& result, CInstance*, CInstance*, int, RValue*) { result = 42.0; }

TEST(JSObject, PutStoresThroughSettersAndRespectsWritableAndExtensible) {
    JSObjectScope scope;
    RaiseCaptureScope raise;
    RValue base = NewOrdinary();
    RValue object = NewOrdinary();
    object.pObj->SetPrototype(base.pObj);
    // The counter outlives a test run, so it is set back before the first write.
    g_setterCalls = 0;

    RValue five(5.0);
    // A put that creates a member gives it all three flags, which is why 7 is expected.
    JS_Put(object.pObj, &five, "fresh", false);
    EXPECT_EQ(NumberOf(object.pObj, "fresh"), 5);
    EXPECT_EQ(FlagsOf(object.pObj, "fresh"), 7u);

    // Configurable but not writable: the plain put is dropped silently, the strict one is
    // reported.
    object.pObj->SetMemberReal("locked", 1, MEMBER_CONFIGURABLE);
    JS_Put(object.pObj, &five, "locked", false);
    EXPECT_EQ(NumberOf(object.pObj, "locked"), 1);
    EXPECT_EQ(ReportedBy([&] { JS_Put(object.pObj, &five, "locked", true); }), "NoMessage");

    // An inherited read-only data property blocks the put.
    base.pObj->SetMemberReal("constant", 3, 0);
    JS_Put(object.pObj, &five, "constant", false);
    // The read walks the chain, so a 5 here would mean that the put had made an own member hiding
    // the inherited 3.
    EXPECT_EQ(NumberOf(object.pObj, "constant"), 3);

    // An inherited accessor is written through its setter; one without a setter ignores the write.
    RValue withSetter = NewAccessor(GetterFortyTwo, RecordSetter);
    base.pObj->SetMemberValue("size", &withSetter, 7);
    JS_Put(object.pObj, &five, "size", false);
    EXPECT_EQ(g_setterCalls, 1);
    EXPECT_EQ(g_setterValue, 5);
    RValue getterOnly = NewAccessor(GetterFortyTwo, nullptr);
    object.pObj->SetMemberValue("area", &getterOnly, 7);
    JS_Put(object.pObj, &five, "area", false);
    // Still 1 from the write to "size": the write to "area" found no setter and called nothing.
    EXPECT_EQ(g_setterCalls, 1);
    RValue read;
    // This read runs the getter, so it gives the getter's 42 and not the accessor object stored in
    // the member.
    JS_GetPropertyValue(object.pObj, &read, "area");
    EXPECT_EQ(read.val, 42);

    // Existing members stay, but a put can no longer add one, and without the strict flag it fails
    // silently.
    object.pObj->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    JS_Put(object.pObj, &five, "another", false);
    EXPECT_FALSE(JS_HasProperty(object.pObj, "another"));
}

TEST(JSObject, GetterlessAccessorReadsUndefined) {
    JSObjectScope scope;
    RValue object = NewOrdinary();
    RValue setterOnly = NewAccessor(nullptr, RecordSetter);
    object.pObj->SetMemberValue("w", &setterOnly, 7);
    // Starts as a number, so the check fails if the read leaves the result untouched instead of
    // writing undefined.
    RValue read(3.0);
    JS_GetPropertyValue(object.pObj, &read, "w");
    EXPECT_EQ(read.kind, VALUE_UNDEFINED);
}

TEST(JSObject, ArrayPutGrowsTheElementsAndFillsTheGapWithUndefined) {
    JSObjectScope scope;
    RValue array = NewArrayObject({10, 11});
    // Taken before the writes: growth must happen inside this same elements object, though its
    // slot block may be replaced. Read the slots through m_pSlots afresh after a put.
    QVObjectBase* elements = array.pObj->m_pSlots[1].pObj;
    RValue value(7.0);
    JS_Put(array.pObj, &value, "0", false);  // an existing element
    JS_Put(array.pObj, &value, "5", false);
    // Writing index 5 to a two-element array makes the count 5 + 1 = 6; indexes 2 to 4 are the
    // gap.
    EXPECT_EQ(elements->m_slotCount, 6u);
    EXPECT_GE(elements->m_slotCapacity, 6u);
    // Rows 0 and 5 were written and row 1 must keep its 11. Row 6 lies past the end, yet the array
    // answers true with undefined.
    struct {
        double key;
        uint32_t kind;
        double number;
    } rows[] = {{0, VALUE_NUMBER, 7}, {1, VALUE_NUMBER, 11}, {2, VALUE_UNDEFINED, 0},
                {4, VALUE_UNDEFINED, 0}, {5, VALUE_NUMBER, 7}, {6, VALUE_UNDEFINED, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        RValue key(row.key), element;
        EXPECT_TRUE(JS_GetElement(&array, &key, &element));
        EXPECT_EQ(element.kind, row.kind);
        if (row.kind == VALUE_NUMBER) {
            EXPECT_EQ(element.val, row.number);
        }
        element.kind = VALUE_UNSET;
    }
    EXPECT_EQ(elements->m_pSlots[5].flags, (uint32_t)(MEMBER_CONFIGURABLE | MEMBER_WRITABLE));
    // A name that is not an index is an ordinary member; a non-array object answers by name.
    JS_Put(array.pObj, &value, "label", false);
    RValue key = Text("label"), found;
    RValue plain = NewOrdinary();
    plain.pObj->SetMemberReal("label", 9, 7);
    EXPECT_TRUE(JS_GetElement(&plain, &key, &found));
    EXPECT_EQ(found.val, 9);
    found.kind = VALUE_UNSET;
    RValue missing = Text("nothing");
    // A name missing from an ordinary object answers false, in contrast to the index past the end
    // of the array above.
    EXPECT_FALSE(JS_GetElement(&plain, &missing, &found));
}

TEST(JSObject, NativeFunctionObjectsAndTheirPrototype) {
    JSObjectScope scope;
    CScriptRef* plain = JS_NewNativeFunction(Noop, 2, false);
    CScriptRef* maker = JS_NewNativeFunction(Noop, 0, true);
    EXPECT_STREQ(plain->m_className, "Function");
    EXPECT_EQ(plain->m_pPrototype, JS_GetMethodPrototype());
    EXPECT_STREQ(JS_GetMethodPrototype()->m_className, "[[Method]]");
    EXPECT_EQ(JS_GetMethodPrototype()->m_kind, OBJECT_KIND_PROTOTYPE);
    EXPECT_EQ(JS_FunctionLength(plain), 2);
    // The length is neither writable, enumerable nor configurable.
    EXPECT_EQ(FlagsOf(plain, "length"), 0u);
    EXPECT_EQ(plain->m_construct, nullptr);
    EXPECT_FALSE(plain->m_flags & OBJECT_FLAG_CONSTRUCTOR);
    ASSERT_NE(maker->m_construct, nullptr);
    EXPECT_TRUE(maker->m_flags & OBJECT_FLAG_CONSTRUCTOR);
    RValue made;
    // The constructor receives the function object itself as self, hence the cast; what it makes
    // is an ordinary object under the root prototype.
    maker->m_construct(made, reinterpret_cast<CInstance*>(maker), nullptr, 0, nullptr);
    ASSERT_EQ(made.kind, VALUE_STRUCT);
    EXPECT_EQ(made.pObj->m_pPrototype, JS_CreateObjectPrototype());

    RValue text;
    // The first call runs before a name is set and must give the bare word; the second shows the
    // name being appended.
    Method_ToString(text, reinterpret_cast<CInstance*>(plain), nullptr, 0, nullptr);
    EXPECT_EQ(TextOf(text), "function");
    plain->m_name = "salta";
    Method_ToString(text, reinterpret_cast<CInstance*>(plain), nullptr, 0, nullptr);
    EXPECT_EQ(TextOf(text), "function salta");
}

QVObjectBase* g_seenSelf;
QVObjectBase* g_seenOther;
int g_seenCount;
// The native calling form: arguments arrive as one array of values. The last argument becomes the
// result, which shows that the whole list arrived, and -1 marks an empty list.
void Record(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_seenSelf = reinterpret_cast<QVObjectBase*>(self);
    g_seenOther = reinterpret_cast<QVObjectBase*>(other);
    g_seenCount = argc;
    result = argc > 0 ? args[argc - 1].val : -1.0;
}
// The compiled calling form differs from the native one: arguments arrive as an array of pointers
// and the result is also returned by reference. It records the same things, so one set of checks
// serves both.
RValue& RecordCompiled(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    g_seenSelf = reinterpret_cast<QVObjectBase*>(self);
    g_seenOther = reinterpret_cast<QVObjectBase*>(other);
    g_seenCount = argc;
    result = argc > 0 ? args[argc - 1]->val : -1.0;
    return result;
}

TEST(JSObject, CallingFunctionObjectsUsesBoundSelfAndAnswersPendingExceptions) {
    JSObjectScope scope;
    RValue self = NewOrdinary(), other = NewOrdinary(), bound = NewOrdinary();
    CInstance* selfInstance = reinterpret_cast<CInstance*>(self.pObj);
    CInstance* otherInstance = reinterpret_cast<CInstance*>(other.pObj);
    RValue args[20];
    for (int i = 0; i < 20; ++i) args[i] = (double)i;

    CScriptRef* native = JS_NewNativeFunction(Record, 0, false);
    RValue result;
    EXPECT_EQ(JS_CallFunctionObject(selfInstance, otherInstance, &result, native, 3, args), 0);
    EXPECT_EQ(g_seenSelf, self.pObj);
    EXPECT_EQ(g_seenOther, other.pObj);
    EXPECT_EQ(result.val, 2);

    // Has a compiled body and a bound self. The bound object must replace the self passed by the
    // caller, and the 20 values must reach the body as 20 pointers; the last one carries 19.
    auto* compiled = new CScriptRef(0, VALUE_UNSET);
    compiled->m_compiled = RecordCompiled;
    compiled->m_boundSelf = bound;
    EXPECT_EQ(JS_CallFunctionObject(selfInstance, otherInstance, &result, compiled, 20, args), 0);
    EXPECT_EQ(g_seenSelf, bound.pObj);
    EXPECT_EQ(g_seenCount, 20);
    EXPECT_EQ(result.val, 19);

    RValue callable = StructValue(native);
    // JS_CallValue has no parameter for other; the function sees the caller's self there.
    EXPECT_EQ(JS_CallValue(selfInstance, &result, &callable, 0, nullptr), 0);
    EXPECT_EQ(g_seenOther, self.pObj);
    RValue number(1.0);
    // A value that can't be called answers 1, as opposed to 0 for a completed call.
    EXPECT_EQ(JS_CallValue(selfInstance, &result, &number, 0, nullptr), 1);

    // With an exception pending the call answers 2. The flag is left set here, and the scope's
    // destructor clears it.
    g_JSException.exception = true;
    EXPECT_EQ(JS_CallFunctionObject(selfInstance, otherInstance, &result, native, 0, nullptr), 2);
}

TEST(JSObject, AccessorCallsFallBackToTheCppHook) {
    JSObjectScope scope;
    // Static because a member function of a local struct can't use the test's ordinary locals.
    static double seen;
    struct Hook {
        static void Call(CInstance*, CInstance*, RValue* value) { seen = value->val; }
    };
    RValue accessor = NewAccessor(nullptr, Noop);
    auto* setter = static_cast<CScriptRef*>(accessor.pObj->m_pSlots[1].pObj);
    // Noop served only to have a setter object made. With its native pointer gone, the call must
    // find the hook stored under the special member name.
    setter->m_builtin = nullptr;
    setter->SetMemberPtr("[[Call_Cpp_Builtin]]", reinterpret_cast<void*>(&Hook::Call), 0);
    RValue value(8.0);
    seen = 0;
    JS_CallAccessorSetter(nullptr, &value, &accessor);
    EXPECT_EQ(seen, 8);
}

// The arguments object keeps its elements in slot 1, like the fixture's arrays, while "length"
// tells how many arguments were passed.
TEST(JSObject, ArgumentsObjectsHoldTheArgumentsAndTheCallee) {
    JSObjectScope scope;
    CScriptRef* function = JS_NewNativeFunction(Noop, 3, false);
    RValue args[2] = {RValue(4.0), Text("b")};
    RValue arguments;
    JS_NewArgumentsObject(&arguments, function, 2, args, false);
    QVObjectBase* object = arguments.pObj;
    EXPECT_STREQ(object->m_className, "Arguments");
    EXPECT_EQ(NumberOf(object, "length"), 2);
    // Writable and configurable but not enumerable, as is "callee"; the elements themselves have
    // 7.
    EXPECT_EQ(FlagsOf(object, "length"), 6u);
    RValue callee;
    JS_GetProperty(object, &callee, "callee");
    EXPECT_EQ(callee.pObj, function);
    EXPECT_EQ(callee.flags, 6u);
    callee.kind = VALUE_UNSET;
    QVObjectBase* elements = object->m_pSlots[1].pObj;
    // Two arguments were passed to a function declared with three, so the third element exists and
    // is undefined, while "length" stays 2.
    EXPECT_EQ(elements->m_slotCount, 3u);  // the declared length wins
    EXPECT_EQ(elements->m_pSlots[2].kind, VALUE_UNDEFINED);
    EXPECT_EQ(elements->m_pSlots[1].flags, 7u);
    EXPECT_EQ(NumberOf(object, "0"), 4);
    RValue second;
    JS_GetProperty(object, &second, "1");
    EXPECT_EQ(TextOf(second), "b");
    second.kind = VALUE_UNSET;
    EXPECT_EQ(NumberOf(object, "7"), -999);

    // Writing past the argument array grows it rather than writing out of bounds.
    RValue nine(9.0);
    JS_Put(object, &nine, "7", false);
    EXPECT_EQ(NumberOf(object, "7"), 9);

    // The last argument leaves out "callee". A null argument array goes with a count of zero.
    RValue bare;
    JS_NewArgumentsObject(&bare, function, 0, nullptr, true);
    EXPECT_FALSE(JS_HasProperty(bare.pObj, "callee"));
}

TEST(JSObject, OrdinaryHasInstanceWalksTheValuesPrototypes) {
    JSObjectScope scope;
    CScriptRef* function = JS_NewNativeFunction(Noop, 0, true);
    RValue target = NewOrdinary();
    RValue instance = NewOrdinary();
    instance.pObj->SetPrototype(target.pObj);
    RValue stranger = NewOrdinary();
    RValue number(1.0);
    // The answers are 2 when the function has no prototype to compare with, 1 when it is found on
    // the value's chain and 0 when it isn't.
    EXPECT_EQ(JS_OrdinaryHasInstance(function, &instance), 2);  // no prototype slot yet
    // Slot 0 of the function holds the object to look for. The memory is cleared because the next
    // assignment writes to an RValue that was never constructed.
    function->m_pSlots = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue), "test", 0, true));
    function->m_slotCount = function->m_slotCapacity = 1;
    function->m_pSlots[0] = target;
    EXPECT_EQ(JS_OrdinaryHasInstance(function, &instance), 1);
    EXPECT_EQ(JS_OrdinaryHasInstance(function, &stranger), 0);
    // A number has no prototype chain, so it answers 0.
    EXPECT_EQ(JS_OrdinaryHasInstance(function, &number), 0);
}

TEST(JSObject, PlainStructsAndTheirText) {
    JSObjectScope scope;
    RValue object;
    // Allocated bare, without NewOrdinary, so the class name and prototype checked below come from
    // Struct_InitAsObject.
    object.pObj = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object.kind = VALUE_STRUCT;
    Struct_InitAsObject(&object);
    EXPECT_STREQ(object.pObj->m_className, "Object");
    EXPECT_STREQ(object.pObj->m_pPrototype->m_className, "[[Object]]");
    // toString isn't enumerable.
    EXPECT_EQ(FlagsOf(object.pObj->m_pPrototype, "toString"), 6u);

    RValue text;
    Struct_ToString(text, reinterpret_cast<CInstance*>(object.pObj), nullptr, 0, nullptr);
    // Two spaces: one follows the opening brace and one precedes the closing brace, with no member
    // between them.
    EXPECT_EQ(TextOf(text), "{  }");

    RValue name = Text("Ada");
    object.pObj->SetMemberValue("name", &name, 7);
    Struct_ToString(text, reinterpret_cast<CInstance*>(object.pObj), nullptr, 0, nullptr);
    EXPECT_EQ(TextOf(text), "{ name : \"Ada\" }");

    QVObjectBase* loop = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    RValue loopValue = StructValue(loop);
    Struct_InitAsObject(&loopValue);
    // The struct contains itself, so printing must stop at the inner occurrence and write a
    // warning as the member's text instead of recursing.
    loop->SetMemberObject("me", loop, 7);
    RValue undefined;
    undefined.kind = VALUE_UNDEFINED;
    loop->SetMemberValue("none", &undefined, 7);
    loop->SetMemberValue("inner", &object, 7);
    Struct_ToString(text, reinterpret_cast<CInstance*>(loop), nullptr, 0, nullptr);
    // The members are looked for one by one, so the test doesn't depend on their order in the
    // text.
    std::string printed = TextOf(text);
    EXPECT_NE(printed.find("me : \"Warning: recursive struct found\""), std::string::npos) << printed;
    EXPECT_NE(printed.find("none : undefined"), std::string::npos) << printed;
    EXPECT_NE(printed.find("inner : { name : \"Ada\" }"), std::string::npos) << printed;
    EXPECT_EQ(printed.substr(0, 2), "{ ");
}

}  // namespace

namespace {

// Made with no root container, a shared prototype is held only by its users
// and goes with them; the container made next must not take it in, and the
// next object gets a prototype of its own that lives.
TEST(JSObject, ASharedPrototypeFreedBeforeTheRootContainerExistsIsMadeAgain) {
    JSObjectScope scope;
    GCObjectContainer* saved = g_GCRootContainer;
    g_GCRootContainer = nullptr;
    // Forgets the prototypes the scope may have made already, so the next one is created while no
    // container exists.
    JS_ResetSharedPrototypes();
    QVObjectBase* gone = JS_CreateObjectPrototype();
    // Frees the prototype while the layer may still remember its address; "gone" must not be used
    // after this.
    QVObjectBase::Reclaim(gone, false);
    GCRoots_CreateContainer();
    // Counted after the container was made, so that the container can't account for the rise.
    // Comparing addresses would prove nothing, because a new object may land where the freed one
    // was.
    const int32_t before = GCObjectTable::LiveCount();
    QVObjectBase* made = JS_CreateObjectPrototype();
    EXPECT_GT(GCObjectTable::LiveCount(), before);  // a new one, not the freed one
    EXPECT_TRUE(g_GCRootContainer->Contains(made));
    EXPECT_EQ(GCObjectTable::At(made->m_tableIndex), made);
    EXPECT_STREQ(made->m_className, "Object");
    // Drops the prototypes made under the test's container before the saved container returns, so
    // later tests don't inherit them.
    JS_ResetSharedPrototypes();
    g_GCRootContainer = saved;
}

TEST(JSObject, SharedPrototypesJoinTheRootContainerOnceItExists) {
    JSObjectScope scope;
    GCObjectContainer* saved = g_GCRootContainer;
    g_GCRootContainer = nullptr;
    QVObjectBase* root = JS_CreateObjectPrototype();
    QVObjectBase* method = JS_GetMethodPrototype();
    GCRoots_CreateContainer();
    // Creating the container doesn't take in prototypes that already exist.
    EXPECT_FALSE(g_GCRootContainer->Contains(root));
    // Making one ordinary object roots both prototypes, the method one too, and keeps the existing
    // root prototype instead of making another.
    RValue made = NewOrdinary();  // the next use roots them
    EXPECT_TRUE(g_GCRootContainer->Contains(root));
    EXPECT_TRUE(g_GCRootContainer->Contains(method));
    EXPECT_EQ(made.pObj->m_pPrototype, root);
    JS_ResetSharedPrototypes();
    // After a reset the layer makes a new prototype, although the old one was rooted.
    EXPECT_NE(JS_CreateObjectPrototype(), root);
    g_GCRootContainer = saved;
}

}  // namespace
