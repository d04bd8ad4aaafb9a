// parsing_funzioni_di_disegno: the older parse-time form of the drawing
// statements of a program (`tok`). Each of twenty commands becomes one token
// of its values by position, position k gathered in arg<k>; the screenshot
// is taken at once instead. The executing drawing family does not use it.
#include <utility>
#include <vector>

#include "app/interpreter/command_rows.h"
#include "app/interpreter/variants/statement_rewriter.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

// A row whose values are its positions in order: label k (or none) fills
// arg<k>, whose default is the given text.
struct Position {
    const char* label;  // null: no label sets it
    RewriteDefault made;
};
RewriteRow Positional(std::string command, std::vector<Position> positions) {
    RewriteRow row;
    row.command = std::move(command);
    for (size_t k = 0; k < positions.size(); ++k) {
        const int slot = int(k) + 1;
        RewriteDefault made = positions[k].made;
        made.slot = slot;
        row.defaults.push_back(made);
        if (positions[k].label) row.labels.push_back({positions[k].label, slot});
        row.values.push_back({slot});
    }
    return row;
}
Position P(const char* label, const char* text) { return {label, RwText(0, text)}; }
// A command written as a language row (command_rows.h): its token, and at
// each position the label given with the family's default for it.
RewriteRow FromCommand(const CommandName& name, std::initializer_list<const char*> labels) {
    const CommandRow& command = Command_Of(name);
    std::vector<Position> positions;
    for (const char* label : labels) positions.push_back({label, Rewrite_DefaultOf(command, label, 0)});
    return Positional(Command_Token(command), std::move(positions));
}

}  // namespace

const std::vector<RewriteRow>& Rewrite_ProgramDrawingRows() {
    static const std::vector<RewriteRow> rows = [] {
        std::vector<RewriteRow> r;
        r.push_back(FromCommand(cmd::ImpostaGriglia,
                                {"(COLORE_SFONDO:", "(COLORE_LINEE:", "(DIMENSIONE:", "(VISIBILE:"}));
        RewriteRow screenshot;
        screenshot.command = Command_Token(Command_Of(cmd::SalvaSchermata));
        screenshot.screenshot = true;
        r.push_back(screenshot);
        r.push_back(FromCommand(cmd::DisegnaCerchio,
                                {"(X:", "(Y:", "(RAGGIO:", "(SOLO_CONTORNO:", "(COLORE:", "(TRASPARENZA:"}));
        // This form has always spelled the colour labels with a blank; their
        // defaults are the family's COLORE_1 and COLORE_2.
        r.push_back(FromCommand(
            cmd::DisegnaCerchioMulticolore,
            {"(X:", "(Y:", "(RAGGIO:", "(SOLO_CONTORNO:", "(COLORE 1:", "(COLORE 2:", "(TRASPARENZA:"}));
        r.push_back(FromCommand(cmd::DisegnaEllisse, {"(X_1:", "(Y_1:", "(X_2:", "(Y_2:", "(COLORE:",
                                                      "(TRASPARENZA:", "(SOLO_CONTORNO:"}));
        r.push_back(
            FromCommand(cmd::DisegnaTriangolo, {"(X_1:", "(Y_1:", "(X_2:", "(Y_2:", "(COLORE:",
                                                "(TRASPARENZA:", "(X_3:", "(Y_3:", "(SOLO_CONTORNO:"}));
        r.push_back(FromCommand(cmd::DisegnaLinea, {"(X_1:", "(Y_1:", "(X_2:", "(Y_2:", "(COLORE:",
                                                    "(TRASPARENZA:", "(SPESSORE:"}));
        r.push_back(FromCommand(cmd::DisegnaPunto, {"(X:", "(Y:", "(COLORE:", "(TRASPARENZA:"}));
        r.push_back(FromCommand(cmd::DisegnaRettangolo, {"(X:", "(Y:", "(BASE:", "(ALTEZZA:",
                                                         "(SOLO_CONTORNO:", "(TRASPARENZA:", "(COLORE:"}));
        r.push_back(
            FromCommand(cmd::OttieniStileTesto, {"(CARATTERE:", "(GRASSETTO:", "(CORSIVO:", "(DIMENSIONE:"}));
        r.push_back(Positional("elimina_stile_testo", {P("(NOME:", "Not found")}));
        r.push_back(FromCommand(cmd::OttieniImmagine,
                                {"(NOME:", "(ORIGINE_X:", "(ORIGINE_Y:", "(RIMUOVI_SFONDO:", "(FOTOGRAMMI:",
                                 "(COLORE:", "(SCALA_ASSE_X:", "(SCALA_ASSE_Y:", "(TRASPARENZA:",
                                 "(ROTAZIONE:", "(ALTEZZA:", "(LARGHEZZA:", "(X:", "(Y:"}));
        r.push_back(FromCommand(cmd::EliminaImmagine, {"(NOME:"}));
        // An image's tenth position has no label and is always 0.
        const std::pair<const CommandName&, const char*> images[] = {
            {cmd::DisegnaImmagine, "(VELOCITA_ANIMAZIONE:"}, {cmd::DisegnaFotogramma, "(FOTOGRAMMA:"}};
        for (const auto& [image, ninth] : images) {
            RewriteRow row = FromCommand(image, {"(X:", "(Y:", "(SCALA_ASSE_X:", "(SCALA_ASSE_Y:", "(ROTAZIONE:",
                                                 "(TRASPARENZA:", "(COLORE:", "(IMMAGINE:", ninth});
            row.defaults.push_back(RwText(10, "0"));
            row.values.push_back({10});
            r.push_back(row);
        }
        r.push_back(FromCommand(cmd::DisegnaPoligonoRegolare,
                                {"(X:", "(Y:", "(NUMERO_LATI:", "(SOLO_CONTORNO:", "(ROTAZIONE:",
                                 "(TRASPARENZA:", "(COLORE:", "(RAGGIO:"}));
        r.push_back(FromCommand(cmd::DisegnaTesto,
                                {"(X:", "(Y:", "(SCALA:", "(INTERLINEA:", "(TESTO:", "(TRASPARENZA:",
                                 "(COLORE:", "(LARGHEZZA_CASELLA:", "(ROTAZIONE:",
                                 "(ALLINEAMENTO_ORIZZONTALE:", "(ALLINEAMENTO_VERTICALE:", "(STILE:"}));
        r.push_back(FromCommand(cmd::OttieniColoreRgb, {"(ROSSO:", "(VERDE:", "(BLU:"}));
        r.push_back(FromCommand(cmd::OttieniColoreHsv, {"(TINTA:", "(SATURAZIONE:", "(LUMINOSITA:"}));
        r.push_back(FromCommand(cmd::OttieniMiscelaColoriDa, {"(COLORE_1:", "(COLORE_2:", "(VALORE:"}));
        r.push_back(FromCommand(cmd::OttieniColoreDiQuestoPixel, {"(X:", "(Y:"}));
        return r;
    }();
    return rows;
}

RValue& kxl_Script_parsing_funzioni_di_disegno(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_parsing_funzioni_di_disegno", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    static const RewriteSetting kSetting{&g_var_tok, kxl_Script_conta_argomenti, true, false};
    Rewrite_Statement(kSetting, Rewrite_ProgramDrawingRows(), self, other);
    return result;
}
