/*
 * Reads and writes script variables on instances and structs in a fake room, checking the stored
 * value, the return value and the text of any report. The fixture registers two builtin variables,
 * x in slot 0 and id in slot 1, and allocates a named slot hp before a test body runs. Targets
 * come as an object pointer, an object index, an instance id or a negative special code, and the
 * tests pin down which instances each one selects. A derived fixture adds a fresh global object,
 * whose members and flags are also saved to and loaded from a byte buffer held in memory.
 */
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/ibuffer.h"
#include "runtime/core/object.h"
#include "runtime/core/tests/raise_capture.h"
#include "runtime/core/value_buffer.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/object_services.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_global.h"
#include "script_world_fixture.h"

namespace {

// Index argument for the variable as a whole instead of one array element. It shows up as a plain
// number in some of the expected reports.
constexpr int kWhole = INT_MIN;

// x: the instance's own position field; id: read-only.
bool GetX(CInstance* self, int, RValue* result) {
    *result = (double)self->m_x;
    return true;
}
// Narrows the value to float, so tests that compare m_x exactly should write numbers a float can
// hold, such as 2 or 3.
bool SetX(CInstance* self, int, RValue* value) {
    self->m_x = (float)BuiltinVariable_ReadReal(value);
    return true;
}
// Registered without a setter, which is what makes slot 1 read-only.
bool GetId(CInstance* self, int, RValue* result) {
    *result = (double)self->m_id;
    return true;
}

// Values the property setter received. It outlives a single test, so a test clears it before the
// write it wants to observe.
std::vector<double> g_propertyWrites;
// The written value arrives as args[0]. It is only recorded here, so a member found on the object
// afterwards would mean the write had bypassed the setter.
RValue& PropertySetter(CInstance*, CInstance*, RValue& result, int, RValue** args) {
    g_propertyWrites.push_back(args[0]->val);
    return result;
}

// The world and the report capture are members, so they exist before SetUp and last until after
// TearDown; the variable tables and object services are handled by SetUp and TearDown instead.
class VariableAccess : public ::testing::Test {
protected:
    void SetUp() override {
        // Taken before ScriptObjects_InstallServices runs, so that TearDown puts back the services
        // that were there before the test.
        m_savedServices = g_QVObjectServices;
        Variable_BuiltIn_Clear();
        // The order of the two Add calls fixes the slot numbers the tests use as literals: x is 0
        // and id is 1.
        Variable_BuiltIn_Add("x", GetX, SetX, false);
        Variable_BuiltIn_Add("id", GetId, nullptr, false);
        // Equals the number of builtins added above and has to change along with them.
        g_BuiltinInstanceVarCount = 2;
        Code_Variable_Init(4, 8, 0);
        ScriptObjects_InstallServices();
        hp = Code_Variable_FindAllocSlot("hp");
        world.Object(0, "oPlayer");
        world.Object(1, "oEnemy");
        // oBoss is a child of oEnemy, so an instance of object 2 also counts as an instance of
        // object 1.
        world.Object(2, "oBoss", 1);
    }
    void TearDown() override {
        Code_Variable_Free();
        Variable_BuiltIn_Clear();
        g_QVObjectServices = m_savedServices;
    }

    // Looks at the object's own members only, not its prototype. A missing member gives -1, so a
    // test that uses this must not store -1 itself.
    static double Number(QVObjectBase* object, int slot) {
        RValue* member = Variable_FindOwnMember(object, slot);
        return member ? member->val : -1;
    }
    static bool HasOwn(QVObjectBase* object, int slot) { return Variable_FindOwnMember(object, slot) != nullptr; }
    static QVObjectBase* NewStruct() { return QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false); }
    // Wraps a pointer as a struct value by filling in the fields directly. Instances can be
    // wrapped too, because a CInstance converts to QVObjectBase; the report tests rely on that.
    static RValue Struct(QVObjectBase* object) {
        RValue value;
        value.kind = VALUE_STRUCT;
        value.pObj = object;
        return value;
    }

    // Declared ahead of raise, so it is constructed before the report capture and destroyed after
    // it.
    FakeWorld world;
    RaiseCaptureScope raise;
    int hp = -1;
    QVObjectServices m_savedServices;
};

