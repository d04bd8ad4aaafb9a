// The photosensitivity filter's scoring, run on the real filter of a real
// run: its step and evaluation events are called on the filter instance with
// the window state each case gives, over a picture of one known colour, so
// the measures and the thresholds are the filter's own, right at their
// boundaries. The road out of a run that keeps flashing is timed in steps.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/program/run_driver.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "app/runhost/tests/app_run_support.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/world/run_state.h"
#include "tools/packgame/manifest.h"

namespace fs = std::filesystem;

namespace {

CInstance* Find(int object) {
    return Rh_InstanceOf(Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(object)), RValue(0)}));
}

class PhotosensitivityFilterRun : public AppRunTest {
protected:
    PhotosensitivityFilterRun() : AppRunTest("photosensitivity_filter_run") {}

    // A run with the user's photosensitivity option on.
    ProgramRunResult Run(const std::string& program, int frames, std::function<void(int)> beforeFrame) {
        fs::create_directories(m_data.Dir() / "ORVENA");
        std::ofstream(m_data.Dir() / "ORVENA" / "opzioni.ini", std::ios::binary)
            << "[accessiblità_editor]\nfiltro_epilessia_fotosensibile=\"1\"\n";
        return AppRunTest::Run(program, frames, std::move(beforeFrame));
    }

    // A still black picture run to its 20th frame, where `check` is handed
    // the filter; the run then goes on as if nothing had been decided.
    void CheckFilterOnAStillPicture(const std::function<void(CInstance* filter)>& check) {
        Run("INIZIA\ncolore_sfondo = 0\nCICLO CONTINUO\n", 22, [&](int frames) {
            if (frames != 20) return;
            CInstance* filter = Find(kObjectTestAntiEpilessia);
            ASSERT_NE(filter, nullptr);
            check(filter);
            Rh_Set(filter, g_var_grigio, RValue(0));
            Rh_SetBuiltin(filter, g_var_alarm, RValue(-1), 1);
        });
    }
};

void SetPicture(uint32_t colour) {
    CInstance* controller = Find(kObjectMainCodeCtrl);
    RValue value{double(colour)}, ignored;
    RValue* args[1] = {&value};
    kxl_Script___background_set_colour(controller, controller, ignored, 1, args);
}

// The state of the current evaluation window.
struct Window {
    double totalLumi = 0, totalSatu = 0;
    double lumiMin = 255, lumiMax = 0, satuMin = 255, satuMax = 0;
    double hueMoves = 0;
};

void SetWindow(CInstance* filter, const Window& w) {
    Rh_Set(filter, g_var_total_span_lumi, RValue(w.totalLumi));
    Rh_Set(filter, g_var_total_span_satu, RValue(w.totalSatu));
    Rh_Set(filter, g_var_lumi_min, RValue(w.lumiMin));
    Rh_Set(filter, g_var_lumi_max, RValue(w.lumiMax));
    Rh_Set(filter, g_var_satu_min, RValue(w.satuMin));
    Rh_Set(filter, g_var_satu_max, RValue(w.satuMax));
    Rh_Set(filter, g_var_tinta_diversa, RValue(w.hueMoves));
}

Window WindowOf(CInstance* filter) {
    return {Rh_Real(filter, g_var_total_span_lumi), Rh_Real(filter, g_var_total_span_satu),
            Rh_Real(filter, g_var_lumi_min),        Rh_Real(filter, g_var_lumi_max),
            Rh_Real(filter, g_var_satu_min),        Rh_Real(filter, g_var_satu_max),
            Rh_Real(filter, g_var_tinta_diversa)};
}

std::string Describe(const Window& w) {
    return "lumi total " + std::to_string(w.totalLumi) + " range " + std::to_string(w.lumiMin) + ".." +
           std::to_string(w.lumiMax) + ", satu total " + std::to_string(w.totalSatu) + " range " +
           std::to_string(w.satuMin) + ".." + std::to_string(w.satuMax) + ", hue moves " + std::to_string(w.hueMoves);
}

