// The two text commands. A text is drawn on one of two paths: the plain one
// (no alignment, no variable lookup, no embedded expressions, unscaled) is
// kept for one exact combination of raw argument texts that older programs
// wrote; everything else, the defaults included, takes the transformed path.
// Either way font, colour, alpha and alignment are put back afterwards.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/interpreter/command_block.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/families/drawing/drawing_commands.h"
#include "app/interpreter/statements_state.h"
#include "runtime/core/value_print.h"
#include "runtime/draw/draw_state.h"
#include "runtime/font/text_draw.h"

namespace {

// A text carries its line breaks as this marker. Both paths swap it for a real break after the
// quotes have been taken out.
constexpr const char* kCarriageReturn = "/carriage_return/";
// The break brings two tabs with it, so "a/carriage_return/b" puts b on a new line behind two
// tabs.
constexpr const char* kLineBreak = "\r\n\t\t";

// A string is copied into its own std::string, which then no longer depends on the value it came
// from; any other kind goes through the runtime's text form.
std::string TextOf(const RValue& value) {
    return value.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&value)) : RValue_ToText(&value);
}

// Compares the argument's text before any evaluation, quotes included. A value that is not a
// string never matches, even if it would print the same.
bool RawEquals(const DrawArgs& a, int arg, std::string_view text) {
    const RValue raw = a.Text(arg);
    return raw.Kind() == VALUE_STRING && Stmt_TextOf(&raw) == text;
}

// The plain path's six tests on the raw texts.
bool TakesPlainPath(const DrawArgs& a) {
    // All four must match exactly. The default box width is "2000", so a statement that leaves
    // LARGHEZZA_CASELLA out already fails on argument 8 and takes the transformed path.
    if (!RawEquals(a, 11, "\"in alto\"") || !RawEquals(a, 10, "\"a sinistra\"") || !RawEquals(a, 8, "800") ||
        !RawEquals(a, 9, "0"))
        return false;
    // The scale is compared as a number and not as text, so different spellings of 1 count alike.
    // A text that gives no number rules the plain path out.
    double scale = 0;
    if (!Stmt_TryReal(a.Text(3), &scale) || scale != 1) return false;
    // This test runs the other way round: the spacing must differ from "20". As 20 is the default,
    // leaving INTERLINEA out also leads to the transformed path.
    return !RawEquals(a, 4, "20");
}

void SetFont(const RValue& number) {
    // The font number is cut towards zero before use, so 3.9 selects font 3.
    Fast_DrawSetFont(int32_t(std::trunc(RValue_ToReal(&number))));
}

void SetFontFrom(const DrawArgs& a, int arg) { SetFont(a.Convert(a.Evaluate(arg))); }

// Pairs a word of the language with the runtime's alignment number, where 0 is left or top, 1 the
// centre and 2 right or bottom.
struct Alignment {
    const char* word;
    int32_t value;
};
constexpr Alignment kHorizontal[] = {{"a sinistra", 0}, {"a destra", 2}, {"al centro", 1}};
constexpr Alignment kVertical[] = {{"in alto", 0}, {"in basso", 2}, {"al centro", 1}};

// The alignment word without its quotes, written back; an unknown word
// leaves the alignment as it is.
void Align(const DrawArgs& a, int arg, const NameIdRecord& variable, const Alignment (&words)[3],
           void (*set)(int32_t)) {
    // Since the unquoted word replaces the argument, this has to run after TakesPlainPath, which
    // compares the words with their quotes on.
    const std::string word = Stmt_ReplaceAll(TextOf(a.Text(arg)), "\"", "");
    Stmt_Set(a.self, variable, Stmt_Text(word));
    for (const Alignment& alignment : words)
        if (word == alignment.word) set(alignment.value);
}

void SetText(const DrawArgs& a, const std::string& text) { Stmt_Set(a.self, g_var_text, Stmt_Text(text)); }

