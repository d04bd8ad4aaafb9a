/*
 * Runs the script array builtins by name through the library fixture and checks what they return
 * as well as what they do to the arrays handed to them. Nums and Numbers turn C++ lists into
 * script arrays and back, and Fn wraps the native callbacks above the fixture as function values.
 * An array value refers to shared storage, so a test can pass it to a builtin that edits in place
 * and then read the same variable again. The one state kept outside the fixture is g_Calls, which
 * has to be cleared before a test relies on it.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/core/js_object.h"
#include "runtime/core/tests/js_fixture.h"
#include "runtime/lib/tests/lib_fixture.h"

namespace {

// Last argument of each RecordIndex call, in call order. It lives as long as the process, so old
// entries stay until a test clears them.
std::vector<double> g_Calls;

void IsEven(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The cast drops the fraction before the remainder is taken, so 2.9 would count as even.
    result = (int64_t)RValue_ToReal(&args[0]) % 2 == 0;
}
void Twice(RValue& result, CInstance*, CInstance*, int, RValue* args) { result = RValue_ToReal(&args[0]) * 2; }
void Sum(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_ToReal(&args[0]) + RValue_ToReal(&args[1]);
}
// Logs the last argument and returns ten times the first, so call order and result placement can
// be checked apart. It needs at least one argument, since it reads args[argc - 1].
void RecordIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_Calls.push_back(RValue_ToReal(&args[argc - 1]));
    result = RValue_ToReal(&args[0]) * 10;
}
// Comparison result for sorting from large to small: for 1 and 3 it gives 2, and a positive answer
// puts the second value first.
void Descending(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_ToReal(&args[1]) - RValue_ToReal(&args[0]);
}
class ArrayBuiltins : public LibTest {
protected:
    // A plain member, so the scope is open before SetUp runs and closes only after TearDown.
    JSObjectScope m_objects;
    RValue Fn(NativeBuiltinFn f) { return StructValue(JS_NewNativeFunction(f, 2, false)); }
    // A value of another kind records a failure and gives an empty list, so pArray is read only
    // for arrays. A test that expects an empty list therefore still fails on a wrong kind.
    std::vector<double> Numbers(const RValue& array) {
        std::vector<double> out;
        EXPECT_EQ(array.Kind(), VALUE_ARRAY);
        if (array.Kind() != VALUE_ARRAY) return out;
        for (int i = 0; i < array.pArray->m_length; ++i) out.push_back(RValue_ToReal(&array.pArray->m_elements[i]));
        return out;
    }
    RValue Nums(std::vector<double> values) {
        std::vector<RValue> elements;
        for (double v : values) elements.emplace_back(v);
        return Arr(elements);
    }
};

TEST_F(ArrayBuiltins, RangesWalkBothWays) {
    // Against {1, 2, 3}, a negative offset counts from the end and a negative length walks
    // backwards: -1 with -3 starts at the last element and visits 3, 2, 1. Ranges are cut at the
    // ends: 1 with 5 stops after 3. An offset of 99 finds nothing going forwards, but going back
    // two it still reaches the 3.
    struct Case {
        double offset, length;
        std::vector<double> visited;
    } cases[] = {
        {99, -2, {3}},
        {99, 2, {}},
        {-1, -3, {3, 2, 1}},
        {1, 5, {2, 3}},
        {-2, 1, {2}},
    };
    for (const Case& c : cases) {
        RValue joined = Call("string_join_ext", {Str(","), Nums({1, 2, 3}), RValue(c.offset), RValue(c.length)});
        std::string expected;
        // The comma goes in front of each number except the first, while expected is still empty.
        // The cast to int keeps to_string from writing decimals.
        for (double v : c.visited) expected += (expected.empty() ? "" : ",") + std::to_string((int)v);
        EXPECT_EQ(std::string(joined.CStrOrEmpty()), expected) << c.offset << " " << c.length;
    }
}

TEST_F(ArrayBuiltins, GrowShrinkAndEdit) {
    RValue a = Nums({1, 2, 3});
    // Position -1 is the last element's index, here 2, and the new value goes in front of that
    // element.
    Call("array_insert", {a, RValue(-1), RValue(9)});
    EXPECT_EQ(Numbers(a), (std::vector<double>{1, 2, 9, 3}));
    Call("array_push", {a, RValue(7), RValue(8)});
    EXPECT_EQ(Numbers(a), (std::vector<double>{1, 2, 9, 3, 7, 8}));
    EXPECT_EQ(Number("array_pop", {a}), 8);
    EXPECT_EQ(Number("array_shift", {a}), 1);
    EXPECT_EQ(Numbers(a), (std::vector<double>{2, 9, 3, 7}));
    // Growing from four to six elements fills the new places with 0.
    Call("array_resize", {a, RValue(6)});
    EXPECT_EQ(Numbers(a), (std::vector<double>{2, 9, 3, 7, 0, 0}));
    // A negative size is taken as zero and empties the array. The two calls after it show that
    // taking from an empty array gives undefined and no error.
    Call("array_resize", {a, RValue(-3)});
    EXPECT_EQ(Numbers(a), std::vector<double>{});
    EXPECT_EQ(Call("array_pop", {a}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("array_shift", {a}).Kind(), VALUE_UNDEFINED);

    RValue five = Nums({0, 1, 2, 3, 4});
    // Deletes backwards from index 1: indices 1 and 0 go, and the walk stops at the front although
    // five were asked for.
    Call("array_delete", {five, RValue(1), RValue(-5)});
    EXPECT_EQ(Numbers(five), (std::vector<double>{2, 3, 4}));
    // The array is now {2, 3, 4}; from index 1 a count of 99 removes just the two elements that
    // are there.
    Call("array_delete", {five, RValue(1), RValue(99)});
    EXPECT_EQ(Numbers(five), (std::vector<double>{2}));
    EXPECT_EQ(Error("array_delete", {five, RValue(1)}), "array_delete :: takes 3 arguments.");

    RValue gap = Nums({1});
    // Inserting past the end first pads with 0: index 3 in a one-element array leaves zeros at
    // indices 1 and 2.
    Call("array_insert", {gap, RValue(3), RValue(5)});
    EXPECT_EQ(Numbers(gap), (std::vector<double>{1, 0, 0, 5}));
}

TEST_F(ArrayBuiltins, CreateCopyConcatCompare) {
    EXPECT_EQ(Numbers(Call("array_create", {RValue(3), RValue(7)})), (std::vector<double>{7, 7, 7}));
    EXPECT_EQ(Numbers(Call("array_create", {RValue(-2)})), std::vector<double>{});
    g_Calls.clear();
    EXPECT_EQ(Numbers(Call("array_create_ext", {RValue(3), Fn(RecordIndex)})), (std::vector<double>{0, 10, 20}));
    // The callback runs from the last index down to the first, yet each result lands at its own
    // index. A callback with side effects can observe this order.
    EXPECT_EQ(g_Calls, (std::vector<double>{2, 1, 0}));

    RValue a = Nums({1, 2, 3, 4});
    // Source and destination overlap within one array. Copying forwards one by one would read
    // elements already overwritten and give {1, 1, 1, 1}; the result must look as if the source
    // had been read first.
    Call("array_copy", {a, RValue(1), a, RValue(0), RValue(3)});
    EXPECT_EQ(Numbers(a), (std::vector<double>{1, 1, 2, 3}));
    EXPECT_EQ(Error("array_copy", {a, RValue(1), a}), "array_copy :: takes 5 arguments");

    EXPECT_EQ(Numbers(Call("array_concat", {Nums({1}), Nums({2, 3})})), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Error("array_concat", {Nums({1})}), "array_concat :: needs at least 2 arguments to operate on");

    // Numbers are compared with a tolerance, so a difference of 1e-10 still counts as equal.
    EXPECT_TRUE(Call("array_equals", {Nums({1, 2}), Nums({1, 2.0000000001})}).val != 0);
    EXPECT_FALSE(Call("array_equals", {Nums({1, 2}), Nums({1})}).val != 0);
    // The inner arrays are separate objects, so this holds only if nested arrays are compared by
    // content.
    EXPECT_TRUE(Call("array_equals", {Arr({Nums({1})}), Arr({Nums({1})})}).val != 0);
    // Arrays that hold themselves compare without recursing for ever.
    RValue selfA = Nums({1});
    RValue selfB = Nums({1});
    Call("array_push", {selfA, selfA});
    Call("array_push", {selfB, selfB});
    EXPECT_TRUE(Call("array_equals", {selfA, selfB}).val != 0);

    // A value that is not an array gives undefined, not 0 and not an error.
    EXPECT_EQ(Call("array_length", {RValue(3)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Number("array_length_1d", {Nums({1, 2})}), 2);
    EXPECT_EQ(Number("array_length_2d", {Arr({Nums({1, 2, 3})}), RValue(0)}), 3);
    // The outer array has only row 0, and asking for a row that is not there gives length 0.
    EXPECT_EQ(Number("array_length_2d", {Arr({Nums({1, 2, 3})}), RValue(1)}), 0);
    EXPECT_EQ(Number("array_height_2d", {Arr({Nums({1}), Nums({2})})}), 2);
}

TEST_F(ArrayBuiltins, SortReverseShuffle) {
    RValue a = Nums({3, 1, 2});
    // The second argument is either a flag, true for ascending and false for descending, or a
    // comparison function as used further down.
    Call("array_sort", {a, RValue(true)});
    EXPECT_EQ(Numbers(a), (std::vector<double>{1, 2, 3}));
    Call("array_sort", {a, RValue(false)});
    EXPECT_EQ(Numbers(a), (std::vector<double>{3, 2, 1}));
    RValue b = Nums({1, 3, 2});
    Call("array_sort", {b, Fn(Descending)});
    EXPECT_EQ(Numbers(b), (std::vector<double>{3, 2, 1}));

    // Only the chosen range comes back: two elements from index 1 are {2, 3}, returned as {3, 2}.
    EXPECT_EQ(Numbers(Call("array_reverse", {Nums({1, 2, 3, 4}), RValue(1), RValue(2)})), (std::vector<double>{3, 2}));
    RValue c = Nums({1, 2, 3, 4});
    // Works in place and returns how many elements it covered. Three steps back from the last
    // index cover indices 3, 2 and 1, so the 1 at index 0 stays where it is.
    EXPECT_EQ(Number("array_reverse_ext", {c, RValue(-1), RValue(-3)}), 3);
    EXPECT_EQ(Numbers(c), (std::vector<double>{1, 4, 3, 2}));

    RValue shuffled = Call("array_shuffle", {Nums({1, 2, 3, 4, 5})});
    std::vector<double> values = Numbers(shuffled);
    // The shuffled order is random, so sorting first leaves only one thing to check: no element
    // was lost or doubled.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST_F(ArrayBuiltins, SearchesAndCallbacks) {
    RValue a = Nums({1, 2, 3});
    EXPECT_EQ(Number("array_get_index", {a, RValue(3)}), 2);
    EXPECT_EQ(Number("array_get_index", {a, RValue(9)}), -1);
    // Searches backwards from the last element, but the answer is still the index counted from the
    // front.
    EXPECT_EQ(Number("array_get_index", {a, RValue(1), RValue(-1), RValue(-3)}), 0);
    EXPECT_TRUE(Call("array_contains", {a, RValue(2.000000001)}).val != 0);
    // An empty list of wanted values counts as contained. With {9, 3} one match is enough by
    // default, while a third argument of true demands that all of them are found.
    EXPECT_TRUE(Call("array_contains_ext", {a, Nums({})}).val != 0);
    EXPECT_TRUE(Call("array_contains_ext", {a, Nums({9, 3})}).val != 0);
    EXPECT_FALSE(Call("array_contains_ext", {a, Nums({9, 3}), RValue(true)}).val != 0);
    EXPECT_TRUE(Call("array_contains_ext", {a, Nums({1, 3}), RValue(true)}).val != 0);

    RValue even = Fn(IsEven);
    EXPECT_EQ(Number("array_find_index", {a, even}), 1);
    EXPECT_TRUE(Call("array_any", {a, even}).val != 0);
    EXPECT_FALSE(Call("array_all", {a, even}).val != 0);
    // With no elements, "all" holds and "any" does not, whatever the callback would say.
    EXPECT_TRUE(Call("array_all", {Nums({}), even}).val != 0);
    EXPECT_FALSE(Call("array_any", {Nums({}), even}).val != 0);
    EXPECT_EQ(Numbers(Call("array_map", {a, Fn(Twice)})), (std::vector<double>{2, 4, 6}));
    EXPECT_EQ(Numbers(Call("array_filter", {Nums({1, 2, 3, 4}), even})), (std::vector<double>{2, 4}));
    // Copying stops at the first element that fails, the 5, so the 6 is left out; array_filter
    // would have kept it.
    EXPECT_EQ(Numbers(Call("array_copy_while", {Nums({2, 4, 5, 6}), even})), (std::vector<double>{2, 4}));

    RValue b = Nums({1, 2, 3, 4});
    EXPECT_EQ(Number("array_filter_ext", {b, even}), 2);
    // Matches move to the front and the length stays 4: 2 and 4 overwrite indices 0 and 1, while 3
    // and 4 are leftovers. The returned count says how much of the array is result.
    EXPECT_EQ(Numbers(b), (std::vector<double>{2, 4, 3, 4}));
    RValue c = Nums({1, 2});
    EXPECT_EQ(Number("array_map_ext", {c, Fn(Twice)}), 2);
    EXPECT_EQ(Numbers(c), (std::vector<double>{2, 4}));

    EXPECT_EQ(Number("array_reduce", {Nums({1, 2, 3}), Fn(Sum)}), 6);
    // An empty array gives back the initial value untouched; without one there is nothing to
    // return, which is the error checked next.
    EXPECT_EQ(Number("array_reduce", {Nums({}), Fn(Sum), RValue(5)}), 5);
    EXPECT_EQ(Error("array_reduce", {Nums({}), Fn(Sum)}), "array_reduce :: called with both empty array and no initial value");
}

TEST_F(ArrayBuiltins, Sets) {
    EXPECT_EQ(Numbers(Call("array_unique", {Nums({1, 1.000001, 2})})), (std::vector<double>{1, 2}));
    // This gap of 1e-7 is smaller than the 1e-6 treated as a duplicate above, yet both values
    // stay. Distance alone does not decide what counts as a duplicate here.
    EXPECT_EQ(Numbers(Call("array_unique", {Nums({1.9999999, 2})})), (std::vector<double>{1.9999999, 2}));
    RValue a = Nums({1, 2, 1, 3, 2});
    EXPECT_EQ(Number("array_unique_ext", {a}), 3);
    // The three distinct values are packed at the front in order of first appearance, and the old
    // tail {3, 2} remains because the length does not change.
    EXPECT_EQ(Numbers(a), (std::vector<double>{1, 2, 3, 3, 2}));
    // The result follows the order of the first array and holds each value once, although 2 occurs
    // there twice.
    EXPECT_EQ(Numbers(Call("array_intersection", {Nums({1, 2, 2, 3}), Nums({2, 3, 4})})), (std::vector<double>{2, 3}));
    EXPECT_EQ(Numbers(Call("array_intersection", {Nums({1, 2, 3}), Nums({2, 3}), Nums({3})})), (std::vector<double>{3}));
    // Values keep the order in which they are first met, with no sorting: 3 and 1 from the first
    // array, then only 2 from the second.
    EXPECT_EQ(Numbers(Call("array_union", {Nums({3, 1}), Nums({1, 2})})), (std::vector<double>{3, 1, 2}));
    EXPECT_EQ(Error("array_union", {Nums({1})}), "array_union :: needs at least 2 arguments to operate on");
    EXPECT_EQ(Error("array_intersection", {Nums({1})}),
              "array_intersection :: needs at least 2 arguments to operate on");
}

}  // namespace
