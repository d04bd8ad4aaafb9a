// The project screens as a user meets them: the editor started from its
// first room on a save area of the test's own, the screens reached from the
// editor, titles typed and buttons and rows pressed with pushed events, the
// system's dialogs answered from a list; the project files, the index, the
// editor's slides and its variables read back.
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/editor/project_index.h"
#include "app/editor/project_store.h"
#include "app/editor/unsaved_work.h"
#include "app/editor/tests/editor_run_support.h"
#include "platform/quit_signal.h"
#include "runtime/host/dialogs.h"
#include "runtime/io/load_save.h"

namespace editor_test {
namespace {

namespace fs = std::filesystem;

// Messages are remembered; file choosers take the next path of the list
// ("" cancels).
class Answers final : public DialogHost {
public:
    // Grows for as long as the fixture lives, across several runs as well, and nothing here
    // empties it. A test that starts the program more than once clears it by hand before it counts
    // messages.
    std::vector<DialogRequest> asked;
    // Used up from the front, one path for each file chooser. Once the list is empty, further
    // choosers are answered as if cancelled, so a test that wants one choice and then a cancel may
    // list a single path.
    std::vector<std::string> paths;
    void Begin(const DialogRequest& request) override { asked.push_back(request); }
    // Answers the newest request on the first poll, so no dialog stays open over frames. It reads
    // the back of `asked`, which means Begin must have run before. With paths {"f.txt", ""} the
    // first chooser gets that text and button 1, the second gets "" and button 0.
    bool Poll(DialogAnswer* answer) override {
        const DialogKind kind = asked.back().kind;
        if (kind == DialogKind::OpenFile || kind == DialogKind::SaveFile) {
            answer->text = paths.empty() ? "" : paths.front();
            // The guard matters: erasing from an empty vector is undefined behaviour, and an empty
            // list is a normal state here.
            if (!paths.empty()) paths.erase(paths.begin());
            answer->button = answer->text.empty() ? 0 : 1;
        } else {
            // Messages and any other question get their first button, and the answer's text is
            // left untouched.
            answer->button = 1;
        }
        return true;
    }
    void Cancel() override {}
    // File choosers are left out, so a test that expects none of those either has to look at
    // `asked` itself.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const DialogRequest& r : asked)
            if (r.kind == DialogKind::Message) texts.push_back(r.text);
        return texts;
    }
};

using Index = std::map<std::string, std::map<std::string, std::string>>;

// Fixture for the project screens. A test writes the index and project files, lines up its steps
// on a Timeline, and calls RunProjects once they are all in place. What the steps saw is stored in
// locals of the test and checked after the run, because instances and globals can be read only
// while the program is going.
class ProjectsRun : public EditorRun {
protected:
    // The run puts its own host in place as it starts: the answers take
    // over from its first frame (and it puts back what was there before).
    ProgramRunResult RunProjects(Timeline& t) {
        // Taken by value: the assignment below replaces the stored step, and a reference to it
        // would make the new step call itself without end.
        const std::function<void()> first = t.at[0];
        t.at[0] = [this, first] {
            Dialog_SetHost(&answers);
            if (first) first();
        };
        // The steps keep references to the test's locals, so those have to be declared before this
        // call and live until it returns.
        return RunEditor(t.frame + 1, t);
    }

    // Handed to the dialog system by address. As a member it outlives each run of the test, and
    // its recorded requests are still there for the checks afterwards.
    Answers answers;

