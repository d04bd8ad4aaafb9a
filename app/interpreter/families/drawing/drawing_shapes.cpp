// The shape commands of the drawing family and the two on-screen tools.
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
    RValue value(a.Number(1));
    Variable_SetValueDirect(g_GlobalObject, global.id, ARRAY_INDEX_NONE, &value);
}

RValue Sum(const RValue& left, const RValue& right) { return RValue(RValue_ToReal(&left) + RValue_ToReal(&right)); }

const std::vector<DrawLabel> kVisible = {{"(VISIBILE:", 1, "1"}};

}  // namespace

const std::vector<DrawCommand>& Draw_ShapeCommands() {
    static const std::vector<DrawCommand> kCommands = {
        {"disegna_righelli", kVisible, [](const DrawArgs& a) { SetGlobal(a, g_var_righelli); }},
        {"disegna_goniometro", kVisible, [](const DrawArgs& a) { SetGlobal(a, g_var_goniometro); }},
        {"disegna_cerchio",
         {{"(X:", 1, "150"},
          {"(Y:", 2, "150"},
          {"(RAGGIO:", 3, "100"},
          {"(SOLO_CONTORNO:", 4, "0"},
          {"(COLORE:", 5, "0"},
          {"(TRASPARENZA:", 6, "1"}},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             a.SetColour(5);
             a.Call(g_fn_draw_circle, a.Values({1, 2, 3, 4}));
             Draw_ResetColourAndAlpha();
         }},
        {"disegna_cerchio_multicolore",
         {{"(X:", 1, "150"},
          {"(Y:", 2, "150"},
          {"(RAGGIO:", 3, "100"},
          {"(SOLO_CONTORNO:", 4, "0"},
          {"(COLORE_1:", 5, "0"},
          {"(COLORE_2:", 7, "255"},
          {"(TRASPARENZA:", 6, "1"}},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             a.Call(g_fn_draw_circle_color, a.Values({1, 2, 3, 5, 7, 4}));
             GR_Draw_Set_Alpha(1);
         }},
        {"disegna_rettangolo_multicolore",
         {{"(X:", 1, "150"},
          {"(Y:", 2, "150"},
          {"(BASE:", 3, "100"},
          {"(ALTEZZA:", 4, "150"},
          {"(SOLO_CONTORNO:", 5, "0"},
          {"(COLORE_1:", 7, "0"},
          {"(COLORE_2:", 8, "0"},
          {"(COLORE_3:", 9, "0"},
          {"(COLORE_4:", 10, "0"},
          {"(TRASPARENZA:", 6, "1"}},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             // X and Y are evaluated a second time for the far corner.
             const DrawValues v = a.Values({1, 2, 1, 3, 2, 4, 7, 8, 9, 10, 5});
             a.Call(g_fn_draw_rectangle_color, {v[0], v[1], Sum(v[2], v[3]), Sum(v[4], v[5]), v[6], v[7], v[8], v[9], v[10]});
             GR_Draw_Set_Alpha(1);
         }},
        {"disegna_triangolo_multicolore",
         {{"(X_1:", 1, "150"},
          {"(Y_1:", 2, "150"},
          {"(X_2:", 3, "300"},
          {"(Y_2:", 4, "300"},
          {"(X_3:", 7, "100"},
          {"(Y_3:", 8, "450"},
          {"(COLORE_1:", 5, "0"},
          {"(COLORE_2:", 10, "0"},
          {"(COLORE_3:", 11, "0"},
          {"(TRASPARENZA:", 6, "1"},
          {"(SOLO_CONTORNO:", 9, "0"}},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             a.Call(g_fn_draw_triangle_color, a.Values({1, 2, 3, 4, 7, 8, 5, 10, 11, 9}));
             GR_Draw_Set_Alpha(1);
         }},
        {"disegna_ellisse_multicolore",
         {{"(X_1:", 1, "150"},
          {"(Y_1:", 2, "150"},
          {"(X_2:", 3, "300"},
          {"(Y_2:", 4, "400"},
          {"(COLORE_1:", 5, "0"},
          {"(COLORE_2:", 7, "0"},
          {"(TRASPARENZA:", 6, "1"},
          {"(SOLO_CONTORNO:", 9, "0"}},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             a.Call(g_fn_draw_ellipse_color, a.Values({1, 2, 3, 4, 5, 7, 9}));
             GR_Draw_Set_Alpha(1);
         }},
        {"disegna_ellisse",
         {{"(X_1:", 1, "150"},
          {"(Y_1:", 2, "150"},
          {"(X_2:", 3, "300"},
          {"(Y_2:", 4, "400"},
          {"(COLORE:", 5, "0"},
          {"(TRASPARENZA:", 6, "1"},
          {"(SOLO_CONTORNO:", 9, "0"}},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             a.SetColour(5);
             a.Call(g_fn_draw_ellipse, a.Values({1, 2, 3, 4, 9}));
             Draw_ResetColourAndAlpha();
         }},
        {"disegna_triangolo",
         {{"(X_1:", 1, "150"},
          {"(Y_1:", 2, "150"},
          {"(X_2:", 3, "300"},
          {"(Y_2:", 4, "300"},
          {"(X_3:", 7, "100"},
          {"(Y_3:", 8, "450"},
          {"(COLORE:", 5, "0"},
          {"(TRASPARENZA:", 6, "1"},
          {"(SOLO_CONTORNO:", 9, "0"}},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             a.SetColour(5);
             a.Call(g_fn_draw_triangle, a.Values({1, 2, 3, 4, 7, 8, 9}));
             Draw_ResetColourAndAlpha();
         }},
        {"disegna_linea",
         {{"(X_1:", 1, "150"},
          {"(Y_1:", 2, "150"},
          {"(X_2:", 3, "300"},
          {"(Y_2:", 4, "300"},
          {"(COLORE:", 5, "0"},
          {"(TRASPARENZA:", 6, "1"},
          {"(SPESSORE:", 7, "1"}},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             a.SetColour(5);
             a.Call(g_fn_draw_line_width, a.Values({1, 2, 3, 4, 7}));
             Draw_ResetColourAndAlpha();
         }},
        {"disegna_linea_multicolore",
         {{"(X_1:", 1, "150"},
          {"(Y_1:", 2, "150"},
          {"(X_2:", 3, "300"},
          {"(Y_2:", 4, "300"},
          {"(COLORE_1:", 5, "0"},
          {"(COLORE_2:", 8, "0"},
          {"(TRASPARENZA:", 6, "1"},
          {"(SPESSORE:", 7, "1"}},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             a.Call(g_fn_draw_line_width_color, a.Values({1, 2, 3, 4, 7, 5, 8}));
             GR_Draw_Set_Alpha(1);
         }},
        {"disegna_punto",
         {{"(X:", 1, "150"}, {"(Y:", 2, "150"}, {"(COLORE:", 5, "0"}, {"(TRASPARENZA:", 6, "1"}},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             a.SetColour(5);
             const DrawValues v = a.Values({1, 2});
             GR_Draw_Point(float(RValue_ToReal(&v[0])), float(RValue_ToReal(&v[1])));
             Draw_ResetColourAndAlpha();
         }},
        {"disegna_rettangolo",
         {{"(X:", 1, "150"},
          {"(Y:", 2, "150"},
          {"(BASE:", 3, "100"},
          {"(ALTEZZA:", 4, "150"},
          {"(SOLO_CONTORNO:", 5, "0"},
          {"(COLORE:", 7, "0"},
          {"(TRASPARENZA:", 6, "1"}},
         [](const DrawArgs& a) {
             a.SetAlpha(6);
             a.SetColour(7);
             const DrawValues v = a.Values({1, 2, 1, 3, 2, 4, 5});
             const RValue right = Sum(v[2], v[3]), bottom = Sum(v[4], v[5]);
             GR_Draw_Rectangle(float(RValue_ToReal(&v[0])), float(RValue_ToReal(&v[1])), float(RValue_ToReal(&right)),
                               float(RValue_ToReal(&bottom)), RValue_ToBool(&v[6]));
             Draw_ResetColourAndAlpha();
         }},
    };
    return kCommands;
}
