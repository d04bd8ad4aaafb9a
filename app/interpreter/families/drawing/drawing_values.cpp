// The drawing family's value commands ("target = ottieni ... --> triples"):
// text styles made from font files, colours from RGB and HSV, mixed colours,
// a pixel read back and the perceived difference of two colours; and the
// two commands under no guard that set the drawing grid and save a
// screenshot.
#include <cmath>
#include <string>
#include <vector>

#include "app/interpreter/families/drawing/drawing_commands.h"
#include "app/interpreter/statement_once.h"
#include "app/interpreter/statements_state.h"
#include "runtime/core/compare.h"
#include "runtime/core/object.h"
#include "runtime/core/stack_trace.h"
#include "runtime/core/value_print.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/vm_exec.h"

namespace {

double Real(const RValue& value) { return RValue_ToReal(&value); }

std::string TextOf(const RValue& value) {
    return value.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&value)) : RValue_ToText(&value);
}

// Number comparisons as the runtime makes them: closer than the math
// epsilon counts as equal.
bool Greater(double left, double right) { return left > right + g_MathEpsilon; }

// Sizes above this would make fonts large enough to stop the program.
constexpr double kLargestTextStyle = 100;
// Sizes are given in points, 72 to the inch, and the font is loaded in pixels, 96 to the inch. The
// default size of 12 therefore loads at just under 16.
constexpr double kPointsToPixels = 1.33333333;

// Limits the size, tries to load the font file, falls back to the editor's font if that gives
// nothing, and returns whichever font g_var_fnt then holds.
void TextStyle(const DrawArgs& a) {
    // A statement whose size was brought down reads 100 at every later run,
    // and says nothing.
    const bool written = a.ValueAt(4) >= 0;
    // Has to come before the size is read below. With 100 already in place the comparison fails,
    // so the message does not appear again.
    if (written && Stmt_DoneOnce(a.self, a.j, StmtOnce::SizeLimited)) Stmt_Set(a.self, g_var_arg4, Stmt_Text("100"));
    // A size of exactly 100 passes without a word; 101 brings up the message and becomes 100.
    if (Greater(a.Number(4), kLargestTextStyle)) {
        Stmt_Builtin(g_fn_show_message, a.self,
                     {Stmt_Text("Stile testo troppo grande (" + TextOf(a.Text(4)) +
                                "): è stato ridimensionato automaticamente a 100 per evitare l'interruzione "
                                "forzata del programma.")});
        // Written only after the message has quoted the old size, and before the font is loaded,
        // since a.Values below reads argument 4 again.
        Stmt_Set(a.self, g_var_arg4, Stmt_Text("100"));
        if (written) Stmt_NoteDoneOnce(a.self, a.j, StmtOnce::SizeLimited);
    }
    // "Not found" is the default of CARATTERE, so it means that the statement names no font file.
    // Loading is then skipped and the editor's font used.
    const bool given = TextOf(a.Text(1)) != "Not found";
    bool made = false;
    if (given) {
        // The list order is size, bold, italic, so v[0] is the size in points and v[1] and v[2]
        // are the two flags, in the order font_add takes them.
        const DrawValues v = a.Values({4, 2, 3});
        const std::string file = Stmt_ReplaceAll(TextOf(a.Text(1)), "\"", "");
        // A program's font files stay inside its working folder.
        const RValue font = Draw_NameStaysInside(file)
                                ? Stmt_Builtin(g_fn_font_add, a.self,
                                               {Stmt_Text(file), RValue(Real(v[0]) * kPointsToPixels), v[1], v[2],
                                                RValue(32), RValue(128)})
                                : RValue(-1);
        // A name that leads outside the folder gives -1 here. No font has that number, so the
        // existence test below fails and the fallback takes over, just as for a file that could
        // not be loaded.
        Stmt_Set(a.self, g_var_fnt, font);
        const RValue exists = Stmt_Builtin(g_fn_font_exists, a.self, {font});
        made = RValue_ToBool(&exists);
    }
    if (!made) Stmt_Set(a.self, g_var_fnt, Draw_EditorFont());
    // The result is read back from the variable, which holds either the loaded font or the
    // fallback. If the member is not there, the result stays a default RValue.
    RValue font;
    if (const RValue* held = Stmt_Member(a.self, g_var_fnt)) font = *held;
    a.SetResult(font);
}

