// Lines, wrapping and the limits of a text box.
#include "app/compiled_code.h"
#include "app/widgets/tests/text_box_cases.h"

namespace text_box_test {
namespace {

// Copies the box's line list, so that it can be compared after the run. The list starts with 0,
// then holds the place of the last character of each line but the last, and closes with the text's
// length plus one. "ab\n" gives 0, 3, 4: the feed is character 3 and an empty second line follows.
// There is one entry more than there are lines.
std::vector<double> Entries(const RValue& w) {
    std::vector<double> entries;
    const RValue list = Rh_Get(Rh_InstanceOf(w), g_var__new_line_list);
    const int n = int(Rh_Number(Rh_Call(nullptr, nullptr, g_fn_ds_list_size, {list})));
    for (int k = 0; k < n; ++k) entries.push_back(Rh_Number(Rh_Call(nullptr, nullptr, g_fn_ds_list_find_value, {list, RValue(k)})));
    return entries;
}

// "aaaa bbbb" in a box whose wrapping width holds "aaaa " but not the whole
// text breaks after the space; right-aligned, before it. The lines stand
// `line_separation` (30) apart on screen.
TEST_F(TextBoxRun, ALongLineWrapsAtTheLastSpaceThatFits) {
    RValue left, right, twin;
    std::vector<double> leftEntries, rightEntries, emptyEntries, feedEntries;
    std::string leftDrawn, rightDrawn;
    double lines = 0, height = 0, charHeight = 0, endCursor = 0, endOffset = -1, endFits = 0;
    std::string typedAfterEnd;
    std::vector<uint8_t> frame;
    // Only the wrapping width, the alignment and the height on screen differ between the boxes;
    // the 30 is the line separation that the height and pixel checks count on.
    auto create = [](double wrap, double align, double y) {
        return CallScript(kxl_Script_input_text_create_multiline_ext,
                          {RValue(110), RValue(y), RValue(120), RValue(120), RValue(kFont), RValue(kBlack), RValue(1),
                           RValue(wrap), RValue(-1), RValue(-1), RValue(30), RValue(align), RValue(0), RValue(1),
                           RValue(0)});
    };
    RValue empty, feed;
    Play(8, {{0, [&] {
                  // string_width measures in the current drawing font, so the font has to be set
                  // first.
                  Rh_Call(nullptr, nullptr, g_fn_draw_set_font, {RValue(kFont)});
                  const double fits = Rh_Number(Rh_Call(nullptr, nullptr, g_fn_string_width, {Rh_Text("aaaa ")}));
                  const double whole = Rh_Number(Rh_Call(nullptr, nullptr, g_fn_string_width, {Rh_Text("aaaa bbbb")}));
                  // Halfway between the two widths, "aaaa " fits and the whole text does not,
                  // whatever the font measures: widths of 50 and 90 would give 70.
                  const double wrap = (fits + whole) / 2;
                  left = create(wrap, 0, 104);
                  right = create(wrap, 2, 404);
                  // Two equal words on two lines, so that their pixel rows can be compared.
                  twin = create(wrap, 0, 254);
                  empty = create(-1, 0, 600);
                  feed = create(-1, 0, 650);
                  SetText(left, "aaaa bbbb");
                  SetText(right, "aaaa bbbb");
                  SetText(twin, "bbbb bbbb");
                  SetText(feed, "ab\n");
              }},
             {2, [&] {
                  // End on the wrapped first line: the cursor is drawn at that
                  // line's end and stands before the next line's text.
                  Enable(left);
                  // Position and line are both set, because the position alone does not settle the
                  // line at a wrap.
                  SetVar(left, g_var_cursor_position, 1);
                  SetVar(left, g_var_cursor_line, 0);
                  Tap(SDL_SCANCODE_END);
              }},
             {3, [&] {
                  Key(SDL_SCANCODE_END, false);
                  // All of this is read before the "X" typed in the next step changes the text and
                  // its lines.
                  leftEntries = Entries(left);
                  rightEntries = Entries(right);
                  emptyEntries = Entries(empty);
                  feedEntries = Entries(feed);
                  leftDrawn = Rh_String(Rh_Get(Of(left), g_var_text_draw));
                  rightDrawn = Rh_String(Rh_Get(Of(right), g_var_text_draw));
                  lines = Var(left, g_var_lines);
                  height = Var(left, g_var_text_height);
                  charHeight = Var(left, g_var_char_height);
                  frame = Frame();
                  Rh_Call(nullptr, nullptr, g_fn_draw_set_font, {RValue(kFont)});
                  endFits = Rh_Number(Rh_Call(nullptr, nullptr, g_fn_string_width, {Rh_Text("aaaa ")}));
              }},
             {4, [&] {
                  endCursor = Var(left, g_var_cursor_position);
                  endOffset = Var(left, g_var_cursor_offset_x);
                  Type("X");
              }},
             {6, [&] { typedAfterEnd = TextOf(left); }}});
    // Place 6 is both the end of the first line and the start of the second, as wrapping adds no
    // character to the text. Only the drawing offset checked next tells them apart.
    EXPECT_EQ(endCursor, 6);
    EXPECT_EQ(endOffset, endFits) << "drawn at the end of the first line";
    EXPECT_EQ(typedAfterEnd, "aaaa Xbbbb");
    EXPECT_EQ(leftEntries, (std::vector<double>{0, 5, 10}));
    // The line feed is only in the drawn text: 10 characters against the 9 of the text itself.
    EXPECT_EQ(leftDrawn, "aaaa \nbbbb");
    // The first line ends at character 4 here, so the space opens the second line.
    EXPECT_EQ(rightEntries, (std::vector<double>{0, 4, 10}));
    EXPECT_EQ(rightDrawn, "aaaa\n bbbb");
    // An empty text still counts as one line.
    EXPECT_EQ(emptyEntries, (std::vector<double>{0, 1}));
    EXPECT_EQ(feedEntries, (std::vector<double>{0, 3, 4}));
    EXPECT_EQ(lines, 2);
    // The separation counts between lines only: one gap of 30, then the height of the last line's
    // characters.
    EXPECT_EQ(height, 30 + charHeight);
    // The two lines of "bbbb bbbb" are the same word: their first dark rows
    // are 30 pixels apart.
    ASSERT_FALSE(frame.empty());
    // Gives the first row in [from, to) with a dark pixel, or -1 if there is none.
    auto firstDarkRow = [&](int from, int to) {
        for (int y = from; y < to; ++y)
            if (Count(frame, 110, y, 200, y, 0x000000, 100) > 0) return y;
        return -1;
    };
    // The box stands at 254, so the second line begins at 284, where the first window stops.
    const int first = firstDarkRow(254, 284), second = firstDarkRow(284, 330);
    // A -1 must not enter the subtraction below.
    ASSERT_GE(first, 0);
    EXPECT_EQ(second - first, 30);
}

// The first 30 characters fit; of the second 30 only 20 do. The kept text is 26 small letters, 10
// digits and A to N, and the cursor stands after the 50th, at 51.
TEST_F(TextBoxRun, SixtyTypedCharactersLeaveTheFirstFifty) {
    RValue w;
    std::string text;
    double cursor = 0;
    Timeline t;
    t.Do([&] {
         w = SingleLine();
         Enable(w);
     })
        .Type("abcdefghijklmnopqrstuvwxyz0123")
        .Type("456789ABCDEFGHIJKLMNOPQRSTUVWX")
        .Do([&] {
            text = TextOf(w);
            cursor = Var(w, g_var_cursor_position);
        });
    Play(t.frame + 1, t.at);
    EXPECT_EQ(text, "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMN");
    EXPECT_EQ(cursor, 51);
}

// The line limit cuts back from just before the cursor; where more lines than
// the limit follow the cursor's own line, it cuts the text after the cursor
// (no read outside the line list).
TEST_F(TextBoxRun, TheLineLimitCutsTextBackFromTheCursor) {
    // Hides the `Case` of the shared header inside this test. A null `pasted` means that the text
    // set from outside is already over the limit.
    struct Case {
        const char* what;
        const char* text;
        double cursor;  // kept by `cursor_special`
        const char* pasted;
        const char* expectText;
        double expectCursor;
    } const cases[] = {
        {"five pasted lines in the middle keep three", "AB", 2, "1\n2\n3\n4\n5", "A1\n2\n3B", 7},
        {"too many lines after the cursor at the start", "A\nB\nC\nD\nE\nF", 1, nullptr, "A\nB\nC", 1},
        {"too many lines before and after the cursor", "0\n1\n2\n3\n4\n5\n6\n7\n8\n9", 9, nullptr, "0\n1\n2", 6},
    };
    RValue w;
    std::vector<std::string> texts;
    std::vector<double> cursors, lines;
    Timeline t;
    t.Do([&] {
        w = MultiLine(3);
        Enable(w);
    });
    for (const Case& c : cases) {
        // The row is copied into the step, which runs in Play after this loop has ended. The two
        // frames let the box take in the text before a paste is tapped.
        t.Do([&, c] {
            SetVar(w, g_var_cursor_special, 1);
            SetVar(w, g_var_cursor_position, c.cursor);
            SetText(w, c.text);
            if (c.pasted) Rh_Call(nullptr, nullptr, g_fn_clipboard_set_text, {Rh_Text(c.pasted)});
        }, 2);
        if (c.pasted) t.Tap(SDL_SCANCODE_V, true);
        t.Do([&] {
            texts.push_back(TextOf(w));
            cursors.push_back(Var(w, g_var_cursor_position));
            lines.push_back(Var(w, g_var_lines));
        });
    }
    Play(t.frame + 1, t.at);
    ASSERT_EQ(texts.size(), std::size(cases));
    // The three lists are filled in the same step, so the size checked for `texts` holds for the
    // others too.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(texts[i], cases[i].expectText);
        EXPECT_EQ(cursors[i], cases[i].expectCursor);
        EXPECT_EQ(lines[i], 3);
    }
}

// The alignment origin lies `width` >> 1 or `width` into the box, and the
// text is drawn centred on, or ending at, the widget's position.
TEST_F(TextBoxRun, AlignedBoxesDrawAroundTheirOrigin) {
    RValue centred, right, odd;
    double originCentred = 0, originRight = 0, originOdd = 0, width = 0;
    std::vector<uint8_t> frame;
    auto create = [](double x, double y, double w, double align) {
        return CallScript(kxl_Script_input_text_create_singleline_ext,
                          {RValue(x), RValue(y), RValue(w), RValue(kFont), RValue(kBlack), RValue(1), RValue(50),
                           RValue(align), RValue(0), RValue(1), RValue(0)});
    };
    Play(5, {{0, [&] {
                  centred = create(500, 104, 200, 1);
                  right = create(500, 204, 200, 2);
                  odd = create(500, 304, 101, 1);
                  SetText(centred, "ciao");
                  SetText(right, "ciao");
                  Rh_Call(nullptr, nullptr, g_fn_draw_set_font, {RValue(kFont)});
                  width = Rh_Number(Rh_Call(nullptr, nullptr, g_fn_string_width, {Rh_Text("ciao")}));
              }},
             {4, [&] {
                  originCentred = Var(centred, g_var_origin_x);
                  originRight = Var(right, g_var_origin_x);
                  originOdd = Var(odd, g_var_origin_x);
                  frame = Frame();
              }}});
    EXPECT_EQ(originCentred, 100);
    EXPECT_EQ(originRight, 200);
    // 101 >> 1 is 50: the odd half pixel is dropped.
    EXPECT_EQ(originOdd, 50);
    ASSERT_FALSE(frame.empty());
    // Gives the leftmost and rightmost dark columns between two rows. With nothing drawn it
    // returns 10000 and -1, which fail the checks below instead of passing by chance.
    auto extent = [&](int y1, int y2) {
        int lo = 10000, hi = -1;
        for (int x = 300; x < 700; ++x)
            if (Count(frame, x, y1, x, y2, 0x000000, 100) > 0) lo = std::min(lo, x), hi = std::max(hi, x);
        return std::pair<int, int>{lo, hi};
    };
    const auto [cl, ch] = extent(104, 124);
    EXPECT_NEAR((cl + ch) / 2.0, 500, 3) << "centred on x";
    const auto [rl, rh] = extent(204, 224);
    EXPECT_LE(rh, 500) << "ends at x";
    EXPECT_GE(rh, 500 - 3);
    // The dark pixels need not fill the measured width exactly, hence the tolerance.
    EXPECT_NEAR(rh - rl, width, 4);
}

}  // namespace
}  // namespace text_box_test