    fs::path Store() const { return SaveArea() / "Progetti salvati"; }
    std::string StoreFile(const std::string& name) const { return SaveFile(("Progetti salvati/" + name).c_str()); }
    void WriteStoreFile(const std::string& name, const std::string& bytes) const {
        // No error when the folder exists already, so every write may go through here without
        // asking first.
        fs::create_directories(Store());
        WriteSaveFile(("Progetti salvati/" + name).c_str(), bytes);
    }
    // Replaces the whole index. Each entry is section number, title and date, with the sections
    // written in the order given, gaps included. The title goes between the quotes as it is, so
    // one holding a double quote would give a line that ReadIndex and the program cannot read
    // back.
    void WriteIndex(const std::vector<std::tuple<int, std::string, double>>& entries) const {
        std::string text;
        for (const auto& [section, title, date] : entries) {
            text += "[" + std::to_string(section) + "]\r\ntitolo=\"" + title + "\"\r\n";
            // A negative date stands for an entry without the key. Dates are written with six
            // decimals: 200.25 becomes "200.250000", the form an untouched entry is later compared
            // with.
            if (date >= 0) text += "data=\"" + std::to_string(date) + "\"\r\n";
        }
        WriteStoreFile("Progetti salvati.ini", text);
    }
    // A small reader of its own, so that the index is judged by its bytes and not by the program's
    // ini functions. A section turns up only through its keys: one without any is not counted in
    // size().
    Index ReadIndex() const {
        Index index;
        std::string section, line;
        std::istringstream in(StoreFile("Progetti salvati.ini"));
        while (std::getline(in, line)) {
            // Lines end in CR LF and getline takes away only the LF. A CR left on would be cut off
            // in place of the closing quote, and the quote would stay in the value.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() > 2 && line[0] == '[') section = line.substr(1, line.size() - 2);
            const size_t eq = line.find('=');
            // Two characters at least must follow the equals sign, the two quotes. For titolo="ab"
            // the sign is at 6 and the size is 11, so the value starts at 8 and runs for 11 - 6 -
            // 3 = 2 characters. An empty title has size 9, passes the test and gives "".
            if (eq != std::string::npos && line.size() > eq + 2)
                index[section][line.substr(0, eq)] = line.substr(eq + 2, line.size() - eq - 3);
        }
        return index;
    }
};

int Instances(int object) { return int(Rh_Number(EditorRun::Builtin("instance_number", {RValue(double(object))}))); }

CInstance* Screen(int object) {
    return Rh_InstanceOf(EditorRun::Builtin("instance_find", {RValue(double(object)), RValue(0)}));
}

// The press and the release are separate steps, so the program sees the button down for a frame
// before it goes up. The pointer position comes with the press; a test about hovering moves it
// there beforehand.
Timeline& Click(Timeline& t, int x, int y) {
    t.Do([=] { text_box_test::TextBoxRun::Press(x, y); });
    return t.Do([=] { text_box_test::TextBoxRun::Release(x, y); }, 2);
}

// The program in the editor's slides, slide `shown` in the code box; saved
// work when `saved`.
Timeline& Slides(Timeline& t, std::vector<std::string> slides, int shown = 1, bool saved = false) {
    // Captured by value, since the step runs long after this function has returned and its
    // parameters are gone.
    return t.Do([=] {
        CInstance* editor = EditorRun::Editor();
        // Slides are numbered from 1 in the editor and from 0 in the vector. Entries above the new
        // count keep what an earlier, longer program left there; n_slide, set next, says how many
        // are in use.
        for (size_t s = 0; s < slides.size(); ++s) Rh_Set(editor, g_var_slide_text, Rh_Text(slides[s]), int(s + 1));
        Rh_Set(editor, g_var_n_slide, RValue(double(slides.size())));
        Rh_Set(editor, g_var_slide_index, RValue(double(shown)));
        // The code box has a text of its own and would go on showing the old slide. `shown` must
        // lie between 1 and the number of slides, as it is used for the index without a check.
        text_box_test::TextBoxRun::SetText(EditorRun::Box(), slides[size_t(shown - 1)]);
        // Comes last, when slides and box hold the new program, so that the mark is taken of this
        // text and not of the one before.
        if (saved) Ed_MarkSaved(editor, editor);
    }, 2);
}

// The toolbar's "Salva progetto": the save screen, its title box made.
Timeline& OpenSaveScreen(Timeline& t) { return Click(t, 70, 23).Wait(5); }

// The toolbar's "Apri progetto" over saved (or no) work: the open screen.
Timeline& OpenLoadScreen(Timeline& t) { return Click(t, 110, 23).Wait(2); }

// Red goes in the lowest byte, the order in which Pixel gives its colours: Rgb(105, 193, 255) is
// 0xFFC169. Comparisons mask the pixel with 0xFFFFFF, since the fourth byte is not set here.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// Uses the runtime's own SHA-1, so it is to be called from inside a step, as the tests do. The
// text hashed has bare line feeds, unlike the project files with their CR LF.
std::string Digest(const std::string& text) { return Rh_String(EditorRun::Builtin("sha1_string_utf8", {Rh_Text(text)})); }

// The toolbar's "Nuovo progetto" pressed over work that is saved: two
// frames on, the dialogs it opened (none should) and what the code box
// holds (nothing).
struct NewProject {
    // A count no run can give, like the text below: if the step that fills them in is never
    // reached, the checks fail instead of passing on a default.
    int dialogs = -1;
    std::string text = "<unread>";
};
// `seen` is kept by reference until the step runs, so it has to outlive the run itself and not
// just this call.
void ClickNewProject(Timeline& t, NewProject& seen) {
    Click(t, 150, 23).Wait(2).Do([&seen] {
        seen.dialogs = Instances(kObjectPopUp);
        seen.text = Ed_ProgramText(EditorRun::Editor(), EditorRun::Editor());
    });
}

// The typed colon is dropped: "a:b" becomes the title "ab", the file "ab.txt" and the index entry
// "ab". The slides "a\n" and "b" are joined to "a\nb", written as "a\r\nb", and the digest of the
// joined text is the editor's new baseline.
TEST_F(ProjectsRun, SavingTwoSlidesUnderACleanedTitleWritesTheFileAndTheIndexAndMarksTheTextSaved) {
    std::string room, roomAfter, baseline, joined, title, lastDigest;
    bool box = false;
    int screens = -1;
    Timeline t;
    t.Wait(6);
    Slides(t, {"a\n", "b"});
    OpenSaveScreen(t).Do([&] {
        room = Room();
        // Looked up in the step because the box exists only while the screen is up.
        box = Rh_True(Builtin("instance_exists", {Rh_Get(Screen(kObjectSaveCtrl), g_var_box_titolo)}));
    });
    // Typed with no click beforehand: the title box takes the keys as soon as the screen has made
    // it.
    t.Type("a:b");
    // The middle of "Salva progetto", which reaches from 950 to 1130 across and from 40 to 100
    // down.
    Click(t, 1040, 70).Wait(2).Do([&] {
        roomAfter = Room();
        screens = Instances(kObjectSaveCtrl);
        baseline = Rh_String(Rh_Get(Editor(), g_var_original_message));
        joined = Ed_JoinSlides(Editor());
        // Taken of the text written out here, not of what the editor joined, so a wrong join
        // cannot agree with itself.
        lastDigest = Digest("a\nb");
        title = Rh_String(Rh_GetGlobal(g_var_nome_progetto));
    });
    // The saved text is lost by nothing: "Nuovo progetto" clears at once.
    NewProject afterNew;
    ClickNewProject(t, afterNew);
    RunProjects(t);
    EXPECT_EQ(afterNew.dialogs, 0);
    EXPECT_EQ(afterNew.text, "");
    EXPECT_EQ(room, "dialog_room");
    EXPECT_TRUE(box);
    EXPECT_EQ(StoreFile("ab.txt"), "a\r\nb");
    const Index index = ReadIndex();
    // An assertion that stops the test, because at("1") below would throw on an empty index.
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index.at("1").at("titolo"), "ab");
    // The date is the moment of the save, so only a lower bound can be checked.
    EXPECT_GT(std::stod(index.at("1").at("data")), 45000.0);
    EXPECT_EQ(roomAfter, "Editor");
    EXPECT_EQ(screens, 0);
    EXPECT_EQ(title, "ab");
    EXPECT_EQ(joined, "a\nb");
    EXPECT_EQ(baseline, lastDigest);
    EXPECT_TRUE(answers.Messages().empty());
}

TEST_F(ProjectsRun, SavingATitleTheIndexHoldsRefreshesItsDateAndAddsNoSection) {
    // Two titles that differ only in case. The save has to find section 1 by exact spelling; a
    // comparison that ignored case could refresh the wrong entry.
    WriteIndex({{1, "ab", 100.5}, {2, "Ab", 200.25}});
    WriteStoreFile("ab.txt", "vecchio");
    Timeline t;
    t.Wait(6);
    Slides(t, {"nuovo"});
    OpenSaveScreen(t).Type("ab");
    Click(t, 1040, 70).Wait(2);
    RunProjects(t);
    const Index index = ReadIndex();
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index.at("1").at("titolo"), "ab");
    // The old date was 100.5, so passing this bound proves that the entry was written anew.
    EXPECT_GT(std::stod(index.at("1").at("data")), 45000.0);
    // The other entry keeps even its six decimals, which shows that its date was not touched.
    EXPECT_EQ(index.at("2").at("data"), "200.250000");
    EXPECT_EQ(StoreFile("ab.txt"), "nuovo");
}

// A rename that fails the way a full disk or a lost folder does.
// A disk with no room left for the new file.
int FailingRename(const char*, const char*) {
    // The message shown to the user names its reason, and this error code is what leads to "il
    // disco è pieno".
    errno = ENOSPC;
    return -1;
}

