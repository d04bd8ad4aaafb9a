// The pixel-art family: "disegna pixel art" draws a grid of cells, each a
// letter A to P whose colour the statement gives, described by a run-length
// text ("3A 1B 2C").
//
// Decoding and rendering a grid of up to 100 x 100 cells is too slow for
// every frame of the loop section, so each statement of each interpreting
// instance keeps the picture it rendered in a surface (`pixel_surf`, by
// token index) with the key it was rendered for (`pixel_art`). A statement
// whose size, scale, colours and design are unchanged only draws that
// surface, moved, turned and faded. The surface a statement owns is also
// recorded with the run's resources, so a rebuild frees the one it replaces
// and the run's end (or a new tokenisation of the same code) frees them all.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/command_block.h"
#include "app/interpreter/command_rows.h"
#include "app/interpreter/families/pixel_art/pixel_art_row.h"
#include "app/interpreter/family_guards.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/families/elements/element_commands.h"
#include "app/interpreter/run_resources.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr int kLetters = 16;
constexpr int kMaxCells = 100;
constexpr double kNoSurface = -4;
constexpr double kWhite = 16777215;
constexpr std::string_view kTransparent = "trasparente";

constexpr int L = kArgByLabel;

// The labels in the order the picture reads them (a label given twice keeps
// its later value), each with what a statement without it draws; the
// sixteen colours are white, and a design given is normalised first.
const CommandRow& PixelArtRow() {
    static const CommandRow kRow = [] {
        std::vector<CommandArg> args = {{"(LARGHEZZA:", L, "10"}, {"(ALTEZZA:", L, "10"}, {"(X:", L, "0"},
                                        {"(Y:", L, "0"},          {"(SCALA:", L, "25"},   {"(TRASPARENZA:", L, "1"}};
        static const std::array<std::string, kLetters> kColourLabels = [] {
            std::array<std::string, kLetters> labels;
            for (int k = 0; k < kLetters; ++k) labels[size_t(k)] = std::string("(COLORE_") + char('A' + k) + ":";
            return labels;
        }();
        for (const std::string& label : kColourLabels) args.push_back({label.c_str(), L, "16777215", ArgKind::Colour});
        args.push_back({"(DISEGNO:", L, "1A", ArgKind::Text});
        args.push_back({"(ROTAZIONE:", L, "0"});
        // words, labels read, hint, hint key, palette text, keyword place,
        // colouring step and form.
        return CommandRow{cmd::DisegnaPixelArt, std::move(args),
                          "disegna pixel art --> (DISEGNO:) (X:) (Y:) (LARGHEZZA:) (ALTEZZA:) (SCALA:) (ROTAZIONE:) "
                          "(TRASPARENZA:) (COLORE A:) (COLORE B:) (COLORE C:) (COLORE D:) (COLORE E:) (COLORE F:) "
                          "(COLORE G:) (COLORE H:) (COLORE I:) (COLORE J:) (COLORE K:) (COLORE L:) (COLORE M:) "
                          "(COLORE N:) (COLORE O:) (COLORE P:)",
                          nullptr, "disegna pixel art --> (DISEGNO: ) ", WordColour::Red};
    }();
    return kRow;
}

// The row's labels in their order: the six measures, the sixteen colours,
// the design and the rotation.
constexpr size_t kColoursAt = 6, kDesignAt = kColoursAt + kLetters, kRotationAt = kDesignAt + 1;

struct Picture {
    std::string width, height, x, y, scale, alpha, rotation;
    std::array<std::string, kLetters> colours;
    std::string design;
};

// Quotes and line breaks go, the expressions in the text are filled in,
// and the spaces between runs go: the rows come from the width alone. A
// count of one written after a space (" 1B") is dropped first, so that
// "1A 1A" keeps its two letters together as "1AA".
std::string NormaliseDesign(CInstance* self, CInstance* other, const std::string& written) {
    std::string text = Stmt_ReplaceAll(written, "\"", "");
    RValue filled = Stmt_Call(kxl_Script_calculate_expression_in_string, self, other, {Stmt_Text(text)});
    text = Expr_ValueText(filled);
    text = Stmt_ReplaceAll(text, "/carriage_return/", "");
    for (int k = 0; k < kLetters; ++k) {
        const char letter = char('A' + k);
        text = Stmt_ReplaceAll(text, std::string(" 1") + letter, std::string(" ") + letter);
    }
    return Stmt_ReplaceAll(text, " ", "");
}

Picture ReadPicture(CInstance* self, CInstance* other, int j) {
    const std::vector<CommandArg>& labels = PixelArtRow().args;
    const ElemArguments a = Elem_ReadArguments(self, other, j, false);
    const auto read = [&](size_t at) { return a.Get(labels[at].label, labels[at].defaultText); };
    Picture p;
    p.width = read(0);
    p.height = read(1);
    p.x = read(2);
    p.y = read(3);
    p.scale = read(4);
    p.alpha = read(5);
    for (size_t k = 0; k < kLetters; ++k) p.colours[k] = read(kColoursAt + k);
    const CommandArg& design = labels[kDesignAt];
    p.design = a.Has(design.label) ? NormaliseDesign(self, other, a.Get(design.label, "")) : design.defaultText;
    p.rotation = read(kRotationAt);
    return p;
}

RValue Evaluate(CInstance* self, CInstance* other, const std::string& text) {
    return Stmt_Call(kxl_Script_calculate_string, self, other, {Stmt_Text(text)});
}

double Number(CInstance* self, CInstance* other, const std::string& text) {
    return Expr_StringIsReal(Evaluate(self, other, text));
}

int ClampCells(double cells) {
    if (cells < 1) return 1;
    if (cells > kMaxCells) return kMaxCells;
    return int(cells);  // a fractional count acts as its whole part
}

