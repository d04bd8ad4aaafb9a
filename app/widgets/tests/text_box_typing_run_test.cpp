// Typing into a text box and the keyboard focus.
#include "app/widgets/tests/text_box_run_support.h"

namespace text_box_test {
namespace {

// Each reading comes two frames after its input, because what is pushed before frame f is seen
// only by the steps of frame f + 1.
TEST_F(TextBoxRun, TypedTextGoesToTheEnabledBoxOnly) {
    RValue first, second;
    std::string afterTyping, secondAfterTyping, secondAfterEnabling;
    double enabledCount = -1;
    std::vector<uint8_t> frame;
    Play(12, {{0, [&] {
                   first = SingleLine();
                   second = SingleLine(110, 304);
                   Enable(first);
               }},
              {2, [&] { Type("ciao"); }},
              {4, [&] {
                   afterTyping = TextOf(first);
                   secondAfterTyping = TextOf(second);
                   frame = Frame();
                   // Enabling this box disables the first and, with no left press in the frame,
                   // empties `keyboard_string`, so the "x" is pushed after it.
                   Enable(second);
                   Type("x");
               }},
              {6, [&] {
                   secondAfterEnabling = TextOf(second);
                   // The flags add up to 0 + 1 = 1 when the focus has moved; 2 would mean both
                   // boxes hold the keyboard.
                   enabledCount = Var(first, g_var_enabled) + Var(second, g_var_enabled);
               }}});
    EXPECT_EQ(afterTyping, "ciao");
    EXPECT_EQ(secondAfterTyping, "");
    EXPECT_EQ(secondAfterEnabling, "x");
    EXPECT_EQ(enabledCount, 1);
    ASSERT_FALSE(frame.empty());
    EXPECT_GT(Count(frame, 110, 104, 160, 125, 0x000000, 60), 20) << "black letters in the box";
}

}  // namespace
}  // namespace text_box_test
