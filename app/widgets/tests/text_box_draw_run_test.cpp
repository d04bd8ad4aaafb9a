// What a text box shows: black text and the cursor after it, the selection
// in light blue behind white text through the selection shader (or tinted,
// with the text as it is), the draw-end boxes over the draw pass, a lost
// surface drawn again, and every list and surface given back.
#include "app/compiled_code.h"
#include "app/widgets/tests/text_box_run_support.h"
#include "runtime/gfx/shader.h"

namespace text_box_test {
namespace {

constexpr uint32_t kBlue = 0xFD9732;  // red 50, green 151, blue 253

double Width(const char* text) {
    Rh_Call(nullptr, nullptr, g_fn_draw_set_font, {RValue(kFont)});
    return Rh_Number(Rh_Call(nullptr, nullptr, g_fn_string_width, {Rh_Text(text)}));
}

// The cursor stands after the last letter: a black column one line high,
// with nothing black right of it.
TEST_F(TextBoxRun, TheCursorFollowsTheLastLetter) {
    RValue w;
    std::vector<uint8_t> frame;
    double after = 0, charHeight = 0;
    Timeline t;
    t.Do([&] {
         w = SingleLine();
         Enable(w);
     })
        .Type("ciao")
        .Do([&] {
            after = 110 + Width("ciao");
            charHeight = Var(w, g_var_char_height);
        }, 2)
        .Do([&] { frame = Frame(); });
    Play(t.frame + 1, t.at);
    ASSERT_FALSE(frame.empty());
    const int x = int(after);
    int tallest = 0;
    for (int c = x - 1; c <= x + 1; ++c) tallest = std::max(tallest, Count(frame, c, 104, c, 104 + int(charHeight), 0x000000, 90));
    EXPECT_GE(tallest, int(charHeight) - 2) << "a column as high as the line";
    EXPECT_EQ(Count(frame, x + 3, 100, x + 60, 104 + int(charHeight) + 4, 0x000000, 120), 0) << "nothing after it";
    EXPECT_GT(Count(frame, 110, 104, x - 3, 104 + int(charHeight), 0x000000, 60), 20) << "black letters before it";
}

// A selection shows light blue behind white text through shader 0; with
// `shaders` false the selection is tinted and the text keeps its black. No
// cursor shows while there is a selection. The shader is compiled when the
// first selection is drawn through it, not with the boxes.
TEST_F(TextBoxRun, ASelectionShowsThroughTheShaderOrTinted) {
    RValue shaded, tinted;
    std::vector<uint8_t> frame;
    double width = 0, charHeight = 0;
    int32_t shadersBefore = -1, shadersAfter = -1;
    Timeline t;
    t.Do([&] {
         shaded = SingleLine(110, 104);
         tinted = SingleLine(110, 304);
         Misc(tinted, 20, 0, false);
         SetText(shaded, "MMMM");
         SetText(tinted, "MMMM");
         Enable(tinted);
         shadersBefore = NativeShader_Count();
     }, 2)
        .Tap(SDL_SCANCODE_A, true)
        .Do([&] { Enable(shaded); })
        .Tap(SDL_SCANCODE_A, true)
        .Do([&] {
            width = Width("MMMM");
            charHeight = Var(shaded, g_var_char_height);
            // Enabling the shaded box dropped the other's selection: set it again.
            SetVar(tinted, g_var_selection_start, 1);
            SetVar(tinted, g_var_update_surfaces, 1);
        }, 2)
        .Do([&] {
            frame = Frame();
            shadersAfter = NativeShader_Count();
        });
    Play(t.frame + 1, t.at);
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(shadersBefore, 0) << "the boxes compiled the selection shader";
    EXPECT_EQ(shadersAfter, 1);
    const int right = 110 + int(width), bottom = int(charHeight);
    const int area = int(width) * bottom;
    const int shadedBlue = Count(frame, 110, 104, right - 1, 104 + bottom - 1, kBlue, 20);
    const int shadedWhite = Count(frame, 110, 104, right - 1, 104 + bottom - 1, 0xFFFFFF, 20);
    EXPECT_GT(shadedBlue, area / 3) << "light blue behind the text";
    EXPECT_GT(shadedWhite, area / 20) << "white letters";
    EXPECT_EQ(Count(frame, 100, 95, right + 20, 104 + bottom + 5, 0x000000, 90), 0) << "no black text, no cursor";
    const int tintedBlue = Count(frame, 110, 304, right - 1, 304 + bottom - 1, kBlue, 20);
    EXPECT_GT(tintedBlue, area / 3) << "tinted light blue";
    EXPECT_GT(Count(frame, 110, 304, right - 1, 304 + bottom - 1, 0x000000, 60), area / 20) << "black letters";
    EXPECT_EQ(Count(frame, 110, 304, right - 1, 304 + bottom - 1, 0xFFFFFF, 20), 0) << "no white letters";
}

// The program's loop draws a red disc over the boxes, at depth 0. A box
// below it (depth 100) is covered in the draw pass; a draw-end box is drawn
// last and sets its depth to -9999.
TEST_F(TextBoxRun, ADrawEndBoxIsDrawnOverTheDrawPass) {
    RValue covered, onTop;
    std::vector<uint8_t> frame;
    double depth = 0;
    std::map<int, std::function<void()>> at{
        {0, [&] {
             covered = SingleLine(110, 104);
             onTop = SingleLine(110, 154);
             SetText(covered, "MMMM");
             SetText(onTop, "MMMM");
             Rh_SetBuiltin(Of(covered), g_var_depth, RValue(100));
             Rh_SetBuiltin(Of(onTop), g_var_depth, RValue(100));
             SetVar(onTop, g_var_draw_end, 1);
         }},
        {4, [&] {
             frame = Frame();
             depth = Rh_Number(Rh_GetBuiltin(Of(onTop), g_var_depth));
         }}};
    Run("INIZIA\nCICLO CONTINUO\ndisegna cerchio --> (X: 140) (Y: 140) (RAGGIO: 80) (COLORE: rosso)\n", 5,
        [&](int f) {
            if (auto it = at.find(f); it != at.end()) it->second();
        });
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(Count(frame, 110, 104, 160, 120, 0x000000, 90), 0) << "the covered box's text is under the disc";
    EXPECT_GT(Count(frame, 110, 154, 160, 170, 0x000000, 90), 20) << "the draw-end box's text is over it";
    EXPECT_GT(Count(frame, 110, 104, 160, 120, 0x0000FF, 40), 100) << "the disc is there";
    EXPECT_EQ(depth, -9999);
}

// A surface freed from outside is made again and redrawn in the next frame.
TEST_F(TextBoxRun, ALostSurfaceIsMadeAgainAndRedrawn) {
    RValue w;
    std::vector<uint8_t> before, after;
    bool existedAfter = false;
    Timeline t;
    t.Do([&] {
         w = SingleLine();
         SetText(w, "MMMM");
     }, 3)
        .Do([&] {
            before = Frame();
            Rh_Call(nullptr, nullptr, g_fn_surface_free, {Rh_Get(Of(w), g_var_sf_main)});
        }, 3)
        .Do([&] {
            after = Frame();
            existedAfter = Rh_True(Rh_Call(nullptr, nullptr, g_fn_surface_exists, {Rh_Get(Of(w), g_var_sf_main)}));
        });
    Play(t.frame + 1, t.at);
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    const int letters = Count(before, 110, 104, 170, 125, 0x000000, 60);
    EXPECT_GT(letters, 20);
    EXPECT_EQ(Count(after, 110, 104, 170, 125, 0x000000, 60), letters);
    EXPECT_TRUE(existedAfter);
}

// A thousand boxes made, drawn with a selection and destroyed give back all
// their lists and surfaces: none of theirs exists any more, and the next list
// made takes the same handle as the one made before them.
TEST_F(TextBoxRun, DestroyedBoxesGiveBackTheirListsAndSurfaces) {
    constexpr int kRounds = 10, kPerRound = 100;
    double listBefore = -1, listAfter = -2;
    std::vector<RValue> boxes;
    std::vector<double> lists, surfaces;
    int stillThere = 0, drawnWithSelection = 0;
    std::map<int, std::function<void()>> at;
    at[1] = [&] {
        RValue l = Rh_Call(nullptr, nullptr, g_fn_ds_list_create);
        listBefore = Rh_Number(l);
        Rh_Call(nullptr, nullptr, g_fn_ds_list_destroy, {l});
    };
    for (int r = 0; r < kRounds; ++r) {
        const int f = 2 + 3 * r;
        at[f] = [&] {
            boxes.clear();
            for (int k = 0; k < kPerRound; ++k) {
                RValue w = k % 2 ? SingleLine(110, 104 + k) : MultiLine(-1, 110, 104 + k);
                SetText(w, "ab");
                boxes.push_back(w);
            }
        };
        at[f + 1] = [&] {
            for (const RValue& w : boxes) {
                // Select all: drawn with a selection in the next frame.
                CInstance* i = Of(w);
                Rh_Set(i, g_var_selection_start, RValue(1));
                Rh_Set(i, g_var_selection_start_ordered, RValue(1));
                Rh_Set(i, g_var_selection_end_ordered, RValue(3));
                Rh_Set(i, g_var_update_surfaces, RValue(true));
            }
        };
        at[f + 2] = [&] {
            for (const RValue& w : boxes) {
                CInstance* i = Of(w);
                if (Rh_True(Rh_Call(nullptr, nullptr, g_fn_surface_exists, {Rh_Get(i, g_var_sf_selection)}))) ++drawnWithSelection;
                for (const NameIdRecord* v : {&g_var_undo_redo_text_list, &g_var_undo_redo_cursor_position_list})
                    lists.push_back(Rh_Real(i, *v));
                if (Var(w, g_var_multiline) != 0) lists.push_back(Rh_Real(i, g_var__new_line_list));
                surfaces.push_back(Rh_Real(i, g_var_sf_main));
                surfaces.push_back(Rh_Real(i, g_var_sf_selection));
                Rh_Call(i, i, g_fn_instance_destroy);
            }
        };
    }
    at[2 + 3 * kRounds] = [&] {
        for (double l : lists)
            if (Rh_True(Rh_Call(nullptr, nullptr, g_fn_ds_exists, {RValue(l), RValue(2)}))) ++stillThere;
        for (double s : surfaces)
            if (Rh_True(Rh_Call(nullptr, nullptr, g_fn_surface_exists, {RValue(s)}))) ++stillThere;
        RValue l = Rh_Call(nullptr, nullptr, g_fn_ds_list_create);
        listAfter = Rh_Number(l);
        Rh_Call(nullptr, nullptr, g_fn_ds_list_destroy, {l});
    };
    Play(3 + 3 * kRounds, at);
    EXPECT_EQ(drawnWithSelection, kRounds * kPerRound);
    EXPECT_EQ(lists.size(), size_t(kRounds * (kPerRound * 2 + kPerRound / 2)));
    EXPECT_EQ(stillThere, 0);
    EXPECT_EQ(listAfter, listBefore);
}

}  // namespace
}  // namespace text_box_test
