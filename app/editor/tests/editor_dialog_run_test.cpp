// The editor's dialog as a user meets it: the questions before work is lost,
// their three answers, the kit and the tour loaded through it, and the
// delete and rename of saved projects, all with pushed events on the real
// editor, read back from the frame, the files and the variables.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/editor/palette_tables.h"
#include "app/editor/pop_up.h"
#include "app/editor/tests/editor_run_support.h"
#include "app/editor/unsaved_work.h"

namespace editor_test {
namespace {

namespace fs = std::filesystem;

// The dialog stands at the room's centre.
constexpr int kX = 650, kY = 350;
// Presses on the buttons of the project box, in the middle of their row.
constexpr int kRowY = kY + 200;
// With the dialog at 650, 350 the presses land at x 430, 700 and 870 on row 550. Each is the
// middle of its button's range in the edge test below, for example 870 between 801 and 939.
constexpr int kElimina = kX - 220, kAnnulla = kX + 50, kSalva = kX + 220;

// Press and release are queued as separate steps, so the program sees the button held before it
// comes up. The coordinates are captured by value because the steps run later, inside RunEditor,
// when x and y are gone. Returning the timeline lets a caller chain its waits and reads.
Timeline& Click(Timeline& t, int x, int y) {
    t.Do([=] { text_box_test::TextBoxRun::Press(x, y); });
    return t.Do([=] { text_box_test::TextBoxRun::Release(x, y); }, 2);
}

// The tests take null as "no dialog open". Without an editor it answers null too, so a step may
// still ask once the editor's room has been left.
CInstance* Dialog() {
    if (!EditorRun::Editor()) return nullptr;
    return Rh_InstanceOf(EditorRun::Builtin("instance_find", {RValue(double(kObjectPopUp)), RValue(0)}));
}
int Instances(int object) { return int(Rh_Number(EditorRun::Builtin("instance_number", {RValue(double(object))}))); }

// GameMaker's hue runs from 0 to 255, not in degrees: the 100 used for the green plate is about
// 141 degrees. The result goes through FrameColour so that it can be compared with a Pixel value.
uint32_t Hsv(double h, double s, double v) {
    return EditorRun::FrameColour(Rh_Number(EditorRun::Builtin("make_color_hsv", {RValue(h), RValue(s), RValue(v)})));
}

// Slide texts are numbered from 1 up to and including n_slide. The strings are copied out of the
// live editor, so call it inside a timeline step; the copies can then be checked after the run.
std::vector<std::string> Slides() {
    std::vector<std::string> slides;
    CInstance* editor = EditorRun::Editor();
    for (int s = 1; s <= int(Rh_Real(editor, g_var_n_slide)); ++s) slides.push_back(Rh_String(Rh_Get(editor, g_var_slide_text, s)));
    return slides;
}
// Sorted, so that the expected rows don't depend on the order in which the tabs are visited.
std::vector<double> TabRows() {
    std::vector<double> rows;
    Ed_ForEach(EditorRun::Editor(), kObjectScheda, [&](CInstance* tab) { rows.push_back(Rh_Number(Rh_GetBuiltin(tab, g_var_y))); });
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Matches the setting's exact text, six decimals included; the tests take it as the mark of an
// orderly end.
bool Ended(const std::string& setting) { return setting.find("Crash=\"0.000000\"") != std::string::npos; }

// Three closes' worth of state in one run: close and ask, Annulla, then close again and Elimina.
// Everything is read inside the steps, because the program has ended by the time the expectations
// run.
TEST_F(EditorRun, ACloseWithUnsavedWorkDarkensAndAsksAndOnlyEliminaEndsTheProgram) {
    std::vector<uint8_t> before, asking;
    uint32_t red = 0, grey = 0, green = 0;
    double closeMode = -1;
    std::string question, roomAfterCancel;
    bool goneAfterCancel = false, askedAgain = false;
    Timeline t;
    t.Wait(4);
    TypeLines(t, {"INIZIA"}).Wait(3).Do([&] {
        before = EditorFrame();
        CloseButton();
    });
    t.Wait(3).Do([&] {
        asking = EditorFrame();
        // The expected colours are worked out during the run, since the colour builtins are called
        // through the running program.
        red = Hsv(0, 200, 210);
        green = Hsv(100, 200, 210);
        // Halfway between 0x404040 and 0x808080, which is 0x606060.
        grey = FrameColour(Rh_Number(Builtin("merge_color", {RValue(4210752), RValue(8421504), RValue(0.5)})));
        if (CInstance* pop = Dialog()) {
            closeMode = Rh_Real(pop, g_var_chiudi);
            question = Rh_String(Rh_Get(pop, g_var_text));
        }
    });
    // The second close request comes in the same step that sees the dialog gone, so it shows that
    // a cancelled close can be asked for again.
    Click(t, kAnnulla, kRowY).Wait(2).Do([&] {
        goneAfterCancel = !Dialog();
        roomAfterCancel = Room();
        CloseButton();
    });
    t.Wait(3).Do([&] { askedAgain = Dialog() != nullptr; });
    Click(t, kElimina, kRowY).Wait(4);
    RunEditor(t.frame, t);

    EXPECT_EQ(closeMode, 1);
    EXPECT_EQ(question, "Se chiudi senza salvare il tuo\r\nlavoro attuale verrà cancellato");
    // The white code area under the darkening, and the three plates.
    EXPECT_TRUE(NearColour(Pixel(before, 100, 400), 0xFFFFFF, 8));
    // The low byte is one colour channel. White has 255 there, so a value under 110 means the area
    // lost more than half its brightness.
    const uint32_t dark = Pixel(asking, 100, 400);
    EXPECT_LT(dark & 0xFF, 110u) << std::hex << dark;
    // Sampled 45 left of and 18 below the press point: 385, 568 for Elimina, which is still within
    // the button's pressable area.
    EXPECT_TRUE(NearColour(Pixel(asking, kElimina - 45, kRowY + 18), red, 6)) << std::hex << Pixel(asking, kElimina - 45, kRowY + 18);
    EXPECT_TRUE(NearColour(Pixel(asking, kAnnulla - 45, kRowY + 18), grey, 6)) << std::hex << Pixel(asking, kAnnulla - 45, kRowY + 18);
    EXPECT_TRUE(NearColour(Pixel(asking, kSalva - 45, kRowY + 18), green, 6)) << std::hex << Pixel(asking, kSalva - 45, kRowY + 18);
    EXPECT_TRUE(goneAfterCancel);
    EXPECT_EQ(roomAfterCancel, "Editor");
    EXPECT_TRUE(askedAgain);
    EXPECT_TRUE(Ended(SaveFile("setting.ini"))) << SaveFile("setting.ini");
    // Discarding the work at the close must also leave no text in the backup copy.
    EXPECT_EQ(SaveFile("backup.txt"), "");
}

// The press answers strictly inside a button: its edges and the row's edges
// answer nothing.
TEST_F(EditorRun, TheDialogsButtonsAnswerStrictlyInsideTheirEdges) {
    // The mouse position is in room coordinates, as the dialog's own position is, and not relative
    // to the dialog.
    struct HitCase {
        PopUpLayout layout;
        double mx, my;
        PopUpAnswer answer;
    };
    const double x = kX, y = kY;
    // The pairs one pixel apart fix the borders. For SaveFirst an offset of 150 misses and 151
    // hits; on the row 170 misses, 171 and 226 hit, and 227 misses. The same point can answer
    // differently by layout: 100 left of the centre deletes in one project box and renames in the
    // other.
    const HitCase cases[] = {
        {PopUpLayout::UnsavedWork, x + 150, y + 200, PopUpAnswer::Nothing},
        {PopUpLayout::UnsavedWork, x + 151, y + 200, PopUpAnswer::SaveFirst},
        {PopUpLayout::UnsavedWork, x + 289, y + 226, PopUpAnswer::SaveFirst},
        {PopUpLayout::UnsavedWork, x + 200, y + 170, PopUpAnswer::Nothing},
        {PopUpLayout::UnsavedWork, x + 200, y + 227, PopUpAnswer::Nothing},
        {PopUpLayout::UnsavedWork, x - 19, y + 171, PopUpAnswer::Cancel},
        {PopUpLayout::UnsavedWork, x - 20, y + 200, PopUpAnswer::Nothing},
        {PopUpLayout::UnsavedWork, x + 119, y + 200, PopUpAnswer::Cancel},
        {PopUpLayout::UnsavedWork, x - 151, y + 200, PopUpAnswer::Discard},
        {PopUpLayout::UnsavedWork, x - 290, y + 200, PopUpAnswer::Nothing},
        {PopUpLayout::DeleteProject, x - 100, y + 200, PopUpAnswer::DeleteProject},
        {PopUpLayout::DeleteProject, x - 100, y - 90, PopUpAnswer::CancelLater},
        {PopUpLayout::DeleteProject, x + 100, y + 200, PopUpAnswer::CancelLater},
        {PopUpLayout::RenameProject, x - 100, y + 200, PopUpAnswer::RenameProject},
        {PopUpLayout::RenameProject, x + 100, y + 200, PopUpAnswer::CancelRename},
        {PopUpLayout::RenameProject, x, y + 200, PopUpAnswer::Nothing},
        {PopUpLayout::RenameProject, x, y + 95, PopUpAnswer::Nothing},
        {PopUpLayout::TutorialQuestion, x - 150, y + 200, PopUpAnswer::Close},
        {PopUpLayout::TutorialQuestion, x + 150, y + 200, PopUpAnswer::StartTour},
        {PopUpLayout::TutorialQuestion, x, y + 200, PopUpAnswer::Nothing},
        {PopUpLayout::TutorialMessage, x + 67, y + 200, PopUpAnswer::Close},
        {PopUpLayout::RecoveryNotice, x - 68, y + 200, PopUpAnswer::Nothing},
        {PopUpLayout::None, x, y + 200, PopUpAnswer::Nothing},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.layout)) + " at " + std::to_string(c.mx) + ", " + std::to_string(c.my));
        // The hit test is called directly with the dialog's centre, so this test needs neither a
        // timeline nor a run of the program.
        EXPECT_EQ(Ed_PopUpAnswerAt(c.layout, x, y, c.mx, c.my), c.answer);
    }
}

