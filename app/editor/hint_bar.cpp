// The hint line is laid out one character every `wf` pixels from x = 35,
// scrolled left by |sugg_span|, so the character under the pointer is found
// by arithmetic, and the step and the drawing agree on where each item is.
#include "app/editor/hint_bar.h"

#include <cmath>

#include "app/compiled_code.h"
#include "app/editor/argument_labels.h"
#include "app/editor/editor_screen.h"
#include "app/editor/palette.h"
#include "app/widgets/text_box.h"
#include "runtime/core/array.h"

namespace {

// Finds the argument label or arrow under the pointer in the hint text, marks it, and draws the
// bar and its balloon from what was found. The step leaves its result in the instance's `sel`,
// `sel_format` and `suggerimento`, and the drawing reads them back, so a new choice shows in the
// same frame only if the step runs first. `sugg_span` goes the other way: the drawing sets it and
// the next step reads it. A click sends the chosen item through Insert into the code box.
constexpr const char* kArrow = "-->";
constexpr const char* kArrowDescription = "La freccia indica gli argomenti utilizzati dalla funzione invocata";
constexpr double kBarTop = 670;

double Builtin(CInstance* self, const NameIdRecord& v) { return Rh_Number(Rh_GetBuiltin(self, v)); }

// A position of the hint or the code, 1-based; below 1 reads the first
// character, past the end reads nothing.
char32_t At(const std::u32string& s, double position) {
    if (s.empty()) return 0;
    const double p = position < 1 ? 1 : std::floor(position);
    return p <= double(s.size()) ? s[size_t(p) - 1] : 0;
}

// An empty `what` leaves the text alone, which the drawing relies on while `sel_format` is still
// empty.
std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    if (!what.empty() && at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}
// `what` must not be empty, since the scan moves on by its length. Text put in is not scanned
// again, so "(" can be replaced by marks that contain "(".
std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with) {
    std::string out;
    for (size_t from = 0;;) {
        const size_t at = text.find(what, from);
        if (at == std::string::npos) return out + text.substr(from);
        out += text.substr(from, at - from) + with;
        from = at + what.size();
    }
}

// True only in the frame the left button goes down, so holding it inserts once.
bool Clicked(CInstance* self) { return Rh_True(Rh_Call(self, g_fn_mouse_check_button_pressed, {RValue(1)})); }

// The item goes in where the cursor's line or call ends: at the first "}",
// "(" or line feed at or after the cursor, a blank before it after a ")".
void Insert(CInstance* self, std::string sel) {
    CInstance* box = Rh_InstanceOf(Rh_Get(self, g_var_box));
    if (!box) return;
    const std::u32string m = Tb_Decode(Rh_String(Rh_Script(self, self, kxl_Script_input_text_get_text, {Rh_Get(self, g_var_box)})));
    double cursor = Rh_Real(box, g_var_cursor_position);
    while (At(m, cursor) != U'}' && At(m, cursor) != U'(' && At(m, cursor) != U'\n' && cursor < double(m.size())) cursor += 1;
    // In "suona (a)" and a line feed, a cursor at 9 moves on to the line feed at 10, finds ")" at
    // 9 and gets the blank.
    if ((At(m, cursor) == U'}' || At(m, cursor) == U'\n') && At(m, cursor - 1) == U')') sel = " " + sel;
    // Stored before the insertion because Pal_InsertAtCursor is given the text but no position.
    Rh_Set(box, g_var_cursor_position, RValue(cursor));
    const std::string inserted = sel + " ";
    Pal_InsertAtCursor(self, inserted);
}

}  // namespace

// "(x:1)" becomes "[$=0]([$=31192]x[$=16711935]:[$=0]1)[$=c_white]".
std::string Ed_HighlightLabel(const std::string& sel) {
    std::string f = ReplaceAll(sel, "(", "[$=0]([$=31192]");
    f = ReplaceAll(f, ":", "[$=16711935]:[$=0]");
    // The first quote is set aside as a word so that the next call reaches the second one;
    // otherwise both replacements would hit the same quote.
    f = ReplaceFirst(f, "\"", "prima_virgoletta");
    f = ReplaceFirst(f, "\"", "\"[$=0]");
    f = ReplaceFirst(f, "prima_virgoletta", "[$=16744833]\"");
    return ReplaceAll(f, ")", ")[$=c_white]");
}