TEST_F(VariableAccess, BuiltinSlotsReachGettersOfInstancesAndMembersOfStructs) {
    CInstance* player = world.Instance(100001, 0);
    player->m_x = 12;
    QVObjectBase* record = NewStruct();
    RValue seven(7.0);
    // Slot 0 is the builtin x, but a struct has no position field: the write makes an ordinary
    // member holding 7.
    ASSERT_TRUE(Variable_SetValueDirect(record, 0, kWhole, &seven));

    RValue result;
    ASSERT_TRUE(Variable_GetValueDirect(player, 0, kWhole, &result, false, false));
    EXPECT_EQ(result.val, 12.0);
    // The 12 came from m_x through GetX, and reading it left no stored member behind on the
    // instance.
    EXPECT_FALSE(HasOwn(player, 0));
    ASSERT_TRUE(Variable_GetValueDirect(record, 0, kWhole, &result, false, false));
    EXPECT_EQ(result.val, 7.0);

    RValue three(3.0);
    ASSERT_TRUE(Variable_SetValueDirect(player, 0, kWhole, &three));
    EXPECT_EQ(player->m_x, 3.0f);
}

TEST_F(VariableAccess, AReadOnlyBuiltinRefusesTheWriteAndStoresNothing) {
    CInstance* player = world.Instance(100001, 0);
    RValue five(5.0);
    // Starts as true so that a returned false would show; it stays true because the report leaves
    // the call before the assignment.
    bool answer = true;
    EXPECT_EQ(ReportedBy([&] { answer = Variable_SetValueDirect(player, 1, kWhole, &five); }),
              "unable to set built in variable id\n");
    EXPECT_TRUE(answer);  // the report unwound before the answer
    {
        // While reports are suppressed the call runs to its end, and the refusal is visible as a
        // false return value.
        ErrorSuppressScope quiet;
        EXPECT_FALSE(Variable_SetValueDirect(player, 1, kWhole, &five));
    }
    EXPECT_FALSE(HasOwn(player, 1));
    RValue result;
    ASSERT_TRUE(Variable_GetValueDirect(player, 1, kWhole, &result, false, false));
    EXPECT_EQ(result.val, 100001.0);
}

TEST_F(VariableAccess, MissingMembersFailToReadAndWriteModeMakesAnArrayOnTheObject) {
    QVObjectBase* prototype = NewStruct();
    QVObjectBase* object = NewStruct();
    object->SetPrototype(prototype);

    // Starts as a number so that the unset kind below proves a failed read overwrites the caller's
    // result.
    RValue result(1.0);
    EXPECT_FALSE(Variable_GetValueDirect(object, hp, kWhole, &result, false, false));
    EXPECT_EQ(result.kind, VALUE_UNSET);
    EXPECT_FALSE(HasOwn(object, hp));

    // With both trailing flags true and an index of 2, the missing member is created as an array.
    // It must land on the object itself and not on the prototype, where other objects would share
    // it.
    ASSERT_TRUE(Variable_GetValueDirect(object, hp, 2, &result, true, true));
    ASSERT_TRUE(HasOwn(object, hp));
    EXPECT_EQ(Variable_FindOwnMember(object, hp)->kind, VALUE_ARRAY);
    EXPECT_FALSE(HasOwn(prototype, hp));
    // The owner recorded for the array must not linger after the call.
    EXPECT_EQ(g_CurrentVarOwner, nullptr);
}

TEST_F(VariableAccess, InheritedMembersAreReadAndWritesLandOnTheObjectUnlessAPropertyTakesThem) {
    QVObjectBase* prototype = NewStruct();
    QVObjectBase* object = NewStruct();
    object->SetPrototype(prototype);
    RValue nine(9.0);
    ASSERT_TRUE(Variable_SetValueDirect(prototype, hp, kWhole, &nine));

    RValue result;
    ASSERT_TRUE(Variable_GetValueDirect(object, hp, kWhole, &result, false, false));
    EXPECT_EQ(result.val, 9.0);

    RValue four(4.0);
    ASSERT_TRUE(Variable_SetValueDirect(object, hp, kWhole, &four));
    // The new member shadows the inherited one: the object now holds 4 while the prototype keeps
    // 9.
    EXPECT_EQ(Number(object, hp), 4.0);
    EXPECT_EQ(Number(prototype, hp), 9.0);

    int speed = Code_Variable_FindAllocSlot("speed");
    // A property with only a setter, placed on the prototype. Writing 4 through the object must
    // call the setter with 4 and create no member on the object.
    RValue property = Struct(NativeProperty_Create(nullptr, nullptr, PropertySetter));
    *prototype->GetMemberRef(speed) = property;
    g_propertyWrites.clear();
    ASSERT_TRUE(Variable_SetValueDirect(object, speed, kWhole, &four));
    EXPECT_EQ(g_propertyWrites, std::vector<double>{4.0});
    EXPECT_FALSE(HasOwn(object, speed));
}