TEST_F(EditorRun, NuovoProgettoOnUnsavedWorkAsksAndEliminaLeavesOneEmptySlideWithoutTitle) {
    // Written before the run so that the program starts with "Prova" as its last project; the test
    // can then see that name being emptied.
    WriteSaveFile("setting.ini", "[Orvena]\r\nprima_volta=\"0\"\r\nCrash=\"0.000000\"\r\nnome_ultimo_progetto=\"Prova\"\r\n");
    double newMode = -1;
    std::string defaultText;
    std::vector<std::string> slides;
    // The starting values are ones the expectations reject. An empty tab list or an empty text is
    // the right answer here, so a read that never ran would otherwise pass unnoticed.
    std::vector<double> tabs = {-1};
    std::string shown = "<unread>", title = "<unread>";
    bool dialogAfter = true, askedOnEmpty = true;
    Timeline t;
    t.Wait(4).Do([] { Rh_SetGlobal(g_var_nome_progetto, Rh_Text("Prova")); });
    TypeLines(t, {"INIZIA", "CICLO CONTINUO"}).Wait(2);
    // A second slide with its tabs, as a loaded program has.
    t.Do([] {
        CInstance* editor = Editor();
        Rh_Set(editor, g_var_n_slide, RValue(2));
        Rh_Set(editor, g_var_slide_text, Rh_Text("scrivi 2"), 2);
        Ed_CreateTab(editor, 1);
        Ed_CreateTab(editor, 2);
    });
    // The dialog is recognised by its nuovo flag as well as its text, which tells this question
    // apart from the one asked on closing.
    Click(t, 150, 23).Wait(1).Do([&] {
        if (CInstance* pop = Dialog()) {
            newMode = Rh_Real(pop, g_var_nuovo);
            defaultText = Rh_String(Rh_Get(pop, g_var_text));
        }
    });
    Click(t, kElimina, kRowY).Wait(3).Do([&] {
        dialogAfter = Dialog() != nullptr;
        slides = Slides();
        tabs = TabRows();
        shown = Shown();
        title = Rh_String(Rh_GetGlobal(g_var_nome_progetto));
    });
    // Nothing left to lose: the next press clears at once.
    Click(t, 150, 23).Wait(1).Do([&] { askedOnEmpty = Dialog() != nullptr; });
    RunEditor(t.frame + 1, t);

    EXPECT_EQ(newMode, 1);
    EXPECT_EQ(defaultText, "Se crei un nuovo progetto il tuo\r\nlavoro attuale verrà cancellato");
    EXPECT_FALSE(dialogAfter);
    // A cleared project still has one slide, with empty text; it doesn't drop to zero slides. The
    // tabs, however, are all gone.
    EXPECT_EQ(slides, std::vector<std::string>{""});
    EXPECT_TRUE(tabs.empty());
    EXPECT_EQ(shown, "");
    EXPECT_EQ(title, "");
    // The title has to be emptied in the settings file too, not just in the global variable.
    EXPECT_NE(SaveFile("setting.ini").find("nome_ultimo_progetto=\"\""), std::string::npos) << SaveFile("setting.ini");
    EXPECT_FALSE(askedOnEmpty);
}

