// A box that comes up around the start of a run (the check's refusal or
// warning, an error of the start section or of the first pass of the loop
// section) stands over a whole picture: the editor as F5 left it, at its own
// size, or the run room at the run's size. The window takes the run's size
// in the run's first frame; a picture of the editor left on a window of the
// run's width would show it cut at the right, its overlay's text cut to its
// last letters, behind the box.
#include "app/program/tests/realwindow/real_window.h"

#include <ostream>
#include <string>

namespace {

constexpr int kRunWidth = 1000;

std::string Typed(RealWindow& rw) {
    std::string text = Rw_Backup(rw);
    std::erase(text, '\r');
    return text;
}

// The editor's page under its waiting overlay, at the editor's size: the
// toolbar's strip, dimmed, runs from the left edge to the page's margin, the
// room's last 20 columns, which stands at the right edge.
bool WholeEditor(const RwImage& shot) {
    if (shot.width != kRwRoomWidth || shot.height != kRwRoomHeight) return false;
    const uint32_t strip = shot.Pixel(0, 3), margin = shot.Pixel(kRwRoomWidth - 20, 3);
    return strip != 0 && shot.Pixel(700, 3) == strip && shot.Pixel(kRwRoomWidth - 21, 3) == strip && margin != strip &&
           shot.Pixel(kRwRoomWidth - 1, 3) == margin;
}

// The run room at the run's size: its grid's white cells all along a row
// below the box, from the left edge to the right.
bool RunRoom(const RwImage& shot) {
    if (shot.width != kRunWidth) return false;
    for (int x = 12; x < kRunWidth; x += 25)
        if (shot.Pixel(x, 612) != 0xFFFFFFu) return false;
    return true;
}

struct Road {
    const char* name;
    const char* program;
    bool (*behind)(const RwImage&);  // the picture the box must stand over
};
const Road kRoads[] = {
    {"TheChecksRefusal", "INIZIA\nx = (1\nCICLO CONTINUO\n", WholeEditor},
    {"TheChecksWarning", "INIZIA\nx = 1\n", WholeEditor},
    {"AnErrorOfTheStartSection", "INIZIA\nx = 1 +\nCICLO CONTINUO\n", WholeEditor},
    {"AnErrorOfTheLoopsFirstPass",
     "INIZIA\nCICLO CONTINUO\ndisegna cerchio --> (X: 1 +) (Y: 100) (RAGGIO: 50) (COLORE: rosso)\n", RunRoom},
};

void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

class BoxAtRunStart : public RealWindowTest, public ::testing::WithParamInterface<Road> {};

TEST_P(BoxAtRunStart, StandsOverAWholePicture) {
    const Road& road = GetParam();
    if (!StartOrvena()) return;
    Rw_Click(rw, 400, 58);
    ASSERT_TRUE(Rw_SetClipboard(rw, road.program)) << "xclip could not offer the text";
    Rw_Key(rw, "ctrl+v", 40);
    ASSERT_TRUE(Rw_WaitFor([&] { return Typed(rw) == road.program; })) << Typed(rw);
    // F5 held until a box answers it: the editor reads the key's state once
    // a frame, which a loaded machine can make longer than a press.
    Rw_Xdotool(rw, {"keydown", "F5"});
    const bool up = Rw_WaitFor([&] { return !Rw_Boxes(rw).empty(); });
    Rw_Xdotool(rw, {"keyup", "F5"});
    ASSERT_TRUE(up) << Rw_Log(rw);
    RwImage shot;
    const bool whole = Rw_WaitFor([&] {
        shot = Rw_Shot(rw);
        return road.behind(shot);
    });
    Rw_Shot(rw, "behind-the-box.png");
    EXPECT_TRUE(whole) << "behind the box: a window of " << shot.width << "x" << shot.height
                       << ", the toolbar's strip at its left and right ends " << std::hex << shot.Pixel(0, 3) << " and "
                       << shot.Pixel(shot.width - 1, 3) << ", the grid's row " << shot.Pixel(12, 612) << " "
                       << shot.Pixel(kRunWidth - 13, 612);
    EXPECT_EQ(Rw_Boxes(rw).size(), 1u) << "the box went before the picture was looked at";
}

INSTANTIATE_TEST_SUITE_P(Roads, BoxAtRunStart, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

}  // namespace