void ColourRgb(const DrawArgs& a) {
    const DrawValues v = a.Values({1, 2, 3});
    // The parts are cut to whole numbers first, so that a fraction of green or blue cannot spill
    // into the byte below it.
    const double red = std::trunc(Real(v[0])), green = std::trunc(Real(v[1])), blue = std::trunc(Real(v[2]));
    // Red is the lowest byte, then green, then blue: 255, 128, 0 gives 255 + 32768 + 0 = 33023.
    // Each part is expected within 0 to 255, as a red of 256 would give the same number as a green
    // of 1.
    a.SetResult(RValue(red + green * 256 + blue * 65536));
}

void ColourHsv(const DrawArgs& a) {
    double hue = a.Number(1);
    // Hue is a circle of 255 steps, so a larger value wraps round: 300 becomes 45. Exactly 255
    // stays, and a negative hue is passed on unchanged.
    if (Greater(hue, 255)) hue = std::fmod(hue, 255);
    // The wrapped hue replaces the argument, so reading it afterwards gives the value that was
    // used.
    Stmt_Set(a.self, g_var_arg1, RValue(hue));
    const DrawValues v = a.Values({2, 3});
    a.SetResult(a.Call(g_fn_make_colour_hsv, {RValue(hue), v[0], v[1]}));
}

// The two colours are taken as written (a number, or a colour name the
// tokenizer made one); only the amount is an expression.
void ColourMix(const DrawArgs& a) {
    const RValue amount = a.Evaluate(3);
    const RValue first = a.Convert(a.Text(1)), second = a.Convert(a.Text(2)), mix = a.Convert(amount);
    // The amount is the share of the second colour: 0 gives the first, 1 the second and 0.5 the
    // middle between them.
    a.SetResult(a.Call(g_fn_merge_color, {first, second, mix}));
}

void PixelColour(const DrawArgs& a) { a.SetResult(a.Call(g_fn_draw_getpixel, a.Values({1, 2}))); }

// Uses the same calculation as the cie94 script below. The first colour is the reference, so
// swapping the two arguments can change the result.
void ColourDifference(const DrawArgs& a) {
    const double first = a.Number(1), second = a.Number(2);
    a.SetResult(RValue(Draw_ColourDifference(first, second)));
}

