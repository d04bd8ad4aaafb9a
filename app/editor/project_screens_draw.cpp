// The project screens' picture: background, heading, the button plates and
// the list of projects, a row each with its icon, title (cut to 390 pixels)
// and the date and time of its last save. The open screen lifts the row
// under the pointer and shows its rename and delete icons, remembering in
// `rinomina` and `elimina` whether the pointer was on one; the save screen
// marks every row whose title is the one being typed with a pulsing
// outline, since saving would replace it. With more than two columns the
// list scrolls while the pointer rests at the right or left edge. The
// window's close command leaves either screen as "Annulla" does.
#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "app/editor/project_index.h"
#include "app/editor/project_store.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

// Both Draw events work in one order: background, close command, plates and captions, then the
// rows, then the scroll. The rows are drawn between ini_open and ini_close because RowTexts reads
// titles and dates from the index that is open. Row positions come from Store_Row with the `cc`
// read before the loop, while Scroll changes `cc` after it, so a scroll step shows in the next
// frame. The loop also writes `i`, `ii` and `c` to the instance, and ActionIcon reads `c` back
// from there. Colour, font, alpha and alignment are shared drawing state, so a helper that changes
// alignment or alpha puts it back for the next one.
constexpr double kGrey = 8421504;
// Measured before the dots are added, so a cut title ends slightly further right. Titles start 80
// into a row 500 wide, so 390 ends at 470.
constexpr double kTitleWidth = 390;

RValue Num(double value) { return RValue(value); }
double Builtin(CInstance* self, const NameIdRecord& variable) { return Rh_Number(Rh_GetBuiltin(self, variable)); }

RValue Hsv(CInstance* self, double h, double s, double v) { return Rh_Call(self, g_fn_make_color_hsv, {Num(h), Num(s), Num(v)}); }

// A positive `grow` pushes all four edges outwards: with 1, a row from 40 to 540 is drawn from 39
// to 541. Colour and alpha are whatever the caller set last.
void Rectangle(CInstance* self, const StoreRow& row, double grow, bool outline) {
    Rh_Call(self, g_fn_draw_rectangle,
         {Num(row.left - grow), Num(row.top - grow), Num(row.right + grow), Num(row.bottom + grow), RValue(outline)});
}

// `scale` is the width only; the height follows from it, 0.75 for a full plate and 0.5 for any
// other.
void Plate(CInstance* self, double x, double scale, const RValue& colour, double alpha) {
    Rh_Call(self, g_fn_draw_sprite_ext, {Num(kSpriteButtonPlate), Num(0), Num(x), Num(75), Num(scale), Num(scale == 1 ? 0.75 : 0.5),
                                   Num(0), colour, Num(alpha)});
}

void Caption(CInstance* self, double x, const char* text) {
    Rh_Call(self, g_fn_draw_text_transformed, {Num(x), Num(75), Rh_Text(text), Num(0.35), Num(0.35), Num(0)});
}

// Captions are centred on the same point as their plate (y 75), so both alignments must be set
// before Caption is called.
void CaptionsBegin(CInstance* self) {
    Rh_Call(self, g_fn_draw_set_halign, {Num(1)});
    Rh_Call(self, g_fn_draw_set_valign, {Num(1)});
    Rh_Call(self, g_fn_draw_set_colour, {Num(kColourWhite)});
    Rh_Call(self, g_fn_draw_set_font, {Num(kFontDialog)});
}

// Without the return to left and top alignment, the row texts drawn later would be centred on
// their x and run over the icon.
void CaptionsEnd(CInstance* self, const RValue& font) {
    Rh_Call(self, g_fn_draw_set_font, {font});
    Rh_Call(self, g_fn_draw_set_colour, {Num(0)});
    Rh_Call(self, g_fn_draw_set_halign, {Num(0)});
    Rh_Call(self, g_fn_draw_set_valign, {Num(0)});
}

// Gives no result, so a caller carries on drawing the rest of its frame after a close.
void CloseCommand(CInstance* self, CInstance* other) {
    if (!Rh_True(Rh_Script(self, other, kxl_Script_window_command_check, {Num(kWindowCommandClose)}))) return;
    Rh_Call(self, g_fn_room_goto, {Num(kRoomEditor)});
    // The last argument is the alarm's index and the 1 its countdown: alarm 2, one step.
    Rh_SetBuiltin(self, g_var_alarm, Num(1), 2);
}

