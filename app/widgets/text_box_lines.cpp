// The widget's line model, cursor keys, cursor placement and selection.
//
// Line starts live in `_new_line_list`: entry i is the number of characters
// before display line i, the last entry is one past the end, so every cursor
// position falls in exactly one line. A line ends after its "\n" or where
// wrapping breaks it. A negative cursor -p stands for the cursor drawn at the
// end of the wrapped line that ends with character p; the step turns it into
// p + 1, the same place in the text, once the step is over.
//
// The line limit cuts text back from just before the cursor, newest first.
// When more lines than the limit follow the cursor's own line, no cut before
// the cursor can help: the text after the cursor is cut instead, so the
// limit always holds and no read leaves the line list.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "app/compiled_code.h"
#include "app/widgets/text_box.h"
#include "app/widgets/text_box_step.h"
#include "app/base/runhost_glue.h"

namespace {

// The value loses its fraction first and is then shifted, so a negative odd length halves
// downwards: 5 gives 2, but -5 gives -3. Opposite differences therefore need not give opposite
// halves.
double Shr1(double value) { return double(int64_t(value) >> 1); }

// The runtime's clamp: the larger of value and low, but no more than high.
double Clamp(double value, double low, double high) { return std::min(std::max(value, low), high); }

// The script takes its arguments as RValue pointers, so the three numbers are boxed here and must
// outlive the call. ClampToAlignment may pass bounds that cross: a right-aligned text of 60 in a
// box of 100 gives low 0 and high -40.
double Clamp2(double value, double low, double high) {
    RValue v(value), l(low), h(high), result;
    RValue* args[3] = {&v, &l, &h};
    kxl_Script_clamp2(nullptr, nullptr, result, 3, args);
    return Rh_Number(result);
}

// A scroll kept to what the alignment leaves of the box's length `box`
// over the text's `text`: centred (1), half the difference either way;
// right or bottom (2), from 0 to the text's excess; left or top, from the
// excess back to 0.
double ClampToAlignment(double scroll, const RValue& align, double box, double text) {
    if (Tb_Is(align, 1)) return Clamp2(scroll, Shr1(box - text), Shr1(text - box));
    if (Tb_Is(align, 2)) return Clamp2(scroll, 0, text - box);
    return Clamp2(scroll, box - text, 0);
}

double Width(TbStep& s, const std::u32string& text) { return Tb_Width(s.self, text); }

// The widget's `cursor_line` as an index whose line and the next exist in
// the list: the list always has at least two entries once laid out.
size_t CursorLineIn(CInstance* w, const std::vector<double>& entries) {
    // The stored line can lie beyond a list that has since become shorter, so it is brought into
    // range. With fewer than two entries the answer is 0 and no next entry exists, which is why
    // callers that read the entry after it check the list's size first.
    const double line = Rh_Real(w, g_var_cursor_line);
    const double last = entries.size() >= 2 ? double(entries.size()) - 2 : 0;
    return size_t(std::clamp(line, 0.0, last));
}

// `string_copy(text, from, count)` on 1-based positions.
std::u32string Copy(const TbStep& s, double from, double count) {
    if (count <= 0) return {};
    // A start before the text uses up count for the positions that don't exist: from -1 with count
    // 5 covers -1 to 3, so it becomes from 1 with count 3. Both assignments belong to the
    // condition.
    if (from < 1) count += from - 1, from = 1;
    if (from > s.Length() || count <= 0) return {};
    return s.text.substr(size_t(from) - 1, size_t(count));
}

// Returns the line starts and fills `drawn` with the text plus one "\n" at each wrap. The entries
// count characters of `s.text`, not of `drawn`, so they can be compared with the cursor directly.
// "ab\ncd" gives 0, 3, 6, and an empty text gives 0, 1, which is still one line.
std::vector<double> Layout(TbStep& s, std::u32string& drawn) {
    CInstance* w = s.self;
    const RValue wrapping = Rh_Get(w, g_var_wrapping_width);
    const bool wraps = !Tb_Is(wrapping, -1);
    const double wrap = Rh_Number(wrapping);
    const bool right = Tb_Is(Rh_Get(w, g_var_h_align), 2);
    const std::u32string& text = s.text;
    const size_t length = text.size();
    drawn = text;
    std::vector<double> entries{0};
    size_t a = 0, breaks = 0;
    while (a <= length) {
        const size_t feed = text.find(U'\n', a);
        // The last line has no "\n", so it counts one position more than its characters. That
        // extra position is the place of a cursor standing after the final character, and it makes
        // the loop end with `a` at length + 1.
        size_t n = feed == std::u32string::npos ? length + 1 - a : feed - a + 1;
        if (wraps) {
            const std::u32string line = text.substr(a, std::min(n - 1, length - std::min(a, length)));
            if (Width(s, line) > wrap) {
                size_t k = 0;
                // Finds the last space whose preceding text still fits. The space itself isn't
                // measured, so it may hang over the wrap width, and k ends up just after it.
                for (;;) {
                    const size_t space = line.find(U' ', k);
                    if (space == std::u32string::npos || Width(s, line.substr(0, space)) > wrap) break;
                    k = space + 1;
                }
                // A right-aligned line may begin with the space that the line above broke at.
                // Breaking after that space alone would leave a line holding nothing else, so the
                // break is sought character by character instead.
                if (right && k == 1 && line[0] == U' ') k = 0;
                // No usable space was found, so the word itself is split: k counts the characters
                // whose summed widths stay within the wrap.
                if (k == 0) {
                    double sum = 0;
                    for (char32_t c : line) {
                        sum += Width(s, std::u32string(1, c));
                        if (sum > wrap) break;
                        ++k;
                    }
                }
                // An empty line is too wide only for a wrap of less than
                // nothing, and has no character to break after.
                if (k == 0 && n != 2 && !line.empty()) k = 1;
                if (k != 0) {
                    // With right alignment the break goes before the space, so that the line's
                    // visible end meets the edge: "aa bb" splits into "aa" and " bb", where other
                    // alignments give "aa " and "bb". The test for k != 1 matters, because taking
                    // 1 from 1 would leave n at 0 and the loop would stand still.
                    const size_t e = right && k != 1 && line[k - 1] == U' ' ? 1 : 0;
                    n = k - e;
                    ++breaks;
                    // `breaks` already includes this break, so the earlier insertions shift the
                    // place by breaks - 1. The first break goes in at exactly a + n.
                    drawn.insert(a + n + breaks - 1, 1, U'\n');
                }
            }
        }
        // n is at least 1 on each path above, which is what makes the loop end.
        a += n;
        entries.push_back(double(a));
    }
    return entries;
}

// The absolute value is enough for a negative cursor: -p is looked up as p, the last character of
// the wrapped line, and so gives that line. Looking up p + 1 would give the line below.
void StoreCursorLine(TbStep& s, const std::vector<double>& entries) {
    Rh_Set(s.self, g_var_cursor_line, RValue(TbLines_LineOf(entries, std::fabs(s.cursor))));
}

// The line limit: see the banner.
bool CutOverLimit(TbStep& s, const std::vector<double>& entries, double maxLines) {
    const double lines = double(entries.size()) - 1;
    const double cursor = std::fabs(s.cursor);
    const int cursorLine = TbLines_LineOf(entries, cursor);
    const size_t before = s.text.size();
    if (lines > maxLines + 1) {
        const double index = cursorLine + maxLines + 2 - lines;
        if (index >= 0) {
            const double p = std::max(1.0, entries[size_t(index)]);
            if (cursor > p) s.text.erase(size_t(p) - 1, size_t(cursor - p));
            s.cursor = p;
        } else if (cursorLine < maxLines) {
            // Keep the first lines up to the limit; the cursor is among them.
            const double end = entries[size_t(maxLines)];
            // A "\n" that ends the last line kept must go too, since it would open another, empty
            // line. With a limit of 2 and the cursor on the first line of "a\nb\nc\nd\ne\nf", end
            // is 4, character 4 is "\n", and 3 characters remain: "a\nb". Text before the cursor
            // is kept in any case, so the cursor stays within the text.
            const double keep = std::max(cursor - 1, s.At(end) == U'\n' ? end - 1 : end);
            s.text.resize(size_t(std::min(keep, s.Length())));
        } else {
            // The cursor stands below the lines the limit allows, so everything from the cursor on
            // goes first. The next pass then finds the cursor on the last line and cuts before it.
            s.text.resize(size_t(cursor) - 1);
        }
    } else if (cursor > 1) {
        // Just one line over the limit, a pass removes a single character. The caller lays the
        // text out again after each one, because losing any character may be enough to undo a
        // wrap.
        s.cursor = cursor - 1;
        s.text.erase(size_t(s.cursor) - 1, 1);
    } else if (!s.text.empty()) {
        s.text.pop_back();
    }
    return s.text.size() != before;
}

}  // namespace

