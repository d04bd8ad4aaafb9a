// The palette's category bar: the row of icons along the editor's top edge.
// A press on an icon closes whatever palette content is open and lays out
// its own category below it; Ctrl and a right press drop an icon from the bar
// for good, and Ctrl and Up (the editor's step) put the whole bar back.
#include <algorithm>
#include <string>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/palette.h"
#include "app/editor/palette_tables.h"
#include "app/widgets/text_box.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

// Runs the icon bar from one table whose row number is also the icon's `image_index`, so the frame
// alone tells the events which category they serve. A left press clears the old items, marks its
// icon in `select` and in the global `ico_select`, and hands the icon's position to a layout
// routine that places the new items around it. The items then use the helpers here to insert at
// the code box's cursor and to close the palette. While `ico_select` is 1 the icons' draw event
// disables the code box every frame, so the global must be cleared before the box can stay
// enabled.
constexpr int kKeyControl = 17;

// A row's position is the icon's frame, so a new row belongs at the end: one put in the middle
// would shift the frames after it and break both order lists. Removal writes `key` to the file,
// while the building of the bar asks for `shown`; the two names usually differ.
struct CategoryIcon {
    const char* caption;
    double captionX;
    const char* key;     // in "opzioni.ini", section "opzioni_contenuti"; null: cannot be removed
    const char* shown;   // the global that shows the icon; null: always shown
    double x;
};
// By the icon's frame.
constexpr CategoryIcon kIcons[] = {
    {"Costrutti", 440, "costrutti", "ico_costrutti", 370},
    {"Funzioni", 440, "funzioni", "ico_funzioni", 410},
    {"Colori", 740, "colori", "ico_colori", 550},
    {"Note musicali", 740, "note_musicali", "ico_note_musicali", 590},
    {"Suoni", 740, "suoni", "ico_suoni", 630},
    {"Tipi di carattere", 740, "caratteri_tipografici", "ico_font", 670},
    {"Variabili", 740, "variabili", "ico_variabili", 710},
    {"Kit pronti", 440, "kit_pronti", "kit_pronti", 330},
    {"Tastiera simboli", 1020, "tastiera_simboli", "ico_tastiera_simboli", 950},
    {"Annulla", 1020, nullptr, nullptr, 990},
    {"Esporta come immagine", 1020, "esporta_immagini", "ico_esporta_immagine", 910},
};
// The order the editor makes them in.
constexpr int kCreationOrder[] = {7, 0, 1, 2, 3, 4, 5, 6, 10, 8, 9};
// The order the restore writes the keys in.
constexpr int kRestoreOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 8};

// The create event stops the animation, so the frame stays what the bar assigned and can serve as
// the category.
int Frame(CInstance* self) { return int(Rh_Number(Rh_GetBuiltin(self, g_var_image_index))); }

// Without an editor controller the result holds no instance; callers that need the box's variables
// go through Rh_InstanceOf and test for null.
RValue CodeBox() {
    CInstance* editor = Ed_Controller();
    return editor ? Rh_Get(editor, g_var_box) : RValue();
}

RValue Create(CInstance* self, double x, double y, int object) { return Ed_Create(self, self, x, y, object); }

// Does nothing when the creation gave no instance, which spares the layouts a test after each one.
void SetBuiltin(const RValue& made, const NameIdRecord& variable, const RValue& value) {
    if (CInstance* w = Rh_InstanceOf(made)) Rh_SetBuiltin(w, variable, value);
}

// Two of the six share the step sprite and differ only in their frame, which the construct item
// reads back together with the sprite to find its template. A frame of -1 leaves the sprite's own
// frame and animation alone.
void LayOutConstructs(CInstance* self, double x, double y) {
    struct Place {
        double dx, dy;
        int sprite, frame;
    };
    constexpr Place kPlaces[] = {
        {-250, 105, kSpriteConstructStart, -1},  {-275, 400, kSpriteConstructStep, 0},
        {-275, 485, kSpriteConstructStep, 1},    {50, 105, kSpriteConstructCounted, -1},
        {50, 275, kSpriteConstructWhile, -1},    {50, 445, kSpriteConstructIf, -1},
    };
    for (const Place& place : kPlaces) {
        const RValue item = Create(self, x + place.dx, y + place.dy, kObjectCostruttoInt);
        SetBuiltin(item, g_var_sprite_index, RValue(double(place.sprite)));
        if (place.frame >= 0) {
            SetBuiltin(item, g_var_image_index, RValue(double(place.frame)));
            // A running animation would change the frame and with it the construct that the item
            // stands for.
            SetBuiltin(item, g_var_image_speed, RValue(0));
        }
    }
}

