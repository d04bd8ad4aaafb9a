// A file's bytes as the editor's slides take them: every line kept, the
// empty one after a final line end too, every byte shown.
#include <gtest/gtest.h>

#include "app/editor/editor_screen.h"

namespace {

using Lines = std::vector<std::string>;

TEST(LoadedText, EveryLineEndEndsALineAndNoByteIsLostOrLeftInvalid) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        Lines lines;
    };
    const Case cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a\n", {"a", ""}},
        {"a\n\n", {"a", "", ""}},
        {"a\r\nb\r\n", {"a", "b", ""}},
        {"a\rb", {"a", "b"}},
        {"a\r\rb\n", {"a", "", "b", ""}},
        {std::string("a\0b\nc", 5), {"a" + fffd + "b", "c"}},
        {"x\xFFy", {"x" + fffd + "y"}},
        {"\xC3(", {fffd + "("}},                  // a lead byte without its follower
        {"\xC0\xAF", {fffd + fffd}},              // an overlong "/"
        {"\xED\xA0\x80", {fffd + fffd + fffd}},   // a surrogate
        {"\xE2\x82", {fffd + fffd}},              // cut at the end
        {"Città \xF0\x9F\x98\x80", {"Città \xF0\x9F\x98\x80"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(Ed_LoadedLines(c.bytes), c.lines);
    }
}

}  // namespace
