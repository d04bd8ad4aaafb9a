/*
 * Checks the table of builtin variables: slot ids, the read-only rule, refused access, capacity,
 * repeated names and the binding of getters and setters to rows. Variable_BuiltIn_Init fills the
 * table in a fixed order and Variable_BuiltIn_Clear empties it, while bindings are kept apart and
 * applied again by the next Init until they are forgotten. Table, bindings and message box are
 * shared by the whole process, so tests that change them clear or restore them before they end.
 */
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_variable.h"

namespace {

// Tests using this fixture see the table as Init builds it; the plain TEST cases further down
// manage it themselves.
class BuiltinVariables : public ::testing::Test {
protected:
    void SetUp() override { Variable_BuiltIn_Init(); }
    void TearDown() override { Variable_BuiltIn_Clear(); }
};

TEST_F(BuiltinVariables, StartUpOrderFixesTheSlotIds) {
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("y"), 1);
    EXPECT_EQ(Variable_BuiltIn_Find("drawn_by_sequence"), 89);
    // Instance variables fill slots 0 to 89, so their count is also the id of the first variable
    // after them, argument_relative.
    EXPECT_EQ(g_BuiltinInstanceVarCount, 90);
    EXPECT_EQ(Variable_BuiltIn_Find("argument_relative"), 90);
    EXPECT_EQ(Variable_BuiltIn_Find("argument0"), 92);
    // The numbered arguments lie next to each other: 92 + 15 = 107.
    EXPECT_EQ(Variable_BuiltIn_Find("argument15"), 107);
    EXPECT_EQ(Variable_BuiltIn_Find("audio_bus_main"), 208);
    EXPECT_EQ(Variable_BuiltIn_Find("wallpaper_config"), Variable_BuiltIn_Count() - 1);
    EXPECT_EQ(Variable_BuiltIn_Find("nessuna"), -1);
    EXPECT_EQ(Variable_BuiltIn_Find(nullptr), -1);
    // The two spellings are separate rows, not one row with two names.
    EXPECT_NE(Variable_BuiltIn_Find("background_colour"), Variable_BuiltIn_Find("background_color"));
    EXPECT_STREQ(Variable_BuiltIn_GetName(0), "x");
}

TEST_F(BuiltinVariables, NamesOutsideTheTableAreUnknown) {
    // The count is the first index past the last row, and -1 is what Find gives for an unknown
    // name, so the result of a failed lookup can go straight into GetName.
    for (int index : {-1, Variable_BuiltIn_Count(), 9999, 100000})
        EXPECT_STREQ(Variable_BuiltIn_GetName(index), "<unknown built-in variable>") << index;
}

TEST_F(BuiltinVariables, SetterPresenceIsTheReadOnlyRule) {
    struct Row {
        const char* name;
        bool canSet;
    } rows[] = {
        {"x", true},          {"id", false},         {"object_index", false}, {"alarm", true},
        {"bbox_left", false}, {"image_index", true}, {"argument", true},      {"argument_count", false},
        {"score", true},      {"room_first", false}, {"view_current", false}, {"keyboard_string", true},
        {"os_type", false},   {"undefined", false},  {"background_colour", true},
    };
    for (const Row& row : rows) {
        const RVariable* entry = Variable_BuiltIn_Entry(Variable_BuiltIn_Find(row.name));
        // Stops the test here on a name that is not in the table, before the entry is read through
        // a null pointer.
        ASSERT_NE(entry, nullptr) << row.name;
        // The flag and the setter pointer must agree, so that code testing either one reaches the
        // same answer about a variable.
        EXPECT_EQ(entry->canSet != 0, row.canSet) << row.name;
        EXPECT_EQ(entry->setter != nullptr, row.canSet) << row.name;
    }
}