void ProjectIcon(CInstance* self, double x, double y, double angle, double alpha) {
    Rh_Call(self, g_fn_draw_sprite_ext, {Num(kSpriteProjectIcon), Num(0), Num(x), Num(y), Num(0.65), Num(0.65), Num(angle),
                                   Num(kColourWhite), Num(alpha)});
}

// Title, date line and time line of list position i, read from the open index.
void RowTexts(CInstance* self, double i, double x, double ii, const RValue& font) {
    // The list is ordered newest first, so position i is not the section's name; `progetto` maps
    // one to the other.
    const RValue section = Rh_Text(Rh_String(Rh_Get(self, g_var_progetto, int(i))));
    Rh_Call(self, g_fn_draw_set_colour, {Num(0)});
    Rh_Call(self, g_fn_draw_set_font, {Num(kFontTitles)});
    std::string t = Rh_String(Rh_Call(self, g_fn_ini_read_string, {section, Rh_Text("titolo"), Rh_Text("?")}));
    bool cut = false;
    // string_width measures in the current font, so the title font has to be set before this loop.
    // The empty test ends the loop when nothing is left to remove.
    while (!t.empty() && Rh_Number(Rh_Call(self, g_fn_string_width, {Rh_Text(t)})) > kTitleWidth) {
        // string_length and string_delete count characters, not bytes, so an accented letter goes
        // whole; dropping the last byte of `t` could leave half of one.
        t = Rh_String(Rh_Call(self, g_fn_string_delete, {Rh_Text(t), Rh_Call(self, g_fn_string_length, {Rh_Text(t)}), Num(1)}));
        cut = true;
    }
    if (cut) t += "...";
    Rh_Set(self, g_var_t, Rh_Text(t));
    Rh_Set(self, g_var_accorciato, Num(cut ? 1 : 0));
    // In the first row (ii 1, from 195 to 280) the title is at 200, the date at 225 and the time
    // at 250.
    Rh_Call(self, g_fn_draw_text, {Num(x + 80), Num(100 + 100 * ii), Rh_Text(t)});
    Rh_Call(self, g_fn_draw_set_font, {Num(kFontDates)});
    // A missing entry reads as 0, which the test below takes as no moment.
    const double date = Rh_Number(Rh_Call(self, g_fn_ini_read_real, {section, Rh_Text("data"), Num(0)}));
    Rh_Set(self, g_var_data, Num(date));
    Rh_Call(self, g_fn_draw_set_alpha, {Num(0.75)});
    // An entry without a moment shows none.
    if (date > 0) {
        const std::string day = Store_DateLine(self, date), time = Store_TimeLine(self, date);
        Rh_Set(self, g_var_giorno, Rh_Text(day));
        Rh_Set(self, g_var_ora, Rh_Text(time));
        Rh_Call(self, g_fn_draw_text, {Num(x + 80), Num(125 + 100 * ii), Rh_Text(day)});
        Rh_Call(self, g_fn_draw_text, {Num(x + 80), Num(150 + 100 * ii), Rh_Text(time)});
    }
    // The global font and full alpha come back here, because the next row's rectangle would
    // otherwise be drawn at 0.75.
    Rh_Call(self, g_fn_draw_set_font, {font});
    Rh_Call(self, g_fn_draw_set_alpha, {Num(1)});
}

// The list moves while the pointer rests in the band at either edge below
// the heading; the step that crosses a limit is applied whole.
void Scroll(CInstance* self, double c) {
    const double mx = Builtin(self, g_var_mouse_x), my = Builtin(self, g_var_mouse_y);
    // The button plates at y 75 lie above this limit, so going to a button near the edge does not
    // move the list.
    if (!(my > 150)) return;
    double cc = Rh_Real(self, g_var_cc);
    const double width = Builtin(self, g_var_room_width);
    // `c` is the last column's offset: 0, 550, 1100, so more than 700 means a third column. With
    // 1100 the limit is -385, which puts that column's right edge at 1255. The step grows with
    // depth in the band: 30 pixels past its start moves the list by 30.
    if (c > 700 && mx > width - 100 && cc > 715 - c) cc -= std::abs(mx - (width - 100));
    // The step is again the depth in the band: at mx 70 the list moves right by 30, so a `cc` of
    // -10 becomes 20.
    if (cc < 0 && mx < 100) cc += 100 - mx;
    Rh_Set(self, g_var_cc, Num(cc));
}

