/*
 * Checks how string values own, share and build their text. An RValue of string kind points to a
 * record holding text, length and a reference count, and the text is either the record's own copy
 * or a constant it merely points to. Many cases aim at aliasing, where a source lies inside the
 * value being overwritten, and at absent text or an absent record. Comparisons with EXPECT_EQ on
 * char pointers test identity, those with EXPECT_STREQ test content.
 */
#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include "runtime/core/string_set.h"
#include "runtime/core/tests/raise_capture.h"
#include "runtime/core/value.h"

namespace {

TEST(String, ConstantTextIsNeverFreedOrCopied) {
    static const char kText[] = "costante";
    RValue v;
    v.kind = VALUE_NUMBER;
    RValue_InitConstString(&v, kText);
    EXPECT_EQ(v.pRefString->m_text, kText);
    EXPECT_TRUE(v.pRefString->IsConst());
    EXPECT_EQ(v.pRefString->Length(), 8u);
    for (int i = 0; i < 100; ++i) {
        RValue copy(v);
        RValue other;
        other = copy;
    }
    // The copies made by construction and by assignment are gone by now, so every reference they
    // took on this record must have been given back.
    EXPECT_EQ(v.pRefString->m_count, 1);
    EXPECT_STREQ(kText, "costante");
}

// Pieces joined in one copy make the text their bytes make, with the room
// asked for after its zero; over a value holding one of the pieces.
TEST(String, PiecesJoinIntoOneText) {
    RValue v;
    RValue_SetString(&v, "citt\xC3\xA0");
    // The second piece points into the text v holds now, so the old record has to outlive the
    // copying. The length checked below is in bytes: 1 + 4 + 2 + 0 + 2 = 9, with the accented
    // letter taking two.
    RValue_SetStringOfPieces(&v, {"\"", v.CStrOrEmpty(), "", "!\""}, 10);
    EXPECT_STREQ(v.CStrOrEmpty(), "\"citt\xC3\xA0!\"");
    EXPECT_EQ(v.pRefString->Length(), 9u);
    EXPECT_FALSE(v.pRefString->IsConst());
    EXPECT_EQ(v.pRefString->m_count, 1);
    RValue_SetStringOfPieces(&v, {});
    EXPECT_STREQ(v.CStrOrEmpty(), "");
    EXPECT_EQ(v.pRefString->Length(), 0u);
    // The result is the room in bytes: 2 for the text, 1 for its zero and the 5 extra.
    EXPECT_EQ(RValue_SetStringOfPieces(&v, {"ab"}, 5), 8u);
    // A text no record can hold is reported before any of it is read or copied.
    RaiseCaptureScope capture;
    const char* far = "x";
    size_t capacity = 1;
    EXPECT_EQ(ReportedBy([&] {
                  // The view claims 2147483646 bytes over a one-character literal, so reading it
                  // would run out of bounds. With "y" the sum is the 2147483647 in the message.
                  // The throw skips the assignment, leaving capacity at 1.
                  capacity = RValue_SetStringOfPieces(&v, {std::string_view(far, size_t(INT32_MAX) - 1), "y"});
              }),
              "Memory allocation failed: Attempting to allocate 2147483647 bytes\n");
    EXPECT_EQ(capacity, 1u);
}

TEST(String, NullTexts) {
    RValue v;
    RValue_SetString(&v, nullptr);
    EXPECT_EQ(v.Kind(), VALUE_STRING);
    EXPECT_STREQ(v.CStrOrEmpty(), "");
    // A null text still makes a string value; CStrOrNull tells it apart from an empty one,
    // CStrOrEmpty does not.
    EXPECT_EQ(v.CStrOrNull(), nullptr);
    RValue c;
    RValue_InitConstString(&c, nullptr);
    EXPECT_EQ(c.pRefString->m_length, 0u);
    RValue none;
    none.kind = VALUE_STRING;
    none.pRefString = nullptr;
    EXPECT_STREQ(none.CStrOrEmpty(), "");
}

TEST(String, SetStringOverItsOwnLastReference) {
    RValue v;
    RValue_SetString(&v, "ultimo riferimento");
    // The argument is text that only v keeps alive, so releasing the old record before copying
    // would read freed memory.
    RValue_SetString(&v, v.CStrOrEmpty());
    EXPECT_STREQ(v.CStrOrEmpty(), "ultimo riferimento");
    EXPECT_EQ(v.flags, 0u);
}

TEST(String, SetStringRecordSharesConstantText) {
    static const char kCaption[] = "Orvena";
    RValue source;
    RValue_InitConstString(&source, kCaption);
    RValue v(1.0);
    v.flags = 7;
    RValue_SetStringRecord(&v, source.pRefString);
    EXPECT_EQ(v.CStrOrEmpty(), kCaption);
    // The constant characters are shared but the record is not: v gets one of its own.
    EXPECT_NE(v.pRefString, source.pRefString);
    EXPECT_EQ(v.flags, 0u);
    RValue_SetStringRecord(&v, v.pRefString);  // over its own record
    EXPECT_EQ(v.CStrOrEmpty(), kCaption);
}

TEST(String, CStrOfOtherKinds) {
    RValue n(4.0);
    EXPECT_EQ(n.CStrOrNull(), nullptr);
    EXPECT_STREQ(n.CStrOrEmpty(), "");
}

TEST(String, Repeat) {
    struct Row {
        RValue count;
        const char* text;  // null: the right operand is a number
        const char* expected;
    } rows[] = {
        {RValue(3), "ab", "ababab"}, {RValue(0), "ab", ""},       {RValue(-2), "ab", ""},
        {RValue(1), "x", "x"},        {RValue(2), nullptr, ""},    {RValue(2.9), "yz", "yzyz"},
        {RValue(100), "abc", nullptr},
    };
    for (Row& row : rows) {
        RValue right(5.0);
        if (row.text) RValue_SetString(&right, row.text);
        // The result replaces the count operand. A count of 2.9 is cut to 2, a negative one gives
        // empty text, and so does a right operand that is no string.
        RValue_RepeatString(&row.count, &right);
        EXPECT_EQ(row.count.Kind(), VALUE_STRING);
        if (row.expected)
            EXPECT_STREQ(row.count.CStrOrEmpty(), row.expected);
        else
            EXPECT_EQ(std::strlen(row.count.CStrOrEmpty()), 300u);
    }
}

TEST(String, Concatenation) {
    RValue a, none;
    RValue_SetString(&a, "a");
    none.kind = VALUE_STRING;
    none.pRefString = nullptr;
    RValue_ConcatStrings(&a, &none);
    EXPECT_STREQ(a.CStrOrEmpty(), "a");
    // A string value without a record acts as empty text on either side, here as the one being
    // extended.
    RValue_ConcatStrings(&none, &a);
    EXPECT_STREQ(none.CStrOrEmpty(), "a");
    RValue b;
    RValue_SetString(&b, "bc");
    RValue_ConcatStrings(&a, &b);
    EXPECT_STREQ(a.CStrOrEmpty(), "abc");
}

TEST(String, SmallTextFunctions) {
    EXPECT_EQ(Text_BoundedLength("hello", 3), 3);
    EXPECT_EQ(Text_BoundedLength("hi", 10), 2);
    EXPECT_STREQ(Text_Empty(), "");
    char buffer[40];
    struct Row {
        int value, radix;
        const char* text;
    } rows[] = {{0, 10, "0"},      {-42, 10, "-42"},    {255, 16, "ff"},
                {5, 2, "101"},     {-1, 16, "ffffffff"}, {INT32_MIN, 10, "-2147483648"}};
    // The minus sign belongs to radix 10; in radix 16, -1 is written as its 32-bit pattern.
    // INT32_MIN is the edge case, as its magnitude does not fit an int.
    for (const Row& row : rows) EXPECT_STREQ(Int_ToText(row.value, buffer, row.radix), row.text);
}

}  // namespace