// The grid is painted into a surface as large as the room, which the run
// controller shows every frame while it is visible.
void SetGrid(const DrawArgs& a) {
    CInstance* self = a.self;
    // Both colours are converted from their text as written, without evaluating an expression; the
    // size and the visible flag below go through a.Number.
    const double background = Real(a.Convert(a.Text(1))), lines = Real(a.Convert(a.Text(2)));
    Stmt_Set(self, g_var_sfondo_griglia, RValue(background));
    Stmt_Set(self, g_var_colore_griglia, RValue(lines));
    double size = a.Number(3);
    // The smallest step is 5. Apart from keeping the lines readable, this is what lets the two
    // loops below end: a step of zero or less would never reach the edge.
    if (!Greater(size, 5)) size = 5;
    Stmt_Set(self, g_var_dimensione_griglia, RValue(size));
    Stmt_Set(self, g_var_griglia_visibile, RValue(a.Number(4)));
    RValue surface;
    if (const RValue* held = Stmt_Member(self, g_var_surf)) surface = *held;
    // An element makes its grid's surface the first time it shows one.
    bool exists = false;
    if (surface.Kind() != VALUE_UNDEFINED && surface.Kind() != VALUE_UNSET) {
        const RValue surfaceExists = Stmt_Builtin(g_fn_surface_exists, self, {surface});
        exists = RValue_ToBool(&surfaceExists);
    }
    // With any text but "1" the grid is hidden: its surface is freed if there is one, and nothing
    // is painted. The variable keeps the old surface number, so the existence test above is what
    // tells a later run to create a new one.
    if (TextOf(a.Text(4)) != "1") {
        if (exists) Stmt_Builtin(g_fn_surface_free, self, {surface});
        return;
    }
    RValue width, height;
    // The room's size is read at each run that shows the grid, so a grid set again after the room
    // has changed gets a surface of the new size.
    Variable_BuiltIn_Get(self, g_var_room_width.id, ARRAY_INDEX_NONE, &width);
    Variable_BuiltIn_Get(self, g_var_room_height.id, ARRAY_INDEX_NONE, &height);
    if (!exists) {
        surface = Stmt_Builtin(g_fn_surface_create, self, {width, height});
        Stmt_Set(self, g_var_surf, surface);
    } else {
        // A surface that still exists is resized and kept, so running the command repeatedly does
        // not pile up surfaces.
        Stmt_Builtin(g_fn_surface_resize, self, {surface, width, height});
    }
    // From here on all drawing goes into the surface, until the target is reset at the end. A
    // return added in between would leave later drawing going into the grid.
    Stmt_Builtin(g_fn_surface_set_target, self, {surface});
    const RValue b(background);
    // Four equal corner colours make a flat fill, and false asks for a filled rectangle, so
    // whatever the surface held before is covered.
    Stmt_Builtin(g_fn_draw_rectangle_colour, self, {RValue(0), RValue(0), width, height, b, b, b, b, RValue(false)});
    // This colour is for the labels, which are drawn in the current colour; the lines carry their
    // own.
    Stmt_Builtin(g_fn_draw_set_colour, self, {RValue(lines)});
    const RValue line(lines);
    double lh = 0, lw = 0;
    // The right edge is included: with a room 100 wide and a step of 25, lines stand at 0, 25, 50,
    // 75 and 100. Each is labelled at the top with its x position, one pixel to its right.
    for (; !Greater(lh, Real(width)); lh += size) {
        Stmt_Builtin(g_fn_draw_line_colour, self, {RValue(lh), RValue(0), RValue(lh), height, line, line});
        Stmt_Builtin(g_fn_draw_text_transformed, self,
                     {RValue(lh + 1), RValue(1), Stmt_Builtin(g_fn_string, self, {RValue(lh)}), RValue(0.45),
                      RValue(0.45), RValue(0)});
    }
    // The same for the horizontal lines, down to and including the bottom edge, with each y
    // position written at the left.
    for (; !Greater(lw, Real(height)); lw += size) {
        Stmt_Builtin(g_fn_draw_line_colour, self, {RValue(0), RValue(lw), width, RValue(lw), line, line});
        Stmt_Builtin(g_fn_draw_text_transformed, self,
                     {RValue(1), RValue(lw + 1), Stmt_Builtin(g_fn_string, self, {RValue(lw)}), RValue(0.45),
                      RValue(0.45), RValue(0)});
    }
    // Both counters are stored as the loops left them, one step past the edge: 125 in the example
    // of a width of 100 and a step of 25.
    Stmt_Set(self, g_var_lh, RValue(lh));
    Stmt_Set(self, g_var_lw, RValue(lw));
    // Sets the colour back to black, so that the line colour does not carry over into whatever is
    // drawn next.
    Stmt_Builtin(g_fn_draw_set_colour, self, {RValue(0)});
    Stmt_Builtin(g_fn_surface_reset_target, self, {});
}

// The user picks the file in the save dialog; cancelling saves nothing.
void SaveScreenshot(const DrawArgs& a) {
    // The first text is the dialog's filter, a description and a pattern parted by a bar; the
    // second is the file name it proposes.
    const RValue file =
        Stmt_Builtin(g_fn_get_save_filename, a.self, {Stmt_Text("schermata|*.png"), Stmt_Text("schermata_salvata")});
    // Stored before the test, so the variable also changes when the user cancels.
    Stmt_Set(a.self, g_var_file, file);
    if (TextOf(file) != "") Stmt_Builtin(g_fn_screen_save, a.self, {file});
}

}  // namespace

