// The run room's background and grid under moving elements, as a user's
// program shows them: each frame's first part comes from a picture kept of
// it, put back over only the rows the elements' pictures were drawn on since
// it was last put there, and the frame read back from the window is what
// drawing the whole room would show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/runhost/tests/elements_run_support.h"
#include "platform/gpu.h"

namespace {

using namespace elements_run;

class KeptRoomPictureRun : public ElementsRun {
protected:
    KeptRoomPictureRun() : ElementsRun("kept_room_picture_run") {}
};

// Twenty-four elements at a tenth of their picture's size (6.4 pixels
// square), seven pixels a frame down and to the right, at fractions of a
// pixel. Two frames running, read back: the pixels that differ from the
// grid of an empty run all lie within a few pixels of an element's place in
// that frame, so nothing of an element is left where it was two frames
// before (fourteen pixels away), and each element shows. Only part of the
// room's rows went back from the kept picture.
TEST_F(KeptRoomPictureRun, MovingElementsLeaveNothingOfThemselvesOverTheGridBehindThem) {
    std::vector<uint8_t> grid;
    ASSERT_EQ(Run("INIZIA\nCICLO CONTINUO\n", 6,
                  [&](int frames) {
                      if (frames == 5) grid = WindowFrame();
                  })
                  .exitCode,
              0);
    ASSERT_EQ(grid.size(), size_t(kRunWidth) * kRunHeight * 4);

    struct Seen {
        std::vector<uint8_t> frame;
        std::vector<std::pair<double, double>> places;
    };
    std::vector<Seen> seen;
    int64_t rowsAt8 = 0, rowsAt14 = 0, partsAt8 = 0, partsAt14 = 0;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "riga = 0\n"
        "ripeti per 4 volte allora\n"
        "colonna = 0\n"
        "ripeti per 6 volte allora\n"
        "crea un esemplare --> (X: colonna * 150 + 40.3) (Y: riga * 120 + 30.6) (SCALA ASSE X: 0.1) "
        "(SCALA ASSE Y: 0.1) (VELOCITA: 7) (DIREZIONE: 290)\n"
        "colonna = colonna + 1\n"
        ".\n"
        "riga = riga + 1\n"
        ".\n"
        "CICLO CONTINUO\n",
        15, [&](int frames) {
            if (frames == 8) rowsAt8 = PlatGpu_KeptPictureRowsPut(), partsAt8 = PlatGpu_FramePartsKept();
            if (frames == 14) rowsAt14 = PlatGpu_KeptPictureRowsPut(), partsAt14 = PlatGpu_FramePartsKept();
            if (frames != 13 && frames != 14) return;
            Seen s{WindowFrame(), {}};
            for (CInstance* e : Elements())
                s.places.emplace_back(Rh_Number(Rh_GetBuiltin(e, g_var_x)), Rh_Number(Rh_GetBuiltin(e, g_var_y)));
            seen.push_back(std::move(s));
        });
    ASSERT_EQ(result.exitCode, 0);
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        ASSERT_EQ(s.frame.size(), grid.size());
        ASSERT_EQ(s.places.size(), 24u);
        // Within 8 pixels of an element's place, its picture (of 6.4 pixels
        // from wherever its origin lies in it).
        auto nearAnElement = [&](int x, int y) {
            for (const auto& [ex, ey] : s.places)
                if (x >= ex - 8 && x <= ex + 8 && y >= ey - 8 && y <= ey + 8) return true;
            return false;
        };
        int strays = 0;
        std::vector<int> shown(s.places.size(), 0);
        for (int y = 0; y < kRunHeight; ++y)
            for (int x = 0; x < kRunWidth; ++x) {
                if (FramePixel(s.frame, kRunWidth, x, y) == FramePixel(grid, kRunWidth, x, y)) continue;
                if (!nearAnElement(x, y)) {
                    ++strays;
                    continue;
                }
                for (size_t k = 0; k < s.places.size(); ++k)
                    if (std::abs(x - s.places[k].first) <= 8 && std::abs(y - s.places[k].second) <= 8) ++shown[k];
            }
        EXPECT_EQ(strays, 0) << "pixels off the grid away from every element";
        for (size_t k = 0; k < shown.size(); ++k)
            EXPECT_GT(shown[k], 10) << "element " << k << " at " << s.places[k].first << ", " << s.places[k].second;
    }
    EXPECT_GE(partsAt14 - partsAt8, 5) << "the frames' first part came from the kept picture";
    EXPECT_LT(rowsAt14 - rowsAt8, (partsAt14 - partsAt8) * kRunHeight / 2)
        << "the puts went over the elements' rows, not the whole room";
}

}  // namespace
