// parsing_funzioni_di_disegno_ogg: the parse-time form of the drawing and
// colour statements of a user object's code (`tok2`), twenty command blocks
// run in order for the statement at `i`. Each folds its values in its own
// fixed order, which is not always the order of its labels: colour and
// transparency, for one, are scanned colour first and written transparency
// first.
#include <algorithm>
#include <string_view>
#include <vector>

#include "app/interpreter/command_rows.h"
#include "app/interpreter/variants/statement_rewriter.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

std::vector<RewriteValue> Values(std::initializer_list<int> slots) {
    std::vector<RewriteValue> values;
    for (int slot : slots) values.push_back({slot});
    return values;
}

// A command written as a language row (command_rows.h): the labels folded
// fill the argument variables its family reads, with the family's defaults,
// set in the variables' order; the labels in `kept` leave their triples as
// they are. `only` names the labels folded where they are fewer than the
// family's, in their order.
RewriteRow FromCommand(const CommandName& name, std::vector<RewriteValue> values,
                       std::initializer_list<std::string_view> kept = {},
                       std::initializer_list<const char*> only = {}) {
    const CommandRow& command = Command_Of(name);
    RewriteRow row;
    row.command = Command_Token(command);
    std::vector<CommandArg> args;
    for (const char* label : only) args.push_back(*Command_Arg(command, label));
    if (only.size() == 0) args = command.args;
    for (const CommandArg& arg : args) {
        bool blank = true;
        for (std::string_view label : kept) blank = blank && label != arg.label;
        row.labels.push_back({arg.label, arg.arg, blank});
    }
    std::stable_sort(args.begin(), args.end(),
                     [](const CommandArg& a, const CommandArg& b) { return a.arg < b.arg; });
    for (const CommandArg& arg : args) row.defaults.push_back(Rewrite_DefaultOf(command, arg.label, arg.arg));
    row.values = std::move(values);
    return row;
}

}  // namespace

const std::vector<RewriteRow>& Rewrite_ObjectDrawingRows() {
    static const std::vector<RewriteRow> rows = [] {
        std::vector<RewriteRow> r;
        // Grid, screenshot, circle, ellipse, triangle.
        r.push_back(FromCommand(cmd::ImpostaGriglia, Values({1, 2, 3, 4})));
        RewriteRow screenshot;
        screenshot.command = Command_Token(Command_Of(cmd::SalvaSchermata));
        screenshot.screenshot = true;
        r.push_back(screenshot);
        r.push_back(FromCommand(cmd::DisegnaCerchio, Values({1, 2, 3, 4, 5, 6})));
        r.push_back(FromCommand(cmd::DisegnaEllisse, Values({1, 2, 3, 4, 5, 6, 9})));
        // Transparency and outline are taken but their triples stay.
        r.push_back(FromCommand(cmd::DisegnaTriangolo, Values({1, 2, 3, 4, 5, 6, 7, 8, 9}),
                                {"(TRASPARENZA:", "(SOLO_CONTORNO:"}));
        // Lines, points, rectangles and text styles.
        r.push_back(FromCommand(cmd::DisegnaLinea, Values({1, 2, 3, 4, 5, 6, 7})));
        r.push_back(FromCommand(cmd::DisegnaPunto, Values({1, 2, 5, 6})));
        r.push_back(FromCommand(cmd::DisegnaRettangolo, {{1}, {2}, {3}, {4}, {5}, {6}, {7, true}}));
        r.push_back(FromCommand(cmd::OttieniStileTesto, Values({1, 2, 3, 4})));
        r.back().arg0 = RewriteArg0::BeforeDefaults;
        r.push_back({"elimina_stile_testo", {RwText(1, "Not found")}, {{"(NOME:", 1}}, Values({1})});
        // Images.
        r.push_back(
            FromCommand(cmd::OttieniImmagine, Values({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})));
        r.back().arg0 = RewriteArg0::BeforeDefaults;
        r.push_back(FromCommand(cmd::EliminaImmagine, Values({1})));
        // An image's tenth value has no label and is always 0.
        const auto image = [](const CommandName& name, const char* ninth) -> RewriteRow {
            RewriteRow row = FromCommand(name, Values({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), {},
                                         {"(X:", "(Y:", "(SCALA_ASSE_X:", "(SCALA_ASSE_Y:", "(ROTAZIONE:",
                                          "(COLORE:", "(TRASPARENZA:", "(IMMAGINE:", ninth});
            row.defaults.push_back(RwText(10, "0"));
            return row;
        };
        r.push_back(image(cmd::DisegnaImmagine, "(VELOCITA_ANIMAZIONE:"));
        // Frames, polygons and text.
        r.push_back(image(cmd::DisegnaFotogramma, "(FOTOGRAMMA:"));
        r.push_back(FromCommand(cmd::DisegnaPoligonoRegolare, Values({1, 2, 3, 4, 5, 6, 7, 8})));
        r.push_back(FromCommand(cmd::DisegnaTesto,
                                {{1}, {2}, {3}, {4}, {5}, {6}, {7, true}, {8}, {9}, {10}, {11}, {12}}));
        // Colour values: each copies its word after its defaults.
        const auto colour = [](const CommandName& name, std::initializer_list<int> slots) {
            RewriteRow row = FromCommand(name, Values(slots));
            row.arg0 = RewriteArg0::AfterDefaults;
            return row;
        };
        r.push_back(colour(cmd::OttieniColoreRgb, {1, 2, 3}));
        r.push_back(colour(cmd::OttieniColoreHsv, {1, 2, 3}));
        r.push_back(colour(cmd::OttieniMiscelaColoriDa, {1, 2, 3}));
        r.push_back(colour(cmd::OttieniColoreDiQuestoPixel, {1, 2}));
        return r;
    }();
    return rows;
}

RValue& kxl_Script_parsing_funzioni_di_disegno_ogg(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_parsing_funzioni_di_disegno_ogg", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    static const RewriteSetting kSetting{&g_var_tok2, kxl_Script_conta_argomenti_ogg, false, false};
    Rewrite_Statement(kSetting, Rewrite_ObjectDrawingRows(), self, other);
    return result;
}