TEST_F(BuiltinVariables, GetAndSetRefuseWhatTheyCannotCall) {
    // Starts as a number, so finding it unset afterwards shows that a refused read clears the
    // result and does not leave the old value.
    RValue result(5.0);
    EXPECT_FALSE(Variable_BuiltIn_Get(nullptr, 10000, INT32_MIN, &result));
    EXPECT_EQ(result.kind, VALUE_UNSET);
    EXPECT_FALSE(Variable_BuiltIn_Get(nullptr, -1, INT32_MIN, &result));
    EXPECT_FALSE(Variable_BuiltIn_Get(nullptr, 9999, INT32_MIN, &result));
    RValue value(1.0);
    EXPECT_FALSE(Variable_BuiltIn_Set(nullptr, 10000, INT32_MIN, &value));
    // The row for id exists but has no setter, so this write is refused by the read-only rule and
    // not by the range.
    EXPECT_FALSE(Variable_BuiltIn_Set(nullptr, Variable_BuiltIn_Find("id"), INT32_MIN, &value));
    EXPECT_FALSE(Variable_BuiltIn_Set(nullptr, 9999, INT32_MIN, &value));
}

TEST_F(BuiltinVariables, AStructStandingForAnInstanceHasNoInstanceVariables) {
    // A room's creation code runs with a struct as its self.
    QVObjectBase* self = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    // The pointer has the type of an instance but leads to a plain struct, so the object's kind
    // must be checked before instance data is touched.
    auto* asInstance = reinterpret_cast<CInstance*>(self);
    RValue result(5.0), value(7.0);
    EXPECT_FALSE(Variable_BuiltIn_Get(asInstance, Variable_BuiltIn_Find("x"), INT32_MIN, &result));
    EXPECT_EQ(result.kind, VALUE_UNSET);
    EXPECT_FALSE(Variable_BuiltIn_Set(asInstance, Variable_BuiltIn_Find("x"), INT32_MIN, &value));
    // A global variable still reads with it.
    EXPECT_TRUE(Variable_BuiltIn_Get(asInstance, Variable_BuiltIn_Find("NaN"), INT32_MIN, &result));
    delete self;
}

TEST_F(BuiltinVariables, ConstantsReadTheirValues) {
    RValue value;
    ASSERT_TRUE(Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find("NaN"), INT32_MIN, &value));
    EXPECT_EQ(value.kind, VALUE_NUMBER);
    // Compared by bits, since NaN is not equal even to itself. This pattern is the positive quiet
    // NaN.
    EXPECT_EQ((uint64_t)value.v64, 0x7FF8000000000000ull);
    ASSERT_TRUE(Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find("infinity"), INT32_MIN, &value));
    EXPECT_TRUE(std::isinf(value.val) && value.val > 0);
    ASSERT_TRUE(Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find("undefined"), INT32_MIN, &value));
    EXPECT_EQ(value.kind, VALUE_UNDEFINED);
    ASSERT_TRUE(Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find("pointer_invalid"), INT32_MIN, &value));
    EXPECT_EQ(value.kind, VALUE_PTR);
    // All 64 bits set, which keeps the invalid pointer distinct from the null one read next.
    EXPECT_EQ(value.v64, -1);
    ASSERT_TRUE(Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find("pointer_null"), INT32_MIN, &value));
    EXPECT_EQ(value.kind, VALUE_PTR);
    EXPECT_EQ(value.ptr, nullptr);
    ASSERT_TRUE(Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find("os_type"), INT32_MIN, &value));
    EXPECT_EQ(value.val, 0.0);
}

// Filled by the message box callbacks installed below; each test clears it before it counts
// messages.
std::vector<std::string> g_shown;

