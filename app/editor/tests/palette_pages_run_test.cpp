// The symbol keyboard, the sounds and the variables of the palette, pressed
// as a user presses them in the editor: read back from the code box, the
// mixer's voices and the file picks the run answered.
#include <string>

#include "app/editor/palette.h"
#include "app/widgets/text_box.h"
#include "app/editor/tests/editor_run_support.h"

namespace editor_test {
namespace {

Timeline& Click(Timeline& t, int x, int y) {
    t.Do([=] { text_box_test::TextBoxRun::Press(x, y); });
    return t.Do([=] { text_box_test::TextBoxRun::Release(x, y); }, 2);
}

CInstance* First(int object) {
    return Rh_InstanceOf(EditorRun::Builtin("instance_find", {RValue(double(object)), RValue(0)}));
}

bool Playing(int sound) { return Rh_True(EditorRun::Builtin("audio_is_playing", {RValue(double(sound))})); }

// The keyboard opens below its icon at (950, 23); its keys stand 61 apart.
constexpr int kKeysX = 742, kKeysY = 103;

TEST_F(EditorRun, TheSymbolKeyboardOpensBelowItsIconAndInsertsTheKeyPressedAndNothingBesideTheKeys) {
    double keysX = 0, keysY = 0;
    std::string afterStrip = "<unread>", afterKey, afterBoundary, afterQuote;
    Timeline t;
    t.Wait(6);
    Click(t, 950, 23).Do([&] {
        if (CInstance* keys = First(kObjectTastieraSimboli)) {
            keysX = Rh_Number(Rh_GetBuiltin(keys, g_var_x));
            keysY = Rh_Number(Rh_GetBuiltin(keys, g_var_y));
        }
    });
    // The strip between the first two columns holds no key.
    Click(t, kKeysX + 53, kKeysY + 20).Do([&] { afterStrip = Shown(); });
    // Row 3, column 4: ">=".
    Click(t, kKeysX + 213, kKeysY + 150).Do([&] { afterKey = Shown(); });
    // Exactly on the line between columns 4 and 5: no key.
    Click(t, kKeysX + 244, kKeysY + 150).Do([&] { afterBoundary = Shown(); });
    RunEditor(t.frame + 1, t);
    EXPECT_EQ(keysX, kKeysX);
    EXPECT_EQ(keysY, kKeysY);
    EXPECT_EQ(afterStrip, "");
    EXPECT_EQ(afterKey, ">=");
    EXPECT_EQ(afterBoundary, ">=");
}

TEST_F(EditorRun, HoveringASoundPlaysItLeavingStopsItAndAPressInsertsItsName) {
    // The sounds' icon stands at (630, 23); "suono miao" is the fifth item.
    bool beforeHover = true, hovering = false, afterLeaving = true;
    std::string inserted;
    Timeline t;
    t.Wait(6);
    Click(t, 630, 23).Do([&] { beforeHover = Playing(4); });
    t.Do([] { text_box_test::TextBoxRun::Move(500, 318); }, 2).Do([&] { hovering = Playing(4); });
    t.Do([] { text_box_test::TextBoxRun::Move(300, 500); }, 2).Do([&] { afterLeaving = Playing(4); });
    Click(t, 500, 318).Wait(2).Do([&] { inserted = Shown(); });
    RunEditor(t.frame + 1, t);
    EXPECT_FALSE(beforeHover);
    EXPECT_TRUE(hovering);
    EXPECT_FALSE(afterLeaving);
    EXPECT_EQ(inserted, "suono miao ");
}

TEST_F(EditorRun, AnotherSoundOrImageInsertsThePickedPathQuotedAndACancelledPickInsertsNothing) {
    struct PickCase {
        int icon;        // the category's icon
        int x, y;        // the entry
        const char* path;
        std::string inserted;
        const char* filter;
    };
    const PickCase cases[] = {
        {630, 630 - 15, 23 + 105 + 350, "/home/alunno/suoni/gatto.ogg", "\"/home/alunno/suoni/gatto.ogg\" ", "file audio .ogg|*.ogg"},
        {630, 630 - 15, 23 + 105 + 350, "", "", "file audio .ogg|*.ogg"},
        {710, 710 + 100, 23 + 355, "/home/alunno/foto.png", "\"/home/alunno/foto.png\" ", "file immagini|*.png;*.jpg;*.jpeg;*.jfif"},
        {710, 710 + 100, 23 + 355, "", "", "file immagini|*.png;*.jpg;*.jpeg;*.jfif"},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.filter + std::string(" ") + c.path);
        // Each start a first one: no crash copy of the case before to give back.
        std::filesystem::remove_all(SaveArea());
        std::string inserted = "<unread>", label;
        Timeline t;
        t.Wait(6);
        Click(t, c.icon, 23);
        Click(t, c.x + 20, c.y + 15).Do([&] {
            inserted = Shown();
            if (CInstance* item = First(c.icon == 630 ? kObjectCostanteSuonoInt : kObjectVariabileInt))
                Ed_ForEach(item, c.icon == 630 ? kObjectCostanteSuonoInt : kObjectVariabileInt, [&](CInstance* w) {
                    const std::string text = Rh_String(Rh_Get(w, g_var_text));
                    if (Rh_Number(Rh_GetBuiltin(w, g_var_y)) == c.y) label = text;
                });
        });
        const ProgramRunResult result = RunEditor(t.frame + 1, t, {c.path});
        EXPECT_EQ(inserted, c.inserted);
        EXPECT_EQ(result.filePicks, std::vector<std::string>{c.filter});
        // A picked path goes in and the list closes with it; a cancelled
        // pick leaves the list open and its entry as it was.
        EXPECT_EQ(label, *c.path ? "" : (c.icon == 630 ? "altro suono..." : "Immagine..."));
    }
}

TEST_F(EditorRun, AnotherVariableInsertsTheFiveLineTemplateThatTheBoxKeepsAs363Characters) {
    const std::string kept =
        "nome_variabile = valore\n"
        "//IL VALORE PUO' ESSERE:\n"
        "//- Un numero intero o decimale,      esempi: gatto = 5                        gatto = 5.23\n"
        "//- Una espressione aritmetica,       esempi: gatto = 5+2                      gatto = 5+2+(3+(2/1.5*4)-cane)\n"
        "//- Una stringa di testo              esempi: gatto = \"Ciao gatto!\"            gatto = \"Il mio gatto ha 5 anni\" ";
    std::string before, after;
    Timeline t;
    t.Wait(4);
    TypeLines(t, {"INIZIA"}).Wait(2).Do([&] { before = Shown(); });
    Click(t, 710, 23);
    Click(t, 710 + 70, 23 + 305 + 15).Wait(2).Do([&] { after = Shown(); });
    RunEditor(t.frame + 1, t);
    EXPECT_EQ(std::string(Pal_VariableTemplate()).size(), 366u);
    EXPECT_EQ(after.size() - before.size(), kept.size());
    EXPECT_EQ(Tb_Decode(after).size() - Tb_Decode(before).size(), 363u);
    EXPECT_EQ(after, before + kept);
}

}  // namespace
}  // namespace editor_test
