// "disegna tabella": every table of the name drawn as a grid at once, into
// the current drawing target. A rounded title bar 40 high with the name in
// capitals, a body of RIGHE rows 20 high and COLONNE columns 140 wide that
// covers the bar's lower half, each cell's text, the grid lines and a frame.
// Rows and columns are walked from 0: row 0 falls on the title bar and
// column 0 left of the grid.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/interpreter/expressions.h"
#include "app/interpreter/families/drawing/drawing_commands.h"
#include "app/interpreter/families/files/text_files.h"
#include "app/interpreter/families/tables/table_commands.h"

namespace {

constexpr double kCellWidth = 140, kRowHeight = 20, kTitleHeight = 40, kTitleRadius = 18;
constexpr double kTextLeft = 10, kTextDown = 3;
// Rows and columns a drawing walks at most: 200,000 pixels down and 140,000
// across, past every room.
constexpr int kDrawnRowLimit = 10000, kDrawnColumnLimit = 1000;

struct Pen {
    CInstance* self;
    double current = -1;
    void Colour(double colour) {
        current = colour;
        Stmt_Builtin(g_fn_draw_set_colour, self, {RValue(colour)});
    }
    void Call(const NameIdRecord& builtin, std::initializer_list<RValue> args) const {
        Stmt_Builtin(builtin, self, args);
    }
};

double Colour(const std::string& written) {
    return std::trunc(Expr_StringIsReal(written));
}

RValue Font(const NameIdRecord& variable) {
    const RValue font = Draw_Global(variable);
    return font.Kind() == VALUE_UNDEFINED ? RValue(-1.0) : font;
}

void DrawOne(Pen& pen, CInstance* table, double x, double y, double rows, double columns, double back,
             double ink, double lines) {
    const double right = x + kCellWidth * columns, bottom = y + kRowHeight + kRowHeight * rows;
    pen.Colour(ink);
    pen.Call(g_fn_draw_roundrect_ext, {RValue(x), RValue(y), RValue(right), RValue(y + kTitleHeight),
                                       RValue(kTitleRadius), RValue(kTitleRadius), RValue(0.0)});
    pen.Colour(back);
    pen.Call(g_fn_draw_set_font, {Font(g_var_font_bold)});
    pen.Call(g_fn_draw_set_halign, {RValue(1.0)});
    const std::string name = Files_WithoutQuotes(std::string(Stmt_TextOf(Stmt_Member(table, g_var_nome))));
    pen.Call(g_fn_draw_text, {RValue(x + kCellWidth * columns / 2), RValue(y + kTextDown),
                              Stmt_Builtin(g_fn_string_upper, pen.self, {Stmt_Text(name)})});
    pen.Call(g_fn_draw_set_halign, {RValue(0.0)});
    pen.Call(g_fn_draw_set_font, {Font(g_var_font)});
    pen.Call(g_fn_draw_rectangle,
             {RValue(x), RValue(bottom), RValue(right), RValue(y + kRowHeight), RValue(0.0)});
    // A RIGHE or COLONNE far past any window walks no further than these:
    // what lies beyond is drawn outside every room a program can have.
    const double lastColumn = std::min(columns, double(kDrawnColumnLimit));
    const double lastRow = std::min(rows, double(kDrawnRowLimit));
    const int held = Table_Rows(table);
    for (int b = 0; b <= lastColumn; ++b) {
        for (int r = 0; r <= lastRow; ++r) {
            // Past the table's rows only column 1's pass has something to
            // draw: the line under each row.
            if (r >= held && b != 1) break;
            if (const RValue* cell = Table_Cell(table, r, b)) {
                const RValue text = cell->Kind() == VALUE_STRING ? *cell : Block_String(pen.self, *cell);
                if (!Stmt_TextOf(&text).empty()) {
                    pen.Colour(ink);
                    pen.Call(g_fn_draw_text, {RValue(x + kCellWidth * (b - 1) + kTextLeft),
                                              RValue(y + kRowHeight * r + kTextDown), text});
                }
            }
            if (b == 1) {
                if (pen.current != lines) pen.Colour(lines);
                const double under = y + kRowHeight * r + kRowHeight;
                pen.Call(g_fn_draw_line, {RValue(x), RValue(under), RValue(right), RValue(under)});
            }
        }
        // In the lines' colour whenever a row was visited.
        if (lastRow >= 0 && pen.current != lines) pen.Colour(lines);
        pen.Call(g_fn_draw_line, {RValue(x + kCellWidth * b), RValue(y + kRowHeight),
                                  RValue(x + kCellWidth * b), RValue(bottom)});
    }
    pen.Colour(lines);
    pen.Call(g_fn_draw_rectangle,
             {RValue(x), RValue(bottom), RValue(right), RValue(y + kRowHeight), RValue(1.0)});
    pen.Colour(0);
}

}  // namespace

void Table_Draw(const TableArgs& a) {
    double v[4];
    for (int k = 0; k < 4; ++k) {
        std::string value;
        if (!Table_Evaluate(a, k + 2, a.self, a.other, &value)) return;
        v[k] = Expr_StringIsReal(value);
    }
    const double back = Colour(a.slot[6]), ink = Colour(a.slot[7]), lines = Colour(a.slot[8]);
    Pen pen{a.self};
    for (CInstance* table : Table_Named(a.slot[1]))
        DrawOne(pen, table, v[0], v[1], v[2], v[3], back, ink, lines);
}