// The pointer on an action icon of the row under it: the flag, the icon
// opaque and its label; elsewhere the icon faint.
void ActionIcon(CInstance* self, const NameIdRecord& flag, int image, double x, double ii, const char* label) {
    const double mx = Builtin(self, g_var_mouse_x), my = Builtin(self, g_var_mouse_y);
    const double top = 150 + 100 * ii;
    // The hit box is 26 by 26 with strict edges. The two icons start 30 apart, so the pointer is
    // never on both, and in the first row the box runs from 250 to 276, inside the row's bottom at
    // 280.
    const bool over = mx > x && mx < x + 26 && my > top && my < top + 26;
    // Written as 0 too, so moving from an icon to the rest of the row clears its flag.
    Rh_Set(self, flag, Num(over ? 1 : 0));
    Rh_Call(self, g_fn_draw_sprite_ext, {Num(kSpriteRowActions), Num(image), Num(x), Num(top), Num(1), Num(1), Num(0),
                                   Num(kColourWhite), Num(over ? 0.75 : 0.25)});
    if (!over) return;
    // Right alignment makes both labels end at the same point, 430 into the row and 10 before the
    // first icon, whatever their length. It must return to left before RowTexts draws the title.
    Rh_Call(self, g_fn_draw_set_halign, {Num(2)});
    Rh_Call(self, g_fn_draw_set_colour, {Num(0)});
    Rh_Call(self, g_fn_draw_text, {Num(Rh_Real(self, g_var_c) + Rh_Real(self, g_var_cc) + 470), Num(155 + 100 * ii), Rh_Text(label)});
    Rh_Call(self, g_fn_draw_set_halign, {Num(0)});
}

// Does nothing unless the global `attenua_colori` equals 1. The four corners get one colour, which
// makes a flat tint, and alpha goes back to 1 for whatever is drawn next.
void Overlay(CInstance* self) {
    if (!Rh_Equals(Rh_GetGlobal(g_var_attenua_colori), 1)) return;
    const RValue bcc = Hsv(self, 35, 200, 200);
    Rh_Set(self, g_var_bcc, bcc);
    Rh_Call(self, g_fn_draw_set_alpha, {Num(0.25)});
    Rh_Call(self, g_fn_draw_rectangle_color, {Num(0), Num(0), Rh_GetBuiltin(self, g_var_room_width),
                                        Rh_GetBuiltin(self, g_var_room_height), bcc, bcc, bcc, bcc, RValue(false)});
    Rh_Call(self, g_fn_draw_set_alpha, {Num(1)});
}

}  // namespace

