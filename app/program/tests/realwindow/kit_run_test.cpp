// A ready-made kit as a student meets it: opened from the palette's kit
// list, run with F5, and played with the real pointer.
#include "app/program/tests/realwindow/real_window.h"

#include <cstdlib>
#include <functional>
#include <string>

namespace {

bool Near(uint32_t seen, uint32_t want, int tolerance) {
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(int((seen >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

// The kits' button of the category bar, and "Gioco inseguimento", the
// fourth entry of the kit list's second column.
constexpr int kKitsX = 330, kKitsY = 23, kChaseX = 500, kChaseY = 263;
// The blue ball the chase kit's element shows, 64 pixels from its corner.
constexpr uint32_t kBall = 0x2A6FE0;

// Presses at (x, y) until `done` holds, as a user presses again a button
// that did not answer: a press that a slow frame missed is pressed again.
bool PressUntil(RealWindow& rw, int x, int y, const std::function<bool()>& done) {
    for (int tries = 0; tries < 5 && !done(); ++tries) {
        Rw_HoldClick(rw, x, y, "0.3");
        Rw_WaitFor(done, 10);
    }
    return done();
}

TEST_F(RealWindowTest, TheChaseKitOpenedFromThePaletteRunsWithF5AndItsBallFollowsThePointer) {
    if (!StartOrvena()) return;
    // The kit list is open when the entry's blue box stands where the empty box was white.
    ASSERT_TRUE(PressUntil(rw, kKitsX, kKitsY, [&] {
        const uint32_t entry = Rw_Shot(rw).Pixel(kChaseX + 100, kChaseY);
        return (entry & 0xFF) > ((entry >> 16) & 0xFF) + 40;
    })) << "no kit list";
    // The kit in the code box, as its crash copy holds it.
    ASSERT_TRUE(PressUntil(rw, kChaseX, kChaseY, [&] {
        return Rw_Backup(rw).find("muovi un elemento verso un punto") != std::string::npos;
    })) << Rw_Backup(rw);
    Rw_Key(rw, "F5");
    // The run writes its line at (50, 50), and the ball starts with its corner at (100, 100).
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Count(50, 50, 200, 66, Rw_IsInk) > 20; }))
        << Rw_Log(rw);
    Rw_MoveWindowPointer(rw, 700, 450);
    // Four pixels a frame on each axis: the ball reaches the pointer and stays there.
    EXPECT_TRUE(Rw_WaitFor([&] { return Near(Rw_Shot(rw).Pixel(732, 482), kBall, 40); }));
    const RwImage shot = Rw_Shot(rw, "chase.png");
    EXPECT_TRUE(Near(shot.Pixel(732, 482), kBall, 40)) << std::hex << shot.Pixel(732, 482);
    EXPECT_FALSE(Near(shot.Pixel(132, 132), kBall, 40)) << "the ball stayed where it started";
}

}  // namespace