// Two failures in one visit to the screen: first a folder stands where the file should go, then
// the rename is refused. After both, the index, the old file, the project's title and the unsaved
// state of the text have to be as before.
TEST_F(ProjectsRun, ASaveThatCannotReachTheDiskSaysSoAndChangesNothing) {
    // A folder named like the project's file makes the write fail for whoever runs the test, with
    // no need to change permissions or fill a disk.
    fs::create_directories(Store() / "cd.txt");
    WriteStoreFile("ef.txt", "vecchio");
    WriteIndex({{1, "gh", 300}});
    const std::string before = StoreFile("Progetti salvati.ini");
    // If the index could not be read here, the comparison at the end would be one empty text with
    // another and would prove nothing.
    ASSERT_NE(before, "");
    std::string room, shown, baseline, title, roomAfter;
    int screens = -1;
    Timeline t;
    t.Wait(6);
    Slides(t, {"lavoro"});
    // Read after the slides are set and before any save is tried: the value that must still be
    // there at the end.
    t.Do([&] { baseline = Rh_String(Rh_Get(Editor(), g_var_original_message)); });
    OpenSaveScreen(t).Type("cd");
    Click(t, 1040, 70).Wait(2).Do([&] {
        room = Room();
        screens = Instances(kObjectSaveCtrl);
        title = Rh_String(Rh_GetGlobal(g_var_nome_progetto));
    });
    // The folder's file written whole, then renamed over the old one: a
    // rename refused leaves the old one and nothing beside it.
    t.Do([] { LoadSave_SetRenameForTests(FailingRename); });
    // The failed save left the screen open with "cd" in its box, so two backspaces clear it before
    // the second title is typed.
    Click(t, 200, 70).Tap(SDL_SCANCODE_BACKSPACE).Tap(SDL_SCANCODE_BACKSPACE).Type("ef");
    // Put back as soon as the press has been dealt with, so that only this one save meets the
    // failing rename.
    Click(t, 1040, 70).Wait(2).Do([] { LoadSave_SetRenameForTests(nullptr); });
    // The middle of "Annulla", which leaves the screen without saving.
    Click(t, 810, 70).Wait(2).Do([&] {
        roomAfter = Room();
        shown = Shown();
    });
    std::string baselineAfter, digest;
    t.Do([&] {
        baselineAfter = Rh_String(Rh_Get(Editor(), g_var_original_message));
        digest = Digest("lavoro");
    });
    RunProjects(t);
    // Once more after the run: the replacement is shared by the whole process, and if the run
    // ended before its step, later tests would fail to save.
    LoadSave_SetRenameForTests(nullptr);
    // Each box says why, in the user's words.
    const std::vector<std::string> failed = {
        "Impossibile salvare il progetto: il file non è stato scritto (al suo posto c'è una cartella).",
        "Impossibile salvare il progetto: il file non è stato scritto (il disco è pieno)."};
    // One message for each failed save, in the order of the attempts, and no others.
    EXPECT_EQ(answers.Messages(), failed);
    EXPECT_EQ(room, "dialog_room");
    EXPECT_EQ(screens, 1);
    EXPECT_EQ(title, "");
    EXPECT_EQ(StoreFile("Progetti salvati.ini"), before);
    EXPECT_TRUE(fs::is_directory(Store() / "cd.txt"));
    EXPECT_EQ(StoreFile("ef.txt"), "vecchio");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Store())) names.push_back(entry.path().filename().string());
    // A directory is listed in no set order. Sorted by bytes, the capital P comes before the small
    // letters.
    std::sort(names.begin(), names.end());
    // The exact list, so a temporary file left behind by the refused rename would show up as a
    // fourth name.
    EXPECT_EQ(names, (std::vector<std::string>{"Progetti salvati.ini", "cd.txt", "ef.txt"}));
    EXPECT_EQ(roomAfter, "Editor");
    EXPECT_EQ(shown, "lavoro");
    EXPECT_EQ(baselineAfter, baseline);
    // Were the baseline the digest of this text, the editor would take the work for saved after a
    // save that failed.
    EXPECT_NE(baselineAfter, digest);
}


// Twelve projects, newest first: "p12" is the first row, "p1" the last.
void TwelveProjects(const ProjectsRun& run, std::vector<std::tuple<int, std::string, double>>& entries) {
    // A later number has a later date, which puts the rows in the reverse order of the sections.
    for (int k = 1; k <= 12; ++k) entries.emplace_back(k, "p" + std::to_string(k), 45000 + k);
    (void)run;
}

// One visit checks the hover effect in each column, the exact edge of a row, and a load. The
// stored file has 40 lines; the first slide takes 39 of them and the second gets the last one.
TEST_F(ProjectsRun, TwelveProjectsFillThreeColumnsAndAPressOnTheFirstRowLoadsItsFileSplitIntoSlides) {
    std::vector<std::tuple<int, std::string, double>> entries;
    TwelveProjects(*this, entries);
    WriteIndex(entries);
    std::string text;
    for (int k = 1; k <= 40; ++k) text += "scrivi " + std::to_string(k) + "\r\n";
    WriteStoreFile("p12.txt", text);
    struct Hover {
        uint32_t inside = 0, outside = 0;
        double cursor = 0, cursorOutside = 0;
    };
    // Sized in advance, since the steps write to its elements by index.
    std::vector<Hover> hovers(3);
    std::vector<std::string> slides;
    std::string room, shown, title, baseline, digest, edgeRoom;
    double slideIndex = -1;
    int screens = -1;
    Timeline t;
    t.Wait(6);
    // Starts on the second of two slides, so that a load which forgot to go back to slide 1 would
    // be noticed. The work is marked saved to let the open screen come up without a question.
    Slides(t, {"uno\n", "due"}, 2, true);
    OpenLoadScreen(t);
    // Left edges of the three columns, 550 pixels apart. Each is sampled three pixels outside and
    // three inside, halfway down the first row.
    const int left[] = {40, 590, 1140};
    // The hand shows over a row and the arrow beside it; the lifted fill is
    // read where the headless window draws (its first 1024 columns).
    for (int k = 0; k < 3; ++k) {
        t.Do([=] { text_box_test::TextBoxRun::Move(left[k] - 3, 275); }, 2).Do([&, k] {
            hovers[size_t(k)].outside = Pixel(EditorFrame(), left[k] - 3, 275) & 0xFFFFFF;
            hovers[size_t(k)].cursorOutside = Rh_Number(Builtin("window_get_cursor"));
        });
        t.Do([=] { text_box_test::TextBoxRun::Move(left[k] + 3, 275); }, 2).Do([&, k] {
            hovers[size_t(k)].inside = Pixel(EditorFrame(), left[k] + 3, 275) & 0xFFFFFF;
            hovers[size_t(k)].cursor = Rh_Number(Builtin("window_get_cursor"));
        });
    }
    // Exactly on the first row's left edge: outside it.
    Click(t, 40, 240).Do([&] { edgeRoom = Room(); });
    Click(t, 300, 275).Wait(2).Do([&] {
        room = Room();
        screens = Instances(kObjectLoadCtrl);
        CInstance* editor = Editor();
        // The count is read from the editor and not assumed, so extra slides appear in the
        // comparison as well as missing ones.
        for (double s = 1; s <= Rh_Real(editor, g_var_n_slide); ++s)
            slides.push_back(Rh_String(Rh_Get(editor, g_var_slide_text, int(s))));
        slideIndex = Rh_Real(editor, g_var_slide_index);
        shown = Shown();
        title = Rh_String(Rh_GetGlobal(g_var_nome_progetto));
        baseline = Rh_String(Rh_Get(editor, g_var_original_message));
        digest = Digest(Ed_JoinSlides(editor));
    });
    NewProject afterNew;
    ClickNewProject(t, afterNew);
    RunProjects(t);
    EXPECT_EQ(afterNew.dialogs, 0);
    EXPECT_EQ(afterNew.text, "");
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(left[k]);
        // The third column begins at 1140, beyond the 1024 columns that can be read, so only its
        // cursor is checked.
        if (k < 2) {
            EXPECT_EQ(hovers[size_t(k)].inside, Rgb(105, 193, 255));
            EXPECT_NE(hovers[size_t(k)].outside, Rgb(105, 193, 255));
        }
        EXPECT_EQ(hovers[size_t(k)].cursor, -21);
        EXPECT_EQ(hovers[size_t(k)].cursorOutside, -2);
    }
    EXPECT_EQ(edgeRoom, "dialog_room");
    EXPECT_EQ(room, "Editor");
    EXPECT_EQ(screens, 0);
    std::string first;
    for (int k = 1; k <= 39; ++k) first += "scrivi " + std::to_string(k) + "\n";
    EXPECT_EQ(slides, (std::vector<std::string>{first, "scrivi 40\n"}));
    EXPECT_EQ(slideIndex, 1);
    EXPECT_EQ(shown, first);
    EXPECT_EQ(title, "p12");
    // Equal values mean that the loaded text counts as saved, which is also why "Nuovo progetto"
    // opened no dialog.
    EXPECT_EQ(baseline, digest);
    // Loading also stores the title in the settings as that of the last project.
    EXPECT_NE(SaveFile("setting.ini").find("nome_ultimo_progetto=\"p12\""), std::string::npos);
}

