// The rulers and the protractor a program can lay over its picture: screen
// coordinates, sizes and angles the learner reads and copies into the code
// as argument labels. Both run inside the controller's end of drawing.
#include <string>

#include "app/compiled_code.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"

namespace {

// Both tools keep no drawing between calls: each call reads the mouse, updates a few stored
// numbers and paints everything again from them with the small helpers above the two entry points.
// The rulers hold their points, lock and notice in the instance variables of `self`, while the
// protractor holds its centre in two globals. Lines are drawn before labels, so the label boxes
// cover the lines they sit on. The helpers share the global draw state, so alignment is put back
// to 0 and alpha to 1 after use.
constexpr double kWhite = 16777215, kLightGrey = 14540253, kYellow = 65535, kLightBlue = 16768256;

struct Point {
    double x, y;
};

// A white line with a black edge.
void DoubleLine(CInstance* self, CInstance* other, Point a, Point b) {
    // The black line, 3 wide, must come first: the white one, 1 wide, then covers its middle and
    // leaves a black pixel on each side.
    Rh_Call(self, other, g_fn_draw_line_width_colour, {RValue(a.x), RValue(a.y), RValue(b.x), RValue(b.y), RValue(3), RValue(0), RValue(0)});
    Rh_Call(self, other, g_fn_draw_line_width_colour,
            {RValue(a.x), RValue(a.y), RValue(b.x), RValue(b.y), RValue(1), RValue(kWhite), RValue(kWhite)});
}

struct Label {
    std::string text;
    Point at;
};

// Boxes first, then the texts, centred on their points.
void Labels(CInstance* self, CInstance* other, std::initializer_list<Label> labels) {
    // Two passes keep a later box from covering an earlier text. The 10 added to each size leaves
    // 5 pixels around the text: a text 40 wide gets a box from 25 left to 25 right of its point.
    for (const Label& label : labels) {
        const double w = double(Rh_Call(self, other, g_fn_string_width, {Rh_Text(label.text)})) + 10;
        const double h = double(Rh_Call(self, other, g_fn_string_height, {Rh_Text(label.text)})) + 10;
        Rh_Call(self, other, g_fn_draw_roundrect_colour,
                {RValue(label.at.x - w / 2), RValue(label.at.y - h / 2), RValue(label.at.x + w / 2),
                 RValue(label.at.y + h / 2), RValue(kWhite), RValue(kLightGrey), RValue(false)});
    }
    Rh_Call(self, other, g_fn_draw_set_halign, {RValue(1)});
    Rh_Call(self, other, g_fn_draw_set_valign, {RValue(1)});
    for (const Label& label : labels)
        Rh_Call(self, other, g_fn_draw_text, {RValue(label.at.x), RValue(label.at.y), Rh_Text(label.text)});
    // The notice in Rh_Rulers places its text by the top left corner, so centring must not outlast
    // this call.
    Rh_Call(self, other, g_fn_draw_set_halign, {RValue(0)});
    Rh_Call(self, other, g_fn_draw_set_valign, {RValue(0)});
}

void Arrowhead(CInstance* self, CInstance* other, Point tip, Point b1, Point b2) {
    // White fills the shape, then black draws its outline over it: the last argument asks for an
    // outline, and is true only for the black pass.
    for (double colour : {kWhite, 0.0})
        Rh_Call(self, other, g_fn_draw_triangle_colour,
                {RValue(tip.x), RValue(tip.y), RValue(b1.x), RValue(b1.y), RValue(b2.x), RValue(b2.y), RValue(colour),
                 RValue(colour), RValue(colour), RValue(colour != kWhite)});
}

void Dot(CInstance* self, CInstance* other, Point p) {
    for (double colour : {kWhite, 0.0})
        Rh_Call(self, other, g_fn_draw_circle_colour,
                {RValue(p.x), RValue(p.y), RValue(5), RValue(colour), RValue(colour), RValue(colour != kWhite)});
}

std::string S(double value) { return Rh_String(RValue(value)); }

void Crosshair(CInstance* self, CInstance* other, double x, double y, double w, double h) {
    DoubleLine(self, other, {x, 0}, {x, h});
    DoubleLine(self, other, {0, y}, {w, y});
    // Each label sits halfway along the distance it tells: for the point (300, 200), "X:300" is at
    // (150, 200) and "Y:200" at (300, 100).
    Labels(self, other, {{"X:" + S(x), {x / 2, y}}, {"Y:" + S(y), {x, y / 2}}});
}

}  // namespace