TEST_F(EditorRun, AKitOverUnsavedWorkAsksClosesItsFileOnEveryCancelAndLoadsOnElimina) {
    constexpr int kKit = 12;
    // The path comes from the palette's own table, so the file written here is the one that
    // pressing the kit's button loads.
    const fs::path kitFile = RunDir() / palette::KitAt(kKit).file;
    fs::create_directories(kitFile.parent_path());
    std::vector<std::string> lines;
    {
        std::ofstream out(kitFile, std::ios::binary);
        // 79 lines, with a break between lines and none after the last. At 39 lines a slide that
        // gives 39 + 39 + 1, so two full slides and a third with a single line.
        for (int k = 1; k <= 79; ++k) {
            lines.push_back("scrivi riga " + std::to_string(k));
            out << (k > 1 ? "\r\n" : "") << lines.back();
        }
    }
    // The kit buttons of this column are 50 apart, starting with kit 9 at 113. Kit 12 is therefore
    // at 113 + 50 * 3 = 263.
    const int kitX = 500, kitY = 113 + 50 * (kKit - 9);
    int asked = 0;
    std::string copyAfterRounds;
    std::vector<std::string> slides;
    std::vector<double> tabs;
    double shownSlide = -1;
    std::string shown;
    bool askedOnClose = false;
    Timeline t;
    t.Wait(4);
    TypeLines(t, {"INIZIA"}).Wait(2);
    // A kit's file that stayed open after a cancel would add one handle per round, forty in all,
    // before the backup copy has to be written further down.
    for (int round = 0; round < 40; ++round) {
        Click(t, 330, 23);
        // Counts the round when a dialog is open and its kit flag is 1. The test for a dialog
        // comes first because the flag is read from that instance.
        Click(t, kitX, kitY).Do([&] { asked += Dialog() && Rh_Equals(Rh_Get(Dialog(), g_var_kit), 1); });
        Click(t, kAnnulla, kRowY);
    }
    // A copy of new text needs a file handle of its own. The box waits for
    // a press on the code area after a dialog, and the palette's items for
    // one anywhere once they have stood a while.
    t.Wait(12);
    Click(t, 400, 60);
    Click(t, 400, 60);
    // Typing changes the work, which makes the editor write its backup copy. "INIZIA fine" in that
    // file shows both that the copy could be written and that forty cancels left the typed text as
    // it was.
    t.Do([] { text_box_test::TextBoxRun::Type(" fine"); }, 3).Do([&] { copyAfterRounds = SaveFile("backup.txt"); });
    Click(t, 330, 23);
    Click(t, kitX, kitY);
    // The values are read and the close is requested in one step. Nothing has been edited since
    // the kit was loaded, so the close has no work to ask about.
    Click(t, kElimina, kRowY).Wait(3).Do([&] {
        slides = Slides();
        tabs = TabRows();
        shownSlide = Rh_Real(Editor(), g_var_slide_index);
        shown = Shown();
        CloseButton();
    });
    // Nothing asks: the program ends at once, so this never runs unless a
    // question kept it going.
    t.Wait(2).Do([&] { askedOnClose = Dialog() != nullptr; }).Wait(3);
    RunEditor(t.frame, t);

    EXPECT_EQ(asked, 40);
    EXPECT_EQ(copyAfterRounds, "INIZIA fine");
    ASSERT_EQ(slides.size(), 3u);
    // Takes lines from up to but not including to, counted from 0, and ends each with a bare line
    // feed: the file's carriage returns must not reach the slides.
    auto join = [&](int from, int to) {
        std::string text;
        for (int k = from; k < to; ++k) text += lines[k] + "\n";
        return text;
    };
    EXPECT_EQ(slides[0], join(0, 39));
    EXPECT_EQ(slides[1], join(39, 78));
    // The last slide has no line break at its end because the file has none there, while the two
    // full slides keep theirs.
    EXPECT_EQ(slides[2], lines[78]);
    // One tab for each of the three slides, 140 apart.
    EXPECT_EQ(tabs, (std::vector<double>{50, 190, 330}));
    EXPECT_EQ(shownSlide, 1);
    EXPECT_EQ(shown, slides[0]);
    EXPECT_FALSE(askedOnClose);
    EXPECT_TRUE(Ended(SaveFile("setting.ini"))) << SaveFile("setting.ini");
}