TEST_F(VariableAccess, ReadsByTargetCode) {
    // First in the room and object lists but deactivated and without hp. The 1.0 expected for
    // TARGET_ALL and for object 0 therefore proves that the read skips it and goes on to 100002.
    world.Instance(100001, 0, INSTANCE_DEACTIVATED);
    CInstance* player = world.Instance(100002, 0);
    CInstance* enemy = world.Instance(100003, 1);
    // On no list and deactivated, so only its id leads to it, and the read by id is still expected
    // to give 3.
    CInstance* hidden = world.Loose(100009, 1, INSTANCE_DEACTIVATED);
    world.Loose(100010, 1, INSTANCE_DESTROYED);
    for (auto [instance, value] : {std::pair{player, 1.0}, {enemy, 2.0}, {hidden, 3.0}}) {
        RValue v(value);
        Variable_SetValueDirect(instance, hp, kWhole, &v);
    }
    // Three rows succeed without touching the result: 100010 is destroyed, 100077 is unknown and
    // object 5 has no instances. TARGET_NOONE differs, as it sets the result to undefined.
    struct Row {
        int target;
        bool ok;
        double value;  // -1: untouched (the caller's 42), -4: undefined
    } rows[] = {
        {TARGET_ALL, true, 1.0}, {0, true, 1.0},        {1, true, 2.0},      {100003, true, 2.0},
        {100009, true, 3.0},     {100010, true, -1},    {100077, true, -1},  {TARGET_NOONE, true, -4},
        {5, true, -1},
    };
    for (const Row& row : rows) {
        RValue result(42.0);
        EXPECT_EQ(Variable_GetValueById(row.target, hp, kWhole, &result, false, false), row.ok) << row.target;
        // Tested before the general case because -4 is negative too and would otherwise be taken
        // for an untouched result.
        if (row.value == -4)
            EXPECT_EQ(result.kind, VALUE_UNDEFINED) << row.target;
        else
            EXPECT_EQ(result.val, row.value < 0 ? 42.0 : row.value) << row.target;
    }
}

TEST_F(VariableAccess, TryReadsSetTheNotFoundFlagWhereReadsSucceedQuietly) {
    world.Instance(100001, 1, INSTANCE_DEACTIVATED);
    RValue result(42.0);
    // The same lookup through both forms: the plain read returns true and leaves 42 in place,
    // while the Try read returns false and raises the flag. A caller that needs to know whether an
    // instance was found must use the Try form.
    EXPECT_TRUE(Variable_GetValueByObject(1, hp, kWhole, &result, false, false));
    EXPECT_EQ(result.val, 42.0);
    EXPECT_FALSE(Variable_TryGetValueByObject(1, hp, kWhole, &result, false, false));
    EXPECT_TRUE(g_VariableInstanceNotFound);
    EXPECT_FALSE(Variable_TryGetValueById(TARGET_GLOBAL, hp, kWhole, &result, false, false));
    EXPECT_TRUE(g_VariableInstanceNotFound);

    // The deactivated instance answers by its id.
    RValue five(5.0);
    Variable_SetValueById(100001, hp, kWhole, &five);
    EXPECT_TRUE(Variable_TryGetValueById(100001, hp, kWhole, &result, false, false));
    // The flag was still true from the failed reads above, so a successful read has to clear it.
    EXPECT_FALSE(g_VariableInstanceNotFound);
    EXPECT_EQ(result.val, 5.0);
}

TEST_F(VariableAccess, ReadsByObjectFindChangedInstancesOfDescendants) {
    // Belongs to object 2 and is on no instance list, only among the changed ones. A read of
    // object 1 finds it by following the parent chain from 2 to 1; object 0 is not on that chain,
    // so the last read fails.
    CInstance* boss = world.Loose(100005, 2);
    world.changed.push_back(boss);
    RValue seven(7.0);
    Variable_SetValueDirect(boss, hp, kWhole, &seven);
    RValue result;
    ASSERT_TRUE(Variable_TryGetValueByObject(1, hp, kWhole, &result, false, false));
    EXPECT_EQ(result.val, 7.0);
    EXPECT_FALSE(Variable_TryGetValueByObject(0, hp, kWhole, &result, false, false));
}