int TbLines_LineOf(const std::vector<double>& entries, double position) {
    for (size_t k = 1; k < entries.size(); ++k)
        if (entries[k] >= position) return int(k) - 1;
    return entries.size() >= 2 ? int(entries.size()) - 2 : 0;
}

// Run this when the text has changed. The cuts come before anything is stored, because they alter
// both `s.text` and `s.cursor`; the list, the drawn text and the cursor's line must all come from
// the final layout. Single-line text needs only its drawn copy.
void TbLines_Build(TbStep& s) {
    CInstance* w = s.self;
    if (!s.multiline) {
        Rh_Set(w, g_var_text_draw, Tb_Text(s.text));
        return;
    }
    const RValue maxLines = Rh_Get(w, g_var_max_lines);
    std::u32string drawn;
    std::vector<double> entries = Layout(s, drawn);
    // Both -1 and undefined mean that there is no limit.
    if (!Tb_Is(maxLines, -1) && maxLines.Kind() != VALUE_UNDEFINED) {
        // The loop also ends when a pass removes nothing. It needs that exit: an empty text still
        // counts as one line, so a limit of 0 could not be met by cutting.
        const double limit = Rh_Number(maxLines);
        while (double(entries.size()) - 1 > limit && CutOverLimit(s, entries, limit)) entries = Layout(s, drawn);
    }
    Tb_WriteLines(w, entries);
    Rh_Set(w, g_var_text_draw, Tb_Text(drawn));
    Rh_Set(w, g_var_lines, RValue(double(entries.size()) - 1));
    StoreCursorLine(s, entries);
}

