// The one title check of saves and renames: what is dropped, what is refused.
#include <gtest/gtest.h>

#include "app/editor/project_title.h"

namespace {

// One row of the title table: what is typed and for which use, then the title handed back and
// whether a refusal comes with it.
struct TitleCase {
    const char* typed;
    TitleUse use;
    const char* title;  // as it will be used
    bool refused;
};

TEST(ProjectTitle, DroppedCharactersGoFirstThenARiskyOrTakenTitleIsRefused) {
    // "Gioco" is listed so that one title can be refused for a rename and accepted for a save. The
    // match minds case, so "gioco" is free.
    const std::vector<std::string> others = {"Gioco", "Disegno"};
    // Dropping comes before the other checks: "Gi:oco" becomes "Gioco" and is then refused as
    // taken, and a saved ":/?" becomes empty and is refused for that.
    const TitleCase cases[] = {
        {"Il mio gioco", TitleUse::Rename, "Il mio gioco", false},
        {"a:b/c?d>e<f|g", TitleUse::Save, "abcdefg", false},
        {"a:b?c>d<e|f", TitleUse::Rename, "abcdef", false},
        {"a/b", TitleUse::Rename, "a/b", true},  // a rename changes nothing, not even a dropped "/"
        {"../backup", TitleUse::Rename, "../backup", true},
        {"../backup", TitleUse::Save, "..backup", true},  // a leading dot is left
        {"x*\"z", TitleUse::Save, "x*\"z", true},
        {"\"", TitleUse::Rename, "\"", true},
        {"..\\backup", TitleUse::Rename, "..\\backup", true},
        {"cartella\\file", TitleUse::Save, "cartella\\file", true},
        {"", TitleUse::Save, "", true},
        {":/?", TitleUse::Save, "", true},
        {".nascosto", TitleUse::Save, ".nascosto", true},
        {"riga\nnuova", TitleUse::Save, "riga\nnuova", true},
        {"tab\tqui", TitleUse::Rename, "tab\tqui", true},
        {"canc\x7f", TitleUse::Rename, "canc\x7f", true},
        {"Gioco", TitleUse::Rename, "Gioco", true},
        {"Gioco", TitleUse::Save, "Gioco", false},  // a save over it refreshes it
        {"Gi:oco", TitleUse::Rename, "Gioco", true},
        {"gioco", TitleUse::Rename, "gioco", false},
        {"Città più bella", TitleUse::Rename, "Città più bella", false},
        {"titolo.", TitleUse::Rename, "titolo.", false},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.typed);
        const TitleCheck check = Prj_CheckTitle(c.typed, c.use, others);
        // Compared in refused rows too: a saved "../backup" comes back as "..backup" along with
        // its refusal.
        EXPECT_EQ(check.title, c.title);
        // An empty refusal means the title is accepted, so the text doubles as the verdict.
        EXPECT_EQ(!check.refusal.empty(), c.refused) << check.refusal;
    }
}

TEST(ProjectTitle, EachRefusalSaysWhyInItalian) {
    EXPECT_EQ(Prj_CheckTitle("", TitleUse::Save, {}).refusal, "Il titolo del progetto non può essere vuoto.");
    EXPECT_EQ(Prj_CheckTitle("a\\b", TitleUse::Save, {}).refusal, "Il titolo del progetto non può contenere il carattere \\.");
    // This needs a rename, since a save drops the slash and would go on with "ab".
    EXPECT_EQ(Prj_CheckTitle("a/b", TitleUse::Rename, {}).refusal, "Il titolo del progetto non può contenere il carattere /.");
    // The asterisk comes first, yet the message names the quote.
    EXPECT_EQ(Prj_CheckTitle("x*\"z", TitleUse::Save, {}).refusal,
              "Il titolo del progetto non può contenere il carattere \".");
    EXPECT_EQ(Prj_CheckTitle(".a", TitleUse::Save, {}).refusal, "Il titolo del progetto non può iniziare con un punto.");
    EXPECT_EQ(Prj_CheckTitle("a\rb", TitleUse::Save, {}).refusal,
              "Il titolo del progetto non può contenere caratteri di controllo.");
    // Only a rename is refused here, as a save may reuse a listed title.
    EXPECT_EQ(Prj_CheckTitle("a", TitleUse::Rename, {"a"}).refusal, "Esiste già un progetto con questo titolo.");
}

}  // namespace