// An index and what the open screen should make of it.
struct ListCase {
    std::vector<std::tuple<int, std::string, double>> entries;
    // Sections are counted from 1 up to the first gap: with 1, 2 and 4 the count is 2 and section
    // 4 is ignored. If section 1 is missing the value is -1, not 0.
    double files;
    // Section numbers from the first row down. With dates 10 and 30 this is {2, 1}. An entry with
    // no date comes last, and four equal dates give 1, 4, 3, 2.
    std::vector<double> order;
};

TEST_F(ProjectsRun, TheOpenScreenCountsSectionsFromOneWithoutAGapAndListsThemNewestFirst) {
    const ListCase cases[] = {
        {{}, -1, {}},
        {{{1, "a", 10}, {2, "b", 30}, {4, "d", 50}}, 2, {2, 1}},
        {{{2, "b", 10}, {3, "c", 20}}, -1, {}},
        {{{1, "a", 5}, {2, "b", 5}, {3, "c", 5}, {4, "d", 5}}, 4, {1, 4, 3, 2}},
        {{{1, "a", -1}, {2, "b", 7}, {3, "c", 9}}, 3, {3, 2, 1}},
    };
    // One slot for each case, made before the run, because every case is handled in a step of its
    // own.
    std::vector<double> files(std::size(cases));
    std::vector<std::vector<double>> order(std::size(cases));
    Timeline t;
    t.Wait(6);
    for (size_t k = 0; k < std::size(cases); ++k)
        t.Do([&, k] {
            // Written before the screen is created, as the screen counts its projects at that
            // moment.
            WriteIndex(cases[k].entries);
            // Made directly and not through the toolbar, which allows five different indexes in
            // one run. The instance is destroyed in the same step, so the next case never meets
            // two screens.
            const RValue made = Ed_Create(Editor(), Editor(), 0, 0, kObjectLoadCtrl);
            CInstance* screen = Rh_InstanceOf(made);
            files[k] = Rh_Real(screen, g_var_files);
            // With a count of -1 the loop does not run, and the order stays empty as those cases
            // expect.
            for (int i = 1; i <= int(files[k]); ++i) order[k].push_back(Rh_Real(screen, g_var_progetto, i));
            Builtin("instance_destroy", {made});
        });
    RunProjects(t);
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(files[k], cases[k].files);
        EXPECT_EQ(order[k], cases[k].order);
    }
}

// The index names a project whose text file was never written.
TEST_F(ProjectsRun, ARowWhoseFileIsGoneSaysSoAndKeepsTheTitle) {
    WriteIndex({{1, "perso", 100}});
    std::string room, title;
    Timeline t;
    // A title set beforehand, so that a failed open which cleared or replaced it would be seen.
    t.Wait(6).Do([] { Rh_SetGlobal(g_var_nome_progetto, Rh_Text("prima")); });
    OpenLoadScreen(t);
    Click(t, 300, 275).Wait(2).Do([&] {
        room = Room();
        title = Rh_String(Rh_GetGlobal(g_var_nome_progetto));
    });
    RunProjects(t);
    EXPECT_EQ(answers.Messages(), std::vector<std::string>{"Impossibile aprire il progetto."});
    EXPECT_EQ(room, "dialog_room");
    EXPECT_EQ(title, "prima");
}

// One path is listed for two visits: the first chooser gets the file, the second finds the list
// empty and is cancelled.
TEST_F(ProjectsRun, AFileChosenElsewhereLoadsAndKeepsTheTitleAndACancelledChoiceChangesNothing) {
    std::ofstream(RunDir() / "altrove.txt", std::ios::binary) << "disegna\r\naltro\r\n";
    answers.paths = {(RunDir() / "altrove.txt").string()};
    std::string shown, title, room, shownAfter, roomAfter, baseline, digest;
    int screens = -1;
    Timeline t;
    t.Wait(6).Do([] { Rh_SetGlobal(g_var_nome_progetto, Rh_Text("mio")); });
    OpenLoadScreen(t);
    Click(t, 1220, 75).Wait(3).Do([&] {
        room = Room();
        shown = Shown();
        title = Rh_String(Rh_GetGlobal(g_var_nome_progetto));
        baseline = Rh_String(Rh_Get(Editor(), g_var_original_message));
        // The file's CR LF pairs become single line feeds on loading, and the baseline is taken of
        // that form.
        digest = Digest("disegna\naltro\n");
    });
    OpenLoadScreen(t);
    Click(t, 1220, 75).Wait(3).Do([&] {
        roomAfter = Room();
        shownAfter = Shown();
        screens = Instances(kObjectLoadCtrl);
    });
    RunProjects(t);
    EXPECT_EQ(room, "Editor");
    EXPECT_EQ(shown, "disegna\naltro\n");
    EXPECT_EQ(title, "mio");
    EXPECT_EQ(baseline, digest);
    EXPECT_NE(SaveFile("setting.ini").find("nome_ultimo_progetto=\"mio\""), std::string::npos);
    // A cancelled choice closes the screen too and goes back to the editor, with the text still
    // there.
    EXPECT_EQ(roomAfter, "Editor");
    EXPECT_EQ(shownAfter, "disegna\naltro\n");
    EXPECT_EQ(screens, 0);
    ASSERT_EQ(answers.asked.size(), 2u);
    EXPECT_EQ(answers.asked[0].kind, DialogKind::OpenFile);
    EXPECT_EQ(answers.asked[0].filter, "text |*.txt");
}

// A file from elsewhere may hold anything: a NUL, bytes of no character, a
// line ended by a carriage return alone. Every line reaches the slides, the
// bad bytes shown as U+FFFD.
TEST_F(ProjectsRun, AFileChosenElsewhereKeepsEveryLineWhateverItsBytes) {
    // The length is given because the text holds a NUL, where a plain literal would end after
    // "uno". The count is 3 + 1 + 3 + 1 + 4 + 2 + 7 + 2 + 6 = 29.
    std::ofstream(RunDir() / "strano.txt", std::ios::binary) << std::string("uno\0due\rtre \xFF\xFEquattro\r\ncinque", 29);
    answers.paths = {(RunDir() / "strano.txt").string()};
    std::string shown;
    Timeline t;
    t.Wait(6);
    OpenLoadScreen(t);
    Click(t, 1220, 75).Wait(3).Do([&] { shown = Shown(); });
    RunProjects(t);
    // Three bad bytes, three replacement characters. The literal is split before "due" because d
    // is a hexadecimal digit and would be read as part of the escape.
    EXPECT_EQ(shown, "uno\xEF\xBF\xBD" "due\ntre \xEF\xBF\xBD\xEF\xBF\xBDquattro\ncinque");
}

