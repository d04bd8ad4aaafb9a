// Presses held as a slow hand holds them (a quarter of a second, well past
// a frame) on everything that stands over the code box or leads back to it:
// the editor's dialogs, the project screens, the palette's panels, the slide
// tabs, the box's own menu and the export screen. None of them selects or
// moves anything in the code: the key typed next goes where the cursor
// was, or right behind what an item inserted, and the crash copy shows it.
#include <algorithm>

#include "app/program/tests/realwindow/real_window.h"

namespace {

constexpr const char* kHeld = "0.25";
constexpr int kCodeX = 400, kCodeY = 58;

std::string WithoutReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

bool White(uint32_t c) { return c == 0xFFFFFFu; }
// The project and export screens stand on a blue gradient.
bool ScreenBlue(uint32_t c) { return (c & 0xFF) > 0x90 && ((c >> 16) & 0xFF) < 0x70; }

bool Editor(const RwImage& shot) { return White(shot.Pixel(600, 400)) && White(shot.Pixel(1000, 650)); }
bool Dimmed(const RwImage& shot) { return !White(shot.Pixel(600, 400)); }
bool Screen(const RwImage& shot) { return ScreenBlue(shot.Pixel(650, 650)); }

// The code's first line, left of where any panel covers it (the fonts'
// panel lets it show through).
bool SameFirstLine(const RwImage& a, const RwImage& b) {
    for (int y = 50; y < 66; ++y)
        for (int x = 45; x < 240; ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
}

// A saved project the open screen lists in its first row.
const std::vector<std::pair<std::string, std::string>> kSavedProject = {
    {"Progetti salvati/Progetti salvati.ini", "[1]\r\ntitolo=\"prova\"\r\ndata=\"45000.5\"\r\n"},
    {"Progetti salvati/prova.txt", "INIZIA\r\nx = 1\r\n"}};

class HeldPress : public RealWindowTest {
protected:
    bool Start(const RwOptions& options = {}) {
        if (!StartOrvena(options)) return false;
        Rw_Click(rw, kCodeX, kCodeY);
        return true;
    }
    // "abcdef" typed, the cursor between "abc" and "def".
    void TypeAndStepBack() {
        Rw_Type(rw, "abcdef", 30);
        ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw) == "abcdef"; })) << Rw_Backup(rw);
        std::string seen;
        Rw_Key(rw, "Left Left Left", 40);
        ASSERT_TRUE(Rw_CursorAt(rw, "abcdef", 3, seen)) << ::testing::PrintToString(seen);
    }
    // A press held at an editor point, then what it brings up.
    void Hold(int x, int y, const std::function<bool(const RwImage&)>& shown, const char* what) {
        Rw_HoldClick(rw, x, y, kHeld);
        if (!Rw_WaitFor([&] { return shown(Rw_Shot(rw)); })) ADD_FAILURE() << what, Rw_Shot(rw, "not-shown.png");
    }
    void HoldThenWait(int x, int y, double seconds) {
        Rw_HoldClick(rw, x, y, kHeld);
        Rw_WaitFor([] { return false; }, seconds);
    }
    // The pointer rests at an editor point until the screen under it has drawn it there.
    void Rest(int x, int y) {
        int w = kRwRoomWidth, h = kRwRoomHeight;
        Rw_ClientSize(rw, w, h);
        Rw_MoveWindowPointer(rw, (x * w + w / 2) / kRwRoomWidth, (y * h + h / 2) / kRwRoomHeight);
        Rw_WaitFor([] { return false; }, 0.5);
    }
    // Z typed: the crash copy, its line ends read as typed, is `expected`.
    void TypeZAndExpect(const std::string& expected, const char* shot) {
        Rw_Type(rw, "Z", 30);
        EXPECT_TRUE(Rw_WaitFor([&] { return WithoutReturns(Rw_Backup(rw)) == expected; }, 15))
            << ::testing::PrintToString(Rw_Backup(rw));
        Rw_Shot(rw, shot);
    }
};

// A screen opened from the toolbar and left by its "Annulla": the unsaved-
// work question, whose button lies over the code, and the export screen.
struct LeftScreen {
    const char* name;
    int openX, openY;
    bool (*opened)(const RwImage&);
    int cancelX, cancelY;
};
class HeldCancel : public HeldPress, public ::testing::WithParamInterface<LeftScreen> {};

TEST_P(HeldCancel, LeavesTheCursorWhereItWas) {
    if (!Start()) return;
    TypeAndStepBack();
    const LeftScreen& screen = GetParam();
    Hold(screen.openX, screen.openY, screen.opened, "the screen did not open");
    Hold(screen.cancelX, screen.cancelY, Editor, "the screen stayed");
    TypeZAndExpect("abcZdef", (std::string(screen.name) + ".png").c_str());
}