TEST_F(EditorRun, TheWelcomeQuestionsSiStartsTheTourOnItsExampleWithOneButtonAndOneTour) {
    fs::create_directories(RunDir() / "kit pronti");
    // The tour is tested on the example from the game data, copied into the run folder.
    // Overwriting lets the copy succeed when the file is already there.
    fs::copy_file(fs::path(ORVENA_GAMEDATA_DIR) / "kit pronti" / "gioco_direzioni.txt",
                  RunDir() / "kit pronti" / "gioco_direzioni.txt", fs::copy_options::overwrite_existing);
    std::ifstream in(RunDir() / "kit pronti" / "gioco_direzioni.txt", std::ios::binary);
    std::string example, line;
    while (std::getline(in, line)) {
        // The file is read in binary, so getline leaves the carriage return of a CRLF line in
        // place. The text shown in the editor has line feeds alone, and the comparison would fail
        // with it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        example += (example.empty() ? "" : "\n") + line;
    }
    // Each start value differs from the expected one: 0 where -21 is awaited, and -1 where 0 is.
    double overNo = 0, overSi = 0, overMiddle = -1;
    int buttons = -1, tours = -1, dialogs = -1;
    double buttonX = 0, buttonY = 0;
    std::string shown;
    bool unsaved = true;
    Timeline t;
    t.Wait(4).Do([] {
        // The question is opened by hand, with the tutorial variable as its mode, so the test
        // doesn't depend on the settings of a first start.
        Ed_OpenMessageBox(Editor(), Editor(), "Benvenuto su Orvena!", "È la prima volta che usi Orvena?", g_var_tutorial);
    });
    // The pointer visits No, the gap between the buttons, then Sì. The middle read shows that the
    // cursor changes back on leaving a button and doesn't just stay as it was.
    t.Do([] { text_box_test::TextBoxRun::Move(kX - 150, kRowY); }, 2).Do([&] { overNo = Rh_Number(Builtin("window_get_cursor")); });
    t.Do([] { text_box_test::TextBoxRun::Move(kX, kRowY); }, 2).Do([&] { overMiddle = Rh_Number(Builtin("window_get_cursor")); });
    t.Do([] { text_box_test::TextBoxRun::Move(kX + 150, kRowY); }, 2).Do([&] { overSi = Rh_Number(Builtin("window_get_cursor")); });
    Click(t, kX + 150, kRowY).Wait(3).Do([&] {
        buttons = Instances(kObjectTastoEsciTutorial);
        tours = Instances(kObjectTutorialCtrl);
        dialogs = Instances(kObjectPopUp);
        if (CInstance* b = Rh_InstanceOf(Builtin("instance_find", {RValue(double(kObjectTastoEsciTutorial)), RValue(0)}))) {
            buttonX = Rh_Number(Rh_GetBuiltin(b, g_var_x));
            buttonY = Rh_Number(Rh_GetBuiltin(b, g_var_y));
        }
        shown = Shown();
        unsaved = !Ed_NothingLost(Editor(), Editor());
    });
    RunEditor(t.frame + 1, t);

    EXPECT_EQ(overNo, -21);
    EXPECT_EQ(overSi, -21);
    EXPECT_EQ(overMiddle, 0);
    // Exact counts, so a tour or an exit button created twice fails as surely as one that is
    // missing.
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(tours, 1);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(buttonX, 1185);
    EXPECT_EQ(buttonY, 23);
    // The example and the line break its palette puts at the cursor, still
    // the work as loaded.
    EXPECT_EQ(shown, example + "\n");
    EXPECT_FALSE(unsaved);
}