// A save and a reopen give the program back byte for byte however it ends:
// without a line end, with one, with empty lines after the last, over two
// slides. A stored file of carriage returns and line feeds opens as the
// text the save would write it from, and saved again it is the same bytes.
TEST_F(ProjectsRun, ASavedProgramReopensByteForByteHoweverItEnds) {
    std::string fortyFive;
    for (int k = 1; k <= 45; ++k) fortyFive += "riga " + std::to_string(k) + "\n";
    // The last text has 46 line ends, more than the 39 lines of one slide, so it covers the split
    // and the join as well.
    const std::string texts[] = {"INIZIA\nx = 1", "INIZIA\nx = 1\n", "INIZIA\n\n\n", fortyFive + "\n"};
    const std::string stored = "uno\r\ndue\r\n\r\n";
    WriteIndex({{1, "prova", 45000.5}});
    WriteStoreFile("prova.txt", stored);
    std::string openedStored, savedAgain;
    std::vector<std::string> files(std::size(texts)), opened(std::size(texts));
    // The save screen comes with the open project's title.
    auto save = [](Timeline& t) -> Timeline& {
        OpenSaveScreen(t);
        return Click(t, 1040, 70).Wait(4);
    };
    // The index holds a single project, so the first row is always the one just saved.
    auto reopen = [](Timeline& t) -> Timeline& {
        OpenLoadScreen(t);
        return Click(t, 300, 275).Wait(3);
    };
    Timeline t;
    t.Wait(6);
    // Must come before the first save, since it is this open that sets the title "prova".
    reopen(t).Do([&] { openedStored = Ed_ProgramText(Editor(), Editor()); });
    save(t).Do([&] { savedAgain = StoreFile("prova.txt"); });
    for (size_t k = 0; k < std::size(texts); ++k) {
        Slides(t, {texts[k]});
        // The index k is copied because the step runs after the loop has ended, while the vectors
        // are taken by reference.
        save(t).Do([&, k] { files[k] = StoreFile("prova.txt"); });
        reopen(t).Do([&, k] { opened[k] = Ed_ProgramText(Editor(), Editor()); });
    }
    RunProjects(t);
    EXPECT_EQ(openedStored, "uno\ndue\n\n");
    EXPECT_EQ(savedAgain, stored);
    for (size_t k = 0; k < std::size(texts); ++k) {
        // Printed in escaped form so that line ends can be seen, and cut to 20 characters to keep
        // the long text out of the trace.
        SCOPED_TRACE(testing::PrintToString(texts[k].substr(0, 20)));
        std::string crlf;
        // Builds the expected bytes straight from the text, each LF as CR LF, with nothing added
        // at the end.
        for (char c : texts[k]) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        EXPECT_EQ(files[k], crlf);
        EXPECT_EQ(opened[k], texts[k]);
    }
}

// A quit signal that comes while a file loads ends the program: the load
// stops where it is and no frame follows.
TEST_F(ProjectsRun, AQuitSignalDuringALoadEndsTheProgram) {
    // 200 lines would fill six slides at 39 each, so a count of 1 afterwards shows that the load
    // stopped early.
    std::string program;
    for (int k = 1; k <= 200; ++k) program += "// riga " + std::to_string(k) + "\r\n";
    WriteSaveFile("grande.txt", program);
    double slides = -1;
    int framesAfter = 0;
    bool loaded = false;
    Timeline t;
    t.Wait(6).Do([&] {
        // raise returns only after the handler has run, so the request is already noted when the
        // load begins.
        raise(SIGTERM);
        CInstance* editor = Editor();
        Ed_LoadSlides(editor, editor, Builtin("file_text_open_read", {Rh_Text("grande.txt")}));
        slides = Rh_Real(editor, g_var_n_slide);
        loaded = true;
    });
    // Adds 1 for each frame that starts after the load has returned; the frames before it would
    // add 0. The program must end before any of these ten steps.
    for (int k = 0; k < 10; ++k) t.Do([&] { framesAfter += loaded; });
    RunProjects(t);
    const bool asked = PlatSignal_QuitRequested();
    // The request is a flag for the whole process. It is read first and then cleared, or the next
    // test's run would quit at once.
    PlatSignal_ClearQuit();
    EXPECT_TRUE(asked);
    EXPECT_EQ(slides, 1);
    EXPECT_EQ(framesAfter, 0);
}

// A save and an open end on a button press the user may still hold when the
// editor comes back: the box takes no drag from it. No selection is left,
// the cursor stands where it was (after an open at the end of the text), and
// the next key after a save types there instead of replacing a selection.
TEST_F(ProjectsRun, AfterASaveAndAnOpenWithTheButtonHeldTheNextKeyTypesAtTheCursor) {
    const std::string program = "INIZIA\nx = 1\ny = 2\nz = 3\nCICLO CONTINUO\nw = 4";
    // The same program with the Z typed after "CICLO CONTINUO", where the cursor is placed below.
    const std::string saved = "INIZIA\nx = 1\ny = 2\nz = 3\nCICLO CONTINUOZ\nw = 4";
    std::string afterSave, afterOpen;
    double selectedAfterSave = -1, selectedAfterOpen = -1, cursorAfterOpen = -1;
    auto heldPress = [](Timeline& t, int x, int y) -> Timeline& {
        // Held for eight steps more, long enough for the editor to be back while the button is
        // still down.
        t.Do([=] { text_box_test::TextBoxRun::Press(x, y); }).Wait(8);
        return t.Do([=] { text_box_test::TextBoxRun::Release(x, y); }, 3);
    };
    auto typeZ = [](Timeline& t) -> Timeline& {
        // A real key gives a key press and a text event, so both are sent, with the release
        // afterwards.
        t.Do([] { text_box_test::TextBoxRun::Key(SDL_SCANCODE_Z, true); }).Type("Z");
        return t.Do([] { text_box_test::TextBoxRun::Key(SDL_SCANCODE_Z, false); }, 3);
    };
    Timeline t;
    t.Wait(6);
    Slides(t, {program});
    // Cursor positions count from 1, and size + 1 is the end of the text. Six back from there is
    // just before "\nw = 4", at the end of the line "CICLO CONTINUO".
    t.Do([&] { Rh_Set(Rh_InstanceOf(Box()), g_var_cursor_position, RValue(double(program.size() + 1 - 6))); }, 2);
    OpenSaveScreen(t).Type("prova");
    heldPress(t, 1040, 70);
    typeZ(t).Do([&] {
        afterSave = Shown();
        // 0 means that nothing is selected.
        selectedAfterSave = Rh_Real(Rh_InstanceOf(Box()), g_var_selection_start);
    });
    // Saved again with the key, so the open asks nothing.
    OpenSaveScreen(t);
    Click(t, 1040, 70).Wait(4);
    OpenLoadScreen(t);
    heldPress(t, 300, 275).Do([&] {
        afterOpen = Shown();
        cursorAfterOpen = Rh_Real(Rh_InstanceOf(Box()), g_var_cursor_position);
        selectedAfterOpen = Rh_Real(Rh_InstanceOf(Box()), g_var_selection_start);
    });
    RunProjects(t);
    EXPECT_EQ(afterSave, saved);
    EXPECT_EQ(selectedAfterSave, 0);
    EXPECT_EQ(afterOpen, saved);
    // The end of the text, not the place the cursor had before the open.
    EXPECT_EQ(cursorAfterOpen, double(saved.size() + 1));
    EXPECT_EQ(selectedAfterOpen, 0);
}