INSTANTIATE_TEST_SUITE_P(Screens, HeldCancel,
                         ::testing::Values(LeftScreen{"UnsavedWorkQuestion", 110, 23, Dimmed, 700, 548},
                                           LeftScreen{"ExportScreen", 910, 23, Screen, 910, 225}),
                         [](const ::testing::TestParamInfo<LeftScreen>& info) { return std::string(info.param.name); });

// The question's "Elimina", then a project's row: the project opens whole,
// nothing of it selected, and the key goes at its end.
TEST_F(HeldPress, OpeningAProjectThroughTheDialogSelectsNothing) {
    RwOptions options;
    options.saveFiles = kSavedProject;
    if (!Start(options)) return;
    TypeAndStepBack();
    Hold(110, 23, Dimmed, "no question before opening");
    Hold(430, 548, Screen, "no open screen");
    Hold(290, 237, Editor, "the project did not open");
    TypeZAndExpect("INIZIA\nx = 1\nZ", "project-opened.png");
}

// The open screen's own buttons: a project's delete icon and the question
// it asks, then "Annulla" back to the editor.
TEST_F(HeldPress, DeletingAProjectAndLeavingTheOpenScreenSelectNothing) {
    RwOptions options;
    options.saveFiles = kSavedProject;
    if (!Start(options)) return;
    Hold(110, 23, Screen, "no open screen");
    Rest(523, 263);
    Hold(523, 263, Dimmed, "no delete question");
    Rw_HoldClick(rw, 550, 548, kHeld);
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_SaveFile(rw, "Progetti salvati/prova.txt").empty(); }))
        << "the project was not deleted";
    ASSERT_TRUE(Rw_WaitFor([&] { return Screen(Rw_Shot(rw)); })) << "the question stayed";
    Hold(1040, 70, Editor, "the open screen stayed");
    TypeZAndExpect("Z", "after-delete.png");
}

// Work given back after a crash: the notice's "Ok" lies over the code, and
// the key goes at the end of the first slide, where the cursor stands. The
// second slide's tab then shows that slide, and a press at its first line's
// end puts the next key there.
TEST_F(HeldPress, TheRecoveryNoticeAndASlidesTabSelectNothing) {
    std::string program;
    for (int k = 1; k <= 50; ++k) program += "riga " + std::to_string(k) + "\r\n";
    RwOptions options;
    options.settingIni = "[Orvena]\r\nprima_volta=\"0\"\r\nCrash=\"1.000000\"\r\n";
    options.saveFiles = {{"backup.txt", program}};
    if (!StartOrvena(options)) return;
    ASSERT_TRUE(Rw_WaitFor([&] { return Dimmed(Rw_Shot(rw)); })) << "no recovery notice";
    Hold(650, 550, [](const RwImage& shot) { return White(shot.Pixel(600, 400)); }, "the notice stayed");
    std::string expected = WithoutReturns(program);
    // The slide's last line has no line end: the copy joins it to the next with one.
    expected.insert(expected.find("riga 40"), "Z\n");
    TypeZAndExpect(expected, "first-slide.png");
    // Its first line, "riga 40", is a digit longer than "riga 1".
    Hold(1285, 190, [](const RwImage& shot) { return shot.Count(93, 50, 101, 66, Rw_IsInk) > 3; },
         "the second slide is not shown");
    Rw_HoldClick(rw, 1200, kCodeY, kHeld);
    Rw_Type(rw, "Y", 30);
    expected.insert(expected.find("\nriga 41"), "Y");
    EXPECT_TRUE(Rw_WaitFor([&] { return WithoutReturns(Rw_Backup(rw)) == expected; }, 15))
        << ::testing::PrintToString(Rw_Backup(rw));
    Rw_Shot(rw, "second-slide.png");
}

// Palette items over the code: each inserts at the cursor and the cursor
// stands right behind what it inserted, so a second press puts the same
// text behind the first. A press at the line's end and a key: nothing was
// selected.
//
// Whether a panel is still up after its item's press depends on the pace of
// the machine: most items close it only by a press that finds them more than
// ten steps old, and a press on its own icon lays it out afresh instead. So
// the press at the line's end is given until the panel has gone (the early
// ones are ignored, as the student's would be), then once more for the
// cursor.
struct PaletteItem {
    const char* name;
    int iconX;           // the category's icon in the toolbar
    int itemX, itemY;    // the item, over the code
    int probeX, probeY;  // a point the open panel covers
};
class HeldPaletteItem : public HeldPress, public ::testing::WithParamInterface<PaletteItem> {};

