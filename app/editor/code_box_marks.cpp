// What the code box draws around its coloured lines while it redraws its
// text surface: the bracket at the cursor and its partner, boxed, and over
// each drawn line the markers of its argument arrows and of "debug" and the
// outlines of every occurrence of the selected text.
//
// Every mark places itself by measuring a prefix of the line in the current
// font, so it stands where the glyphs stand in any font; the bracket
// partner alone steps by the editor fonts' fixed pitch (7, or 9 with the
// dyslexia-friendly font). Brackets are paired by counting across the lines
// of the slide on show only: a partner on another slide is not found.
#include <cmath>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/editor/code_box_marks.h"
#include "app/editor/editor_screen.h"
#include "app/widgets/text_box.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "gamedata/asset_indices.h"

namespace {

constexpr double kCyan = 16776960, kRed = 255, kOrange = 4235519, kMagenta = 16711935, kDarkGreen = 32768;
constexpr double kWhite = 16777215;
constexpr int kArrowMarkerSprite = game_sprite::spr_freccia, kDebugMarkerSprite = game_sprite::spr_debug;

// `string_char_at`: a position of 0 or less gives the first character, one
// past the end nothing.
char32_t CharAt(const std::u32string& text, double position) {
    if (text.empty()) return 0;
    if (position < 1) position = 1;
    return position <= double(text.size()) ? text[size_t(position) - 1] : 0;
}

// 1-based position of `sought` in `text` from `from` on, 0 when absent.
double PosFrom(const std::u32string& text, const std::u32string& sought, double from) {
    if (sought.empty()) return 0;
    const size_t at = text.find(sought, from < 1 ? 0 : size_t(from) - 1);
    return at == std::u32string::npos ? 0 : double(at + 1);
}
double Pos(const std::u32string& text, const std::u32string& sought) { return PosFrom(text, sought, 1); }

size_t Count(const std::u32string& text, const std::u32string& sought) {
    if (sought.empty()) return 0;
    size_t n = 0;
    for (size_t at = text.find(sought); at != std::u32string::npos; at = text.find(sought, at + 1)) ++n;
    return n;
}

std::u32string ReplaceAll(std::u32string text, const std::u32string& from, const std::u32string& to) {
    for (size_t at = text.find(from); at != std::u32string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

void Box(CInstance* w, double x, double base, double top, double bottom) {
    Rh_Call(w, g_fn_draw_rectangle_colour,
         {RValue(x), RValue(base + 6), RValue(x - 8), RValue(base - 18), RValue(top), RValue(top), RValue(bottom),
          RValue(bottom), RValue(0)});
}

struct Bracket {
    char32_t b, p;
    bool forward;
    double redrawColour;  // the partner glyph drawn again over its box
};
constexpr Bracket kBrackets[] = {
    {U'{', U'}', true, 0}, {U'}', U'{', false, kMagenta}, {U'(', U')', true, 0}, {U')', U'(', false, 0}};

}  // namespace

void Ed_BracketHighlight(CInstance* w, const CodeBoxLines& lines, int zc, CInstance* editor) {
    const std::u32string& drawn = lines.drawn;
    const double cursor = Rh_Real(w, g_var_cursor_position);
    const double cursorLine =
        std::floor((Rh_Number(Rh_GetBuiltin(w, g_var_y)) + Rh_Real(w, g_var_cursor_offset_y)) / 15 - 2.33);
    const double offsetX = Rh_Real(w, g_var_offset_x);
    const double top = Rh_Real(w, g_var_offset_y) + Rh_Real(w, g_var_v_align_offset);
    auto base = [&](double line) { return top + 15 * line; };
    auto line = [&](double k) -> const std::u32string& { return lines.At(k); };
    for (const Bracket& c : kBrackets) {
        if (CharAt(drawn, cursor) != c.b || double(zc) != cursorLine || !(cursor < double(drawn.size()) - 1) ||
            Pos(line(zc), std::u32string(1, c.b)) == 0)
            continue;
        std::u32string pre, par;
        for (int k = 0; k < zc; ++k) pre += line(k);
        const double inLine = cursor - double(pre.size());
        for (double p = 0; p <= inLine; p += 1) par += CharAt(line(zc), p);
        double width = Tb_Width(w, par);
        if (c.forward && CharAt(drawn, cursor - 1) == c.b) width -= 7;
        Box(w, offsetX + width, base(zc), kCyan, kCyan);

        // Counting from the cursor's bracket: the scan ends on the partner,
        // or runs off the slide (2).
        const double lastLine = editor ? Rh_Real(editor, g_var_n_line) + 1 : double(lines.tdc.size()) - 1;
        double n = 0, open = 0, close = 0, i = inLine;
        int state = 1;
        // Every pass moves on or changes a count, so the scan ends within a
        // few passes per character; the bound guards a malformed state.
        for (size_t guard = 0; guard < 4 * (drawn.size() + 64); ++guard) {
            const std::u32string& scanned = line(zc + n);
            const double length = double(scanned.size());
            if (c.forward) {
                if (!(CharAt(scanned, i) != c.p || state == 1)) break;
                if (CharAt(scanned, i) == c.b) open += 1;
                if (CharAt(scanned, i + 1) == c.p && i < length) close += 1;
                if (i > length) {
                    if (zc + n < lastLine) {
                        n += 1;
                        i = 0;
                    } else {
                        state = 2;
                        break;
                    }
                }
                if (close == open) state = 0;
                i += 1;
            } else {
                if (!((CharAt(scanned, i) != c.p || state == 1) && i >= 0)) break;
                if (CharAt(scanned, i) == c.b) open += 1;
                if (CharAt(scanned, i - 1) == c.p) close += 1;
                if (i == 1) {
                    // Balanced counts here change nothing: the next pass
                    // looks at the same place again.
                    if (close != open) {
                        n -= 1;
                        if (zc + n < 1) {
                            state = 2;
                            break;
                        }
                        i = double(line(zc + n).size()) + 1;
                    }
                } else {
                    if (close == open) state = 0;
                    i -= 1;
                }
            }
        }
        if (state != 2) {
            const double pitch = Rh_True(Rh_GetGlobal(g_var_dislessia)) ? 9 : 7;
            Box(w, offsetX + offsetX + (i - 1) * pitch, base(zc + n), kCyan, kCyan);
            if (!c.forward && n < 0) {
                Rh_Call(w, g_fn_draw_set_colour, {RValue(c.redrawColour)});
                Rh_Call(w, g_fn_draw_text, {RValue(offsetX + offsetX + (i - 2) * 7), RValue(top + 15 * (zc + n - 1)),
                                      Tb_Text(std::u32string(1, c.p))});
                Rh_Call(w, g_fn_draw_set_colour, {RValue(kDarkGreen)});
            }
        } else if (c.forward) {
            if (editor && Rh_Equals(Rh_Get(editor, g_var_slide_index), Rh_Real(editor, g_var_n_slide))) {
                Box(w, Tb_Width(w, line(lastLine)), base(zc + n), kRed, kOrange);
                Rh_Call(w, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
            }
        } else {
            Box(w, offsetX + width, base(zc), kRed, kOrange);
            Rh_Call(w, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
        }
    }
}

std::u32string Ed_SelectedText(CInstance* w) {
    std::u32string selected;
    Ed_ForEach(w, kObjectInputText, [&](CInstance* box) {
        if (Tb_Is(Rh_Get(box, g_var_selection_start), 0)) return;
        const std::u32string text = Tb_Get32(box, g_var_text);
        const double from = Rh_Real(box, g_var_selection_start_ordered);
        const double count = Rh_Real(box, g_var_selection_end_ordered) - from;
        selected.clear();
        if (count > 0 && from >= 1 && from <= double(text.size())) selected = text.substr(size_t(from) - 1, size_t(count));
    });
    return selected;
}

void Ed_LineOverlays(CInstance* w, const std::u32string& plain, const std::string& markup, int zc,
                     const std::u32string& selected) {
    const double offsetX = Rh_Real(w, g_var_offset_x);
    const double lineY = Rh_Real(w, g_var_offset_y) + Rh_Real(w, g_var_v_align_offset) + 15 * zc - 15;
    const RValue dyslexia = Rh_GetGlobal(g_var_dislessia);
    auto prefixWidth = [&](const std::u32string& text, double p) {
        return Tb_Width(w, text.substr(0, size_t(p)));
    };

    // Arrow markers: only the arrows the colouring made red. Each earlier
    // marked arrow lengthens the working text by one character, and the
    // arrow's own "-" ends the prefix: 7.6 pixels off for each.
    const std::u32string coloured = Tb_Decode(markup);
    if (Pos(coloured, U"[$=255]-->[$=0]") > 0) {
        std::u32string visible = ReplaceAll(coloured, U"[$=255]-->[$=0]", U"-*>");
        for (const char32_t* tag : {U"[$=16711935]", U"[$=16711680]", U"[$=31192]", U"[$=255]", U"[$=0]", U"[$=41984]",
                                    U"[$=16744833]"})
            visible = ReplaceAll(visible, tag, U"");
        std::u32string work = visible;
        const size_t arrows = Count(visible, U"-*>");
        for (size_t k = 1; k <= arrows; ++k) {
            const double p = Pos(work, U"-*>");
            Rh_Call(w, g_fn_draw_set_alpha, {RValue(1)});
            Rh_Call(w, g_fn_draw_sprite_ext,
                 {RValue(kArrowMarkerSprite), dyslexia, RValue(offsetX + prefixWidth(work, p) - 7.6 * double(k) - 1),
                  RValue(lineY + 1), RValue(0.75), RValue(0.75), RValue(0), RValue(kWhite), RValue(0.75)});
            Rh_Call(w, g_fn_draw_set_alpha, {RValue(1)});
            work.replace(size_t(p) - 1, 3, U"-*<}");
        }
    }

    // The first occurrence of a text counts against the first comment
    // opener of the line; an open string spanning lines hides both marks.
    const bool inString = !Tb_Is(Rh_Get(w, g_var_multiline_string, zc), 0);
    auto beforeComments = [&](const std::u32string& sought) {
        const double at = Pos(plain, sought);
        const double line = Pos(plain, U"//"), block = Pos(plain, U"/*");
        return !inString && (line > at || line == 0) && (block > at || block == 0);
    };

    if (beforeComments(U"debug")) {
        double from = 1;
        for (size_t k = Count(plain, U"debug"); k > 0; --k) {
            const double p = PosFrom(plain, U"debug", from);
            Rh_Call(w, g_fn_draw_set_alpha, {RValue(1)});
            Rh_Call(w, g_fn_draw_sprite_ext,
                 {RValue(kDebugMarkerSprite), RValue(0), RValue(offsetX + prefixWidth(plain, p) - 6), RValue(lineY + 1),
                  RValue(1), RValue(1), RValue(0), RValue(kWhite), RValue(1)});
            Rh_Call(w, g_fn_draw_set_alpha, {RValue(1)});
            from = p + 5;
        }
    }

    // Outlines of the selected text, found from the left without overlap;
    // one or two blanks are too common to be worth marking.
    if (selected.empty() || selected == U" " || selected == U"  " || !beforeComments(selected)) return;
    const bool big = Rh_True(dyslexia);
    const double a = big ? 9 : 7, b = big ? 3 : 1, c = big ? 16 : 14;
    const double selectedWidth = Tb_Width(w, selected);
    double from = 1;
    for (size_t k = Count(plain, selected); k > 0; --k) {
        const double p = PosFrom(plain, selected, from);
        if (p == 0) break;
        const double x1 = offsetX + prefixWidth(plain, p) - a;
        Rh_Call(w, g_fn_draw_set_alpha, {RValue(0.5)});
        Rh_Call(w, g_fn_draw_rectangle,
             {RValue(x1), RValue(lineY + b), RValue(x1 + selectedWidth), RValue(lineY + c), RValue(true)});
        Rh_Call(w, g_fn_draw_set_alpha, {RValue(1)});
        from = p + double(selected.size());
    }
}