// One step over a still picture of one colour, from the means of the step
// before: the hue moves counted along the straight scale with strict
// bounds, the changes added to the window, its extremes widened.
TEST_F(PhotosensitivityFilterRun, AStepMeasuresThePictureAndAddsItsChangesToTheWindow) {
    constexpr uint32_t kGreen = 0x00FF00, kRed = 0x0000FF, kGrey = 0x808080;
    struct Case {
        const char* what;
        uint32_t picture;
        double prevLumi, prevSatu, prevHue;
        Window before;
        Window after;
    } const cases[] = {
        // Green: value 255, saturation 255, hue 85.
        {"a hue exactly 10 lower is no move", kGreen, 255, 255, 75, {}, {0, 0, 255, 255, 255, 255, 0}},
        {"a hue 10.5 lower is a move", kGreen, 255, 255, 74.5, {}, {0, 0, 255, 255, 255, 255, 1}},
        {"a hue exactly 10 higher is no move", kGreen, 255, 255, 95, {}, {0, 0, 255, 255, 255, 255, 0}},
        {"a hue 10.5 higher is a move", kGreen, 255, 255, 95.5, {.hueMoves = 2}, {0, 0, 255, 255, 255, 255, 3}},
        {"brightness and saturation changes add up",
         kGreen, 200, 155, 85, {10, 20, 100, 200, 100, 200, 1}, {65, 120, 100, 255, 100, 255, 1}},
        // Red: hue 0. From 250 it is a move, though round the circle it is 5 away.
        {"a hue from 250 to 0 is a move", kRed, 255, 255, 250, {}, {0, 0, 255, 255, 255, 255, 1}},
        {"a hue from exactly 10 down to 0 is no move", kRed, 255, 255, 10, {}, {0, 0, 255, 255, 255, 255, 0}},
        // Grey: saturation and hue 0 at every sample; only the brightness moves.
        {"a grey picture moves only the brightness",
         kGrey, 0, 0, 0, {}, {128, 0, 128, 128, 0, 0, 0}},
        {"a grey after a bright red lowers both", kGrey, 255, 255, 0, {.lumiMax = 255, .satuMax = 255},
         {127, 255, 128, 255, 0, 255, 0}},
    };
    std::vector<uint32_t> pictures;
    for (const Case& c : cases)
        if (pictures.empty() || pictures.back() != c.picture) pictures.push_back(c.picture);
    // Each picture is set, shown for a few frames, then measured by its cases.
    constexpr int kFirstFrame = 20, kFramesPerPicture = 4;
    int ran = 0;
    bool gridChecked = false;
    Run("INIZIA\ncolore_sfondo = 0\nCICLO CONTINUO\n", kFirstFrame + kFramesPerPicture * int(pictures.size()) + 1,
        [&](int frames) {
            if (frames < kFirstFrame) return;
            const size_t phase = size_t((frames - kFirstFrame) / kFramesPerPicture);
            if (phase >= pictures.size()) return;
            if ((frames - kFirstFrame) % kFramesPerPicture == 0) return SetPicture(pictures[phase]);
            if ((frames - kFirstFrame) % kFramesPerPicture != kFramesPerPicture - 1) return;
            CInstance* filter = Find(kObjectTestAntiEpilessia);
            ASSERT_NE(filter, nullptr);
            for (const Case& c : cases) {
                if (c.picture != pictures[phase]) continue;
                SCOPED_TRACE(c.what);
                ++ran;
                Rh_Set(filter, g_var_prev_media_lumi, RValue(c.prevLumi));
                Rh_Set(filter, g_var_prev_media_satu, RValue(c.prevSatu));
                Rh_Set(filter, g_var_prev_media_tinta, RValue(c.prevHue));
                SetWindow(filter, c.before);
                kxl_Object_test_anti_epilessia_Step_0(filter, filter, nullptr, nullptr);
                const Window after = WindowOf(filter);
                EXPECT_EQ(Describe(after), Describe(c.after));
                // The means of this step are the ones the next compares with.
                EXPECT_EQ(Rh_Real(filter, g_var_prev_media_lumi), Rh_Real(filter, g_var_media_lumi));
                EXPECT_EQ(Rh_Real(filter, g_var_prev_media_satu), Rh_Real(filter, g_var_media_satu));
                EXPECT_EQ(Rh_Real(filter, g_var_prev_media_tinta), Rh_Real(filter, g_var_media_tinta));
                EXPECT_EQ(Rh_Real(filter, g_var_span_lumi), std::fabs(c.prevLumi - Rh_Real(filter, g_var_media_lumi)));
            }
            if (gridChecked) return;
            gridChecked = true;
            // The 81 points lie on the grid lines at tenths of the room, row
            // by row, each moved by at most 2 pixels either way.
            const double xx = Rh_Real(filter, g_var_xx), yy = Rh_Real(filter, g_var_yy);
            EXPECT_EQ(xx, Rh_Number(Rh_GetBuiltin(filter, g_var_room_width)) / 10);
            EXPECT_EQ(yy, Rh_Number(Rh_GetBuiltin(filter, g_var_room_height)) / 10);
            for (int i = 0; i < 81; ++i) {
                EXPECT_LE(std::fabs(Rh_Number(Rh_Get(filter, g_var_px, i)) - (i % 9 + 1) * xx), 2) << i;
                EXPECT_LE(std::fabs(Rh_Number(Rh_Get(filter, g_var_py, i)) - (i / 9 + 1) * yy), 2) << i;
                EXPECT_EQ(Rh_Number(Rh_Get(filter, g_var_p, i)), double(pictures[phase])) << i;
            }
        });
    EXPECT_EQ(ran, int(std::size(cases)));
}