// Eleven projects are one more than fit without scrolling. The offset cc changes by 90 a frame
// while the pointer rests near a side edge, and stops at -450 on one side and at 0 on the other.
TEST_F(ProjectsRun, ElevenProjectsScrollAtTheRightEdgeAndBackAtTheLeftTenNever) {
    std::vector<double> right, back, ten;
    Timeline t;
    t.Wait(6).Do([&] {
        std::vector<std::tuple<int, std::string, double>> entries;
        for (int k = 1; k <= 11; ++k) entries.emplace_back(k, "p" + std::to_string(k), 45000 + k);
        WriteIndex(entries);
    });
    OpenLoadScreen(t).Do([] { text_box_test::TextBoxRun::Move(1290, 400); });
    // Seven readings, one a frame. The first still shows 0 because it comes before the movement
    // takes effect, and the last two are equal because the limit is reached.
    for (int f = 0; f < 7; ++f) t.Do([&] { right.push_back(Rh_Real(Screen(kObjectLoadCtrl), g_var_cc)); });
    t.Do([] { text_box_test::TextBoxRun::Move(10, 400); });
    for (int f = 0; f < 7; ++f) t.Do([&] { back.push_back(Rh_Real(Screen(kObjectLoadCtrl), g_var_cc)); });
    // Above the heading's line nothing moves.
    t.Do([] { text_box_test::TextBoxRun::Move(1290, 150); }, 3).Do([&] { back.push_back(Rh_Real(Screen(kObjectLoadCtrl), g_var_cc)); });
    // Leaves the open screen, then cuts the index down to ten entries before the screen is made
    // again and counts them.
    Click(t, 1040, 70).Wait(2).Do([&] {
        std::vector<std::tuple<int, std::string, double>> entries;
        for (int k = 1; k <= 10; ++k) entries.emplace_back(k, "p" + std::to_string(k), 45000 + k);
        WriteIndex(entries);
    });
    OpenLoadScreen(t).Do([] { text_box_test::TextBoxRun::Move(1290, 400); }, 4).Do([&] {
        ten.push_back(Rh_Real(Screen(kObjectLoadCtrl), g_var_cc));
    });
    RunProjects(t);
    EXPECT_EQ(right, (std::vector<double>{0, -90, -180, -270, -360, -450, -450}));
    // Seven values from the way back and an eighth from the pointer at height 150. The offset is 0
    // by then, so a scroll at the right edge would have made it negative.
    EXPECT_EQ(back, (std::vector<double>{-450, -360, -270, -180, -90, 0, 0, 0}));
    EXPECT_EQ(ten, std::vector<double>{0});
}

struct DateCase {
    int year, month, day, hour, minute;
    const char* date;
    const char* time;
};
// The seven days from 3 to 9 March 2025 cover every weekday name, and the remaining rows cover the
// other eleven months. Among them are midnight, 23:59, a leap day, and hours and minutes below ten
// that need a leading zero.
constexpr DateCase kDates[] = {
    {2025, 3, 3, 9, 7, "Lunedì 3 Marzo 2025", "09:07"},     {2025, 3, 4, 14, 30, "Martedì 4 Marzo 2025", "14:30"},
    {2025, 3, 5, 0, 0, "Mercoledì 5 Marzo 2025", "00:00"},  {2025, 3, 6, 10, 10, "Giovedì 6 Marzo 2025", "10:10"},
    {2025, 3, 7, 23, 59, "Venerdì 7 Marzo 2025", "23:59"},  {2025, 3, 8, 12, 5, "Sabato 8 Marzo 2025", "12:05"},
    {2025, 3, 9, 7, 45, "Domenica 9 Marzo 2025", "07:45"},  {2024, 1, 15, 8, 0, "Lunedì 15 Gennaio 2024", "08:00"},
    {2024, 2, 29, 8, 0, "Giovedì 29 Febbraio 2024", "08:00"}, {2024, 4, 15, 8, 0, "Lunedì 15 Aprile 2024", "08:00"},
    {2024, 5, 15, 8, 0, "Mercoledì 15 Maggio 2024", "08:00"}, {2024, 6, 15, 8, 0, "Sabato 15 Giugno 2024", "08:00"},
    {2024, 7, 15, 8, 0, "Lunedì 15 Luglio 2024", "08:00"},   {2024, 8, 15, 8, 0, "Giovedì 15 Agosto 2024", "08:00"},
    {2024, 9, 15, 8, 0, "Domenica 15 Settembre 2024", "08:00"}, {2024, 10, 15, 8, 0, "Martedì 15 Ottobre 2024", "08:00"},
    {2024, 11, 15, 8, 0, "Venerdì 15 Novembre 2024", "08:00"}, {2024, 12, 15, 8, 0, "Domenica 15 Dicembre 2024", "08:00"},
};

// Besides the date and time texts, this checks both sides of the 390 pixel limit for titles: 60
// wide letters are cut and end in three dots, while a title of exactly 390 pixels stays whole.
TEST_F(ProjectsRun, ARowShowsTheWeekdayDayMonthAndYearOfItsSaveAndItsTimeInTwoDigitsAndCutsALongTitle) {
    std::vector<std::pair<std::string, std::string>> lines;
    std::string drawnDate, drawnTime, wide, cut, exact, exactDrawn;
    double exactWidth = 0;
    Timeline t;
    t.Wait(6).Do([&] {
        for (const DateCase& c : kDates) {
            const double date = Rh_Number(Builtin("date_create_datetime", {RValue(c.year), RValue(c.month), RValue(c.day),
                                                                           RValue(c.hour), RValue(c.minute), RValue(0)}));
            lines.emplace_back(Store_DateLine(Editor(), date), Store_TimeLine(Editor(), date));
        }
        // A title exactly 390 pixels wide in the titles' font: "W" and "i"
        // in some mixture.
        Builtin("draw_set_font", {RValue(double(kFontTitles))});
        // Tries the mixtures in turn and keeps the first one that measures exactly 390. If none
        // does, `exact` stays empty and the assertion after the run reports it.
        for (int w = 0; w < 30 && exact.empty(); ++w)
            for (int i = 0; i < 80 && exact.empty(); ++i) {
                const std::string title = std::string(size_t(w), 'W') + std::string(size_t(i), 'i');
                if (Rh_Number(Builtin("string_width", {Rh_Text(title)})) == 390) exact = title;
            }
        // Measuring depends on the font that is set, so the program's own font is put back for the
        // drawing that follows.
        Builtin("draw_set_font", {Rh_GetGlobal(g_var_font)});
        const double monday = Rh_Number(Builtin("date_create_datetime", {RValue(2025), RValue(3), RValue(3), RValue(9), RValue(7), RValue(0)}));
        wide = std::string(60, 'W');
        WriteIndex({{1, wide, monday}});
    });
    OpenLoadScreen(t).Wait(2).Do([&] {
        CInstance* screen = Screen(kObjectLoadCtrl);
        drawnDate = Rh_String(Rh_Get(screen, g_var_giorno));
        drawnTime = Rh_String(Rh_Get(screen, g_var_ora));
        cut = Rh_String(Rh_Get(screen, g_var_t));
        Builtin("draw_set_font", {RValue(double(kFontTitles))});
        // The part that was kept, without its dots. If `cut` had fewer than three characters the
        // subtraction would wrap and substr would take the whole text; the size is asserted after
        // the run.
        exactWidth = Rh_Number(Builtin("string_width", {Rh_Text(cut.substr(0, cut.size() - 3))}));
        Builtin("draw_set_font", {Rh_GetGlobal(g_var_font)});
        // The index changes while the screen is open. The row's title is read from it again when
        // it is drawn, so two frames later the new one can be checked.
        if (!exact.empty()) WriteIndex({{1, exact, 45000}});
    }, 2).Do([&] { exactDrawn = Rh_String(Rh_Get(Screen(kObjectLoadCtrl), g_var_t)); });
    RunProjects(t);
    for (size_t k = 0; k < std::size(kDates); ++k) {
        EXPECT_EQ(lines[k].first, kDates[k].date);
        EXPECT_EQ(lines[k].second, kDates[k].time);
    }
    EXPECT_EQ(drawnDate, "Lunedì 3 Marzo 2025");
    EXPECT_EQ(drawnTime, "09:07");
    ASSERT_GT(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_EQ(cut.substr(0, cut.size() - 3), wide.substr(0, cut.size() - 3));
    EXPECT_LE(exactWidth, 390);
    ASSERT_FALSE(exact.empty());
    EXPECT_EQ(exactDrawn, exact);
}

// What the save screen's background shows at (x, y), under what is drawn on it.
uint32_t Blend(uint32_t over, uint32_t under, double alpha) {
    // Mixes each colour byte by itself: 200 over 100 at 0.25 gives 50 + 75 = 125. Adding 0.5
    // before the cut to an integer rounds to the nearest value.
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const double c = ((over >> shift) & 0xFF) * alpha + ((under >> shift) & 0xFF) * (1 - alpha);
        out |= uint32_t(int(c + 0.5)) << shift;
    }
    return out;
}

