/*
 * Checks how the maths module registers its builtins, then how the array access functions and
 * string_foreach behave when called by name. The registration test relies on the fixture starting
 * from an empty table, so that row numbers are fixed. The array test works on shared arrays step
 * by step, and its later expectations depend on earlier writes. The string_foreach test passes a
 * native callback that records its visits in a global list.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/js_object.h"
#include "runtime/core/tests/js_fixture.h"
#include "runtime/lib/tests/lib_fixture.h"

namespace {

using MathModule = LibTest;

TEST_F(MathModule, RegistersEveryRowInOrderWithItsCount) {
    // The last row sampled below is index 177, the end of a table of 178. A builtin inserted in
    // the middle shifts the indices after it and breaks these rows.
    EXPECT_EQ(Code_Function_Count(), 178);
    EXPECT_EQ(Math_MissingBuiltinCount(), 0);
    EXPECT_EQ(Code_Function_CheckNames([](const char*) {}), 0);
    struct Row {
        int index;
        const char* name;
        int argc;
    } rows[] = {
        {0, "is_bool", 1},         {12, "qvAsm", 1},           {16, "method_call", -1},
        {24, "array_length_1d", 1}, {31, "array_get_2D", 2},   {70, "@@array_set_owner@@", 1},
        {78, "randomise", 0},      {118, "string", -1},        {145, "string_replace_all", 3},
        {172, "math_set_epsilon", 1}, {174, "angle_difference", 1}, {177, "weak_ref_any_alive", -1},
    };
    for (const Row& r : rows) {
        const RFunction* entry = Code_Function_Entry(r.index);
        // Fatal, because the entry is dereferenced straight after.
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->m_name, r.name);
        EXPECT_EQ(entry->m_argc, r.argc) << r.name;
    }
    // Rows 23 and 24 are two names for one routine.
    EXPECT_EQ(Code_Function_Entry(24)->m_routine, Code_Function_Entry(23)->m_routine);
}

using ElementAccess = LibTest;

TEST_F(ElementAccess, ReadsAndWritesWithTheirMessages) {
    // Copies of this value refer to the same array, so writes made through Call are visible in the
    // calls that follow.
    RValue a = Arr({RValue(1), RValue(2)});
    EXPECT_EQ(Number("array_get", {a, RValue(1)}), 2);
    EXPECT_EQ(Error("array_get", {a, RValue(2)}), "array_get :: Index [2] out of range [2]");
    EXPECT_EQ(Error("array_get", {RValue(1), RValue(0)}), "array_get :: argument 0 is not an array 0(00000000)");
    // Writing at index 3 of a two-element array grows it to length 4, the size quoted in the later
    // messages.
    Call("array_set", {a, RValue(3), RValue(9)});
    EXPECT_EQ(Number("array_length", {a}), 4);
    // The pre form returns the value just written, 7. The post form returns the value it replaces,
    // so it also gives 7 while the element becomes 8.
    EXPECT_EQ(Number("array_set_pre", {a, RValue(0), RValue(7)}), 7);
    EXPECT_EQ(Number("array_set_post", {a, RValue(0), RValue(8)}), 7);
    EXPECT_EQ(Number("array_get", {a, RValue(0)}), 8);
    EXPECT_EQ(Error("array_set", {a, RValue(-1), RValue(0)}), "array_set :: variable Index [-1] out of range [4]");
    EXPECT_EQ(Error("array_set", {a, RValue(0)}), "array_set :: takes 3 arguments");
    // Unlike array_set, the post form needs an existing element and does not grow the array.
    EXPECT_EQ(Error("array_set_post", {a, RValue(9), RValue(0)}),
              "array_set_post :: variable Index [9] out of range [4]");

    RValue grid = Arr({});
    // Creates row 1 with three elements in an empty array, for a height of 2. Row 0 is only a gap
    // and not an array, which is why reading (0, 0) fails with its own message.
    Call("array_set_2D", {grid, RValue(1), RValue(2), RValue(5)});
    EXPECT_EQ(Number("array_get_2D", {grid, RValue(1), RValue(2)}), 5);
    EXPECT_EQ(Number("array_height_2d", {grid}), 2);
    EXPECT_EQ(Error("array_get_2D", {grid, RValue(0), RValue(0)}), "array_get_2D :: first referenced entry is not an array");
    EXPECT_EQ(Error("array_get_2D", {grid, RValue(1), RValue(7)}), "array_get_2d :: variable Index [7] out of range [3]");
    EXPECT_EQ(Error("array_set_2D", {grid, RValue(1), RValue(2)}), "array_set_2d :: takes 4 arguments");
    EXPECT_EQ(Number("array_set_2D_post", {grid, RValue(1), RValue(2), RValue(6)}), 5);
    EXPECT_EQ(Number("array_set_2D_pre", {grid, RValue(1), RValue(2), RValue(4)}), 4);
}

// Global because the callback is a plain function and can't capture a list; it has to be cleared
// before each case.
std::vector<std::string> g_Visits;
void Visit(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_Visits.push_back(std::string(args[0].CStrOrEmpty()) + "@" + std::to_string((int)args[1].val));
}

class StringForeach : public LibTest {
protected:
    // As a member it is built before SetUp and destroyed after TearDown, so the scope spans the
    // whole test.
    JSObjectScope m_objects;
};

TEST_F(StringForeach, WalksCharactersBothWays) {
    RValue visit = StructValue(JS_NewNativeFunction(Visit, 2, false));
    // The optional range is a start and a count. Negative starts count from the end and negative
    // counts walk backwards, so -1, -3 visits c, é, a. Positions count characters from 1, so c is
    // at 3 although é takes two bytes. Starting at 9, past the end, visits nothing forwards but
    // still reaches c backwards.
    struct Case {
        std::vector<RValue> range;
        std::vector<std::string> visits;
    } cases[] = {
        {{}, {"a@1", "\xC3\xA9@2", "c@3"}},
        {{RValue(-1), RValue(-3)}, {"c@3", "\xC3\xA9@2", "a@1"}},
        {{RValue(2), RValue(1)}, {"\xC3\xA9@2"}},
        {{RValue(9), RValue(-2)}, {"c@3"}},
        {{RValue(9), RValue(2)}, {}},
    };
    for (Case& c : cases) {
        g_Visits.clear();
        // The literal is split because c is a hex digit and would otherwise be read as part of the
        // \xA9 escape.
        std::vector<RValue> args{Str("a\xC3\xA9" "c"), visit};
        for (RValue& r : c.range) args.push_back(r);
        Call("string_foreach", args);
        EXPECT_EQ(g_Visits, c.visits);
    }
}

}  // namespace