TEST(BuiltinVariableRegistry, RegistrationBeyondTheCapacityIsDroppedWithAMessage) {
    Variable_BuiltIn_Clear();
    // Kept so that the test can hand the message box back when it is done.
    BuiltinVariableMessageFn previous =
        Variable_BuiltIn_SetMessageBox([](const char* text) { g_shown.push_back(text); });
    g_shown.clear();
    // Each name is a temporary that dies with its call, so finding v499 later works only if the
    // table keeps its own copy. The function registry differs here: it stores the caller's
    // pointer.
    for (int i = 0; i < BUILTIN_VARIABLE_CAPACITY; ++i)
        Variable_BuiltIn_Add(("v" + std::to_string(i)).c_str(), nullptr, nullptr, false);
    EXPECT_TRUE(g_shown.empty());
    // One more than fits: the count stays at the capacity, the name cannot be found and exactly
    // one message is shown.
    Variable_BuiltIn_Add("overflow", nullptr, nullptr, false);
    EXPECT_EQ(Variable_BuiltIn_Count(), BUILTIN_VARIABLE_CAPACITY);
    EXPECT_EQ(Variable_BuiltIn_Find("overflow"), -1);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0], "INTERNAL ERROR: Adding too many variables");
    EXPECT_EQ(Variable_BuiltIn_Find("v499"), 499);
    Variable_BuiltIn_SetMessageBox(previous);
    Variable_BuiltIn_Clear();
}

TEST(BuiltinVariableRegistry, ALaterRegistrationOfANameWinsAndClearStartsAgain) {
    Variable_BuiltIn_Clear();
    Variable_BuiltIn_Add("a", nullptr, nullptr, false);
    Variable_BuiltIn_Add("b", nullptr, nullptr, false);
    Variable_BuiltIn_Add("a", nullptr, nullptr, false);
    // The newest row wins the lookup, while row 0 keeps its name and can still be reached by
    // index. Builtin functions work the other way round, with the first entry of a repeated name
    // found.
    EXPECT_EQ(Variable_BuiltIn_Find("a"), 2);
    EXPECT_STREQ(Variable_BuiltIn_GetName(0), "a");
    Variable_BuiltIn_Clear();
    EXPECT_EQ(Variable_BuiltIn_Count(), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("a"), -1);
    Variable_BuiltIn_Init();
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
    Variable_BuiltIn_Clear();
}

// A row another area owns reads undefined and drops writes until that area
// binds it; a binding keeps the row's place, reaches a table built already,
// outlives a new start-up and is refused when it does not fit the row.
namespace binding {

// Starts at 7 and is later set to 5, so a read through the getter and a write through the setter
// leave different values.
double g_room = 7;
bool GV_TestRoom(CInstance*, int, RValue* result) {
    *result = g_room;
    return true;
}
// Takes the number straight from val without converting, so it must be given a numeric value.
bool SV_TestRoom(CInstance*, int, RValue* value) {
    g_room = value->val;
    return true;
}

}  // namespace binding