// Finds the cursor's line in the stored list without a new layout, so it is right only while that
// list still matches `s.text`.
void TbLines_CursorLine(TbStep& s) {
    if (!s.multiline) {
        Rh_Set(s.self, g_var_text_draw, Tb_Text(s.text));
        return;
    }
    StoreCursorLine(s, Tb_ReadLines(s.self));
}

// Reads the drawn text, the line list and the cursor's line from the widget, so TbLines_Build or
// TbLines_CursorLine must have stored them first. From these it derives the text's size, the
// scroll or scale that fits it in the box, and the cursor's place.
void TbLines_Measure(TbStep& s) {
    CInstance* w = s.self;
    const std::u32string drawn = Tb_Get32(w, g_var_text_draw);
    const double textWidth = Width(s, drawn);
    const double charHeight = Rh_Real(w, g_var_char_height);
    double textHeight = charHeight, cursorX = 0, cursorY = 0, lineWidth = textWidth;
    if (s.multiline) {
        const std::vector<double> entries = Tb_ReadLines(w);
        const double lines = double(entries.size()) - 1;
        if (entries.size() < 2) return;
        const size_t line = CursorLineIn(w, entries);
        // The last line adds only a character's height, not a full separation: 3 lines with
        // separation 20 and character height 16 make 56.
        textHeight = Rh_Real(w, g_var_line_separation) * (lines - 1) + charHeight;
        cursorY = Rh_Real(w, g_var_line_separation) * double(line);
        const double start = entries[line], end = entries[line + 1];
        lineWidth = Width(s, Copy(s, start + 1, end - start));
        // A negative cursor is drawn at the end of its line, so it takes the line's whole width.
        // Otherwise the width of the characters between the line's start and the cursor is used.
        cursorX = s.cursor < 0 ? lineWidth : Width(s, Copy(s, start + 1, s.cursor - start - 1));
    } else {
        cursorX = Width(s, Copy(s, 1, s.cursor - 1));
    }
    Rh_Set(w, g_var_text_width, RValue(textWidth));
    Rh_Set(w, g_var_text_height, RValue(textHeight));

    const RValue hAlign = Rh_Get(w, g_var_h_align), vAlign = Rh_Get(w, g_var_v_align);
    double vOffset = 0, offsetX = cursorX;
    if (Tb_Is(hAlign, 1)) offsetX -= Shr1(lineWidth);
    if (Tb_Is(hAlign, 2)) offsetX -= lineWidth;
    if (Tb_Is(vAlign, 1)) vOffset -= Shr1(textHeight);
    if (Tb_Is(vAlign, 2)) vOffset -= textHeight;
    double offsetY = cursorY + vOffset;

    const double scaleX = Rh_Real(w, g_var_local_scale_x), scaleY = Rh_Real(w, g_var_local_scale_y);
    const double width = Rh_Real(w, g_var_width), height = Rh_Real(w, g_var_height);
    const double originX = Rh_Real(w, g_var_origin_x), originY = Rh_Real(w, g_var_origin_y);
    const RValue fitStyle = Rh_Get(w, g_var_fit_style);
    if (Tb_Is(fitStyle, 0)) {
        // Scrolls just far enough to bring the cursor into the box. With origin 0, width 100,
        // scroll 0 and the cursor at 130, the bounds are -130 and -30, so the scroll becomes -30
        // and the cursor lands on 100. Vertically the upper bound also leaves room for the
        // character's height.
        double scrollX = Clamp(Rh_Real(w, g_var_offset_x), -originX - offsetX, -originX + width - offsetX);
        double scrollY =
            Clamp(Rh_Real(w, g_var_offset_y), -originY - offsetY, -originY + height - offsetY - charHeight);
        // The alignment's limits are applied after the cursor's, so they decide where the two
        // disagree.
        scrollX = ClampToAlignment(scrollX, hAlign, width, textWidth);
        scrollY = ClampToAlignment(scrollY, vAlign, height, textHeight);
        Rh_Set(w, g_var_offset_x, RValue(scrollX));
        Rh_Set(w, g_var_offset_y, RValue(scrollY));
        offsetX += scrollX;
        offsetY += scrollY;
    } else {
        // Text is only shrunk, not enlarged: a width of 200 in a box of 100 gives 0.5, while text
        // that fits keeps 1. Style 1 uses the smaller factor on both axes to keep the proportions;
        // other styles here scale each axis by itself. The scroll is then reset, since the whole
        // text fits.
        double fitX = textWidth <= width ? 1 : width / textWidth;
        double fitY = textHeight <= height ? 1 : height / textHeight;
        if (Tb_Is(fitStyle, 1)) fitX = fitY = std::min(fitX, fitY);
        Rh_Set(w, g_var_local_scale_x, RValue(fitX));
        Rh_Set(w, g_var_local_scale_y, RValue(fitY));
        Rh_Set(w, g_var_matrix_local,
               Rh_Call(w, s.other, g_fn_matrix_build,
                       {RValue(originX), RValue(originY), RValue(0), RValue(0), RValue(0), RValue(0), RValue(fitX),
                        RValue(fitY), RValue(1)}));
        Rh_Set(w, g_var_offset_x, RValue(0));
        Rh_Set(w, g_var_offset_y, RValue(0));
    }
    Rh_Set(w, g_var_v_align_offset, RValue(vOffset));
    Rh_Set(w, g_var_cursor_offset_x, RValue(offsetX));
    Rh_Set(w, g_var_cursor_offset_y, RValue(offsetY));

    // The scales read before fitting are compared with the stored ones, so the image scale and the
    // cursor matrix are rebuilt only on a change. Fit style 0 doesn't write the local scales.
    if (Rh_Real(w, g_var_local_scale_x) != scaleX || Rh_Real(w, g_var_local_scale_y) != scaleY) {
        const double ix = Rh_Real(w, g_var_global_scale_x) * Rh_Real(w, g_var_local_scale_x);
        const double iy = Rh_Real(w, g_var_global_scale_y) * Rh_Real(w, g_var_local_scale_y);
        Rh_SetBuiltin(w, g_var_image_xscale, RValue(ix));
        Rh_SetBuiltin(w, g_var_image_yscale, RValue(iy));
        const RValue scale = Rh_Call(w, s.other, g_fn_matrix_build,
                                     {RValue(0), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0), RValue(ix),
                                      RValue(iy), RValue(1)});
        const RValue placed =
            Rh_Call(w, s.other, g_fn_matrix_build,
                    {Rh_GetBuiltin(w, g_var_x), Rh_GetBuiltin(w, g_var_y), RValue(0), RValue(0), RValue(0),
                     Rh_GetBuiltin(w, g_var_image_angle), RValue(1), RValue(1), RValue(1)});
        // The scale comes first and the rotation and position second. In the other order the
        // widget's position would be scaled as well.
        Rh_Set(w, g_var_matrix_cursor, Rh_Call(w, s.other, g_fn_matrix_multiply, {scale, placed}));
    }
}

