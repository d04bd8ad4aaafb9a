// The functions of the palette in three levels: six group buttons, each
// opening a column of function categories, each opening a column of function
// items whose press inserts the function's call template at the code box's
// cursor. The kit entries are function items too: their press loads a
// ready-made program into the slides instead.
#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/palette.h"
#include "app/editor/pop_up.h"
#include "app/editor/unsaved_work.h"
#include "app/editor/palette_tables.h"
#include "app/widgets/text_box.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

// Age, in Step events, that a button or item must exceed before a global press may close it. The
// test is strict: at 10 it still counts as young and 11 is the first count that lets it close, so
// the press that opened a column does not shut it at once.
constexpr double kYoungSteps = 10;
constexpr double kEntryX = 525, kItemX = 830, kSecondColumnX = 1030;

// The frame doubles as an identity: on a group button it is the group number, on a category entry
// the category number. That holds because their Create events set image_speed to 0; a running
// animation would change what a press opens.
int Frame(CInstance* self) { return int(Pal_Builtin(self, g_var_image_index)); }

// Given an object rather than an instance, GameMaker's instance_destroy removes every instance of
// it, so one call clears a whole column.
void Destroy(CInstance* self, int object) { Rh_Call(self, g_fn_instance_destroy, {RValue(double(object))}); }

void DisableCodeBox(CInstance* self) {
    if (CInstance* editor = Ed_Controller())
        Rh_Script(self, self, kxl_Script_input_text_set_enabled, {Rh_Get(editor, g_var_box), RValue(false)});
}

// The panel behind a group's column, drawn by the group's first entry.
struct Panel {
    int first;
    double bodyScale, bottom;
};
// The sizes are fixed numbers, not computed from the group. The bottom offset is about 7 + 30 *
// bodyScale: 7 gives 217 and 10.6 gives 325. Change the two together, or a gap or an overlap
// appears between the body and the end piece. A group that gains an entry needs about 55 more, the
// pitch of the entries.
constexpr Panel kPanels[] = {{0, 8.78, 270}, {22, 8.78, 270}, {5, 7, 217}, {18, 7, 217}, {15, 5.13, 160}, {9, 10.6, 325}};

// Fills the item column for one category. The category is used unchecked, so the caller tests its
// range first, and it also clears the old items, because nothing is removed here.
void LayOutFunctions(CInstance* self, int category) {
    const palette::FunctionCategory& list = palette::Category(category);
    const bool wide = Rh_Equals(Rh_GetGlobal(g_var_dislessia), 1);
    // Rows without a name are never shown: only the named ones are made.
    for (size_t k = 0; k < list.names.size(); ++k) {
        const RValue made = Ed_Create(self, self, kItemX, 70 + 50 * double(k), kObjectFunzioneInt);
        CInstance* item = Rh_InstanceOf(made);
        if (!item) continue;
        // The item's Create event gives type, i and text their defaults, so the real values have
        // to be written after the item is made.
        Rh_Set(item, g_var_type, RValue(double(category)));
        Rh_Set(item, g_var_i, RValue(double(k)));
        Rh_Set(item, g_var_text, Rh_Text(list.names[k]));
        // The ruler and the protractor stand in a second column at the top.
        if (category == 0 && (k == 12 || k == 13)) {
            // By the row formula items 12 and 13 would stand at y 670 and 720; here they take the
            // heights of rows 0 and 1, 70 and 120, one column to the right. The test goes by
            // position, so a reordered category 0 needs new numbers.
            Rh_SetBuiltin(item, g_var_x, RValue(wide ? kSecondColumnX + 10 : kSecondColumnX));
            Rh_SetBuiltin(item, g_var_y, RValue(k == 12 ? 70 : 120));
        }
        Rh_Set(self, g_var_f, made);
    }
    Rh_Set(self, g_var_i, RValue(20));
}

}  // namespace

// Function group buttons.

APP_EVENT(kxl_Object_tasto_princ_funz_Create_0) {
    Rh_SetBuiltin(self, g_var_image_speed, RValue(0));
    Rh_Set(self, g_var_time, RValue(0));
    Rh_Set(self, g_var_select, RValue(0));
}