struct Project {
    std::string title;
    double data;
};

// Writes the index and each project's file where the program reads them.
void WriteProjects(const fs::path& folder, const std::vector<Project>& projects) {
    // Sections are numbered from 1 while the vector starts at 0. Two projects with the same title
    // share one file, which the delete test uses.
    fs::create_directories(folder);
    std::ofstream index(folder / "Progetti salvati.ini", std::ios::binary);
    for (size_t k = 0; k < projects.size(); ++k) {
        // The stream prints six significant digits by default. That is enough for a date such as
        // 46001, but one with a fraction could lose digits.
        index << "[" << k + 1 << "]\r\ntitolo=\"" << projects[k].title << "\"\r\ndata=\"" << projects[k].data << "\"\r\n";
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the next project is written.
        std::ofstream(folder / (projects[k].title + ".txt"), std::ios::binary) << "scrivi " << projects[k].title;
    }
}

// The index as the program reads it: each section's title and date.
std::vector<Project> ReadProjects(CInstance* self, const std::string& index) {
    // Reads sections 1, 2, 3 and so on until one is missing. A gap left by a delete would
    // therefore cut the list short and show up in the comparison. The defaults "?" and 0 stand for
    // a missing key.
    std::vector<Project> projects;
    EditorRun::Builtin("ini_open", {Rh_Text(index)});
    for (int k = 1; Rh_True(EditorRun::Builtin("ini_section_exists", {Rh_Text(std::to_string(k))})); ++k)
        projects.push_back({Rh_String(EditorRun::Builtin("ini_read_string", {Rh_Text(std::to_string(k)), Rh_Text("titolo"), Rh_Text("?")})),
                            Rh_Number(EditorRun::Builtin("ini_read_real", {Rh_Text(std::to_string(k)), Rh_Text("data"), RValue(0)}))});
    // GameMaker has one ini file open at a time, so it must be closed before the program goes on
    // to use its own.
    EditorRun::Builtin("ini_close");
    (void)self;
    return projects;
}