void TbCursor_Move(TbStep& s) {
    CInstance* w = s.self;
    const int key = s.key;
    // With ctrl a move goes on until the cursor is beside a "\n" or at the first character of a
    // word. In "ab cd", ctrl and right from 1 passes 2 and 3 and stops at 4, before "c".
    auto stopsAfterStep = [&] {
        if (!s.ctrl) return true;
        if (s.At(s.cursor) == U'\n' || s.At(s.cursor - 1) == U'\n') return true;
        return Tb_IsWordCharacter(s.At(s.cursor)) && !Tb_IsWordCharacter(s.At(s.cursor - 1));
    };
    if (key == kKeyRight) {
        while (s.cursor <= s.Length()) {
            s.cursor += 1;
            if (stopsAfterStep()) break;
        }
    } else if (key == kKeyLeft) {
        while (s.cursor > 1) {
            s.cursor -= 1;
            if (stopsAfterStep()) break;
        }
    } else if (key == kKeyHome) {
        if (s.multiline && !s.ctrl) {
            const std::vector<double> entries = Tb_ReadLines(w);
            s.cursor = entries.size() < 2 ? 1 : entries[CursorLineIn(w, entries)] + 1;
        } else {
            s.cursor = 1;
        }
    } else if (key == kKeyEnd) {
        if (s.multiline && !s.ctrl) {
            const std::vector<double> entries = Tb_ReadLines(w);
            // The entry after the cursor's line is the position of that line's last character. In
            // "ab\ncd" this is 3 for the first line, just before its "\n", and 6 for the last,
            // after the text. On a wrapped line the last character is not a "\n", so the cursor is
            // made negative to be drawn after it.
            s.cursor = entries.size() < 2 ? s.Length() + 1 : entries[CursorLineIn(w, entries) + 1];
            if (s.cursor <= s.Length() && s.At(s.cursor) != U'\n') s.cursor = -s.cursor;
        } else {
            s.cursor = s.Length() + 1;
        }
    }
}