// CIE94 (graphic arts) between two colours taken from sRGB through XYZ to
// L*a*b*, with the weights from the first colour's chroma alone, so the
// order of the colours matters.
double Draw_ColourDifference(double first, double second) {
    struct Lab {
        double l, a, b;
    };
    const auto toLab = [](double colour) {
        // Any fraction is dropped, and the masks below ignore whatever lies above the lowest 24
        // bits. The byte order is the one ColourRgb writes, with red lowest.
        const int64_t c = int64_t(colour);
        double rgb[3] = {double(c & 0xFF) / 255, double((c >> 8) & 0xFF) / 255, double((c >> 16) & 0xFF) / 255};
        for (double& v : rgb) {
            // Undoes the sRGB curve: a power above the threshold, and a straight line for the
            // darkest values. A byte of 255 gives 1, and a byte of 0 stays 0.
            v = Greater(v, 0.04045) ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92;
            // Scaled to 0 to 100 because the white point used further down is given on that scale.
            v *= 100;
        }
        const double x = rgb[0] * 0.4124 + rgb[1] * 0.3576 + rgb[2] * 0.1805;
        const double y = rgb[0] * 0.2126 + rgb[1] * 0.7152 + rgb[2] * 0.0722;
        const double z = rgb[0] * 0.0193 + rgb[1] * 0.1192 + rgb[2] * 0.9505;
        // Divides by the reference white, so white comes out at almost exactly 1 in all three: its
        // y is 100 * (0.2126 + 0.7152 + 0.0722) = 100.
        double t[3] = {x / 95.047, y / 100, z / 108.883};
        // A cube root, with a straight line near zero. Black gives 16/116 in each, so its
        // lightness is 116 * 16/116 - 16 = 0.
        for (double& v : t) v = Greater(v, 0.008856) ? std::pow(v, 1.0 / 3) : 7.787 * v + 16.0 / 116;
        return Lab{116 * t[1] - 16, 500 * (t[0] - t[1]), 200 * (t[1] - t[2])};
    };
    const Lab one = toLab(first), two = toLab(second);
    const double dl = one.l - two.l;
    // Chroma is the distance from grey in the a, b plane, and is zero for a pure grey. Only c1
    // enters the weights at the end; c2 serves just the difference dc.
    const double c1 = std::sqrt(std::pow(one.a, 2) + std::pow(one.b, 2));
    const double c2 = std::sqrt(std::pow(two.a, 2) + std::pow(two.b, 2));
    const double dc = c1 - c2;
    // Rounding can leave the hue term a hair below zero where it is zero
    // (two greys); it counts as zero rather than failing.
    const double hueSquared = std::pow(one.a - two.a, 2) + std::pow(one.b - two.b, 2) - std::pow(dc, 2);
    const double dh = hueSquared > 0 ? std::sqrt(hueSquared) : 0;
    // Chroma and hue differences count for less the more colourful the first colour is, while
    // lightness counts in full. Equal colours give 0; black against white has hardly any chroma,
    // so the lightness difference of 100 is nearly the whole result.
    return std::sqrt(std::pow(dl, 2) + std::pow(dc / (1 + 0.045 * c1), 2) + std::pow(dh / (1 + 0.015 * c1), 2));
}

// The same difference in the form scripts call. It writes into the caller's result and returns
// that same reference.
RValue& kxl_Script_colors_compare_cie94(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_colors_compare_cie94", 0);
    const auto number = [&](int k) {
        // An argument that is absent, null, undefined or unset counts as 0, which is black. The
        // test on argc must come first, since args may only be read below that count.
        if (k >= argc || !args[k] || args[k]->Kind() == VALUE_UNDEFINED || args[k]->Kind() == VALUE_UNSET) return 0.0;
        return double(RValue_ToInt64(args[k]));
    };
    result = RValue(Draw_ColourDifference(number(0), number(1)));
    return result;
}