// An evaluation closes a window: an active window (changes adding up to more
// than 50, or three hue moves) that is also wide (a range over 60, or three
// hue moves) counts; an active narrow one neither counts nor clears; a quiet
// one clears the count. The second count in a row greys the picture and
// stops the run two steps later. Every bound is strict but the two counts.
TEST_F(PhotosensitivityFilterRun, AnEvaluationScoresTheWindowAtItsBounds) {
    struct Case {
        const char* what;
        Window window;
        double riskBefore, riskAfter;
        bool stop;
    } const cases[] = {
        {"a still picture clears the count", {}, 1, 0, false},
        {"brightness changes of exactly 50 are quiet", {50, 0, 100, 200}, 1, 0, false},
        {"brightness changes of 51 over a range of 100 count", {51, 0, 100, 200}, 0, 1, false},
        {"saturation changes of exactly 50 are quiet", {0, 50, 255, 0, 100, 200}, 1, 0, false},
        {"saturation changes of 51 over a range of 100 count", {0, 51, 255, 0, 100, 200}, 0, 1, false},
        {"an active window of brightness range exactly 60 leaves the count", {51, 0, 100, 160}, 1, 1, false},
        {"an active window of brightness range 61 counts", {51, 0, 100, 161}, 0, 1, false},
        {"an active window of saturation range exactly 60 leaves the count", {0, 51, 255, 0, 100, 160}, 1, 1, false},
        {"an active window of saturation range 61 counts", {0, 51, 255, 0, 100, 161}, 0, 1, false},
        {"active by brightness, wide by saturation", {51, 0, 100, 110, 100, 161}, 0, 1, false},
        {"two hue moves alone are quiet", {.hueMoves = 2}, 1, 0, false},
        {"three hue moves alone count", {.hueMoves = 3}, 0, 1, false},
        {"a second window in a row stops the run", {51, 0, 100, 161}, 1, 0, true},
        {"three hue moves as the second window stop it", {.hueMoves = 3}, 1, 0, true},
    };
    int ran = 0;
    CheckFilterOnAStillPicture([&](CInstance* filter) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ": " + Describe(c.window));
            ++ran;
            SetWindow(filter, c.window);
            Rh_Set(filter, g_var_rischio, RValue(c.riskBefore));
            Rh_Set(filter, g_var_grigio, RValue(0));
            Rh_SetBuiltin(filter, g_var_alarm, RValue(-1), 1);
            kxl_Object_test_anti_epilessia_Alarm_0(filter, filter, nullptr, nullptr);
            EXPECT_EQ(Rh_Real(filter, g_var_rischio), c.riskAfter);
            EXPECT_EQ(Rh_Real(filter, g_var_grigio), c.stop ? 1 : 0);
            EXPECT_EQ(Rh_Number(Rh_GetBuiltin(filter, g_var_alarm, 1)), c.stop ? 2 : -1);
            EXPECT_EQ(Rh_Number(Rh_GetBuiltin(filter, g_var_alarm, 0)), 10) << "the next window is 10 steps";
            EXPECT_EQ(Rh_Real(filter, g_var_max_span_lumi), c.window.lumiMax - c.window.lumiMin);
            EXPECT_EQ(Rh_Real(filter, g_var_max_span_satu), c.window.satuMax - c.window.satuMin);
            EXPECT_EQ(Describe(WindowOf(filter)), Describe(Window{})) << "a new window opens";
        }
    });
    EXPECT_EQ(ran, int(std::size(cases)));
}

