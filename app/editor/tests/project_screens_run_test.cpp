// The project screens as a user meets them: the editor started from its
// first room on a save area of the test's own, the screens reached from the
// editor, titles typed and buttons and rows pressed with pushed events, the
// system's dialogs answered from a list; the project files, the index, the
// editor's slides and its variables read back.
#include <filesystem>
#include <map>

#include "app/editor/project_store.h"
#include "app/editor/tests/editor_run_support.h"
#include "runtime/host/dialogs.h"
#include "runtime/io/load_save.h"

namespace editor_test {
namespace {

namespace fs = std::filesystem;

// Messages are remembered; file choosers take the next path of the list
// ("" cancels).
class Answers final : public DialogHost {
public:
    std::vector<DialogRequest> asked;
    std::vector<std::string> paths;
    void Begin(const DialogRequest& request) override { asked.push_back(request); }
    bool Poll(DialogAnswer* answer) override {
        const DialogKind kind = asked.back().kind;
        if (kind == DialogKind::OpenFile || kind == DialogKind::SaveFile) {
            answer->text = paths.empty() ? "" : paths.front();
            if (!paths.empty()) paths.erase(paths.begin());
            answer->button = answer->text.empty() ? 0 : 1;
        } else {
            answer->button = 1;
        }
        return true;
    }
    void Cancel() override {}
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const DialogRequest& r : asked)
            if (r.kind == DialogKind::Message) texts.push_back(r.text);
        return texts;
    }
};

using Index = std::map<std::string, std::map<std::string, std::string>>;

class ProjectsRun : public EditorRun {
protected:
    // The run puts its own host in place as it starts: the answers take
    // over from its first frame (and it puts back what was there before).
    ProgramRunResult RunProjects(Timeline& t) {
        const std::function<void()> first = t.at[0];
        t.at[0] = [this, first] {
            Dialog_SetHost(&answers);
            if (first) first();
        };
        return RunEditor(t.frame + 1, t);
    }

    Answers answers;

    fs::path Store() const { return SaveArea() / "Progetti salvati"; }
    std::string StoreFile(const std::string& name) const { return SaveFile(("Progetti salvati/" + name).c_str()); }
    void WriteStoreFile(const std::string& name, const std::string& bytes) const {
        fs::create_directories(Store());
        WriteSaveFile(("Progetti salvati/" + name).c_str(), bytes);
    }
    void WriteIndex(const std::vector<std::tuple<int, std::string, double>>& entries) const {
        std::string text;
        for (const auto& [section, title, date] : entries) {
            text += "[" + std::to_string(section) + "]\r\ntitolo=\"" + title + "\"\r\n";
            if (date >= 0) text += "data=\"" + std::to_string(date) + "\"\r\n";
        }
        WriteStoreFile("Progetti salvati.ini", text);
    }
    Index ReadIndex() const {
        Index index;
        std::string section, line;
        std::istringstream in(StoreFile("Progetti salvati.ini"));
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() > 2 && line[0] == '[') section = line.substr(1, line.size() - 2);
            const size_t eq = line.find('=');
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

Timeline& Click(Timeline& t, int x, int y) {
    t.Do([=] { text_box_test::TextBoxRun::Press(x, y); });
    return t.Do([=] { text_box_test::TextBoxRun::Release(x, y); }, 2);
}

// The program in the editor's slides, slide `shown` in the code box.
Timeline& Slides(Timeline& t, std::vector<std::string> slides, int shown = 1) {
    return t.Do([=] {
        CInstance* editor = EditorRun::Editor();
        for (size_t s = 0; s < slides.size(); ++s) Rh_Set(editor, g_var_slide_text, Rh_Text(slides[s]), int(s + 1));
        Rh_Set(editor, g_var_n_slide, RValue(double(slides.size())));
        Rh_Set(editor, g_var_slide_index, RValue(double(shown)));
        text_box_test::TextBoxRun::SetText(EditorRun::Box(), slides[size_t(shown - 1)]);
    }, 2);
}

// The save screen as the toolbar's button opens it, its title box made.
Timeline& OpenSaveScreen(Timeline& t) {
    return t.Do([] {
        CInstance* editor = EditorRun::Editor();
        const RValue screen = Ed_Create(editor, editor, 0, 0, kObjectSaveCtrl);
        if (CInstance* w = Rh_InstanceOf(screen)) Rh_Set(w, g_var_str, Rh_Text(Ed_JoinSlides(editor)));
    }, 7);
}

Timeline& OpenLoadScreen(Timeline& t) {
    return t.Do([] { Ed_Create(EditorRun::Editor(), EditorRun::Editor(), 0, 0, kObjectLoadCtrl); }, 4);
}

std::string Digest(const std::string& text) { return Rh_String(EditorRun::Builtin("sha1_string_utf8", {Rh_Text(text)})); }

TEST_F(ProjectsRun, SavingTwoSlidesUnderACleanedTitleWritesTheFileAndTheIndexAndMarksTheTextSaved) {
    std::string room, roomAfter, baseline, joined, title, lastDigest;
    bool box = false;
    int screens = -1;
    Timeline t;
    t.Wait(6);
    Slides(t, {"a\n", "b"});
    OpenSaveScreen(t).Do([&] {
        room = Room();
        box = Rh_True(Builtin("instance_exists", {Rh_Get(Screen(kObjectSaveCtrl), g_var_box_titolo)}));
    });
    t.Type("a:b");
    Click(t, 1040, 70).Wait(2).Do([&] {
        roomAfter = Room();
        screens = Instances(kObjectSaveCtrl);
        baseline = Rh_String(Rh_Get(Editor(), g_var_original_message));
        joined = Ed_JoinSlides(Editor());
        lastDigest = Digest("a\nb");
        title = Rh_String(Rh_GetGlobal(g_var_nome_progetto));
    });
    RunProjects(t);
    EXPECT_EQ(room, "dialog_room");
    EXPECT_TRUE(box);
    EXPECT_EQ(StoreFile("ab.txt"), "a\r\nb");
    const Index index = ReadIndex();
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index.at("1").at("titolo"), "ab");
    EXPECT_GT(std::stod(index.at("1").at("data")), 45000.0);
    EXPECT_EQ(roomAfter, "Editor");
    EXPECT_EQ(screens, 0);
    EXPECT_EQ(title, "ab");
    EXPECT_EQ(joined, "a\nb");
    EXPECT_EQ(baseline, lastDigest);
    EXPECT_TRUE(answers.Messages().empty());
}

