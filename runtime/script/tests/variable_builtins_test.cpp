/*
 * Runs the variable, struct, static and clone builtins by their registered names and compares
 * their answers with the state of the objects behind them. A fixture fills a new builtin table,
 * global object and small world for each test; its call helper finds a name's index and runs it,
 * while its member helper reads objects directly, so a write is not checked only by the builtin
 * family that made it. Raised errors are compared as exact text. The last test adds two recording
 * builtins to the table and reaches them by three call routes, which must agree on what a short
 * call sees.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/js_object.h"
#include "runtime/core/script_args.h"
#include "runtime/core/tests/js_fixture.h"
#include "runtime/core/tests/raise_capture.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/object_services.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_builtins.h"
#include "runtime/script/vm_exec.h"
#include "script_world_fixture.h"

namespace {

class VariableBuiltins : public ::testing::Test {
protected:
    // The order counts. The current object services are copied before new ones are installed, and
    // the function table is emptied before the variable builtins are registered, so lookups by
    // name meet nothing left from an earlier test.
    void SetUp() override {
        Code_Variable_Init(4, 8, 0);
        m_savedServices = g_QVObjectServices;
        ScriptObjects_InstallServices();
        Variable_BuiltIn_Init();
        Code_Function_Free();
        VariableBuiltins_Register();
        global = QVObjectBase::Allocate(4, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
        // The same object is reachable as the runtime's global and as the fixture's member, which
        // lets a test write through a builtin and inspect the object itself.
        g_GlobalObject = global;
        world.Object(0, "oPlayer");
        world.Object(1, "oEnemy");
    }
    // The global pointer goes back first, so nothing refers to the test's object while the tables
    // are freed. The saved services return last, after the calls that free tables.
    void TearDown() override {
        g_GlobalObject = savedGlobal;
        Code_Function_Free();
        Variable_BuiltIn_Clear();
        Code_Variable_Free();
        g_QVObjectServices = m_savedServices;
    }
    QVObjectServices m_savedServices{};

    // The arguments are taken by value, so a builtin that writes to them changes only this copy.
    // The result starts as undefined, so a builtin that leaves it alone, as a read of a missing
    // member may, is seen by the caller as undefined.
    RValue Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr) {
        RValue result;
        result.kind = VALUE_UNDEFINED;
        int index = Code_Function_FindBuiltin(name);
        EXPECT_GE(index, 0) << name;
        Builtin_Call(index, result, self, nullptr, (int)args.size(), args.data());
        return result;
    }
    // Looks the name up with the call that does not allocate, so checking a member cannot create
    // its slot. A missing member yields a default RValue rather than a null pointer, and the
    // caller gets a copy either way.
    static RValue Member(QVObjectBase* object, const char* name) {
        RValue* member = object->FindMember(Code_Variable_FindSlot(name));
        return member ? *member : RValue();
    }
    static RValue Obj(QVObjectBase* object) { return StructValue(object); }

    // Declared first and so destroyed last: the error capture and the world, declared after it,
    // are gone before this scope ends.
    JSObjectScope objects;
    RaiseCaptureScope raise;
    FakeWorld world;
    QVObjectBase* global = nullptr;
    // Initialised when the fixture is constructed, which is before SetUp replaces g_GlobalObject;
    // set any later, it would save the test's own object.
    QVObjectBase* savedGlobal = g_GlobalObject;
};

TEST_F(VariableBuiltins, AliasesShareTheirRoutineAndCount) {
    // Rows have a fixed width of three. Removal has two names only, so its second name is repeated
    // to fill the row.
    const char* groups[][3] = {
        {"variable_instance_exists", "variable_struct_exists", "struct_exists"},
        {"variable_instance_get", "variable_struct_get", "struct_get"},
        {"variable_instance_set", "variable_struct_set", "struct_set"},
        {"variable_instance_get_names", "variable_struct_get_names", "struct_get_names"},
        {"variable_instance_names_count", "variable_struct_names_count", "struct_names_count"},
        {"variable_struct_remove", "struct_remove", "struct_remove"},
    };
    for (auto& group : groups) {
        // The first name of a row is the reference for the others. Both entries are asserted
        // non-null before use, since an unregistered name must end the test rather than be
        // dereferenced.
        const RFunction* first = Code_Function_Entry(Code_Function_FindBuiltin(group[0]));
        ASSERT_NE(first, nullptr) << group[0];
        for (const char* alias : group) {
            const RFunction* entry = Code_Function_Entry(Code_Function_FindBuiltin(alias));
            ASSERT_NE(entry, nullptr) << alias;
            EXPECT_EQ(entry->m_routine, first->m_routine) << alias;
            EXPECT_EQ(entry->m_argc, first->m_argc) << alias;
        }
    }
    // A count of -1 leaves the number of arguments open, which variable_clone needs: its depth may
    // be given or left out.
    EXPECT_EQ(Code_Function_Entry(Code_Function_FindBuiltin("variable_clone"))->m_argc, -1);
    EXPECT_EQ(Code_Function_CheckNames(nullptr), 0);
}

TEST_F(VariableBuiltins, GlobalsByNameLeaveBuiltinInstanceNamesAlone) {
    EXPECT_FALSE(Call("variable_global_exists", {Text("lives_left")}).val);
    Call("variable_global_set", {Text("lives_left"), RValue(3.0)});
    EXPECT_TRUE(Call("variable_global_exists", {Text("lives_left")}).val);
    EXPECT_EQ(Call("variable_global_get", {Text("lives_left")}).val, 3.0);
    // A member first made by a set by name gets all three flags, so scripts can list it, change it
    // and remove it.
    EXPECT_EQ(Member(global, "lives_left").flags, MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
    EXPECT_EQ(Call("variable_global_get", {Text("never_set")}).kind, VALUE_UNDEFINED);

    // "x" is a builtin instance variable: neither read nor written on the global object.
    Call("variable_global_set", {Text("x"), RValue(9.0)});
    // Still one member, lives_left: neither the read of never_set nor the write to x added
    // another.
    EXPECT_EQ(global->MemberCount(), 1);
    EXPECT_EQ(Call("variable_global_get", {Text("x")}).kind, VALUE_UNDEFINED);
}

TEST_F(VariableBuiltins, StructMembersByNameAndByHash) {
    // Writes under one spelling are read back under another, as the struct_ and variable_struct_
    // names act on the same member.
    RValue record = NewOrdinary();
    Call("struct_set", {record, Text("hp"), RValue(10.0)});
    EXPECT_EQ(Call("variable_struct_get", {record, Text("hp")}).val, 10.0);
    EXPECT_TRUE(Call("struct_exists", {record, Text("hp")}).val);
    EXPECT_FALSE(Call("struct_exists", {record, Text("mp")}).val);
    EXPECT_EQ(Call("struct_get", {record, Text("mp")}).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Code_Variable_FindSlot("mp"), -1);  // reads allocate no slot

    RValue hash = Call("variable_get_hash", {Text("hp")});
    // The hash is the slot number itself, carried as a number. If hp sits in slot n, the hash is n
    // and the from_hash calls address slot n without the name, so a hash means something only
    // while that slot table lives.
    EXPECT_EQ(hash.val, Code_Variable_FindSlot("hp"));
    EXPECT_EQ(Call("struct_get_from_hash", {record, hash}).val, 10.0);
    Call("struct_set_from_hash", {record, hash, RValue(11.0)});
    EXPECT_EQ(Call("struct_get", {record, Text("hp")}).val, 11.0);
    // An internal name gets -1 where others get a slot number, so callers of variable_get_hash
    // must be ready for a value that names no slot.
    EXPECT_EQ(Call("variable_get_hash", {Text("@@Dispose@@")}).val, -1.0);

    // A member inherited from the prototype exists for the struct.
    RValue child = NewOrdinary();
    // The child holds no hp of its own, so a true answer can come only from the walk to its
    // prototype.
    child.pObj->SetPrototype(record.pObj);
    EXPECT_TRUE(Call("variable_struct_exists", {child, Text("hp")}).val);
}

TEST_F(VariableBuiltins, SettersRefuseInternalAndEmptyNames) {
    RValue record = NewOrdinary();
    // Each row gives a builtin, the name to write and the exact text expected. The prefix differs
    // by routine: the instance setter and the post setter both report empty names as
    // variable_struct_set, while the pre setter has no prefix.
    struct Row {
        const char* builtin;
        const char* name;
        const char* message;
    } rows[] = {
        {"struct_set", "@@x", "illegal to use internal names (names that start with @@)"},
        {"variable_struct_set_pre", "@@x", "illegal to use internal names (names that start with @@)"},
        {"variable_instance_set", "", "variable_struct_set: illegal to use empty names"},
        {"variable_struct_set_post", "", "variable_struct_set: illegal to use empty names"},
        {"variable_struct_set_pre", "", "illegal to use empty names"},
        {"struct_set", "@single", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ReportedBy([&] { Call(row.builtin, {record, Text(row.name), RValue(1.0)}); }), row.message)
            << row.builtin << " '" << row.name << "'";
    // One leading @ does not make a name internal; the refusal needs two. The value read here
    // shows that the last row's write went through.
    EXPECT_EQ(Member(record.pObj, "@single").val, 1.0);
}

TEST_F(VariableBuiltins, SetPreAndPostAnswerTheNewAndThePreviousValue) {
    RValue record = NewOrdinary();
    // Post answers what was there before, so the first write to a missing member gives undefined
    // yet still stores 1. Next, writing 2 answers 1, and pre writing 5 answers 5.
    EXPECT_EQ(Call("variable_struct_set_post", {record, Text("n"), RValue(1.0)}).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Member(record.pObj, "n").val, 1.0);
    EXPECT_EQ(Call("variable_struct_set_post", {record, Text("n"), RValue(2.0)}).val, 1.0);
    EXPECT_EQ(Call("variable_struct_set_pre", {record, Text("n"), RValue(5.0)}).val, 5.0);
    EXPECT_EQ(Member(record.pObj, "n").val, 5.0);

    // The global object goes through the direct write.
    EXPECT_EQ(Call("variable_struct_set_pre", {Obj(global), Text("g"), RValue(4.0)}).val, 4.0);
    // Here g holds 4 from the line before, so post answers 4 and leaves 6.
    EXPECT_EQ(Call("variable_struct_set_post", {Obj(global), Text("g"), RValue(6.0)}).val, 4.0);
    EXPECT_EQ(Member(global, "g").val, 6.0);
}

TEST_F(VariableBuiltins, InstanceTargetsByCode) {
    CInstance* first = world.Instance(100001, 1, INSTANCE_DEACTIVATED);
    // Only this active instance of object 1 gets armour. It is written directly, so the setup does
    // not lean on the builtins being checked.
    CInstance* second = world.Instance(100002, 1);
    CInstance* player = world.Instance(100003, 0);
    RValue seven(7.0);
    int slot = Code_Variable_FindAllocSlot("armour");
    Variable_SetValueDirect(second, slot, ARRAY_INDEX_NONE, &seven);

    // The first instance of the object is inactive; the second has the variable.
    EXPECT_TRUE(Call("variable_instance_exists", {RValue(1.0), Text("armour")}).val);
    // The name has a slot by now, but the only instance of object 0 does not hold it: existence
    // depends on the target, not on whether the name is known.
    EXPECT_FALSE(Call("variable_instance_exists", {RValue(0.0), Text("armour")}).val);
    EXPECT_TRUE(Call("variable_instance_exists", {RValue(100002.0), Text("armour")}).val);
    // A builtin instance variable exists for instances.
    EXPECT_TRUE(Call("variable_instance_exists", {RValue(-1.0), Text("x")}, player).val);

    // Reads and writes take the first instance the code selects.
    Call("variable_instance_set", {RValue(0.0), Text("score"), RValue(3.0)});
    // Code -1 means the self handed to Call. The score written through object index 0 is found on
    // that same instance, so both codes reached player.
    EXPECT_EQ(Call("variable_instance_get", {RValue(-1.0), Text("score")}, player).val, 3.0);
    Call("variable_instance_set", {RValue(100003.0), Text("xstart"), RValue(12.0)});
    EXPECT_EQ(player->m_xstart, 12.0f);
    // A builtin instance variable goes through its setter: x moves the instance.
    Call("variable_instance_set", {RValue(100003.0), Text("x"), RValue(5.0)});
    EXPECT_EQ(player->m_x, 5.0f);
    EXPECT_EQ(Call("variable_instance_get", {RValue(-1.0), Text("x")}, player).val, 5.0);
    // The writes to xstart and x went into fields of the instance, which is why they add nothing
    // to the member count.
    EXPECT_EQ(player->MemberCount(), 1);  // score only
    // Selecting by object takes the first instance even when it is deactivated. Nothing was
    // written to first, while second holds armour, so a count of 1 would mean that the wrong
    // instance had answered.
    EXPECT_EQ(Call("variable_instance_names_count", {RValue(1.0)}).val, first->MemberCount());

    // Targets that select nothing: no error, undefined, nothing written, -1.
    for (double code : {-4.0, 5.0, 100099.0}) {
        // Objects 0 and 1 are the only ones made, and no instance has id 100099. The name itself
        // is known and held elsewhere, so undefined here comes from the target alone.
        EXPECT_EQ(Call("variable_instance_get", {RValue(code), Text("armour")}).kind, VALUE_UNDEFINED) << code;
        Call("variable_instance_set", {RValue(code), Text("armour"), RValue(1.0)});
        EXPECT_EQ(Call("struct_names_count", {RValue(code)}).val, -1.0) << code;
        EXPECT_FALSE(Call("variable_instance_exists", {RValue(code), Text("armour")}).val) << code;
    }
}

TEST_F(VariableBuiltins, ObjectTargetsSeeThisStepsChanges) {
    CInstance* listed = world.Instance(100011, 1);
    CInstance* changed = world.Loose(100012, 1);  // changed into the object this step
    CInstance* waiting = world.Loose(100013, 1, INSTANCE_ON_INACTIVE_LIST);
    CInstance* notWaiting = world.Loose(100014, 1);  // activated, but off the inactive list
    CInstance* elsewhere = world.Loose(100015, 0);   // changed into another object
    // In both lists the entry that must be passed over comes first. A search that stopped at the
    // first mismatch, instead of going on, would miss changed and waiting.
    world.changed = {elsewhere, changed};
    world.activation = {notWaiting, waiting};
    RValue one(1.0);
    // Every row has a variable name of its own, so a holder set for one row cannot make another
    // row true. In the last row notWaiting lacks the inactive-list flag and elsewhere belongs to
    // object 0, so neither counts for object 1.
    const struct {
        const char* name;
        std::vector<CInstance*> holders;
        bool found;
    } rows[] = {
        {"on_the_list", {listed}, true},  // later candidates without it do not undo the answer
        {"changed_in", {changed}, true},
        {"waiting", {waiting}, true},
        {"passed_over", {notWaiting, elsewhere}, false},
    };
    for (const auto& row : rows) {
        int slot = Code_Variable_FindAllocSlot(row.name);
        for (CInstance* holder : row.holders) Variable_SetValueDirect(holder, slot, ARRAY_INDEX_NONE, &one);
        EXPECT_EQ(Call("variable_instance_exists", {RValue(1.0), Text(row.name)}).val, row.found) << row.name;
    }
}

TEST_F(VariableBuiltins, NamesCountAndRemoval) {
    RValue record = NewOrdinary();
    // Each member's value is its own name, so a later read can tell whether removing one member
    // disturbed another.
    for (const char* name : {"a", "b", "c"}) Call("struct_set", {record, Text(name), Text(name)});
    RValue names = Call("struct_get_names", {record});
    ASSERT_EQ(names.kind, VALUE_ARRAY);
    std::vector<std::string> listed;
    for (int i = 0; i < Array_Length(names.pArray); ++i) listed.push_back(names.pArray->m_elements[i].CStrOrEmpty());
    // Sorted because the order in which names are listed is not part of what is checked.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Call("struct_names_count", {record}).val, 3.0);

    Call("struct_remove", {record, Text("b")});
    // Removing a name the struct does not have does nothing and raises nothing: the count goes
    // from 3 to 2, for b alone.
    Call("struct_remove", {record, Text("nothing")});
    EXPECT_EQ(Call("struct_names_count", {record}).val, 2.0);
    EXPECT_FALSE(Call("struct_exists", {record, Text("b")}).val);
    EXPECT_EQ(Call("struct_get", {record, Text("c")}).CStrOrEmpty(), std::string("c"));

    // Builtin variables of an instance are not members.
    CInstance* player = world.Instance(100001, 0);
    EXPECT_EQ(Array_Length(Call("variable_instance_get_names", {RValue(100001.0)}).pArray), 0);
    EXPECT_EQ(player->MemberCount(), 0);
}

// A native function is a plain function pointer and can capture nothing, so the visits are
// collected in a global that the test clears before use.
std::vector<std::string> g_visited;
// Foreach passes the member's name and then its value. The function returns void, which the ASSERT
// macro needs, and turns a visit into text such as "one=1".
void Visitor(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    ASSERT_EQ(argc, 2);
    g_visited.push_back(std::string(args[0].CStrOrEmpty()) + "=" + std::to_string((int)args[1].val));
}

TEST_F(VariableBuiltins, ForeachVisitsEveryMemberAndRefusesOtherKinds) {
    RValue record = NewOrdinary();
    Call("struct_set", {record, Text("one"), RValue(1.0)});
    Call("struct_set", {record, Text("two"), RValue(2.0)});
    g_visited.clear();
    Call("struct_foreach", {record, StructValue(JS_NewNativeFunction(Visitor, 2, false))});
    std::sort(g_visited.begin(), g_visited.end());
    EXPECT_EQ(g_visited, (std::vector<std::string>{"one=1", "two=2"}));
    // Both arguments are unsuitable here, a number for the struct and a number for the function.
    // The message names argument 0, so the struct is checked first.
    EXPECT_EQ(ReportedBy([&] { Call("struct_foreach", {RValue(1.0), RValue(0.0)}); }),
              "struct_foreach :: argument 0 should be of type struct");
}

TEST_F(VariableBuiltins, StaticGetAndSet) {
    RValue base = NewOrdinary(), record = NewOrdinary();
    // The static struct of a value is its prototype: static_set stores base as the prototype
    // pointer and static_get answers that same object, not a copy.
    Call("static_set", {record, base});
    EXPECT_EQ(record.pObj->m_pPrototype, base.pObj);
    EXPECT_EQ(Call("static_get", {record}).pObj, base.pObj);
    // A number has no prototype to answer with, so the result is undefined rather than an error.
    EXPECT_EQ(Call("static_get", {RValue(3.0)}).kind, VALUE_UNDEFINED);
}

TEST_F(VariableBuiltins, CloneDepthsSharingAndCycles) {
    RValue inner = NewOrdinary();
    Call("struct_set", {inner, Text("v"), RValue(1.0)});
    RValue outer = NewOrdinary();
    Call("struct_set", {outer, Text("inner"), inner});
    Call("struct_set", {outer, Text("again"), inner});
    // The graph now has one struct reached by two names and one reference back to its owner.
    // Copying member by member without remembering what was already copied would duplicate the
    // first and never finish on the second.
    Call("struct_set", {outer, Text("self"), outer});

    // Depth 0 copies nothing and hands back the same object.
    EXPECT_EQ(Call("variable_clone", {outer, RValue(0.0)}).pObj, outer.pObj);
    RValue shallow = Call("variable_clone", {outer, RValue(1.0)});
    ASSERT_NE(shallow.pObj, outer.pObj);
    // Depth 1 copies outer alone, so inner stays shared with the source. The reference to outer
    // itself must still become one to the clone.
    EXPECT_EQ(Member(shallow.pObj, "inner").pObj, inner.pObj);
    EXPECT_EQ(Member(shallow.pObj, "self").pObj, shallow.pObj);

    // With no depth given, nested structs are copied too.
    RValue deep = Call("variable_clone", {outer});
    QVObjectBase* copiedInner = Member(deep.pObj, "inner").pObj;
    ASSERT_NE(copiedInner, inner.pObj);
    EXPECT_EQ(Member(deep.pObj, "again").pObj, copiedInner);  // shared structure stays shared
    EXPECT_EQ(Member(deep.pObj, "self").pObj, deep.pObj);     // the cycle refers to the clone
    EXPECT_EQ(Member(copiedInner, "v").val, 1.0);
    // The prototype is shared with the source, not cloned, so both keep the same static struct.
    EXPECT_EQ(deep.pObj->m_pPrototype, outer.pObj->m_pPrototype);
}

TEST_F(VariableBuiltins, CloneArraysAndScalars) {
    RValue list;
    RValueArray* array = Array_New();
    list.pArray = array;
    list.kind = VALUE_ARRAY;
    RValue inner = NewOrdinary();
    // Index 1 is stored first, which makes the array two long; index 0 is then filled with the
    // array itself, giving a cycle through an array.
    RValue_StoreArrayElement(&list, &inner, nullptr, 1);
    RValue_StoreArrayElement(&list, &list, nullptr, 0);

    RValue copy = Call("variable_clone", {list});
    ASSERT_EQ(copy.kind, VALUE_ARRAY);
    ASSERT_NE(copy.pArray, array);
    ASSERT_EQ(Array_Length(copy.pArray), 2);
    EXPECT_EQ(copy.pArray->m_elements[0].pArray, copy.pArray);
    EXPECT_NE(copy.pArray->m_elements[1].pObj, inner.pObj);
    // A negative depth acts like 0 and answers the same array.
    EXPECT_EQ(Call("variable_clone", {list, RValue(-3.0)}).pArray, array);

    EXPECT_EQ(Call("variable_clone", {RValue(2.5)}).val, 2.5);
    EXPECT_EQ(Call("variable_clone", {Text("t")}).CStrOrEmpty(), std::string("t"));
    RValue null;
    null.kind = VALUE_NULL;
    // Null does not survive cloning; it comes back as undefined.
    EXPECT_EQ(Call("variable_clone", {null}).kind, VALUE_UNDEFINED);
    // An unset value, unlike null or undefined, cannot be cloned and raises an error.
    EXPECT_EQ(ReportedBy([&] { Call("variable_clone", {RValue()}); }), "STRING argument is unset");
}

RValue g_calledWith;
void RecordSelf(RValue&, CInstance* self, CInstance*, int, RValue*) {
    g_calledWith = StructValue(reinterpret_cast<QVObjectBase*>(self));
}

TEST_F(VariableBuiltins, CloneRebindsMethodsBoundToTheSource) {
    RValue source = NewOrdinary();
    CScriptRef* bound = JS_NewNativeFunction(RecordSelf, 0, false);
    // Only this method has the source as its bound self; the other keeps no tie to the struct that
    // stores it.
    bound->m_boundSelf = source;
    CScriptRef* loose = JS_NewNativeFunction(RecordSelf, 0, false);
    Call("struct_set", {source, Text("bound"), StructValue(bound)});
    Call("struct_set", {source, Text("loose"), StructValue(loose)});

    RValue clone = Call("variable_clone", {source});
    auto* rebound = static_cast<CScriptRef*>(Member(clone.pObj, "bound").pObj);
    ASSERT_NE(rebound, bound);
    // The clone needs a function object of its own here. Were the old one shared, calling it
    // through the clone would run it on source.
    EXPECT_EQ(rebound->m_boundSelf.pObj, clone.pObj);
    EXPECT_EQ(rebound->m_builtin, bound->m_builtin);
    // A method not bound to the source is kept by reference, even though this clone copies nested
    // structs.
    EXPECT_EQ(Member(clone.pObj, "loose").pObj, loose);

    // The kind alone decides the refusal: objects made as prototypes serve as static structs and
    // cannot be cloned.
    QVObjectBase* shared = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
    EXPECT_EQ(ReportedBy([&] { Call("variable_clone", {Obj(shared)}); }), "Unable to clone a static structure");
}

// The kinds a builtin found in the slots from its count up to the floor.
std::vector<uint32_t> g_kindsPast;
// Reads args beyond argc on purpose. That is valid only because every call route must fill the
// slots up to NATIVE_ARGUMENT_FLOOR; a route that did not would have this loop read foreign
// memory. The count goes into the result so that the test can see that filling did not change
// argc.
void RecordKindsPast(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_kindsPast.clear();
    for (int i = argc; i < NATIVE_ARGUMENT_FLOOR; ++i) g_kindsPast.push_back(args[i].kind & KIND_MASK);
    result = (double)argc;
}

// A builtin called with fewer arguments than it reads sees undefined past
// them, by whichever path it is called, never what lies beyond the caller's
// arguments. Each caller here holds four numbers and passes fewer.
TEST_F(VariableBuiltins, BuiltinsCalledShortSeeUndefinedPastTheirArguments) {
    // One builtin declares three arguments and the other leaves its count open, as filling must
    // not depend on the declared count.
    Code_Function_Add("test_kinds_past", RecordKindsPast, 3, 0);
    Code_Function_Add("test_kinds_past_any", RecordKindsPast, -1, 0);
    using Path = std::function<RValue(int index, int argc, RValue* args)>;
    const struct {
        const char* name;
        Path call;
    } paths[] = {
        {"by index",
         [](int index, int argc, RValue* args) {
             RValue result;
             result.kind = VALUE_UNDEFINED;
             Builtin_Call(index, result, nullptr, nullptr, argc, args);
             return result;
         }},
        {"compiled glue",
         [](int index, int argc, RValue* args) {
             // All four pointers are valid though argc is smaller. A route that copied too many
             // would put the numbers 2 to 4 in the record instead of undefined.
             RValue* pointers[] = {&args[0], &args[1], &args[2], &args[3]};
             RValue result;
             VM_CallBuiltin(nullptr, nullptr, &result, argc, index, pointers);
             return result;
         }},
        {"function value",
         [](int index, int argc, RValue* args) {
             RValue* pointers[] = {&args[0], &args[1], &args[2], &args[3]};
             RValue method;
             // Wraps the index in a function object first, so the call goes through the method
             // route rather than straight to the table.
             VM_NewBuiltinScriptRef(&method, index);
             RValue result;
             VM_CallMethod(nullptr, nullptr, &result, argc, &method, pointers);
             return result;
         }},
    };
    // With one argument passed, slots 1 to NATIVE_ARGUMENT_FLOOR - 1 are recorded, one fewer than
    // the floor; with none passed, the whole floor is.
    const std::vector<uint32_t> undefinedFromOne(NATIVE_ARGUMENT_FLOOR - 1, VALUE_UNDEFINED);
    const std::vector<uint32_t> undefinedFromZero(NATIVE_ARGUMENT_FLOOR, VALUE_UNDEFINED);
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        RValue args[4] = {RValue(1.0), RValue(2.0), RValue(3.0), RValue(4.0)};
        // Called with no arguments, variable_clone must see undefined as its first one. Reading
        // the caller's storage would answer 1.
        EXPECT_EQ(path.call(Code_Function_FindBuiltin("variable_clone"), 0, args).kind, VALUE_UNDEFINED);
        RValue count = path.call(Code_Function_FindBuiltin("test_kinds_past"), 1, args);
        EXPECT_EQ(RValue_ToReal(&count), 1);
        EXPECT_EQ(g_kindsPast, undefinedFromOne);
        path.call(Code_Function_FindBuiltin("test_kinds_past_any"), 0, args);
        EXPECT_EQ(g_kindsPast, undefinedFromZero);
        // What was passed stays the caller's, unchanged.
        EXPECT_EQ(args[0].kind, VALUE_NUMBER);
        EXPECT_EQ(args[0].val, 1.0);
    }
}

}  // namespace