namespace {
// Compares the pointer with the rectangle that starts at the button's x and y, edges excluded.
// With a button at x 100 and a width of 50, 101 to 149 hit, while 100 and 150 miss.
bool PointerOn(CInstance* button) {
    const double x = Pal_Builtin(button, g_var_x), y = Pal_Builtin(button, g_var_y);
    const double mx = Pal_Builtin(button, g_var_mouse_x), my = Pal_Builtin(button, g_var_mouse_y);
    return mx > x && my > y && mx < x + Pal_Builtin(button, g_var_sprite_width) &&
           my < y + Pal_Builtin(button, g_var_sprite_height);
}
}  // namespace

APP_EVENT(kxl_Object_tasto_princ_funz_Step_0) {
    Rh_Set(self, g_var_time, RValue(Rh_Real(self, g_var_time) + 1));
    if (PointerOn(self)) Rh_SetGlobal(g_var_ms_enter, RValue(1));
}

APP_EVENT(kxl_Object_tasto_princ_funz_Mouse_53) {
    if (!(Rh_Real(self, g_var_time) > kYoungSteps) || !Rh_Equals(Rh_GetGlobal(g_var_ms_enter), 0)) return;
    // A pointer that came with its press (a touch screen's tap, a hand
    // quicker than a frame) is on a group button before any step said so:
    // that press picks the group, it does not close the palette.
    bool onAButton = false;
    Ed_ForEach(self, kObjectTastoPrincFunz, [&](CInstance* button) { onAButton = onAButton || PointerOn(button); });
    if (onAButton) return;
    Pal_ClosePalette(self);
    Rh_Call(self, g_fn_instance_destroy);
}

PAL_HAND_EVENTS(tasto_princ_funz)

APP_EVENT(kxl_Object_tasto_princ_funz_Mouse_4) {
    Tb_ClaimPress();
    ArrayOwnerScope owner;
    // Both lower levels go before the new column is built, or entries and items of the previous
    // group would stay on screen with it.
    Destroy(self, kObjectFunzioniInt);
    Destroy(self, kObjectFunzioneInt);
    // Cleared on all the buttons, this one included, and only then set here; the other order would
    // wipe the new selection.
    Ed_ForEach(self, kObjectTastoPrincFunz, [](CInstance* button) { Rh_Set(button, g_var_select, RValue(0)); });
    Rh_Set(self, g_var_select, RValue(1));
    const palette::FunctionGroup group = palette::Group(Frame(self));
    for (int k = 0; k < group.count; ++k) {
        const RValue entry = Ed_Create(self, self, kEntryX, 80 + 55 * double(k), kObjectFunzioniInt);
        // The frame given here is the category number the entry later reads back with Frame. A
        // group with first 5 and count 4 gets frames 5 to 8 at y 80, 135, 190 and 245.
        if (CInstance* w = Rh_InstanceOf(entry)) Rh_SetBuiltin(w, g_var_image_index, RValue(double(group.first + k)));
        Rh_Set(self, g_var_f, entry);
    }
}

APP_EVENT(kxl_Object_tasto_princ_funz_Draw_73) {
    Rh_Call(self, g_fn_draw_self);
    if (Rh_Equals(Rh_Get(self, g_var_select), 1)) Rh_Call(self, g_fn_draw_self);
}

// Function category entries.

APP_EVENT(kxl_Object_funzioni_int_Create_0) {
    ArrayOwnerScope owner;
    DisableCodeBox(self);
    Rh_Set(self, g_var_time, RValue(0));
    Rh_SetBuiltin(self, g_var_image_speed, RValue(0));
    Rh_Set(self, g_var_select, RValue(0));
    Rh_SetGlobal(g_var_dentro_function, RValue(0));
}

APP_EVENT(kxl_Object_funzioni_int_Step_0) {
    // The entries live only as long as ico_select is not 0; once it drops, each removes itself and
    // leaves before its counter is touched.
    if (Rh_Equals(Rh_GetGlobal(g_var_ico_select), 0)) {
        Rh_Call(self, g_fn_instance_destroy);
        return;
    }
    Rh_Set(self, g_var_time, RValue(Rh_Real(self, g_var_time) + 1));
}

PAL_HAND_EVENTS_AND(funzioni_int, g_var_dentro_function)

