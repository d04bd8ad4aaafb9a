// File names a program gives its pictures and fonts stay inside its working
// folder, however they are spelled.
#include <gtest/gtest.h>

#include "app/interpreter/families/drawing/drawing_commands.h"

namespace {

TEST(DrawingNames, OnlyNamesInsideTheWorkingFolderAreUsed) {
    const struct {
        const char* name;
        bool inside;
    } cases[] = {
        {"Immagini/gatto.png", true},
        {"gatto", true},
        {"a..b.png", true},
        {"Immagini/..gatto/x.png", true},
        {"", true},
        {"../gatto.png", false},
        {"..", false},
        {"Immagini/../../gatto.png", false},
        {"Immagini\\..\\..\\gatto.png", false},
        {"/tmp/gatto.png", false},
        {"\\gatto.png", false},
        {"C:/gatto.png", false},
        {"c:gatto.png", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Draw_NameStaysInside(c.name), c.inside) << c.name;
}

}  // namespace