// Allows each colour to be off by one, since the drawing may round a mixture differently from
// Blend.
bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 1) return false;
    return true;
}

TEST_F(ProjectsRun, TheSaveScreenGreysItsButtonsWhileTheTitleIsEmptyAndMarksTheRowItWouldReplace) {
    // "Ab" is newer and takes the first row, "ab" the second. Typing "ab" has to mark the second
    // row only.
    WriteIndex({{1, "ab", 45000}, {2, "Ab", 45001}});
    std::vector<uint8_t> empty, typed;
    uint32_t background = 0;
    std::string room, roomAfterClose;
    int screens = -1;
    Timeline t;
    t.Wait(6);
    // The background alone, before the title box (and so the plates) comes.
    t.Do([] {
        // Created directly, so that the following step can sample the bare background at the place
        // where the save button will be drawn.
        CInstance* editor = EditorRun::Editor();
        Ed_Create(editor, editor, 0, 0, kObjectSaveCtrl);
    }, 2).Do([&] { background = Pixel(EditorFrame(), 1000, 55) & 0xFFFFFF; }, 5);
    // The pointer is parked away from the sampled rows and plates, so that no hover effect changes
    // their colours.
    t.Do([] { text_box_test::TextBoxRun::Move(600, 650); }, 2).Do([&] { empty = EditorFrame(); });
    t.Type("ab").Wait(2).Do([&] { typed = EditorFrame(); });
    t.Do([&] {
        room = Room();
        EditorRun::CloseButton();
    }, 3).Do([&] {
        roomAfterClose = Room();
        screens = Instances(kObjectSaveCtrl);
    });
    RunProjects(t);
    EXPECT_EQ(room, "dialog_room");
    // Plates: "Annulla" red, "Salva progetto" grey and faint until a title is typed, then green.
    EXPECT_EQ(Pixel(empty, 760, 55) & 0xFFFFFF, Rgb(210, 45, 45));
    EXPECT_TRUE(Near(Pixel(empty, 1000, 55) & 0xFFFFFF, Blend(Rgb(210, 210, 210), background, 0.25)))
        << std::hex << (Pixel(empty, 1000, 55) & 0xFFFFFF) << " over " << background;
    EXPECT_EQ(Pixel(typed, 1000, 55) & 0xFFFFFF, Rgb(45, 210, 103));
    // Rows: "Ab" (newest) first and unmarked, "ab" second and marked once typed.
    EXPECT_TRUE(Near(Pixel(empty, 520, 375) & 0xFFFFFF, Pixel(empty, 520, 275) & 0xFFFFFF));
    // The mark is a full colour and is compared exactly, while the faint grey plate above is a
    // mixture and needs Near.
    EXPECT_EQ(Pixel(typed, 520, 375) & 0xFFFFFF, Rgb(255, 246, 105));
    EXPECT_EQ(Pixel(typed, 520, 275) & 0xFFFFFF, Pixel(empty, 520, 275) & 0xFFFFFF);
    // The window's close button leaves the screen as "Annulla" does.
    EXPECT_EQ(roomAfterClose, "Editor");
    EXPECT_EQ(screens, 0);
}

// A title that would leave the folder, or that the index could not give
// back (it keeps titles between double quotes), is refused and writes
// nothing.
TEST_F(ProjectsRun, ATitleThatWouldLeaveTheFolderOrNotReadBackIsRefusedWithAMessageAndWritesNothing) {
    struct Case {
        const char* typed;
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"..\\backup", "..\\backup.txt", "Il titolo del progetto non può contenere il carattere \\."},
        {"x*\"z", "x*\"z.txt", "Il titolo del progetto non può contenere il carattere \"."},
    };
    // Each title gets a complete run of the program, so what the first run left on disk and in the
    // recorded dialogs has to be cleared away.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The last case's unsaved work would come back as a crash copy.
        fs::remove(SaveArea() / "backup.txt");
        fs::remove(SaveArea() / "setting.ini");
        answers.asked.clear();
        std::string crashBefore, crashAfter, room;
        int screens = -1;
        Timeline t;
        t.Wait(6);
        Slides(t, {"lavoro"});
        // Read with the screen already up and before typing, so any difference later comes from
        // the refused save.
        OpenSaveScreen(t).Do([&] { crashBefore = SaveFile("backup.txt"); }).Type(c.typed);
        Click(t, 1040, 70).Wait(2).Do([&] {
            crashAfter = SaveFile("backup.txt");
            room = Room();
            screens = Instances(kObjectSaveCtrl);
        });
        RunProjects(t);
        EXPECT_EQ(answers.Messages(), std::vector<std::string>{c.message});
        // The project folder lies in the save area, so with the backslash read as a separator the
        // title "..\\backup" would lead to the editor's own backup.txt there.
        EXPECT_EQ(crashAfter, crashBefore);
        EXPECT_EQ(room, "dialog_room");
        EXPECT_EQ(screens, 1);
        EXPECT_FALSE(fs::exists(Store() / c.file));
        EXPECT_EQ(ReadIndex().size(), 0u);
    }
}

TEST_F(ProjectsRun, ARowsRenameIconOpensTheDialogWithItsTitleAndRinominaMovesFileAndEntry) {
    // "vecchio" has the later date, so it is in the first row, the one whose icon is pressed.
    WriteIndex({{1, "vecchio", 45001}, {2, "altro", 45000}});
    WriteStoreFile("vecchio.txt", "testo");
    std::string boxText, question;
    double renameFlag = -1;
    std::string rowTitle;
    Timeline t;
    t.Wait(6);
    // The pointer rests on the icon for two frames before the press, as a user's would.
    OpenLoadScreen(t).Do([] { text_box_test::TextBoxRun::Move(490, 260); }, 2);
    Click(t, 490, 260).Do([&] {
        CInstance* screen = Screen(kObjectLoadCtrl);
        boxText = TextOf(Rh_Get(screen, g_var_box_titolo));
        // If the dialog did not open, its values keep their defaults and the checks fail, instead
        // of the step reading from a null instance.
        if (CInstance* pop = Screen(kObjectPopUp)) {
            question = Rh_String(Rh_Get(pop, g_var_text));
            renameFlag = Rh_Real(pop, g_var_rinomina_file);
        }
        // Sets the text directly, because the box comes filled with the old title and typing would
        // add to it.
        text_box_test::TextBoxRun::SetText(Rh_Get(screen, g_var_box_titolo), "nuovo");
    }, 2);
    Click(t, 550, 550).Wait(2).Do([&] {
        CInstance* screen = Screen(kObjectLoadCtrl);
        Builtin("ini_open", {Rh_Text(Prj_IndexPath(screen))});
        // progetto[1] holds the section number of the first row, so this reads the title that the
        // row stands for after the rename.
        rowTitle = Rh_String(Builtin("ini_read_string", {Rh_Text(Rh_String(Rh_Get(screen, g_var_progetto, 1))), Rh_Text("titolo"), Rh_Text("?")}));
        Builtin("ini_close");
    });
    RunProjects(t);
    EXPECT_EQ(boxText, "vecchio");
    EXPECT_EQ(question, "Stai per rinominare il progetto \r\n'vecchio' in:");
    EXPECT_EQ(renameFlag, 1);
    EXPECT_EQ(StoreFile("nuovo.txt"), "testo");
    // The file has been moved and not copied.
    EXPECT_FALSE(fs::exists(Store() / "vecchio.txt"));
    EXPECT_EQ(ReadIndex().at("1").at("titolo"), "nuovo");
    EXPECT_EQ(rowTitle, "nuovo");
}

