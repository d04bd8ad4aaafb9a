// The mouse on a text box: a click places the cursor, a drag selects, a
// double click within `double_click_time` (on the runtime's clock) selects a
// word, and a turned box maps the window's mouse back into its own frame.
#include "app/compiled_code.h"
#include "app/widgets/tests/text_box_run_support.h"

namespace text_box_test {
namespace {

constexpr int kBoxX = 110, kBoxY = 104;

double Width(const char* text) {
    Rh_Call(nullptr, nullptr, g_fn_draw_set_font, {RValue(kFont)});
    return Rh_Number(Rh_Call(nullptr, nullptr, g_fn_string_width, {Rh_Text(text)}));
}

struct Seen {
    double cursor = 0, selectionStart = 0, start = 0, end = 0;
};
Seen Look(const RValue& w) {
    return {TextBoxRun::Var(w, g_var_cursor_position), TextBoxRun::Var(w, g_var_selection_start),
            TextBoxRun::Var(w, g_var_selection_start_ordered), TextBoxRun::Var(w, g_var_selection_end_ordered)};
}

TEST_F(TextBoxRun, ClicksDragsAndDoubleClicksPlaceTheCursorAndSelect) {
    RValue w;
    Seen clicked, dragged, doubled, slowDouble, clickedAway;
    int afterFoo = 0, inBar = 0;
    Timeline t;
    t.Do([&] {
         w = SingleLine();
         Enable(w);
         SetText(w, "foo bar");
         afterFoo = kBoxX + int(Width("foo")) + 1;
         inBar = kBoxX + int(Width("foo ba"));
     }, 2)
        // A click just right of "foo" puts the cursor after it.
        .Do([&] {
            Move(afterFoo, kBoxY + 8);
            Press(afterFoo, kBoxY + 8);
        })
        .Do([&] { Release(afterFoo, kBoxY + 8); })
        .Do([&] { clicked = Look(w); }, 2)
        // Pressed at the start and dragged to after "foo": "foo" is selected.
        .Do([&] {
            Move(kBoxX + 1, kBoxY + 8);
            Press(kBoxX + 1, kBoxY + 8);
        })
        .Do([&] { Move(afterFoo, kBoxY + 8); })
        .Do([&] { Release(afterFoo, kBoxY + 8); })
        .Do([&] { dragged = Look(w); }, 2)
        // A click elsewhere drops it; a second click at the same place soon
        // after selects the word under it.
        .Do([&] {
            Move(inBar, kBoxY + 8);
            Press(inBar, kBoxY + 8);
        })
        .Do([&] { Release(inBar, kBoxY + 8); })
        .Do([&] { clickedAway = Look(w); })
        .Do([&] { Press(inBar, kBoxY + 8); })
        .Do([&] { Release(inBar, kBoxY + 8); })
        .Do([&] { doubled = Look(w); }, 2)
        // Two clicks 16 frames (533 ms) apart are two clicks.
        .Do([&] { Press(afterFoo, kBoxY + 8); })
        .Do([&] { Release(afterFoo, kBoxY + 8); }, 16)
        .Do([&] { Press(afterFoo, kBoxY + 8); })
        .Do([&] { Release(afterFoo, kBoxY + 8); })
        .Do([&] { slowDouble = Look(w); });
    Play(t.frame + 1, t.at);
    EXPECT_EQ(clicked.cursor, 4);
    EXPECT_EQ(clicked.selectionStart, 0);
    EXPECT_EQ(dragged.cursor, 4);
    EXPECT_EQ(dragged.start, 1);
    EXPECT_EQ(dragged.end, 4);
    EXPECT_NE(dragged.selectionStart, 0);
    EXPECT_EQ(clickedAway.selectionStart, 0) << "a fresh click removes the selection";
    EXPECT_EQ(doubled.start, 5);
    EXPECT_EQ(doubled.end, 8);
    EXPECT_EQ(doubled.cursor, 8) << "the cursor at the word's end";
    EXPECT_EQ(slowDouble.selectionStart, 0) << "too slow for a double click";
    EXPECT_EQ(slowDouble.cursor, 4);
}

// Above the first line is the first line, below the last the last.
TEST_F(TextBoxRun, AClickOutsideTheLinesLandsOnTheNearestLine) {
    RValue w;
    Seen above, below;
    Timeline t;
    t.Do([&] {
         w = MultiLine();
         Enable(w);
         SetText(w, "aa\nbb\ncc");
     }, 2)
        .Do([&] {
            Move(kBoxX + 1, kBoxY - 40);
            Press(kBoxX + 1, kBoxY - 40);
        })
        .Do([&] { Release(kBoxX + 1, kBoxY - 40); })
        .Do([&] { above = Look(w); })
        .Do([&] {
            Move(kBoxX + 1, kBoxY + 300);
            Press(kBoxX + 1, kBoxY + 300);
        })
        .Do([&] { Release(kBoxX + 1, kBoxY + 300); })
        .Do([&] { below = Look(w); });
    Play(t.frame + 1, t.at);
    EXPECT_EQ(above.cursor, 1);
    EXPECT_EQ(below.cursor, 7);
}

// Turned by 90 degrees, a click 10 pixels right of the box's position is 10
// pixels down its own frame.
TEST_F(TextBoxRun, ATurnedBoxMapsTheMouseIntoItsOwnFrame) {
    RValue w;
    double mx = -1, my = -1;
    Timeline t;
    t.Do([&] {
         w = SingleLine();
         Enable(w);
         CallScript(kxl_Script_input_text_set_transformation,
                    {w, RValue(kBoxX), RValue(kBoxY), RValue(1), RValue(1), RValue(90)});
     }, 2)
        .Do([&] {
            Move(kBoxX + 10, kBoxY);
            Press(kBoxX + 10, kBoxY);
        })
        .Do([&] { Release(kBoxX + 10, kBoxY); })
        .Do([&] {
            mx = Var(w, g_var_m_x_previous);
            my = Var(w, g_var_m_y_previous);
        });
    Play(t.frame + 1, t.at);
    EXPECT_NEAR(mx, 0, 1e-5);
    EXPECT_NEAR(my, 10, 1e-5);
}

}  // namespace
}  // namespace text_box_test
