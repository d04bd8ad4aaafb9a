// How a text box shows itself. Its text and its selection are kept in two
// surfaces (`sf_main`, `sf_selection`, each `width` + `eoln_width` by `height`),
// redrawn only when the step asks (`update_surfaces`) or a surface was lost;
// every frame the surfaces go to the screen under the box's matrix, then the
// blinking cursor. The selection is drawn tinted with its background colour,
// or through the selection shader (shader 0 of the game data), which paints
// the background behind the selected characters and turns the text over it
// into the selected-text colour.
//
// The draw event draws the boxes of the run and dialog rooms plainly and the
// editor room's code box with its syntax colouring: a redraw lays the plain
// text, then each line's colour markup over it, written (not blended) so the
// markup's own pixels stand. A box whose `draw_end` is 1 is drawn by the
// draw-end event instead, last, in any room.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/base/game_indices.h"
#include "app/widgets/text_box.h"
#include "app/widgets/code_box_hooks.h"
#include "app/base/runhost_glue.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"
#include "runtime/gfx/display.h"

namespace {

constexpr int kWorldMatrix = 2;
constexpr int kSelectionShader = game_shader::sh_selection;
constexpr int kMiddleButton = 3;
constexpr double kDrawEndDepth = -9999;
constexpr double kWhite = 16777215;

bool Exists(CInstance* w, const NameIdRecord& surface) {
    return Rh_True(Rh_Call(w, g_fn_surface_exists, {Rh_Get(w, surface)}));
}

// A program gives its box any size: a side of no pixel or less (or none at
// all) is made one pixel, as the builtin makes no surface of none, and one
// past what a side can be is made the largest, which the device refuses
// without an error; a surface it will not make leaves the text undrawn and
// the box up. Whether the surface exists.
bool EnsureSurface(CInstance* w, const NameIdRecord& surface) {
    if (Exists(w, surface)) return true;
    auto side = [](double pixels) { return std::min(std::max(1.0, pixels), 2147483647.0); };
    const double width = side(Rh_Real(w, g_var_width) + Rh_Real(w, g_var_eoln_width));
    const double height = side(Rh_Real(w, g_var_height));
    Rh_Set(w, surface, Rh_Call(w, g_fn_surface_create, {RValue(width), RValue(height)}));
    return Exists(w, surface);
}

bool SelectionShown(CInstance* w) {
    return Tb_Flag(w, g_var_selection_enabled) && !Tb_Is(Rh_Get(w, g_var_selection_start), 0);
}

std::u32string Copy(const std::u32string& text, double from, double count) {
    if (from < 1) count += from - 1, from = 1;
    if (count <= 0 || from > double(text.size())) return {};
    return text.substr(size_t(from) - 1, size_t(count));
}

void ScriptCall(CInstance* w, RValue& (*script)(CInstance*, CInstance*, RValue&, int, RValue**), RValue value) {
    RValue ignored;
    RValue* args[1] = {&value};
    script(w, w, ignored, 1, args);
}

// What both redraws begin with: the selection surface redrawn, then the text
// surface made the target and, unless the caller clears it, cleared; false,
// with nothing drawn, when the text surface could not be made.
bool BeginRedraw(CInstance* w, bool clear = true) {
    Rh_Set(w, g_var_update_surfaces, RValue(false));
    Rh_Call(w, g_fn_draw_set_font, {Rh_Get(w, g_var_font)});
    Rh_Call(w, g_fn_matrix_set, {RValue(kWorldMatrix), Rh_Get(w, g_var_matrix_local)});
    if (Tb_Flag(w, g_var_selection_enabled) && EnsureSurface(w, g_var_sf_selection) && SelectionShown(w))
        Tb_DrawSelectionRectangles(w, w);
    if (!EnsureSurface(w, g_var_sf_main)) return false;
    Rh_Call(w, g_fn_surface_set_target, {Rh_Get(w, g_var_sf_main)});
    // Written, not blended: the surface keeps the text's own alpha.
    ScriptCall(w, kxl_Script_draw_enable_alphablend, RValue(false));
    ScriptCall(w, kxl_Script_draw_set_alpha_test, RValue(true));
    ScriptCall(w, kxl_Script_draw_set_alpha_test_ref_value, RValue(0));
    if (clear) Rh_Call(w, g_fn_draw_clear_alpha, {RValue(0), RValue(0)});
    return true;
}

void ForgetRows(const CInstance* w);

void Redraw(CInstance* w) {
    // The code box's redraw may no longer draw only the rows it changed.
    ForgetRows(w);
    if (!BeginRedraw(w)) return;
    Rh_Call(w, g_fn_draw_set_halign, {Rh_Get(w, g_var_h_align)});
    Rh_Call(w, g_fn_draw_set_valign, {RValue(0)});
    Rh_Call(w, g_fn_draw_set_colour, {Rh_Get(w, g_var_color)});
    Rh_Call(w, g_fn_draw_set_alpha, {Rh_Get(w, g_var_alpha)});
    Rh_Call(w, g_fn_draw_text_ext,
         {Rh_Get(w, g_var_offset_x), RValue(Rh_Real(w, g_var_offset_y) + Rh_Real(w, g_var_v_align_offset)),
          Rh_Get(w, g_var_text_draw), Rh_Get(w, g_var_line_separation), RValue(-1)});
    Rh_Call(w, g_fn_draw_set_alpha, {RValue(1)});
    ScriptCall(w, kxl_Script_draw_set_alpha_test, RValue(false));
    ScriptCall(w, kxl_Script_draw_enable_alphablend, RValue(true));
    Rh_Call(w, g_fn_surface_reset_target);
}

void DrawSelection(CInstance* w, bool throughShader) {
    const RValue x = RValue(-Rh_Real(w, g_var_origin_x)), y = RValue(-Rh_Real(w, g_var_origin_y));
    const RValue selection = Rh_Get(w, g_var_sf_selection);
    if (!throughShader) {
        Rh_Call(w, g_fn_draw_surface_ext,
             {selection, x, y, RValue(1), RValue(1), RValue(0), Rh_Get(w, g_var_selection_color_background),
              Rh_Get(w, g_var_selection_alpha_background)});
        return;
    }
    Rh_Call(w, g_fn_shader_set, {RValue(kSelectionShader)});
    if (Rh_Get(w, g_var_uniform_alpha).Kind() == VALUE_UNDEFINED) {
        const RValue shader(kSelectionShader);
        Rh_Set(w, g_var_uniform_sf_selection, Rh_Call(w, g_fn_shader_get_sampler_index, {shader, Rh_Text("sf_selection")}));
        Rh_Set(w, g_var_uniform_selection_color_text,
               Rh_Call(w, g_fn_shader_get_uniform, {shader, Rh_Text("selection_color_text")}));
        Rh_Set(w, g_var_uniform_selection_color_background,
               Rh_Call(w, g_fn_shader_get_uniform, {shader, Rh_Text("selection_color_background")}));
        Rh_Set(w, g_var_uniform_alpha, Rh_Call(w, g_fn_shader_get_uniform, {shader, Rh_Text("alpha")}));
    }
    Rh_Call(w, g_fn_texture_set_stage, {Rh_Get(w, g_var_uniform_sf_selection), Rh_Call(w, g_fn_surface_get_texture, {selection})});
    Rh_Call(w, g_fn_shader_set_uniform_f,
         {Rh_Get(w, g_var_uniform_selection_color_text), Rh_Get(w, g_var_selection_red_text),
          Rh_Get(w, g_var_selection_green_text), Rh_Get(w, g_var_selection_blue_text),
          Rh_Get(w, g_var_selection_alpha_text)});
    Rh_Call(w, g_fn_shader_set_uniform_f,
         {Rh_Get(w, g_var_uniform_selection_color_background), Rh_Get(w, g_var_selection_red_background),
          Rh_Get(w, g_var_selection_green_background), Rh_Get(w, g_var_selection_blue_background),
          Rh_Get(w, g_var_selection_alpha_background)});
    Rh_Call(w, g_fn_shader_set_uniform_f, {Rh_Get(w, g_var_uniform_alpha), Rh_Get(w, g_var_alpha)});
    Rh_Call(w, g_fn_draw_surface, {selection, x, y});
}

void DrawCursor(CInstance* w) {
    const double a = Tb_CursorAlpha(w);
    if (!(a > 0)) return;
    Rh_Call(w, g_fn_matrix_set, {RValue(kWorldMatrix), Rh_Get(w, g_var_matrix_cursor)});
    Rh_Call(w, g_fn_draw_sprite_ext,
         {Rh_Get(w, g_var_cursor), RValue(0), Rh_Get(w, g_var_cursor_offset_x), Rh_Get(w, g_var_cursor_offset_y),
          Rh_Get(w, g_var_cursor_scale), Rh_Get(w, g_var_cursor_scale), RValue(0), Rh_Get(w, g_var_color),
          RValue(a)});
}

// Where the text surface shows the box's own coordinates, with a margin
// wider than any glyph reaches beyond its advance. Known only while the box
// draws under a plain translation and scale and the text goes left and top
// aligned; otherwise the box draws its text whole.
struct Shown {
    bool known = false;
    double left = 0, right = 0, top = 0, bottom = 0;
    bool Rows(double y, double height) const { return !known || (y + height >= top && y <= bottom); }
};
constexpr double kShownMargin = 64;
bool g_drawShownOnly = true;

Shown ShownArea(CInstance* w) {
    Shown shown;
    if (!g_drawShownOnly) return shown;
    const RValue m = Rh_Get(w, g_var_matrix_local);
    if (m.Kind() != VALUE_ARRAY || !m.pArray || Array_Length(m.pArray) < 16) return shown;
    auto at = [&](int k) { return Rh_Number(*Array_ElementAt(m.pArray, k)); };
    const double sx = at(0), sy = at(5);
    if (!(sx > 0 && sy > 0) || at(1) != 0 || at(4) != 0) return shown;
    if (!Tb_Is(Rh_Call(w, g_fn_draw_get_halign), 0) || !Tb_Is(Rh_Call(w, g_fn_draw_get_valign), 0)) return shown;
    const double width = Rh_Real(w, g_var_width) + Rh_Real(w, g_var_eoln_width), height = Rh_Real(w, g_var_height);
    shown.left = -at(12) / sx - kShownMargin;
    shown.right = (width - at(12)) / sx + kShownMargin;
    shown.top = -at(13) / sy - kShownMargin;
    shown.bottom = (height - at(13)) / sy + kShownMargin;
    shown.known = std::isfinite(shown.left + shown.right + shown.top + shown.bottom);
    return shown;
}

// The characters [from, to) of a line of text drawn at x that fall where the
// surface shows, and where the first of them starts. A font draws each
// character one width after the last, so the part drawn where it starts
// puts every glyph where the whole line would; what lies off the surface
// draws no pixel either way.
struct ShownPart {
    size_t from = 0, to = 0;
    double x = 0;
};
ShownPart ShownCharacters(TbWidths& widths, const std::u32string& text, double x, const Shown& shown) {
    ShownPart part{0, text.size(), x};
    if (!shown.known) return part;
    double pen = x;
    size_t k = 0;
    for (; k < text.size(); ++k) {
        const double advance = widths.Of(text[k]);
        if (pen + advance >= shown.left) break;
        pen += advance;
    }
    part.from = k, part.x = pen;
    for (; k < text.size() && pen <= shown.right; ++k) pen += widths.Of(text[k]);
    part.to = k;
    return part;
}

// Rows (from 1) that a redraw draws: all, or those of a span.
struct RowRange {
    int first = 1, last = 1 << 30;
    bool Holds(int row) const { return row >= first && row <= last; }
};

// The plain text as draw_text_ext would lay it out (a line every
// separation pixels), each line only where the surface shows it and the
// range holds. Text with a carriage return or a NUL, or a separation that is
// not whole, goes whole.
void DrawPlainText(CInstance* w, double x, double top, const std::u32string& drawn, const Shown& shown,
                   const RowRange& range = {}) {
    const double separation = Rh_Real(w, g_var_line_separation);
    const bool plain = drawn.find_first_of(std::u32string(U"\r") + char32_t(0)) == std::u32string::npos;
    if (!shown.known || !plain || separation < 0 || separation != std::floor(separation)) {
        Rh_Call(w, g_fn_draw_text_ext,
             {RValue(x), RValue(top), Rh_Get(w, g_var_text_draw), Rh_Get(w, g_var_line_separation), RValue(-1)});
        return;
    }
    const double height = Rh_Number(Rh_Call(w, g_fn_string_height, {Rh_Text("A")}));
    TbWidths widths(w);
    size_t start = 0;
    for (double row = 0; start <= drawn.size(); row += 1) {
        size_t end = drawn.find(U'\n', start);
        if (end == std::u32string::npos) end = drawn.size();
        const double y = top + separation * row;
        if (end > start && shown.Rows(y, height) && range.Holds(int(row) + 1)) {
            const std::u32string line = drawn.substr(start, end - start);
            const ShownPart part = ShownCharacters(widths, line, x, shown);
            if (part.to > part.from)
                Rh_Call(w, g_fn_draw_text, {RValue(part.x), RValue(y), Tb_Text(line.substr(part.from, part.to - part.from))});
        }
        start = end + 1;
    }
}

// A line's markup cut to what the surface shows: the pieces (a colour tag
// and the text up to the next) wholly off it go, the first and last kept
// lose their characters off it, and the markup starts where its first kept
// character stands. Returns how many pieces the whole markup has, which the
// renderer counts in `i` (an unclosed tag is not one); 0 when the markup is
// drawn whole (a piece that holds a line feed among other text).
double CropMarkup(CInstance* w, std::u32string& markup, double& x, const Shown& shown) {
    const std::u32string open = U"[$=";
    if (!shown.known || markup.compare(0, open.size(), open) != 0) return 0;
    struct Piece {
        std::u32string tag, text;
    };
    std::vector<Piece> pieces;
    std::u32string tail;  // an unclosed tag ends what is drawn
    for (size_t at = 0; at < markup.size();) {
        if (markup.compare(at, open.size(), open) != 0) return 0;
        const size_t close = markup.find(U']', at);
        if (close == std::u32string::npos) {
            tail = markup.substr(at);
            break;
        }
        const size_t next = std::min(markup.find(open, close + 1), markup.size());
        pieces.push_back({markup.substr(at, close + 1 - at), markup.substr(close + 1, next - close - 1)});
        at = next;
    }
    TbWidths widths(w);
    std::u32string kept;
    double pen = x, start = x;
    bool started = false;
    for (const Piece& p : pieces) {
        if (p.text.find(U'\n') != std::u32string::npos && p.text.find_first_not_of(U'\n') != std::u32string::npos)
            return 0;
        const double width = widths.Of(p.text);
        if (pen > shown.right) break;
        if (!started && pen + width < shown.left) {
            pen += width;
            continue;
        }
        const ShownPart part = ShownCharacters(widths, p.text, pen, shown);
        if (!started) start = part.x, started = true;
        kept += p.tag + p.text.substr(part.from, part.to - part.from);
        pen += width;
    }
    markup = kept + tail;
    x = started ? start : pen;
    return double(pieces.size());
}

// What each redraw of the editor's code box left on its surface, row by row,
// so the window need take again only the rows a key changed. A row's digest
// holds everything its drawing reads that may differ from row to row (its
// text, its markup, its string state); the redraw's digest everything the
// rows share (placing, font, colour, the selection, what the surface shows).
// The rows a redraw changed are those whose digest differs from the last
// redraw's; where that cannot be told (the shared part changed, a bracket
// at the cursor boxes a row that may be anywhere, the text goes whole), the
// change is unknown and the page is taken whole.
struct RowDigest {
    uint64_t h = 0xcbf29ce484222325ull;
    void Mix(uint64_t v) { h = (h ^ v) * 0x100000001b3ull ^ (h >> 29); }
    void Bits(double v) {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        Mix(b);
    }
    void Text(const std::u32string& text) {
        Mix(text.size());
        for (char32_t c : text) Mix(c);
    }
};

struct RowMemory {
    const CInstance* box = nullptr;
    bool known = false;
    uint64_t shared = 0;
    std::vector<uint64_t> rows;
};
RowMemory g_rowMemory;
void ForgetRows(const CInstance* w) {
    if (g_rowMemory.box == w) g_rowMemory.known = false;
}

// The rows the last redraw changed, as box coordinates: none, a span, or unknown.
struct ChangedRows {
    const CInstance* box = nullptr;
    bool known = false, any = false;
    double top = 0, bottom = 0;
};
ChangedRows g_changedRows;

bool BracketAtCursor(CInstance* w, const std::u32string& drawn) {
    const double cursor = Rh_Real(w, g_var_cursor_position);
    if (drawn.empty()) return false;
    const size_t at = cursor < 1 ? 0 : size_t(cursor) - 1;
    if (at >= drawn.size()) return false;
    const char32_t c = drawn[at];
    return c == U'{' || c == U'}' || c == U'(' || c == U')';
}

uint64_t SharedDigest(CInstance* w, double x, double top, const Shown& shown, const std::u32string& selected) {
    RowDigest d;
    for (double v : {x, top, Rh_Real(w, g_var_line_separation), Rh_Real(w, g_var_width), Rh_Real(w, g_var_eoln_width),
                     Rh_Real(w, g_var_height), shown.left, shown.right, shown.top, shown.bottom, double(shown.known)})
        d.Bits(v);
    for (const NameIdRecord* v : {&g_var_color, &g_var_alpha, &g_var_font, &g_var_sf_main}) d.Bits(Rh_Real(w, *v));
    const RValue m = Rh_Get(w, g_var_matrix_local);
    if (m.Kind() == VALUE_ARRAY && m.pArray)
        for (int k = 0; k < Array_Length(m.pArray); ++k) d.Bits(Rh_Number(*Array_ElementAt(m.pArray, k)));
    d.Mix(uint64_t(Rh_True(Rh_GetGlobal(g_var_dislessia))));
    d.Text(selected);
    return d.h;
}

// Takes the rows of this redraw against the last one's.
void CompareRows(CInstance* w, bool comparable, uint64_t shared, std::vector<uint64_t>&& rows, double top) {
    RowMemory& m = g_rowMemory;
    ChangedRows changed;
    changed.box = w;
    changed.known = comparable && m.known && m.box == w && m.shared == shared;
    if (changed.known) {
        const size_t count = std::max(rows.size(), m.rows.size());
        size_t first = count, last = 0;
        for (size_t k = 0; k < count; ++k) {
            const uint64_t now = k < rows.size() ? rows[k] : 0, before = k < m.rows.size() ? m.rows[k] : 0;
            if (now == before) continue;
            first = std::min(first, k), last = k;
        }
        changed.any = first < count;
        // Row k (from 1) is drawn at top + 15 (k - 1); its glyphs, its
        // markup and its marks stay within a row above and two below.
        changed.top = top + 15 * (double(first) - 2);
        changed.bottom = top + 15 * (double(last) + 2);
    }
    g_changedRows = changed;
    m.box = w, m.known = comparable, m.shared = shared, m.rows = std::move(rows);
}

// One row of the code box drawn over the plain text: its markup, unless the
// row lies inside a block comment it does not close (it keeps the plain
// text's colour), and its marks.
void DrawCodeRow(CInstance* w, const CodeBoxLines& lines, int zc, const std::string& markup, double x, double top,
                 const Shown& shown, const std::u32string& selected) {
    if (!Tb_Is(Rh_Get(w, g_var_multiline_comment, zc), 0) && markup.find("*/") == std::string::npos) return;
    const double lineY = top + 15 * zc - 15;
    std::u32string drawnMarkup = Tb_Decode("[$=0]" + markup);
    double markupX = x;
    const double pieces = CropMarkup(w, drawnMarkup, markupX, shown);
    RValue at[4] = {RValue(markupX), RValue(lineY), Tb_Text(drawnMarkup), RValue(1)};
    RValue* args[4] = {&at[0], &at[1], &at[2], &at[3]};
    RValue ignored;
    kxl_Script_draw_text_custom(w, w, ignored, 4, args);
    if (pieces > 0) Rh_Set(w, g_var_i, RValue(pieces));
    Tb_LineOverlays(w, lines.tdc[size_t(zc)], markup, zc, selected);
}

// Row zc coloured (the colouring reads the row from `ctext` and its number
// from `zc`, and leaves its markup in `ctext`), with its digest.
std::string ColouredRow(CInstance* w, const CodeBoxLines& lines, int zc, uint64_t& digest) {
    Rh_Set(w, g_var_zc, RValue(double(zc)));
    Rh_Set(w, g_var_ctext, Tb_Text(lines.tdc[size_t(zc)]));
    Tb_ColourCodeLine(w);
    std::string markup = Rh_String(Rh_Get(w, g_var_ctext));
    RowDigest row;
    row.Text(lines.tdc[size_t(zc)]);
    row.Text(Tb_Decode(markup));
    row.Mix(uint64_t(Tb_Is(Rh_Get(w, g_var_multiline_comment, zc), 0)));
    row.Mix(uint64_t(Tb_Is(Rh_Get(w, g_var_multiline_string, zc), 0)));
    digest = row.h;
    return markup;
}

// The rows [first, last] whose digests differ from the last redraw's, when
// that redraw drew this box with the same shared part onto the surface it
// still has: false when the change cannot be told. No row changed: first
// is past last.
bool RowsChangedSince(const CInstance* w, uint64_t shared, const std::vector<uint64_t>& rows, int& first, int& last) {
    const RowMemory& m = g_rowMemory;
    if (!m.known || m.box != w || m.shared != shared) return false;
    const size_t count = std::max(rows.size(), m.rows.size());
    first = int(count), last = 0;
    for (size_t k = 0; k < count; ++k) {
        const uint64_t now = k < rows.size() ? rows[k] : 0, before = k < m.rows.size() ? m.rows[k] : 0;
        if (now != before) first = std::min(first, int(k)), last = int(k);
    }
    return true;
}

// The code box's redraw: the plain text, then every line coloured in order
// and its markup drawn over it (a line inside a block comment that does not
// close it keeps the plain text's colour). Only what the surface shows is
// drawn: a line of any length costs the few characters in view. Where the
// rows a key changed are known before the drawing (the redraw before drew
// the same box, placed and shared alike, onto the surface it still holds),
// only the band those rows reach is cleared and drawn again, by the rows
// whose glyphs reach it, cut to it: every pixel of the surface ends as the
// whole redraw would leave it, each row drawn where and in the order it
// would be.
void EditorRedraw(CInstance* w, CInstance* editor) {
    const bool hadSurface = Exists(w, g_var_sf_main);
    if (!BeginRedraw(w, false)) {
        ForgetRows(w);
        return;
    }
    const double x = Rh_Real(w, g_var_offset_x);
    const double top = Rh_Real(w, g_var_offset_y) + Rh_Real(w, g_var_v_align_offset);
    Rh_Call(w, g_fn_draw_set_colour, {Rh_Get(w, g_var_color)});
    Rh_Call(w, g_fn_draw_set_alpha, {Rh_Get(w, g_var_alpha)});
    const Shown shown = ShownArea(w);

    // Each line feed opens the line after it: line k >= 2 starts with it.
    CodeBoxLines lines;
    lines.drawn = Tb_Decode(Rh_String(Rh_Get(w, g_var_text_draw)));
    const std::u32string& text = lines.drawn;
    const bool plain = text.find_first_of(std::u32string(U"\r") + char32_t(0)) == std::u32string::npos;
    const bool comparable = shown.known && plain && Rh_Real(w, g_var_line_separation) == 15 && !BracketAtCursor(w, text);
    if (!comparable) {
        Rh_Call(w, g_fn_draw_clear_alpha, {RValue(0), RValue(0)});
        DrawPlainText(w, x, top, text, shown);
    }
    for (int k = 0; k <= 41; ++k) Rh_Set(w, g_var_tdc, Rh_Text(""), k);
    lines.tdc.assign(2, std::u32string());
    for (size_t i = 0; i < text.size(); ++i) {
        lines.tdc.back() += text[i];
        if (i + 1 < text.size() && text[i + 1] == U'\n') lines.tdc.emplace_back();
    }
    const int count = int(lines.tdc.size()) - 1;
    Rh_Set(w, g_var_ct_len, RValue(double(text.size())));
    Rh_Set(w, g_var_blc, RValue(double(count)));
    for (int k = 1; k <= count; ++k) Rh_Set(w, g_var_tdc, Tb_Text(lines.tdc[size_t(k)]), k);
    const std::u32string selected = Tb_SelectedText(w);
    Rh_SetGlobal(g_var_selected_text, Tb_Text(selected));
    std::vector<uint64_t> rows(size_t(count) + 1, 0);
    if (!comparable) {
        // A bracket at the cursor boxes rows that may be anywhere, drawn as
        // the rows are coloured.
        for (int zc = 1; zc <= count; ++zc) {
            Tb_BracketHighlight(w, lines, zc, editor);
            const std::string markup = ColouredRow(w, lines, zc, rows[size_t(zc)]);
            DrawCodeRow(w, lines, zc, markup, x, top, shown, selected);
        }
    } else {
        // No bracket at the cursor: the highlight draws nothing, and the
        // colouring reads nothing the drawing writes, so every row is
        // coloured first.
        std::vector<std::string> markups(size_t(count) + 1);
        for (int zc = 1; zc <= count; ++zc) markups[size_t(zc)] = ColouredRow(w, lines, zc, rows[size_t(zc)]);
        int first = 0, last = 0;
        const bool partial =
            hadSurface && RowsChangedSince(w, SharedDigest(w, x, top, shown, selected), rows, first, last);
        RowRange range;
        if (partial) {
            // The band the changed rows reach (a row above and two below
            // each, as the window's limit takes them), in surface pixels
            // under the box's translation and scale; the rows whose glyphs
            // reach it.
            const RValue m = Rh_Get(w, g_var_matrix_local);
            const double sy = Rh_Number(*Array_ElementAt(m.pArray, 5)), ty = Rh_Number(*Array_ElementAt(m.pArray, 13));
            const double bandTop = top + 15 * (double(first) - 2), bandBottom = top + 15 * (double(last) + 2);
            const int y1 = std::max(int(std::floor(sy * bandTop + ty)), 0), y2 = int(std::ceil(sy * bandBottom + ty));
            const double surfaceWidth = Rh_Number(Rh_Call(w, g_fn_surface_get_width, {Rh_Get(w, g_var_sf_main)}));
            GR_Set_Scissor(0, y1, int(surfaceWidth), first <= last ? y2 - y1 : 0);
            // Cleared as the whole surface would be: written, not blended,
            // every pixel of the band with no colour and no alpha.
            ScriptCall(w, kxl_Script_draw_set_alpha_test, RValue(false));
            Rh_Call(w, g_fn_draw_set_colour, {RValue(0)});
            Rh_Call(w, g_fn_draw_set_alpha, {RValue(0)});
            Rh_Call(w, g_fn_draw_rectangle,
                    {RValue(shown.left), RValue(bandTop - 15), RValue(shown.right), RValue(bandBottom + 15), RValue(false)});
            ScriptCall(w, kxl_Script_draw_set_alpha_test, RValue(true));
            Rh_Call(w, g_fn_draw_set_colour, {Rh_Get(w, g_var_color)});
            Rh_Call(w, g_fn_draw_set_alpha, {Rh_Get(w, g_var_alpha)});
            range = RowRange{first - 3, last + 3};
        } else {
            Rh_Call(w, g_fn_draw_clear_alpha, {RValue(0), RValue(0)});
        }
        DrawPlainText(w, x, top, text, shown, range);
        int lastDrawn = 0;
        for (int zc = 1; zc <= count; ++zc) {
            if (!Tb_Is(Rh_Get(w, g_var_multiline_comment, zc), 0) && markups[size_t(zc)].find("*/") == std::string::npos)
                continue;
            lastDrawn = zc;
            if (range.Holds(zc)) DrawCodeRow(w, lines, zc, markups[size_t(zc)], x, top, shown, selected);
        }
        // The last row drawn leaves the pieces of its markup in `i`, as the
        // whole redraw does; outside the band it draws no pixel.
        if (partial && lastDrawn > 0 && !range.Holds(lastDrawn))
            DrawCodeRow(w, lines, lastDrawn, markups[size_t(lastDrawn)], x, top, shown, selected);
        if (partial) GR_Reset_Scissor();
    }
    CompareRows(w, comparable, SharedDigest(w, x, top, shown, selected), std::move(rows), top);
    Rh_Call(w, g_fn_draw_set_alpha, {RValue(1)});
    ScriptCall(w, kxl_Script_draw_set_alpha_test, RValue(false));
    ScriptCall(w, kxl_Script_draw_enable_alphablend, RValue(true));
    Rh_Call(w, g_fn_surface_reset_target);
}

// A box whose surface was already brought up to date this frame, before
// the draw (Tb_PrepareCodeBox): its draw only shows it.
const CInstance* g_prepared = nullptr;

// What the code box's draw does before it shows its surface: the code scan
// after a key or a press, and the surface redrawn if asked. The editor's copy
// of the text is not written here: the box's step hands it over as it edits.
void PrepareCodeBox(CInstance* w, CInstance* other) {
    const RValue editorRef = Rh_Call(w, g_fn_instance_find, {RValue(double(kObjectEditorCtrl)), RValue(0)});
    CInstance* editor = Rh_InstanceOf(editorRef);
    if (editor && (Rh_True(Rh_Call(w, g_fn_keyboard_check_pressed, {RValue(1)})) ||
                   Rh_True(Rh_Call(w, g_fn_mouse_check_button_pressed, {RValue(-1)})) || Tb_Is(Rh_Get(w, g_var__new_code), 1)))
        Tb_CodeScan(w, other, editor);
    for (int k = 0; k < 1000; ++k) Rh_Set(w, g_var_multiline_string, RValue(0), k);
    Rh_Set(w, g_var_imlc, RValue(1000));
    if (!Exists(w, g_var_sf_main) || (Tb_Flag(w, g_var_selection_enabled) && !Exists(w, g_var_sf_selection)))
        Rh_Set(w, g_var_update_surfaces, RValue(true));
    if (Tb_Flag(w, g_var_update_surfaces)) EditorRedraw(w, editor);
}

void DrawCodeBox(CInstance* w, CInstance* other) {
    if (std::exchange(g_prepared, nullptr) != w) PrepareCodeBox(w, other);
    Rh_Set(w, g_var_shaders, RValue(0));
    Rh_Call(w, g_fn_matrix_set, {RValue(kWorldMatrix), Rh_Get(w, g_var_matrix_global)});
    if (SelectionShown(w) && Exists(w, g_var_sf_selection)) DrawSelection(w, false);
    if (Exists(w, g_var_sf_main))
        Rh_Call(w, g_fn_draw_surface,
                {Rh_Get(w, g_var_sf_main), RValue(-Rh_Real(w, g_var_origin_x)), RValue(-Rh_Real(w, g_var_origin_y))});
    // The page's band follows the cursor's line.
    Rh_SetGlobal(g_var_cursor_y, Rh_Get(w, g_var_cursor_offset_y));
    DrawCursor(w);
    Rh_Call(w, g_fn_matrix_set, {RValue(kWorldMatrix), Rh_Get(w, g_var_matrix_identity)});
}

}  // namespace

