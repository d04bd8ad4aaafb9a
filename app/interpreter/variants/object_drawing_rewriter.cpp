// parsing_funzioni_di_disegno_ogg: the parse-time form of the drawing and
// colour statements of a user object's code (`tok2`), twenty command blocks
// run in order for the statement at `i`. Each folds its values in its own
// fixed order, which is not always the order of its labels: colour and
// transparency, for one, are scanned colour first and written transparency
// first.
#include <vector>

#include "app/interpreter/variants/statement_rewriter.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

std::vector<RewriteValue> Values(std::initializer_list<int> slots) {
    std::vector<RewriteValue> values;
    for (int slot : slots) values.push_back({slot});
    return values;
}

const std::vector<RewriteRow>& Rows() {
    static const std::vector<RewriteRow> rows = [] {
        std::vector<RewriteRow> r;
        // Grid, screenshot, circle, ellipse, triangle.
        r.push_back({"imposta_griglia",
                     {RwNumber(1, 16777215), RwNumber(2, 8421504), RwText(3, "25"), RwText(4, "1")},
                     {{"(COLORE_SFONDO:", 1}, {"(COLORE_LINEE:", 2}, {"(DIMENSIONE:", 3}, {"(VISIBILE:", 4}},
                     Values({1, 2, 3, 4})});
        RewriteRow screenshot;
        screenshot.command = "salva_schermata";
        screenshot.screenshot = true;
        r.push_back(screenshot);
        r.push_back({"disegna_cerchio",
                     {RwText(1, "150"), RwText(2, "150"), RwText(3, "100"), RwText(4, "0"), RwNumber(5, 0),
                      RwText(6, "1")},
                     {{"(X:", 1}, {"(Y:", 2}, {"(RAGGIO:", 3}, {"(SOLO_CONTORNO:", 4}, {"(COLORE:", 5},
                      {"(TRASPARENZA:", 6}},
                     Values({1, 2, 3, 4, 5, 6})});
        r.push_back({"disegna_ellisse",
                     {RwText(1, "150"), RwText(2, "150"), RwText(3, "300"), RwText(4, "300"), RwNumber(5, 0),
                      RwText(6, "1"), RwText(9, "0")},
                     {{"(X_1:", 1}, {"(Y_1:", 2}, {"(X_2:", 3}, {"(Y_2:", 4}, {"(COLORE:", 5}, {"(TRASPARENZA:", 6},
                      {"(SOLO_CONTORNO:", 9}},
                     Values({1, 2, 3, 4, 5, 6, 9})});
        // Transparency and outline are taken but their triples stay.
        r.push_back({"disegna_triangolo",
                     {RwText(1, "150"), RwText(2, "150"), RwText(3, "300"), RwText(4, "300"), RwNumber(5, 0),
                      RwText(6, "1"), RwText(7, "100"), RwText(8, "450"), RwText(9, "0")},
                     {{"(X_1:", 1},
                      {"(Y_1:", 2},
                      {"(X_2:", 3},
                      {"(Y_2:", 4},
                      {"(X_3:", 7},
                      {"(Y_3:", 8},
                      {"(COLORE:", 5},
                      {"(TRASPARENZA:", 6, false},
                      {"(SOLO_CONTORNO:", 9, false}},
                     Values({1, 2, 3, 4, 5, 6, 7, 8, 9})});
        // Lines, points, rectangles and text styles.
        r.push_back({"disegna_linea",
                     {RwText(1, "150"), RwText(2, "150"), RwText(3, "300"), RwText(4, "300"), RwNumber(5, 0),
                      RwText(6, "1"), RwText(7, "1")},
                     {{"(X_1:", 1}, {"(Y_1:", 2}, {"(X_2:", 3}, {"(Y_2:", 4}, {"(COLORE:", 5}, {"(TRASPARENZA:", 6},
                      {"(SPESSORE:", 7}},
                     Values({1, 2, 3, 4, 5, 6, 7})});
        r.push_back({"disegna_punto",
                     {RwText(1, "150"), RwText(2, "150"), RwNumber(5, 0), RwText(6, "1")},
                     {{"(X:", 1}, {"(Y:", 2}, {"(COLORE:", 5}, {"(TRASPARENZA:", 6}},
                     Values({1, 2, 5, 6})});
        r.push_back({"disegna_rettangolo",
                     {RwText(1, "150"), RwText(2, "150"), RwText(3, "100"), RwText(4, "150"), RwText(5, "0"),
                      RwText(6, "1"), RwNumber(7, 0)},
                     {{"(X:", 1}, {"(Y:", 2}, {"(BASE:", 3}, {"(ALTEZZA:", 4}, {"(SOLO_CONTORNO:", 5}, {"(COLORE:", 7},
                      {"(TRASPARENZA:", 6}},
                     {{1}, {2}, {3}, {4}, {5}, {6}, {7, true}}});
        r.push_back({"ottieni_stile_testo",
                     {RwText(1, "Not found"), RwText(2, "0"), RwText(3, "0"), RwText(4, "12")},
                     {{"(CARATTERE:", 1}, {"(GRASSETTO:", 2}, {"(CORSIVO:", 3}, {"(DIMENSIONE:", 4}},
                     Values({1, 2, 3, 4}),
                     RewriteArg0::BeforeDefaults});
        r.push_back({"elimina_stile_testo", {RwText(1, "Not found")}, {{"(NOME:", 1}}, Values({1})});
        // Images.
        r.push_back({"ottieni_immagine",
                     {RwText(1, "Not found"), RwText(2, "0"), RwText(3, "0"), RwText(4, "0"), RwText(5, "1"),
                      RwNumber(6, 16777215), RwText(7, "1"), RwText(8, "1"), RwText(9, "1"), RwText(10, "0"),
                      RwText(11, "not_set"), RwText(12, "not_set"), RwText(13, "0"), RwText(14, "0")},
                     {{"(NOME:", 1},
                      {"(ORIGINE_X:", 2},
                      {"(ORIGINE_Y:", 3},
                      {"(RIMUOVI_SFONDO:", 4},
                      {"(FOTOGRAMMI:", 5},
                      {"(COLORE:", 6},
                      {"(SCALA_ASSE_X:", 7},
                      {"(SCALA_ASSE_Y:", 8},
                      {"(TRASPARENZA:", 9},
                      {"(ROTAZIONE:", 10},
                      {"(ALTEZZA:", 11},
                      {"(LARGHEZZA:", 12},
                      {"(X:", 13},
                      {"(Y:", 14}},
                     Values({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}),
                     RewriteArg0::BeforeDefaults});
        r.push_back({"elimina_immagine", {RwText(1, "Not found")}, {{"(NOME:", 1}}, Values({1})});
        const auto image = [](const char* command, const char* ninth) -> RewriteRow {
            return {command,
                    {RwText(1, "150"), RwText(2, "150"), RwText(3, "1"), RwText(4, "1"), RwText(5, "0"), RwText(6, "1"),
                     RwNumber(7, 16777215), RwText(8, "Not found"), RwText(9, "100"), RwText(10, "0")},
                    {{"(X:", 1},
                     {"(Y:", 2},
                     {"(SCALA_ASSE_X:", 3},
                     {"(SCALA_ASSE_Y:", 4},
                     {"(ROTAZIONE:", 5},
                     {"(COLORE:", 7},
                     {"(TRASPARENZA:", 6},
                     {"(IMMAGINE:", 8},
                     {ninth, 9}},
                    Values({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})};
        };
        r.push_back(image("disegna_immagine", "(VELOCITA_ANIMAZIONE:"));
        // Frames, polygons and text.
        r.push_back(image("disegna_fotogramma", "(FOTOGRAMMA:"));
        r.push_back({"disegna_poligono_regolare",
                     {RwText(1, "150"), RwText(2, "150"), RwText(3, "5"), RwText(4, "0"), RwText(5, "0"), RwText(6, "1"),
                      RwNumber(7, 0), RwText(8, "100")},
                     {{"(X:", 1}, {"(Y:", 2}, {"(NUMERO_LATI:", 3}, {"(SOLO_CONTORNO:", 4}, {"(ROTAZIONE:", 5},
                      {"(COLORE:", 7}, {"(TRASPARENZA:", 6}, {"(RAGGIO:", 8}},
                     Values({1, 2, 3, 4, 5, 6, 7, 8})});
        r.push_back({"disegna_testo",
                     {RwText(1, "150"), RwText(2, "150"), RwText(3, "1"), RwText(4, "20"),
                      RwText(5, "Nessun testo specificato"), RwText(6, "1"), RwNumber(7, 0), RwText(8, "2000"),
                      RwText(9, "0"), RwText(10, "\"a sinistra\""), RwText(11, "\"in alto\""), RwGlobalFont(12)},
                     {{"(X:", 1},
                      {"(Y:", 2},
                      {"(SCALA:", 3},
                      {"(INTERLINEA:", 4},
                      {"(TESTO:", 5},
                      {"(COLORE:", 7},
                      {"(TRASPARENZA:", 6},
                      {"(LARGHEZZA_CASELLA:", 8},
                      {"(ROTAZIONE:", 9},
                      {"(ALLINEAMENTO_ORIZZONTALE:", 10},
                      {"(ALLINEAMENTO_VERTICALE:", 11},
                      {"(STILE:", 12}},
                     {{1}, {2}, {3}, {4}, {5}, {6}, {7, true}, {8}, {9}, {10}, {11}, {12}}});
        // Colour values.
        const auto colour = [](const char* command, std::vector<RewriteDefault> defaults,
                               std::vector<RewriteLabel> labels) -> RewriteRow {
            std::vector<RewriteValue> values;
            for (const RewriteDefault& made : defaults) values.push_back({made.slot});
            return {command, std::move(defaults), std::move(labels), std::move(values), RewriteArg0::AfterDefaults};
        };
        r.push_back(colour("ottieni_colore_rgb", {RwText(1, "0"), RwText(2, "0"), RwText(3, "0")},
                           {{"(ROSSO:", 1}, {"(VERDE:", 2}, {"(BLU:", 3}}));
        r.push_back(colour("ottieni_colore_hsv", {RwText(1, "255"), RwText(2, "255"), RwText(3, "255")},
                           {{"(TINTA:", 1}, {"(SATURAZIONE:", 2}, {"(LUMINOSITA:", 3}}));
        r.push_back(colour("ottieni_miscela_colori_da", {RwText(1, "0"), RwText(2, "0"), RwText(3, "0")},
                           {{"(COLORE_1:", 1}, {"(COLORE_2:", 2}, {"(VALORE:", 3}}));
        r.push_back(colour("ottieni_colore_di_questo_pixel", {RwText(1, "0"), RwText(2, "0")}, {{"(X:", 1}, {"(Y:", 2}}));
        return r;
    }();
    return rows;
}

}  // namespace

RValue& kxl_Script_parsing_funzioni_di_disegno_ogg(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_parsing_funzioni_di_disegno_ogg", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    static const RewriteSetting kSetting{&g_var_tok2, kxl_Script_conta_argomenti_ogg, false, false};
    Rewrite_Statement(kSetting, Rows(), self, other);
    return result;
}