bool SurfaceExists(CInstance* self, const RValue& surface) {
    RValue answer = Stmt_Builtin(g_fn_surface_exists, self, {surface});
    return RValue_ToReal(&answer) != 0;
}

// The cells, row by row: a colour number, or nothing for a transparent one.
using Cells = std::vector<std::optional<double>>;

Cells Decode(CInstance* self, CInstance* other, const Picture& p, int width, int height) {
    const int total = width * height;
    Cells cells(static_cast<size_t>(total));
    // A colour written with "trasparente" anywhere is transparency; any
    // other is evaluated, so a variable always gives a number. Each letter's
    // colour is evaluated once per rebuild: evaluating has no side effects.
    std::array<std::optional<std::optional<double>>, kLetters> colourOf;
    auto colour = [&](int letter) {
        auto& known = colourOf[size_t(letter)];
        if (!known) {
            const std::string& written = p.colours[size_t(letter)];
            known = Stmt_Contains(written, kTransparent) ? std::optional<double>()
                                                         : std::optional<double>(Number(self, other, written));
        }
        return *known;
    };
    // Only as many characters as the grid has cells, and one more, are read:
    // a design longer than the grid costs nothing.
    const size_t readable = std::min(p.design.size(), size_t(total) + 1);
    int next = 0;
    std::string count;
    for (size_t i = 0; i < readable; ++i) {
        const char c = p.design[i];
        if (c < 'A' || c > 'P') {
            count += c;
            continue;
        }
        std::string digits;
        for (char d : count)
            if (d >= '0' && d <= '9') digits += d;
        count.clear();
        // Digits past what any grid holds change nothing: the run stops at the grid's end.
        long run = digits.empty() ? 0 : (digits.size() > 6 ? total : std::stol(digits));
        if (run <= 0) run = 1;
        for (long n = 0; n < run && next < total; ++n) cells[size_t(next++)] = colour(c - 'A');
    }
    return cells;
}

void Render(CInstance* self, const RValue& surface, const Cells& cells, int width, int height) {
    Stmt_Builtin(g_fn_surface_set_target, self, {surface});
    Stmt_Builtin(g_fn_draw_clear_alpha, self, {RValue(kWhite), RValue(0)});
    // The points take the drawing alpha in force: the program's own.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            if (const auto& cell = cells[size_t(row * width + column)]) {
                Stmt_Builtin(g_fn_draw_set_colour, self, {RValue(double(int64_t(*cell)))});
                Stmt_Builtin(g_fn_draw_point, self, {RValue(column), RValue(row)});
            }
    Stmt_Builtin(g_fn_surface_reset_target, self, {});
}

void DrawPixelArt(CInstance* self, CInstance* other, int j) {
    const Picture p = ReadPicture(self, other, j);
    const RValue widthText = Evaluate(self, other, p.width), heightText = Evaluate(self, other, p.height);
    const int width = ClampCells(Expr_StringIsReal(widthText)), height = ClampCells(Expr_StringIsReal(heightText));
    const double rotation = Number(self, other, p.rotation);
    const RValue scaleText = Evaluate(self, other, p.scale);
    const double scale = Expr_StringIsReal(scaleText);

    // Position, alpha and rotation are left out of the key: moving or
    // fading a picture never renders it again.
    std::string key = Expr_ValueText(widthText) + Expr_ValueText(heightText) + Expr_ValueText(scaleText);
    for (const std::string& colour : p.colours) key += Expr_ValueText(Evaluate(self, other, colour));
    key += p.design;

    RValue surface(kNoSurface);
    if (const RValue* held = Stmt_ElementAt(self, g_var_pixel_surf, j)) surface = *held;
    const bool cached = SurfaceExists(self, surface) && Stmt_TextAt(self, g_var_pixel_art, j) == key;
    if (!cached) {
        const Cells cells = Decode(self, other, p, width, height);
        Stmt_SetElement(self, g_var_pixel_art, j, Stmt_Text(key));
        surface = Stmt_Builtin(g_fn_surface_create, self, {RValue(width), RValue(height)});
        // The surface this statement rendered before is replaced: freed
        // rather than left allocated for the rest of the run (once the new
        // one is made, so a rebuild always shows as a new surface).
        RunResources_Free(self, j, RunResource::Surface);
        Stmt_SetElement(self, g_var_pixel_surf, j, surface);
        RunResources_Keep(self, j, RunResource::Surface, surface);
        Render(self, surface, cells, width, height);
    }
    if (SurfaceExists(self, surface)) {
        // Enlarged cells keep hard edges.
        Stmt_Builtin(g_fn_gpu_set_texfilter, self, {RValue(false)});
        Stmt_Builtin(g_fn_draw_surface_ext, self,
                     {surface, RValue(Number(self, other, p.x)), RValue(Number(self, other, p.y)), RValue(scale),
                      RValue(scale), RValue(rotation), RValue(kWhite), RValue(Number(self, other, p.alpha))});
        Stmt_Builtin(g_fn_gpu_set_texfilter, self, {RValue(true)});
    }
    Stmt_Builtin(g_fn_draw_set_colour, self, {RValue(0)});
}

}  // namespace

// The pixel-art family: offered every statement start at j.
bool PixelArt_Takes(const StmtHead& head) {
    static const std::string kToken = Command_Token(PixelArtRow());
    return head.first == kToken;
}

const CommandRow& PixelArt_Row() { return PixelArtRow(); }

RValue& kxl_Script_funzioni_pixelart(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_pixelart", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    if (!PixelArt_Takes(Stmt_Head(self, j))) return result;
    DrawPixelArt(self, other, j);
    Stmt_Set(self, g_var_exx, RValue(1));
    return result;
}