// Serves both text commands. With one colour, the colour and transparency are set as drawing
// state; with several, the transformed path passes them in the call itself. The path is chosen
// once at the start, and both branches meet again at the resets below.
void DrawText(const DrawArgs& a, bool multicolour) {
    std::string text = TextOf(a.Text(5));
    SetText(a, text);
    if (!TakesPlainPath(a)) {
        Align(a, 10, g_var_arg10, kHorizontal, Fast_DrawSetHalign);
        Align(a, 11, g_var_arg11, kVertical, Fast_DrawSetValign);
        // A text that does not open with a quote is looked up as a variable, and so is an empty
        // one. The test must come before the quotes are removed, or a quoted text could no longer
        // be told from a name.
        if (text.empty() || text[0] != '"')
            text = TextOf(Stmt_Call(kxl_Script_calculate_var, a.self, a.other, {Stmt_Text(text)}));
        text = Stmt_ReplaceAll(text, "\"", "");
        text = Stmt_ReplaceAll(text, kCarriageReturn, kLineBreak);
        {
            // The parts the statement's own text names are evaluated by its
            // kept expressions.
            const ExprKeptParts parts(a.self, a.j, kBlockKeysPastSlots);
            // Each pass works on the result of the one before, so an expression that yields
            // another expression is still resolved, up to three levels deep.
            for (int pass = 0; pass < 3; ++pass)
                text = TextOf(Stmt_Call(kxl_Script_calculate_expression_in_string, a.self, a.other, {Stmt_Text(text)}));
        }
        // The order matters: with "nan(ind)" replaced first, "-nan(ind)" would end up as "-0"
        // instead of "0".
        for (const char* nan : {"NaN", "-nan(ind)", "nan(ind)"}) text = Stmt_ReplaceAll(text, nan, "0");
        // Whole numbers lose their ten zero decimals, so "5.0000000000" shows as "5", while
        // "2.5000000000" does not contain the sequence and stays.
        text = Stmt_ReplaceAll(text, ".0000000000", "");
        text = Stmt_ReplaceAll(text, ".ttf", "");
        if (!multicolour) {
            a.SetAlpha(6);
            a.SetColour(7);
        }
        SetFontFrom(a, 12);
        text = Stmt_ReplaceAll(text, "_del_", " del ");
        SetText(a, text);
        if (multicolour) {
            // The scale, number 3, is listed twice because the function takes one factor for each
            // axis. The finished text is then inserted at index 2, behind X and Y. After it come
            // spacing, box width, both scales, rotation, the four colours and the transparency.
            DrawValues v = a.Values({1, 2, 4, 8, 3, 3, 9, 7, 13, 14, 15, 6});
            v.insert(v.begin() + 2, Stmt_Text(text));
            a.Call(g_fn_draw_text_ext_transformed_color, v);
        } else {
            DrawValues v = a.Values({1, 2, 4, 8, 3, 3, 9});
            v.insert(v.begin() + 2, Stmt_Text(text));
            a.Call(g_fn_draw_text_ext_transformed, v);
        }
    } else {
        text = Stmt_ReplaceAll(text, "\"", "");
        text = Stmt_ReplaceAll(text, kCarriageReturn, kLineBreak);
        // Here the text goes through a script only if it holds the marker, which then turns back
        // into " del ", so "casa_del_sole" is drawn as "casa del sole".
        if (Stmt_Contains(text, "_del_")) {
            text = TextOf(Stmt_Call(kxl_Script_calculate_string, a.self, a.other, {Stmt_Text(text)}));
            text = Stmt_ReplaceAll(text, "_del_", " del ");
        }
        if (!multicolour) {
            a.SetAlpha(6);
            a.SetColour(7);
        }
        SetFontFrom(a, 12);
        SetText(a, text);
        DrawValues v = a.Values({1, 2});
        v.push_back(Stmt_Text(text));
        a.Call(g_fn_draw_text, v);
    }
    // The editor's font passes through the script before SetFont makes a whole font number of it.
    // This and the resets after it run for both paths.
    SetFont(Stmt_Call(kxl_Script_string_is_real, a.self, a.other, {Draw_EditorFont()}));
    Draw_ResetColourAndAlpha();
    Fast_DrawSetHalign(0);
    Fast_DrawSetValign(0);
    Stmt_Set(a.self, g_var_arg5, Stmt_Text(""));
}

// The labels both text commands read; `colours` are those of the text's
// colour or colours.
std::vector<CommandArg> TextLabels(std::vector<CommandArg> colours) {
    constexpr ArgKind N = ArgKind::Number;
    std::vector<CommandArg> labels = {{"(X:", 1, "150", N},
                                      {"(Y:", 2, "150", N},
                                      {"(SCALA:", 3, "1", N},
                                      {"(INTERLINEA:", 4, "20", N},
                                      {"(TESTO:", 5, "\"Nessun testo specificato\"", ArgKind::Text}};
    labels.insert(labels.end(), colours.begin(), colours.end());
    labels.insert(labels.end(), {{"(TRASPARENZA:", 6, "1", N},
                                 {"(LARGHEZZA_CASELLA:", 8, "2000", N},
                                 {"(ROTAZIONE:", 9, "0", N},
                                 {"(ALLINEAMENTO_ORIZZONTALE:", 10, "\"a sinistra\"", ArgKind::Choice},
                                 {"(ALLINEAMENTO_VERTICALE:", 11, "\"in alto\"", ArgKind::Choice},
                                 {"(STILE:", 12, nullptr, ArgKind::Text}});
    return labels;
}

}  // namespace

// Both rows run DrawText and differ only in its flag, so a change to how a text is prepared
// reaches both commands.
const std::vector<DrawRow>& Draw_TextRows() {
    constexpr ArgKind C = ArgKind::Colour;
    static const std::vector<DrawRow> kRows = {
        {{cmd::DisegnaTesto,
          TextLabels({{"(COLORE:", 7, "0", C}}),
          "disegna testo --> (X:) (Y:) (TESTO:\"scrivi qui il testo da disegnare\") (SCALA:) (COLORE:)"
          " (TRASPARENZA:) (ROTAZIONE:) (LARGHEZZA CASELLA:) (INTERLINEA:) (ALLINEAMENTO ORIZZONTALE:)"
          " (ALLINEAMENTO VERTICALE:) (STILE:)",
          nullptr, "disegna testo --> ", WordColour::Red},
         [](const DrawArgs& a) { DrawText(a, false); }},
        {{cmd::DisegnaTestoMulticolore,
          TextLabels({{"(COLORE_1:", 7, "0", C}, {"(COLORE_2:", 13, "0", C}, {"(COLORE_3:", 14, "0", C},
                      {"(COLORE_4:", 15, "0", C}}),
          "disegna testo multicolore --> (X:) (Y:) (TESTO:\"scrivi qui il testo da disegnare\") (SCALA:)"
          " (COLORE 1:) (COLORE 2:) (COLORE 3:) (COLORE 4:) (TRASPARENZA:) (ROTAZIONE:) (LARGHEZZA"
          " CASELLA:) (INTERLINEA:) (ALLINEAMENTO ORIZZONTALE:) (ALLINEAMENTO VERTICALE:) (STILE:)",
          cmd::DisegnaTesto, nullptr, WordColour::RedAfterShorter},
         [](const DrawArgs& a) { DrawText(a, true); }},
    };
    return kRows;
}

const std::vector<DrawCommand>& Draw_TextCommands() {
    static const std::vector<DrawCommand> kCommands = Draw_Blocks(Draw_TextRows());
    return kCommands;
}
