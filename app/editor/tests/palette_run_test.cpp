// The palette as a user meets it in the editor: presses on the drawn icons
// and items, read back from the code box, the instances and the options file.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/editor/palette.h"
#include "app/editor/palette_tables.h"
#include "app/editor/tests/editor_run_support.h"

namespace editor_test {
namespace {

// What the code box keeps of a text: no carriage returns.
std::string Kept(const std::string& text) {
    // Kit files carry "\r\n" line ends while the text read back from the box has none, so an
    // expected text is passed through here before the two are compared.
    std::string kept;
    for (char c : text)
        if (c != '\r') kept += c;
    return kept;
}

// The lines of a text that hold blanks and nothing else.
std::vector<std::string> BlankLines(const std::string& text) {
    std::vector<std::string> blank;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // getline cuts at '\n' and leaves a '\r' behind. Without this step a line of two blanks
        // ending in "\r\n" would seem to hold something other than blanks and would slip through.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // An empty line is allowed and is not reported; "  " is. The offending lines themselves
        // are returned, so that a failed comparison prints them.
        if (!line.empty() && line.find_first_not_of(" \t") == std::string::npos) blank.push_back(line);
    }
    return blank;
}

int Instances(int object) { return int(Rh_Number(EditorRun::Builtin("instance_number", {RValue(double(object))}))); }
double Global(const NameIdRecord& variable) { return Rh_Number(Rh_GetGlobal(variable)); }

// A press and its release on the next frame, three frames in all.
Timeline& Click(Timeline& t, int x, int y) {
    // The coordinates are captured by value because the step runs later, inside RunEditor, when
    // this call and its parameters are gone.
    t.Do([=] { text_box_test::TextBoxRun::Press(x, y); });
    return t.Do([=] { text_box_test::TextBoxRun::Release(x, y); }, 2);
}

Timeline& RightClick(Timeline& t, int x, int y) {
    // The pointer is moved in the same step as the button event, so the position the editor reads
    // and the one in the event agree.
    t.Do([=] {
        text_box_test::TextBoxRun::Move(x, y);
        PushedEvents_MouseButton(g_hWnd, SDL_BUTTON_RIGHT, true, x, y);
    });
    return t.Do([=] { PushedEvents_MouseButton(g_hWnd, SDL_BUTTON_RIGHT, false, x, y); }, 2);
}

// The code box holds `text` with the cursor at `cursor` and keeps the cursor
// an insertion writes (its flag for a cursor placed from outside).
Timeline& Prepare(Timeline& t, const std::string& text) {
    return t.Do([=] { text_box_test::TextBoxRun::SetText(EditorRun::Box(), text); }, 2);
}

// One entry per construct. The entry's index must equal its construct number: a later test picks
// entries by index and asks the palette for the template of the same number.
struct ConstructCase {
    int x, y;  // the item's drawn picture
    int construct;
};
constexpr ConstructCase kConstructCases[] = {
    {125, 133, 0}, {95, 423, 1}, {95, 508, 2}, {425, 133, 3}, {425, 303, 4}, {425, 473, 5},
};

TEST_F(EditorRun, EachConstructPressedInAnEmptyBoxLeavesItsTemplateAndClosesThePaletteInThatFrame) {
    // The results live outside the steps, which fill them by reference during RunEditor. The -1
    // marks a step that did not run, which a plain 0 would hide, since 0 is the expected count
    // after the press.
    std::vector<std::string> shown(std::size(kConstructCases));
    std::vector<int> itemsOpen(std::size(kConstructCases), -1), itemsAfter(std::size(kConstructCases), -1);
    std::vector<double> selectAfter(std::size(kConstructCases), -1);
    Timeline t;
    t.Wait(6);
    for (size_t k = 0; k < std::size(kConstructCases); ++k) {
        // The box is emptied for each construct, so what is read at the end of the round is this
        // construct's text alone.
        Prepare(t, "");
        // The loop has ended by the time the steps run, so k is captured by value and the result
        // vectors by reference.
        Click(t, 370, 23).Do([&, k] { itemsOpen[k] = Instances(kObjectCostruttoInt); });
        // The press is seen by the frame after the one it is pushed before:
        // what stands after that frame is what the press left.
        t.Do([=] { text_box_test::TextBoxRun::Press(kConstructCases[k].x, kConstructCases[k].y); });
        t.Do([=] { text_box_test::TextBoxRun::Release(kConstructCases[k].x, kConstructCases[k].y); });
        // The count is taken on the frame after the release, early enough to show that the palette
        // closed at once. The text is read two frames further on.
        t.Do([&, k] {
            itemsAfter[k] = Instances(kObjectCostruttoInt);
            selectAfter[k] = Global(g_var_ico_select);
        }, 2);
        t.Do([&, k] { shown[k] = Shown(); });
    }
    // Up to here the steps are only queued. RunEditor plays them, and t.frame + 1 frames reach
    // past the last one, so the checks come after this call.
    RunEditor(t.frame + 1, t);
    for (size_t k = 0; k < std::size(kConstructCases); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(itemsOpen[k], 6);
        EXPECT_EQ(itemsAfter[k], 0);
        EXPECT_EQ(selectAfter[k], 0);
        // This expectation comes from the palette's own table, so it shows that the text arrives
        // whole but not that the table is right. The two spelled-out texts after the loop cover
        // that for constructs 0 and 1.
        EXPECT_EQ(shown[k], Kept(palette::ConstructTemplate(kConstructCases[k].construct)));
        EXPECT_EQ(BlankLines(shown[k]), std::vector<std::string>{});
    }
    // The headings carry their padding: "INIZIA" is 6 characters and 69 blanks, 75 in all, and
    // "CICLO CONTINUO" is 14 and 69, 83 in all. The blanks follow a word, so these do not count as
    // lines of blanks.
    EXPECT_EQ(shown[0], "INIZIA" + std::string(69, ' ') + "\n//inserisci qui il codice da eseguire una sola volta all'inizio\n\n" +
                            "CICLO CONTINUO" + std::string(69, ' ') + "\n//inserisci qui il codice da eseguire in continuazione\n\n");
    EXPECT_EQ(shown[1], "aumenta nome_della_variabile di 10 ");
}

// The skeleton's empty lines are empty: End on one and a key types at its
// start. (The box takes the skeleton with its cursor at the end, on the
// empty line after it: one line up is the skeleton's last.)
TEST_F(EditorRun, EndOnAnEmptyLineOfTheSkeletonTypesAtTheLinesStart) {
    std::string shown;
    Timeline t;
    t.Wait(6);
    Prepare(t, "");
    Click(t, 370, 23);
    t.Do([] { text_box_test::TextBoxRun::Press(kConstructCases[0].x, kConstructCases[0].y); });
    t.Do([] { text_box_test::TextBoxRun::Release(kConstructCases[0].x, kConstructCases[0].y); }, 3);
    t.Tap(SDL_SCANCODE_UP).Tap(SDL_SCANCODE_END);
    // A key and the text it produces reach the editor as separate events, so the key is held down
    // around the typed character as on a real keyboard.
    t.Do([] { text_box_test::TextBoxRun::Key(SDL_SCANCODE_Z, true); });
    t.Type("Z");
    t.Do([] { text_box_test::TextBoxRun::Key(SDL_SCANCODE_Z, false); }, 2);
    t.Do([&] { shown = Shown(); });
    RunEditor(t.frame + 1, t);
    std::istringstream lines(shown);
    std::string line;
    for (int k = 0; k < 6; ++k) std::getline(lines, line);
    EXPECT_EQ(line, "Z") << shown;
}

// No text the palette inserts holds a line of blanks alone: the constructs,
// every function's call template, the colours and the ready-made kits.
TEST(PaletteTexts, NoInsertedTextHoldsALineOfBlanksAlone) {
    // Each text is paired with a label that appears only in the failure message. This test reads
    // tables and files and starts no editor.
    std::vector<std::pair<std::string, std::string>> texts;
    for (int k = 0; k < palette::kConstructCount; ++k) texts.push_back({"construct " + std::to_string(k), palette::ConstructTemplate(k)});
    for (int category = 0; category < palette::kFunctionCategoryCount; ++category)
        for (const char* name : palette::Category(category).names) texts.push_back({name, palette::CallTemplate(name)});
    for (int k = 0; k < palette::kColourCount; ++k) texts.push_back({palette::ColourAt(k).text, palette::ColourAt(k).text});
    for (int k = 0; k < palette::kKitCount; ++k) {
        // Binary mode keeps the bytes as they are in the file, line ends included; BlankLines
        // copes with the '\r'.
        std::ifstream in(std::string(ORVENA_GAMEDATA_DIR) + "/" + palette::KitAt(k).file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // A file that cannot be opened yields an empty string, which holds no line of blanks and
        // would pass the check below unnoticed.
        ASSERT_FALSE(bytes.str().empty()) << palette::KitAt(k).file;
        texts.push_back({palette::KitAt(k).file, bytes.str()});
    }
    for (const auto& [what, text] : texts) EXPECT_EQ(BlankLines(text), std::vector<std::string>{}) << what;
}


// What a user types right after an insertion goes behind the inserted text,
// and a second insertion goes there too: the press on the item is never
// taken by the code box below it as a click.
TEST_F(EditorRun, TypingAfterAConstructGoesBehindItAndASecondInsertionFollowsIt) {
    struct Case {
        int construct;
        const char* expected;
    };
    const std::string up = "aumenta nome_della_variabile di 10 ";
    const std::string loop = Kept(palette::ConstructTemplate(3));
    // The expected text shows the order: for construct 1 it is "aumenta nome_della_variabile di 10
    // Zaumenta nome_della_variabile di 10 Z". A press that also moved the box's cursor would put
    // the Z or the second insertion somewhere inside the first.
    const std::string twice[] = {up + "Z" + up + "Z", loop + "Z" + loop + "Z"};
    // These are indexes into kConstructCases and, as that table is in construct order, construct
    // numbers as well.
    const size_t items[] = {1, 3};
    std::vector<std::string> shown(std::size(items));
    Timeline t;
    t.Wait(6);
    for (size_t k = 0; k < std::size(items); ++k) {
        // The box is emptied once per construct and not per round, because the second round has to
        // find the first one's text and cursor.
        Prepare(t, "");
        for (int round = 0; round < 2; ++round) {
            Click(t, 370, 23);
            const ConstructCase& c = kConstructCases[items[k]];
            t.Do([=] { text_box_test::TextBoxRun::Press(c.x, c.y); });
            // Three frames pass after the release, so the insertion is done before the Z is typed.
            t.Do([=] { text_box_test::TextBoxRun::Release(c.x, c.y); }, 3);
            t.Do([] { text_box_test::TextBoxRun::Key(SDL_SCANCODE_Z, true); });
            t.Type("Z");
            t.Do([] { text_box_test::TextBoxRun::Key(SDL_SCANCODE_Z, false); }, 2);
        }
        t.Do([&, k] { shown[k] = Shown(); });
    }
    RunEditor(t.frame + 1, t);
    for (size_t k = 0; k < std::size(items); ++k) EXPECT_EQ(shown[k], twice[k]) << "construct " << items[k];
}

// The function group buttons, by the button: where it is drawn.
struct Spot {
    int x, y;
};
// The buttons stand in two columns, filled row by row: button 0 is at (340, 90), button 1 at (425,
// 90), button 2 at (340, 191) and button 5 at (425, 292).
Spot GroupButton(int button) { return {button % 2 ? 425 : 340, 90 + 101 * (button / 2)}; }
Spot CategoryEntry(int row) { return {540, 95 + 55 * row}; }
// Items stand 50 apart in one column, except that category 0 goes on in a second column from row
// 12: row 11 is at (840, 630), row 12 at (1040, 80). The points lie 10 inside the corners that the
// layout test below expects.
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
        // Positions count from 1, so 5 is the place behind "abcd". The step follows the one that
        // sets the text and its two frames, so this position is the one in force when the item is
        // pressed.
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
    // The point lies 5 inside the corner of the first item, at (830, 70). The cursor is read on
    // the frame after the release, the text two frames later.
    t.Do([] { Press(835, 75); }).Do([] { Release(835, 75); }).Do([&] { cursor = Var(Box(), g_var_cursor_position); });
    t.Wait(2).Do([&] { shown = Shown(); });
    RunEditor(t.frame + 1, t);
    EXPECT_EQ(buttons, 6);
    EXPECT_EQ(entries, 5);
    // The order in which the instances are visited is no part of the check, so the places are
    // sorted by x and then y, the order in which the expected list is built.
    std::sort(places.begin(), places.end());
    std::vector<std::pair<double, double>> expected;
    // Fourteen items in all: twelve from (830, 70) down to (830, 620), then two at the top of the
    // second column.
    for (int k = 0; k < 12; ++k) expected.emplace_back(830, 70 + 50 * k);
    expected.emplace_back(1030, 70);
    expected.emplace_back(1030, 120);
    EXPECT_EQ(places, expected);
    EXPECT_EQ(shown, "abcddisegna cerchio --> " " " "efgh");
    // The inserted text is the 20 characters of "disegna cerchio --> " and one blank added behind
    // it, so the cursor goes from 5 to 5 + 21 = 26, just before "efgh".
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
        const palette::FunctionGroup group = palette::Group(button);
        for (int row = 0; row < group.count; ++row) {
            // A group covers consecutive categories. The row says where the entry is drawn, the
            // category which names it opens, so both are needed.
            const int category = group.first + row;
            for (size_t k = 0; k < palette::Category(category).names.size(); ++k) {
                // An item's press closes the palette: each is reached anew.
                Prepare(t, "");
                Click(t, 410, 23);
                Click(t, GroupButton(button).x, GroupButton(button).y);
                Click(t, CategoryEntry(row).x, CategoryEntry(row).y);
                const Spot item = FunctionItem(category, int(k));
                // The category and item number are stored with the text, so a failure can name the
                // item, and the expected template is looked up after the run.
                Click(t, item.x, item.y).Do([&, category, k] { pressed.push_back({category, int(k), Shown()}); });
            }
        }
    }
    RunEditor(t.frame + 1, t);
    size_t total = 0;
    for (int c = 0; c < palette::kFunctionCategoryCount; ++c) total += palette::Category(c).names.size();
    // The total is counted over all categories, the presses over the groups. A category that no
    // group lists would leave the two apart, and an item-by-item comparison alone would not show
    // it.
    ASSERT_EQ(pressed.size(), total);
    std::map<std::string, std::string> seen;
    for (const Pressed& p : pressed) {
        const std::string name = palette::Category(p.category).names[size_t(p.row)];
        // The insertion adds one blank to the template, so that whatever is typed next stands
        // apart from it.
        EXPECT_EQ(p.shown, palette::CallTemplate(name) + " ") << p.category << " " << p.row;
        seen[name] = p.shown;
    }
    // A name that no category holds gets an empty string from the map's operator[] and so fails
    // here instead of being skipped.
    for (const auto& [name, inserted] : kSpotChecks) EXPECT_EQ(seen[name], inserted) << name;
}