void Rh_Rulers(CInstance* self, CInstance* other) {
    // The lock flips before the points are updated, so a locking press leaves the first point
    // where the previous call put it, and the second follows the mouse from this call on.
    if (Rh_True(Rh_Call(self, other, g_fn_mouse_check_button_pressed, {RValue(1)})))
        Rh_Set(self, g_var_righelli_bloccati, RValue(!Rh_True(Rh_Get(self, g_var_righelli_bloccati))));
    const double mx = Rh_Number(Rh_GetBuiltin(self, g_var_mouse_x)), my = Rh_Number(Rh_GetBuiltin(self, g_var_mouse_y));
    const bool unlocked = Rh_Equals(Rh_Get(self, g_var_righelli_bloccati), 0);
    if (unlocked) {
        Rh_Set(self, g_var_rx, RValue(mx));
        Rh_Set(self, g_var_ry, RValue(my));
        Rh_Set(self, g_var_rx2, RValue(0));
        Rh_Set(self, g_var_ry2, RValue(0));
    } else {
        Rh_Set(self, g_var_rx2, RValue(mx));
        Rh_Set(self, g_var_ry2, RValue(my));
    }
    const double rx = Rh_Real(self, g_var_rx), ry = Rh_Real(self, g_var_ry);
    const double rx2 = Rh_Real(self, g_var_rx2), ry2 = Rh_Real(self, g_var_ry2);
    if (Rh_True(Rh_Call(self, other, g_fn_mouse_check_button_pressed, {RValue(2)}))) {
        // Sizes are signed differences, second point minus first: (100, 80) and (300, 200) give
        // 200 and 120, and a second point further left gives a negative width.
        std::string copied = unlocked ? "(X: " + S(rx) + ") (Y: " + S(ry) + ")"
                                      : "(X 1: " + S(rx) + ") (Y 1: " + S(ry) + ") (X 2: " + S(rx2) + ") (Y 2: " +
                                            S(ry2) + ") (LARGHEZZA: " + S(rx2 - rx) + ") (ALTEZZA: " + S(ry2 - ry) + ")";
        Rh_Call(self, other, g_fn_clipboard_set_text, {Rh_Text(copied)});
        Rh_Set(self, g_var_appunti, RValue(1));
    }
    const double w = Rh_Number(Rh_GetBuiltin(self, g_var_room_width)), h = Rh_Number(Rh_GetBuiltin(self, g_var_room_height));
    Crosshair(self, other, rx, ry, w, h);
    if (Rh_Equals(Rh_Get(self, g_var_righelli_bloccati), 1)) {
        Crosshair(self, other, rx2, ry2, w, h);
        // The width arrow lies 50 below the second point and the height arrow 50 left of the
        // first. With (100, 80) and (300, 200), they run from (100, 250) to (300, 250) and from
        // (50, 80) to (50, 200).
        DoubleLine(self, other, {rx, ry2 + 50}, {rx2, ry2 + 50});
        Arrowhead(self, other, {rx, ry2 + 50}, {rx + 20, ry2 + 35}, {rx + 20, ry2 + 65});
        Arrowhead(self, other, {rx2, ry2 + 50}, {rx2 - 20, ry2 + 35}, {rx2 - 20, ry2 + 65});
        DoubleLine(self, other, {rx - 50, ry}, {rx - 50, ry2});
        Arrowhead(self, other, {rx - 50, ry2}, {rx - 65, ry2 - 20}, {rx - 35, ry2 - 20});
        Arrowhead(self, other, {rx - 50, ry}, {rx - 65, ry + 20}, {rx - 35, ry + 20});
        Dot(self, other, {rx, ry});
        Dot(self, other, {rx2, ry2});
        Labels(self, other,
               {{"LARGHEZZA:" + S(rx2 - rx), {rx + (rx2 - rx) / 2, ry2 + 50}},
                {"ALTEZZA:" + S(ry2 - ry), {rx - 50, ry + (ry2 - ry) / 2}}});
    }
    // One number serves as both countdown and opacity: a copy sets it to 1, and each call takes
    // 0.01, so the notice fades out over about a hundred calls.
    if (Rh_Real(self, g_var_appunti) > 0) {
        const double notice = Rh_Real(self, g_var_appunti) - 0.01;
        Rh_Set(self, g_var_appunti, RValue(notice));
        Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(notice)});
        std::string info = std::string("Informazioni copiate negli appunti!\r\n") +
                           Rh_Call(self, other, g_fn_clipboard_get_text).CStrOrEmpty();
        Rh_Set(self, g_var_info, Rh_Text(info));
        const double width = double(Rh_Call(self, other, g_fn_string_width, {Rh_Text(info)}));
        Rh_Call(self, other, g_fn_draw_rectangle_colour,
                {RValue(mx + 10), RValue(my + 10), RValue(mx + 40 + width), RValue(my + 60), RValue(kYellow),
                 RValue(kYellow), RValue(kYellow), RValue(kYellow), RValue(false)});
        Rh_Call(self, other, g_fn_draw_text, {RValue(mx + 20), RValue(my + 20), Rh_Text(info)});
    }
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(1)});
}