// These rows yield a value, which the actions above hand over through a.SetResult for the variable
// on the left of the statement. As in the other tables, the numbers in the labels are those the
// actions read.
const std::vector<DrawRow>& Draw_ValueRows() {
    constexpr ArgKind N = ArgKind::Number, C = ArgKind::Colour, F = ArgKind::Flag;
    constexpr WordColour Red = WordColour::Red;
    constexpr DrawForm Value = DrawForm::Value;
    static const std::vector<DrawRow> kRows = {
        {{cmd::OttieniStileTesto,
          {{"(CARATTERE:", 1, "Not found", ArgKind::Text}, {"(GRASSETTO:", 2, "0", F}, {"(CORSIVO:", 3, "0", F},
           {"(DIMENSIONE:", 4, "12", N}},
          "nome_variabile = ottieni stile testo --> (CARATTERE:) (DIMENSIONE:)",
          nullptr, "stile_testo = ottieni stile testo --> ", Red},
         TextStyle, Value},
        {{cmd::OttieniColoreRgb, {{"(ROSSO:", 1, "0", N}, {"(VERDE:", 2, "0", N}, {"(BLU:", 3, "0", N}},
          "nome_variabile = ottieni colore rgb --> (ROSSO:) (VERDE:) (BLU:)", nullptr, nullptr, Red},
         ColourRgb, Value},
        {{cmd::OttieniMiscelaColoriDa, {{"(COLORE_1:", 1, "0", C}, {"(COLORE_2:", 2, "0", C}, {"(VALORE:", 3, "0", N}},
          "nome_variabile = ottieni miscela colori da --> (COLORE 1:) (COLORE 2:) (VALORE:)",
          "ottieni miscela colori", nullptr, Red},
         ColourMix, Value},
        {{cmd::OttieniColoreHsv,
          {{"(TINTA:", 1, "200", N}, {"(SATURAZIONE:", 2, "255", N}, {"(LUMINOSITA:", 3, "255", N}},
          "nome_variabile = ottieni colore hsv --> (LUMINOSITA:) (SATURAZIONE:) (TINTA:)", nullptr, nullptr,
          Red},
         ColourHsv, Value},
        {{cmd::OttieniImmagine,
          {{"(NOME:", 1, "Not found", ArgKind::Text}, {"(ORIGINE_X:", 2, "0", N}, {"(ORIGINE_Y:", 3, "0", N},
           {"(RIMUOVI_SFONDO:", 4, "0", F}, {"(FOTOGRAMMI:", 5, "1", N}, {"(COLORE:", 6, "16777215", C},
           {"(SCALA_ASSE_X:", 7, "1", N}, {"(SCALA_ASSE_Y:", 8, "1", N}, {"(TRASPARENZA:", 9, "1", N},
           {"(ROTAZIONE:", 10, "0", N}, {"(ALTEZZA:", 11, "not_set", N}, {"(LARGHEZZA:", 12, "not_set", N},
           {"(X:", 13, "0", N}, {"(Y:", 14, "0", N}},
          "nome_variabile = ottieni immagine --> (NOME: \"percorso e nome del file\") (ORIGINE X:) (ORIGINE Y:) "
          "(FOTOGRAMMI:) (SCALA ASSE X:) (SCALA ASSE Y:) (COLORE:) (TRASPARENZA:) (ROTAZIONE:)",
          nullptr, nullptr, Red},
         Draw_CaptureImage, Value},
        // The table's place holds the palette's spelling; the tokenizer
        // makes the other one, which a student may type too, the same.
        {{cmd::OttieniColoreDiQuestoPixel, {{"(X:", 1, "0", N}, {"(Y:", 2, "0", N}}, nullptr, nullptr, nullptr, WordColour::RedAcrossMarked, " di ", nullptr, nullptr, "ottieni colore da questo pixel"},
         PixelColour, Value},
    };
    return kRows;
}

// Only the colour difference yields a value; the other rows just act. The grid's defaults are
// colour numbers as ColourRgb builds them: 16777215 is 255 in all three parts, white, and 8421504
// is 128 in all three, a middle grey. The screenshot has no labels because its action reads no
// argument.
const std::vector<DrawRow>& Draw_UnguardedRows() {
    constexpr ArgKind N = ArgKind::Number, C = ArgKind::Colour, F = ArgKind::Flag;
    constexpr WordColour Red = WordColour::Red;
    static const std::vector<DrawRow> kRows = {
        {{cmd::OttieniDifferenzaColori, {{"(COLORE_1:", 1, "0", C}, {"(COLORE_2:", 2, "0", C}},
          "nome_variabile = ottieni differenza colori --> (COLORE 1:) (COLORE 2:)", nullptr, nullptr, Red},
         ColourDifference, DrawForm::Value},
        {{cmd::ImpostaGriglia,
          {{"(COLORE_SFONDO:", 1, "16777215", C}, {"(COLORE_LINEE:", 2, "8421504", C}, {"(DIMENSIONE:", 3, "25", N},
           {"(VISIBILE:", 4, "1", F}},
          "imposta griglia --> (VISIBILE:) (COLORE SFONDO:) (COLORE LINEE:) (DIMENSIONE:)", nullptr, nullptr,
          Red},
         SetGrid},
        {{cmd::SalvaSchermata, {}, nullptr, nullptr, nullptr, Red}, SaveScreenshot},
        {{cmd::EliminaImmagine, {{"(NOME:", 1, "Not found", ArgKind::Text}}, "elimina immagine --> (NOME:)", nullptr,
          "elimina immagine --> (NOME: foto)", Red},
         Draw_DeleteImage},
    };
    return kRows;
}

const std::vector<DrawCommand>& Draw_ValueCommands() {
    static const std::vector<DrawCommand> kCommands = Draw_Blocks(Draw_ValueRows());
    return kCommands;
}

// Kept as a list of its own, apart from Draw_ValueCommands, because these commands run under no
// guard. A row moved between the two tables changes that too.
const std::vector<DrawCommand>& Draw_UnguardedCommands() {
    static const std::vector<DrawCommand> kCommands = Draw_Blocks(Draw_UnguardedRows());
    return kCommands;
}