// The kit list's last entry, "Crittografia", where it is drawn.
constexpr int kKitX = 500, kKitY = 463;
// Kit k of the second column (9 to 16), where it is drawn.
Spot KitEntry(int kit) { return {500, 113 + 50 * (kit - 9)}; }
// The kit file's name in the program's folder.
std::string KitFile(int kit) { return std::string(palette::KitAt(kit).file).substr(std::strlen("kit pronti/")); }

// A kit file of `lines` numbered lines and how they are to be shared out: 40 lines become slides
// of 39 and 1, while 39 lines still fit on one.
struct KitCase {
    int lines;
    std::vector<int> slides;  // lines of each slide
};

TEST_F(EditorRun, AKitPressedOverAnEmptyBoxFillsTheSlides39LinesEachWithTabs) {
    const KitCase cases[] = {{10, {10}}, {38, {38}}, {39, {39}}, {40, {39, 1}}, {100, {39, 39, 22}}};
    // The number is raised before use, so the five cases press kits 12 to 16. These all lie in the
    // second column, the only one KitEntry can place.
    int kit = 11;
    for (const KitCase& c : cases) {
        ++kit;
        // Each start a first one: no crash copy of the former case to give back.
        std::filesystem::remove_all(SaveArea());
        SCOPED_TRACE(c.lines);
        std::vector<std::string> lines;
        std::string file;
        // As the editor saves a program: a line end between two lines.
        for (int k = 1; k <= c.lines; ++k) {
            lines.push_back("scrivi riga " + std::to_string(k));
            file += (k > 1 ? "\r\n" : "") + lines.back();
        }
        std::filesystem::create_directories(RunDir() / "kit pronti");
        // The generated text takes the place of the kit's own file in the run's folder, under the
        // name the palette looks for.
        std::ofstream(RunDir() / "kit pronti" / KitFile(kit), std::ios::binary) << file;
        std::vector<std::string> slides;
        std::vector<double> tabs;
        std::string shown, digest, expectedDigest;
        double slideIndex = -1;
        Timeline t;
        t.Wait(6);
        Click(t, 330, 23);
        Click(t, KitEntry(kit).x, KitEntry(kit).y).Wait(2).Do([&] {
            CInstance* editor = Editor();
            // Slides are numbered from 1, so the loop runs up to and including n_slide.
            for (double s = 1; s <= Rh_Real(editor, g_var_n_slide); ++s)
                slides.push_back(Rh_String(Rh_Get(editor, g_var_slide_text, int(s))));
            Ed_ForEach(editor, kObjectScheda, [&](CInstance* tab) { tabs.push_back(Rh_Number(Rh_GetBuiltin(tab, g_var_y))); });
            slideIndex = Rh_Real(editor, g_var_slide_index);
            shown = Shown();
            digest = Rh_String(Rh_Get(editor, g_var_original_message));
            // The expected digest is worked out in the same step that reads the stored one, so
            // both belong to the same state of the slides.
            expectedDigest = Rh_String(Builtin("sha1_string_utf8", {Rh_Text(Ed_JoinSlides(editor))}));
        });
        RunEditor(t.frame + 1, t);
        // The loop below uses the slide number to index the expected sizes, so a wrong count has
        // to end the test here.
        ASSERT_EQ(slides.size(), c.slides.size());
        size_t next = 0;
        for (size_t s = 0; s < slides.size(); ++s) {
            std::string expected;
            // `next` runs on from slide to slide, so a line lost or repeated at a slide's edge
            // shifts the expected text and shows up.
            for (int k = 0; k < c.slides[s]; ++k) expected += (k ? "\n" : "") + lines[next++];
            // Each slide but the last keeps the line break that ended its last line. Joined, the
            // slides therefore give back the file's text without its '\r'.
            if (s + 1 < slides.size()) expected += "\n";
            EXPECT_EQ(slides[s], expected) << "slide " << s + 1;
        }
        std::sort(tabs.begin(), tabs.end());
        std::vector<double> expectedTabs;
        // One slide alone has no tab. Three slides have tabs at 50, 190 and 330.
        if (slides.size() > 1)
            for (size_t s = 0; s < slides.size(); ++s) expectedTabs.push_back(50 + 140 * double(s));
        EXPECT_EQ(tabs, expectedTabs);
        EXPECT_EQ(slideIndex, 1);
        EXPECT_EQ(shown, slides.empty() ? "" : slides[0]);
        EXPECT_EQ(digest, expectedDigest);
        // Two empty digests would also be equal, so the comparison above needs this check beside
        // it.
        EXPECT_FALSE(digest.empty());
    }
}

