// Typing into the editor's code box with a real keyboard: what arrives in
// the box is what the crash copy holds (written at every step) and what the
// box shows.
#include "app/program/tests/realwindow/real_window.h"

namespace {

// A point of the code box's first line, right of the line numbers.
constexpr int kCodeX = 400, kCodeY = 58;

TEST_F(RealWindowTest, AShortLineTypedInTheCodeBoxArrivesWhole) {
    if (!StartOrvena()) return;
    Rw_Click(rw, kCodeX, kCodeY);
    Rw_Type(rw, "scrivi \"ciao\"", 30);
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw) == "scrivi \"ciao\""; })) << Rw_Backup(rw);
    // The word in ink on the first line, nothing right of the closing quote.
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Count(48, 50, 96, 66, Rw_IsInk) > 20; }));
    const RwImage shot = Rw_Shot(rw, "typed.png");
    EXPECT_EQ(shot.Count(150, 48, 1270, 68, Rw_IsInk), 0);
}

}  // namespace
