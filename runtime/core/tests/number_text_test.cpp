/*
 * Checks the conversions between numbers and text by running tables of inputs through the parser,
 * the writer, JS_ToString and the white space test, and comparing kinds as well as values. Two
 * small helpers wrap the out-parameter and buffer style of the calls so that a row fits in one
 * expression. The last test repeats a few conversions under a decimal-comma locale; it changes
 * LC_NUMERIC for the whole process, so it puts the saved setting back at its end.
 */
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "runtime/core/js_convert.h"
#include "runtime/core/number_text.h"
#include "runtime/core/value.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// Returns the whole RValue rather than a double, since the tests also check which kind the parser
// chose.
RValue Parsed(const char* text, bool int64Preference = false) {
    RValue out;
    NumberText_Parse(text, int64Preference, &out);
    return out;
}

std::string Written(double value) {
    char buffer[NUMBER_TEXT_SIZE];
    NumberText_Write(value, buffer);
    return buffer;
}

TEST(NumberText, TextToNumber) {
    struct Row {
        const char* text;
        double expected;  // NaN rows expect NaN
    } rows[] = {
        {" 42 ", 42},
        {"42x", NAN},
        {"", 0},
        {"   ", 0},
        {"0x1F", 31},
        {"0X7fffffff", 2147483647},
        {"0x", NAN},
        {"0xg", NAN},
        {"0x1F z", NAN},
        {"Infinity", kInf},
        {"+Infinity", kInf},
        {"-Infinity", -kInf},
        {" Infinity\t", kInf},
        {"infinity", NAN},
        {"Infinityx", NAN},
        {"1e3", 1000},
        {".5", 0.5},
        {"-2.5e-3", -0.0025},
        {"+7", 7},
        {".", NAN},
        {"- 1", NAN},
        {"abc", NAN},
        {"\xE3\x80\x80" "12", 12},         // U+3000 ideographic space before
        {"12\xEF\xBB\xBF", 12},            // U+FEFF after
        {"\xC2\xA0" "3\xE2\x80\xA8", 3},   // U+00A0 before, U+2028 after
        {"5\xD0\x8E\xD0\xB0", NAN},        // two-byte letters after the digits are not white space
        {"5\xF0\x9F", NAN},                // a sequence cut by the end of the text
    };
    // NaN compares unequal even to itself, so those rows need isnan in place of EXPECT_EQ.
    for (const Row& row : rows) {
        RValue v = Parsed(row.text);
        ASSERT_EQ(v.Kind(), VALUE_NUMBER) << row.text;
        if (std::isnan(row.expected))
            EXPECT_TRUE(std::isnan(v.val)) << row.text;
        else
            EXPECT_EQ(v.val, row.expected) << row.text;
    }
    // A null pointer reads as 0, the same as the empty text in the table.
    EXPECT_EQ(Parsed(nullptr).val, 0.0);
}

TEST(NumberText, HexadecimalThatNeedsAnInt64) {
    // 4294967295 is above the 32-bit signed maximum, so the kind becomes VALUE_INT64; 0x7fffffff
    // in the table above, exactly that maximum, stays a VALUE_NUMBER.
    RValue wide = Parsed("0xFFFFFFFF");
    EXPECT_EQ(wide.Kind(), VALUE_INT64);
    EXPECT_EQ(wide.v64, 4294967295);
    RValue preferred = Parsed("0x1F", true);
    EXPECT_EQ(preferred.Kind(), VALUE_INT64);
    EXPECT_EQ(preferred.v64, 31);
    // The text is 2^64 + 1, which leaves 1 after wrapping. The kind follows the wrapped value, not
    // the count of digits, hence a plain number.
    RValue wrapped = Parsed("0x10000000000000001");  // wraps in 64 bits
    EXPECT_EQ(wrapped.Kind(), VALUE_NUMBER);
    EXPECT_EQ(wrapped.val, 1);
    // The digits alone would need an int64, but the stray character after them turns the result
    // into a NaN of the number kind.
    RValue trailing = Parsed("0xFFFFFFFFF!");
    EXPECT_EQ(trailing.Kind(), VALUE_NUMBER);
    EXPECT_TRUE(std::isnan(trailing.val));
}