TEST_F(EditorRun, AKitPressedOverUnsavedWorkAsksFirstAndLoadsNothing) {
    std::filesystem::create_directories(RunDir() / "kit pronti");
    // The kit must exist with a text of its own: had it been loaded, the box would show "scrivi
    // kit" and not "lavoro".
    std::ofstream(RunDir() / "kit pronti" / "crittografia.txt", std::ios::binary) << "scrivi kit\r\n";
    double dialogs = -1, kit = -1;
    std::string shown;
    Timeline t;
    // The typed word is what makes the work unsaved. Over an untouched box the same press would
    // load the kit.
    t.Wait(6).Type("lavoro");
    t.Wait(2);
    Click(t, 330, 23);
    Click(t, kKitX, kKitY).Wait(2).Do([&] {
        dialogs = Instances(kObjectPopUp);
        Ed_ForEach(Editor(), kObjectPopUp, [&](CInstance* dialog) { kit = Rh_Real(dialog, g_var_kit); });
        shown = Shown();
    });
    RunEditor(t.frame + 1, t);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(kit, 1);
    EXPECT_EQ(shown, "lavoro");
}


// An icon is recognised by its image index. The list is sorted, so a dropped icon shows as a gap
// in the numbers, whatever order the instances are visited in.
std::vector<int> IconFrames() {
    std::vector<int> frames;
    Ed_ForEach(EditorRun::Editor(), kObjectIconaGen,
               [&](CInstance* icon) { frames.push_back(int(Rh_Number(Rh_GetBuiltin(icon, g_var_image_index)))); });
    std::sort(frames.begin(), frames.end());
    return frames;
}

