// The palette as a user meets it in the editor: presses on the drawn icons
// and items, read back from the code box, the instances and the options file.
#include "app/editor/palette.h"
#include "app/editor/palette_tables.h"
#include "app/editor/tests/editor_run_support.h"

namespace editor_test {
namespace {

// What the code box keeps of a text: no carriage returns.
std::string Kept(const std::string& text) {
    std::string kept;
    for (char c : text)
        if (c != '\r') kept += c;
    return kept;
}

int Instances(int object) { return int(Rh_Number(EditorRun::Builtin("instance_number", {RValue(double(object))}))); }
double Global(const NameIdRecord& variable) { return Rh_Number(Rh_GetGlobal(variable)); }

// A press and its release on the next frame, three frames in all.
Timeline& Click(Timeline& t, int x, int y) {
    t.Do([=] { text_box_test::TextBoxRun::Press(x, y); });
    return t.Do([=] { text_box_test::TextBoxRun::Release(x, y); }, 2);
}

// The code box holds `text` with the cursor at `cursor` and keeps the cursor
// an insertion writes (its flag for a cursor placed from outside).
Timeline& Prepare(Timeline& t, const std::string& text) {
    return t.Do([=] { text_box_test::TextBoxRun::SetText(EditorRun::Box(), text); }, 2);
}

struct ConstructCase {
    int x, y;  // the item's drawn picture
    int construct;
};
constexpr ConstructCase kConstructCases[] = {
    {125, 133, 0}, {95, 423, 1}, {95, 508, 2}, {425, 133, 3}, {425, 303, 4}, {425, 473, 5},
};

TEST_F(EditorRun, EachConstructPressedInAnEmptyBoxLeavesItsTemplateAndClosesThePaletteInThatFrame) {
    std::vector<std::string> shown(std::size(kConstructCases));
    std::vector<int> itemsOpen(std::size(kConstructCases), -1), itemsAfter(std::size(kConstructCases), -1);
    std::vector<double> selectAfter(std::size(kConstructCases), -1);
    Timeline t;
    t.Wait(6);
    for (size_t k = 0; k < std::size(kConstructCases); ++k) {
        Prepare(t, "");
        Click(t, 370, 23).Do([&, k] { itemsOpen[k] = Instances(kObjectCostruttoInt); });
        // The press is seen by the frame after the one it is pushed before:
        // what stands after that frame is what the press left.
        t.Do([=] { text_box_test::TextBoxRun::Press(kConstructCases[k].x, kConstructCases[k].y); });
        t.Do([=] { text_box_test::TextBoxRun::Release(kConstructCases[k].x, kConstructCases[k].y); });
        t.Do([&, k] {
            itemsAfter[k] = Instances(kObjectCostruttoInt);
            selectAfter[k] = Global(g_var_ico_select);
        }, 2);
        t.Do([&, k] { shown[k] = Shown(); });
    }
    RunEditor(t.frame + 1, t);
    for (size_t k = 0; k < std::size(kConstructCases); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(itemsOpen[k], 6);
        EXPECT_EQ(itemsAfter[k], 0);
        EXPECT_EQ(selectAfter[k], 0);
        EXPECT_EQ(shown[k], Kept(palette::ConstructTemplate(kConstructCases[k].construct)));
    }
    EXPECT_EQ(shown[0].size(), 420u);
    EXPECT_EQ(shown[1], "aumenta nome_della_variabile di 10 ");
}

}  // namespace
}  // namespace editor_test