void Ed_HintBarStep(CInstance* self, CInstance*) {
    const std::string hint = Rh_String(Rh_Get(self, g_var_suggerimento));
    const std::u32string h = Tb_Decode(hint);
    const double wf = Rh_Real(self, g_var_wf);
    if (!(wf > 0)) return;
    const double x = ((Builtin(self, g_var_mouse_x) - 35) + std::fabs(Rh_Real(self, g_var_sugg_span))) / wf;
    // With `wf` 10, no scroll and the pointer at 75, x is 4 and q is 5; with a `sugg_span` of -20,
    // q is 7.
    const double q = std::floor(x) + 1;
    // The pointer may be on any of the arrow's three characters, so the arrow may start at q or up
    // to two before it.
    for (double start : {q, q - 1, q - 2}) {
        if (At(h, start) != U'-' || At(h, start + 1) != U'-' || At(h, start + 2) != U'>') continue;
        Rh_Set(self, g_var_sel, Rh_Text(kArrow));
        Rh_Set(self, g_var_suggerimento_argomento, Rh_Text(kArrowDescription));
        if (Clicked(self)) Insert(self, kArrow);
        return;
    }
    Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
    const double len = double(h.size());
    const char32_t c = At(h, q);
    Rh_Set(self, g_var_len, RValue(len));
    Rh_Set(self, g_var_pos, RValue(q));
    // Brackets and the blank between two labels select nothing, and `sel` keeps its earlier value.
    if (c == U')' || c == U'(' || (c == U' ' && At(h, q - 1) == U')' && At(h, q + 1) == U'(')) return;
    std::u32string right, left;
    // In "suona (nota) --> (v)" with q at 10, this collects "a" and the loop below "no", giving
    // "(nota)".
    for (double k = 1; At(h, q + k) != U')'; k += 1) {
        if (q + k >= len) return;
        right += At(h, q + k);
    }
    for (double k = 1; At(h, q - k) != U'('; k += 1) {
        // Needed to end the loop: below 1, At keeps returning the first character, which need not
        // be "(".
        if (q - k <= 2) return;
        left.insert(left.begin(), At(h, q - k));
    }
    const std::string sel = "(" + Tb_Encode(left + std::u32string(1, c) + right) + ")";
    const std::string marked = Ed_HighlightLabel(sel);
    Rh_Set(self, g_var_sel, Rh_Text(sel));
    Rh_Set(self, g_var_sel_format, Rh_Text(marked));
    // A label that occurs twice is marked at its first place, which is also where the drawing
    // looks for it.
    const std::string shown = ReplaceFirst(hint, sel, marked);
    Rh_Set(self, g_var_suggerimento, Rh_Text(shown));
    Rh_Set(self, g_var_suggerimento_argomento, Rh_Text(Hint_Describe(sel, shown)));
    if (Clicked(self)) Insert(self, sel);
}

