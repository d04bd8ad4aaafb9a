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
