/*
 * Runs the string builtins by name over tables of arguments and expected results. A loop in each
 * test picks the fixture helper that fits the result: a number, a text, a bool or a list of
 * pieces. An expected text that begins with "!" stands for the error message after that mark.
 * Input beyond ASCII is spelled as UTF-8 bytes, which lets the rows tell code points from bytes.
 * Character positions count from 1, and many rows sit at the edges: 0, negative, one past the end,
 * empty text.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/lib/tests/lib_fixture.h"

namespace {

// One call whose result is compared as text, or as "!" and the message when the call is to report
// an error.
struct TextCase {
    const char* name;
    std::vector<RValue> args;
    std::string expected;
};

// One call whose result is compared exactly as a number, with no tolerance; the expected values
// are whole numbers.
struct NumberCase {
    const char* name;
    std::vector<RValue> args;
    double expected;
};

using StringBuiltins = LibTest;

// Positions are 1-based and 0 means not found: the two-byte character in "a\xC3\xA9" is at 2. A
// search from 4 for "c" in "abcabc" skips the one at 3 and gives 6. Backward searches clamp a
// start of 99 to the end. Counting allows overlaps, so "aa" occurs 3 times in "aaaa".
TEST_F(StringBuiltins, PositionsCountCodePointsAndClamp) {
    // string_ord_at tells the place just after the text (index 4 of "abc", giving 0) from places
    // further out (index 5, giving -1), and reads index 0 as the first character. string_byte_at
    // clamps at both ends instead: 9 gives the last byte, 99, and -4 the first, 97. The three
    // characters of 1, 2 and 3 bytes have length 3 and byte length 6. A number is turned into text
    // first, so 12 has length 2.
    NumberCase cases[] = {
        {"string_pos", {Str(""), Str("abc")}, 1},
        {"string_pos", {Str(""), Str("")}, 1},
        {"string_pos", {Str("abcd"), Str("abc")}, 0},
        {"string_pos", {Str("\xC3\xA9"), Str("a\xC3\xA9")}, 2},
        {"string_pos", {Str("c"), Str("abcabc")}, 3},
        {"string_pos_ext", {Str("c"), Str("abcabc"), RValue(4)}, 6},
        {"string_pos_ext", {Str("a"), Str("abc"), RValue(0)}, 1},
        {"string_pos_ext", {Str("a"), Str("abc"), RValue(-1)}, 0},
        {"string_last_pos", {Str(""), Str("abc")}, 3},
        {"string_last_pos", {Str(""), Str("")}, 0},
        {"string_last_pos", {Str("b"), Str("abcb")}, 4},
        {"string_last_pos", {Str("\xC3\xA9"), Str("\xC3\xA9x\xC3\xA9y")}, 3},
        {"string_last_pos_ext", {Str("b"), Str("abcb"), RValue(3)}, 2},
        {"string_last_pos_ext", {Str("b"), Str("abcb"), RValue(0)}, 0},
        {"string_last_pos_ext", {Str("b"), Str("abcb"), RValue(99)}, 4},
        {"string_count", {Str("aa"), Str("aaaa")}, 3},
        {"string_count", {Str(""), Str("abc")}, 3},
        {"string_ord_at", {Str("abc"), RValue(4)}, 0},
        {"string_ord_at", {Str("abc"), RValue(5)}, -1},
        {"string_ord_at", {Str("abc"), RValue(0)}, 97},
        {"string_byte_at", {Str("abc"), RValue(9)}, 99},
        {"string_byte_at", {Str("abc"), RValue(-4)}, 97},
        {"string_length", {Str("a\xC3\xA9\xE2\x82\xAC")}, 3},
        {"string_byte_length", {Str("a\xC3\xA9\xE2\x82\xAC")}, 6},
        {"string_length", {RValue(12)}, 2},
        {"ord", {Str("\xE2\x82\xAC")}, 8364},
        {"ord", {Str("")}, 0},
    };
    for (NumberCase& c : cases) {
        std::string args;
        // The bar after each argument keeps an empty string visible in the failure message.
        for (RValue& a : c.args) args += (a.Kind() == VALUE_STRING ? a.CStrOrEmpty() : std::to_string(a.val)) + std::string("|");
        EXPECT_EQ(Number(c.name, c.args), c.expected) << c.name << " " << args;
    }
}

// string_copy takes index 0 as 1, but string_delete with index 0 leaves the text whole. A count
// that runs past the end stops there: deleting 9 from position 4 of "hello" leaves "hel".
// string_insert puts the piece before the given position, and clamps 99 to the end and -3 to the
// start. Replacement does not look again at what it has written, so "aaaa" with "aa" to "a" gives
// "aa".
TEST_F(StringBuiltins, EditsAndCuts) {
    // string_format pads the whole-number part, not the total: width 4 with 2 decimals makes 4 + 1
    // + 2 = 7 characters. Repeating 2 bytes 1200000000 times asks for 2400000000, above the
    // largest signed 32-bit value, and must report the true size; an empty text may be repeated
    // any number of times. Byte values keep their low 8 bits, so 0x158 stores 0x58, "X". Some
    // literals are split in two because a hex escape would swallow a following letter such as "e"
    // as another digit.
    TextCase cases[] = {
        {"string_char_at", {Str("abc"), RValue(0)}, "a"},
        {"string_char_at", {Str("abc"), RValue(4)}, ""},
        {"string_char_at", {Str("a\xC3\xA9"), RValue(2)}, "\xC3\xA9"},
        {"string_copy", {Str("hello"), RValue(0), RValue(2)}, "he"},
        {"string_copy", {Str("hello"), RValue(9), RValue(2)}, ""},
        {"string_copy", {Str("hello"), RValue(2), RValue(-1)}, ""},
        {"string_copy", {Str("h\xC3\xA9llo"), RValue(2), RValue(2)}, "\xC3\xA9l"},
        {"string_delete", {Str("hello"), RValue(0), RValue(2)}, "hello"},
        {"string_delete", {Str("hello"), RValue(4), RValue(9)}, "hel"},
        {"string_delete", {Str("hello"), RValue(2), RValue(2)}, "hlo"},
        {"string_insert", {Str("X"), Str("abc"), RValue(99)}, "abcX"},
        {"string_insert", {Str("X"), Str("abc"), RValue(-3)}, "Xabc"},
        {"string_insert", {Str("X"), Str("abc"), RValue(2)}, "aXbc"},
        {"string_insert", {Str("X"), Str("abc"), RValue(1)}, "Xabc"},
        {"string_insert", {Str("X"), Str("abc"), RValue(4)}, "abcX"},
        // The lowest index there is still lies below 1: one less would wrap.
        {"string_insert", {Str("X"), Str("abc"), RValue(-2147483648.0)}, "Xabc"},
        {"string_insert", {Str("\xC3\xA8"), Str("citt\xC3\xA0"), RValue(5)}, "citt\xC3\xA8\xC3\xA0"},
        {"string_insert", {Str("\xC3\xA8"), Str("citt\xC3\xA0"), RValue(6)}, "citt\xC3\xA0\xC3\xA8"},
        {"string_insert", {Str(""), Str(""), RValue(1)}, ""},
        {"string_insert", {Str("X"), Str(""), RValue(0)}, "X"},
        {"string_replace_all", {Str("aaaa"), Str("aa"), Str("a")}, "aa"},
        {"string_replace_all", {Str("abc"), Str(""), Str("x")}, "abc"},
        {"string_replace_all", {Str("a.b.c"), Str("."), Str("--")}, "a--b--c"},
        {"string_replace_all", {Str(""), Str("."), Str("-")}, ""},
        {"string_replace", {Str("a.b.c"), Str("."), Str("-")}, "a-b.c"},
        {"string_repeat", {Str("ab"), RValue(3)}, "ababab"},
        {"string_repeat", {Str("ab"), RValue(0)}, ""},
        {"string_repeat", {Str(""), RValue(2147483647)}, ""},
        {"string_repeat", {Str("ab"), RValue(1200000000)}, "!Memory allocation failed: Attempting to allocate 2400000000 bytes\n"},
        {"string_upper", {Str("abc \xE2\x82\xAC")}, "ABC \xE2\x82\xAC"},
        {"string_lower", {Str("ABC \xE2\x82\xAC")}, "abc \xE2\x82\xAC"},
        // Case maps beyond ASCII whatever the process locale is (tests run in "C").
        {"string_upper", {Str("citt\xC3\xA0 \xC3\xA9\xC3\xA8 \xCE\xB1\xCF\x89 \xD0\xB4")}, "CITT\xC3\x80 \xC3\x89\xC3\x88 \xCE\x91\xCE\xA9 \xD0\x94"},
        {"string_lower", {Str("CITT\xC3\x80 \xC4\xB0 \xC7\x85")}, "citt\xC3\xA0 \xC4\xB0 \xC7\x86"},
        {"string_upper", {Str("stra\xC3\x9F" "e \xF0\x90\x90\xA8")}, "STRA\xC3\x9F" "E \xF0\x90\x90\xA8"},
        {"string_letters", {Str("a1\xC3\xA9-B2")}, "aB"},
        {"string_digits", {Str("a1\xC3\xA9-B2")}, "12"},
        {"string_lettersdigits", {Str("a1\xC3\xA9-B2")}, "a1B2"},
        {"string_hash_to_newline", {Str("a#b")}, "a\r\nb"},
        {"string_hash_to_newline", {Str("a\\#b")}, "a#b"},
        {"string_hash_to_newline", {Str("a\\\\#b")}, "a\\#b"},
        {"string_format", {RValue(3.14159), RValue(4), RValue(2)}, "   3.14"},
        {"string_format", {RValue(12.345), RValue(2), RValue(1)}, "12.3"},
        {"string_format", {RValue(-5), RValue(3), RValue(0)}, " -5"},
        {"string_format", {Str("x"), RValue(3), RValue(0)}, "x"},
        {"string_set_byte_at", {Str("abc"), RValue(2), RValue(0x158)}, "aXc"},
        {"string_set_byte_at", {Str("abc"), RValue(4), RValue(65)}, "!string_set_byte_at : index beyond end of string"},
        {"chr", {RValue(0x20AC)}, "\xE2\x82\xAC"},
        {"chr", {RValue(0)}, ""},
        {"ansi_char", {RValue(0x1E9)}, "\xE9"},
    };
    // The messages are compared whole, so spacing and line ends in them count too.
    for (TextCase& c : cases) EXPECT_EQ(Text(c.name, c.args), c.expected) << c.name;
}

// Without a set, white space is trimmed, including the ideographic and no-break spaces, while the
// space inside "x y" stays. With a set, pieces are tried in array order and trimming repeats:
// "abx" with "a", "ab" loses "a", and the "bx" left matches neither. Had the longer piece won,
// only "x" would remain. "xabab" loses "ab" twice.
TEST_F(StringBuiltins, TrimsSpaceAndSets) {
    TextCase cases[] = {
        {"string_trim", {Str(" \t\xE3\x80\x80x y\xC2\xA0 ")}, "x y"},
        {"string_trim", {Str("   ")}, ""},
        {"string_trim_start", {Str("  x  ")}, "x  "},
        {"string_trim_end", {Str("  x  ")}, "  x"},
        {"string_trim", {Str("--x--"), Arr({Str("-")})}, "x"},
        {"string_trim_start", {Str("abx"), Arr({Str("a"), Str("ab")})}, "bx"},
        {"string_trim_end", {Str("xabab"), Arr({Str("ab")})}, "x"},
        {"string_trim", {Str("x"), Arr({RValue(1)})}, "!string_trim :: argument1 should be an array of strings"},
        {"string_trim_start", {}, "!string_trim_start:: function expects either 1 or 2 arguments"},
        {"string_trim_end", {Str("a"), Str("b"), Str("c")}, "!string_trim_end :: function expects either 1 or 2 arguments"},
    };
    for (TextCase& c : cases) EXPECT_EQ(Text(c.name, c.args), c.expected) << c.name;
}

// An empty piece matches at both ends, and a piece longer than the text is simply no match.
TEST_F(StringBuiltins, PrefixesAndSuffixesGiveBools) {
    struct Case {
        const char* name;
        const char* text;
        const char* piece;
        bool expected;
    } cases[] = {
        {"string_starts_with", "abc", "", true},   {"string_starts_with", "abc", "ab", true},
        {"string_starts_with", "ab", "abc", false}, {"string_ends_with", "abc", "", true},
        {"string_ends_with", "abc", "bc", true},    {"string_ends_with", "bc", "abc", false},
    };
    for (const Case& c : cases) {
        RValue r = Call(c.name, {Str(c.text), Str(c.piece)});
        // The kind is checked apart from the value, since a plain number 1 would pass the
        // comparison below.
        EXPECT_EQ(r.Kind(), VALUE_BOOL);
        EXPECT_EQ(r.val != 0, c.expected) << c.name << " " << c.text << " " << c.piece;
    }
}

// Placeholders are filled in one pass: a value that itself reads "{1}" is not expanded again, so
// "{0}{1}" gives "{1}z". A placeholder with no value for its number stays as written, and so does
// a lone brace. In string_join_ext an offset of -1 starts at the last element and a count of -2
// walks back over two, which gives "3, 2".
TEST_F(StringBuiltins, ValueToTextAndPlaceholders) {
    RValue undefined;
    // A default RValue is unset, which is a different kind from undefined, so the kind is written
    // by hand.
    undefined.kind = VALUE_UNDEFINED;
    TextCase cases[] = {
        {"string", {RValue(3)}, "3"},
        {"string", {RValue(2.5)}, "2.50"},
        {"string", {RValue(1e20)}, "100000000000000000000.00"},
        {"string", {RValue(true)}, "1"},
        {"string", {undefined}, "undefined"},
        {"string", {Arr({RValue(1), Str("a")})}, "[ 1,\"a\" ]"},
        {"string", {Str("{1} {0}"), Str("x"), Str("y")}, "y x"},
        {"string", {Str("{2} {0}"), Str("x"), Str("y")}, "{2} x"},
        {"string", {Str("{ {0}"), Str("x")}, "{ x"},
        {"string", {Str("{0}{1}"), Str("{1}"), Str("z")}, "{1}z"},
        {"string", {}, ""},
        {"string_ext", {Str("{0}-{1}"), Arr({RValue(1), Str("b")})}, "1-b"},
        {"string_ext", {RValue(1), Arr({})}, "!string_ext :: argument 0 is not a string"},
        {"string_ext", {Str("a"), RValue(1)}, "!string_ext :: argument 1 is not an array"},
        {"string_join", {Str("-"), Str("a"), Str("b"), Str("c")}, "a-b-c"},
        {"string_join", {Str("-")}, ""},
        {"string_join_ext", {Str(", "), Arr({RValue(1), RValue(2), RValue(3)}), RValue(-1), RValue(-2)}, "3, 2"},
        {"string_join_ext", {Str(","), RValue(1)}, "!string_build_ext :: argument 1 is not an array"},
        {"string_concat", {Str("a"), RValue(1), Str("b")}, "a1b"},
        {"string_concat", {}, "!string_concat :: needs at least 1 argument to operate on"},
        {"string_concat_ext", {Arr({Str("a"), Str("b"), Str("c")}), RValue(1)}, "bc"},
        {"string_concat_ext", {Str("a")}, "!string_build_ext :: argument 0 is not an array"},
    };
    for (TextCase& c : cases) EXPECT_EQ(Text(c.name, c.args), c.expected) << c.name;
}

// The third argument drops empty pieces and the fourth limits the number of cuts. One cut of
// "a,,b" leaves ",b" with its separator still in it, and no cuts give the text back whole. An
// empty text yields one empty piece, or no pieces when empty ones are dropped. An empty separator,
// or an empty array of them, cuts nothing.
TEST_F(StringBuiltins, SplitsIntoPieces) {
    using Pieces = std::vector<std::string>;
    struct Case {
        const char* name;
        std::vector<RValue> args;
        Pieces expected;
    } cases[] = {
        {"string_split", {Str("a,,b"), Str(",")}, {"a", "", "b"}},
        {"string_split", {Str("a,,b"), Str(","), RValue(true)}, {"a", "b"}},
        {"string_split", {Str("a,,b"), Str(","), RValue(false), RValue(1)}, {"a", ",b"}},
        {"string_split", {Str("a,b"), Str(","), RValue(false), RValue(0)}, {"a,b"}},
        {"string_split", {Str("abc"), Str(",")}, {"abc"}},
        {"string_split", {Str(""), Str(",")}, {""}},
        {"string_split", {Str(""), Str(","), RValue(true)}, {}},
        {"string_split", {Str("abc"), Str("")}, {"abc"}},
        {"string_split", {Str("a\xC3\xA9" "b"), Str("\xC3\xA9")}, {"a", "b"}},
        {"string_split_ext", {Str("a,b;c"), Arr({Str(","), Str(";")})}, {"a", "b", "c"}},
        {"string_split_ext", {Str("a,b"), Arr({})}, {"a,b"}},
    };
    for (Case& c : cases) EXPECT_EQ(Texts(Call(c.name, c.args)), c.expected) << c.name;
    EXPECT_EQ(Error("string_split_ext", {Str("a"), Str(",")}), "string_split_ext :: argument 1 is not an array");
}

}  // namespace
