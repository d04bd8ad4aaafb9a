// The direction game's palette in the editor: shown while the program uses
// the game, each button inserting its template and a line break at the code
// box's cursor, and gone with the phrase.
#include "app/editor/palette.h"
#include "app/editor/tests/editor_run_support.h"
#include "gamedata/asset_indices.h"

namespace editor_test {
namespace {

constexpr int kObjectGiocoMovInt = game_object::gioco_mov_int;

size_t Occurrences(const std::string& text, const std::string& sought) {
    size_t n = 0;
    for (size_t at = text.find(sought); at != std::string::npos; at = text.find(sought, at + 1)) ++n;
    return n;
}

Timeline& Click(Timeline& t, int x, int y) {
    t.Do([=] { text_box_test::TextBoxRun::Press(x, y); });
    return t.Do([=] { text_box_test::TextBoxRun::Release(x, y); }, 2);
}

struct ButtonCase {
    int x, y;
    const char* inserted;
};
const ButtonCase kButtons[] = {
    {1050, 130, "cambia colore del corpo del personaggio --> (COLORE: azzurro)\n"},
    {1050, 255, "cambia colore degli occhi del personaggio --> (COLORE: giallo)\n"},
    {1150, 500, "muovi a destra --> (CASELLE: 1)\n"},
    {950, 500, "muovi a sinistra --> (CASELLE: 1)\n"},
    {1050, 400, "muovi in alto --> (CASELLE: 1)\n"},
    {1050, 600, "muovi in basso --> (CASELLE: 1)\n"},
};

TEST_F(EditorRun, TheDirectionGamesButtonsInsertTheirTemplatesWhileTheProgramUsesTheGame) {
    std::vector<std::string> after;
    int buttons = -1, buttonsGone = -1;
    std::string typed;
    Timeline t;
    t.Wait(4);
    TypeLines(t, {"usa gioco delle direzioni"}).Wait(3).Do([&] {
        typed = Shown();
        buttons = int(Rh_Number(Builtin("instance_number", {RValue(double(kObjectGiocoMovInt))})));
    });
    for (const ButtonCase& b : kButtons) Click(t, b.x, b.y).Wait(2).Do([&] { after.push_back(Shown()); });
    // The phrase gone: the palette goes with it.
    t.Do([] { text_box_test::TextBoxRun::SetText(EditorRun::Box(), "x"); }, 3).Do([&] {
        buttonsGone = int(Rh_Number(Builtin("instance_number", {RValue(double(kObjectGiocoMovInt))})));
    });
    const ProgramRunResult result = RunEditor(t.frame + 1, t);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(buttons, 6);
    // The palette puts one line break at the cursor when it comes, so the
    // first command goes on a line of its own.
    EXPECT_EQ(typed, "usa gioco delle direzioni\n");
    ASSERT_EQ(after.size(), std::size(kButtons));
    std::string before = typed;
    for (size_t k = 0; k < after.size(); ++k) {
        EXPECT_EQ(Occurrences(after[k], kButtons[k].inserted), Occurrences(before, kButtons[k].inserted) + 1) << k;
        EXPECT_EQ(after[k].size(), before.size() + std::string(kButtons[k].inserted).size()) << k;
        before = after[k];
    }
    EXPECT_EQ(buttonsGone, 0);
}

}  // namespace
}  // namespace editor_test
