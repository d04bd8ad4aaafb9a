#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "runtime/lib/utf8.h"

TEST(Utf8, LengthsCountCodePointsAndStopAtTheZero) {
    struct Case {
        const char* text;
        int length;
    } cases[] = {
        {"", 0},
        {"\xF0\x9F\x98\x80", 1},
        {"a\xC3\xA9z", 3},
        {"\xE2\x82", 1},  // a cut three-byte sequence
        {"0123456789abcdef\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 20},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_strlen(c.text), c.length) << c.text;
    // A cut sequence: the walk by lead byte stops at the zero.
    EXPECT_EQ(utf8_char_span("\xE2\x82"), 2);
    EXPECT_EQ(utf8_char_len(0xE2), 3);
}

TEST(Utf8, EncodesAndDecodes) {
    struct Case {
        uint32_t code;
        const char* bytes;
    } cases[] = {{0x41, "A"}, {0xE9, "\xC3\xA9"}, {0x20AC, "\xE2\x82\xAC"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
    for (const Case& c : cases) {
        char buffer[8] = {};
        char* cursor = buffer;
        utf8_put_char(&cursor, c.code);
        EXPECT_STREQ(buffer, c.bytes);
        EXPECT_EQ(cursor - buffer, (long)std::strlen(c.bytes));
        const char* read = buffer;
        EXPECT_EQ(utf8_get_char(&read), c.code);
        EXPECT_EQ(read, cursor);
    }
    EXPECT_EQ(utf8_peek_char(""), 0u);
}

TEST(Utf8, WhiteSpaceClass) {
    for (const char* space : {" ", "\t", "\r", "\xE2\x80\x8B", "\xEF\xBB\xBF", "\xE3\x80\x80", "\xC2\xA0"})
        EXPECT_TRUE(utf8_is_space(space)) << space;
    for (const char* other : {"", "a", "\x1C", "\x1F", "\xE2\x80\x8E"}) EXPECT_FALSE(utf8_is_space(other)) << other;
}

TEST(Utf8, BackwardSearchFindsOnlyRealSeparators) {
    const char* path = "dir/sub\\file.txt";
    EXPECT_EQ(utf8_strrchr2(path, '/', '\\'), path + 7);
    // U+0400 ends in the byte 0x80; no continuation byte is taken for a character.
    const char* cyrillic = "a/\xD0\x80o";
    EXPECT_EQ(utf8_strrchr2(cyrillic, '/', '\\'), cyrillic + 1);
    EXPECT_EQ(utf8_strrchr2("plain", '/', '\\'), nullptr);
}

TEST(Utf8, Comparisons) {
    EXPECT_EQ(utf8_stricmp("Hello", "hELLO"), 0);
    EXPECT_EQ(utf8_stricmp("Citt\xC3\xA0", "CITT\xC3\x80"), 0);
    EXPECT_LT(utf8_stricmp("a", "b"), 0);
    EXPECT_EQ(utf8_strncmp("abcx", "abcy", 3), 0);
    EXPECT_NE(utf8_strncmp("abcx", "abcy", 4), 0);
    EXPECT_EQ(utf8_strncmp("ab", "ab", 10), 0);
}

// A skip lands where stepping one character at a time lands, inside long
// runs of single bytes (which it steps over eight at a time), across longer
// sequences, at the terminating zero and inside a sequence cut by it.
TEST(Utf8, SkipStepsCharactersAndStopsAtTheZero) {
    auto oneByOne = [](const char* text, int count) {
        while (count-- > 0 && *text) text += utf8_char_span(text);
        return text;
    };
    const std::string ascii(37, 'a');
    const std::string texts[] = {
        ascii,
        ascii + "\xC3\xA8" + ascii + "\xE2\x82\xAC" + "xyz" + "\xF0\x9F\x98\x80" + ascii,
        "\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8",
        ascii + "\xE2\x82",  // a sequence cut by the zero
        "",
    };
    for (const std::string& text : texts)
        for (int count = -1; count <= int(text.size()) + 9; ++count)
            EXPECT_EQ(utf8_skip(text.c_str(), count) - text.c_str(), oneByOne(text.c_str(), count) - text.c_str())
                << "count " << count << " in a text of " << text.size() << " bytes";
}

// The steps a skip takes to pass a whole text are the fewest that land on
// its end, whatever the text holds; a text whose last character its end cuts
// short is told apart, since text after it would be part of that character.
TEST(Utf8, SkipStepsOverAWholeTextAreTheFewestThatReachItsEnd) {
    const std::string ascii(37, 'a');
    struct Case {
        std::string text;
        bool whole;
    } cases[] = {
        {"", true},
        {ascii, true},
        {ascii + "\xC3\xA8" + ascii + "\xE2\x82\xAC" + "xyz" + "\xF0\x9F\x98\x80" + ascii, true},
        {"\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8", true},
        {ascii + "\xE2\x82", false},   // a sequence cut by the end
        {"\xF0\x9F", false},
        {"ab\x80" "cd", true},          // a stray continuation byte leads a step of two
        {"ab\x80", false},
    };
    for (const Case& c : cases) {
        const char* text = c.text.c_str();
        bool whole = !c.whole;
        const int64_t steps = utf8_skip_steps(text, c.text.size(), &whole);
        EXPECT_EQ(whole, c.whole) << c.text;
        EXPECT_EQ(utf8_skip(text, int(steps)), text + c.text.size()) << c.text;
        if (steps > 0) {
            EXPECT_LT(utf8_skip(text, int(steps) - 1), text + c.text.size()) << c.text;
        }
    }
}