void LayOutGroups(CInstance* self, double x, double y) {
    for (int k = 0; k < palette::kFunctionGroupCount; ++k) {
        // Two columns filled row by row: button 3 is odd and in row 1, so it stands at x + 5, y +
        // 159.
        const RValue button = Create(self, x + (k % 2 ? 5 : -80), y + 58 + 101 * (k / 2), kObjectTastoPrincFunz);
        SetBuiltin(button, g_var_image_index, RValue(double(k)));
    }
}

// The first nine kits fill the left column and the rest start again at the top of the right one:
// kit 9 is at y + 80, kit 10 at y + 130. With `dislessia` on, the columns stand further apart, 250
// instead of 220.
void LayOutKits(CInstance* self, double x, double y) {
    const bool wide = Rh_True(Rh_GetGlobal(g_var_dislessia));
    for (int k = 0; k < palette::kKitCount; ++k) {
        const bool first = k < 9;
        const double column = first ? (wide ? x - 70 : x - 60) : (wide ? x + 180 : x + 160);
        const RValue entry = Create(self, column, y + 80 + 50 * (first ? k : k - 9), kObjectFunzioneInt);
        if (CInstance* w = Rh_InstanceOf(entry)) {
            Rh_Set(w, g_var_text, Rh_Text(palette::KitAt(k).title));
            Rh_Set(w, g_var_i, RValue(double(k)));
            Rh_Set(w, g_var_gioco, RValue(1));
        }
    }
}

void LayOutColours(CInstance* self, double x, double y) {
    for (int n = 0; n < palette::kColourCount; ++n) {
        // Six to a row, 100 apart both ways: swatch 7 lands at x - 205, y + 180.
        const RValue item = Create(self, x - 305 + 100 * (n % 6), y + 80 + 100 * (n / 6), kObjectColorIcon);
        // This number is also the swatch's identity: its events find name and tooltip by it, so no
        // two colours may share one.
        SetBuiltin(item, g_var_image_blend, RValue(palette::ColourNumber(n)));
    }
}

// The names by the creator's index: white keys 0 to 6, black keys 7 to 11.
void LayOutPiano(CInstance* self, double x, double y) {
    // Entry k - 7 belongs to key k, so the five offsets carry at most twelve notes. The jump of
    // 176 between the second and third is two white keys wide, where the piano has no black key.
    constexpr double kBlackX[] = {-251.875, -160.875, 15.125, 103.125, 191.125};
    // Sorts the notes by their own index. Each index from 0 to kNoteCount - 1 must occur exactly
    // once, since a gap would leave a null pointer for the next loop to follow.
    std::vector<const palette::Note*> byIndex(palette::kNoteCount);
    for (int k = 0; k < palette::kNoteCount; ++k) byIndex[palette::NoteAt(k).index] = &palette::NoteAt(k);
    for (int k = 0; k < palette::kNoteCount; ++k) {
        // The names go into the icon's `nota` array first, and each key takes its text from there.
        Rh_Set(self, g_var_nota, Rh_Text(std::string(byIndex[k]->name)), k);
        const bool white = k < 7;
        const RValue made = white ? Create(self, x - 305 + 88 * k, y + 60, kObjectPianoKey)
                                  : Create(self, x + kBlackX[k - 7], y + 58, kObjectPianoKey);
        CInstance* key = Rh_InstanceOf(made);
        if (!key) continue;
        Rh_Set(key, g_var_text, Rh_Get(self, g_var_nota, k));
        Rh_Set(key, g_var_i, RValue(double(k)));
        if (white) continue;
        // Black keys overlap the white ones: the low depth draws them in front, and the scale
        // makes them narrower and shorter.
        Rh_SetBuiltin(key, g_var_image_blend, RValue(kColourDarkGrey));
        Rh_SetBuiltin(key, g_var_depth, RValue(-9999));
        Rh_SetBuiltin(key, g_var_image_xscale, RValue(0.75));
        Rh_SetBuiltin(key, g_var_image_yscale, RValue(0.67));
    }
}

}  // namespace

void Pal_DrawBoldText(CInstance* self, double x, double y, const RValue& text) {
    // The angle takes the values 0, 72, 144, 216 and 288, which gives five copies on a circle of a
    // quarter pixel that read as one bolder text. Font and colour are those in force, so the
    // caller sets them first.
    for (double a = 0; a < 360; a += 72)
        Rh_Call(self, g_fn_draw_text_transformed,
                 {RValue(x + Rh_Number(Rh_Call(self, g_fn_lengthdir_x, {RValue(0.25), RValue(a)}))),
                  RValue(y + Rh_Number(Rh_Call(self, g_fn_lengthdir_y, {RValue(0.25), RValue(a)}))), text, RValue(1),
                  RValue(1), RValue(0)});
}