// Lets vectors of projects be compared. It has to be in Project's own namespace, where the
// vector's comparison finds it. Exact equality of the dates is fine because they are whole
// numbers.
bool operator==(const Project& a, const Project& b) { return a.title == b.title && a.data == b.data; }

// Leaves out the index, which is an .ini file. Directory order is unspecified, so the names are
// sorted before they are compared.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".txt") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The open-project screen's list, as that screen leaves it: newest first.
// The screen stays in the editor's room: its move to the dialog room is
// called off.
CInstance* ProjectList(const std::vector<double>& order) {
    CInstance* list = Rh_InstanceOf(Ed_Create(EditorRun::Editor(), EditorRun::Editor(), 0, 0, kObjectLoadCtrl));
    // In GameMaker an alarm at -1 is off. It is set right after the creation, before the alarm has
    // a chance to count down.
    Rh_SetBuiltin(list, g_var_alarm, RValue(-1), 0);
    Rh_Set(list, g_var_files, RValue(double(order.size())));
    // The list is numbered from 1 and maps a position on the screen to a section of the index:
    // with the order 3, 2, 1, position 1 means section 3.
    for (size_t i = 0; i < order.size(); ++i) Rh_Set(list, g_var_progetto, RValue(order[i]), int(i + 1));
    return list;
}

// The mode is the variable to set to 1, and it decides what the box does. The position is a place
// in the list made by ProjectList, not a section number, so that list has to exist as well.
CInstance* ProjectDialog(const NameIdRecord& mode, double position) {
    CInstance* pop = Ed_OpenDialog(EditorRun::Editor(), EditorRun::Editor());
    Rh_SetBuiltin(pop, g_var_sprite_index, RValue(double(kSpriteProjectBox)));
    Rh_Set(pop, mode, RValue(1));
    Rh_Set(pop, g_var_file_index, RValue(position));
    return pop;
}

// The index as the program names it: the working folder's, which the file
// layer keeps in the save area.
std::string WorkingFolder() {
    return Rh_String(Rh_GetBuiltin(EditorRun::Editor(), g_var_working_directory)) + "/Progetti salvati";
}

TEST_F(EditorRun, DeletingAProjectRenumbersTheOnesAfterItAndRemovesOnlyItsFile) {
    struct DeleteCase {
        std::vector<Project> before;
        std::vector<double> order;  // the list, newest first
        double position;            // of the project deleted
        std::vector<Project> after;
        std::vector<std::string> files;
    };
    // In the first case position 3 of the list 4, 3, 2, 1 is section 2, "Due". It goes, and
    // sections 3 and 4 become 2 and 3. In the last case position 1 is section 2, the newer
    // "Gioco", so the entry dated 46001 remains.
    const DeleteCase cases[] = {
        {{{"Uno", 46001}, {"Due", 46002}, {"Tre", 46003}, {"Quattro", 46004}},
         {4, 3, 2, 1},
         3,
         {{"Uno", 46001}, {"Tre", 46003}, {"Quattro", 46004}},
         {"Quattro.txt", "Tre.txt", "Uno.txt"}},
        {{{"Solo", 46010}}, {1}, 1, {}, {}},
        // Another entry still names the file: it stays.
        {{{"Gioco", 46001}, {"Gioco", 46002}}, {2, 1}, 1, {{"Gioco", 46001}}, {"Gioco.txt"}},
    };
    for (const DeleteCase& c : cases) {
        // The number of projects, 4, 1 or 2, is different in each case and so names the one that
        // failed.
        SCOPED_TRACE(c.before.size());
        // A placeholder entry, because the case with a single project expects an empty index and
        // an empty vector would pass without being read.
        std::vector<Project> after = {{"<unread>", 0}};
        std::vector<std::string> files;
        std::vector<double> list;
        double count = -1;
        bool openOneStep = false, goneAfter = false;
        fs::path folder;
        Timeline t;
        t.Wait(4).Do([&] {
            folder = SaveArea() / "Progetti salvati";
            WriteProjects(folder, c.before);
            ProjectList(c.order);
            ProjectDialog(g_var_elimina_file, c.position);
        });
        // The press closes the dialog one step later.
        t.Do([] { text_box_test::TextBoxRun::Press(kX - 100, kRowY); }, 2).Do([&] { openOneStep = Dialog() != nullptr; });
        t.Do([] { text_box_test::TextBoxRun::Release(kX - 100, kRowY); }, 2).Do([&] {
            goneAfter = Dialog() == nullptr;
            after = ReadProjects(Editor(), WorkingFolder() + "/Progetti salvati.ini");
            files = FilesIn(folder);
            // The list is read back from the live screen object, to show that it was renumbered
            // along with the index on disk.
            CInstance* l = Rh_InstanceOf(Builtin("instance_find", {RValue(double(kObjectLoadCtrl)), RValue(0)}));
            count = Rh_Real(l, g_var_files);
            for (int i = 1; i <= int(count); ++i) list.push_back(Rh_Real(l, g_var_progetto, i));
        });
        RunEditor(t.frame + 1, t);
        EXPECT_TRUE(goneAfter);
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(count, double(c.after.size()));
        // Newest first again: three projects left give 3, 2, 1. Stopping at 1 keeps the unsigned
        // counter from passing below 0, and with no projects the loop doesn't run.
        std::vector<double> expectedList;
        for (size_t i = c.after.size(); i >= 1; --i) expectedList.push_back(double(i));
        EXPECT_EQ(list, expectedList);
        EXPECT_TRUE(openOneStep);
        // The next case expects to find its own files alone, so the folder must not carry any
        // over.
        fs::remove_all(folder);
    }
}