APP_EVENT(kxl_Object_funzioni_int_Mouse_4) {
    Tb_ClaimPress();
    ArrayOwnerScope owner;
    Ed_ForEach(self, kObjectIconaGen, [](CInstance* icon) {
        if (Rh_Equals(Rh_GetBuiltin(icon, g_var_image_index), kCategoryFunctions)) Rh_Set(icon, g_var_select, RValue(1));
    });
    Ed_ForEach(self, kObjectFunzioniInt, [](CInstance* entry) { Rh_Set(entry, g_var_select, RValue(0)); });
    Rh_Set(self, g_var_select, RValue(1));
    // Needed to keep the column alive: the entries' Step event removes them when this is 0.
    Rh_SetGlobal(g_var_ico_select, RValue(1));
    Destroy(self, kObjectFunzioneInt);
    const int category = Frame(self);
    // Guards the table: LayOutFunctions looks the category up with no check of its own.
    if (category >= 0 && category < palette::kFunctionCategoryCount) LayOutFunctions(self, category);
}

// The panel is drawn in Draw and the entries in Draw End, which GameMaker runs later, so the panel
// stays behind all of them. Without group buttons no panel is drawn.
APP_EVENT(kxl_Object_funzioni_int_Draw_0) {
    if (!Ed_Exists(self, kObjectTastoPrincFunz)) return;
    const int category = Frame(self);
    for (const Panel& panel : kPanels) {
        if (panel.first != category) continue;
        const double x = Pal_Builtin(self, g_var_x) - 25, y = Pal_Builtin(self, g_var_y);
        auto part = [&](int frame, double top, double scale) {
            Rh_Call(self, g_fn_draw_sprite_ext, {RValue(double(kSpriteGroupPanel)), RValue(double(frame)), RValue(x),
                                               RValue(top), RValue(0.97), RValue(scale), RValue(0), RValue(kColourWhite),
                                               RValue(1)});
        };
        part(1, y - 23, 1);
        part(0, y + 7, panel.bodyScale);
        part(2, y + panel.bottom, 1);
        return;
    }
}

APP_EVENT(kxl_Object_funzioni_int_Draw_73) {
    ArrayOwnerScope owner;
    const RValue x = Rh_GetBuiltin(self, g_var_x), y = Rh_GetBuiltin(self, g_var_y);
    Rh_Call(self, g_fn_draw_self);
    if (Rh_Equals(Rh_Get(self, g_var_select), 1))
        Rh_Call(self, g_fn_draw_sprite, {Rh_GetBuiltin(self, g_var_sprite_index), Rh_GetBuiltin(self, g_var_image_index), x, y});
    Pal_HandWhenPointed(self);
    Rh_Call(self, g_fn_draw_set_font, {RValue(double(kFontDialog))});
    const int category = Frame(self);
    if (category >= 0 && category < palette::kFunctionCategoryCount)
        Rh_Call(self, g_fn_draw_text_transformed_color,
                 {RValue(Rh_Number(x) + 65), RValue(Rh_Number(y) + 12), Rh_Text(palette::Category(category).title),
                  RValue(0.35), RValue(0.35), RValue(0), RValue(kColourDarkGrey), RValue(kColourDarkGrey),
                  RValue(kColourDarkGrey), RValue(kColourDarkGrey), RValue(1)});
    Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
}

// Function items and kit entries.

APP_EVENT(kxl_Object_funzione_int_Create_0) {
    Rh_SetBuiltin(self, g_var_image_speed, RValue(0));
    Rh_Set(self, g_var_text, Rh_Text("unknown function"));
    Rh_Set(self, g_var_time, RValue(0));
    Rh_Set(self, g_var_type, RValue(0));
    Rh_Set(self, g_var_i, RValue(0));
    // At 0 a press inserts text; any other value sends it on to the kit branch. LayOutFunctions
    // leaves it at 0.
    Rh_Set(self, g_var_gioco, RValue(0));
}

APP_EVENT(kxl_Object_funzione_int_Step_0) {
    Rh_Set(self, g_var_time, RValue(Rh_Real(self, g_var_time) + 1));
}

APP_EVENT(kxl_Object_funzione_int_Mouse_53) {
    // A press on a category entry picks another column; it never closes.
    if (!(Rh_Real(self, g_var_time) > kYoungSteps) || !Rh_Equals(Rh_GetGlobal(g_var_dentro_function), 0)) return;
    Pal_ClosePalette(self);
    Destroy(self, kObjectFunzioniInt);
    Destroy(self, kObjectFunzioneInt);
    Destroy(self, kObjectTastoPrincFunz);
}

PAL_HAND_EVENTS(funzione_int)

