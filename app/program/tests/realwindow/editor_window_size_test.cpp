// The editor at another window size: the picture is scaled to the client
// area, so a click lands on what is drawn under it, and the window keeps the
// room's 13 : 7 proportions whichever edge the user drags.
#include "app/program/tests/realwindow/real_window.h"

#include <cmath>

namespace {

// The code box's character grid in editor coordinates: the first
// character's left edge, the first line's middle, a character's width and a
// line's height.
constexpr int kTextLeft = 50, kFirstLineY = 57, kCharWidth = 7, kLineHeight = 15;

TEST_F(RealWindowTest, AfterAResizeAClickLandsOnTheCharacterDrawnUnderIt) {
    if (!StartOrvena()) return;
    Rw_Click(rw, 400, kFirstLineY);
    const std::string lines = "riga uno\nriga due\nriga tre\nquattro\ncinque\nsei\n";
    Rw_Type(rw, lines, 15);
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw) == Rw_Crlf(lines); })) << Rw_Backup(rw);
    Rw_Shot(rw, "before.png");

    Rw_Resize(rw, 1500, 807);
    int w = 0, h = 0;
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_ClientSize(rw, w, h) && w == 1500 && h == 807; })) << w << "x" << h;
    // Line 5, between its third and fourth characters ("cin|que"), where the
    // scaled picture shows it.
    const double sx = 1500.0 / kRwRoomWidth, sy = 807.0 / kRwRoomHeight;
    const int x = int(std::lround((kTextLeft + 3 * kCharWidth) * sx));
    const int y = int(std::lround((kFirstLineY + 4 * kLineHeight) * sy));
    Rw_Shot(rw, "resized.png");
    Rw_ClickWindow(rw, x, y);
    Rw_Type(rw, "X", 30);
    const std::string want = "riga uno\nriga due\nriga tre\nquattro\ncinXque\nsei\n";
    EXPECT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw) == Rw_Crlf(want); })) << Rw_Backup(rw);
    Rw_Shot(rw, "clicked.png");
}

// The toolbar and a dialog's buttons are hit where the stretched picture
// draws them, not where they would stand at the room's own size.
TEST_F(RealWindowTest, AfterAResizeTheToolbarAndADialogsButtonsAreHitWhereTheyAreDrawn) {
    if (!StartOrvena()) return;
    Rw_Click(rw, 400, kFirstLineY);
    const std::string lines = "INIZIA\nx = 1\n";
    Rw_Type(rw, lines, 30);
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw) == Rw_Crlf(lines); })) << Rw_Backup(rw);
    Rw_Resize(rw, 1500, 807);
    int w = 0, h = 0;
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_ClientSize(rw, w, h) && w == 1500 && h == 807; })) << w << "x" << h;
    Rw_Settle(rw);
    // "Nuovo progetto" (its icon at 150, 23) asks about the unsaved work: the
    // page goes grey behind the question.
    const auto grey = [](uint32_t c) { return c != 0xFFFFFFu && ((c >> 16) & 0xFF) < 0xC0; };
    Rw_Click(rw, 150, 23);
    ASSERT_TRUE(Rw_WaitFor([&] { return grey(Rw_Shot(rw).Pixel(int(900 * 1500 / 1300), int(150 * 807 / 700))); }))
        << "no question after a click on the drawn button";
    Rw_Shot(rw, "question.png");
    // Its "Elimina" (at 430, 548 in the room) starts an empty project.
    Rw_Click(rw, 430, 548);
    EXPECT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw).empty(); })) << Rw_Backup(rw);
    EXPECT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Pixel(int(900 * 1500 / 1300), int(150 * 807 / 700)) == 0xFFFFFFu; }));
    Rw_Shot(rw, "after.png");
}

TEST_F(RealWindowTest, AWidthOnlyResizeSnapsTheHeightToTheProportions) {
    if (!StartOrvena()) return;
    Rw_Resize(rw, 1560, 700);
    int w = 0, h = 0;
    EXPECT_TRUE(Rw_WaitFor([&] { return Rw_ClientSize(rw, w, h) && w == 1560 && std::abs(h - 840) <= 1; }))
        << w << "x" << h;
    // The bottom of the page is drawn down to the new bottom edge.
    Rw_Shot(rw, "snapped.png");
}

}  // namespace