void Tb_DrawShownOnly(bool on) { g_drawShownOnly = on; }

void Tb_PrepareCodeBox(CInstance* w, CInstance* other) {
    g_prepared = nullptr;
    // Not redrawn, the surface holds the rows the window shows: none changed.
    g_changedRows = ChangedRows{w, true, false};
    PrepareCodeBox(w, other);
    g_prepared = w;
}

void Tb_ForgetPreparedCodeBox() { g_prepared = nullptr; }

bool Tb_ChangedRows(CInstance* w, bool& any, float rect[4]) {
    const ChangedRows& c = g_changedRows;
    if (c.box != w || !c.known) return false;
    any = c.any;
    if (!any) return true;
    // The rows' span through the box's two plain matrices: the redraw's
    // (box to surface) and the show's (surface, less the origin, to room).
    auto plain = [&](const NameIdRecord& name, double out[4]) {
        const RValue m = Rh_Get(w, name);
        if (m.Kind() != VALUE_ARRAY || !m.pArray || Array_Length(m.pArray) < 16) return false;
        auto at = [&](int k) { return Rh_Number(*Array_ElementAt(m.pArray, k)); };
        for (int k : {1, 2, 3, 4, 6, 7, 8, 9, 11, 14})
            if (at(k) != 0) return false;
        out[0] = at(0), out[1] = at(5), out[2] = at(12), out[3] = at(13);
        return out[0] > 0 && out[1] > 0;
    };
    double local[4], global[4];
    if (!plain(g_var_matrix_local, local) || !plain(g_var_matrix_global, global)) return false;
    const double width = Rh_Real(w, g_var_width) + Rh_Real(w, g_var_eoln_width);
    const double ox = Rh_Real(w, g_var_origin_x), oy = Rh_Real(w, g_var_origin_y);
    const double top = local[1] * c.top + local[3], bottom = local[1] * c.bottom + local[3];
    rect[0] = float(global[0] * (0 - ox) + global[2]);
    rect[2] = float(global[0] * (width - ox) + global[2]);
    rect[1] = float(global[1] * (top - oy) + global[3]);
    rect[3] = float(global[1] * (bottom - oy) + global[3]);
    return std::isfinite(rect[0] + rect[1] + rect[2] + rect[3]);
}