TEST_F(EditorRun, ARenameIsRefusedWithAMessageForATakenEmptyOrEscapingTitleAndMovesFileAndEntryTogether) {
    const std::vector<Project> projects = {{"Uno", 46001}, {"Due", 46002}, {"Tre", 46003}};
    struct Seen {
        // What one attempt left behind: the index, the text files, and whether the dialog was
        // still open.
        std::vector<Project> index;
        std::vector<std::string> files;
        bool open = false;
    };
    // The titles match the expected messages in order: taken, empty, backslash, slash, quote. For
    // the last one the message names the quote, not the star before it.
    const char* refusedTitles[] = {"Due", "", "..\\backup", "a/b", "x*\"z"};
    std::vector<Seen> refused;
    Seen renamed;
    std::string movedText;
    bool boxGone = false;
    fs::path folder;
    RValue box;
    Timeline t;
    t.Wait(4).Do([&] {
        folder = SaveArea() / "Progetti salvati";
        WriteProjects(folder, projects);
        CInstance* list = ProjectList({3, 2, 1});
        CInstance* pop = ProjectDialog(g_var_rinomina_file, 3);  // "Uno", the oldest
        box = Rh_Script(Editor(), Editor(), kxl_Script_input_text_create_singleline_ext,
                        {RValue(Rh_Number(Rh_GetBuiltin(pop, g_var_x)) - 190), RValue(Rh_Number(Rh_GetBuiltin(pop, g_var_y)) + 80),
                         RValue(380), RValue(3), RValue(0), RValue(1), RValue(50), RValue(0), RValue(0), RValue(1), RValue(0)});
        // The dialog is handed its text box through the list object, so the box has to be stored
        // there before the first press.
        Rh_Set(list, g_var_box_titolo, box);
    });
    auto read = [&](Seen& seen) {
        seen.index = ReadProjects(Editor(), WorkingFolder() + "/Progetti salvati.ini");
        seen.files = FilesIn(folder);
        seen.open = Dialog() != nullptr;
    };
    for (const char* title : refusedTitles) {
        // The title is captured by value, since the loop has moved on when the step runs. All
        // attempts use the same dialog and box, which works because a refusal leaves both in
        // place.
        t.Do([&, title] { text_box_test::TextBoxRun::SetText(box, title); }, 2);
        Click(t, kX - 100, kRowY).Wait(2).Do([&] {
            // An entry is added when the step runs, not when it is queued. The later check for
            // five entries thus proves that every attempt was reached.
            refused.emplace_back();
            read(refused.back());
        });
    }
    t.Do([&] { text_box_test::TextBoxRun::SetText(box, "Nuovo nome"); }, 2);
    Click(t, kX - 100, kRowY).Wait(2).Do([&] {
        read(renamed);
        boxGone = !Rh_True(Builtin("instance_exists", {box}));
        // The first line of the file under its new name shows whether the old contents came along
        // or an empty file was made.
        std::ifstream in(folder / "Nuovo nome.txt", std::ios::binary);
        std::getline(in, movedText);
    });
    const ProgramRunResult result = RunEditor(t.frame + 1, t);

    // The list is compared whole, so the successful rename at the end must not bring up a message
    // of its own.
    EXPECT_EQ(result.messages, (std::vector<std::string>{"Esiste già un progetto con questo titolo.",
                                                  "Il titolo del progetto non può essere vuoto.",
                                                  "Il titolo del progetto non può contenere il carattere \\.",
                                                  "Il titolo del progetto non può contenere il carattere /.",
                                                  "Il titolo del progetto non può contenere il carattere \"."}));
    ASSERT_EQ(refused.size(), 5u);
    for (const Seen& seen : refused) {
        EXPECT_EQ(seen.index, projects);
        EXPECT_EQ(seen.files, (std::vector<std::string>{"Due.txt", "Tre.txt", "Uno.txt"}));
        EXPECT_TRUE(seen.open);
    }
    // The renamed project keeps its section and its date; the title alone changes.
    EXPECT_EQ(renamed.index, (std::vector<Project>{{"Nuovo nome", 46001}, {"Due", 46002}, {"Tre", 46003}}));
    EXPECT_EQ(renamed.files, (std::vector<std::string>{"Due.txt", "Nuovo nome.txt", "Tre.txt"}));
    EXPECT_EQ(movedText, "scrivi Uno");
    EXPECT_FALSE(renamed.open);
    EXPECT_TRUE(boxGone);
}