TEST_F(ProjectsRun, DotsWriteTheProgramToAChosenFileUnderTheTypedTitleAndACancelledChoiceWritesNothing) {
    // Beside the program's folder, not in it: the file layer takes a name in
    // the working folder into the save area.
    fs::create_directories(RunDir().parent_path() / "altrove");
    const std::string elsewhere = (RunDir().parent_path() / "altrove" / "fuori.txt").string();
    // The first chooser gets a path and the second an explicit empty one, which cancels it.
    answers.paths = {elsewhere, ""};
    std::string title, titleAfter, room, unsaved = "<unread>";
    int screens = -1;
    Timeline t;
    t.Wait(6).Do([] { Rh_SetGlobal(g_var_nome_progetto, Rh_Text("A")); });
    Slides(t, {"x\n", "y"});
    // Replaces the title "A" that the box came with.
    OpenSaveScreen(t).Do([] { text_box_test::TextBoxRun::SetText(Rh_Get(Screen(kObjectSaveCtrl), g_var_box_titolo), "B"); }, 2);
    Click(t, 1220, 75).Wait(3).Do([&] {
        title = Rh_String(Rh_GetGlobal(g_var_nome_progetto));
        room = Room();
        screens = Instances(kObjectSaveCtrl);
        // Kept as a word so that a step that never ran can be told apart from either answer.
        unsaved = Ed_UnsavedWork(Editor(), Editor()) ? "unsaved" : "saved";
    });
    OpenSaveScreen(t).Do([] { text_box_test::TextBoxRun::SetText(Rh_Get(Screen(kObjectSaveCtrl), g_var_box_titolo), "C"); }, 2);
    Click(t, 1220, 75).Wait(3).Do([&] { titleAfter = Rh_String(Rh_GetGlobal(g_var_nome_progetto)); });
    RunProjects(t);
    std::ifstream in(elsewhere, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), "x\r\ny");
    ASSERT_EQ(answers.asked.size(), 2u);
    EXPECT_EQ(answers.asked[0].kind, DialogKind::SaveFile);
    // The name offered is that of the open project, not the one just typed: "A" while the box says
    // "B". The second time it is "B", since the first write made that the title, and cancelling
    // keeps it from becoming "C".
    EXPECT_EQ(answers.asked[0].defaultText, "A");
    EXPECT_EQ(answers.asked[1].defaultText, "B");
    EXPECT_EQ(title, "B");
    EXPECT_EQ(room, "Editor");
    EXPECT_EQ(screens, 0);
    EXPECT_EQ(unsaved, "saved");
    EXPECT_EQ(titleAfter, "B");
    // A file written outside the project folder gets no entry in the index.
    EXPECT_EQ(ReadIndex().size(), 0u);
}

TEST_F(ProjectsRun, WithTheDimmingOptionBothScreensLieUnderAnAmberVeil) {
    std::vector<uint8_t> plain, veiled;
    Timeline t;
    t.Wait(6);
    // The plain picture is the reference for the veiled one, so the pointer stays in the same
    // place for both.
    OpenLoadScreen(t).Do([] { text_box_test::TextBoxRun::Move(600, 650); }, 2).Do([&] { plain = EditorFrame(); });
    t.Do([] { Rh_SetGlobal(g_var_attenua_colori, RValue(1)); }, 2).Do([&] { veiled = EditorFrame(); });
    RunProjects(t);
    for (const auto& [x, y] : {std::pair{300, 120}, std::pair{700, 650}}) {
        // A quarter of amber over what the same point showed without the option.
        const uint32_t expected = Blend(Rgb(200, 172, 43), Pixel(plain, x, y) & 0xFFFFFF, 0.25);
        EXPECT_TRUE(Near(Pixel(veiled, x, y) & 0xFFFFFF, expected)) << x << "," << y << std::hex << " " << (Pixel(veiled, x, y) & 0xFFFFFF);
    }
}

// The editor itself lies under the same veil once it has faded in: the code
// area, the toolbar and the hint bar.
TEST_F(ProjectsRun, WithTheDimmingOptionTheEditorLiesUnderAnAmberVeil) {
    std::vector<uint8_t> plain, veiled;
    Timeline t;
    t.Wait(6).Do([] { text_box_test::TextBoxRun::Move(600, 400); }, 2).Do([&] { plain = EditorFrame(); });
    t.Do([] {
        Rh_SetGlobal(g_var_attenua_colori, RValue(1));
        // Sets the strength that the veil has after fading in, so the test need not wait for the
        // fade.
        Rh_Set(Editor(), g_var_af, RValue(0.25));
        text_box_test::TextBoxRun::Move(601, 400);
    }, 3).Do([&] { veiled = EditorFrame(); });
    RunProjects(t);
    for (const auto& [x, y] : {std::pair{300, 300}, std::pair{700, 25}, std::pair{650, 690}}) {
        const uint32_t expected = Blend(Rgb(200, 172, 43), Pixel(plain, x, y) & 0xFFFFFF, 0.25);
        EXPECT_TRUE(Near(Pixel(veiled, x, y) & 0xFFFFFF, expected)) << x << "," << y << std::hex << " " << (Pixel(veiled, x, y) & 0xFFFFFF);
    }
}

TEST_F(ProjectsRun, APressExactlyOnAButtonsEdgeDoesNothingAndTitlesDifferingInCaseAreTwoProjects) {
    // Four edges of "Salva progetto", two of "Annulla", and two of the button with the dots. The
    // edge itself counts as outside on each.
    const std::pair<int, int> edges[] = {{950, 70}, {1130, 70}, {1040, 40}, {1040, 100}, {720, 70}, {900, 70}, {1175, 75}, {1220, 93}};
    std::vector<std::string> rooms;
    Timeline t;
    t.Wait(6);
    Slides(t, {"uno"});
    OpenSaveScreen(t).Do([] { text_box_test::TextBoxRun::SetText(Rh_Get(Screen(kObjectSaveCtrl), g_var_box_titolo), "Ciao"); }, 2);
    // All eight presses are made in one visit: a single one that worked would leave the screen or
    // open a chooser, and the later readings would differ.
    for (const auto& [x, y] : edges) Click(t, x, y).Do([&] { rooms.push_back(Room()); });
    // One pixel inside the left edge is enough to save.
    Click(t, 951, 70).Wait(2);
    OpenSaveScreen(t).Do([] { text_box_test::TextBoxRun::SetText(Rh_Get(Screen(kObjectSaveCtrl), g_var_box_titolo), "ciao"); }, 2);
    // One pixel inside the right and the lower edge.
    Click(t, 1129, 99).Wait(2);
    RunProjects(t);
    EXPECT_EQ(rooms, std::vector<std::string>(std::size(edges), "dialog_room"));
    // No message was shown, and the dots opened no file chooser.
    EXPECT_TRUE(answers.asked.empty());
    const Index index = ReadIndex();
    // Titles that ignored case would have ended up in one section, with only its date refreshed.
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index.at("1").at("titolo"), "Ciao");
    EXPECT_EQ(index.at("2").at("titolo"), "ciao");
    EXPECT_EQ(StoreFile("Ciao.txt"), "uno");
    EXPECT_EQ(StoreFile("ciao.txt"), "uno");
}

}  // namespace
}  // namespace editor_test