APP_EVENT(kxl_Object_load_ctrl_Draw_0) {
    ArrayOwnerScope owner;
    const RValue font = Rh_GetGlobal(g_var_font);
    if (Rh_Equals(Rh_GetBuiltin(self, g_var_room), kRoomDialog)) {
        Rh_Call(self, g_fn_draw_sprite, {Num(kSpriteScreenBackground), Num(0), Num(0), Num(0)});
        Rh_Call(self, g_fn_draw_set_colour, {Num(kColourWhite)});
        Rh_Call(self, g_fn_draw_set_font, {Num(kFontDialog)});
        Rh_Call(self, g_fn_draw_text_transformed, {Num(80), Num(55), Rh_Text("Apri un progetto salvato"), Num(0.5), Num(0.5), Num(0)});
        Rh_Call(self, g_fn_draw_set_font, {font});
        Rh_Call(self, g_fn_draw_set_colour, {Num(0)});
    }
    CloseCommand(self, other);
    Plate(self, 1040, 1, Hsv(self, 0, 200, 210), 1);
    Plate(self, 1220, 0.5, Hsv(self, 100, 200, 210), 1);
    CaptionsBegin(self);
    Caption(self, 1040, "Annulla");
    Caption(self, 1220, ". . .");
    CaptionsEnd(self, font);
    Rh_Call(self, g_fn_ini_open, {Rh_Text(Prj_IndexPath(self))});
    double c = 0, ii = 0;
    // Reset in each frame before the rows; the row under the pointer sets its own cursor further
    // down.
    Rh_Call(self, g_fn_window_set_cursor, {Num(-2)});
    const double cc = Rh_Real(self, g_var_cc), files = Rh_Real(self, g_var_files);
    // While a popup exists no row is lifted, so the action icons are not drawn behind it.
    const bool dialog = Ed_Exists(self, kObjectPopUp);
    const double mx = Builtin(self, g_var_mouse_x), my = Builtin(self, g_var_mouse_y);
    // Here `files` is the number of projects itself, so the last one is included; -1 gives no
    // rows.
    for (double i = 1; i <= files; ++i) {
        // The column changes before a row is placed, not after the fifth: i 5 stays at ii 5 and c
        // 0, i 6 gets ii 1 and c 550. Five projects therefore leave `c` at 0, and Scroll never
        // counts an empty column.
        if (++ii > 5) ii = 1, c += 550;
        Rh_Set(self, g_var_i, Num(i));
        Rh_Set(self, g_var_ii, Num(ii));
        // Must be set before ActionIcon, which places its label from this variable.
        Rh_Set(self, g_var_c, Num(c));
        const StoreRow row = Store_Row(c, cc, ii);
        const double x = row.left;
        // Rows are 15 apart and columns 50 apart, so at most one row holds the pointer.
        if (row.Holds(mx, my) && !dialog) {
            Rh_Call(self, g_fn_draw_set_colour, {Hsv(self, 145, 150, 255)});
            Rectangle(self, row, 0, false);
            Rh_Call(self, g_fn_draw_set_colour, {Num(kGrey)});
            Rectangle(self, row, 0, true);
            ProjectIcon(self, x + 5, 105 + 100 * ii, 3, 0.75);
            ActionIcon(self, g_var_rinomina, 1, x + 440, ii, "Rinomina");
            ActionIcon(self, g_var_elimina, 0, x + 470, ii, "Elimina");
            Rh_Call(self, g_fn_window_set_cursor, {Num(-21)});
        } else {
            Rh_Call(self, g_fn_draw_set_colour, {Hsv(self, 145, 100, 255)});
            Rh_Call(self, g_fn_draw_set_alpha, {Num(0.95)});
            Rectangle(self, row, 0, false);
            Rh_Call(self, g_fn_draw_set_colour, {Num(kGrey)});
            Rectangle(self, row, 0, true);
            Rh_Call(self, g_fn_draw_set_alpha, {Num(1)});
            ProjectIcon(self, x + 5, 105 + 100 * ii, 3, 0.5);
        }
        // Comes after the rectangles, which are filled and would cover the text.
        RowTexts(self, i, x, ii, font);
    }
    Scroll(self, c);
    Rh_Call(self, g_fn_ini_close);
}