double Pal_Builtin(CInstance* self, const NameIdRecord& variable) { return Rh_Number(Rh_GetBuiltin(self, variable)); }

// Tests against the sensor object, which follows the mouse in its step event, and so answers for
// the pointer's place at that step.
bool Pal_UnderPointer(CInstance* self) {
    return Rh_True(Rh_Call(self, g_fn_place_meeting, {Rh_GetBuiltin(self, g_var_x), Rh_GetBuiltin(self, g_var_y),
                                                     RValue(double(kObjectMouseSensor))}));
}

// Only ever switches the hand on; the items' leave events switch it off.
void Pal_HandWhenPointed(CInstance* self) {
    if (Pal_UnderPointer(self)) Rh_SetGlobal(g_var_ms_enter, RValue(1));
}

// Clears the selection but leaves the items standing: the caller destroys them, or they watch
// `ico_select` and go by themselves, as the constructs do in their step event.
void Pal_ClosePalette(CInstance* self) {
    Ed_ForEach(self, kObjectIconaGen, [](CInstance* icon) { Rh_Set(icon, g_var_select, RValue(0)); });
    Rh_SetGlobal(g_var_ico_select, RValue(0));
}

// With no code box nothing happens at all: the text is dropped and the palette stays open.
void Pal_InsertAtCursor(CInstance* self, const std::string& text) {
    const RValue box = CodeBox();
    CInstance* w = Rh_InstanceOf(box);
    if (!w) return;
    // Read before the text is replaced, because both the insertion and the new cursor are reckoned
    // from the place in the old text.
    const RValue cursor = Rh_Get(w, g_var_cursor_position);
    Rh_Set(w, g_var_cp, cursor);
    const RValue held = Rh_Script(w, w, kxl_Script_input_text_get_text, {box});
    Rh_Set(w, g_var_text, held);
    Rh_Script(w, w, kxl_Script_input_text_set_text,
              {box, Rh_Call(self, g_fn_string_insert, {Rh_Text(text), held, cursor})});
    // The press was the item's (the hint bar's, a key's): the box under it
    // must not place its cursor there when it wakes in this same step.
    Tb_ClaimPress();
    // The student goes on typing behind what went in, not at the end of the
    // whole program: the box keeps this place when it takes the text over.
    std::string kept = text;
    // Only the count leaves the carriage returns out, the inserted text keeps them: "a\r\nb" moves
    // the cursor by 3.
    std::erase(kept, '\r');
    const double length = double(Tb_Decode(Rh_String(held)).size());
    // Positions start at 1, and length + 1 is the place behind the last character. With 10
    // characters held, a cursor of 14 becomes 11, and 5 inserted characters then put it at 16.
    const double at = std::clamp(Rh_Number(cursor), 1.0, length + 1);
    Rh_Set(w, g_var_cursor_position, RValue(at + double(Tb_Decode(kept).size())));
    Rh_Set(w, g_var_cursor_special, RValue(1));
    // And the next key goes there, with no click into the code first: the
    // palette ends with what it put in, however young its items (an open
    // palette keeps the keyboard from the code), and the box has the
    // keyboard again whatever took it. Switched on, it takes the text over
    // at once.
    Pal_ClosePalette(self);
    // Given an object's number, the call destroys all its instances, which can include the item
    // whose press led here.
    for (int object : kPaletteItemObjects) Rh_Call(self, g_fn_instance_destroy, {RValue(double(object))});
    // Has to follow the closing: with `ico_select` still 1, the next draw of an icon would disable
    // the box again.
    Rh_Script(w, w, kxl_Script_input_text_set_enabled, {box, RValue(true)});
}

// The editor makes the bar when its room starts: the icons the options show,
// or every one of them.
void Pal_CreateBar(CInstance* self, bool every) {
    for (int image : kCreationOrder) {
        const CategoryIcon& icon = kIcons[image];
        // An icon without a `shown` name is made in either case. One that is left out leaves a
        // gap, because the others keep their fixed x.
        if (!every && icon.shown && !Rh_Equals(RValue(Ed_Option(self, icon.shown, 1)), 1)) continue;
        SetBuiltin(Create(self, icon.x, 23, kObjectIconaGen), g_var_image_index, RValue(double(image)));
    }
}

