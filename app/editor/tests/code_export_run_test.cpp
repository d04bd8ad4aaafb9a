// The code picture export in the editor: the icon opens the dialog room with
// the captured code, "Salva immagine" asks the system's save dialog (recorded
// here) and writes the composed picture as a PNG file; "Annulla" and a
// cancelled save come back to the editor with nothing written, and the
// screen gives back every surface it made.
#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/editor/palette.h"
#include "app/editor/tests/editor_run_support.h"
#include "runtime/draw/surfaces.h"
#include "runtime/host/tests/recorded_dialogs.h"
#include "tools/packgame/png_pixels.h"

namespace editor_test {
namespace {

constexpr int kExportIcon[2] = {910, 23};
constexpr int kSaveButton[2] = {1140, 220};
constexpr int kCancelButton[2] = {910, 220};
// The press, the capture a step later, the dialog room, its controls three
// steps after that.
constexpr int kDialogReady = 10;

// Recorded answers for the dialogs of one run: installed over the run's own
// dialog host at its first frame and taken away at its last.
struct RunDialogs {
    std::unique_ptr<RecordedDialogs> host;
    std::vector<DialogRequest> requests;
    std::vector<DialogAnswer> answers;

    Timeline& Install(Timeline& t) {
        return t.Do([this] {
            host = std::make_unique<RecordedDialogs>();
            for (const DialogAnswer& a : answers) host->Answer(a.button, a.text);
        });
    }
    Timeline& Remove(Timeline& t) {
        return t.Do([this] {
            if (host) requests = host->requests;
            host.reset();
        });
    }
};

Timeline& Click(Timeline& t, int x, int y) {
    t.Do([=] { text_box_test::TextBoxRun::Press(x, y); });
    return t.Do([=] { text_box_test::TextBoxRun::Release(x, y); }, 2);
}

int Surfaces() {
    int n = 0;
    for (int id = 0; id < 400; ++id)
        if (GR_Surface_Exists(id)) ++n;
    return n;
}

CInstance* Controller() {
    return Rh_InstanceOf(EditorRun::Builtin("instance_find", {RValue(double(kObjectScreenshotCtrl)), RValue(0)}));
}

struct Picture {
    PngPixels pixels;
    bool read = false;
    uint8_t Channel(uint32_t x, uint32_t y, int c) const { return pixels.rgba[(size_t(y) * pixels.width + x) * 4 + size_t(c)]; }
};

Picture ReadPicture(const std::filesystem::path& path) {
    Picture p;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    p.read = !bytes.empty() && Png_Decode(bytes, p.pixels, error);
    return p;
}

struct ExportCase {
    int lines;       // typed lines: n_line is one less
    double width;    // the width slider's value; 0 leaves it at 800
    const char* title;
    const char* proposed;
};
const ExportCase kExports[] = {
    {3, 0, nullptr, "Esempio.png"},
    {1, 400, "::?<>|/", ".png"},
    {40, 1200, "Mio: *codice*\\", "Mio *codice*\\.png"},
};

TEST_F(EditorRun, SalvaImmagineWritesTheComposedPictureOfTheCodeAsAPng) {
    for (const ExportCase& c : kExports) {
        SCOPED_TRACE(c.proposed);
        std::filesystem::remove_all(SaveArea());
        const std::filesystem::path file = SaveArea().parent_path() / "export.png";
        std::filesystem::remove(file);
        RunDialogs dialogs;
        dialogs.answers.push_back({1, file.string(), ""});
        std::vector<std::string> lines;
        for (int k = 0; k < c.lines; ++k) lines.push_back(k == 0 ? "disegna cerchio --> (X: 100)" : "x");
        std::string roomInDialog, roomAfter;
        double lineCount = -1;
        bool gone = false;
        Timeline t;
        dialogs.Install(t).Wait(4);
        TypeLines(t, lines).Wait(3);
        Click(t, kExportIcon[0], kExportIcon[1]).Wait(kDialogReady).Do([&] {
            roomInDialog = Room();
            CInstance* w = Controller();
            if (!w) return;
            lineCount = Rh_Real(w, g_var_n_line);
            if (c.width > 0)
                if (CInstance* bar = Rh_InstanceOf(Rh_Get(w, g_var_int))) Rh_Set(bar, g_var_index, RValue(c.width));
            if (c.title) Rh_Script(w, w, kxl_Script_input_text_set_text, {Rh_Get(w, g_var_box_titolo), Rh_Text(c.title)});
        });
        t.Wait(3);
        Click(t, kSaveButton[0], kSaveButton[1]).Wait(8).Do([&] {
            roomAfter = Room();
            gone = Controller() == nullptr;
        });
        dialogs.Remove(t);
        const ProgramRunResult result = RunEditor(t.frame + 1, t);
        EXPECT_TRUE(result.messages.empty());
        for (const std::string& m : result.messages) ADD_FAILURE() << m;
    EXPECT_EQ(roomInDialog, "dialog_room");
        EXPECT_EQ(lineCount, c.lines - 1);
        EXPECT_EQ(roomAfter, "Editor");
        EXPECT_TRUE(gone);
        ASSERT_EQ(dialogs.requests.size(), 1u);
        EXPECT_EQ(dialogs.requests[0].kind, DialogKind::SaveFile);
        EXPECT_EQ(dialogs.requests[0].defaultText, c.proposed);
        EXPECT_EQ(dialogs.requests[0].filter, ".png");

        const Picture p = ReadPicture(file);
        ASSERT_TRUE(p.read) << file;
        const uint32_t W = c.width > 0 ? uint32_t(c.width) : 800u;
        EXPECT_EQ(p.pixels.width, W);
        EXPECT_EQ(p.pixels.height, uint32_t(90 + 15 * (c.lines - 1)));
        // Transparent corners; the right end of the title bar erased.
        for (auto [x, y] : {std::pair{0u, 0u}, std::pair{W - 1, 0u}, std::pair{0u, p.pixels.height - 1},
                            std::pair{W - 1, p.pixels.height - 1}, std::pair{W - 99, 35u}})
            EXPECT_EQ(p.Channel(x, y, 3), 0) << x << "," << y;
        // The title bar, hue 100: green, fading out towards its right end.
        const uint32_t bx = 25, by = 45;
        EXPECT_GT(p.Channel(bx, by, 3), 60);
        EXPECT_GT(int(p.Channel(bx, by, 1)), int(p.Channel(bx, by, 0)) + 60);
        EXPECT_GT(int(p.Channel(bx, by, 1)), int(p.Channel(bx, by, 2)) + 40);
        EXPECT_GT(p.Channel(bx, by, 3), p.Channel(W / 2, by, 3)) << "fainter further right";
        // The first code line, copied from the editor's frame: glyphs on the
        // white code area, at (20, 50) of the picture.
        int inked = 0, white = 0;
        for (uint32_t y = 53; y < 67; ++y)
            for (uint32_t x = 72; x < 260; ++x) {
                const int low = std::min({p.Channel(x, y, 0), p.Channel(x, y, 1), p.Channel(x, y, 2)});
                if (low < 150 && p.Channel(x, y, 3) == 255) ++inked;
                if (low > 240 && p.Channel(x, y, 3) == 255) ++white;
            }
        EXPECT_GT(inked, 40);
        EXPECT_GT(white, 400);
    }
}

// The dialog's white labels stand on the screen's dark background, not on a
// white room: each label's box holds white glyph pixels and pixels that are
// not white.
TEST_F(EditorRun, TheExportDialogsLabelsAreWhiteOnADarkScreen) {
    std::vector<uint8_t> frame;
    Timeline t;
    t.Wait(4);
    TypeLines(t, {"disegna cerchio --> (X: 100)"}).Wait(3);
    Click(t, kExportIcon[0], kExportIcon[1]).Wait(kDialogReady + 3).Do([&] { frame = EditorFrame(); });
    RunEditor(t.frame + 1, t);
    struct Label {
        const char* text;
        int x1, y1, x2, y2;
    };
    const Label labels[] = {
        {"Titolo", 55, 34, 100, 52}, {"Icona", 555, 46, 600, 64},
        {"Larghezza immagine", 57, 175, 200, 193}, {"Colore sfondo", 57, 260, 200, 278},
    };
    for (const Label& l : labels) {
        SCOPED_TRACE(l.text);
        const int area = (l.x2 - l.x1 + 1) * (l.y2 - l.y1 + 1);
        const int white = CountIn(frame, l.x1, l.y1, l.x2, l.y2, 0xFFFFFF, 24);
        EXPECT_GT(white, 0);
        EXPECT_GT(area - white, area / 2);
    }
}

// A cancelled save and "Annulla" write nothing and come back to the editor;
// twenty exports leave as many surfaces as there were before.
TEST_F(EditorRun, ACancelledExportWritesNothingAndTwentyExportsLeaveNoSurfaceBehind) {
    RunDialogs dialogs;
    dialogs.answers.push_back({0, "", ""});
    int before = -1, after = -1;
    std::string roomAfterCancel, shown;
    bool goneAfterCancel = false;
    Timeline t;
    dialogs.Install(t).Wait(4);
    TypeLines(t, {"INIZIA", "x"}).Wait(3).Do([&] { before = Surfaces(); });
    Click(t, kExportIcon[0], kExportIcon[1]).Wait(kDialogReady);
    Click(t, kSaveButton[0], kSaveButton[1]).Wait(8).Do([&] {
        roomAfterCancel = Room();
        goneAfterCancel = Controller() == nullptr;
    });
    for (int k = 0; k < 19; ++k) {
        Click(t, kExportIcon[0], kExportIcon[1]).Wait(kDialogReady);
        Click(t, kCancelButton[0], kCancelButton[1]).Wait(6);
    }
    t.Do([&] {
        after = Surfaces();
        shown = Shown();
    });
    dialogs.Remove(t);
    const ProgramRunResult result = RunEditor(t.frame + 1, t);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(roomAfterCancel, "Editor");
    EXPECT_TRUE(goneAfterCancel);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(shown, "INIZIA\nx");
    EXPECT_GE(before, 0);
    EXPECT_EQ(after, before);
    std::vector<std::string> pngs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SaveArea().parent_path()))
        if (entry.path().extension() == ".png") pngs.push_back(entry.path().string());
    EXPECT_TRUE(pngs.empty()) << pngs.front();
}

// A chosen file that cannot be written (its folder is a file) says so.
TEST_F(EditorRun, AnExportToAFolderThatIsNotThereSaysTheImageCouldNotBeSaved) {
    std::filesystem::create_directories(SaveArea().parent_path());
    std::ofstream(SaveArea().parent_path() / "file") << "x";
    RunDialogs dialogs;
    dialogs.answers.push_back({1, (SaveArea().parent_path() / "file" / "x.png").string(), ""});
    dialogs.answers.push_back({1, "", ""});
    Timeline t;
    dialogs.Install(t).Wait(4);
    TypeLines(t, {"x"}).Wait(3);
    Click(t, kExportIcon[0], kExportIcon[1]).Wait(kDialogReady);
    Click(t, kSaveButton[0], kSaveButton[1]).Wait(8);
    dialogs.Remove(t);
    const ProgramRunResult result = RunEditor(t.frame + 1, t);
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(dialogs.requests[1].kind, DialogKind::Message);
    EXPECT_EQ(dialogs.requests[1].text, "Impossibile salvare l'immagine.");
    EXPECT_EQ(result.lastRoom, "Editor");
}

}  // namespace
}  // namespace editor_test
