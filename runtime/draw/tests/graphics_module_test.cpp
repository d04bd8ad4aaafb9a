// The graphics module's registration: British and American spellings are
// one body, and the module's own names are registered once each.
#include <set>

#include "platform/window.h"
#include "runtime/draw/tests/draw_test_support.h"
#include "runtime/window/game_window.h"
#include "runtime/window/runner_block.h"
#include "runtime/window/window_services.h"

namespace {

using GraphicsModuleTest = DrawTest;

TEST_F(GraphicsModuleTest, EachSpellingOfAColourNameIsTheSameBuiltin) {
    // Counted so that the test cannot pass by finding no such name at all.
    int pairs = 0;
    std::set<std::string> names;
    for (int32_t i = 0; i < DrawBuiltins_Count(); ++i) {
        std::string name = DrawBuiltins_Name(i);
        EXPECT_TRUE(names.insert(name).second) << "registered twice: " << name;
        size_t at = name.find("colour");
        if (at == std::string::npos) continue;
        std::string american = name;
        // For example, draw_set_colour becomes draw_set_color, which must be found in the function
        // table too.
        american.replace(at, 6, "color");
        int a = Code_Function_FindBuiltin(name.c_str()), b = Code_Function_FindBuiltin(american.c_str());
        ASSERT_GE(a, 0) << name;
        ASSERT_GE(b, 0) << american;
        // Equal routine pointers show that both names run one body, so the two spellings cannot
        // drift apart.
        EXPECT_EQ(Code_Function_Entry(a)->m_routine, Code_Function_Entry(b)->m_routine) << name;
        ++pairs;
    }
    EXPECT_GT(pairs, 0);
}

TEST_F(GraphicsModuleTest, StateBuiltinsReportWhatWasSet) {
    Call("draw_set_alpha", {RValue(0.5)});
    Call("draw_set_colour", {RValue(double(0x123456))});
    // The state's word is 0x7F123456 at this point, with the alpha of 0.5 in its top byte.
    EXPECT_EQ(double(Call("draw_get_colour")), double(0x123456)) << "the alpha byte is hidden";
    EXPECT_NEAR(double(Call("draw_get_alpha")), 127.0 / 255.0, 1e-6);
    // Red is not cut to a byte: 256 spills into the lowest bit of green.
    EXPECT_EQ(double(Call("make_colour_rgb", Args({256, 0, 0}))), 256);
    EXPECT_EQ(double(Call("make_colour_rgb", Args({255, 255, 255}))), 16777215);
    // Halfway between 0 and 255 is 127.5, which comes out as 128, unlike the alpha byte, which is
    // cut to 127.
    EXPECT_EQ(double(Call("merge_colour", Args({0, 255, 0.5}))), 128);
    // The level is held between 0 and 1: 2 reads back as 1, and -1 as 0.
    Call("draw_set_swf_aa_level", Args({2}));
    EXPECT_EQ(double(Call("draw_get_swf_aa_level")), 1);
    Call("draw_set_swf_aa_level", Args({-1}));
    EXPECT_EQ(double(Call("draw_get_swf_aa_level")), 0);
    // The setter returns -1 even though it takes effect, as the getter shows.
    EXPECT_EQ(double(Call("draw_enable_skeleton_blendmodes", Args({1}))), -1);
    EXPECT_EQ(double(Call("draw_get_enable_skeleton_blendmodes")), 1);
    Call("draw_enable_skeleton_blendmodes", Args({0}));
    EXPECT_EQ(Call("window_set_visible", Args({0})).Kind(), uint32_t(VALUE_UNDEFINED)) << "does nothing, returns nothing";
    Call("display_set_timing_method", Args({0}));
    Call("display_set_timing_method", Args({2}));  // ignored
    EXPECT_EQ(double(Call("display_get_timing_method")), 0);
    Call("display_set_timing_method", Args({1}));
    EXPECT_EQ(double(Call("display_get_timing_method")), 1);
    g_WindowSizeCountdown = 10;
    Call("display_reset", Args({0, 1}));
    EXPECT_EQ(g_WindowSizeCountdown, 1) << "the next frame resets the display";
    // The countdown is global, so it is cleared to leave no display reset pending for later tests.
    g_WindowSizeCountdown = 0;
    Call("window_set_colour", Args({double(0x00FF8040)}));
    EXPECT_EQ(double(Call("window_get_colour")), double(0xFF8040));
}

// The cursor in desktop coordinates: moved only while the game's window has
// the focus, and read back where it was put (over the window here, since a
// headless run has no desktop pointer of its own).
TEST_F(GraphicsModuleTest, TheDisplayMouseIsMovedOnlyWithTheFocusAndReadBack) {
    // The window handle is global too: it is pointed at the fixture's window for this test and put
    // back at the end.
    uint64_t savedWindow = g_hWnd;
    g_hWnd = window;
    int32_t ox = 0, oy = 0;
    ASSERT_TRUE(PlatWindow_GetClientOrigin(window, ox, oy));
    g_pRunnerBlock->hasFocus = true;
    // The client area's desktop origin is added, so the cursor lands at (10, 7) inside the window
    // wherever the window stands.
    Call("display_mouse_set", Args({ox + 10.0, oy + 7.0}));
    EXPECT_EQ(double(Call("display_mouse_get_x")), ox + 10);
    EXPECT_EQ(double(Call("display_mouse_get_y")), oy + 7);
    // Without the focus the second move is ignored, and both coordinates still read as the first
    // move left them.
    g_pRunnerBlock->hasFocus = false;
    Call("display_mouse_set", Args({ox + 30.0, oy + 20.0}));
    EXPECT_EQ(double(Call("display_mouse_get_x")), ox + 10);
    EXPECT_EQ(double(Call("display_mouse_get_y")), oy + 7);
    g_hWnd = savedWindow;
}

}  // namespace