// Puts back file, globals and icons alike. The restore list holds every row that has a key; the
// undo icon has none and is missing from it.
void Pal_RestoreBar(CInstance* self, CInstance*) {
    Rh_Call(self, g_fn_ini_open, {Rh_Text("opzioni.ini")});
    for (int image : kRestoreOrder)
        Rh_Call(self, g_fn_ini_write_real, {Rh_Text("opzioni_contenuti"), Rh_Text(kIcons[image].key), RValue(1)});
    Rh_Call(self, g_fn_ini_close);
    // Comes before the new bar is made, since it takes all icons and would take the new ones too.
    Rh_Call(self, g_fn_instance_destroy, {RValue(double(kObjectIconaGen))});
    for (int image : kCreationOrder)
        if (kIcons[image].shown) Rh_Call(self, g_fn_variable_global_set, {Rh_Text(kIcons[image].shown), RValue(1)});
    Pal_CreateBar(self, true);
}

APP_EVENT(kxl_Object_icona_gen_Create_0) {
    Rh_SetBuiltin(self, g_var_image_speed, RValue(0));
    Rh_SetBuiltin(self, g_var_image_xscale, RValue(0.75));
    Rh_SetBuiltin(self, g_var_image_yscale, RValue(0.75));
    Rh_SetBuiltin(self, g_var_image_alpha, RValue(0.9));
    Rh_Set(self, g_var_select, RValue(0));
    // Each new icon clears the global, so a bar made afresh starts with no category open.
    Rh_SetGlobal(g_var_ico_select, RValue(0));
    Rh_SetGlobal(g_var_dentro_function, RValue(0));
}

APP_EVENT(kxl_Object_icona_gen_Mouse_4) {
    ArrayOwnerScope owner;
    // Hidden icons take no press, and neither does the bar while an update or a pop-up is on the
    // screen.
    if (!Rh_True(Rh_GetBuiltin(self, g_var_visible)) || Ed_Exists(self, kObjectUpdateCtrl) || Ed_Exists(self, kObjectPopUp))
        return;
    const int category = Frame(self);
    // The categories whose items come later stand in the bar and draw, but
    // a press on them must not leave the palette open with nothing in it.
    if (category != kCategoryConstructs && category != kCategoryFunctions && category != kCategoryColours &&
        category != kCategoryNotes && category != kCategoryKits && category != kCategoryUndo &&
        category != kCategorySounds && category != kCategoryVariables && category != kCategoryKeyboard &&
        category != kCategoryFonts && category != kCategoryExport)
        return;
    // Runs even when the pressed category is the open one, so its items are replaced and not
    // doubled.
    for (int object : kPaletteItemObjects) Rh_Call(self, g_fn_instance_destroy, {RValue(double(object))});
    // All icons are cleared before this one is set, which keeps a single icon selected.
    Ed_ForEach(self, kObjectIconaGen, [](CInstance* icon) { Rh_Set(icon, g_var_select, RValue(0)); });
    Rh_Set(self, g_var_select, RValue(1));
    Rh_SetGlobal(g_var_ico_select, RValue(1));
    const double x = Pal_Builtin(self, g_var_x), y = Pal_Builtin(self, g_var_y);
    switch (category) {
    case kCategoryConstructs: LayOutConstructs(self, x, y); break;
    case kCategoryFunctions: LayOutGroups(self, x, y); break;
    case kCategoryColours: LayOutColours(self, x, y); break;
    case kCategoryNotes: LayOutPiano(self, x, y); break;
    case kCategoryKits: LayOutKits(self, x, y); break;
    case kCategorySounds: Pal_LayOutSounds(self, x, y); break;
    case kCategoryVariables: Pal_LayOutVariables(self, x, y); break;
    case kCategoryKeyboard: Pal_LayOutKeyboard(self, x, y); break;
    case kCategoryFonts: Pal_LayOutFonts(self, x, y); break;
    // Export has no items to lay out; a controller object takes over.
    case kCategoryExport: Ed_Create(self, self, 0, 0, kObjectScreenshotCtrl); break;
    // Undo opens nothing, so the global goes back to 0 within the same event; left at 1 it would
    // keep the code box disabled.
    case kCategoryUndo: Rh_SetGlobal(g_var_ico_select, RValue(0)); break;
    default: break;
    }
}