namespace {

// A second press at the same place, soon enough, on or just after a word,
// selects the word: answers whether it did.
bool DoubleClick(TbStep& s) {
    CInstance* w = s.self;
    if (!s.selectionEnabled) return false;
    bool twice = false;
    // The time is stored for each new press, but only after the comparison, so each press is
    // measured against the one before it. `get_timer` counts microseconds, so `double_click_time`
    // is compared in that unit.
    if (TbPress_New(s)) {
        const double now = Rh_Number(Rh_Call(w, s.other, g_fn_get_timer));
        if (Rh_Real(w, g_var_enabled_step) > 1 && Tb_Is(Rh_Get(w, g_var_selection_start), 0) &&
            s.boxX == Rh_Real(w, g_var_m_x_previous) && s.boxY == Rh_Real(w, g_var_m_y_previous) &&
            now - Rh_Real(w, g_var_mouse_pressed_previous) < Rh_Real(w, g_var_double_click_time))
            twice = Tb_IsWordCharacter(s.At(s.cursor)) || Tb_IsWordCharacter(s.At(s.cursor - 1));
        Rh_Set(w, g_var_mouse_pressed_previous, RValue(now));
    }
    if (!twice) return false;
    // Clears the left button so that the second press is not also taken for a drag.
    Rh_Call(w, s.other, g_fn_mouse_clear, {RValue(1)});
    if (s.multiline && s.cursor < 0) s.cursor = -s.cursor + 1;
    // Walks back to the word's first character, then moves the cursor forward to just after its
    // last. In "ab cd" with the cursor at 5, the start becomes 4 and the cursor 6, one past the
    // text.
    double start = s.cursor;
    for (;;) {
        if (Tb_IsWordCharacter(s.At(start)) && !Tb_IsWordCharacter(s.At(start - 1))) break;
        start -= 1;
        if (start <= 1) break;
    }
    Rh_Set(w, g_var_selection_start, RValue(start));
    for (;;) {
        if (!Tb_IsWordCharacter(s.At(s.cursor)) && Tb_IsWordCharacter(s.At(s.cursor - 1))) break;
        s.cursor += 1;
        if (s.cursor > s.Length()) break;
    }
    // Tells TbSelection_Update that the selection's start is already stored, so it doesn't replace
    // it with the previous cursor position.
    s.selectionSet = true;
    return true;
}

}  // namespace