TEST_F(VariableAccess, FailedReadsReportTheMostSpecificCause) {
    CInstance* player = world.Instance(100001, 0);
    RValue row;
    RValue_SetString(&row, "a");
    Variable_MakeEmptyArray(player->GetMemberRef(hp), player);
    // Setting element 1 of an empty array makes its length 2, the number shown in brackets by the
    // out-of-range reports below.
    RValue_SetArrayElement(player->GetMemberRef(hp), &row, player, 1);
    int missing = Code_Variable_FindAllocSlot("missing");

    EXPECT_EQ(ReportedBy([&] {
                  RValue result;
                  Variable_GetValueById(100001, hp, 5, &result, false, false);
              }),
              "Variable Index [5] out of range [2] - 100001." + std::to_string(hp) + "(" + std::to_string(hp) +
                  ",5)");
    // This slot was never written, so there is no array to measure and the report falls back to
    // the target, the slot and the index.
    EXPECT_EQ(ReportedBy([&] {
                  RValue result;
                  Variable_GetValueById(100001, missing, kWhole, &result, false, false);
              }),
              "Variable Get 100001 (" + std::to_string(missing) + ", " + std::to_string(INT_MIN) + ")");
    EXPECT_EQ(ReportedBy([&] {
                  RValue result;
                  Variable_GetValueById(TARGET_OTHER, hp, kWhole, &result, false, false);
              }),
              "Variable Get -2 (" + std::to_string(hp) + ", " + std::to_string(INT_MIN) + ")");

    // The same failures through a struct value: the range report now starts with 0 where the read
    // by id showed 100001, and the missing variable is reported by name with the object's address.
    RValue target = Struct(player);
    EXPECT_EQ(ReportedBy([&] {
                  RValue result;
                  Variable_GetValue(&target, hp, 7, &result, false, false);
              }),
              "Variable Index [7] out of range [2] - 0." + std::to_string(hp) + "(" + std::to_string(hp) + ",7)");
    char expected[128];
    // The address differs from run to run, so the expected text is formatted from the live
    // pointer.
    std::snprintf(expected, sizeof expected, "Unable to get variable missing from object %p\n", (void*)player);
    EXPECT_EQ(ReportedBy([&] {
                  RValue result;
                  Variable_GetValue(&target, missing, kWhole, &result, false, false);
              }),
              expected);

    // Through the self/other read, the not-found cause names the object.
    RValue code(1.0);
    EXPECT_EQ(ReportedBy([&] {
                  RValue result;
                  Variable_GetValueSelfOther(&code, hp, kWhole, &result, player, player);
              }),
              "Unable to find any instance for object index '1' name 'oEnemy'");
    RValue self(-1.0);
    RValue result;
    // Target -1 selects the self argument, and a null other does no harm here. Index 1 gives back
    // the string stored above.
    EXPECT_TRUE(Variable_GetValueSelfOther(&self, hp, 1, &result, player, nullptr));
    EXPECT_STREQ(result.CStrOrNull(), "a");
}

TEST_F(VariableAccess, SelfOrOtherThatIsAStructIsReadDirectly) {
    // A struct can stand where an instance pointer is expected. It has none of the instance's own
    // fields, so the read must go straight to its members.
    QVObjectBase* global = NewStruct();
    RValue eight(8.0);
    Variable_SetValueDirect(global, hp, kWhole, &eight);
    RValue self(-1.0);
    RValue result;
    ASSERT_TRUE(
        Variable_GetValueSelfOther(&self, hp, kWhole, &result, reinterpret_cast<CInstance*>(global), nullptr));
    EXPECT_EQ(result.val, 8.0);
}

