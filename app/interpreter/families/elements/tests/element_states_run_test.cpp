// What an element keeps of its place in the room between its draws, in a
// program run by the real start-up: whether it stands outside the room,
// whether its box crosses the room's border (until the next alarm pass),
// whether it reached the end of the path it follows, and its path drawn
// when the program asks for it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/runhost/tests/elements_run_support.h"
#include "platform/gpu.h"

namespace {

using namespace elements_run;

// An element placed by the test at each frame shows where it stands: its
// position alone counts for "outside" (a box that still reaches into the
// room does not make it inside), its box crossing the border sets
// "intersect", which the next alarm pass clears once it is wholly inside.
TEST_F(ElementsRun, AnElementKnowsWhenItIsOutsideTheRoomAndWhenItCrossesItsBorder) {
    struct Place {
        int frame;
        double x, y;
        const char* outside;
        const char* intersect;
    } places[] = {
        {4, 500, 350, "0", "0"},
        {6, 1003, 350, "1", "1"},   // just past the right edge, its box still inside
        {8, 999, 350, "0", "1"},    // inside, its box across the edge
        {10, 500, 350, "0", "0"},
        {12, 500, -2, "1", "1"},
        {14, 500, 900, "1", "1"},   // far below: the border test holds for any box not wholly inside
        {16, -0.5, 350, "1", "1"},
    };
    std::vector<std::string> outside, intersect;
    const ProgramRunResult result =
        Run("INIZIA\ncrea un esemplare --> (NOME: palla) (X: 500) (Y: 350)\nCICLO CONTINUO\n", 19, [&](int frames) {
            CInstance* e = Named("palla");
            if (!e) return;
            for (const Place& p : places) {
                if (frames == p.frame - 2) {
                    Rh_SetBuiltin(e, g_var_x, RValue(p.x));
                    Rh_SetBuiltin(e, g_var_y, RValue(p.y));
                }
                if (frames == p.frame) {
                    outside.push_back(Rh_String(Rh_Get(e, g_var_outside)));
                    intersect.push_back(Rh_String(Rh_Get(e, g_var_intersect)));
                }
            }
        });
    EXPECT_EQ(result.exitCode, 0);
    std::vector<std::string> wantOutside, wantIntersect;
    for (const Place& p : places) {
        wantOutside.push_back(p.outside);
        wantIntersect.push_back(p.intersect);
    }
    EXPECT_EQ(outside, wantOutside);
    EXPECT_EQ(intersect, wantIntersect);
}

// An element set on a path follows it, its path drawn while the program
// asks for it; at the path's end the element says so and stays there.
TEST_F(ElementsRun, AnElementOnAPathDrawsItAndKnowsWhenItReachedItsEnd) {
    const auto run = [&](bool drawPath, std::vector<double>* endOfPath, double* x) {
        std::vector<uint8_t> frame;
        Run("INIZIA\ncrea un esemplare --> (NOME: palla) (X: 100) (Y: 600)\nCICLO CONTINUO\n", 45, [&](int frames) {
            CInstance* e = Named("palla");
            if (!e) return;
            if (frames == 3) {
                const RValue path = Rh_Call(e, nullptr, g_fn_path_add);
                Rh_Call(e, nullptr, g_fn_path_add_point, {path, RValue(100.0), RValue(600.0), RValue(100.0)});
                Rh_Call(e, nullptr, g_fn_path_add_point, {path, RValue(700.0), RValue(600.0), RValue(100.0)});
                Rh_Call(e, nullptr, g_fn_path_set_closed, {path, RValue(false)});
                Rh_Call(e, nullptr, g_fn_path_start, {path, RValue(20.0), RValue(0.0), RValue(true)});
                if (drawPath) Rh_Set(e, g_var_disegna_percorso, RValue(1));
            }
            if (frames == 10) {
                frame.assign(size_t(1000) * 700 * 4, 0);
                if (!PlatGpu_ReadWindowPixels(0, 0, 1000, 700, frame.data())) frame.clear();
            }
            if (frames == 10 || frames == 42) endOfPath->push_back(Rh_Real(e, g_var_end_of_path));
            if (frames == 42) *x = Rh_Number(Rh_GetBuiltin(e, g_var_x));
        });
        // Pixels that differ from the background on the path's line, well
        // ahead of the element (near x 240 at the tenth frame).
        if (frame.size() != size_t(1000) * 700 * 4) return -1;
        const uint8_t* background = &frame[(size_t(650) * 1000 + 500) * 4];
        int marked = 0;
        for (int y = 597; y <= 603; ++y)
            for (int px = 400; px <= 650; ++px) {
                const uint8_t* p = &frame[(size_t(y) * 1000 + size_t(px)) * 4];
                if (std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) + std::abs(p[2] - background[2]) > 60)
                    ++marked;
            }
        return marked;
    };
    std::vector<double> endOfPath;
    double x = 0;
    const int drawn = run(true, &endOfPath, &x);
    EXPECT_EQ(endOfPath, (std::vector<double>{0, 1}));
    EXPECT_NEAR(x, 700, 0.5);
    endOfPath.clear();
    const int notDrawn = run(false, &endOfPath, &x);
    EXPECT_GT(drawn, notDrawn + 100) << drawn << " " << notDrawn;
}

}  // namespace
