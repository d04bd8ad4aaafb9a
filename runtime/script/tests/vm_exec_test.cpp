/*
 * Calls the routines that compiled scripts rely on: builtins by index, callable values, function
 * objects, static structs, with loops, code objects and text helpers. A three-row program table is
 * installed first, and the script records are then loaded against its names. The routines behind
 * that table and the one registered builtin mostly append what they received to a shared list,
 * emptied before each test, so a test can tell who ran, on which self and with which arguments.
 * Many tests lean on the gap left at script index 1.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/memory_manager.h"
#include "runtime/core/object.h"
#include "runtime/core/tests/raise_capture.h"
#include "runtime/core/value.h"
#include "runtime/data/code_references.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/code.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/script/vm_exec.h"
#include "script_world_fixture.h"

namespace {

// A snapshot of one call. Argument values are copied, because the arguments belong to the caller;
// the pointer array is kept only to compare its address. Calls are built with brace lists, so the
// field order matters.
struct Call {
    std::string what;
    CInstance* self;
    CInstance* other;
    int argc;
    std::vector<double> args;
    RValue** pointers;
    uint32_t resultKindOnEntry;
};
std::vector<Call> g_calls;

// The builtin form of a routine: arguments lie side by side in one array. The result's kind is
// recorded before it is overwritten, which shows the state in which the glue hands it over.
void Probe(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Call call{Builtin_RunningName(), self, other, argc, {}, nullptr, result.kind};
    for (int i = 0; i < argc; ++i) call.args.push_back(args[i].val);
    g_calls.push_back(call);
    result = (double)argc;
}

// The compiled-script form: arguments come as an array of pointers, and the routine returns the
// very result it was given. The fixed 10 tells its answer from that of Probe, which is the
// argument count.
RValue& Attack(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    Call call{"attack", self, other, argc, {}, args, result.kind};
    for (int i = 0; i < argc; ++i) call.args.push_back(args[i]->val);
    g_calls.push_back(call);
    result = 10.0;
    return result;
}
// Leaves the result as it came; what matters is its function object, not a call.
RValue& Build(CInstance*, CInstance*, RValue& result, int, RValue**) {
    return result;
}
void CreateEvent(CInstance*, CInstance*, CCode*, RValue*) {
    g_calls.push_back(Call{"create", nullptr, nullptr, 0, {}, nullptr, 0});
}

// Row positions matter as well as names: code objects refer to a row by its index, as Code_Add(2,
// 0) does for the event, so reordering the rows changes what those tests run.
const CompiledScriptEntry g_entries[] = {
    {"kxl_Script_attack", Attack, nullptr},
    {"kxl_Script_Build", Build, nullptr},
    {"kxl_Object_oPlayer_Create_0", Code_EventAsEntry(CreateEvent), nullptr},
};
// The 3 equals the number of rows in g_entries; keep the two in step.
const CompiledCodeInfo g_program{nullptr, 0, 0, 0, 3, nullptr, nullptr, g_entries, nullptr};

class CompiledGlue : public ::testing::Test {
protected:
    // The program table must be in place before the scripts are loaded and prepared, as their
    // records name its entries. Registering probe in the emptied function table gives it index 0,
    // which tests use as a number.
    void SetUp() override {
        g_calls.clear();
        Code_Function_Free();
        Code_Function_Add("probe", Probe, -1, 0);
        Code_SetCompiledCode(&g_program);
        Code_CreateCompiledCodeInfo();
        Script_Init();
        // Record 1 stays default on purpose: script id 100001 then names no script, while 100000
        // and 100002 do.
        std::vector<ScriptSource> records(3);
        records[0] = ScriptSource{true, "kxl_Script_attack", 0};
        records[2] = ScriptSource{true, "kxl_Script_Build", 0x80000001u};
        ASSERT_TRUE(Script_Load(records));
        ASSERT_TRUE(Script_Prepare());
    }
    // Caches go first, then code objects and scripts, and only then the compiled table they came
    // from. Script_Init after Script_Free leaves an empty script table for the next test.
    void TearDown() override {
        VM_ResetCaches();
        Code_FreeArray();
        Script_Free();
        Script_Init();
        Code_FreeCompiledCodeInfo();
        Code_SetCompiledCode(nullptr);
        Code_Function_SetScriptLookup(nullptr);
        Code_Function_Free();
    }

    static RValue Struct(QVObjectBase* object) {
        RValue value;
        value.kind = VALUE_STRUCT;
        value.pObj = object;
        return value;
    }
    // A struct can take the place of self, so its pointer is viewed as an instance. Here the
    // result is only compared, not dereferenced.
    static CInstance* AsSelf(QVObjectBase* object) { return reinterpret_cast<CInstance*>(object); }

    FakeWorld world;
    RaiseCaptureScope raise;
};

TEST_F(CompiledGlue, BuiltinsAreCalledByIndexWithLentArguments) {
    CInstance* self = world.Instance(100001, 0);
    RValue a(1.0), b(2.0);
    RValue* args[] = {&a, &b};
    RValue result;
    // The result holds a string going in. That the builtin sees undefined on entry shows the glue
    // resets it before the call.
    RValue_SetString(&result, "old");
    ASSERT_EQ(VM_CallBuiltin(self, nullptr, &result, 2, 0, args), &result);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].what, "probe");
    EXPECT_EQ(g_calls[0].self, self);
    EXPECT_EQ(g_calls[0].args, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(g_calls[0].resultKindOnEntry, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(result.val, 2.0);
    // No builtin is marked as running once the call has returned.
    EXPECT_EQ(g_RunningBuiltin, nullptr);

    // An index outside the table calls nothing.
    EXPECT_EQ(VM_CallBuiltin(self, nullptr, &result, 0, 99, nullptr)->kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(CompiledGlue, CallableValuesByIdAndByFunctionObject) {
    CInstance* self = world.Instance(100001, 0);
    CInstance* other = world.Instance(100002, 0);
    CInstance* bound = world.Instance(100003, 0);
    RValue a(4.0);
    RValue* args[] = {&a};

    // A plain number is taken as a function index, and 0 is probe.
    RValue builtin(0.0);
    RValue result;
    VM_CallMethod(self, other, &result, 1, &builtin, args);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].self, self);
    EXPECT_EQ(g_calls[0].args, std::vector<double>{4.0});
    EXPECT_EQ(result.val, 1.0);

    RValue asset;
    asset.kind = VALUE_REF;
    // A reference keeps its type in the upper 32 bits and the id in the lower ones. Script ids
    // start at 100000, so this is script 0.
    asset.v64 = ((int64_t)REFTYPE_SCRIPT << 32) | 100000;
    VM_CallMethod(self, other, &result, 1, &asset, args);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].what, "attack");
    // The script receives the caller's own pointer array, not a copy, so it can write through to
    // the caller's values.
    EXPECT_EQ(g_calls[1].pointers, args);
    EXPECT_EQ(g_calls[1].self, self);
    EXPECT_EQ(result.val, 10.0);

    RValue method;
    VM_CreateScriptRef(&method, Attack, bound);
    VM_CallMethod(self, other, &result, 1, &method, args);
    ASSERT_EQ(g_calls.size(), 3u);
    // The bound instance replaces self only; other is still the one the caller passed, not the
    // caller's self.
    EXPECT_EQ(g_calls[2].self, bound);
    EXPECT_EQ(g_calls[2].other, other);
}

TEST_F(CompiledGlue, UncallableValuesAreReported) {
    RValue text;
    RValue_SetString(&text, "attack");
    // Covers each way to fail: a negative index, one past the only builtin, the empty script
    // record, a text, a null object and a struct that is not a method. Numbers are reported with
    // their index, the rest with one common text.
    struct Row {
        RValue value;
        const char* message;
    } rows[] = {
        {RValue(-1.0), "attempting to call invalid function with script index -1"},
        {RValue(1.0), "attempting to call invalid function with script index 1"},
        {RValue(100001.0), "attempting to call invalid function with script index 100001"},
        {text, "argument is not a method, unable to call"},
        {Struct(nullptr), "argument is not a method, unable to call"},
        {Struct(QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false)),
         "argument is not a method, unable to call"},
    };
    for (Row& row : rows) {
        RValue result;
        EXPECT_EQ(ReportedBy([&] { VM_CallMethod(nullptr, nullptr, &result, 0, &row.value, nullptr); }),
                  row.message);
    }
    // With errors suppressed, the failure is only marked as pending and the result keeps its 3,
    // unlike a builtin index outside the table, which leaves undefined.
    ErrorSuppressScope quiet;
    RValue result(3.0);
    VM_CallMethod(nullptr, nullptr, &result, 0, &rows[0].value, nullptr);
    EXPECT_TRUE(quiet.Pending());
    EXPECT_EQ(result.val, 3.0);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(CompiledGlue, ScriptFunctionObjectsCarryConstructorFlagAndStaticStruct) {
    RValue plain, constructor, again;
    VM_CreateScriptRef(&plain, Attack, nullptr);
    VM_CreateScriptRef(&constructor, Build, nullptr);
    VM_CreateScriptRef(&again, Build, nullptr);
    auto* p = static_cast<CScriptRef*>(plain.pObj);
    auto* c = static_cast<CScriptRef*>(constructor.pObj);
    EXPECT_EQ(p->m_compiled, Attack);
    EXPECT_EQ(p->m_flags & OBJECT_FLAG_CONSTRUCTOR, 0u);
    EXPECT_NE(c->m_flags & OBJECT_FLAG_CONSTRUCTOR, 0u);
    // No instance was given, so the bound self is unset and a call uses the caller's self.
    EXPECT_EQ(p->m_boundSelf.kind, (uint32_t)VALUE_UNSET);
    ASSERT_NE(c->m_pStaticStruct, nullptr);
    EXPECT_STREQ(c->m_pStaticStruct->m_className, "kxl_Script_Build");
    // Separate function objects of one script share a single static struct, which the lookup by
    // script id returns too.
    EXPECT_EQ(static_cast<CScriptRef*>(again.pObj)->m_pStaticStruct, c->m_pStaticStruct);
    EXPECT_EQ(VM_GetStaticStruct(100002), c->m_pStaticStruct);
}

TEST_F(CompiledGlue, StaticStructsAreMadeOnceAndCached) {
    // Ids below the script range have no static struct and answer null without an error.
    EXPECT_EQ(VM_GetStaticStruct(5), nullptr);
    QVObjectBase* first = VM_GetStaticStruct(100000);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(VM_GetStaticStruct(100000), first);
    EXPECT_EQ(Script_GetByIndex(0)->m_pStaticStruct, first);
    // A script that is not a constructor gets this general class name, whereas Build's static
    // struct carries the script's own name.
    EXPECT_STREQ(first->m_className, "[[Method]]");
    EXPECT_NE(first->m_flags & OBJECT_FLAG_EXTENSIBLE, 0u);
    // Where a root container exists, the struct must be in it, since the cached pointer alone
    // would not keep it from being collected.
    EXPECT_TRUE(g_GCRootContainer == nullptr || g_GCRootContainer->Contains(first));

    // No script 1: the code object of index 1 answers instead; nothing at all gives null.
    CCode code(1, 0);
    QVObjectBase* ofCode = VM_GetStaticStruct(100001);
    EXPECT_EQ(ofCode, code.m_pStaticStruct);
    EXPECT_NE(ofCode, nullptr);
    EXPECT_EQ(VM_GetStaticStruct(100009), nullptr);

    // New scripts are asked afresh, not answered from the old table.
    std::vector<ScriptSource> records(1);
    records[0] = ScriptSource{true, "kxl_Script_Build", 1};
    ASSERT_TRUE(Script_Load(records));
    // Id 100000 now means a different script. An answer kept from before the load would give the
    // new script the old one's statics.
    QVObjectBase* fresh = VM_GetStaticStruct(100000);
    EXPECT_NE(fresh, first);
    EXPECT_EQ(Script_GetByIndex(0)->m_pStaticStruct, fresh);
}

TEST_F(CompiledGlue, WithTargetsSetSelfAndOther) {
    CInstance* a = world.Instance(100001, 0);
    CInstance* b = world.Instance(100002, 1);
    world.Instance(100003, 1, INSTANCE_DEACTIVATED);
    CInstance* self = a;
    CInstance* other = b;
    QVObjectBase* record = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    RValue undefined;
    undefined.kind = VALUE_UNDEFINED;
    // Answer 1 means one target to visit, 0 none, and -1 covers the targets that select nothing by
    // their very value. While a target is visited, other is the previous self: with a as self,
    // target 100002 gives b and a. The deactivated 100003 counts as none.
    struct Row {
        RValue target;
        int answer;
        CInstance* self;
        CInstance* other;
    } rows[] = {
        {RValue(-1.0), 1, a, a},         {RValue(-6.0), 1, a, a},      {RValue(-2.0), 1, b, a},
        {RValue(-4.0), -1, a, b},        {RValue(-5.0), -1, a, b},     {RValue(-7.0), -1, a, b},
        {undefined, -1, a, b},           {RValue(-8.0), 0, a, b},      {RValue(-9.0), 0, a, b},
        {RValue(100002.0), 1, b, a},     {RValue(100003.0), 0, a, b},  {RValue(100077.0), 0, a, b},
        {RValue(7.0), 0, a, b},          {Struct(record), 1, AsSelf(record), a},
    };
    for (Row& row : rows) {
        WithIterator iterator;
        int n = VM_WithBegin(&iterator, &self, &other, &row.target);
        EXPECT_EQ(n, row.answer) << row.target.val;
        // On 0 or -1 there is no pass, so self and other are examined only for a positive answer.
        if (n > 0) {
            EXPECT_EQ(self, row.self) << row.target.val;
            EXPECT_EQ(other, row.other) << row.target.val;
            EXPECT_FALSE(VM_WithNext(&iterator, &self));
        }
        // Called whatever the answer was, and self and other must then be a and b again; the next
        // row starts from them.
        VM_WithEnd(&iterator, &self, &other);
        EXPECT_EQ(self, a);
        EXPECT_EQ(other, b);
    }
    RValue array;
    array.kind = VALUE_NULL;
    WithIterator iterator;
    EXPECT_EQ(ReportedBy([&] { VM_WithBegin(&iterator, &self, &other, &array); }), "invalid with reference");
}

// Visits of a with statement: self for each pass, other, and the answer.
std::vector<int> Visits(int target, int* answer, CInstance* start) {
    CInstance* self = start;
    CInstance* other = nullptr;
    std::vector<int> ids;
    WithIterator iterator;
    RValue value((double)target);
    *answer = VM_WithBegin(&iterator, &self, &other, &value);
    if (*answer > 0) {
        // VM_WithBegin has already set self to the first target, so the body comes before the
        // first VM_WithNext.
        do {
            EXPECT_EQ(other, start);
            ids.push_back(self->m_id);
        } while (VM_WithNext(&iterator, &self));
    }
    VM_WithEnd(&iterator, &self, &other);
    EXPECT_EQ(self, start);
    return ids;
}

TEST_F(CompiledGlue, WithVisitsFromTheTailOfTheCollectedList) {
    world.Object(0, "oUnit");
    world.Object(1, "oSoldier", 0);
    int answer = 0;
    EXPECT_TRUE(Visits(-3, &answer, nullptr).empty());
    EXPECT_EQ(answer, 0);

    CInstance* start = world.Instance(100001, 0);
    world.Instance(100002, 1);
    world.Instance(100003, 1, INSTANCE_DEACTIVATED);
    CInstance* changed = world.Loose(100004, 1);
    CInstance* activated = world.Loose(100005, 0);
    CInstance* other = world.Loose(100006, 7);
    world.changed = {changed, other};
    world.activation = {activated, changed};

    // The list is walked from its tail, hence 100002 before 100001. The deactivated instance and
    // those found only in the change lists are not among all active ones.
    EXPECT_EQ(Visits(-3, &answer, start), (std::vector<int>{100002, 100001}));
    EXPECT_EQ(answer, 2);
    // The object's list, then the change lists; an instance met again moves to the tail.
    EXPECT_EQ(Visits(0, &answer, start), (std::vector<int>{100004, 100005, 100002, 100001}));
    EXPECT_EQ(answer, 4);
    // The parent's own instances are left out: 100002 comes from the list and 100004 from the
    // changes.
    EXPECT_EQ(Visits(1, &answer, start), (std::vector<int>{100004, 100002}));
    EXPECT_EQ(answer, 2);
    EXPECT_TRUE(Visits(5, &answer, start).empty());
    EXPECT_EQ(answer, 0);

    world.room = false;
    world.active.clear();
    EXPECT_TRUE(Visits(-3, &answer, start).empty());
}

// Collecting the instances of an object is linear in them. No clock is read:
// the linear walk ends at once, while the quadratic one it replaces, every
// instance being met twice (once in the object's list, once in this step's
// change list), would not end within the test's time limit at this size.
TEST_F(CompiledGlue, WithOverALargeObjectIsLinearInItsInstances) {
    constexpr int kInstances = 200000;
    world.Object(0, "oSwarm");
    // Owns the instances, while the world holds plain pointers to them.
    std::vector<std::unique_ptr<CInstance>> made;
    made.reserve(kInstances);
    for (int i = 0; i < kInstances; ++i) {
        made.emplace_back(new CInstance(0, 0, 100001 + i, 0, false));
        world.objects[0].push_back(made.back().get());
    }
    // This step's change list meets them all again, in reverse: each moves to the tail.
    for (int i = kInstances - 1; i >= 0; --i) world.changed.push_back(made[i].get());

    CInstance* self = nullptr;
    CInstance* other = nullptr;
    WithIterator iterator;
    RValue target(0.0);
    // Every instance is met twice but counted once. The object's list runs from 0 up; the reversed
    // change list moves each to the tail in turn and ends with made[0], so the walk from the tail
    // starts there and finishes at the last one made.
    ASSERT_EQ(VM_WithBegin(&iterator, &self, &other, &target), kInstances);
    // Starts at 1 because VM_WithBegin has already selected the first instance.
    int visits = 1;
    EXPECT_EQ(self, made[0].get());
    while (VM_WithNext(&iterator, &self)) ++visits;
    EXPECT_EQ(self, made[kInstances - 1].get());
    EXPECT_EQ(visits, kInstances);
    VM_WithEnd(&iterator, &self, &other);
    // The world outlives the local instances, so its lists are emptied before those pointers
    // dangle.
    world.objects.clear();
    world.changed.clear();
}

TEST_F(CompiledGlue, AWithRecordLeftByAnErrorFreesItsArray) {
    world.Instance(100001, 0);
    world.Instance(100002, 0);
    world.Instance(100003, 0);
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    auto* iterator = new WithIterator;
    RValue all(-3.0);
    ASSERT_EQ(VM_WithBegin(iterator, &self, &other, &all), 3);
    ASSERT_NE(iterator->array, nullptr);
    EXPECT_TRUE(MemoryManager::IsAllocated(iterator->array));
    // Releases the collected array without VM_WithEnd, as when an error leaves the loop early. The
    // pointer becomes null, so a further step answers false instead of reading freed memory.
    VM_WithFree(iterator);
    EXPECT_EQ(iterator->array, nullptr);
    EXPECT_FALSE(VM_WithNext(iterator, &self));
    delete iterator;
}

TEST_F(CompiledGlue, CodeArrayKeepsPositions) {
    EXPECT_EQ(Code_Add(2, 0), 0);
    // An entry of -1 makes no code object but still takes position 1, so later positions match the
    // order of adding.
    EXPECT_EQ(Code_Add(-1, 0), 1);
    for (int i = 2; i < 200; ++i) EXPECT_EQ(Code_Add(0, 0), i);
    ASSERT_NE(Code_GetByIndex(0), nullptr);
    EXPECT_STREQ(Code_GetByIndex(0)->m_name, "kxl_Object_oPlayer_Create_0");
    EXPECT_EQ(Code_GetByIndex(1), nullptr);
    EXPECT_EQ(Code_GetByIndex(200), nullptr);
    EXPECT_EQ(Code_GetByIndex(-1), nullptr);
    // The last of 200 positions is filled and the one after it answers null, so the array grew
    // without moving anything.
    EXPECT_NE(Code_GetByIndex(199), nullptr);

    RValue result;
    // An error left pending from before must not count against this run; execution clears the
    // flag.
    g_ErrorPending = true;
    ASSERT_TRUE(Code_Execute(nullptr, nullptr, Code_GetByIndex(0), &result, 0));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_FALSE(g_ErrorPending);
    auto saved = g_ScriptWorld.oldExec;
    // When this hook answers true, Code_Execute reports success without running the event, so the
    // call list stays at one. The old hook is put back, as the world table is global.
    g_ScriptWorld.oldExec = [] { return true; };
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, Code_GetByIndex(0), &result, 0));
    EXPECT_EQ(g_calls.size(), 1u);
    g_ScriptWorld.oldExec = saved;

    Code_FreeArray();
    Code_FreeCompiledCodeInfo();
    // Numbering starts again at 0 after the array is freed. Without the compiled table the add
    // still answers a position, but no object stands there.
    EXPECT_EQ(Code_Add(2, 0), 0);
    EXPECT_EQ(Code_GetByIndex(0), nullptr);
}

TEST_F(CompiledGlue, FreshValues) {
    RValue value;
    VM_NewStruct(&value);
    ASSERT_EQ(value.kind, (uint32_t)VALUE_STRUCT);
    EXPECT_EQ(value.pObj->m_kind, OBJECT_KIND_STRUCT);
    EXPECT_EQ(value.pObj->m_defaultSlotKind, (uint32_t)VALUE_UNSET);
    // Marked unset by hand, so the next routine starts from an empty value instead of one that
    // holds the struct.
    value.kind = VALUE_UNSET;
    VM_NewEmptyScriptRef(&value);
    ASSERT_TRUE(QVObjectBase::IsMethod(value.pObj));
    // It counts as a method though no routine is attached yet.
    EXPECT_EQ(static_cast<CScriptRef*>(value.pObj)->m_compiled, nullptr);
    value.kind = VALUE_UNSET;
    VM_SetStringValue(&value, "ciao");
    EXPECT_STREQ(value.CStrOrNull(), "ciao");
}

TEST_F(CompiledGlue, TextRoutines) {
    struct Row {
        const char *a, *b, *joined;
    } rows[] = {{"ab", "cd", "abcd"}, {nullptr, "cd", "cd"}, {"ab", nullptr, "ab"},
                {nullptr, nullptr, nullptr}, {"", "", ""}};
    for (const Row& row : rows) {
        // A null side adds nothing, so null with "cd" gives "cd"; only two nulls give null.
        char* joined = VM_StrConcat(row.a, row.b);
        if (!row.joined) {
            EXPECT_EQ(joined, nullptr);
            continue;
        }
        ASSERT_NE(joined, nullptr);
        EXPECT_STREQ(joined, row.joined);
        // The result is new memory even when one side is null, so the caller owns it and frees it
        // through the MemoryManager without touching its inputs.
        EXPECT_TRUE(joined != row.a && joined != row.b);
        MemoryManager::Free(joined);
    }
    EXPECT_EQ(VM_StrDup(nullptr), nullptr);
    char* copy = VM_StrDup("testo");
    EXPECT_STREQ(copy, "testo");
    MemoryManager::Free(copy);
}

}  // namespace