// The line of a key in the options file, "" when it has none.
std::string OptionLine(const std::string& ini, const std::string& key) {
    // rfind with position 0 tests only the start of the line. The "=" belongs to the searched
    // text, so a key does not match a longer one that begins with it.
    std::istringstream lines(ini);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + "=", 0) == 0) return line;
    return "";
}

TEST_F(EditorRun, CtrlAndARightPressDropOneIconForGoodAndCtrlAndUpBringTheWholeBarBack) {
    std::vector<int> plainRight, dropped, restored;
    std::string iniDropped, iniRestored;
    Timeline t;
    t.Wait(6);
    // Without Ctrl a right press does nothing; with it, on "Annulla", neither.
    RightClick(t, 550, 23);
    t.Do([&] { plainRight = IconFrames(); });
    // Ctrl stays down from here until after the Up key, since both the right presses and Up need
    // it held.
    t.Do([] { Key(SDL_SCANCODE_LCTRL, true); });
    // The press at 990 takes away the icon with frame 2; the one at 550 is on "Annulla" and must
    // leave the bar as it is.
    for (int x : {990, 550}) {
        RightClick(t, x, 23);
    }
    t.Do([&] {
        dropped = IconFrames();
        // The file is read while the editor is still running, so the option must be written when
        // the icon is dropped, not when the editor closes.
        iniDropped = SaveFile("opzioni.ini");
    });
    t.Do([] { Key(SDL_SCANCODE_UP, true); }).Do([] { Key(SDL_SCANCODE_UP, false); }, 2);
    t.Do([] { Key(SDL_SCANCODE_LCTRL, false); });
    t.Do([&] {
        restored = IconFrames();
        iniRestored = SaveFile("opzioni.ini");
    });
    RunEditor(t.frame + 1, t);
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(plainRight, all);
    EXPECT_EQ(dropped, (std::vector<int>{0, 1, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_NE(OptionLine(iniDropped, "colori").find("0.000000"), std::string::npos) << iniDropped;
    EXPECT_EQ(restored, all);
    // Ten keys for eleven icons: "Annulla", which cannot be dropped, is the one left out.
    for (const char* key : {"costrutti", "funzioni", "colori", "note_musicali", "suoni", "caratteri_tipografici",
                            "variabili", "kit_pronti", "esporta_immagini", "tastiera_simboli"})
        EXPECT_NE(OptionLine(iniRestored, key).find("1.000000"), std::string::npos) << key << "\n" << iniRestored;
}

TEST_F(EditorRun, APressElsewhereClosesThePaletteOnlyAfterTenStepsAndADialogKeepsItShut) {
    int afterEarlyPress = -1, afterLatePress = -1, underDialog = -1;
    double selectAfter = -1;
    Timeline t;
    t.Wait(6);
    Click(t, 370, 23);  // the items are made in the second of these frames
    // This press comes three frames after the one on the icon, when the items are too young to
    // close. The point (700, 650) is on no item.
    Click(t, 700, 650).Do([&] { afterEarlyPress = Instances(kObjectCostruttoInt); });
    // With this wait the second press comes 12 frames after the first, well beyond the ten steps.
    t.Wait(8);
    Click(t, 700, 650).Do([&] {
        afterLatePress = Instances(kObjectCostruttoInt);
        selectAfter = Global(g_var_ico_select);
        // The dialog is made in the step that has just seen the palette closed, so the icon press
        // that follows tests only whether a dialog blocks opening.
        const RValue dialog = Ed_Create(Editor(), Editor(), 650, 350, kObjectPopUp);
        Rh_SetBuiltin(Rh_InstanceOf(dialog), g_var_sprite_index, RValue(double(kSpriteMessageBox)));
    });
    Click(t, 370, 23).Do([&] { underDialog = Instances(kObjectCostruttoInt); });
    RunEditor(t.frame + 1, t);
    EXPECT_EQ(afterEarlyPress, 6);
    EXPECT_EQ(afterLatePress, 0);
    EXPECT_EQ(selectAfter, 0);
    EXPECT_EQ(underDialog, 0);
}

TEST_F(EditorRun, TheUndoIconDimsWhileThereIsNothingToUndo) {
    std::vector<float> alphas;  // the instance keeps its alpha in single precision
    Timeline t;
    t.Wait(6);
    // The positions go up and down, so the icon has to brighten and dim again: 2 and 0 give 0.5, 3
    // and 7 give 0.9. Two frames pass before each reading, so the icon has taken the change in.
    for (double position : {2.0, 3.0, 0.0, 7.0})
        t.Do([=] { SetVar(Box(), g_var_undo_redo_position, position); }, 2).Do([&] {
            Ed_ForEach(Editor(), kObjectIconaGen, [&](CInstance* icon) {
                if (Rh_Number(Rh_GetBuiltin(icon, g_var_image_index)) == kCategoryUndo)
                    alphas.push_back(float(Rh_Number(Rh_GetBuiltin(icon, g_var_image_alpha))));
            });
        });
    RunEditor(t.frame + 1, t);
    EXPECT_EQ(alphas, (std::vector<float>{0.5f, 0.9f, 0.5f, 0.9f}));
}


// Kit k of the list, where it is drawn.
Spot AnyKit(int kit) { return kit < 9 ? Spot{280, 113 + 50 * kit} : KitEntry(kit); }

TEST_F(EditorRun, EveryKitLoadsFromTheProgramsFolderAndPassesThePreRunCheck) {
    // The real kit files are copied over whatever the folder holds, as other tests write short
    // files of their own under the same names.
    std::filesystem::copy(std::filesystem::path(ORVENA_GAMEDATA_DIR) / "kit pronti", RunDir() / "kit pronti",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    struct Seen {
        std::string shown, room;
        int directionGame = -1;
    };
    std::vector<Seen> seen(palette::kKitCount);
    Timeline t;
    t.Wait(6);
    // The direction game's kit changes the editor's mode: it goes last.
    for (int kit = 1; kit <= palette::kKitCount; ++kit) {
        // The remainder turns the order into 1, 2 and so on, with kit 0 at the end.
        const int k = kit % palette::kKitCount;
        Click(t, 330, 23);
        // From the second round on, the box holds the kit before. It has not been changed since it
        // was loaded, so the press loads the next one without the question that unsaved work
        // brings.
        Click(t, AnyKit(k).x, AnyKit(k).y).Wait(2).Do([&, k] {
            seen[size_t(k)].shown = Shown();
            seen[size_t(k)].directionGame = Instances(kObjectGiocoMovIntCtrl);
        });
        t.Do([] { Key(SDL_SCANCODE_F5, true); }).Do([] { Key(SDL_SCANCODE_F5, false); }).Wait(8);
        t.Do([&, k] {
            // The room is read before Escape goes down: "main_room" shows that F5 really started
            // the program, and Escape then leads back to the editor for the next kit.
            seen[size_t(k)].room = Room();
            Key(SDL_SCANCODE_ESCAPE, true);
        });
        t.Do([] { Key(SDL_SCANCODE_ESCAPE, false); }).Wait(12);
    }
    RunEditor(t.frame + 1, t);
    for (int k = 0; k < palette::kKitCount; ++k) {
        SCOPED_TRACE(palette::KitAt(k).title);
        std::ifstream in(std::filesystem::path(ORVENA_GAMEDATA_DIR) / palette::KitAt(k).file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::string expected = bytes.str();
        expected.erase(std::remove(expected.begin(), expected.end(), '\r'), expected.end());
        // The direction game's palette puts its line break at the cursor.
        if (k == 0) expected += '\n';
        // The box shows one slide while the expected text is the whole file, so this holds only
        // for kits that fit on a single slide.
        EXPECT_EQ(seen[size_t(k)].shown, expected);
        EXPECT_EQ(seen[size_t(k)].room, "main_room");
        // "Tutorial" turns the editor to the direction game.
        EXPECT_EQ(seen[size_t(k)].directionGame, k == 0 ? 1 : 0);
    }
}


TEST_F(EditorRun, APressOnACategoryEntryNeverClosesTheFunctionsAndASecondIconPressMakesFreshItems) {
    int itemsAfterEntry = -1, buttonsAfterEntry = -1, freshCount = -1;
    std::vector<double> firstIds, secondIds;
    auto ids = [](int object) {
        std::vector<double> found;
        Ed_ForEach(EditorRun::Editor(), object,
                   [&](CInstance* w) { found.push_back(Rh_Number(Rh_GetBuiltin(w, g_var_id))); });
        return found;
    };
    Timeline t;
    t.Wait(6);
    Click(t, 410, 23);
    Click(t, GroupButton(0).x, GroupButton(0).y);
    // The wait makes the items older than the ten steps after which a press elsewhere closes them;
    // without it the next press would prove nothing.
    Click(t, CategoryEntry(0).x, CategoryEntry(0).y).Wait(15);
    // The items are old enough to close on a press, but not on one that
    // picks another category.
    Click(t, CategoryEntry(1).x, CategoryEntry(1).y).Do([&] {
        itemsAfterEntry = Instances(kObjectFunzioneInt);
        buttonsAfterEntry = Instances(kObjectTastoPrincFunz);
    });
    Click(t, 370, 23).Do([&] { firstIds = ids(kObjectCostruttoInt); });
    Click(t, 370, 23).Do([&] {
        secondIds = ids(kObjectCostruttoInt);
        freshCount = Instances(kObjectCostruttoInt);
    });
    RunEditor(t.frame + 1, t);
    // The count equals the second category's size alone, so the first category's items are gone
    // and not merely joined by the new ones.
    EXPECT_EQ(itemsAfterEntry, int(palette::Category(1).names.size()));
    EXPECT_EQ(buttonsAfterEntry, 6);
    EXPECT_EQ(freshCount, 6);
    ASSERT_EQ(firstIds.size(), 6u);
    // No id of the first set may come back: the second press has to make new instances, not keep
    // the old ones. The count of six above keeps an empty second set from passing.
    for (double id : secondIds) EXPECT_EQ(std::count(firstIds.begin(), firstIds.end(), id), 0) << id;
}

TEST_F(EditorRun, TheDyslexiaOptionWidensTheKitColumnsAndMovesTheRulerButNotTheConstructs) {
    struct Layout {
        std::vector<double> kitXs, rulerXs, constructXs;
    };
    Layout layouts[2];
    for (int wide = 0; wide < 2; ++wide) {
        // Both rounds begin as a first start, so nothing saved by the first run can affect the
        // second.
        std::filesystem::remove_all(SaveArea());
        Layout& layout = layouts[wide];
        auto xs = [](int object, std::vector<double>& out) {
            Ed_ForEach(EditorRun::Editor(), object, [&](CInstance* w) {
                const double x = Rh_Number(Rh_GetBuiltin(w, g_var_x));
                // Each x is kept once, so the result lists the columns and not the items.
                if (std::find(out.begin(), out.end(), x) == out.end()) out.push_back(x);
            });
            std::sort(out.begin(), out.end());
        };
        Timeline t;
        // The option is set before any icon is pressed, so every list opened afterwards is laid
        // out with it.
        t.Wait(6).Do([=] { Rh_SetGlobal(g_var_dislessia, RValue(double(wide))); });
        Click(t, 330, 23).Do([&] { xs(kObjectFunzioneInt, layout.kitXs); });
        Click(t, 370, 23).Do([&] { xs(kObjectCostruttoInt, layout.constructXs); });
        Click(t, 410, 23);
        Click(t, GroupButton(0).x, GroupButton(0).y);
        Click(t, CategoryEntry(0).x, CategoryEntry(0).y).Do([&] {
            Ed_ForEach(Editor(), kObjectFunzioneInt, [&](CInstance* w) {
                // Items 12 and 13 are the two of the second column. Their x is taken from each
                // without dropping repeats, so two equal values are expected below.
                if (Rh_Real(w, g_var_i) >= 12) layout.rulerXs.push_back(Rh_Number(Rh_GetBuiltin(w, g_var_x)));
            });
        });
        RunEditor(t.frame + 1, t);
    }
    EXPECT_EQ(layouts[0].kitXs, (std::vector<double>{270, 490}));
    EXPECT_EQ(layouts[1].kitXs, (std::vector<double>{260, 510}));
    EXPECT_EQ(layouts[0].rulerXs, (std::vector<double>{1030, 1030}));
    EXPECT_EQ(layouts[1].rulerXs, (std::vector<double>{1040, 1040}));
    EXPECT_EQ(layouts[0].constructXs, (std::vector<double>{95, 120, 420}));
    EXPECT_EQ(layouts[1].constructXs, layouts[0].constructXs);
}

}  // namespace
}  // namespace editor_test
