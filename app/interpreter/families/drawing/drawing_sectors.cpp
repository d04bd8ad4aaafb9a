// Sectors, arcs and regular polygons, built vertex by vertex as primitives:
// each vertex takes the draw colour current when it is added, which is how
// the multicolour forms blend from the centre outwards. Rims have one vertex
// per whole degree, whatever the radius. Every argument is evaluated and
// converted completely before the next, and all five leave black at alpha 1.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/interpreter/families/drawing/drawing_commands.h"
#include "app/interpreter/statements_state.h"
#include "runtime/core/compare.h"
#include "runtime/core/object.h"
#include "runtime/draw/draw_state.h"
#include "runtime/lib/math_ops.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/variable_access.h"

namespace {

constexpr int kTriangleFan = 6, kLineStrip = 3;
// A primitive holds this many vertices and ignores the rest, so a loop stops
// there: a huge sweep or side count draws the same and never stalls the run.
constexpr int kPrimitiveCapacity = 1001;

// A value equal to 0 within the comparison epsilon fills; anything else outlines.
bool IsZero(double value) { return value > -g_MathEpsilon && value < g_MathEpsilon; }
bool AtMost(double value, double bound) { return value <= bound + g_MathEpsilon; }
bool Below(double value, double bound) { return value < bound - g_MathEpsilon; }

struct Shape {
    const DrawArgs& a;
    double x = 0, y = 0, radius = 0, sides = 0, rotation = 0, counter = 0;

    void Begin(int kind) const { a.Call(g_fn_draw_primitive_begin, {RValue(kind)}); }
    void End() const { a.Call(g_fn_draw_primitive_end, {}); }
    void Vertex(double vx, double vy) const { a.Call(g_fn_draw_vertex, {RValue(vx), RValue(vy)}); }
    void Centre() const { Vertex(x, y); }
    void Rim(double r, double angle) const {
        Vertex(x + double(Fast_LengthdirX(float(r), float(angle))), y + double(Fast_LengthdirY(float(r), float(angle))));
    }
    // ROTAZIONE, ROTAZIONE + 1, ... up to ROTAZIONE + the sweep.
    void Sweep(double r) {
        int added = 0;
        for (counter = rotation; AtMost(counter, rotation + sides) && added < kPrimitiveCapacity; counter += 1, ++added)
            Rim(r, counter);
    }
    void ReadCentre() {
        x = a.Number(1);
        y = a.Number(2);
        radius = a.Number(8);
        sides = a.Number(3);
        rotation = a.Number(5);
    }
    // The working variables keep their last values, as programs may read them.
    void Keep() const {
        Stmt_Set(a.self, g_var_xxx, RValue(x));
        Stmt_Set(a.self, g_var_yyy, RValue(y));
        Stmt_Set(a.self, g_var_raggio, RValue(radius));
        Stmt_Set(a.self, g_var_lati, RValue(sides));
        Stmt_Set(a.self, g_var_angolo, RValue(rotation));
        Stmt_Set(a.self, g_var_nl, RValue(counter));
    }
};

void Sector(const DrawArgs& a, bool multicolour) {
    a.SetAlpha(6);
    a.SetColour(7);
    Shape s{a};
    s.Begin(IsZero(a.Number(4)) ? kTriangleFan : kLineStrip);
    s.ReadCentre();
    s.Centre();
    if (multicolour) a.SetColour(9);
    s.Sweep(s.radius);
    s.Centre();
    s.End();
    s.Keep();
    Draw_ResetColourAndAlpha();
}

// How many strips the loop "step = 0, 0.5, 1, ... while `goesOn(step)`" runs:
// found from the bound's neighbourhood rather than counted, for a thickness
// of 1e300 would never be counted out (a step of 0.5 no longer moves it).
template <class GoesOn>
double StripsWhile(double bound, GoesOn goesOn) {
    if (!goesOn(0.0)) return 0;
    double k = std::floor(std::min(bound, 1e308) * 2);
    if (!(k >= 0)) k = 0;
    while (k > 0 && !goesOn(k * 0.5) && k - 1 != k) k -= 1;
    while (goesOn((k + 1) * 0.5) && k + 1 != k) k += 1;
    return k + 1;
}

double RoomSide(CInstance* self, const NameIdRecord& side) {
    RValue value;
    Variable_BuiltIn_Get(self, side.id, ARRAY_INDEX_NONE, &value);
    return RValue_ToReal(&value);
}

// The thickness grows inwards in strips 0.5 apart, the first on the radius
// itself, while the step is below SPESSORE: SPESSORE 1 draws two strips
// (about one pixel), 3 draws six, 0 or less none. It stops at the centre: a
// thickness past the radius draws the whole disc of strips and no more. Only
// the strips that can reach the room are drawn (a pixel's margin each side),
// so no thickness or radius holds the frame up.
void Arc(const DrawArgs& a) {
    a.SetAlpha(6);
    a.SetColour(7);
    Shape s{a};
    s.ReadCentre();
    const double thickness = a.Number(9);
    const double deepest = s.radius < 0 ? -s.radius : s.radius;
    const double strips = std::min(StripsWhile(thickness, [&](double step) { return Below(step, thickness); }),
                                   StripsWhile(deepest, [&](double step) { return AtMost(step, deepest); }));
    // The distances from the centre to the room's nearest and farthest points.
    const double width = RoomSide(a.self, g_var_room_width), height = RoomSide(a.self, g_var_room_height);
    const double dx = std::max({0.0, -s.x, s.x - width}), dy = std::max({0.0, -s.y, s.y - height});
    const double nearest = std::hypot(dx, dy) - 1;
    const double farthest = std::hypot(std::max(s.x, width - s.x), std::max(s.y, height - s.y)) + 1;
    // A strip's distance from the centre is |radius - step|: it shrinks with
    // the step for a radius above 0 and grows for one below.
    double first = 0, last = strips - 1;
    if (s.radius >= 0) {
        first = std::max(first, std::ceil((s.radius - farthest) * 2));
        last = std::min(last, std::floor((s.radius - nearest) * 2));
    } else {
        first = std::max(first, std::ceil((nearest + s.radius) * 2));
        last = std::min(last, std::floor((farthest + s.radius) * 2));
    }
    // The band between the nearest and the farthest point is never wider
    // than the room's diagonal and the margins, however far the centre, where
    // the figures above lose their precision.
    const double most = std::ceil(2 * (std::hypot(width, height) + 2)) + 1;
    const long count = last < first ? 0 : long(std::min(last - first + 1, most));
    for (long n = 0; n < count; ++n) {
        s.Begin(kLineStrip);
        s.Sweep(s.radius - (first + double(n)) * 0.5);
        s.End();
    }
    s.Keep();
    Stmt_Set(a.self, g_var_spessore, RValue(thickness));
    Stmt_Set(a.self, g_var_sp, RValue(strips * 0.5));
    Draw_ResetColourAndAlpha();
}

void Polygon(const DrawArgs& a, bool multicolour) {
    a.SetAlpha(6);
    a.SetColour(7);
    Shape s{a};
    s.Begin(IsZero(a.Number(4)) ? kTriangleFan : kLineStrip);
    s.ReadCentre();
    if (IsZero(a.Number(4))) s.Centre();
    if (multicolour) a.SetColour(9);
    for (int added = 0; AtMost(s.counter = added + 1, s.sides + 1) && added < kPrimitiveCapacity; ++added)
        s.Rim(s.radius, 360 / s.sides * s.counter + s.rotation);
    s.End();
    s.Keep();
    Draw_ResetColourAndAlpha();
}

std::vector<CommandArg> Labels(const char* sweepLabel, const char* sweepDefault, bool outline, bool multicolour,
                               bool thickness) {
    constexpr ArgKind N = ArgKind::Number, C = ArgKind::Colour;
    std::vector<CommandArg> labels = {{"(X:", 1, "150", N}, {"(Y:", 2, "150", N}, {sweepLabel, 3, sweepDefault, N}};
    if (outline) labels.push_back({"(SOLO_CONTORNO:", 4, "0", ArgKind::Flag});
    labels.push_back({"(ROTAZIONE:", 5, "0", N});
    if (multicolour) {
        labels.push_back({"(COLORE_1:", 7, "0", C});
        labels.push_back({"(COLORE_2:", 9, "0", C});
    } else {
        labels.push_back({"(COLORE:", 7, "0", C});
    }
    labels.push_back({"(TRASPARENZA:", 6, "1", N});
    labels.push_back({"(RAGGIO:", 8, "100", N});
    if (thickness) labels.push_back({"(SPESSORE:", 9, "1", N});
    return labels;
}

}  // namespace