TEST(NumberText, WhiteSpaceCategories) {
    for (uint32_t cp : {0x20u, 0x09u, 0x0Du, 0xA0u, 0x2028u, 0x3000u, 0xFEFFu, 0x200Bu, 0x903u, 0xE000u, 0xD800u, 0x10FFFDu})
        EXPECT_TRUE(Char_IsWhiteSpace(cp)) << std::hex << cp;
    // 0x110000 is one past the last Unicode code point, so out-of-range input must give false.
    for (uint32_t cp : {0x0u, 0x1Fu, 0x85u, 0x41u, 0x430u, 0x4E00u, 0x110000u})
        EXPECT_FALSE(Char_IsWhiteSpace(cp)) << std::hex << cp;
}

TEST(NumberText, ShortestText) {
    struct Row {
        double value;
        const char* text;
    } rows[] = {
        {0.5, "0.5"},
        {1e-6, "0.000001"},
        {1e-7, "1e-7"},
        {123.456, "123.456"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {1.5e300, "1.5e+300"},
        {-2, "-2"},
        {9007199254740992.0, "9007199254740992"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-1.25e-10, "-1.25e-10"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    // The rows pin where the notation changes: 1e20 is written out in full and 1e21 gets an
    // exponent, while 1e-6 stays decimal and 1e-7 does not.
    for (const Row& row : rows) EXPECT_EQ(Written(row.value), row.text) << row.text;
}

TEST(NumberText, StringConversionOfNumbers) {
    struct Row {
        RValue value;
        const char* text;
    } rows[] = {
        {RValue(std::nan("")), "NaN"},
        {RValue(kInf), "Infinity"},
        {RValue(-kInf), "-Infinity"},
        {RValue(-0.0), "0"},
        {RValue(1e21), "1e+21"},
        {RValue((int64_t)-12), "-12"},
        {RValue(true), "true"},
    };
    // Negative zero loses its sign here, and a zero return from JS_ToString means success.
    for (Row& row : rows) {
        RValue out;
        EXPECT_EQ(JS_ToString(&out, &row.value), 0);
        EXPECT_STREQ(out.CStrOrEmpty(), row.text);
    }
}

// Switches LC_NUMERIC to Italian (decimal comma); when the machine has no such
// locale, compiles one into a temporary folder. Returns false when neither works.
// The compiled locale's folder goes when the test ends.
bool SwitchToItalianNumbers(std::string* madeFolder) {
    if (std::setlocale(LC_NUMERIC, "it_IT.UTF-8")) return true;
    std::string folder = (std::filesystem::temp_directory_path() / "orvena_locale_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer;
    // afterwards folder holds the real path.
    if (!mkdtemp(folder.data())) return false;
    *madeFolder = folder;
    std::string command = "localedef -i it_IT -f UTF-8 " + folder + "/it_IT.UTF-8 >/dev/null 2>&1";
    // The caller's madeFolder is already filled in by now, so the folder can be removed even when
    // compiling fails.
    if (std::system(command.c_str()) != 0) return false;
    // LOCPATH tells the C library where to look for locales, so it must be set before the second
    // setlocale call.
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "it_IT.UTF-8") != nullptr;
}

TEST(NumberText, DoesNotFollowTheLocale) {
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    std::string madeFolder;
    bool switched = SwitchToItalianNumbers(&madeFolder);
    if (!madeFolder.empty()) std::filesystem::remove_all(madeFolder);  // a loaded locale stays mapped
    if (!switched) GTEST_SKIP() << "no Italian locale can be made here";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    EXPECT_STREQ(probe, "2,5");  // the C library does follow it
    RValue v = Parsed("2.5");
    EXPECT_EQ(v.val, 2.5);
    double d = 0;
    // The scan stops at the comma and returns a pointer to it, leaving 2 in d; following the
    // locale would have given 2.5.
    EXPECT_EQ(*Text_ScanReal("2,5", &d), ',');
    EXPECT_EQ(d, 2);
    EXPECT_EQ(Written(2.5), "2.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