TEST_F(VariableAccess, WritesByTargetReachEveryEligibleInstance) {
    CInstance* a = world.Instance(100001, 0);
    CInstance* b = world.Instance(100002, 0);
    CInstance* off = world.Instance(100003, 0, INSTANCE_DEACTIVATED);
    // These two are on no instance list: one is reachable only through the changed objects, the
    // other only through the activation changes. That separates the two kinds of write below.
    CInstance* changedBoss = world.Loose(100004, 2);
    CInstance* activatedBoss = world.Loose(100005, 2);
    world.changed.push_back(changedBoss);
    world.activation.push_back(activatedBoss);

    RValue one(1.0);
    // The value -3 is TARGET_ALL. The write reaches both active instances of object 0 and skips
    // the deactivated one.
    RValue all(-3.0);
    ASSERT_TRUE(Variable_SetValue(&all, hp, kWhole, &one));
    EXPECT_EQ(Number(a, hp), 1.0);
    EXPECT_EQ(Number(b, hp), 1.0);
    EXPECT_FALSE(HasOwn(off, hp));

    RValue two(2.0);
    ASSERT_TRUE(Variable_SetValueById(1, hp, kWhole, &two));
    EXPECT_EQ(Number(changedBoss, hp), 2.0);
    // The unchecked write looks at changed objects but not at activation changes; the checked
    // write that follows reaches both, so both bosses end up with 3.
    EXPECT_FALSE(HasOwn(activatedBoss, hp));
    RValue three(3.0);
    ASSERT_TRUE(Variable_SetValueByIdChecked(1, hp, kWhole, &three));
    EXPECT_EQ(Number(changedBoss, hp), 3.0);
    EXPECT_EQ(Number(activatedBoss, hp), 3.0);

    // The unchecked write skips setters: builtin slots become members.
    ASSERT_TRUE(Variable_SetValueById(100001, 0, kWhole, &three));
    EXPECT_EQ(Number(a, 0), 3.0);
    // Slot 0 now holds 3 as a stored member while the real position is still 0. The checked write
    // goes through SetX and moves m_x to 2.
    EXPECT_EQ(a->m_x, 0.0f);
    RValue id(100001.0);
    ASSERT_TRUE(Variable_SetValueChecked(&id, 0, kWhole, &two));
    EXPECT_EQ(a->m_x, 2.0f);

    world.room = false;
    RValue nine(9.0);
    // Without a room, a write to all returns true but changes nothing: hp is still 1 and not 9. A
    // true result is therefore no proof that a value was stored.
    EXPECT_TRUE(Variable_SetValue(&all, hp, kWhole, &nine));
    EXPECT_EQ(Number(a, hp), 1.0);
    EXPECT_FALSE(Variable_SetValueById(TARGET_NOONE, hp, kWhole, &nine));
    RValue text;
    RValue_SetString(&text, "x");
    // A string is not a usable target, and the checked write turns it down by returning false.
    EXPECT_FALSE(Variable_SetValueChecked(&text, hp, kWhole, &nine));
}

TEST_F(VariableAccess, CheckedWritesReportTargetsThatSelectNothing) {
    world.Instance(100001, 0, INSTANCE_DEACTIVATED);
    world.Loose(100002, 0, INSTANCE_DESTROYED);
    // An object index gets its name in the report, or (null) for an unknown object such as 7,
    // while TARGET_ALL and instance ids get none. The destroyed 100002 is still found in the
    // instance table, so it stays silent, as does TARGET_SELF.
    struct Row {
        int target;
        const char* message;
    } rows[] = {
        {0, "Unable to find any instance for object index '0' name 'oPlayer'"},
        {7, "Unable to find any instance for object index '7' name '(null)'"},
        {TARGET_ALL, "Unable to find any instance for object index '-3'"},
        {100050, "Unable to find any instance for object index '100050'"},
        {100002, ""},
        {TARGET_SELF, ""},
    };
    RValue one(1.0);
    for (const Row& row : rows)
        EXPECT_EQ(ReportedBy([&] { Variable_SetValueByIdChecked(row.target, hp, kWhole, &one); }), row.message)
            << row.target;
    world.room = false;
    // Without a room the failure is given only by the return value, with no report. The inner
    // check runs inside the captured call, so both are verified together.
    EXPECT_EQ(ReportedBy([&] { EXPECT_FALSE(Variable_SetValueByIdChecked(TARGET_ALL, hp, kWhole, &one)); }), "");
}

TEST_F(VariableAccess, ManagedObjectsRefuseWritesWhileLocked) {
    CInstance* managed = world.Instance(100001, 0);
    CInstance* plain = world.Instance(100002, 1);
    // Only object 0 is managed; the instance of object 1 serves as the contrast.
    world.managedObjects = {0};
    g_ManagedWriteCheck.check = true;
    // A depth above zero means locked. The reason text is appended to the report after the names
    // of the variable and the object.
    g_ManagedWriteCheck.lockDepth = 1;
    g_ManagedWriteCheck.reason = "Managed object can't be changed during the draw event";
    RValue one(1.0);
    EXPECT_EQ(ReportedBy([&] { Variable_SetValueDirect(managed, hp, kWhole, &one); }),
              "Writing to variable 'hp' in managed object 'oPlayer' which is read-only. Managed object can't be "
              "changed during the draw event");
    EXPECT_FALSE(HasOwn(managed, hp));

    g_ManagedWriteCheck.lockDepth = 0;
    RValue reference;
    reference.kind = VALUE_REF;
    // An instance reference packs its type into the upper 32 bits and the instance id into the
    // lower 32, here 100002.
    reference.v64 = ((int64_t)REFTYPE_INSTANCE << 32) | 100002;
    // Unlocking is not enough: a managed object must not hold a reference to an instance of an
    // unmanaged one, whatever the lock depth.
    EXPECT_EQ(ReportedBy([&] { Variable_SetValueDirect(managed, hp, kWhole, &reference); }),
              "Writing reference to unmanaged object 'oEnemy' to variable 'hp' in managed object 'oPlayer'.");
    {
        ErrorSuppressScope quiet;
        // With reports suppressed, this refusal returns true, unlike the read-only builtin above.
        // Only the missing member shows that nothing was stored.
        EXPECT_TRUE(Variable_SetValueDirect(managed, hp, kWhole, &reference));
    }
    EXPECT_FALSE(HasOwn(managed, hp));
    // The rule works in one direction: the unmanaged instance may hold the reference, and the
    // managed one accepts a plain number once unlocked.
    ASSERT_TRUE(Variable_SetValueDirect(plain, hp, kWhole, &reference));
    ASSERT_TRUE(Variable_SetValueDirect(managed, hp, kWhole, &one));
    EXPECT_EQ(Number(managed, hp), 1.0);
}