TEST(BuiltinVariableBinding, OwnersBindTheirRowsInPlace) {
    // Bindings survive Init, so they are dropped first and the table is then built without them.
    Variable_BuiltIn_ForgetBindings();
    Variable_BuiltIn_Init();
    const int index = Variable_BuiltIn_Find("room_width");
    const int waiting = Variable_BuiltIn_WaitingCount();
    RValue read;
    // A row still waiting for its owner returns true with an undefined value, and true for a
    // dropped write as well. False is kept for access that is refused outright.
    EXPECT_TRUE(Variable_BuiltIn_Get(nullptr, index, INT_MIN, &read));
    EXPECT_EQ(read.kind, (uint32_t)VALUE_UNDEFINED);
    RValue five(5.0);
    EXPECT_TRUE(Variable_BuiltIn_Set(nullptr, index, INT_MIN, &five));  // dropped

    const BuiltinVariableBinding rows[] = {{"room_width", binding::GV_TestRoom, binding::SV_TestRoom}};
    // Only a change in this counter means anything, so the test compares for inequality and not
    // for a particular step.
    const uint32_t changes = Variable_BuiltIn_GetterChanges();
    // The table is already built at this point, so the binding has to reach the live row; the
    // unchanged index below shows that the row was not added again.
    Variable_BuiltIn_Bind(rows);
    // A reader that keeps what it found of the getters looks again.
    EXPECT_NE(Variable_BuiltIn_GetterChanges(), changes);
    EXPECT_EQ(Variable_BuiltIn_Find("room_width"), index);
    EXPECT_TRUE(Variable_BuiltIn_Get(nullptr, index, INT_MIN, &read));
    EXPECT_EQ(read.val, 7.0);
    EXPECT_TRUE(Variable_BuiltIn_Set(nullptr, index, INT_MIN, &five));
    EXPECT_EQ(binding::g_room, 5.0);
    // Exactly one row leaves the waiting list, and the loop makes sure it was this one.
    EXPECT_EQ(Variable_BuiltIn_WaitingCount(), waiting - 1);
    for (int i = 0; i < Variable_BuiltIn_WaitingCount(); ++i)
        EXPECT_STRNE(Variable_BuiltIn_Waiting(i).name, "room_width");

    const uint32_t bound = Variable_BuiltIn_GetterChanges();
    Variable_BuiltIn_Init();  // the next run keeps it
    EXPECT_EQ(Variable_BuiltIn_Entry(index)->getter, binding::GV_TestRoom);
    // The counter moves with a new Init even though this row ends up with the same getter, so a
    // reader has to look again after each start-up.
    EXPECT_NE(Variable_BuiltIn_GetterChanges(), bound);

    g_shown.clear();
    BuiltinVariableMessageFn previous =
        Variable_BuiltIn_SetMessageBox([](const char* text) { g_shown.push_back(text); });
    const BuiltinVariableBinding wrong[] = {
        {"nessuna", binding::GV_TestRoom, nullptr},                   // not in the list
        {"room_first", binding::GV_TestRoom, binding::SV_TestRoom},  // a setter on a read-only row
        {"room_height", binding::GV_TestRoom, nullptr},              // a writable row left without one
        {"x", binding::GV_TestRoom, binding::SV_TestRoom},           // the script runtime's own
    };
    // Each row is judged by itself: all four are refused with a message of their own, and the
    // first refusal does not end the call.
    Variable_BuiltIn_Bind(wrong);
    EXPECT_EQ(g_shown.size(), 4u);
    // Refused rows are left as they were: x does not take on the test getter and room_first still
    // has no setter.
    EXPECT_NE(Variable_BuiltIn_Entry(Variable_BuiltIn_Find("x"))->getter, binding::GV_TestRoom);
    EXPECT_EQ(Variable_BuiltIn_Entry(Variable_BuiltIn_Find("room_first"))->setter, nullptr);
    Variable_BuiltIn_SetMessageBox(previous);

    // The rebuild after forgetting gives the row a getter other than the test's, so the binding
    // does not leak into later tests.
    Variable_BuiltIn_ForgetBindings();
    Variable_BuiltIn_Init();
    EXPECT_NE(Variable_BuiltIn_Entry(index)->getter, binding::GV_TestRoom);
    Variable_BuiltIn_Clear();
}

TEST(BuiltinVariableSetters, RoundToNearestWithHalvesToEven) {
    // Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4; other values go to the
    // nearest. For -0.5 a result of negative zero would pass too, because it compares equal to 0.
    struct Row {
        double in, out;
    } rows[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {1.4, 1},
                {1.6, 2}, {-1.4, -1}, {-1.6, -2}, {7, 7}, {-0.5, 0}};
    for (const Row& row : rows) EXPECT_EQ(BuiltinVariable_Round(row.in), row.out) << row.in;
    // NaN needs a check of its own, as an equality row could not match it.
    EXPECT_TRUE(std::isnan(BuiltinVariable_Round(NAN)));

    RValue text;
    // Text is converted first and rounded afterwards: 2.5 is a tie and gives 2.
    RValue_SetString(&text, "2.5");
    EXPECT_EQ(BuiltinVariable_RoundInt(&text), 2);
    RValue number(-3.5);
    EXPECT_EQ(BuiltinVariable_RoundInt(&number), -4);
    // Too large for 32 bits, so the result is INT32_MIN. Keeping the low 32 bits, as the argument
    // getters do with 5e9, would give -727379968 instead.
    RValue huge(1e12);
    EXPECT_EQ(BuiltinVariable_RoundInt(&huge), INT32_MIN);
}

}  // namespace