TEST_F(EditorRun, TheFolderButtonHandsTheSaveAreaToTheOpenerAsItsOneArgument) {
    const fs::path bin = RunDir() / "bin";
    const fs::path record = RunDir() / "opened.txt";
    fs::create_directories(bin);
    // A small script under the opener's name records its argument count and then each argument on
    // a line of its own. The temporary stream is closed at the end of the statement, so the script
    // is complete before anything runs it.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } >> '"
                                    << record.string() << "'\n";
    // A newly written file isn't executable, and the search along PATH would pass over it.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // Copied into a string because setenv can invalidate the pointer from getenv. An unset PATH
    // becomes an empty string.
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The script's folder goes first, so it is found ahead of an installed opener; the rest of
    // PATH stays usable.
    setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);
    std::string saveArea;
    Timeline t;
    t.Wait(4).Do([&] {
        // The comparison is on plain text, so the path is resolved first: links and dots in it
        // would make two spellings of one folder differ.
        saveArea = fs::weakly_canonical(SaveArea()).string();
    });
    Click(t, 1255, 23).Wait(2);
    RunEditor(t.frame, t);
    // The environment belongs to the whole test process, so PATH is put back before later tests
    // run.
    setenv("PATH", savedPath.c_str(), 1);
    // The opener runs on its own; a generous wait for its lines.
    std::string opened;
    // Up to 600 tries of 100 ms, about a minute, ending as soon as the record has text.
    for (int i = 0; i < 600; ++i) {
        std::ifstream in(record);
        std::stringstream bytes;
        bytes << in.rdbuf();
        opened = bytes.str();
        if (!opened.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The leading 1 is the argument count: the path must arrive in one piece even if it contains
    // spaces, as "Progetti salvati" does elsewhere.
    EXPECT_EQ(opened, "1\n" + saveArea + "\n");
}

// Work on a slide that is not shown counts: a kit's second slide changed
// while slide 1 shows makes the close ask; the kit as loaded does not.
TEST_F(EditorRun, UnsavedWorkCountsEverySlideNotOnlyTheShownOne) {
    constexpr int kKit = 12;
    const fs::path kitFile = RunDir() / palette::KitAt(kKit).file;
    fs::create_directories(kitFile.parent_path());
    {
        std::ofstream out(kitFile, std::ios::binary);
        // Fifty lines are more than the 39 a slide takes, so the kit fills a second slide, which
        // the test then changes.
        for (int k = 1; k <= 50; ++k) out << "scrivi riga " << k << "\r\n";
    }
    bool unsavedAsLoaded = true, unsavedAfterEdit = false, asked = false;
    Timeline t;
    t.Wait(6);
    Click(t, 330, 23);
    // The editor is still empty here, so the kit loads without a question and no answer has to be
    // clicked.
    Click(t, 500, 113 + 50 * (kKit - 9)).Wait(3).Do([&] {
        unsavedAsLoaded = Ed_UnsavedWork(Editor(), Editor());
        // The text is changed in the slide array directly and not through the code box, so slide 1
        // stays on show and unedited. A check that looked at the box alone would miss the change.
        Rh_Set(Editor(), g_var_slide_text, Rh_Text(Rh_String(Rh_Get(Editor(), g_var_slide_text, 2)) + "scrivi fine"), 2);
        unsavedAfterEdit = Ed_UnsavedWork(Editor(), Editor());
        CloseButton();
    });
    // Checks the chiudi flag as well, so that a dialog opened for another reason doesn't count as
    // the close question.
    t.Wait(3).Do([&] { asked = Dialog() && Rh_Equals(Rh_Get(Dialog(), g_var_chiudi), 1); });
    RunEditor(t.frame + 1, t);
    EXPECT_FALSE(unsavedAsLoaded);
    EXPECT_TRUE(unsavedAfterEdit);
    EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace editor_test