double Tb_CursorAlpha(CInstance* w) {
    if (!Tb_Flag(w, g_var_enabled) || SelectionShown(w)) return 0;
    if (Rh_True(Rh_Call(w, g_fn_mouse_check_button, {RValue(kMiddleButton)}))) return 0;
    const RValue style = Rh_Get(w, g_var_cursor_style);
    const double timer = Rh_Real(w, g_var_cursor_timer), time = Rh_Real(w, g_var_cursor_time);
    const double r = timer / time;
    if (Tb_Is(style, 0)) return timer > 0 ? 1 : 0;
    if (Tb_Is(style, 1)) return std::pow(std::max(0.0, r + 0.5), 2);
    if (Tb_Is(style, 2)) return r * r;
    return 0;
}

bool Tb_CursorFading(CInstance* w) {
    const RValue style = Rh_Get(w, g_var_cursor_style);
    if (Tb_Is(style, 1)) return true;
    return Tb_Is(style, 2) && Rh_Real(w, g_var_cursor_timer) > 0;
}

void Tb_DrawSelectionRectangles(CInstance* w, CInstance*) {
    Rh_Call(w, g_fn_surface_set_target, {Rh_Get(w, g_var_sf_selection)});
    Rh_Call(w, g_fn_draw_clear_alpha, {RValue(0), RValue(0)});
    Rh_Call(w, g_fn_draw_set_colour, {RValue(kWhite)});
    const std::u32string text = Tb_Get32(w, g_var_text);
    const bool multiline = Tb_Flag(w, g_var_multiline);
    const std::vector<double> entries = multiline ? Tb_ReadLines(w) : std::vector<double>{};
    const double extra = Rh_Real(w, g_var_draw_rectangle_add);
    const double separation = Rh_Real(w, g_var_line_separation);
    const double rightAdd = extra - 1;
    const double bottomAdd = std::max(separation, Rh_Real(w, g_var_char_height)) - 1 + extra;
    const double first = Rh_Real(w, g_var_selection_start_line_ordered);
    const double last = Rh_Real(w, g_var_selection_end_line_ordered);
    const double startOrdered = Rh_Real(w, g_var_selection_start_ordered);
    const double endOrdered = Rh_Real(w, g_var_selection_end_ordered);
    const RValue hAlign = Rh_Get(w, g_var_h_align);
    auto line = [&](double k) { return k >= 0 && k < double(entries.size()) ? entries[size_t(k)] : 0.0; };
    for (double i = first; i <= last; i += 1) {
        double lineWidth, start, x;
        if (multiline) {
            lineWidth = Tb_Width(w, Copy(text, line(i) + 1, line(i + 1) - line(i)));
            start = i == first ? startOrdered : line(i) + 1;
            x = i == first ? Tb_Width(w, Copy(text, line(i) + 1, startOrdered - line(i) - 1)) : 0;
        } else {
            lineWidth = Rh_Real(w, g_var_text_width);
            start = startOrdered;
            x = Tb_Width(w, Copy(text, 1, start - 1));
        }
        x += Rh_Real(w, g_var_offset_x);
        if (Tb_Is(hAlign, 1)) x -= double(int64_t(lineWidth) >> 1);
        if (Tb_Is(hAlign, 2)) x -= lineWidth;
        const double end = i == last ? endOrdered - 1 : line(i + 1);
        double x2 = i == first || i == last ? x + Tb_Width(w, Copy(text, start, end - start + 1)) : x + lineWidth;
        if (i < last && end >= 1 && end <= double(text.size()) && text[size_t(end) - 1] == U'\n')
            x2 += Rh_Real(w, g_var_eoln_width);
        if (x == x2) continue;
        const double y = Rh_Real(w, g_var_offset_y) + Rh_Real(w, g_var_v_align_offset) + separation * i;
        Rh_Call(w, g_fn_draw_rectangle, {RValue(x), RValue(y), RValue(x2 + rightAdd), RValue(y + bottomAdd), RValue(false)});
    }
    Rh_Call(w, g_fn_surface_reset_target);
}