void Ed_DrawHintBar(CInstance* self) {
    Rh_Call(self, g_fn_draw_set_colour, {RValue(kColourWhite)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(0)});
    const std::string hint = Rh_String(Rh_Get(self, g_var_suggerimento));
    if (hint.empty() || !Rh_Equals(RValue(Ed_Option(self, "ico_select", 0)), 0)) return;
    const double roomWidth = Builtin(self, g_var_room_width), roomHeight = Builtin(self, g_var_room_height);
    const double wf = Rh_Real(self, g_var_wf);
    const bool dyslexia = Rh_True(Rh_GetGlobal(g_var_dislessia));
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(0.85)});
    Rh_Call(self, g_fn_draw_rectangle_colour,
         {RValue(0), RValue(kBarTop), RValue(roomWidth), RValue(700), RValue(kColourDarkGrey), RValue(kColourDarkGrey),
          RValue(kColourDarkGrey), RValue(kColourDarkGrey), RValue(false)});
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(1)});
    double span = Rh_Real(self, g_var_sugg_span);
    Rh_Call(self, g_fn_draw_sprite, {RValue(double(kSpriteHintIcon)), RValue(0), RValue(span + 5), RValue(672)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(kColourWhite)});
    const std::string sel = Rh_String(Rh_Get(self, g_var_sel));
    // Takes the marks out again, so that lengths and widths count only the characters that show.
    const std::string raw = ReplaceFirst(hint, Rh_String(Rh_Get(self, g_var_sel_format)), sel);
    Rh_Set(self, g_var_suggerimento_raw, Rh_Text(raw));
    double xx = 0;
    if (!sel.empty()) {
        const RValue col = Rh_Script(self, self, kxl_Script___background_get_colour, {});
        Rh_Set(self, g_var_col, col);
        // Choosing the arrow leaves `sel_format` at the last label, so `raw` may have an arrow in
        // that label's place; the unchanged hint gives the right position.
        const std::string& within = sel == kArrow ? hint : raw;
        // The text before the label is decoded so that an accented letter counts as one character,
        // not two bytes.
        const double at = double(Tb_Decode(within.substr(0, within.find(sel))).size());
        const double width = Rh_Number(Rh_Call(self, g_fn_string_width, {Rh_Text(sel)}));
        // The label's centre: with 6 characters before it, `wf` 10, width 60 and no scroll, 35 +
        // 60 + 30 = 125.
        xx = 35 + at * wf + width / 2 + span;
        Rh_Set(self, g_var_xx, RValue(xx));
        // Keeps the balloon's right edge at least 10 pixels inside the room; the triangle below
        // still points at `xx`.
        const double xxx = std::min(xx, roomWidth - 160);
        Rh_Set(self, g_var_xxx, RValue(xxx));
        Rh_Call(self, g_fn_draw_roundrect_color, {RValue(xxx - 150), RValue(550), RValue(xxx + 150), RValue(650), col, col, RValue(false)});
        if (xx < roomWidth - 20)
            Rh_Call(self, g_fn_draw_triangle_color,
                 {RValue(xx - 10), RValue(650), RValue(xx + 10), RValue(650), RValue(xx), RValue(660), col, col, col, RValue(false)});
        const double w = width / 2 + 4;
        Rh_Call(self, g_fn_draw_roundrect_color_ext,
             {RValue(xx - w), RValue(roomHeight - 26), RValue(xx + w - 1), RValue(roomHeight - 4), RValue(20), RValue(20),
              RValue(kColourWhite), RValue(15132390), RValue(false)});
        Rh_Call(self, g_fn_draw_set_halign, {RValue(1)});
        Rh_Call(self, g_fn_draw_set_valign, {RValue(1)});
        Rh_Call(self, g_fn_draw_text_ext_colour,
             {RValue(xxx), RValue(roomHeight - 100), Rh_Get(self, g_var_suggerimento_argomento), RValue(15), RValue(275),
              RValue(kColourWhite), RValue(kColourWhite), RValue(kColourWhite), RValue(kColourWhite), RValue(1)});
        // Alignment stays set between draw calls, so it goes back to left and top before the
        // hint's own text.
        Rh_Call(self, g_fn_draw_set_valign, {RValue(0)});
        Rh_Call(self, g_fn_draw_set_halign, {RValue(0)});
        Rh_Call(self, g_fn_draw_roundrect_color_ext,
             {RValue(xx - w - 1), RValue(roomHeight - 27), RValue(xx + w), RValue(roomHeight - 3), RValue(20), RValue(20),
              RValue(kColourDarkGrey), RValue(kColourDarkGrey), RValue(true)});
    }
    Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
    const double longest = dyslexia ? 140 : 180;
    const bool resting = Builtin(self, g_var_mouse_y) > roomHeight - 30 && Builtin(self, g_var_mouse_x) > roomWidth - 150;
    if (double(Tb_Decode(raw).size()) > longest && resting) {
        // A text 1500 wide scrolls 2 pixels a draw until the span is -262, the first step past
        // 261. Leaving the corner resets it to 0 at once.
        if (std::fabs(span) < Rh_Number(Rh_Call(self, g_fn_string_width, {Rh_Text(raw)})) - 1239) span -= 2;
    } else {
        span = 0;
    }
    Rh_Set(self, g_var_sugg_span, RValue(span));
    Rh_Script(self, self, kxl_Script_draw_text_custom, {RValue(35 + span), RValue(dyslexia ? 675 : 678), Rh_Text(hint), RValue(1)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(0)});
    // `sel` is not empty here, so `xx` was computed above.
    if (sel == kArrow)
        Rh_Call(self, g_fn_draw_sprite_ext,
             {RValue(50), RValue(dyslexia ? 1 : 0), RValue(xx - 13), RValue(dyslexia ? 676 : 678), RValue(0.75), RValue(0.75),
              RValue(0), RValue(kColourWhite), RValue(1)});
}