TEST_F(VariableAccess, ResolvingATargetPrefersThisStepsChanges) {
    CInstance* first = world.Instance(100001, 1);
    CInstance* changed = world.Loose(100002, 2);
    CInstance* activated = world.Loose(100003, 1);
    // Object 1 resolves to three different instances in turn: the listed one at first, then the
    // changed one, and finally the one from the activation changes, which wins over both.
    EXPECT_EQ(Variable_ResolveTarget(1), first);
    world.changed.push_back(changed);
    EXPECT_EQ(Variable_ResolveTarget(1), changed);
    world.activation.push_back(activated);
    EXPECT_EQ(Variable_ResolveTarget(1), activated);
    CInstance* off = world.Loose(100004, 0, INSTANCE_DEACTIVATED);
    // An id finds a deactivated instance that is on no list. By object index the same instance is
    // not found, hence the report for object 0 below.
    EXPECT_EQ(Variable_ResolveTarget(100004), off);
    EXPECT_EQ(ReportedBy([] { Variable_ResolveTarget(0); }),
              "Unable to find any instance for object index '0' name 'oPlayer'");
    EXPECT_EQ(ReportedBy([] { Variable_ResolveTarget(-1); }),
              "Unable to find any instance for object index '-1' name '(null)'");
    // Lasts to the end of the test, so the unknown id gives a null pointer instead of a report.
    ErrorSuppressScope quiet;
    EXPECT_EQ(Variable_ResolveTarget(100099), nullptr);
}

TEST_F(VariableAccess, TargetNamesForMessages) {
    CInstance* player = world.Instance(100001, 0);
    QVObjectBase* script = NewStruct();
    // The text in front of the script's own name is dropped, leaving nemico. The numbered name of
    // an anonymous struct is shortened to the word struct.
    script->m_className = "kxl_Script_nemico";
    QVObjectBase* anonymous = NewStruct();
    anonymous->m_className = "___struct___12";
    QVObjectBase* nameless = NewStruct();
    nameless->m_className = nullptr;
    auto* function = new CScriptRef(0, VALUE_UNSET);
    // With a null self the name is found through an instance: 0 gives oPlayer because 100001
    // exists, but object 1 has no instance here and gets the unknown name although it is
    // registered as oEnemy.
    struct Row {
        CInstance* self;
        int target;
        const char* name;
    } rows[] = {
        {player, TARGET_SELF, "oPlayer"},
        {reinterpret_cast<CInstance*>(script), TARGET_SELF, "nemico"},
        {reinterpret_cast<CInstance*>(anonymous), TARGET_SELF, "struct"},
        {reinterpret_cast<CInstance*>(function), TARGET_SELF, "function"},
        {nullptr, 0, "oPlayer"},
        {nullptr, 100001, "oPlayer"},
        {nullptr, 1, "<unknown_object>"},
        {reinterpret_cast<CInstance*>(nameless), TARGET_SELF, "<unknown_object>"},
    };
    for (const Row& row : rows) {
        // Reset for each row, since a row with an unknown name leaves the flag set and would spoil
        // the next one.
        g_VariableInstanceNotFound = false;
        EXPECT_STREQ(Variable_GetTargetName(row.self, nullptr, row.target, hp), row.name) << row.name;
        EXPECT_EQ(g_VariableInstanceNotFound, std::strcmp(row.name, "<unknown_object>") == 0) << row.name;
    }
}

