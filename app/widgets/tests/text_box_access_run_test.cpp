// Making a text box and working it from outside: its state after creation,
// the text and transformation handed over to its next step, and the focus.
#include "app/compiled_code.h"
#include "app/widgets/tests/text_box_run_support.h"

namespace text_box_test {
namespace {

// Three boxes are read in the frame that makes them, before a step can change them; only the
// pending text of the first is looked at again later.
TEST_F(TextBoxRun, ABoxIsBornWithItsSettingsAndDefaults) {
    RValue single, multi, plain;
    struct Seen {
        double height, lineSeparation, charHeight, enabled, cursor, originX, originY, undoLists, shaders;
        bool pendingIsText, pendingAfterStep, hasLineList, fontCurrent, hasSelectionSurface;
        std::string clipboardLocal;
    } s{}, m{}, p{};
    // Copies a box's state into plain values, so the checks can run after Play. The optional parts
    // are judged by kind: a variable that is undefined means the box has no such list or surface.
    auto look = [](const RValue& w, Seen& v) {
        v.height = Var(w, g_var_height);
        v.lineSeparation = Var(w, g_var_line_separation);
        v.charHeight = Var(w, g_var_char_height);
        v.enabled = Var(w, g_var_enabled);
        v.cursor = Var(w, g_var_cursor_position);
        v.originX = Var(w, g_var_origin_x);
        v.originY = Var(w, g_var_origin_y);
        v.shaders = Var(w, g_var_shaders);
        v.pendingIsText = Rh_Get(Of(w), g_var_text_change_from_outside).Kind() == VALUE_STRING;
        v.hasLineList = Rh_Get(Of(w), g_var__new_line_list).Kind() != VALUE_UNDEFINED;
        v.hasSelectionSurface = Rh_Get(Of(w), g_var_sf_selection).Kind() != VALUE_UNDEFINED;
    };
    Play(4, {{0, [&] {
                  // Planted so that an empty clipboard afterwards can only come from the creation.
                  Rh_SetGlobal(g_var_clipboard_local, Rh_Text("stale"));
                  single = CallScript(kxl_Script_input_text_create_singleline_ext,
                                      {RValue(110), RValue(104), RValue(101), RValue(kFont), RValue(kBlack), RValue(1),
                                       RValue(50), RValue(1), RValue(2), RValue(1), RValue(0)});
                  // Font and clipboard are read before the other two boxes are made, so that their
                  // creation has no part in the answer.
                  s.fontCurrent = Rh_Number(Rh_Call(nullptr, nullptr, g_fn_draw_get_font)) == kFont;
                  s.clipboardLocal = Rh_String(Rh_GetGlobal(g_var_clipboard_local));
                  multi = CallScript(kxl_Script_input_text_create_multiline,
                                     {RValue(110), RValue(204), RValue(120), RValue(-1), RValue(kFont), RValue(-1)});
                  // Drawn by neither draw event: a box of height -1 has no surface to draw into.
                  SetVar(multi, g_var_draw_end, 2);
                  plain = CallScript(kxl_Script_input_text_create_multiline_ext,
                                     {RValue(110), RValue(304), RValue(120), RValue(101), RValue(kFont), RValue(kBlack),
                                      RValue(1), RValue(-1), RValue(-1), RValue(-1), RValue(-1), RValue(2), RValue(1),
                                      RValue(0), RValue(0)});
                  look(single, s);
                  look(multi, m);
                  look(plain, p);
              }},
             {2, [&] {
                  // By this frame the box has had a step, which takes the waiting text and leaves
                  // a value that is no string.
                  s.pendingAfterStep = Rh_Get(Of(single), g_var_text_change_from_outside).Kind() == VALUE_STRING;
              }}});
    EXPECT_EQ(s.clipboardLocal, "") << "creation empties the stand-in clipboard";
    EXPECT_TRUE(s.fontCurrent) << "the box's font stays current";
    EXPECT_GT(s.charHeight, 0);
    EXPECT_EQ(s.height, s.charHeight) << "a one-line box of height -1 is one line high";
    EXPECT_EQ(m.height, -1) << "a multi-line box keeps -1";
    EXPECT_EQ(s.lineSeparation, s.charHeight);
    EXPECT_EQ(m.lineSeparation, m.charHeight);
    EXPECT_EQ(s.enabled, 0);
    // Cursor positions count from 1, so 1 stands in front of the first character.
    EXPECT_EQ(s.cursor, 1);
    EXPECT_TRUE(s.pendingIsText) << "the empty text waits for the first step";
    EXPECT_FALSE(s.pendingAfterStep);
    EXPECT_EQ(s.originX, 50) << "101 >> 1";
    EXPECT_EQ(s.originY, s.charHeight);
    // This box has its origin at the full width, 120, and at half its height, 101 >> 1 = 50.
    EXPECT_EQ(p.originX, 120);
    EXPECT_EQ(p.originY, 50);
    EXPECT_FALSE(s.hasLineList);
    EXPECT_TRUE(m.hasLineList);
    EXPECT_TRUE(s.hasSelectionSurface);
    EXPECT_FALSE(p.hasSelectionSurface) << "no selection, no selection surface";
    EXPECT_EQ(s.shaders, 1);
}

// A text set from outside arrives at the box's next step: the last one set
// wins, the cursor goes to its end unless `cursor_special` keeps it, and the
// selection goes.
TEST_F(TextBoxRun, TextSetFromOutsideArrivesAtTheNextStep) {
    RValue w;
    std::string beforeStep, afterTwo, pending;
    // The values expected for the last two are 0, so starting at -1 makes the test fail if the
    // callback that fills them never runs.
    double cursorAtEnd = 0, cursorKept = 0, specialAfter = -1, selectionAfter = -1;
    Timeline t;
    t.Do([&] {
         w = SingleLine();
         Enable(w);
     }, 2)
        .Do([&] {
            // Both texts are set in one callback with no step between them, so the second replaces
            // the first while it still waits. The "\r\n" shows that only the carriage return is
            // removed.
            SetText(w, "uno");
            SetText(w, "due\r\n");
            // Still the old empty text: setting a text only leaves it in
            // `text_change_from_outside` for the step to take.
            beforeStep = TextOf(w);
            pending = Rh_String(Rh_Get(Of(w), g_var_text_change_from_outside));
        })
        .Do([&] {
            afterTwo = TextOf(w);
            cursorAtEnd = Var(w, g_var_cursor_position);
        })
        .Tap(SDL_SCANCODE_A, true)
        .Do([&] {
            // The tap before this makes a selection for the new text to clear. With
            // `cursor_special` set, the cursor has to stay at 2 and not go to 4, the end of "tre".
            SetVar(w, g_var_cursor_special, 1);
            SetVar(w, g_var_cursor_position, 2);
            SetText(w, "tre");
        })
        .Do([&] {
            cursorKept = Var(w, g_var_cursor_position);
            specialAfter = Var(w, g_var_cursor_special);
            selectionAfter = Var(w, g_var_selection_start);
        });
    // The timeline only records its callbacks, and they run in here. Frames count from 0, so one
    // more than the last frame is needed to reach the last callback; the locals they capture must
    // live until then.
    Play(t.frame + 1, t.at);
    EXPECT_EQ(beforeStep, "");
    EXPECT_EQ(pending, "due\n") << "carriage returns removed";
    EXPECT_EQ(afterTwo, "due\n");
    // "due\n" has four characters, and the end is the position behind the last, 5.
    EXPECT_EQ(cursorAtEnd, 5);
    EXPECT_EQ(cursorKept, 2);
    // The step uses the flag up, so it holds for one text only; a later one sends the cursor to
    // its end unless the flag is set again.
    EXPECT_EQ(specialAfter, 0);
    EXPECT_EQ(selectionAfter, 0);
}

// Enabling an enabled box changes nothing and runs no step; enabling another
// leaves one enabled box and no selection anywhere.
TEST_F(TextBoxRun, OneBoxHasTheKeyboard) {
    RValue a, b;
    // The two step values start out different, so the comparison below fails if the callback never
    // runs.
    double stepsBefore = -1, stepsAfter = -2, selectionKept = 0, enabledBoxes = 0, selectionsLeft = -1;
    std::string typedKept;
    Timeline t;
    t.Do([&] {
         a = SingleLine();
         b = SingleLine(110, 304);
         SetText(a, "foo");
         Enable(a);
     }, 2)
        .Tap(SDL_SCANCODE_A, true)
        .Do([&] {
            // Stands for typed input not yet taken; enabling the box a second time must not throw
            // it away.
            Rh_SetBuiltin(Of(a), g_var_keyboard_string, Rh_Text("zz"));
            // Read right before and after the call in one callback, so no frame passes and a
            // change could only come from Enable itself.
            stepsBefore = Var(a, g_var_enabled_step);
            Enable(a);
            stepsAfter = Var(a, g_var_enabled_step);
            typedKept = Rh_String(Rh_GetBuiltin(Of(a), g_var_keyboard_string));
            selectionKept = Var(a, g_var_selection_start);
            // Emptied before the other box is enabled, so that "zz" is not left over as typing for
            // it.
            Rh_SetBuiltin(Of(a), g_var_keyboard_string, Rh_Text(""));
            Enable(b);
            // Read at once, without waiting for a step: the change of the enabled box and the
            // clearing of the selections have to be done when Enable returns.
            enabledBoxes = Var(a, g_var_enabled) + Var(b, g_var_enabled);
            selectionsLeft = Var(a, g_var_selection_start) + Var(b, g_var_selection_start);
        });
    Play(t.frame + 1, t.at);
    EXPECT_EQ(stepsAfter, stepsBefore) << "no extra step";
    EXPECT_EQ(typedKept, "zz");
    // Select-all starts the selection at 1, and 0 stands for no selection.
    EXPECT_EQ(selectionKept, 1);
    EXPECT_EQ(enabledBoxes, 1);
    EXPECT_EQ(selectionsLeft, 0);
}

TEST_F(TextBoxRun, SettingsSplitColoursAndBuildTheMatrices) {
    RValue w;
    std::vector<double> background, global;
    double xscale = 0, yscale = 0;
    Play(2, {{0, [&] {
                  w = SingleLine();
                  CallScript(kxl_Script_input_text_set_misc,
                             {w, RValue(1), RValue(0), RValue(0), RValue(20), RValue(65535), RValue(1), RValue(0),
                              RValue(1), RValue(1)});
                  // 65535 is 0x00FFFF in the blue, green, red order: red and green 255, blue 0.
                  // The box keeps each channel as a fraction of 255, hence 1, 1, 0.
                  background = {Var(w, g_var_selection_red_background), Var(w, g_var_selection_green_background),
                                Var(w, g_var_selection_blue_background)};
                  CallScript(kxl_Script_input_text_set_transformation,
                             {w, RValue(10), RValue(20), RValue(2), RValue(3), RValue(0)});
                  xscale = Rh_Number(Rh_GetBuiltin(Of(w), g_var_image_xscale));
                  yscale = Rh_Number(Rh_GetBuiltin(Of(w), g_var_image_yscale));
                  // The sixteen entries are copied out by index here, as the checks compare plain
                  // numbers after Play.
                  const RValue m = Rh_Get(Of(w), g_var_matrix_global);
                  for (int k = 0; k < 16; ++k)
                      global.push_back(Rh_Number(Rh_Call(nullptr, nullptr, g_fn_array_get, {m, RValue(k)})));
              }}});
    EXPECT_EQ(background, (std::vector<double>{1, 1, 0}));
    EXPECT_EQ(xscale, 2);
    EXPECT_EQ(yscale, 3);
    // Entries 0 and 5 are the scales 2 and 3, entries 12 and 13 the position 10, 20; the rest is
    // the identity matrix.
    EXPECT_EQ(global, (std::vector<double>{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1}));
}

// The start-up leaves the dyslexia-friendly option off; while it is on, the
// draw event lifts a box's text by a pixel (`v_align_offset` -1), and a
// draw-end box keeps its own.
TEST_F(TextBoxRun, TheDyslexiaOptionStartsOffAndLiftsTheDrawEventsBoxes) {
    RValue drawn, drawnLast;
    RValue atStart;
    // Both start at the opposite of what is expected, so a callback that never runs cannot pass.
    double lifted = 0, kept = -1;
    Play(4, {{0, [&] {
                  atStart = Rh_GetGlobal(g_var_dislessia);
                  drawn = SingleLine();
                  drawnLast = SingleLine(110, 304);
                  // Moves this box to the draw-end event, which makes it the one the option must
                  // leave alone.
                  SetVar(drawnLast, g_var_draw_end, 1);
              }},
             {1, [&] { Rh_SetGlobal(g_var_dislessia, RValue(1)); }},
             {3, [&] {
                  // The option was switched on two frames earlier, so a draw event with it on has
                  // passed by now.
                  lifted = Var(drawn, g_var_v_align_offset);
                  kept = Var(drawnLast, g_var_v_align_offset);
                  // The option is a global and outlives the boxes, so it is switched off again.
                  Rh_SetGlobal(g_var_dislessia, RValue(0));
              }}});
    // The kind is checked as well as the value, so a global that was never set does not pass for
    // an option that is off.
    EXPECT_EQ(atStart.Kind(), VALUE_NUMBER);
    EXPECT_EQ(Rh_Number(atStart), 0);
    EXPECT_EQ(lifted, -1);
    EXPECT_EQ(kept, 0);
}

}  // namespace
}  // namespace text_box_test