void Rh_Protractor(CInstance* self, CInstance* other) {
    const RValue mx = Rh_GetBuiltin(self, g_var_mouse_x), my = Rh_GetBuiltin(self, g_var_mouse_y);
    // The centre moves on the button's release, and is stored before it is read, so the same call
    // already measures from the new place.
    if (Rh_True(Rh_Call(self, other, g_fn_mouse_check_button_released, {RValue(1)}))) {
        Rh_SetGlobal(g_var_goniometro_x, mx);
        Rh_SetGlobal(g_var_goniometro_y, my);
    }
    const double gx = Rh_Number(Rh_GetGlobal(g_var_goniometro_x)), gy = Rh_Number(Rh_GetGlobal(g_var_goniometro_y));
    const RValue angle = Rh_Call(self, other, g_fn_point_direction, {RValue(gx), RValue(gy), mx, my});
    const double a = double(angle);
    const double d = double(Rh_Call(self, other, g_fn_point_distance, {RValue(gx), RValue(gy), mx, my}));
    auto along = [&](double length, double direction) {
        return Point{gx + double(Rh_Call(self, other, g_fn_lengthdir_x, {RValue(length), RValue(direction)})),
                     gy + double(Rh_Call(self, other, g_fn_lengthdir_y, {RValue(length), RValue(direction)}))};
    };
    // At 2000 long, the ray runs well past the mouse, whose own distance only places the label.
    const Point end = along(2000, a);
    // Kind 6 is a triangle fan: the first vertex is the centre that all the triangles share, and
    // the rim vertices follow in order of angle.
    Rh_Call(self, other, g_fn_draw_primitive_begin, {RValue(6)});
    Rh_Call(self, other, g_fn_draw_vertex_colour, {RValue(gx), RValue(gy), RValue(kYellow), RValue(0.5)});
    // One rim vertex per whole degree below the angle, 45 pixels out: 90 degrees gives 0 to 89,
    // and an angle of 0 gives none, so no wedge shows.
    for (int i = 0; i < a; ++i) {
        const Point rim = along(45, i);
        Rh_Call(self, other, g_fn_draw_vertex_colour, {RValue(rim.x), RValue(rim.y), RValue(kLightBlue), RValue(0.5)});
    }
    Rh_Call(self, other, g_fn_draw_primitive_end);
    DoubleLine(self, other, {gx, gy - 50}, {gx, gy + 50});
    DoubleLine(self, other, {gx + 50, gy}, {gx - 50, gy});
    DoubleLine(self, other, {gx, gy}, end);
    Labels(self, other, {{"Angolo: " + Rh_String(angle), along(d / 2, a)}});
}