// A growing byte buffer for saved games; reads fail past the end.
class Bytes : public IBuffer {
public:
    std::vector<uint8_t> data;
    // Moved by reads only; writes append to the end. A buffer that was just filled can thus be
    // read from its start without rewinding.
    size_t position = 0;

    // Doubles and 64-bit integers take 8 bytes, and other types are stored as a 4-byte integer
    // whatever their nominal width. Read has to branch in the same way or the following items
    // would be out of step.
    int Write(int type, const RValue* value) override {
        if (type == BUFFER_F64) {
            double real = RValue_ToReal(value);
            return Put(&real, sizeof real);
        }
        if (type == BUFFER_U64) {
            int64_t wide = RValue_ToInt64(value);
            return Put(&wide, sizeof wide);
        }
        int32_t item = (int32_t)RValue_ToInt64(value);
        return Put(&item, sizeof item);
    }
    int Read(int type, RValue* value) override {
        if (type == BUFFER_F64) {
            double real;
            if (!Get(&real, sizeof real)) return -1;
            *value = real;
            return 0;
        }
        if (type == BUFFER_U64) {
            int64_t wide;
            if (!Get(&wide, sizeof wide)) return -1;
            *value = wide;
            return 0;
        }
        // Matches the 4-byte fallback in Write and hands the number back as a double.
        int32_t item;
        if (!Get(&item, sizeof item)) return -1;
        *value = (double)item;
        return 0;
    }
    void WriteString(const char* text) override { Put(text, std::strlen(text) + 1); }
    // Strings can be written but not read back, so a buffer meant for loading must not contain
    // any.
    char* ReadString() override { return nullptr; }
    // The subtraction cannot wrap as long as position stays within the data, which Get ensures by
    // checking before it advances.
    int64_t Remaining() const override { return (int64_t)(data.size() - position); }

private:
    int Put(const void* bytes, size_t size) {
        data.insert(data.end(), (const uint8_t*)bytes, (const uint8_t*)bytes + size);
        return 0;
    }
    // Copies the whole item or nothing. On failure the position stays where it was, and Read turns
    // the false into -1.
    bool Get(void* bytes, size_t size) {
        if (position + size > data.size()) return false;
        std::memcpy(bytes, &data[position], size);
        position += size;
        return true;
    }
};