// Works in two stages: first the line is chosen from the key or the mouse height, then the place
// within it from a horizontal target in pixels. It needs the offsets that TbLines_Measure stored.
// A double click sets the cursor itself and skips both stages.
void TbCursor_Place(TbStep& s) {
    CInstance* w = s.self;
    if (DoubleClick(s)) return;
    const int key = s.key;
    const bool byKey = s.multiline && (key == kKeyUp || key == kKeyDown || key == kKeyPageUp || key == kKeyPageDown);
    const double offsetX = Rh_Real(w, g_var_offset_x);
    double end = 0, lineWidth = 0;
    if (s.multiline) {
        const std::vector<double> entries = Tb_ReadLines(w);
        if (entries.size() < 2) return;
        const double lines = double(entries.size()) - 1;
        const double line = double(CursorLineIn(w, entries));
        // Whole pixels, at least one: a box's lines are never closer.
        const double separation = std::max(1.0, std::trunc(Rh_Real(w, g_var_line_separation)));
        const double height = Rh_Real(w, g_var_height), offsetY = Rh_Real(w, g_var_offset_y);
        const RValue vAlign = Rh_Get(w, g_var_v_align);
        const double page = std::trunc(std::trunc(height) / separation);
        double t = 0;
        // True when the line above holds a single character, as a blank line with just its "\n"
        // does. It reads the entry before `at`, so `at` must be at least 1.
        auto blankBefore = [&](double at) { return entries[size_t(at)] - 1 == entries[size_t(at) - 1]; };
        if (byKey && key == kKeyUp) {
            t = line - 1;
            if (s.ctrl)
                while (t > 0 && !(blankBefore(t) && s.cursor != entries[size_t(t)] + 1 &&
                                  s.At(entries[size_t(t)] + 1) != U'\n'))
                    t -= 1;
        } else if (byKey && key == kKeyDown) {
            t = line + 1;
            if (s.ctrl)
                while (t < lines - 1 && !(blankBefore(t) && s.At(entries[size_t(t)] + 1) != U'\n')) t += 1;
        } else if (byKey && key == kKeyPageUp) {
            if (!s.ctrl) {
                t = line - page;
                Rh_Set(w, g_var_offset_y, RValue(offsetY + page * Rh_Real(w, g_var_line_separation)));
            } else if (Tb_Is(vAlign, 2)) {
                t = std::ceil(lines - (offsetY + height) / Rh_Real(w, g_var_line_separation));
            } else if (Tb_Is(vAlign, 1)) {
                t = std::ceil(lines * 0.5 - (height * 0.5 + offsetY) / Rh_Real(w, g_var_line_separation));
            } else {
                t = std::ceil(-offsetY / Rh_Real(w, g_var_line_separation));
            }
        } else if (byKey && key == kKeyPageDown) {
            if (!s.ctrl) {
                t = line + page;
                Rh_Set(w, g_var_offset_y, RValue(offsetY - page * Rh_Real(w, g_var_line_separation)));
            } else if (Tb_Is(vAlign, 2)) {
                t = std::floor(lines - offsetY / Rh_Real(w, g_var_line_separation) - 1);
            } else if (Tb_Is(vAlign, 1)) {
                t = std::floor(lines * 0.5 + (height * 0.5 - offsetY) / Rh_Real(w, g_var_line_separation) - 1);
            } else {
                t = std::floor((height - offsetY) / Rh_Real(w, g_var_line_separation) - 1);
            }
        } else {
            t = std::trunc(std::trunc(s.boxY - offsetY - Rh_Real(w, g_var_v_align_offset)) / separation);
        }
        t = std::clamp(t, 0.0, std::max(0.0, lines - 1));
        s.cursor = entries[size_t(t)] + 1;
        // One past the line's last character, its "\n" included. The last entry already counts one
        // past the text, so it is limited to the length before 1 is added.
        end = std::min(entries[size_t(t) + 1], s.Length()) + 1;
        lineWidth = Width(s, Copy(s, s.cursor, end - s.cursor));
    } else {
        s.cursor = 1;
        end = s.Length() + 1;
        lineWidth = Rh_Real(w, g_var_text_width);
    }
    // The target is measured from the alignment point with the scroll taken out. Up, down and the
    // page keys reuse the cursor's stored offset, which keeps its column in pixels across lines of
    // different lengths. Ctrl with up or down takes a target that is still not above 0 after the
    // alignment is added, so the cursor stays at the line's start.
    double target;
    if (byKey && s.ctrl && (key == kKeyUp || key == kKeyDown))
        target = -lineWidth;
    else if (byKey)
        target = Rh_Real(w, g_var_cursor_offset_x) - offsetX;
    else
        target = s.boxX - offsetX;
    const RValue hAlign = Rh_Get(w, g_var_h_align);
    if (Tb_Is(hAlign, 1)) target += Shr1(lineWidth);
    if (Tb_Is(hAlign, 2)) target += lineWidth;
    if (target > 0) {
        // Steps over characters while the distance to the target doesn't grow, then goes back one.
        // With characters 10 wide and a target of 14 the distances are 14, 4 and 6, so the cursor
        // returns to position 2. A tie goes on to the later position, so a target of 5 also gives
        // 2.
        double advance = 0, previous = -1;
        for (;;) {
            const double distance = std::fabs(target - advance);
            if (previous >= 0 && distance > previous) {
                s.cursor -= 1;
                break;
            }
            previous = distance;
            if (s.cursor == end) break;
            advance += Width(s, std::u32string(1, s.At(s.cursor)));
            s.cursor += 1;
        }
    }
    // Here `end` can be the start of the next line, so the cursor steps back onto the line's last
    // character. If "aa bb" wraps after its space, 4 becomes 3, and since character 3 is not a
    // "\n" the cursor is stored as -3.
    if (s.multiline && s.cursor == end && s.cursor - 1 < s.Length()) {
        s.cursor -= 1;
        if (s.At(s.cursor) != U'\n') s.cursor = -s.cursor;
    }
}