APP_EVENT(kxl_Object_funzione_int_Mouse_4) {
    Tb_ClaimPress();
    ArrayOwnerScope owner;
    Ed_ForEach(self, kObjectInputText, [](CInstance* w) { Rh_Set(w, g_var__new_code, RValue(1)); });
    const std::string text = palette::CallTemplate(Rh_String(Rh_Get(self, g_var_text)));
    Rh_Set(self, g_var_text, Rh_Text(text));
    const palette::Kit* kit = palette::KitTitled(text);
    if (kit) Rh_Set(self, g_var_file, Rh_Call(self, g_fn_file_text_open_read, {Rh_Text(kit->file)}));
    Rh_SetGlobal(g_var_snippet_function, Rh_Text(text));
    if (Rh_Equals(Rh_Get(self, g_var_gioco), 0)) {
        const std::string inserted = text + " ";
        Pal_InsertAtCursor(self, inserted);
        return;
    }
    if (!kit) return;
    const RValue file = Rh_Get(self, g_var_file);
    CInstance* editor = Ed_Controller();
    if (!editor) return;
    if (Ed_UnsavedWork(self, editor)) {
        // The dialog asks first, and owns the open file from here.
        if (CInstance* dialog = Ed_OpenDialog(self, other)) {
            Ed_SetDialogMode(dialog, "Se apri un kit pronto il tuo\r\nlavoro attuale verrà cancellato", g_var_kit);
            Rh_Set(dialog, g_var_kit_file, file);
        } else if (!Rh_Equals(file, -1)) {
            // No dialog took the file over, so it is closed here instead of staying open.
            Rh_Call(self, g_fn_file_text_close, {file});
        }
        return;
    }
    // -1 is GameMaker's answer for a file that could not be opened; then the slides stay as they
    // are.
    if (!Rh_Equals(file, -1)) Pal_LoadKit(self, other, file);
}

APP_EVENT(kxl_Object_funzione_int_Draw_0) {
    ArrayOwnerScope owner;
    const double x = Pal_Builtin(self, g_var_x), y = Pal_Builtin(self, g_var_y);
    const RValue text = Rh_Get(self, g_var_text);
    Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
    const double len = Rh_Number(Rh_Call(self, g_fn_string_width, {text}));
    Rh_Set(self, g_var_len, RValue(len));
    Rh_Call(self, g_fn_draw_sprite, {RValue(double(kSpriteFunctionLabel)), RValue(0), RValue(x), RValue(y)});
    // Scales the hit area with the text, with a floor of 1.5. A text 140 wide gives 2, a body of
    // 75 and a right end at x + 162; one 80 wide gives 1.5, a body of 30 and an end at x + 117.
    Rh_SetBuiltin(self, g_var_image_xscale, RValue(std::max(len / 70, 1.5)));
    const double len2 = std::max(len - 65, 30.0);
    Rh_Set(self, g_var_len2, RValue(len2));
    Rh_Call(self, g_fn_draw_sprite_ext, {RValue(double(kSpriteFunctionLabelBody)), RValue(0), RValue(x + 87), RValue(y + 1),
                                       RValue(len2), RValue(1), RValue(0), RValue(kColourWhite), RValue(1)});
    Rh_Call(self, g_fn_draw_sprite, {RValue(double(kSpriteFunctionLabel)), RValue(2), RValue(x + 87 + len2), RValue(y)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(kColourWhite)});
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(1)});
    const double lift = 2 * Rh_Number(Rh_GetGlobal(g_var_dislessia));
    // Five copies a quarter pixel apart make the white name a little bolder.
    for (double a = 0; a < 360; a += 72)
        Rh_Call(self, g_fn_draw_text_transformed,
                 {RValue(x + 10 + Rh_Number(Rh_Call(self, g_fn_lengthdir_x, {RValue(0.25), RValue(a)}))),
                  RValue(y + 12 - lift + Rh_Number(Rh_Call(self, g_fn_lengthdir_y, {RValue(0.25), RValue(a)}))), text,
                  RValue(1), RValue(1), RValue(0)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(0)});
    Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
    Pal_HandWhenPointed(self);
}

// Returns false, with the saved state and the tutorial left alone, when there is no editor
// controller or the slides do not load.
bool Pal_LoadKit(CInstance* self, CInstance* other, const RValue& file) {
    CInstance* editor = Ed_Controller();
    if (!editor) return false;
    if (!Ed_LoadSlides(editor, other, file)) return false;
    // The kit counts as saved: the baseline is the whole program loaded.
    Ed_MarkSaved(self, editor);
    Destroy(self, kObjectTutorialCtrl);
    Destroy(self, kObjectTastoEsciTutorial);
    return true;
}