// Gives each test its own global object on top of the base fixture, so that globals from one test
// are not seen by the next.
class GlobalVariables : public VariableAccess {
protected:
    void SetUp() override {
        VariableAccess::SetUp();
        m_savedGlobal = g_GlobalObject;
        g_GlobalObject = QVObjectBase::Allocate(4, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        // Runs once the new global object is in place; the tests then expect a table of 10000
        // flags.
        Variable_Global_Init();
    }
    void TearDown() override {
        g_GlobalObject = m_savedGlobal;
        // Drops the functions a test registered, such as abs.
        Code_Function_Free();
        VariableAccess::TearDown();
    }
    QVObjectBase* m_savedGlobal = nullptr;
};

// Only its address matters: the test compares it with the stored routine and does not call it.
void Routine(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = 1.0;
}

TEST_F(GlobalVariables, WritesMarkNewMembersAndReadsFindThem) {
    RValue five(5.0);
    // Cleared so that the flags value 7 found on the new member must come from the write and not
    // from the value passed in.
    five.flags = 0;
    ASSERT_TRUE(Variable_Global_SetVar(hp, kWhole, &five));
    EXPECT_EQ(Variable_FindOwnMember(g_GlobalObject, hp)->flags, 7u);
    // Changed by hand to show that writing to an existing member replaces its value but keeps its
    // flags at 1.
    Variable_FindOwnMember(g_GlobalObject, hp)->flags = 1;
    RValue six(6.0);
    ASSERT_TRUE(Variable_Global_SetVar(hp, kWhole, &six));
    EXPECT_EQ(Variable_FindOwnMember(g_GlobalObject, hp)->flags, 1u);

    RValue result;
    ASSERT_TRUE(Variable_Global_GetVar(hp, kWhole, &result, false, false));
    EXPECT_EQ(result.val, 6.0);
    EXPECT_EQ(g_CurrentVarOwner, nullptr);
    // Target -5 leads the general read to the global object, giving the same 6 as the direct read.
    RValue global(-5.0);
    ASSERT_TRUE(Variable_GetValue(&global, hp, kWhole, &result, false, false));
    EXPECT_EQ(result.val, 6.0);

    // With a slot count of 0 the read fails even though the member was stored just before. The
    // count is then put back.
    g_GlobalObject->m_slotCount = 0;
    EXPECT_FALSE(Variable_Global_GetVar(hp, kWhole, &result, false, false));
    g_GlobalObject->m_slotCount = 4;
}

TEST_F(GlobalVariables, AnUnsetGlobalNamedLikeABuiltinIsThatFunction) {
    Code_Function_Add("abs", Routine, 1, 0);
    // The slot is allocated but no value is written to it, so the read falls back to the
    // registered function of that name and returns it as a method.
    int abs = Code_Variable_FindAllocSlot("abs");
    RValue result;
    ASSERT_TRUE(Variable_Global_GetVar(abs, kWhole, &result, false, false));
    ASSERT_EQ(result.kind, VALUE_STRUCT);
    ASSERT_TRUE(QVObjectBase::IsMethod(result.pObj));
    EXPECT_EQ(static_cast<CScriptRef*>(result.pObj)->m_builtin, Routine);
    EXPECT_STREQ(static_cast<CScriptRef*>(result.pObj)->m_name, "abs");
}

TEST_F(GlobalVariables, FlagTableReadsZeroOutsideAndSurvivesASavedGame) {
    EXPECT_EQ(g_GlobalSlotFlagCount, 10000);
    EXPECT_EQ(Variable_Global_IsDeclared(100000), 0);
    // The table covers slots 100000 to 109999, so 99999 is one below it and 110000 one past it.
    // Both read as 0. Entry 3 belongs to slot 100003.
    EXPECT_EQ(Variable_Global_IsDeclared(99999), 0);
    EXPECT_EQ(Variable_Global_IsDeclared(110000), 0);
    g_GlobalSlotFlags[3] = 1;
    EXPECT_EQ(Variable_Global_IsDeclared(100003), 1);

    RValue five(5.0);
    Variable_Global_SetVar(100001, kWhole, &five);
    Bytes saved;
    Variable_Global_Save(&saved);

    // Both the value and the flag are changed after saving, so finding 5 and 1 again proves that
    // the load restored them.
    RValue other(8.0);
    Variable_Global_SetVar(100001, kWhole, &other);
    g_GlobalSlotFlags[3] = 0;
    ASSERT_TRUE(Variable_Global_Load(&saved));
    EXPECT_EQ(Variable_FindOwnMember(g_GlobalObject, 100001)->val, 5.0);
    EXPECT_EQ(Variable_Global_IsDeclared(100003), 1);
    EXPECT_EQ(g_GlobalSlotFlagCount, 10000);
}

TEST_F(GlobalVariables, LoadingADifferentShapeChangesNothing) {
    RValue five(5.0);
    Variable_Global_SetVar(100001, kWhole, &five);
    Bytes saved;
    Variable_Global_Save(&saved);
    // Differs from the saved 5, so that any partial restore by one of the refused loads would show
    // in the final check.
    RValue other(8.0);
    Variable_Global_SetVar(100001, kWhole, &other);

    // The save was made with 4 slots. A count of 3 makes the shapes disagree, and the load must
    // stop before it restores anything.
    g_GlobalObject->m_slotCount = 3;
    saved.position = 0;
    EXPECT_EQ(ReportedBy([&] { Variable_Global_Load(&saved); }), "Save game format has changed");
    g_GlobalObject->m_slotCount = 4;

    // Cut inside the flags: refused before anything is restored.
    Bytes cut;
    cut.data.assign(saved.data.begin(), saved.data.end() - 8);
    EXPECT_NE(ReportedBy([&] { Variable_Global_Load(&cut); }), "");
    // A flag count larger than the data left.
    Bytes huge;
    RValue count(4.0);
    // Built by hand in the order the load expects: a matching slot count of 4, four unset values,
    // then the flag count.
    huge.Write(BUFFER_S32, &count);
    RValue unset;
    for (int i = 0; i < 4; ++i) RValue_WriteBuffer(&unset, &huge);
    // One billion still fits the 32-bit field, but no flag bytes follow it, so the count has to be
    // checked against the data left before it is used.
    RValue many(1e9);
    huge.Write(BUFFER_S32, &many);
    EXPECT_NE(ReportedBy([&] { Variable_Global_Load(&huge); }), "");
    // After all three refusals the member still holds 8 and the flag table still has its 10000
    // entries.
    EXPECT_EQ(Variable_FindOwnMember(g_GlobalObject, 100001)->val, 8.0);
    EXPECT_EQ(g_GlobalSlotFlagCount, 10000);
}

}  // namespace