void TbSelection_Update(TbStep& s) {
    CInstance* w = s.self;
    if (!s.selectionEnabled) return;
    const bool pressed = Rh_True(Rh_Call(w, s.other, g_fn_mouse_check_button_pressed, {RValue(1)}));
    // Held from a press the box took: a button held since a press elsewhere
    // selects nothing when the text changes under it.
    const bool held = Tb_Flag(w, g_var_mouse_press_taken) && Rh_True(Rh_Call(w, s.other, g_fn_mouse_check_button, {RValue(1)}));
    // The step of the press itself doesn't extend: it places the cursor, and the steps after it
    // drag from there.
    const bool extend = (s.action == kActionCursorMoved && s.shift) || (held && !pressed);
    if (!extend && !s.selectionSet) {
        if (!Tb_Is(Rh_Get(w, g_var_selection_start), 0)) {
            Rh_Set(w, g_var_selection_start, RValue(0));
            s.visibleChange = true;
        }
        return;
    }
    const std::vector<double> entries = s.multiline ? Tb_ReadLines(w) : std::vector<double>{};
    auto lineOf = [&](double p) { return s.multiline ? double(TbLines_LineOf(entries, p)) : 0.0; };
    double start = Rh_Real(w, g_var_selection_start);
    double startLine = Rh_Real(w, g_var_selection_start_line);
    // A stored start of 0 means that there is no selection yet, so the anchor is where the cursor
    // stood before this move. An existing anchor and its line are kept, which lets the selection
    // grow and shrink around a fixed point.
    if (Tb_Is(Rh_Get(w, g_var_selection_start), 0) || s.selectionSet) {
        if (!s.selectionSet) start = Rh_Real(w, g_var_cursor_position_previous);
        if (s.multiline && start < 0) start = -start + 1;
        startLine = lineOf(start);
    }
    double end = s.cursor;
    if (s.multiline && end < 0) end = -end + 1;
    const double endLine = lineOf(end);
    Rh_Set(w, g_var_selection_start_line, RValue(startLine));
    Rh_Set(w, g_var_selection_end, RValue(end));
    Rh_Set(w, g_var_selection_end_line, RValue(endLine));
    // Positions start at 1, so 0 is free to mark an empty selection.
    Rh_Set(w, g_var_selection_start, RValue(start == end ? 0 : start));
    // The ordered fields hold the same two ends with the smaller first. An anchor at 5 and a
    // cursor at 2 give 2 and 5, and the lines are swapped along with them.
    const bool forward = start < end;
    Rh_Set(w, g_var_selection_start_ordered, RValue(forward ? start : end));
    Rh_Set(w, g_var_selection_end_ordered, RValue(forward ? end : start));
    Rh_Set(w, g_var_selection_start_line_ordered, RValue(forward ? startLine : endLine));
    Rh_Set(w, g_var_selection_end_line_ordered, RValue(forward ? endLine : startLine));
}
