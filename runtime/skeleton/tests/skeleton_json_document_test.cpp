// The skeleton reader's JSON document: what it accepts and refuses, the
// values it reads, and the shape of repeated keys and deep nesting.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runtime/skeleton/skeleton_json_document.h"

namespace skel::json {
namespace {

// An accepted text gives an empty string, so an expected reason is never found in it and the case
// fails. The error is returned by value because the document that holds it ends with this call.
std::string Refusal(const std::string& text) {
    Document document(text.data(), text.size());
    return document.Root() ? "" : document.Error();
}

// Byte positions count from 0 and name the offending byte: in "[1, 2,]" the bracket after the
// second comma is byte 6. An unclosed string is reported at its opening quote instead, byte 1 in
// "[\"abc".
TEST(SkeletonJsonDocument, TextThatIsNotStrictJsonOrStrictUtf8IsRefusedWithWhereItWent) {
    struct Case {
        const char* what;
        // A std::string rather than a char pointer, so that the raw NUL case, built with an
        // explicit length, does not end at its NUL.
        std::string text;
        // Searched for as a part of the error, so a case may pin the wording alone or the wording
        // together with the byte.
        const char* reason;
    } cases[] = {
        {"nothing", "", "ends where a value belongs"},
        {"white space only", " \n", "ends where a value belongs"},
        {"an unclosed object", "{\"a\": 1", "need a ',' or its closing '}'"},
        {"an unclosed string", "[\"abc", "without its closing quote at byte 1"},
        {"a comma before ]", "[1, 2,]", "a value is expected at byte 6"},
        {"a comma before }", "{\"a\": 1,}", "key is not a string"},
        {"a single-quoted string", "['a']", "a value is expected"},
        {"a comment", "[1 /* one */]", "need a ',' or its closing ']'"},
        {"a key without quotes", "{a: 1}", "key is not a string"},
        {"a leading zero", "[01]", "need a ',' or its closing ']'"},
        {"a point without digits", "[1.]", "without digits after its point"},
        {"a bare point", "[.5]", "a value is expected"},
        {"a plus sign", "[+1]", "a value is expected"},
        {"an empty exponent", "[1e]", "without digits in its exponent"},
        {"a lone minus", "[-]", "a number without digits"},
        {"hex", "[0x10]", "need a ',' or its closing ']'"},
        {"a capital literal", "[True]", "a value is expected"},
        {"a cut literal", "[nul]", "a value is expected"},
        {"-NaN", "[-NaN]", "a number without digits"},
        {"text after the value", "{} x", "text after the skeleton at byte 3"},
        {"a second value", "{}{}", "text after the skeleton"},
        // Strings: raw control characters, unknown escapes and everything
        // that is not strict UTF-8.
        {"a raw tab", "[\"a\tb\"]", "a control character in a string at byte 3"},
        {"a raw NUL", std::string("[\"a\0b\"]", 6), "a control character in a string"},
        {"an unknown escape", R"(["a\x41"])", "an unknown escape in a string at byte 3"},
        {"a short \\u escape", R"(["\u12"])", "four hex digits"},
        {"a lone high surrogate escape", R"(["\uD800"])", "a high surrogate escape without its low one"},
        {"a high surrogate before a letter", R"(["\uD800\u0041"])", "a high surrogate escape without its low one"},
        {"a lone low surrogate escape", R"(["\uDC00"])", "a lone low surrogate escape"},
        {"a lone continuation byte", "[\"\x80\"]", "not UTF-8 at byte 2"},
        {"an overlong slash", "[\"\xC0\xAF\"]", "not UTF-8"},
        {"an overlong three-byte form", "[\"\xE0\x80\xAF\"]", "not UTF-8"},
        {"an overlong four-byte form", "[\"\xF0\x80\x80\xAF\"]", "not UTF-8"},
        {"an encoded surrogate", "[\"\xED\xA0\x80\"]", "not UTF-8"},
        {"past U+10FFFF", "[\"\xF4\x90\x80\x80\"]", "not UTF-8"},
        {"a five-byte lead", "[\"\xF8\x88\x80\x80\x80\"]", "not UTF-8"},
        {"a sequence cut by the quote", "[\"\xE2\x82\"]", "not UTF-8"},
        {"a sequence cut by the end", "[\"\xE2\x82", "not UTF-8"},
        {"a bad key", "{\"\xFF\": 1}", "not UTF-8"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after one fails; what and the actual
    // error then tell which case it was.
    for (const Case& c : cases) {
        const std::string error = Refusal(c.text);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": \"" << error << "\"";
    }
}

TEST(SkeletonJsonDocument, StringsNumbersAndLiteralsReadAsWritten) {
    // Raw literals hand the parser its backslash escapes untouched, while the ordinary literal
    // puts real UTF-8 bytes in the text. The space in front and the \r\n\t behind cover white
    // space around the root value.
    const std::string text = R"( {"plain": "abc", "escaped": "q\"\\\/\b\f\n\r\t\u00e9\u20AC\uD83D\uDE00",)"
                             "\"raw\": \"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\","
                             R"("nul": "a\u0000b", "numbers": [0, -0, 42, -7, 123456789012345, 1234567890123456789,
                                 0.5, -2.5e3, 1E2, 1e-400, -1e-400, 1e400, -1e400, 0.000001e400, NaN, Infinity, -Infinity],
                              "t": true, "f": false, "n": null, "empty": {}, "none": []} )"
                             "\r\n\t";
    Document document(text.data(), text.size());
    const Node root = document.Root();
    ASSERT_TRUE(root) << document.Error();
    ASSERT_TRUE(root.Is(Kind::Object));
    EXPECT_EQ(root.Get("plain").String(), "abc");
    // The surrogate pair joins into one code point: 0x10000 + (0x3D << 10) + 0x200 = U+1F600,
    // which is the four bytes F0 9F 98 80.
    EXPECT_EQ(root.Get("escaped").String(), "q\"\\/\b\f\n\r\t\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // The last four bytes are U+10FFFF, the highest code point accepted; the refusal test above
    // has F4 90 80 80, the one right after it.
    EXPECT_EQ(root.Get("raw").String(), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");
    // The length is given because a plain literal would be compared only up to its NUL, as "a".
    EXPECT_EQ(root.Get("nul").String(), std::string("a\0b", 3));
    const Node numbers = root.Get("numbers");
    ASSERT_TRUE(numbers.Is(Kind::Array));
    const double inf = HUGE_VAL;
    // 1e-400 is too small for a double and reads as zero with its sign kept. 0.000001e400 is
    // 1e394, still past the range despite its small digits, so it reads as infinity.
    const double expected[] = {0, -0.0, 42, -7, 123456789012345.0, 1234567890123456789.0, 0.5, -2500, 100, 0, -0.0,
                               inf, -inf, inf};
    // Whole follows the spelling and not the value: 1E2 equals 100 but has an exponent, so it is
    // false, while -0 is true.
    const bool whole[] = {true, true, true, true, true, true, false, false, false, false, false, false, false, false};
    // The three extra entries are NaN and the two infinities, at 14 to 16, checked on their own
    // below since NaN equals nothing. ASSERT, because operator[] does not check its index.
    ASSERT_EQ(numbers.Size(), std::size(expected) + 3);
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Node v = numbers[i];
        ASSERT_TRUE(v.Is(Kind::Number)) << i;
        EXPECT_EQ(v.Number(), expected[i]) << i;
        // 0 and -0.0 compare equal, so the check above cannot see a lost minus sign.
        EXPECT_EQ(std::signbit(v.Number()), std::signbit(expected[i])) << i;
        EXPECT_EQ(v.Whole(), whole[i]) << i;
    }
    EXPECT_TRUE(std::isnan(numbers[14].Number()));
    EXPECT_EQ(numbers[15].Number(), inf);
    EXPECT_EQ(numbers[16].Number(), -inf);
    EXPECT_TRUE(root.Get("t").Is(Kind::True));
    EXPECT_TRUE(root.Get("f").Is(Kind::False));
    EXPECT_TRUE(root.Get("n").Is(Kind::Null));
    EXPECT_TRUE(root.Get("empty").Is(Kind::Object));
    EXPECT_EQ(root.Get("empty").Size(), 0u);
    EXPECT_TRUE(root.Get("none").Is(Kind::Array));
    // The iterator offers only !=, so an empty range is stated as begin not differing from end.
    EXPECT_FALSE(root.Get("none").elements().begin() != root.Get("none").elements().end());
    EXPECT_FALSE(root.Get("missing"));
    EXPECT_FALSE(root.Get("plain").Get("a")) << "a string has no members";
    EXPECT_EQ(root.Get("plain").Number(), 0) << "a string is no number";
}

// A key given again keeps its first place and takes the last value, in small
// objects and in large ones alike.
TEST(SkeletonJsonDocument, ARepeatedKeyKeepsItsFirstPlaceAndItsLastValue) {
    // The text holds count + 3 members, as three repeats follow the distinct keys: 6 written and 3
    // kept for the small object, 43 and 40 for the large one.
    for (int count : {3, 40}) {
        std::string text = "{";
        for (int i = 0; i < count; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
        text += R"("k1": "again", "k0": [7], "k1": "last"})";
        Document document(text.data(), text.size());
        const Node root = document.Root();
        ASSERT_TRUE(root) << document.Error();
        // The views and Nodes gathered here point into text and document, so both have to outlive
        // this vector.
        std::vector<std::pair<std::string_view, Node>> members;
        for (const auto& member : root.members()) members.push_back(member);
        ASSERT_EQ(members.size(), size_t(count));
        ASSERT_EQ(root.Size(), uint32_t(count));
        EXPECT_EQ(members[0].first, "k0");
        // The replacing value may be of another kind: k0 was the number 0 and is now an array.
        EXPECT_EQ(members[0].second[0].Number(), 7);
        EXPECT_EQ(members[1].first, "k1");
        EXPECT_EQ(members[1].second.String(), "last");
        EXPECT_EQ(root.Get("k1").String(), "last");
        // Repeats are not appended, so the last member is still k2 or k39.
        EXPECT_EQ(members.back().first, "k" + std::to_string(count - 1));
        EXPECT_EQ(members.back().second.Number(), count - 1);
    }
}

TEST(SkeletonJsonDocument, NestingIsBoundedAndContainersKeepTheirOwnEntries) {
    // Even levels are arrays and odd ones objects, each with an entry on both sides of its child.
    // Depth 2 gives [1, {"a": 0, "b": 2}, 3].
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += i % 2 ? "{\"a\": " : "[1, ";
        text += "0";
        for (int i = depth - 1; i >= 0; --i) text += i % 2 ? ", \"b\": 2}" : ", 3]";
        return text;
    };
    EXPECT_EQ(Refusal(nested(kMaxDepth)), "");
    EXPECT_NE(Refusal(nested(kMaxDepth + 1)).find("nested too deeply"), std::string::npos);
    // These brackets are never closed either, yet the reason has to be the depth.
    EXPECT_NE(Refusal(std::string(100000, '[')).find("nested too deeply"), std::string::npos);

    // Every level keeps its entries in order, around the containers inside it.
    const std::string text = nested(kMaxDepth);
    Document document(text.data(), text.size());
    Node v = document.Root();
    // A container's entries are read side by side from its first one. The 3 or "b" that comes
    // after a finished child must therefore still land next to the entries that came before it.
    for (int level = 0; level < kMaxDepth; ++level) {
        ASSERT_TRUE(v);
        if (level % 2 == 0) {
            ASSERT_EQ(v.Size(), 3u) << level;
            EXPECT_EQ(v[0].Number(), 1);
            EXPECT_EQ(v[2].Number(), 3);
            v = v[1];
        } else {
            ASSERT_EQ(v.Size(), 2u) << level;
            EXPECT_EQ(v.Get("b").Number(), 2);
            v = v.Get("a");
        }
    }
    EXPECT_TRUE(v.Is(Kind::Number) && v.Number() == 0) << "the innermost value";
}

// The members of the deferred object are checked in the first pass (a fault
// in one is refused where it is in the whole text) but kept as their text;
// parsed again into one reused document they give their values.
TEST(SkeletonJsonDocument, DeferredMembersAreCheckedFirstAndParsedWhenRead) {
    const std::string text = R"({"a": {"x": [1, 2]}, "later": {"one": {"k": "\u00e9"}, "two": [3, {"n": null}], "three": 4},
                                 "b": {"later": {"deep": 1}}})";
    Document document(text.data(), text.size(), "later");
    const Node root = document.Root();
    ASSERT_TRUE(root) << document.Error();
    EXPECT_TRUE(root.Get("a").Is(Kind::Object)) << "only the named member is deferred";
    EXPECT_TRUE(root.Get("b").Get("later").Is(Kind::Object)) << "and only at the top";
    EXPECT_EQ(root.Get("b").Get("later").Get("deep").Number(), 1);
    const Node later = root.Get("later");
    ASSERT_TRUE(later.Is(Kind::Object));
    std::vector<std::string> seen;
    // Each Parse replaces the values of the one before, so the loop copies its results into
    // strings in seen before it goes on.
    Document part;
    for (const auto& [name, value] : later.members()) {
        // Holds for the plain number 4 as well as for containers.
        ASSERT_TRUE(value.Is(Kind::Deferred)) << name;
        EXPECT_FALSE(value.Get("k")) << "a deferred value has no members until it is parsed";
        const std::string_view source = value.Source();
        ASSERT_TRUE(part.Parse(source.data(), source.size())) << part.Error();
        const Node v = part.Root();
        if (name == "one") seen.push_back(std::string(v.Get("k").String()));
        // Is(Kind::Null) is false for a missing member, whereas kind() reports Null for both, so
        // this proves that "n" is present.
        if (name == "two") seen.push_back(std::to_string(int(v[0].Number())) + (v[1].Get("n").Is(Kind::Null) ? "+null" : ""));
        if (name == "three") seen.push_back(std::to_string(int(v.Number())));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"\xC3\xA9", "3+null", "4"}));

    const std::string bad = "{\"later\": {\"one\": [1, 2], \"two\": {\"k\": \"\xC0\xAF\"}}}";
    // Byte 40 is the \xC0 counted from the start of the whole text, not from the start of "two".
    EXPECT_EQ(Document(bad.data(), bad.size(), "later").Error(), "a string that is not UTF-8 at byte 40");
    const std::string cut = R"({"later": {"one": [1, 2}})";
    EXPECT_NE(Document(cut.data(), cut.size(), "later").Error().find("at byte 23"), std::string::npos);
    std::string deep = R"({"later": {"one": )";
    // The root and "later" take two levels and the arrays 63 more, 65 in all and one past the
    // limit. The arrays alone would fit.
    deep += std::string(kMaxDepth - 1, '[') + std::string(kMaxDepth - 1, ']') + "}}";
    EXPECT_NE(Document(deep.data(), deep.size(), "later").Error().find("nested too deeply"), std::string::npos)
        << "depth counts from the whole text";
}