void Tb_DrawPlainBox(CInstance* w, CInstance*) {
    if (!Exists(w, g_var_sf_main) || (Tb_Flag(w, g_var_selection_enabled) && !Exists(w, g_var_sf_selection)))
        Rh_Set(w, g_var_update_surfaces, RValue(true));
    if (Tb_Flag(w, g_var_update_surfaces)) Redraw(w);
    Rh_Call(w, g_fn_matrix_set, {RValue(kWorldMatrix), Rh_Get(w, g_var_matrix_global)});
    const bool shown = SelectionShown(w) && Exists(w, g_var_sf_selection), throughShader = Tb_Flag(w, g_var_shaders);
    if (shown) DrawSelection(w, throughShader);
    if (Exists(w, g_var_sf_main))
        Rh_Call(w, g_fn_draw_surface,
                {Rh_Get(w, g_var_sf_main), RValue(-Rh_Real(w, g_var_origin_x)), RValue(-Rh_Real(w, g_var_origin_y))});
    if (shown && throughShader) Rh_Call(w, g_fn_shader_reset);
    DrawCursor(w);
    Rh_Call(w, g_fn_matrix_set, {RValue(kWorldMatrix), Rh_Get(w, g_var_matrix_identity)});
}

APP_EVENT(kxl_Object_obj_input_text_Draw_0) {
    ArrayOwnerScope owner;
    if (!Tb_Is(Rh_Get(self, g_var_draw_end), 0)) return;
    if (Tb_Is(Rh_GetGlobal(g_var_dislessia), 1)) Rh_Set(self, g_var_v_align_offset, RValue(-1));
    const double room = Rh_Number(Rh_GetBuiltin(self, g_var_room));
    if (room == kRoomEditor)
        DrawCodeBox(self, other);
    else if (room == kRoomMain || room == kRoomDialog)
        Tb_DrawPlainBox(self, other);
}

APP_EVENT(kxl_Object_obj_input_text_Draw_73) {
    ArrayOwnerScope owner;
    if (!Tb_Is(Rh_Get(self, g_var_draw_end), 1)) return;
    Rh_SetBuiltin(self, g_var_depth, RValue(kDrawEndDepth));
    Tb_DrawPlainBox(self, other);
}
