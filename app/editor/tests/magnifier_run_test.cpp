// The magnifier in the editor: the lens scripts' rules read back from a
// lens, and the editor's own lens shown and hidden by the middle button over
// the column guides, read back from the frame.
#include <functional>

#include "app/editor/tests/editor_run_support.h"
#include "gamedata/asset_indices.h"

namespace editor_test {
namespace {

// The frame cases below count on this sprite having exactly three frames.
constexpr int kSpriteThreeFrames = game_sprite::spr_etichetta_funzione;

// Runs a lens script with the editor instance as both self and other, so whatever the script
// stores lands where LensVar reads it.
RValue Lens(Rh_ScriptFunction script, std::initializer_list<RValue> args = {}) {
    CInstance* lens = EditorRun::Editor();
    return Rh_Script(lens, lens, script, args);
}
double LensVar(const NameIdRecord& v) { return Rh_Number(Rh_Get(EditorRun::Editor(), v)); }

// Every case starts from this call because they all share one instance. "shape 5 without a
// sprite", for example, comes after three cases that set one. The first argument is the width,
// which is why a refused width reads back as 300.
void SetUpLens(double zoom, double step, double maximum) {
    Lens(kxl_Script_magnify_setup, {RValue(300), RValue(200), RValue(-1), RValue(0), RValue(3), RValue(5), RValue(zoom),
                                    RValue(step), RValue(maximum), RValue(false), RValue(-1)});
}

// act prepares the lens and runs the script under test; variable names the instance variable that
// is then compared with expected.
struct LensCase {
    const char* what;
    std::function<void()> act;
    const NameIdRecord* variable;
    double expected;
};

// The editor controller stands in as the lens: any instance is one once
// set up.
TEST_F(EditorRun, TheLensScriptsZoomSizeWrapAndFallBackAsTheirRulesSay) {
    // Zooming multiplies: 1 * 1.1 * 1.1 = 1.21, and 9.5 * 1.1 = 10.45 is held at 10. Zooming out
    // by 1.5 gives 1 * (1 - 1.5) = -0.5; by 3 it gives -2, held at -1.5. A frame number outside
    // the sprite is moved by the frame count once, not reduced modulo it: 5 - 3 = 2, 7 - 3 = 4, -1
    // + 3 = 2.
    const std::vector<LensCase> cases = {
        {"zoom in once", [] { SetUpLens(1, 0.1, 10); Lens(kxl_Script_magnify_zoom_in); }, &g_var_mag_zoom, 1.1},
        {"zoom in twice", [] { SetUpLens(1, 0.1, 10); Lens(kxl_Script_magnify_zoom_in); Lens(kxl_Script_magnify_zoom_in); },
         &g_var_mag_zoom, 1.21},
        {"zoom in stops at 10", [] { SetUpLens(9.5, 0.1, 10); Lens(kxl_Script_magnify_zoom_in); }, &g_var_mag_zoom, 10},
        {"a maximum of -4 stops at 4", [] { SetUpLens(3.9, 0.1, -4); Lens(kxl_Script_magnify_zoom_in); }, &g_var_mag_zoom, 4},
        {"zoom out by 1.5 goes below 0", [] { SetUpLens(1, 1.5, 10); Lens(kxl_Script_magnify_zoom_out); }, &g_var_mag_zoom, -0.5},
        {"zoom out stops at -|maximum|", [] { SetUpLens(1, 3, 1.5); Lens(kxl_Script_magnify_zoom_out); }, &g_var_mag_zoom, -1.5},
        {"set zoom 0 keeps 0.001", [] { SetUpLens(1, 0.1, 10); Lens(kxl_Script_magnify_set_zoom, {RValue(0), RValue(), RValue(-6)}); },
         &g_var_mag_zoom, 0.001},
        {"set zoom stores |maximum|", [] { SetUpLens(1, 0.1, 10); Lens(kxl_Script_magnify_set_zoom, {RValue(0), RValue(), RValue(-6)}); },
         &g_var_mag_zoom_max, 6},
        {"width -200 is 200", [] { SetUpLens(1, 0.1, 10); Lens(kxl_Script_magnify_set_width, {RValue(-200)}); }, &g_var_mag_width, 200},
        {"width 0.7 is refused", [] { SetUpLens(1, 0.1, 10); Lens(kxl_Script_magnify_set_width, {RValue(0.7)}); }, &g_var_mag_width, 300},
        {"frame 5 of 3 is 2", [] { SetUpLens(1, 0.1, 10); Lens(kxl_Script_magnify_set_sprite, {RValue(double(kSpriteThreeFrames)), RValue(5)}); },
         &g_var_mag_image, 2},
        {"frame 7 of 3 is 4", [] { SetUpLens(1, 0.1, 10); Lens(kxl_Script_magnify_set_sprite, {RValue(double(kSpriteThreeFrames)), RValue(7)}); },
         &g_var_mag_image, 4},
        {"frame -1 of 3 is 2", [] { SetUpLens(1, 0.1, 10); Lens(kxl_Script_magnify_set_sprite, {RValue(double(kSpriteThreeFrames)), RValue(-1)}); },
         &g_var_mag_image, 2},
        {"shape 5 without a sprite is 0", [] { SetUpLens(1, 0.1, 10); Lens(kxl_Script_magnify_set_shape, {RValue(5), RValue(false)}); },
         &g_var_mag_shape, 0},
        {"shape 5 with a sprite is -1",
         [] {
             SetUpLens(1, 0.1, 10);
             // The sprite has to be set before the shape, because the fallback for an unknown
             // shape depends on it: -1 with a sprite, 0 without.
             Lens(kxl_Script_magnify_set_sprite, {RValue(double(kSpriteThreeFrames)), RValue(0)});
             Lens(kxl_Script_magnify_set_shape, {RValue(5), RValue(false)});
         },
         &g_var_mag_shape, -1},
        {"a missing sprite on a sprite lens falls back to the ellipse",
         [] {
             SetUpLens(1, 0.1, 10);
             // Written straight into the variable, so the lens counts as a sprite lens before any
             // sprite is set; the missing sprite 9999 must then bring the shape back to 0.
             Rh_Set(EditorRun::Editor(), g_var_mag_shape, RValue(-1));
             Lens(kxl_Script_magnify_set_sprite, {RValue(9999), RValue(0)});
         },
         &g_var_mag_shape, 0},
    };
    // No case expects -99, so one that never ran fails its comparison.
    std::vector<double> got(cases.size(), -99);
    double refusedResult = -1, missingLens = -1;
    Timeline t;
    // The steps capture locals by reference and only run inside RunEditor, so those locals must
    // outlive that call.
    t.Wait(4).Do([&] {
        for (size_t k = 0; k < cases.size(); ++k) {
            cases[k].act();
            // Read at once, since the next case overwrites the same instance.
            got[k] = LensVar(*cases[k].variable);
        }
        SetUpLens(1, 0.1, 10);
        refusedResult = Rh_True(Lens(kxl_Script_magnify_set_width, {RValue(0.7)})) ? 1 : 0;
        // 987654 stands for an instance that does not exist; the getter's answer has to equal 0.
        missingLens = Rh_Equals(Lens(kxl_Script_magnify_get_width, {RValue(987654)}), 0) ? 0 : 1;
    });
    RunEditor(t.frame + 1, t);
    // The tolerance is needed because products such as 1.1 * 1.1 are not exact in floating point.
    for (size_t k = 0; k < cases.size(); ++k) EXPECT_NEAR(got[k], cases[k].expected, 1e-9) << cases[k].what;
    EXPECT_EQ(refusedResult, 1) << "a refused width still answers true";
    EXPECT_EQ(missingLens, 0) << "a lens that does not exist reads as false";
}

// The columns of a row that are not white: each run as (start, width).
std::vector<std::pair<int, int>> Runs(const std::vector<uint8_t>& frame, int y, int x1, int x2) {
    std::vector<std::pair<int, int>> runs;
    for (int x = x1; x <= x2; ++x) {
        if (EditorRun::Pixel(frame, x, y) == 0xFFFFFFu) continue;
        // A run grows only while its end touches x: column 508 after {507, 1} gives {507, 2},
        // whereas column 514 opens a new run. Touching pixels of different colours join into one
        // run.
        if (!runs.empty() && runs.back().first + runs.back().second == x)
            ++runs.back().second;
        else
            runs.push_back({x, 1});
    }
    return runs;
}

void MiddlePress(int x, int y) {
    // The pointer is moved first so that it is already at the spot when the press arrives.
    text_box_test::TextBoxRun::Move(x, y);
    PushedEvents_MouseButton(g_hWnd, SDL_BUTTON_MIDDLE, true, x, y);
}
void MiddleRelease(int x, int y) { PushedEvents_MouseButton(g_hWnd, SDL_BUTTON_MIDDLE, false, x, y); }

// With the option on and the column guides drawn (1 pixel wide, 7 apart), a
// middle press shows the lens at twice the size under the mouse: the guides
// there are 2 wide and 14 apart. A second press hides it again.
TEST_F(EditorRun, AMiddlePressShowsTheLensOverTheColumnGuidesAtTwiceTheirSize) {
    // The options are written before RunEditor starts the program, so both are in place when it
    // runs.
    WriteSaveFile("opzioni.ini",
                  "[accessiblità_editor]\r\nlente_ingrandimento=\"1.000000\"\r\ncolonne=\"1.000000\"\r\n");
    std::vector<uint8_t> before, shown, hidden;
    int lenses = -1;
    Timeline t;
    t.Wait(6).Do([&] {
        // Counted before any press: the one lens already exists while it is hidden.
        lenses = int(Rh_Number(Builtin("instance_number", {RValue(73)})));
        // Moved before the first capture, so all three frames are taken with the pointer at the
        // same place.
        Move(700, 400);
    });
    t.Wait(2).Do([&] { before = EditorFrame(); });
    t.Do([] { MiddlePress(700, 400); }).Do([] { MiddleRelease(700, 400); }).Wait(3).Do([&] { shown = EditorFrame(); });
    t.Do([] { MiddlePress(700, 400); }).Do([] { MiddleRelease(700, 400); }).Wait(3).Do([&] { hidden = EditorFrame(); });
    const ProgramRunResult result = RunEditor(t.frame + 1, t);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(lenses, 1);
    // An empty frame has no pixels for Runs to read, so the test must stop here.
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(shown.empty());
    ASSERT_FALSE(hidden.empty());
    // Row 400, well inside the 900 x 200 lens centred on (700, 400).
    for (const auto* frame : {&before, &hidden}) {
        const auto runs = Runs(*frame, 400, 500, 900);
        // The 401 columns hold about 57 guides at 7 apart. The lower bound keeps the loop from
        // passing on an empty or nearly empty row.
        ASSERT_GT(runs.size(), 40u);
        for (size_t k = 1; k < runs.size(); ++k) {
            EXPECT_EQ(runs[k].second, 1) << "at " << runs[k].first;
            EXPECT_EQ(runs[k].first - runs[k - 1].first, 7) << "at " << runs[k].first;
        }
    }
    const auto runs = Runs(shown, 400, 500, 900);
    // At 14 apart about 28 guides fit in the same stretch, which lies wholly inside the lens
    // (columns 250 to 1150).
    ASSERT_GT(runs.size(), 20u);
    // The last run is left out because column 900 may cut a 2 pixel guide in half; the first
    // serves only as the start from which the second is measured.
    for (size_t k = 1; k + 1 < runs.size(); ++k) {
        EXPECT_EQ(runs[k].second, 2) << "at " << runs[k].first;
        EXPECT_EQ(runs[k].first - runs[k - 1].first, 14) << "at " << runs[k].first;
    }
}

}  // namespace
}  // namespace editor_test