TEST_F(ProjectsRun, SavingATitleTheIndexHoldsRefreshesItsDateAndAddsNoSection) {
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
    EXPECT_GT(std::stod(index.at("1").at("data")), 45000.0);
    EXPECT_EQ(index.at("2").at("data"), "200.250000");
    EXPECT_EQ(StoreFile("ab.txt"), "nuovo");
}

// A rename that fails the way a full disk or a lost folder does.
int FailingRename(const char*, const char*) { return -1; }

TEST_F(ProjectsRun, ASaveThatCannotReachTheDiskSaysSoAndChangesNothing) {
    fs::create_directories(Store() / "cd.txt");
    WriteStoreFile("ef.txt", "vecchio");
    WriteIndex({{1, "gh", 300}});
    const std::string before = StoreFile("Progetti salvati.ini");
    ASSERT_NE(before, "");
    std::string room, shown, baseline, title, roomAfter;
    int screens = -1;
    Timeline t;
    t.Wait(6);
    Slides(t, {"lavoro"});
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
    Click(t, 200, 70).Tap(SDL_SCANCODE_BACKSPACE).Tap(SDL_SCANCODE_BACKSPACE).Type("ef");
    Click(t, 1040, 70).Wait(2).Do([] { LoadSave_SetRenameForTests(nullptr); });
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
    LoadSave_SetRenameForTests(nullptr);
    const std::vector<std::string> failed(2, "Impossibile salvare il progetto: il file non è stato scritto.");
    EXPECT_EQ(answers.Messages(), failed);
    EXPECT_EQ(room, "dialog_room");
    EXPECT_EQ(screens, 1);
    EXPECT_EQ(title, "");
    EXPECT_EQ(StoreFile("Progetti salvati.ini"), before);
    EXPECT_TRUE(fs::is_directory(Store() / "cd.txt"));
    EXPECT_EQ(StoreFile("ef.txt"), "vecchio");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Store())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Progetti salvati.ini", "cd.txt", "ef.txt"}));
    EXPECT_EQ(roomAfter, "Editor");
    EXPECT_EQ(shown, "lavoro");
    EXPECT_EQ(baselineAfter, baseline);
    EXPECT_NE(baselineAfter, digest);
}

}  // namespace
}  // namespace editor_test