// Windows one after another: a window that is active but narrow neither
// counts nor clears, so risky windows on either side of it still stop the
// run; a quiet one between them clears the count and the run goes on.
TEST_F(PhotosensitivityFilterRun, AStopNeedsTwoRiskyWindowsWithNoQuietOneBetween) {
    const Window risky{200, 0, 0, 255}, narrow{60, 0, 100, 140}, quiet{};
    struct Case {
        const char* what;
        std::vector<Window> windows;
        int stopsAt;  // the window whose evaluation greys the picture; 0: none
        double riskAfter;
    } const cases[] = {
        {"risky, risky", {risky, risky}, 2, 0},
        {"risky, narrow, risky", {risky, narrow, risky}, 3, 0},
        {"risky, narrow, narrow, risky", {risky, narrow, narrow, risky}, 4, 0},
        {"risky, quiet, risky", {risky, quiet, risky}, 0, 1},
        {"narrow, narrow, narrow", {narrow, narrow, narrow}, 0, 0},
        {"risky, risky, then the count starts again", {risky, risky, risky}, 2, 1},
    };
    int ran = 0;
    CheckFilterOnAStillPicture([&](CInstance* filter) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ++ran;
            Rh_Set(filter, g_var_rischio, RValue(0));
            Rh_Set(filter, g_var_grigio, RValue(0));
            int stoppedAt = 0;
            for (size_t k = 0; k < c.windows.size(); ++k) {
                SetWindow(filter, c.windows[k]);
                kxl_Object_test_anti_epilessia_Alarm_0(filter, filter, nullptr, nullptr);
                if (stoppedAt == 0 && Rh_Equals(Rh_Get(filter, g_var_grigio), 1)) stoppedAt = int(k) + 1;
            }
            EXPECT_EQ(stoppedAt, c.stopsAt);
            EXPECT_EQ(Rh_Real(filter, g_var_rischio), c.riskAfter);
        }
    });
    EXPECT_EQ(ran, int(std::size(cases)));
}

// A picture that flashes black and white at every step passes both tests in
// the first window (30 steps) and in the second (10 more): the veil comes at
// the second evaluation, 40 steps after the filter began to watch, and the
// run ends in the editor within the two steps of the stop timer, with the
// warning shown once. (The stop timer is set in the alarm pass that counts
// it down, so its first step is taken at once.)
TEST_F(PhotosensitivityFilterRun, AFlashingRunIsVeiledAtItsSecondEvaluationAndEndsSoonAfter) {
    int created = -1, veiled = -1, left = -1;
    const ProgramRunResult result =
        Run("INIZIA\ncolore_sfondo = 0\nCICLO CONTINUO\ncolore_sfondo = 16777215 - colore_sfondo\n", 60, [&](int frames) {
            CInstance* filter = Find(kObjectTestAntiEpilessia);
            if (filter && created < 0) created = frames;
            if (filter && veiled < 0 && Rh_Equals(Rh_Get(filter, g_var_grigio), 1)) veiled = frames;
            if (left < 0 && created >= 0 && g_CurrentRoomIndex == kRoomEditor) left = frames;
        });
    ASSERT_GE(created, 0) << "no filter watched the run";
    EXPECT_EQ(veiled - created, 40);
    EXPECT_GT(left, veiled);
    EXPECT_LE(left, veiled + 2);
    EXPECT_EQ(result.lastRoom, "Editor");
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0].rfind("Attenzione! \r\n", 0), 0u) << result.messages[0];
}

}  // namespace
