// The palette as a user meets it in the editor: presses on the drawn icons
// and items, read back from the code box, the instances and the options file.
#include <algorithm>
#include <map>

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


// The function group buttons, by the button: where it is drawn.
struct Spot {
    int x, y;
};
Spot GroupButton(int button) { return {button % 2 ? 425 : 340, 90 + 101 * (button / 2)}; }
Spot CategoryEntry(int row) { return {540, 95 + 55 * row}; }
Spot FunctionItem(int category, int row) {
    if (category == 0 && row >= 12) return {1040, 80 + 50 * (row - 12)};
    return {840, 80 + 50 * row};
}

TEST_F(EditorRun, TheDrawingCategoryLaysOutItsColumnAndInsertsACallTemplateAtTheCursor) {
    std::vector<std::pair<double, double>> places;
    std::string shown;
    double cursor = -1, buttons = -1, entries = -1;
    Timeline t;
    t.Wait(6);
    Prepare(t, "abcdefgh").Do([] {
        SetVar(Box(), g_var_cursor_position, 5);
        SetVar(Box(), g_var_cursor_special, 1);
    });
    Click(t, 410, 23);
    Click(t, GroupButton(0).x, GroupButton(0).y);
    Click(t, CategoryEntry(0).x, CategoryEntry(0).y).Do([&] {
        buttons = Instances(kObjectTastoPrincFunz);
        entries = Instances(kObjectFunzioniInt);
        Ed_ForEach(Editor(), kObjectFunzioneInt, [&](CInstance* item) {
            places.emplace_back(Rh_Number(Rh_GetBuiltin(item, g_var_x)), Rh_Number(Rh_GetBuiltin(item, g_var_y)));
        });
    });
    t.Do([] { Press(835, 75); }).Do([] { Release(835, 75); }).Do([&] { cursor = Var(Box(), g_var_cursor_position); });
    t.Wait(2).Do([&] { shown = Shown(); });
    RunEditor(t.frame + 1, t);
    EXPECT_EQ(buttons, 6);
    EXPECT_EQ(entries, 5);
    std::sort(places.begin(), places.end());
    std::vector<std::pair<double, double>> expected;
    for (int k = 0; k < 12; ++k) expected.emplace_back(830, 70 + 50 * k);
    expected.emplace_back(1030, 70);
    expected.emplace_back(1030, 120);
    EXPECT_EQ(places, expected);
    EXPECT_EQ(shown, "abcddisegna cerchio --> " " " "efgh");
    EXPECT_EQ(cursor, 26);
}

// Spelled out here, apart from the palette's tables: the templates whose
// blanks and quotes are easy to lose.
const std::pair<const char*, const char*> kSpotChecks[] = {
    {"ottieni data attuale", "ottieni data attuale "},
    {"ottieni il segno di", "variabile = ottieni il segno di  --> (VALORE: ) "},
    {"fai pensare un elemento ", "fai pensare un elemento  "},
    {"ottieni il logaritmo naturale di ", "variabile = ottieni il logaritmo naturale di --> (VALORE: ) "},
    {"crea casella di testo", "crea casella di testo-->  "},
    {"ottieni connessione con Arduino", "Arduino = ottieni connessione con Arduino --> (PORTA: \"COM1\") "},
    {"distruggi un esemplare", "distruggi un esemplare -->  (ESEMPLARE :) "},
    {"ottieni testo da Arduino", "testo = ottieni testo da Arduino "},
};

TEST_F(EditorRun, EveryFunctionItemOfEveryCategoryInsertsItsCallTemplate) {
    struct Pressed {
        int category, row;
        std::string shown;
    };
    std::vector<Pressed> pressed;
    Timeline t;
    t.Wait(6);
    for (int button = 0; button < palette::kFunctionGroupCount; ++button) {
        Click(t, 410, 23);
        Click(t, GroupButton(button).x, GroupButton(button).y);
        const palette::FunctionGroup group = palette::Group(button);
        for (int row = 0; row < group.count; ++row) {
            const int category = group.first + row;
            for (size_t k = 0; k < palette::Category(category).names.size(); ++k) {
                // A fresh column each time: its items are young, so a press
                // on one inserts and leaves the palette open.
                Prepare(t, "");
                Click(t, CategoryEntry(row).x, CategoryEntry(row).y);
                const Spot item = FunctionItem(category, int(k));
                Click(t, item.x, item.y).Do([&, category, k] { pressed.push_back({category, int(k), Shown()}); });
            }
        }
    }
    RunEditor(t.frame + 1, t);
    size_t total = 0;
    for (int c = 0; c < palette::kFunctionCategoryCount; ++c) total += palette::Category(c).names.size();
    ASSERT_EQ(pressed.size(), total);
    std::map<std::string, std::string> seen;
    for (const Pressed& p : pressed) {
        const std::string name = palette::Category(p.category).names[size_t(p.row)];
        EXPECT_EQ(p.shown, palette::CallTemplate(name) + " ") << p.category << " " << p.row;
        seen[name] = p.shown;
    }
    for (const auto& [name, inserted] : kSpotChecks) EXPECT_EQ(seen[name], inserted) << name;
}

}  // namespace
}  // namespace editor_test