TEST_P(HeldPaletteItem, InsertsAtTheCursorAndTheCursorStaysBehindIt) {
    if (!Start()) return;
    TypeAndStepBack();
    const PaletteItem& item = GetParam();
    const auto open = [&](const RwImage& shot) { return !White(shot.Pixel(item.probeX, item.probeY)); };
    std::string inserted;
    for (int round = 0; round < 2; ++round) {
        if (!open(Rw_Shot(rw))) Hold(item.iconX, 23, open, "the panel did not open");
        const RwImage before = Rw_Shot(rw);
        Rw_HoldClick(rw, item.itemX, item.itemY, kHeld);
        std::string now;
        ASSERT_TRUE(Rw_WaitFor([&] {
            now = WithoutReturns(Rw_Backup(rw));
            if (round == 1) return now == "abc" + inserted + inserted + "def";
            return now.size() > 6 && now.rfind("abc", 0) == 0 && now.ends_with("def");
        })) << "not inserted " << (round + 1) << " times: " << ::testing::PrintToString(now);
        if (round == 0) inserted = now.substr(3, now.size() - 6);
        // The crash copy can be ahead of the screen, which may still show
        // the panel the press closed: it is judged on the frame that shows
        // the insertion.
        ASSERT_TRUE(Rw_WaitFor([&] { return !SameFirstLine(before, Rw_Shot(rw)); })) << "the insertion is not shown";
    }
    const std::string twice = "abc" + inserted + inserted + "def";
    Rw_Shot(rw, std::string(item.name) + "-twice.png");
    // Past the end of the program's last line, at two points in turn: two
    // presses soon after each other at one place are a double click, which
    // selects the word there.
    const int lineEndY = kCodeY + 15 * int(std::count(twice.begin(), twice.end(), '\n'));
    int presses = 0;
    const auto pressAtTheEnd = [&] { Rw_HoldClick(rw, 1200 + 20 * (presses++ % 2), lineEndY, kHeld); };
    ASSERT_TRUE(Rw_WaitFor([&] {
        if (!open(Rw_Shot(rw))) return true;
        pressAtTheEnd();
        return false;
    })) << "the panel stayed";
    pressAtTheEnd();
    TypeZAndExpect(twice + "Z", (std::string(item.name) + ".png").c_str());
}

const PaletteItem kPaletteItems[] = {
    {"Construct", 370, 110, 455, 95, 423}, {"Colour", 550, 245, 103, 245, 103}, {"Note", 590, 330, 520, 370, 300},
    {"Sound", 630, 540, 122, 540, 122},    {"Font", 670, 330, 150, 325, 93},    {"Variable", 710, 620, 122, 620, 122},
    {"Symbol", 950, 1016, 195, 765, 125},
};
INSTANTIATE_TEST_SUITE_P(Items, HeldPaletteItem, ::testing::ValuesIn(kPaletteItems),
                         [](const ::testing::TestParamInfo<PaletteItem>& info) { return info.param.name; });

// The functions' three levels over the code, each press held by a hand
// that arrives with it (the pointer comes and presses at once, as on a
// touch screen): a group, a category, then a function. No press closes the
// panel or moves the cursor, and the call goes in where the cursor was (the
// panel stays up for more, the code box asleep under it).
TEST_F(HeldPress, AFunctionPickedThroughItsThreeLevelsGoesInAtTheCursor) {
    if (!Start()) return;
    TypeAndStepBack();
    Hold(410, 23, [](const RwImage& shot) { return !White(shot.Pixel(370, 128)); }, "the functions' panel did not open");
    Hold(370, 128, [](const RwImage& shot) { return !White(shot.Pixel(547, 102)); }, "the group's categories did not open");
    Hold(547, 102, [](const RwImage& shot) { return !White(shot.Pixel(900, 89)); }, "the category's functions did not open");
    Rw_HoldClick(rw, 900, 89, kHeld);
    std::string now;
    EXPECT_TRUE(Rw_WaitFor([&] {
        now = WithoutReturns(Rw_Backup(rw));
        return now.starts_with("abcdisegna cerchio") && now.ends_with("def");
    })) << ::testing::PrintToString(now);
    Rw_Shot(rw, "function.png");
}

// The code box's own menu, opened by a right press: its "Copia" copies
// nothing without a selection and moves nothing.
TEST_F(HeldPress, TheBoxsMenuLeavesTheCursorWhereItWas) {
    if (!Start()) return;
    TypeAndStepBack();
    Rest(300, 300);
    Rw_Click(rw, 300, 300, 3);
    Rw_WaitFor([] { return false; }, 1);
    Rw_Shot(rw, "menu.png");
    HoldThenWait(320, 360, 0.5);
    TypeZAndExpect("abcZdef", "after-menu.png");
}

}  // namespace
