// The shape commands of the drawing family and the two on-screen tools, as
// the language's rows: words, labels, hint, palette text and the places in
// the keyword table and the colouring, beside each action.
// Single-colour shapes set alpha, then colour, and leave black at alpha 1;
// the multicolour ones touch only the alpha, which they leave at 1, so a
// colour set before them survives.
#include <vector>

#include "app/interpreter/families/drawing/drawing_commands.h"
#include "app/interpreter/statements_state.h"
#include "runtime/draw/draw_state.h"
#include "runtime/draw/shapes.h"
#include "runtime/core/object.h"
#include "runtime/script/variable_access.h"

namespace {

// The rulers and the protractor only switch a global the run host draws by.
void SetGlobal(const DrawArgs& a, const NameIdRecord& global) {
    // The flag is evaluated as a number first and then written to the whole global, with no array
    // index. It keeps that value after the statement ends, until one of these rows writes it
    // again.
    RValue value(a.Number(1));
    Variable_SetValueDirect(g_GlobalObject, global.id, ARRAY_INDEX_NONE, &value);
}

// Both sides are turned into reals before adding, so the far corner of a rectangle is a numeric
// sum whatever kind the two arguments arrived in: X 150 and BASE 100 give 250.
RValue Sum(const RValue& left, const RValue& right) { return RValue(RValue_ToReal(&left) + RValue_ToReal(&right)); }

// The labels of the measuring tools.
std::vector<CommandArg> Visible() { return {{"(VISIBILE:", 1, "1", ArgKind::Flag}}; }

// Short names for the last field of each label entry below. An entry reads label, argument number,
// default text, kind, so {"(RAGGIO:", 3, "100", N} is argument 3, which is 100 when the statement
// leaves it out.
constexpr ArgKind N = ArgKind::Number, C = ArgKind::Colour, F = ArgKind::Flag;

}  // namespace

