/*
 * Checks the runtime's checksum, hash, Base64, text conversion, environment, path and rounding
 * helpers against fixed expected values. Functions that hand back newly allocated text go through
 * one helper, which copies the text and frees the original, so the tests compare plain strings.
 * Cases that expect a reported error open an ErrorSuppressScope first and then ask it whether one
 * is pending.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/support.h"

namespace {

// New texts of the utilities, freed through the memory manager.
template <typename T>
std::basic_string<T> Take(T* text) {
    // Null becomes an empty string here, so a test that must tell null from empty text compares
    // the raw pointer instead.
    std::basic_string<T> copy = text ? text : std::basic_string<T>();
    MemoryManager::Free(text);
    return copy;
}

TEST(Support, Crc32Vectors) {
    crc32_init_table();
    // With no bytes to take in, the result is the starting value 0xFFFFFFFF, for null as for empty
    // text.
    EXPECT_EQ(crc32_string(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(crc32_string(""), 0xFFFFFFFFu);
    // Without the final inversion: the complement of the usual check value.
    EXPECT_EQ(crc32_string("123456789"), ~0xCBF43926u);
    EXPECT_EQ(crc32_buffer("123456789", 9), ~0xCBF43926u);
    // The given length counts, not the NUL: all three bytes enter the sum, so the result differs
    // from that of "a" alone.
    EXPECT_NE(crc32_buffer("a\0b", 3), crc32_string("a"));
}

TEST(Support, Murmur3Vectors) {
    struct Case {
        const char* bytes;
        size_t length;
        uint32_t seed;
        uint32_t hash;
    };
    // The seed matters even for empty input. The lengths cover input with and without bytes left
    // over after the 4-byte blocks: 4 leaves none, 13 leaves 1, 3 and 43 leave 3.
    const Case cases[] = {
        {"", 0, 0, 0},
        {"", 0, 1, 0x514E28B7},
        {"", 0, 0xffffffff, 0x81F16F39},
        {"\0\0\0\0", 4, 0, 0x2362F9DE},
        {"aaaa", 4, 0x9747b28c, 0x5A97808A},
        {"abc", 3, 0, 0xB3DD93FA},
        {"Hello, world!", 13, 0x9747b28c, 0x24884CBA},
        {"The quick brown fox jumps over the lazy dog", 43, 0x9747b28c, 0x2FA826CD},
    };
    for (const Case& c : cases) EXPECT_EQ(murmur3_32(c.bytes, c.length, c.seed), c.hash) << c.bytes;
    EXPECT_EQ(murmur3_32_string(""), 0u);
    EXPECT_EQ(murmur3_32_string("abc"), 0xB3DD93FAu);
}

TEST(Support, Base64RoundTrips) {
    struct Case {
        const char* plain;
        const char* encoded;
        size_t decodedSize;
    };
    // The lengths 3, 2 and 1 need no, one and two padding signs. 11 bytes are three full groups
    // and 2 bytes more, so 16 characters with one sign.
    const Case cases[] = {{"abc", "YWJj", 3}, {"ab", "YWI=", 2}, {"a", "YQ==", 1}, {"", "", 0},
                          {"Ciao, mondo", "Q2lhbywgbW9uZG8=", 11}};
    for (const Case& c : cases) {
        char out[64];
        // The result counts the characters without the NUL, 4 for "abc"; the string compare after
        // it needs that NUL to be there.
        EXPECT_EQ(Base64_EncodeToBuffer(c.plain, std::strlen(c.plain), out, sizeof out), (int)std::strlen(c.encoded));
        EXPECT_STREQ(out, c.encoded);
        EXPECT_EQ(base64_decoded_size(c.encoded), c.decodedSize) << c.encoded;
        char back[64];
        EXPECT_EQ(Base64_DecodeToBuffer(c.encoded, back, sizeof back, true), c.decodedSize);
        EXPECT_STREQ(back, c.plain);
    }
    EXPECT_EQ(base64_decoded_size("YWI"), 2u) << "an unpadded last group counts the same";
}

TEST(Support, Base64EncodeRefusesASmallBuffer) {
    char out[8];
    // The fill shows that a refused call writes nothing, not even the first group that would have
    // fitted.
    std::memset(out, '#', sizeof out);
    ErrorSuppressScope suppress;
    EXPECT_EQ(Base64_EncodeToBuffer("abcdef", 6, out, 8), -1) << "8 characters and a NUL need 9 bytes";
    EXPECT_TRUE(suppress.Pending());
    EXPECT_EQ(out[0], '#');
}

TEST(Support, Base64DecodeStopsAndFits) {
    char out[16];
    // Stops at the first character outside the alphabet; bytes so far stay.
    EXPECT_EQ(Base64_DecodeToBuffer("YWJj*ZGVm", out, sizeof out, true), 3u);
    EXPECT_STREQ(out, "abc");
    // Only what fits is written; with terminate the last byte holds the NUL.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(Base64_DecodeToBuffer("YWJjZGVm", out, 4, true), 3u);
    EXPECT_EQ(std::string(out, 4), std::string("abc\0", 4));
    EXPECT_EQ(out[4], '#');
    // Without terminate all 4 bytes are data and no NUL follows, hence the comparison by explicit
    // length.
    EXPECT_EQ(Base64_DecodeToBuffer("YWJjZGVm", out, 4, false), 4u);
    EXPECT_EQ(std::string(out, 5), "abcd#");
}

TEST(Support, Utf8AndUtf16) {
    const char* text = "Citt\xC3\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80";  // "Città € 😀"
    std::u16string wide = Take(utf8_to_utf16(text));
    // The last character lies above U+FFFF, so it takes four bytes in UTF-8 and a surrogate pair
    // in UTF-16; the way back must join the pair again.
    EXPECT_EQ(wide, u"Citt\u00E0 \u20AC \U0001F600");
    EXPECT_EQ(Take(utf16_to_utf8(wide.c_str())), text);
    // Malformed input becomes U+FFFD instead of being read past.
    EXPECT_EQ(Take(utf8_to_utf16("a\xC3")), u"a\uFFFD");
    // These two bytes would be a long form of '/'. Each is replaced on its own, hence two U+FFFD.
    EXPECT_EQ(Take(utf8_to_utf16("\xC0\xAF")), u"\uFFFD\uFFFD") << "overlong";
    // 0xD800 is a high surrogate with no low one after it. It alone is replaced, by EF BF BD in
    // UTF-8, and the 'y' behind it is kept.
    const char16_t lone[] = {u'x', 0xD800, u'y', 0};
    EXPECT_EQ(Take(utf16_to_utf8(lone)), "x\xEF\xBF\xBDy");
    EXPECT_EQ(utf8_to_utf16(nullptr), nullptr);
    EXPECT_EQ(Take(wide_to_narrow(u"abc")), "abc");
}

TEST(Support, EnvironmentText) {
    setenv("ORVENA_SUPPORT_TEST", "valore \xC3\xA8", 1);
    EXPECT_EQ(Take(env_get_utf8("ORVENA_SUPPORT_TEST")), "valore \xC3\xA8");
    unsetenv("ORVENA_SUPPORT_TEST");
    // An unset variable gives null rather than empty text, which Take would hide.
    EXPECT_EQ(env_get_utf8("ORVENA_SUPPORT_TEST"), nullptr);
}

TEST(Support, PathDirectoryPart) {
    struct Case {
        const char* path;
        bool keep;
        const char* part;
    };
    // The last separator of either kind decides: "dir/sub\f" is cut at the backslash. Without a
    // separator the part is empty.
    const Case cases[] = {{"C:/a/b.txt", false, "C:/a"}, {"C:/a/b.txt", true, "C:/a/"}, {"b.txt", true, ""},
                          {"a\\b\\c", false, "a\\b"},      {"dir/sub\\f", true, "dir/sub\\"}};
    for (const Case& c : cases) EXPECT_EQ(Take(path_directory_part(c.path, c.keep)), c.part) << c.path;
}

TEST(Support, NextPowerOfTwo) {
    struct Case {
        uint32_t n, power;
    };
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{5, 8}, Case{64, 64}, Case{65, 128},
                   Case{0x80000000u, 0x80000000u}})
        EXPECT_EQ(next_power_of_two(c.n), c.power) << c.n;
    ErrorSuppressScope suppress;
    // No 32-bit power of two is large enough above 0x80000000, so the result stays at that value
    // and an error is reported.
    EXPECT_EQ(next_power_of_two(0x80000001u), 0x80000000u);
    EXPECT_TRUE(suppress.Pending());
    EXPECT_NE(next_power_of_two(0xFFFFFFFFu), 0u);
}

}  // namespace