// Containers larger than a block of the document, and more of them than
// one block holds, keep every entry.
TEST(SkeletonJsonDocument, LargeArraysAndManyObjectsKeepEveryEntry) {
    std::string text = "[[";
    // A block is 8 << 17 = 1048576 bytes. The long array needs 300000 * 8 = 2400000 in one piece,
    // and the objects' members 100000 * 2 * 16 = 3200000 spread over several blocks.
    constexpr int kLong = 300000, kObjects = 100000;
    for (int i = 0; i < kLong; ++i) text += (i ? "," : "") + std::to_string(i);
    text += "], [";
    // The escape sends each of these strings to the document's pool, so their offsets have to stay
    // right while the pool grows.
    for (int i = 0; i < kObjects; ++i) text += std::string(i ? "," : "") + "{\"i\": " + std::to_string(i) + ", \"s\": \"x\\u0041\"}";
    text += "]]";
    Document document(text.data(), text.size());
    const Node root = document.Root();
    ASSERT_TRUE(root) << document.Error();
    const Node numbers = root[0], objects = root[1];
    ASSERT_EQ(numbers.Size(), uint32_t(kLong));
    ASSERT_EQ(objects.Size(), uint32_t(kObjects));
    int next = 0;
    // ASSERT stops at the first wrong entry instead of reporting up to 300000 of them.
    for (Node n : numbers.elements()) ASSERT_EQ(n.Number(), next++);
    next = 0;
    for (Node o : objects.elements()) {
        ASSERT_EQ(o.Get("i").Number(), next++);
        ASSERT_EQ(o.Get("s").String(), "xA");
    }
}

}  // namespace
}  // namespace skel::json