// Each row pairs a command's labels with the action that draws it. The two meet only through the
// argument numbers: the order of the labels is free, but a number changed in a label must change
// in the lambda below it too. The numbers are not uniform between shapes, though 6 is the
// transparency in each shape row. A multicolour row also names the plain command whose words begin
// its own.
const std::vector<DrawRow>& Draw_ShapeRows() {
    // Built once, on the first call, and kept for the rest of the run, so the returned reference
    // stays valid and callers may hold on to it.
    static const std::vector<DrawRow> kRows = {
        {{cmd::DisegnaRighelli, Visible(), "disegna righelli --> (VISIBILE:)", nullptr, nullptr, WordColour::Red},
         [](const DrawArgs& a) { SetGlobal(a, g_var_righelli); }},
        {{cmd::DisegnaGoniometro, Visible(), "disegna goniometro --> (VISIBILE:)", nullptr, nullptr,
          WordColour::Red},
         [](const DrawArgs& a) { SetGlobal(a, g_var_goniometro); }},
        {{cmd::DisegnaCerchio,
          {{"(X:", 1, "150", N}, {"(Y:", 2, "150", N}, {"(RAGGIO:", 3, "100", N},
           {"(SOLO_CONTORNO:", 4, "0", F}, {"(COLORE:", 5, "0", C}, {"(TRASPARENZA:", 6, "1", N}},
          "disegna cerchio --> (X:) (Y:) (RAGGIO:) (COLORE:) (TRASPARENZA:) (SOLO CONTORNO:)",
          nullptr, "disegna cerchio --> ", WordColour::Red},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             a.SetColour(5);
             // The list gives the order of the runtime function's parameters: x, y, radius,
             // outline. The outline flag goes last, and 0 there means a filled circle.
             a.Call(g_fn_draw_circle, a.Values({1, 2, 3, 4}));
             Draw_ResetColourAndAlpha();
         }},
        {{cmd::DisegnaCerchioMulticolore,
          {{"(X:", 1, "150", N}, {"(Y:", 2, "150", N}, {"(RAGGIO:", 3, "100", N},
           {"(SOLO_CONTORNO:", 4, "0", F}, {"(COLORE_1:", 5, "0", C}, {"(COLORE_2:", 7, "255", C},
           {"(TRASPARENZA:", 6, "1", N}},
          "disegna cerchio multicolore --> (X:) (Y:) (RAGGIO:) (COLORE 1:) (COLORE 2:) (TRASPARENZA:) (SOLO CONTORNO:)",
          cmd::DisegnaCerchio, nullptr, WordColour::RedAfterShorter},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             // The outline flag, number 4, moves behind the two colours because the function takes
             // it last. The first colour is the centre and the second the edge, so the defaults 0
             // and 255 fade from black to red.
             a.Call(g_fn_draw_circle_color, a.Values({1, 2, 3, 5, 7, 4}));
             GR_Draw_Set_Alpha(1);
         }},
        {{cmd::DisegnaRettangoloMulticolore,
          {{"(X:", 1, "150", N}, {"(Y:", 2, "150", N}, {"(BASE:", 3, "100", N}, {"(ALTEZZA:", 4, "150", N},
           {"(SOLO_CONTORNO:", 5, "0", F}, {"(COLORE_1:", 7, "0", C}, {"(COLORE_2:", 8, "0", C},
           {"(COLORE_3:", 9, "0", C}, {"(COLORE_4:", 10, "0", C}, {"(TRASPARENZA:", 6, "1", N}},
          "disegna rettangolo multicolore --> (X:) (Y:) (BASE:) (ALTEZZA:) (COLORE 1:) (COLORE 2:) (COLORE 3:) (COLORE "
          "4:)  (TRASPARENZA:) (SOLO CONTORNO:)",
          cmd::DisegnaRettangolo, nullptr, WordColour::RedAfterShorter},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             // X and Y are evaluated a second time for the far corner.
             const DrawValues v = a.Values({1, 2, 1, 3, 2, 4, 7, 8, 9, 10, 5});
             // v follows the list above: X, Y, then the pairs X with BASE and Y with ALTEZZA, then
             // the four colours and the outline flag. The function wants two corners and not a
             // size, so the defaults 150, 150, 100, 150 become the corners (150,150) and
             // (250,300). The colours go clockwise from the top left corner.
             a.Call(g_fn_draw_rectangle_color, {v[0], v[1], Sum(v[2], v[3]), Sum(v[4], v[5]), v[6], v[7], v[8], v[9], v[10]});
             GR_Draw_Set_Alpha(1);
         }},
        {{cmd::DisegnaTriangoloMulticolore,
          {{"(X_1:", 1, "150", N}, {"(Y_1:", 2, "150", N}, {"(X_2:", 3, "300", N}, {"(Y_2:", 4, "300", N},
           {"(X_3:", 7, "100", N}, {"(Y_3:", 8, "450", N}, {"(COLORE_1:", 5, "0", C},
           {"(COLORE_2:", 10, "0", C}, {"(COLORE_3:", 11, "0", C}, {"(TRASPARENZA:", 6, "1", N},
           {"(SOLO_CONTORNO:", 9, "0", F}},
          "disegna triangolo multicolore -->  (X 1:) (Y 1:) (X 2:) (Y 2:) (X 3:) (Y 3:) (COLORE 1:) (COLORE 2:) (COLORE "
          "3:) (TRASPARENZA:) (SOLO CONTORNO:)",
          cmd::DisegnaTriangolo, nullptr, WordColour::RedAfterShorter},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             // Numbers 1 to 4 are the first two corners and 7 and 8 the third, since 5 and 6 are
             // taken by the first colour and the transparency. Colours 5, 10 and 11 belong to the
             // three corners in that order, and the outline flag 9 closes the list.
             a.Call(g_fn_draw_triangle_color, a.Values({1, 2, 3, 4, 7, 8, 5, 10, 11, 9}));
             GR_Draw_Set_Alpha(1);
         }},
        {{cmd::DisegnaEllisseMulticolore,
          {{"(X_1:", 1, "150", N}, {"(Y_1:", 2, "150", N}, {"(X_2:", 3, "300", N}, {"(Y_2:", 4, "400", N},
           {"(COLORE_1:", 5, "0", C}, {"(COLORE_2:", 7, "0", C}, {"(TRASPARENZA:", 6, "1", N},
           {"(SOLO_CONTORNO:", 9, "0", F}},
          "disegna ellisse multicolore --> (X 1:) (Y 1:) (X 2:) (Y 2:) (COLORE 1:) (COLORE 2:) (TRASPARENZA:) (SOLO "
          "CONTORNO:)",
          cmd::DisegnaEllisse, nullptr, WordColour::RedAfterShorter},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             // The first colour, 5, fills from the centre and the second, 7, is reached at the
             // edge. The outline flag is number 9 in both ellipse rows; number 8 is not used by
             // either.
             a.Call(g_fn_draw_ellipse_color, a.Values({1, 2, 3, 4, 5, 7, 9}));
             GR_Draw_Set_Alpha(1);
         }},
        {{cmd::DisegnaEllisse,
          {{"(X_1:", 1, "150", N}, {"(Y_1:", 2, "150", N}, {"(X_2:", 3, "300", N}, {"(Y_2:", 4, "400", N},
           {"(COLORE:", 5, "0", C}, {"(TRASPARENZA:", 6, "1", N}, {"(SOLO_CONTORNO:", 9, "0", F}},
          "disegna ellisse --> (X 1:) (Y 1:) (X 2:) (Y 2:) (COLORE:) (TRASPARENZA:) (SOLO CONTORNO:)",
          nullptr, "disegna ellisse --> ", WordColour::Red},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             a.SetColour(5);
             // The four coordinates are opposite corners of the box around the ellipse, not a
             // centre and radii. The defaults (150,150) and (300,400) give an ellipse centred on
             // (225,275), 150 wide and 250 high.
             a.Call(g_fn_draw_ellipse, a.Values({1, 2, 3, 4, 9}));
             Draw_ResetColourAndAlpha();
         }},
        {{cmd::DisegnaTriangolo,
          {{"(X_1:", 1, "150", N}, {"(Y_1:", 2, "150", N}, {"(X_2:", 3, "300", N}, {"(Y_2:", 4, "300", N},
           {"(X_3:", 7, "100", N}, {"(Y_3:", 8, "450", N}, {"(COLORE:", 5, "0", C},
           {"(TRASPARENZA:", 6, "1", N}, {"(SOLO_CONTORNO:", 9, "0", F}},
          "disegna triangolo -->  (X 1:) (Y 1:) (X 2:) (Y 2:) (X 3:) (Y 3:) (COLORE:) (TRASPARENZA:) (SOLO CONTORNO:)",
          nullptr, "disegna triangolo --> ", WordColour::Red},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             a.SetColour(5);
             // The corner numbers match those of the multicolour triangle, with 7 and 8 as the
             // third corner. Only one colour is needed, and it has already been set as drawing
             // state, so the outline flag follows the corners directly.
             a.Call(g_fn_draw_triangle, a.Values({1, 2, 3, 4, 7, 8, 9}));
             Draw_ResetColourAndAlpha();
         }},
        {{cmd::DisegnaLinea,
          {{"(X_1:", 1, "150", N}, {"(Y_1:", 2, "150", N}, {"(X_2:", 3, "300", N}, {"(Y_2:", 4, "300", N},
           {"(COLORE:", 5, "0", C}, {"(TRASPARENZA:", 6, "1", N}, {"(SPESSORE:", 7, "1", N}},
          "disegna linea -->  (X 1:) (Y 1:) (X 2:) (Y 2:) (SPESSORE:) (COLORE:) (TRASPARENZA:)",
          nullptr, "disegna linea --> ", WordColour::Red},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             a.SetColour(5);
             // The thickness, number 7, comes last here. The colour is not passed along: the line
             // takes the one set just above, which is why both setters must run before this call.
             a.Call(g_fn_draw_line_width, a.Values({1, 2, 3, 4, 7}));
             Draw_ResetColourAndAlpha();
         }},
        {{cmd::DisegnaLineaMulticolore,
          {{"(X_1:", 1, "150", N}, {"(Y_1:", 2, "150", N}, {"(X_2:", 3, "300", N}, {"(Y_2:", 4, "300", N},
           {"(COLORE_1:", 5, "0", C}, {"(COLORE_2:", 8, "0", C}, {"(TRASPARENZA:", 6, "1", N},
           {"(SPESSORE:", 7, "1", N}},
          "disegna linea multicolore -->  (X 1:) (Y 1:) (X 2:) (Y 2:) (SPESSORE:) (COLORE 1:) (COLORE 2:) (TRASPARENZA:)",
          cmd::DisegnaLinea, nullptr, WordColour::RedAfterShorter},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             // The thickness stands between the end point and the two colours, as the function
             // expects. Colour 5 is at the first point and 8 at the second, and the line blends
             // between them.
             a.Call(g_fn_draw_line_width_color, a.Values({1, 2, 3, 4, 7, 5, 8}));
             GR_Draw_Set_Alpha(1);
         }},
        {{cmd::DisegnaPunto,
          {{"(X:", 1, "150", N}, {"(Y:", 2, "150", N}, {"(COLORE:", 5, "0", C}, {"(TRASPARENZA:", 6, "1", N}},
          "disegna punto --> (X:) (Y:) (COLORE:) (TRASPARENZA:)",
          nullptr, "disegna punto --> ", WordColour::Red},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             a.SetColour(5);
             const DrawValues v = a.Values({1, 2});
             // The point is drawn by calling the runtime routine directly instead of going through
             // a script function, so the two values are converted to float here.
             GR_Draw_Point(float(RValue_ToReal(&v[0])), float(RValue_ToReal(&v[1])));
             Draw_ResetColourAndAlpha();
         }},
        {{cmd::DisegnaRettangolo,
          {{"(X:", 1, "150", N}, {"(Y:", 2, "150", N}, {"(BASE:", 3, "100", N}, {"(ALTEZZA:", 4, "150", N},
           {"(SOLO_CONTORNO:", 5, "0", F}, {"(COLORE:", 7, "0", C}, {"(TRASPARENZA:", 6, "1", N}},
          "disegna rettangolo --> (X:) (Y:) (BASE:) (ALTEZZA:) (COLORE:) (TRASPARENZA:) (SOLO CONTORNO:)",
          nullptr, "disegna rettangolo --> ", WordColour::Red},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             // The colour is number 7 in the rectangle, because 5 is its outline flag; the other
             // single-colour shapes here have their colour at 5.
             a.SetColour(7);
             const DrawValues v = a.Values({1, 2, 1, 3, 2, 4, 5});
             // v holds X, Y, X, BASE, Y, ALTEZZA and the outline flag. The far corner is start
             // plus size, so a negative BASE puts it to the left of X.
             const RValue right = Sum(v[2], v[3]), bottom = Sum(v[4], v[5]);
             GR_Draw_Rectangle(float(RValue_ToReal(&v[0])), float(RValue_ToReal(&v[1])), float(RValue_ToReal(&right)),
                               float(RValue_ToReal(&bottom)), RValue_ToBool(&v[6]));
             Draw_ResetColourAndAlpha();
         }},
    };
    return kRows;
}

const std::vector<DrawCommand>& Draw_ShapeCommands() {
    // The rows are turned into command blocks once, on the first call; asking for the rows here
    // also makes sure that they are built before the blocks are.
    static const std::vector<DrawCommand> kCommands = Draw_Blocks(Draw_ShapeRows());
    return kCommands;
}
