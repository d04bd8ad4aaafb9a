// What the student sees and taps in a real window: a program's check box
// tapped the moment the pointer gets there, the page tabs in the strip at the
// right edge of the editor, and the first start's welcome, its yes written
// "Sì", with the tour.
#include <algorithm>

#include "app/program/tests/realwindow/real_window.h"

namespace {

bool Red(uint32_t c) { return (c >> 16) > 0xC0 && ((c >> 8) & 0xFF) < 0x40 && (c & 0xFF) < 0x40; }

TEST_F(RealWindowTest, ACheckBoxTappedRightAfterTheMoveIsTicked) {
    if (!StartOrvena()) return;
    Rw_Click(rw, 400, 57);
    const std::string program =
        "INIZIA\n"
        "crea casella di spunta --> (X: 50) (Y: 50) (NOME: scelta) (ETICHETTA: \"Attivo\") (VALORE PREDEFINITO: 0)\n"
        "CICLO CONTINUO\n"
        "se scelta = 1 allora\n"
        "disegna cerchio --> (X: 650) (Y: 350) (RAGGIO: 100) (COLORE: 255)\n"
        ".\n";
    Rw_Type(rw, program, 8);
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw) == Rw_Crlf(program); })) << Rw_Backup(rw);
    Rw_Key(rw, "F5");
    // The box is drawn (its dark frame) and not ticked.
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Count(50, 50, 76, 76, Rw_IsInk) > 40; }));
    ASSERT_FALSE(Red(Rw_Shot(rw).Pixel(640, 340)));
    Rw_Shot(rw, "box.png");
    // The pointer comes from elsewhere and presses at once, as a touch
    // screen taps: the move and the click reach the program in one frame.
    Rw_MoveWindowPointer(rw, 900, 600);
    Rw_TapWindow(rw, 62, 62);
    EXPECT_TRUE(Rw_WaitFor([&] { return Red(Rw_Shot(rw).Pixel(640, 340)); })) << "the tap was lost";
    Rw_Shot(rw, "ticked.png");
}

// The strip and its tabs lie right of x = 1024, where a headless display
// of that width never reaches.
TEST_F(RealWindowTest, ALongProgramShowsItsPageTabsInTheRightHandStrip) {
    if (!StartOrvena()) return;
    Rw_Click(rw, 400, 57);
    std::string program;
    for (int i = 1; i <= 45; ++i) program += "riga " + std::to_string(i) + "\n";
    Rw_Type(rw, program, 6);
    // Every line arrives, also those typed in the frame that opened the second page.
    auto whole = [&] {
        const std::string copy = Rw_Backup(rw);
        for (int i = 1; i <= 45; ++i)
            if (copy.find("riga " + std::to_string(i) + "\r\n") == std::string::npos) return false;
        return true;
    };
    ASSERT_TRUE(Rw_WaitFor(whole)) << Rw_Backup(rw);
    // Two tabs: the first page's, and below it the page shown, lighter.
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Pixel(1290, 200) == 0xFAFAFAu; }));
    const RwImage shot = Rw_Shot(rw, "tabs.png");
    EXPECT_EQ(shot.Pixel(1292, 60), 0xE9F2ECu) << "the first page's tab";
    EXPECT_EQ(shot.Pixel(1290, 300), 0xD8EADDu) << "the strip below the tabs";
    EXPECT_GT(shot.Count(1282, 82, 1298, 102, Rw_IsInk), 0) << "the first tab's number";
    EXPECT_GT(shot.Count(1281, 222, 1298, 242, [](uint32_t c) { return (c >> 16) < 0x90; }), 0)
        << "the second tab's number";
    EXPECT_EQ(shot.Pixel(1030, 20), 0x3E9655u) << "the toolbar reaches the right edge";
}

