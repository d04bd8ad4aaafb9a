/*
 * Tests how values become text, through the growable character buffer of RValue_AppendText, the
 * string of RValue_ToText and TextBuffer. It also covers the guard set that keeps arrays and
 * structs holding themselves from being printed without end. The guard and the container depth
 * outlive a single print, so some tests raise an error inside an array and print again to show
 * that nothing stayed behind. Struct text comes from a compiled toString, which prints a member in
 * turn and so nests one print in another.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/code_alloc.h"
#include "runtime/core/text_buffer.h"
#include "runtime/core/value_print.h"
#include "object_fixture.h"
#include "raise_capture.h"
#include "value_fixtures.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();

std::string Printed(const RValue& value) {
    char* start = nullptr;
    char* position = nullptr;
    int capacity = 0;
    // The text is freed even when printing raises part-way through.
    struct Freed {
        // A reference, because appending may move the text: the destructor has to free the last
        // address, not the first.
        char*& text;
        ~Freed() { Code_Free(text); }
    } freed{start};
    RValue_AppendText(&position, &start, &capacity, &value);
    // The returned string is built before the destructor of freed runs, so the characters are
    // copied while they still exist.
    return start ? start : "";
}

std::string g_debugText;
void CaptureDebug(const char* text) { g_debugText += text; }

class ValuePrint : public ::testing::Test {
protected:
    RaiseCaptureScope capture;
};

TEST_F(ValuePrint, ScalarKinds) {
    // Whole numbers print without decimals and others with two. 1e20 is whole but too large for an
    // int64 and gets decimals as well. A bool prints as 0 or 1 whatever its payload, so 2.0 gives
    // "1".
    struct Row {
        RValue value;
        const char* text;
    } rows[] = {
        {RValue(3), "3"},
        {RValue(2.5), "2.50"},
        {RValue(-0.126), "-0.13"},
        {RValue(0.125), "0.12"},  // a tie rounds to even, as printf does
        {RValue(-0.0), "0"},
        {RValue(1e15), "1000000000000000"},
        {RValue(1e20), "100000000000000000000.00"},
        {RValue(1e-9), "0.00"},
        {RValue(-kInf), "-inf"},
        {RValue(kInf), "inf"},
        {RValue(std::nan("")), "NaN"},
        {MakeString("plain"), "plain"},
        {MakeString(nullptr), ""},
        {MakeValue(VALUE_PTR, 0), "null"},
        {MakeValue(VALUE_UNDEFINED), "undefined"},
        {MakeValue(VALUE_STRUCT, 0), "null"},
        {MakeInt32(-42), "-42"},
        {RValue(INT64_MIN), "-9223372036854775808"},
        {MakeBool(2.0), "1"},
        {MakeBool(0.0), "0"},
        {MakeRef(0x1000001, 12), "ref sprite 12"},
        {MakeRef(0x2000002, 0), "ref ds_map 0"},
        {MakeValue(VALUE_NULL), ""},
        {MakeValue(VALUE_VEC3), ""},
        {MakeValue(VALUE_ITERATOR), ""},
    };
    for (Row& row : rows) EXPECT_EQ(Printed(row.value), row.text) << row.text;
    // A default value is unset, which unlike undefined cannot be printed and raises.
    RValue unset;
    EXPECT_EQ(ReportedBy([&] { Printed(unset); }), "STRING argument is unset");
}

// The text-of-its-own form prints exactly what the growable text gets, also
// past its starting room, and raises like it.
TEST_F(ValuePrint, ToTextMatchesTheGrowableText) {
    std::string longText(1000, 'x');
    // The long rows force growth. The last one prints to 2009 characters: two strings of 1000 with
    // their quotes, a comma, and two characters for each bracket with its space.
    RValue rows[] = {RValue(2.5),
                     MakeString("plain"),
                     MakeString(nullptr),
                     MakeValue(VALUE_UNDEFINED),
                     MakeArray({MakeString("a"), RValue(1)}),
                     MakeString(longText.c_str()),
                     MakeArray({MakeString(longText.c_str()), MakeString(longText.c_str())})};
    for (const RValue& row : rows) EXPECT_EQ(RValue_ToText(&row), Printed(row));
    // Strings are quoted only inside a container, so bare text after the arrays above shows that
    // the depth is back to zero.
    EXPECT_EQ(RValue_ToText(&rows[1]), "plain");

    // The unset value comes second, so the error strikes when the array has been entered and one
    // element is already printed.
    RValue broken = MakeArray({RValue(1), RValue()});
    EXPECT_EQ(ReportedBy([&] { RValue_ToText(&broken); }), "STRING argument is unset");
    EXPECT_EQ(RValue_ToText(&rows[1]), "plain");  // no stale container depth: still unquoted
}

TEST_F(ValuePrint, ArraysQuoteStringsAndGuardAgainstThemselves) {
    RValue pair = MakeArray({MakeString("a"), RValue(1)});
    EXPECT_EQ(Printed(pair), "[ \"a\",1 ]");

    RValue loop = MakeArray({RValue(7), RValue(0)});
    RValue_Copy(&loop.pArray->m_elements[1], &loop);  // the array holds itself
    EXPECT_EQ(Printed(loop), "[ 7,\"Warning: recursive array found\" ]");

    // The same array twice at one level is not recursion.
    RValue twice = MakeArray({pair, pair});
    EXPECT_EQ(Printed(twice), "[ [ \"a\",1 ],[ \"a\",1 ] ]");

    EXPECT_EQ(Printed(MakeArray({})), "[  ]");
    // An array without a record gets the same warning as a recursive one, not the empty brackets.
    EXPECT_EQ(Printed(MakeValue(VALUE_ARRAY)), "\"Warning: recursive array found\"");

    // An error inside a container leaves no stale depth: strings print bare again.
    RValue broken = MakeArray({RValue(1), RValue()});
    EXPECT_EQ(ReportedBy([&] { Printed(broken); }), "STRING argument is unset");
    EXPECT_EQ(Printed(MakeString("bare")), "bare");
    // The guard must have let go of the array too, or its next print would be taken for recursion.
    EXPECT_FALSE(PrintGuard_Contains(broken.pArray));
}

RValue StructValue(QVObjectBase* object) {
    RValue v = MakeValue(VALUE_STRUCT);
    v.pObj = object;
    return v;
}

// A compiled "toString": the text names the array member "items" of self.
RValue& PointToString(CInstance* self, CInstance*, RValue& result, int argc, RValue**) {
    // The struct being printed arrives as self. Looking up "items" on it lets structs that share
    // one prototype method print their own lists.
    auto* object = reinterpret_cast<QVObjectBase*>(self);
    // The number of arguments is part of the text, so "point0" also shows that printing passes
    // none.
    std::string text = "point" + std::to_string(argc);
    if (RValue* items = object->FindMemberByName("items")) {
        // The nested print gets a text of its own, while the guard is shared with the outer print;
        // that is how a struct inside its own list is noticed.
        char* start = nullptr;
        char* position = nullptr;
        int capacity = 0;
        RValue_AppendText(&position, &start, &capacity, items);  // nested print inside the struct's print
        text += start;
        Code_Free(start);
    }
    RValue_SetString(&result, text.c_str());
    return result;
}

TEST_F(ValuePrint, StructsCallToStringAndGuardAgainstThemselves) {
    ObjectServicesScope names;
    auto* method = new CScriptRef(0, VALUE_UNSET);
    method->m_compiled = PointToString;
    QVObjectBase* prototype = NewStruct();
    RValue methodValue = StructValue(method);
    prototype->SetMemberValue("toString", &methodValue, MEMBER_WRITABLE);
    QVObjectBase* point = NewStruct();
    // The struct has no toString itself, so the method is found through the prototype.
    point->SetPrototype(prototype);
    RValue items = MakeArray({MakeString("x"), RValue(2)});
    point->SetMemberValue("items", &items, MEMBER_WRITABLE);
    RValue pointValue = StructValue(point);
    EXPECT_EQ(Printed(pointValue), "point0[ \"x\",2 ]");
    // Inside an array, the struct's own text is not quoted.
    EXPECT_EQ(Printed(MakeArray({pointValue, MakeString("s")})), "[ point0[ \"x\",2 ],\"s\" ]");

    QVObjectBase* plain = NewStruct();
    EXPECT_EQ(Printed(StructValue(plain)), "");
    // A toString that cannot be called counts like a missing one: the text is empty.
    RValue notCallable(3);
    plain->SetMemberValue("toString", &notCallable, MEMBER_WRITABLE);
    EXPECT_EQ(Printed(StructValue(plain)), "");

    // A struct whose toString prints the struct itself meets the guard.
    QVObjectBase* selfish = NewStruct();
    selfish->SetPrototype(prototype);
    // Printing the struct calls PointToString, which prints this list, whose element is the struct
    // already being printed. The warning takes the place of that inner element only.
    RValue selfList = MakeArray({StructValue(selfish)});
    selfish->SetMemberValue("items", &selfList, MEMBER_WRITABLE);
    EXPECT_EQ(Printed(StructValue(selfish)), "point0[ \"Warning: recursive struct found\" ]");
}

TEST_F(ValuePrint, GrowableTextRule) {
    char* start = static_cast<char*>(Code_Alloc(4));
    char* position = start;
    *start = 0;
    int capacity = 4;
    RValue_AppendCText(&position, &start, &capacity, "abc");  // 3 + NUL fits exactly
    EXPECT_EQ(capacity, 4);
    // 3 characters, 1 more and the NUL need 5 bytes, more than the 4 there are. Twice the
    // capacity, 8, beats 3 + 1 + 2 = 6.
    RValue_AppendCText(&position, &start, &capacity, "d");  // max(8, 3 + 1 + 2)
    EXPECT_EQ(capacity, 8);
    // 4 + 10 and the NUL need 15 bytes, more than 8; both terms of the rule give 16.
    RValue_AppendCText(&position, &start, &capacity, "0123456789");  // max(16, 4 + 10 + 2)
    EXPECT_EQ(capacity, 16);
    EXPECT_STREQ(start, "abcd0123456789");
    EXPECT_EQ(position - start, 14);
    Code_Free(start);
}

TEST_F(ValuePrint, GuardKeepsAddressOrder) {
    int cells[3] = {};
    // The middle address enters first, at position 0, and moves to 1 when the lower one is put in
    // front of it. Positions returned earlier can therefore go out of date.
    int p1 = PrintGuard_Enter(&cells[1]);
    int p0 = PrintGuard_Enter(&cells[0]);
    int p2 = PrintGuard_Enter(&cells[2]);
    EXPECT_EQ(p0, 0);
    EXPECT_EQ(p2, 2);
    EXPECT_TRUE(PrintGuard_Contains(&cells[0]) && PrintGuard_Contains(&cells[1]) && PrintGuard_Contains(&cells[2]));
    g_debugText.clear();
    DebugOutputSink previous = Debug_SetOutputSink(CaptureDebug);
    // Position 0 holds cells[0], so the call reports the mismatch and removes nothing.
    PrintGuard_Leave(0, &cells[2]);  // not the entry at that position
    EXPECT_EQ(g_debugText, "This should not happen\n");
    EXPECT_TRUE(PrintGuard_Contains(&cells[2]));
    Debug_SetOutputSink(previous);
    // Leaving in the reverse order of entering makes the saved positions right again: once 2 and 0
    // are gone, cells[1] is back at the position it was given.
    PrintGuard_Leave(p2, &cells[2]);
    PrintGuard_Leave(p0, &cells[0]);
    PrintGuard_Leave(p1, &cells[1]);
    EXPECT_FALSE(PrintGuard_Contains(&cells[1]));
    // Many entries grow the set past its first room of 10.
    int many[40] = {};
    int positions[40];
    // The addresses fall from many[39] to many[0], so each entry goes in at the front and shifts
    // all earlier ones. The second loop undoes this from the last entry to the first.
    for (int i = 0; i < 40; ++i) positions[i] = PrintGuard_Enter(&many[39 - i]);
    for (int i = 39; i >= 0; --i) PrintGuard_Leave(positions[i], &many[39 - i]);
    EXPECT_FALSE(PrintGuard_Contains(&many[0]));
}

TEST_F(ValuePrint, TextBufferGrowth) {
    TextBuffer buffer;
    buffer.Reserve(10);  // (0 -> 10) x 3 / 2
    EXPECT_EQ(buffer.m_capacity, 15);
    RValue number(2.5);
    buffer.AppendValue(&number);
    EXPECT_STREQ(buffer.CStr(), "2.50");
    RValue text = MakeString("0123456789abcdef");
    buffer.AppendValue(&text);
    EXPECT_STREQ(buffer.CStr(), "2.500123456789abcdef");
    // The length leaves out the NUL: 4 + 16 = 20 here, and 20 + 40 = 60 after the next append.
    EXPECT_EQ(buffer.m_length, 20);
    EXPECT_EQ(buffer.m_capacity, 22);  // 15 x 3 / 2, enough for 17 + 4
    RValue longer = MakeString("0123456789012345678901234567890123456789");
    buffer.AppendValue(&longer);  // 22 x 3 / 2 = 33 < 41 + 20, so (41 + 20) x 3 / 2
    // 61 x 3 / 2 is 91.5, cut to 91 by integer division.
    EXPECT_EQ(buffer.m_capacity, 91);
    EXPECT_EQ(buffer.m_length, 60);
    buffer.Free();
    EXPECT_EQ(buffer.m_data, nullptr);
    EXPECT_EQ(buffer.m_capacity, 0);
    TextBuffer heap;
    heap.Grow(8);
    EXPECT_EQ(heap.m_capacity, 12);
    // Released with the C library's free, so the memory that Grow obtains has to come from its
    // allocator.
    std::free(heap.m_data);
}

}  // namespace