APP_EVENT(kxl_Object_icona_gen_Mouse_5) {
    ArrayOwnerScope owner;
    if (!Rh_True(Rh_Call(self, g_fn_keyboard_check, {RValue(kKeyControl)}))) return;
    const int category = Frame(self);
    // The range test comes first because the frame indexes the table. A null key ends it too, so
    // the undo icon cannot be removed.
    if (category < 0 || category > 10 || !kIcons[category].key) return;
    Rh_Call(self, g_fn_ini_open, {Rh_Text("opzioni.ini")});
    Rh_Call(self, g_fn_ini_write_real, {Rh_Text("opzioni_contenuti"), Rh_Text(kIcons[category].key), RValue(0)});
    Rh_Call(self, g_fn_ini_close);
    // With no argument only this icon goes, and the rest of the bar stays in place.
    Rh_Call(self, g_fn_instance_destroy);
}

APP_EVENT(kxl_Object_icona_gen_Draw_0) {
    ArrayOwnerScope owner;
    const RValue box = CodeBox();
    // Repeated in every frame, so a box that something else enabled is disabled again while a
    // category is open.
    if (Rh_Equals(Rh_GetGlobal(g_var_ico_select), 1))
        Rh_Script(self, self, kxl_Script_input_text_set_enabled, {box, RValue(false)});
    const int category = Frame(self);
    const bool selected = Rh_Equals(Rh_Get(self, g_var_select), 1);
    const RValue x = Rh_GetBuiltin(self, g_var_x);
    // Drawn before the icon, so this mark lies behind it, and only while kit items exist; the
    // marks at the end of the event lie in front.
    if (category == kCategoryKits && selected && Ed_Exists(self, kObjectFunzioneInt))
        Rh_Call(self, g_fn_draw_sprite, {RValue(double(kSpriteMarkKits)), RValue(0), x, RValue(23 + 30)});
    // The layouts measure from the icon's y, so it is held at the bar's height.
    Rh_SetBuiltin(self, g_var_y, RValue(23));
    Rh_Call(self, g_fn_draw_self);
    const double distance = Rh_Number(Rh_Call(self, g_fn_point_distance, {x, RValue(23), Rh_GetBuiltin(self, g_var_mouse_x),
                                                                         Rh_GetBuiltin(self, g_var_mouse_y)}));
    // The pointer counts as on the icon within a circle of half the drawn width, not within its
    // square.
    if (category >= 0 && category <= 10 && distance < Pal_Builtin(self, g_var_sprite_width) / 2) {
        double captionX = kIcons[category].captionX;
        // During the tutorial the colour caption moves next to its icon: from 740 to 575 for the
        // icon at 550.
        if (category == 2 && Ed_Exists(self, kObjectTutorialCtrl)) captionX = Rh_Number(x) + 25;
        Rh_Call(self, g_fn_draw_set_font, {RValue(double(kFontDialog))});
        Rh_Call(self, g_fn_draw_set_colour, {RValue(kColourWhite)});
        Rh_Call(self, g_fn_draw_text_transformed,
                 {RValue(captionX), RValue(14), Rh_Text(kIcons[category].caption), RValue(0.3), RValue(0.3), RValue(0)});
        // Colour and font are shared by everything drawn later, so both are put back.
        Rh_Call(self, g_fn_draw_set_colour, {RValue(0)});
        Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
    }
    if (category == kCategoryUndo) {
        CInstance* w = Rh_InstanceOf(box);
        const double position = w ? Rh_Real(w, g_var_undo_redo_position) : 0;
        // The icon is dimmed at a position of 2 or less and without a box; 3 is the first that
        // brightens it. Set after the drawing, it shows from the next frame.
        Rh_SetBuiltin(self, g_var_image_alpha, RValue(position > 2 ? 0.9 : 0.5));
    }
    if (!selected) return;
    if (category == kCategoryConstructs)
        Rh_Call(self, g_fn_draw_sprite, {RValue(double(kSpriteMarkConstructs)), RValue(0), x, RValue(23 + 30)});
    else if (category == kCategoryFunctions)
        Rh_Call(self, g_fn_draw_sprite, {RValue(double(kSpriteMarkFunctions)), RValue(0), x, RValue(23 + 30)});
    else if (category == 8)
        Rh_Call(self, g_fn_draw_sprite, {RValue(double(kSpriteMarkList)), RValue(0), x, RValue(23 + 25)});
}

// Gives place_meeting an instance at the pointer to collide with, which is how the palette items
// notice it.
APP_EVENT(kxl_Object_mouse_sensor_Step_0) {
    Rh_SetBuiltin(self, g_var_x, Rh_GetBuiltin(self, g_var_mouse_x));
    Rh_SetBuiltin(self, g_var_y, Rh_GetBuiltin(self, g_var_mouse_y));
}