TEST_F(RealWindowTest, TheFirstStartWelcomesAndTheTourShowsItsFirstStep) {
    RwOptions first;
    first.firstRun = true;
    if (!StartOrvena(first)) return;
    // The welcome over the dimmed page: its title bar, "No" and "Sì".
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Pixel(500, 560) == 0xD22D2Du; }));
    RwImage shot = Rw_Shot(rw, "welcome.png");
    EXPECT_EQ(shot.Pixel(650, 200), 0x34546Eu);
    EXPECT_EQ(shot.Pixel(800, 560), 0x2DD267u);
    EXPECT_EQ(shot.Pixel(200, 400), 0x545454u) << "the page behind is dimmed";
    // Grey letters on the dimmed green toolbar, whose green outweighs its red.
    auto letter = [](uint32_t c) { return int((c >> 8) & 0xFF) - int(c >> 16) < 8; };
    EXPECT_EQ(shot.Count(1128, 14, 1236, 32, letter), 0);

    // "Sì" starts the tour: its first step asks for the highlighted keys,
    // with one "Ok", and the way out is written at the toolbar's right end.
    Rw_Click(rw, 799, 549);
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Pixel(500, 560) != 0xD22D2Du; }));
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Pixel(650, 560) == 0x2DD267u; }));
    shot = Rw_Shot(rw, "tour.png");
    EXPECT_EQ(shot.Pixel(650, 200), 0x34546Eu);
    EXPECT_GT(shot.Count(1128, 14, 1236, 32, letter), 30) << "\"Esci dal tutorial\"";
}

// The mark over the last letter of the welcome's yes, "Sì": the rows of
// white ink above the letter's stem, in the label on the green plate.
struct Mark {
    int rows = 0;
    double topMiddle = 0, bottomMiddle = 0;  // the ink's middle column in its first and last row
    int left = 0, stemLeft = 0;
};

Mark MarkOverTheLastLetter(const RwImage& shot, int x0, int y0, int x1, int y1) {
    auto white = [&](int x, int y) {
        const uint32_t c = shot.Pixel(x, y);
        return (c >> 16) > 0xC0 && ((c >> 8) & 0xFF) > 0xC0 && (c & 0xFF) > 0xC0;
    };
    auto columnHasInk = [&](int x) {
        for (int y = y0; y < y1; ++y)
            if (white(x, y)) return true;
        return false;
    };
    // The last letter: the columns of the label's rightmost run of inked columns.
    int right = x1 - 1;
    while (right > x0 && !columnHasInk(right)) --right;
    int left = right;
    while (left > x0 && columnHasInk(left - 1)) --left;
    auto rowInk = [&](int y, int& first, int& last) {
        first = -1, last = -1;
        for (int x = left; x <= right; ++x)
            if (white(x, y)) last = x, first = first < 0 ? x : first;
        return first >= 0;
    };
    // Up from the letter's foot: its stem, a row without ink, then the mark.
    int y = y1 - 1, first = 0, last = 0;
    while (y > y0 && !rowInk(y, first, last)) --y;
    Mark mark;
    mark.stemLeft = right;
    while (y > y0 && rowInk(y, first, last)) mark.stemLeft = std::min(mark.stemLeft, first), --y;
    while (y > y0 && !rowInk(y, first, last)) --y;
    mark.left = right;
    while (y > y0 && rowInk(y, first, last)) {
        if (mark.rows == 0) mark.bottomMiddle = (first + last) / 2.0;
        mark.topMiddle = (first + last) / 2.0;
        mark.left = std::min(mark.left, first);
        ++mark.rows, --y;
    }
    return mark;
}

// Italian writes its yes with a grave accent: the mark over the i slants
// down to the right from left of the stem, where a dot would stand over
// the stem alone.
TEST_F(RealWindowTest, TheWelcomesYesIsWrittenWithItsGraveAccent) {
    RwOptions first;
    first.firstRun = true;
    if (!StartOrvena(first)) return;
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Pixel(800, 560) == 0x2DD267u; }));
    const RwImage shot = Rw_Shot(rw, "welcome.png");
    const Mark mark = MarkOverTheLastLetter(shot, 760, 524, 840, 552);
    ASSERT_GE(mark.rows, 2) << "no mark over the i";
    EXPECT_GE(mark.bottomMiddle - mark.topMiddle, 1.5) << "the mark stands upright, as a dot does";
    EXPECT_LT(mark.left, mark.stemLeft) << "the mark starts over the stem, as a dot does";
}

}  // namespace
