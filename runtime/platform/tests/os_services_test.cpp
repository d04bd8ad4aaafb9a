/*
 * Table-driven checks of the text handling behind the platform builtins: URLs, locale names,
 * kernel releases and digest input. Most cases are pure functions of a string; only the opener
 * test replaces a global service, to record the arguments instead of starting a program.
 */
#include "runtime/platform/os_services.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/platform/platform_builtins.h"

namespace {

TEST(Url, ClassifiedByWhereItsFirstColonStandsAndItsScheme) {
    const struct {
        const char* text;
        UrlTarget target;
    } kCases[] = {
        {"readme.txt", UrlTarget::File},
        {"C:/games/readme.txt", UrlTarget::File},  // a drive letter, not a scheme
        {"https://example.org", UrlTarget::Address},
        {"mailto:ada@example.org", UrlTarget::Address},
        {"file:readme.txt", UrlTarget::Unsupported},
        {"FILE:///etc/passwd", UrlTarget::Unsupported},
        {"JavaScript:alert(1)", UrlTarget::Unsupported},
        {"HTTPS://example.org", UrlTarget::Address},
        {"http:/x", UrlTarget::Address},
        // Only the browser's and the mail program's schemes are opened.
        {"vbscript:msgbox(1)", UrlTarget::Unsupported},
        {"data:text/html,<script>alert(1)</script>", UrlTarget::Unsupported},
        {"view-source:file:///etc/passwd", UrlTarget::Unsupported},
        {"httpx://example.org", UrlTarget::Unsupported},
        {"smb://host/share", UrlTarget::Unsupported},
        {"-x:y", UrlTarget::Unsupported},
    };
    // The text is streamed into the failure message, since one loop covers all the cases.
    for (const auto& c : kCases) EXPECT_EQ(Url_Classify(c.text), c.target) << c.text;
}

// Backslashes turn into slashes as well, so a Windows style address ends up in the same form as
// the others.
TEST(Url, SlashesAreCollapsedButTheSchemesTwoStay) {
    const struct {
        const char* text;
        const char* normalised;
    } kCases[] = {
        {"https://example.org//a///b", "https://example.org/a/b"},
        {"https:////example.org", "https://example.org"},
        {"http:/x", "http:/x"},  // a single one after the colon stays single
        {"http:\\\\host\\path\\\\file", "http://host/path/file"},
        {"mailto:ada@example.org", "mailto:ada@example.org"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Url_Normalise(c.text), c.normalised) << c.text;
}

// Encoding works byte by byte: the two UTF-8 bytes C3 A9 give %C3%A9, while the path's slashes
// stay as they are.
TEST(Url, AFileBecomesAFileUriWithItsOddBytesEncoded) {
    EXPECT_EQ(Url_FileUri("/home/ada/my notes;1.txt"), "file:///home/ada/my%20notes%3B1.txt");
    EXPECT_EQ(Url_FileUri("/tmp/perch\xC3\xA9"), "file:///tmp/perch%C3%A9");
}

TEST(Url, OnlyAWellFormedSchemeReachesTheOpenerAsOneArgument) {
    std::vector<std::string> seen;
    // The launch lambda captures nothing, so it reaches the local vector through a static pointer.
    static std::vector<std::string>* s_seen = nullptr;
    s_seen = &seen;
    UrlLauncherServices saved = g_UrlLauncherServices;
    g_UrlLauncherServices.launch = [](const char* const* argv) {
        // The argument list ends with a null pointer, as for exec.
        for (const char* const* a = argv; *a; ++a) s_seen->push_back(*a);
        return true;
    };
    EXPECT_EQ(OpenURL("--help:x"), 1.0);
    EXPECT_EQ(OpenURL("1http://x"), 1.0);
    EXPECT_EQ(OpenURL("vbscript:msgbox(1)"), 1.0);
    EXPECT_EQ(OpenURL("view-source:file:///etc/passwd"), 1.0);
    // The four refusals answered 1 and launched nothing: a leading dash, a leading digit and two
    // schemes outside the accepted ones.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(OpenURL("https://example.org/$(reboot) `x`"), 0.0);
    // The space, the backquotes and the dollar sign arrive unchanged in a single argument, so no
    // shell has split or expanded them.
    EXPECT_EQ(seen, (std::vector<std::string>{"xdg-open", "https://example.org/$(reboot) `x`"}));
    // Needed before returning: the recording launcher writes to a vector that dies with this test.
    g_UrlLauncherServices = saved;
}

// The encoding and the modifier are dropped. Only C, POSIX and an empty name fall back to en and
// US; a bare language such as fr keeps an empty region.
TEST(Locale, LanguageAndCountryFromTheLocaleName) {
    const struct {
        const char* locale;
        const char* language;
        const char* region;
    } kCases[] = {
        {"it_IT.UTF-8", "it", "IT"},
        {"pt_BR", "pt", "BR"},
        {"de_DE.UTF-8@euro", "de", "DE"},
        {"fr", "fr", ""},
        {"C", "en", "US"},
        {"POSIX", "en", "US"},
        {"", "en", "US"},
    };
    for (const auto& c : kCases) {
        std::string language, region;
        Os_ParseLocale(c.locale, &language, &region);
        EXPECT_EQ(language, c.language) << c.locale;
        EXPECT_EQ(region, c.region) << c.locale;
    }
}

// 6.1 gives 393217, and whatever follows the minor number is ignored. A release without a minor
// number answers -1.
TEST(Version, KernelReleaseAsMajorTimes65536PlusMinor) {
    EXPECT_EQ(Os_ParseRelease("6.1.0-18-amd64"), 6 * 65536 + 1);
    EXPECT_EQ(Os_ParseRelease("5.15"), 5 * 65536 + 15);
    EXPECT_EQ(Os_ParseRelease("6"), -1);
    EXPECT_EQ(Os_ParseRelease("unknown"), -1);
}

TEST(DigestInput, UnicodeUnitsAreLowBitsThenHighBitsNotSurrogates) {
    // The explicit length keeps the embedded zero bytes, which would otherwise end the expected
    // string.
    EXPECT_EQ(Digest_TextUnicodeUnits("ab"), std::string("a\0b\0", 4));
    EXPECT_EQ(Digest_TextUnicodeUnits("\xC3\xA8"), std::string("\xE8\0", 2));
    EXPECT_EQ(Digest_TextUnicodeUnits("\xE2\x82\xAC"), std::string("\xAC\x20", 2));
    // U+1F600 gives the low unit F600 and then the high unit 0001, each with its low byte first.
    EXPECT_EQ(Digest_TextUnicodeUnits("\xF0\x9F\x98\x80"), std::string("\x00\xF6\x01\x00", 4));
    // A sequence cut short by the end of the text reads no further.
    EXPECT_EQ(Digest_TextUnicodeUnits("\xE2\x82"), std::string("\x82\x00", 2));
    EXPECT_EQ(Digest_TextUnicodeUnits(""), "");
}

}  // namespace