APP_EVENT(kxl_Object_save_ctrl_Draw_0) {
    ArrayOwnerScope owner;
    const RValue font = Rh_GetGlobal(g_var_font);
    if (Rh_Equals(Rh_GetBuiltin(self, g_var_room), kRoomDialog)) {
        Rh_Call(self, g_fn_draw_sprite, {Num(kSpriteScreenBackground), Num(0), Num(0), Num(0)});
        Rh_Call(self, g_fn_draw_roundrect_colour, {Num(50), Num(55), Num(375), Num(93), Num(kColourWhite), Num(kColourWhite), RValue(false)});
        Rh_Call(self, g_fn_draw_text_transformed_colour, {Num(55), Num(34), Rh_Text("Nome progetto"), Num(0.75), Num(0.75), Num(0),
                                                    Num(kColourWhite), Num(kColourWhite), Num(kColourWhite), Num(kColourWhite), Num(1)});
    }
    CloseCommand(self, other);
    const RValue box = Rh_Get(self, g_var_box_titolo);
    // Leaves before the index is opened, so this early return has no ini file to close.
    if (!Rh_True(Rh_Call(self, g_fn_instance_exists, {box}))) return;
    // Asks the box again at each call, so the rows are compared with its present text.
    auto typed = [&] { return Rh_String(Rh_Script(self, other, kxl_Script_input_text_get_text, {box})); };
    const bool filled = !typed().empty();
    // Saturation 0 turns the green to grey while the title is empty; both save plates fade with it
    // and "Annulla" keeps its full colour.
    const RValue green = filled ? Hsv(self, 100, 200, 210) : Hsv(self, 100, 0, 210);
    Plate(self, 810, 1, Hsv(self, 0, 200, 210), 1);
    Plate(self, 1040, 1, green, filled ? 1 : 0.25);
    Plate(self, 1220, 0.5, green, filled ? 1 : 0.25);
    CaptionsBegin(self);
    Caption(self, 810, "Annulla");
    Rh_Call(self, g_fn_draw_set_alpha, {Num(filled ? 1 : 0.5)});
    Caption(self, 1040, "Salva progetto");
    Caption(self, 1220, ". . .");
    // The captions may have been drawn at 0.5, and the rows must not inherit that.
    Rh_Call(self, g_fn_draw_set_alpha, {Num(1)});
    CaptionsEnd(self, font);
    const double mx = Builtin(self, g_var_mouse_x), my = Builtin(self, g_var_mouse_y);
    if (mx < 50 || mx > 375 || my < 55 || my > 93) Rh_Call(self, g_fn_window_set_cursor, {Num(-2)});
    // Both tests leave out the exact edge, so on it the cursor stays as it was.
    if (mx > 50 && mx < 375 && my > 55 && my < 93) Rh_Call(self, g_fn_window_set_cursor, {Num(-4)});
    Rh_Call(self, g_fn_ini_open, {Rh_Text(Prj_IndexPath(self))});
    double c = 0, ii = 0;
    const double cc = Rh_Real(self, g_var_cc), files = Rh_Real(self, g_var_files);
    // Here `files` is the first free section, one past the last project: three projects give 4 and
    // the loop runs 1 to 3.
    for (double i = 1; i < files; ++i) {
        if (++ii > 5) ii = 1, c += 550;
        Rh_Set(self, g_var_i, Num(i));
        Rh_Set(self, g_var_ii, Num(ii));
        Rh_Set(self, g_var_c, Num(c));
        const StoreRow row = Store_Row(c, cc, ii);
        const RValue section = Rh_Text(Rh_String(Rh_Get(self, g_var_progetto, int(i))));
        // Compares the whole stored title, not the shortened one on screen, and case counts:
        // "Prova" does not match "prova".
        const bool match = Rh_String(Rh_Call(self, g_fn_ini_read_string, {section, Rh_Text("titolo"), Rh_Text("?")})) == typed();
        Rh_Call(self, g_fn_draw_set_colour, {match ? Hsv(self, 40, 150, 255) : Hsv(self, 40, 100, 255)});
        Rh_Call(self, g_fn_draw_set_alpha, {Num(match ? 1 : 0.95)});
        Rectangle(self, row, 0, false);
        Rh_Call(self, g_fn_draw_set_colour, {Num(kGrey)});
        Rectangle(self, row, 0, true);
        Rh_Call(self, g_fn_draw_set_alpha, {Num(1)});
        if (match) {
            double ani = Rh_Real(self, g_var_ani);
            // Turns the pulse round at its limits. Steps of 0.2 may not land exactly on 2, hence
            // >= and not equality. At 2 with `up` 1, `up` becomes 0 and `ani` 1.8, back inside the
            // range, so the next frame does not turn it again.
            if (ani <= -1 || ani >= 2) Rh_Set(self, g_var_up, Num(Rh_True(Rh_Get(self, g_var_up)) ? 0 : 1));
            ani += Rh_Equals(Rh_Get(self, g_var_up), 1) ? 0.2 : -0.2;
            Rh_Set(self, g_var_ani, Num(ani));
            Rh_Call(self, g_fn_draw_set_alpha, {Num(0.5)});
            Rh_Call(self, g_fn_draw_set_colour, {Hsv(self, 10, 100, 255)});
            Rectangle(self, row, 0, true);
            // With `ani` between about -1 and 2, this outline lies 0 to 3 pixels outside the row
            // and the next one 1 to 4, well within the 15 pixels between rows.
            Rectangle(self, row, 1 + ani, true);
            Rectangle(self, row, 2 + ani, true);
            Rh_Call(self, g_fn_draw_set_alpha, {Num(1)});
            // The same value rocks the icon, from about 2 to 5 degrees, in time with the outlines.
            ProjectIcon(self, row.left + 5, 105 + 100 * ii, 3 + ani, 0.75);
        } else {
            ProjectIcon(self, row.left + 5, 105 + 100 * ii, 3, 0.5);
        }
        RowTexts(self, i, row.left, ii, font);
    }
    Scroll(self, c);
    Rh_Call(self, g_fn_ini_close);
}

// This event runs after the ordinary Draw event, so the tint lies over the finished picture.
APP_EVENT(kxl_Object_load_ctrl_Draw_75) {
    Overlay(self);
}

APP_EVENT(kxl_Object_save_ctrl_Draw_75) {
    Overlay(self);
}