const std::vector<DrawRow>& Draw_SectorRows() {
    static const std::vector<DrawRow> kRows = {
        {{cmd::DisegnaSettoreCircolare,
          Labels("(ANGOLO:", "5", true, false, false),
          "disegna settore circolare --> (X:) (Y:) (ANGOLO:) (RAGGIO:) (ROTAZIONE:) (COLORE:) (TRASPARENZA:) (SOLO "
          "CONTORNO:)",
          nullptr, nullptr, WordColour::Red},
         [](const DrawArgs& a) { Sector(a, false); }},
        {{cmd::DisegnaSettoreCircolareMulticolore,
          Labels("(ANGOLO:", "5", true, true, false),
          "disegna settore circolare multicolore --> (X:) (Y:) (ANGOLO:) (RAGGIO:) (ROTAZIONE:) (COLORE 1:) (COLORE 2:) "
          "(TRASPARENZA:) (SOLO CONTORNO:)",
          cmd::DisegnaSettoreCircolare, nullptr, WordColour::RedAfterShorter},
         [](const DrawArgs& a) { Sector(a, true); }},
        {{cmd::DisegnaArco,
          Labels("(ANGOLO:", "45", false, false, true),
          "disegna arco --> (X:) (Y:) (ANGOLO:) (RAGGIO:) (ROTAZIONE:) (COLORE:) (SPESSORE:) (TRASPARENZA:)",
          nullptr, nullptr, WordColour::Red},
         Arc},
        {{cmd::DisegnaPoligonoRegolare,
          Labels("(NUMERO_LATI:", "5", true, false, false),
          "disegna poligono regolare --> (X:) (Y:) (NUMERO LATI:) (RAGGIO:) (ROTAZIONE:) (COLORE:) (TRASPARENZA:) (SOLO "
          "CONTORNO:)",
          nullptr, "disegna poligono regolare --> ", WordColour::Red},
         [](const DrawArgs& a) { Polygon(a, false); }},
        {{cmd::DisegnaPoligonoRegolareMulticolore,
          Labels("(NUMERO_LATI:", "5", true, true, false),
          "disegna poligono regolare multicolore --> (X:) (Y:) (NUMERO LATI:) (RAGGIO:) (ROTAZIONE:) (COLORE 1:) (COLORE "
          "2:) (TRASPARENZA:) (SOLO CONTORNO:)",
          cmd::DisegnaPoligonoRegolare, nullptr, WordColour::RedAfterShorter},
         [](const DrawArgs& a) { Polygon(a, true); }},
    };
    return kRows;
}

const std::vector<DrawCommand>& Draw_SectorCommands() {
    static const std::vector<DrawCommand> kCommands = Draw_Blocks(Draw_SectorRows());
    return kCommands;
}
