// parsing_funzioni_di_disegno: the older parse-time form of the drawing
// statements of a program (`tok`). Each of twenty commands becomes one token
// of its values by position, position k gathered in arg<k>; the screenshot
// is taken at once instead. The executing drawing family does not use it.
#include <vector>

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
RewriteRow Positional(const char* command, std::vector<Position> positions) {
    RewriteRow row;
    row.command = command;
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
Position N(const char* label, double number) { return {label, RwNumber(0, number)}; }

const std::vector<RewriteRow>& Rows() {
    static const std::vector<RewriteRow> rows = [] {
        std::vector<RewriteRow> r;
        r.push_back(Positional("imposta_griglia", {N("(COLORE_SFONDO:", 16777215), N("(COLORE_LINEE:", 8421504),
                                                   P("(DIMENSIONE:", "25"), P("(VISIBILE:", "1")}));
        RewriteRow screenshot;
        screenshot.command = "salva_schermata";
        screenshot.screenshot = true;
        r.push_back(screenshot);
        r.push_back(Positional("disegna_cerchio", {P("(X:", "150"), P("(Y:", "150"), P("(RAGGIO:", "100"),
                                                   P("(SOLO_CONTORNO:", "0"), N("(COLORE:", 0), P("(TRASPARENZA:", "1")}));
        r.push_back(Positional("disegna_cerchio_multicolore",
                               {P("(X:", "150"), P("(Y:", "150"), P("(RAGGIO:", "100"), P("(SOLO_CONTORNO:", "0"),
                                N("(COLORE 1:", 0), N("(COLORE 2:", 255), P("(TRASPARENZA:", "1")}));
        r.push_back(Positional("disegna_ellisse", {P("(X_1:", "150"), P("(Y_1:", "150"), P("(X_2:", "300"),
                                                   P("(Y_2:", "300"), N("(COLORE:", 0), P("(TRASPARENZA:", "1"),
                                                   P("(SOLO_CONTORNO:", "0")}));
        r.push_back(Positional("disegna_triangolo",
                               {P("(X_1:", "150"), P("(Y_1:", "150"), P("(X_2:", "300"), P("(Y_2:", "300"),
                                N("(COLORE:", 0), P("(TRASPARENZA:", "1"), P("(X_3:", "100"), P("(Y_3:", "450"),
                                P("(SOLO_CONTORNO:", "0")}));
        r.push_back(Positional("disegna_linea", {P("(X_1:", "150"), P("(Y_1:", "150"), P("(X_2:", "300"),
                                                 P("(Y_2:", "300"), N("(COLORE:", 0), P("(TRASPARENZA:", "1"),
                                                 P("(SPESSORE:", "1")}));
        r.push_back(Positional("disegna_punto",
                               {P("(X:", "150"), P("(Y:", "150"), N("(COLORE:", 0), P("(TRASPARENZA:", "1")}));
        r.push_back(Positional("disegna_rettangolo", {P("(X:", "150"), P("(Y:", "150"), P("(BASE:", "100"),
                                                      P("(ALTEZZA:", "150"), P("(SOLO_CONTORNO:", "0"),
                                                      P("(TRASPARENZA:", "1"), N("(COLORE:", 0)}));
        r.push_back(Positional("ottieni_stile_testo", {P("(CARATTERE:", "Not found"), P("(GRASSETTO:", "0"),
                                                       P("(CORSIVO:", "0"), P("(DIMENSIONE:", "12")}));
        r.push_back(Positional("elimina_stile_testo", {P("(NOME:", "Not found")}));
        r.push_back(Positional("ottieni_immagine",
                               {P("(NOME:", "Not found"), P("(ORIGINE_X:", "0"), P("(ORIGINE_Y:", "0"),
                                P("(RIMUOVI_SFONDO:", "0"), P("(FOTOGRAMMI:", "1"), N("(COLORE:", 16777215),
                                P("(SCALA_ASSE_X:", "1"), P("(SCALA_ASSE_Y:", "1"), P("(TRASPARENZA:", "1"),
                                P("(ROTAZIONE:", "0"), P("(ALTEZZA:", "not_set"), P("(LARGHEZZA:", "not_set"),
                                P("(X:", "0"), P("(Y:", "0")}));
        r.push_back(Positional("elimina_immagine", {P("(NOME:", "Not found")}));
        r.push_back(Positional("disegna_immagine",
                               {P("(X:", "150"), P("(Y:", "150"), P("(SCALA_ASSE_X:", "1"), P("(SCALA_ASSE_Y:", "1"),
                                P("(ROTAZIONE:", "0"), P("(TRASPARENZA:", "1"), N("(COLORE:", 16777215),
                                P("(IMMAGINE:", "Not found"), P("(VELOCITA_ANIMAZIONE:", "100"), P(nullptr, "0")}));
        r.push_back(Positional("disegna_fotogramma",
                               {P("(X:", "150"), P("(Y:", "150"), P("(SCALA_ASSE_X:", "1"), P("(SCALA_ASSE_Y:", "1"),
                                P("(ROTAZIONE:", "0"), P("(TRASPARENZA:", "1"), N("(COLORE:", 16777215),
                                P("(IMMAGINE:", "Not found"), P("(FOTOGRAMMA:", "100"), P(nullptr, "0")}));
        r.push_back(Positional("disegna_poligono_regolare",
                               {P("(X:", "150"), P("(Y:", "150"), P("(NUMERO_LATI:", "5"), P("(SOLO_CONTORNO:", "0"),
                                P("(ROTAZIONE:", "0"), P("(TRASPARENZA:", "1"), N("(COLORE:", 0), P("(RAGGIO:", "100")}));
        RewriteRow text = Positional(
            "disegna_testo",
            {P("(X:", "150"), P("(Y:", "150"), P("(SCALA:", "1"), P("(INTERLINEA:", "20"),
             P("(TESTO:", "Nessun testo specificato"), P("(TRASPARENZA:", "1"), N("(COLORE:", 0),
             P("(LARGHEZZA_CASELLA:", "2000"), P("(ROTAZIONE:", "0"), P("(ALLINEAMENTO_ORIZZONTALE:", "\"a sinistra\""),
             P("(ALLINEAMENTO_VERTICALE:", "\"in alto\""), {"(STILE:", RwGlobalFont(0)}});
        r.push_back(text);
        r.push_back(Positional("ottieni_colore_rgb", {P("(ROSSO:", "0"), P("(VERDE:", "0"), P("(BLU:", "0")}));
        r.push_back(Positional("ottieni_colore_hsv",
                               {P("(TINTA:", "255"), P("(SATURAZIONE:", "255"), P("(LUMINOSITA:", "255")}));
        r.push_back(Positional("ottieni_miscela_colori_da",
                               {P("(COLORE_1:", "0"), P("(COLORE_2:", "0"), P("(VALORE:", "0")}));
        r.push_back(Positional("ottieni_colore_di_questo_pixel", {P("(X:", "0"), P("(Y:", "0")}));
        return r;
    }();
    return rows;
}

}  // namespace

RValue& kxl_Script_parsing_funzioni_di_disegno(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_parsing_funzioni_di_disegno", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    static const RewriteSetting kSetting{&g_var_tok, kxl_Script_conta_argomenti, true, false};
    Rewrite_Statement(kSetting, Rows(), self, other);
    return result;
}
