// Three pages of the palette: the symbol keyboard, the built-in sounds and
// the variable phrases. Their entries are rows of data; an item inserts its
// text and, for the sounds and variables, one blank at the code box's
// cursor. The sound and variable items stay after an insertion: the global
// press of the same press closes the palette once the items have lived
// through the press that opened them.
#include <cmath>
#include <iterator>
#include <string>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/palette.h"
#include "app/widgets/text_box.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr double kYoungSteps = 10;

struct SymbolKey {
    const char* text;
    const char* description;
};

// Three rows of seven, at a pitch of 61 pixels from the keyboard's position.
constexpr SymbolKey kSymbolKeys[3][7] = {
    {{"(", "Aperta parentesi tonda"},
     {")", "Chiusa parentesi tonda"},
     {"{", "Aperta parentesi graffa"},
     {"}", "Chiusa parentesi graffa"},
     {":", "Due punti"},
     {"=", "Uguale a"},
     {"-->", "Esegui funzione usando questi argomenti\r\n(Esegui comando usando queste caratterisitiche)"}},
    {{">", "Maggiore di"},
     {"<", "Minore di"},
     {"*", "Per (moltiplicazione)"},
     {"/", "Fratto, diviso (divisione, frazione)"},
     {"+", "Più (addizione)"},
     {"-", "Meno (sottrazione)"},
     {"_", "Trattino basso (underscore)"}},
    {{"e", "Operatore logico 'e' (and, &&)"},
     {"o", "Operatore logico 'o' (or, ||)"},
     {"o esclusivamente", "Operatore logico 'o esclusivamente' (xor, ^^)"},
     {">=", "Maggiore o uguale a"},
     {"<=", "Minore o uguale a"},
     {"!=", "Diverso da, non ugaule a"},
     {"\"", "Virgolette"}},
};
// The first row and column are narrower than the pitch: column 0 ends at 46 and column 1 starts at
// 61, which leaves a strip of 15 pixels without a key. Row 1 starts right at 46, so the rows have
// no such strip.
constexpr double kKeyPitch = 61, kFirstKey = 46;

// Each label but the last is also the name of a sound asset once its blanks become underscores, so
// a changed label also changes which asset is looked up. The order sets the layout: entries 0 to 7
// go left, 8 to 15 right.
constexpr const char* kSounds[] = {
    "suono beep1", "suono beep2", "suono beep3", "suono bau",     "suono miao",   "suono squit",
    "suono hiho",  "suono hiii",  "suono driiin", "suono quack",  "suono ok",     "suono errore",
    "suono muu",   "suono huahah", "suono nota piano", "altro suono...",
};
constexpr const char* kOtherSound = "altro suono...";

struct VariableEntry {
    const char* label;
    bool window;  // drawn in the window labels' green
};
// Pal_LayOutVariables places these by position: 0 to 10 left, 11 to 14 right, 15 and 16 at spots
// of their own. A row inserted in the middle moves the later ones across these limits.
constexpr VariableEntry kVariables[] = {
    {"x del mouse", false},
    {"y del mouse", false},
    {"larghezza finestra", true},
    {"altezza finestra", true},
    {"colore sfondo", true},
    {"nome finestra", true},
    {"tasto Q è stato premuto", false},
    {"tasto Q è stato rilasciato", false},
    {"tasto Q è premuto", false},
    {"rotella del mouse in su", false},
    {"rotella del mouse in giu", false},
    {"x casuale", false},
    {"y casuale", false},
    {"angolo casuale", false},
    {"colore casuale", false},
    {"Altra variabile...", true},
    {"Immagine...", true},
};
// This label and the next are recognised by their text at a press and have to equal their table
// rows exactly; otherwise the label itself would be inserted.
constexpr const char* kOtherVariable = "Altra variabile...";
constexpr const char* kImage = "Immagine...";
constexpr const char* kVariableTemplate =
    "nome_variabile = valore\r\n"
    "//IL VALORE PUO' ESSERE:\r\n"
    "//- Un numero intero o decimale,      esempi: gatto = 5                        gatto = 5.23\r\n"
    "//- Una espressione aritmetica,       esempi: gatto = 5+2                      gatto = 5+2+(3+(2/1.5*4)-cane)\r\n"
    "//- Una stringa di testo              esempi: gatto = \"Ciao gatto!\"            gatto = \"Il mio gatto ha 5 anni\"";

double Now(CInstance* self, const NameIdRecord& v) { return Rh_Real(self, v); }
std::string Text(CInstance* self) { return Rh_String(Rh_Get(self, g_var_text)); }

void Insert(CInstance* self, const std::string& text) {
    Rh_SetGlobal(g_var_snippet_function, Rh_Text(text));
    Pal_InsertAtCursor(self, text);
}

void Age(CInstance* self) { Rh_Set(self, g_var_time, RValue(Now(self, g_var_time) + 1)); }

// Removes all items of the object in one call, wherever the press landed. They are made together
// and age together, so the first one past the limit stands for the page.
void CloseWhenOld(CInstance* self, int object) {
    if (!(Now(self, g_var_time) > kYoungSteps)) return;
    Pal_ClosePalette(self);
    Rh_Call(self, g_fn_instance_destroy, {RValue(double(object))});
}

// A label: its rounded left end, a body as long as the text (at least 50
// pixels), the mirrored right end, and the text thickened by five copies a
// quarter pixel apart. The item's hit area follows the text's width.
void DrawLabel(CInstance* self, double colour) {
    const double x = Pal_Builtin(self, g_var_x), y = Pal_Builtin(self, g_var_y);
    const RValue text = Rh_Get(self, g_var_text);
    // Measured in whatever font is set at this moment; nothing here sets one, so a caller that
    // needs a certain font does so first, as the variable items do.
    const double len = Rh_Number(Rh_Call(self, g_fn_string_width, {text}));
    Rh_Set(self, g_var_len, RValue(len));
    Rh_Call(self, g_fn_draw_sprite_ext, {RValue(double(kSpriteLabelCap)), RValue(0), RValue(x), RValue(y), RValue(1), RValue(1),
                                       RValue(0), RValue(colour), RValue(1)});
    Rh_SetBuiltin(self, g_var_image_xscale, RValue(len / 70));
    const double len2 = std::max(len, 50.0);
    Rh_Set(self, g_var_len2, RValue(len2));
    Rh_Call(self, g_fn_draw_sprite_ext, {RValue(double(kSpriteLabelBody)), RValue(0), RValue(x + 27), RValue(y + 1), RValue(len2),
                                       RValue(1), RValue(0), RValue(colour), RValue(1)});
    Rh_Call(self, g_fn_draw_sprite_ext, {RValue(double(kSpriteLabelCap)), RValue(0), RValue(x + 50 + len2), RValue(y), RValue(-1),
                                       RValue(1), RValue(0), RValue(colour), RValue(1)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(kColourWhite)});
    for (double a = 0; a < 360; a += 72)
        Rh_Call(self, g_fn_draw_text_transformed,
                 {RValue(x + 20 + Rh_Number(Rh_Call(self, g_fn_lengthdir_x, {RValue(0.25), RValue(a)}))),
                  RValue(y + 10 + Rh_Number(Rh_Call(self, g_fn_lengthdir_y, {RValue(0.25), RValue(a)}))), text, RValue(1), RValue(1),
                  RValue(0)});
    Rh_Call(self, g_fn_draw_set_colour, {RValue(0)});
    Pal_HandWhenPointed(self);
}

double WindowGreen(CInstance* self) {
    return Rh_Number(Rh_Call(self, g_fn_merge_color, {RValue(32768), RValue(16776960), RValue(0.35)}));
}

// The file pick of "altro suono..." and "Immagine...": the chosen path in
// double quotes, or the empty text. The window stays as it is: the dialog is
// the desktop's own window, and a shrunk window would redraw its code box.
std::string PickQuoted(CInstance* self, const char* filter) {
    // A cancelled dialog gives an empty path, which goes back without quotes, so callers can test
    // for an empty text. A chosen a.ogg comes back as "a.ogg", with the quotes part of the text.
    const std::string path = Rh_String(Rh_Call(self, g_fn_get_open_filename, {Rh_Text(filter), Rh_Text("")}));
    return path.empty() ? std::string() : "\"" + path + "\"";
}

// Turns the label into an asset name: "suono nota piano" becomes suono_nota_piano. A name without
// an asset gives -1, which IsSound rejects.
RValue SoundOf(CInstance* self) {
    std::string name = Text(self);
    for (char& c : name)
        if (c == ' ') c = '_';
    return Rh_Call(self, g_fn_asset_get_index, {Rh_Text(name)});
}

bool IsSound(const RValue& sound) { return Rh_Number(sound) >= 0; }

// The key under the pointer, or null on the strip between the first two
// columns, on a boundary or outside.
const SymbolKey* KeyAt(CInstance* self, int* row) {
    const double x = Pal_Builtin(self, g_var_x), y = Pal_Builtin(self, g_var_y);
    const double mx = Pal_Builtin(self, g_var_mouse_x), my = Pal_Builtin(self, g_var_mouse_y);
    int r = -1, c = -1;
    // Take a pointer 130 right of and 50 below the corner: 50 lies between 46 and 122, so row 1;
    // 130 lies between 122 and 183, so the loop gives column 2 at k = 3, the * key. The
    // comparisons are strict, so a pointer exactly on a limit matches neither side.
    if (my < y + kFirstKey) r = 0;
    else if (my > y + kFirstKey && my < y + 2 * kKeyPitch) r = 1;
    else if (my > y + 2 * kKeyPitch && my < y + 3 * kKeyPitch) r = 2;
    if (mx < x + kFirstKey) c = 0;
    for (int k = 2; k <= 7; ++k)
        if (mx > x + (k - 1) * kKeyPitch && mx < x + k * kKeyPitch) c = k - 1;
    if (r < 0 || c < 0) return nullptr;
    if (row) *row = r;
    return &kSymbolKeys[r][c];
}

}  // namespace

void Pal_LayOutKeyboard(CInstance* self, double x, double y) {
    // One keyboard at a time: a second call while it exists does nothing, not even move it to the
    // new position.
    if (!Ed_Exists(self, kObjectTastieraSimboli)) Ed_Create(self, self, x - 208, y + 80, kObjectTastieraSimboli);
}

void Pal_LayOutSounds(CInstance* self, double x, double y) {
    const bool wide = Rh_True(Rh_GetGlobal(g_var_dislessia));
    for (int n = 0; n < int(std::size(kSounds)); ++n) {
        // The right column starts 25 lower than the left: entry 0 stands at y + 80, entry 7 at y +
        // 430, entry 8 at y + 105 and entry 15 at y + 455. The dislessia setting shifts the left
        // column 10 pixels left and the right one 10 pixels right.
        const double ix = n < 8 ? (wide ? x - 160 : x - 150) : (wide ? x - 5 : x - 15);
        const double iy = n < 8 ? y + 80 + 50 * n : y + 105 + 50 * (n - 8);
        if (CInstance* item = Rh_InstanceOf(Ed_Create(self, self, ix, iy, kObjectCostanteSuonoInt)))
            Rh_Set(item, g_var_text, Rh_Text(kSounds[n]));
    }
}

void Pal_LayOutVariables(CInstance* self, double x, double y) {
    const bool wide = Rh_True(Rh_GetGlobal(g_var_dislessia));
    for (int n = 0; n < int(std::size(kVariables)); ++n) {
        double ix = wide ? x - 160 : x - 150, iy = y + 80 + 50 * n;
        // Later tests override earlier ones, so their order counts. The row formula would put
        // entries 15 and 16 at y + 280 and y + 330; the next two lines set them 25 lower, at y +
        // 305 and y + 355, and move 16 another 50 pixels to the right.
        if (n >= 11) ix = wide ? x + 60 : x + 50, iy = y + 80 + 50 * (n - 11);
        if (n == 15) iy = y + 305;
        if (n == 16) ix = wide ? x + 110 : x + 100, iy = y + 355;
        if (CInstance* item = Rh_InstanceOf(Ed_Create(self, self, ix, iy, kObjectVariabileInt))) {
            Rh_Set(item, g_var_text, Rh_Text(kVariables[n].label));
            // The last two entries keep the 0 that their Create event gave them, the same value as
            // entry 0, so i does not tell them apart; the text does.
            if (n < 15) Rh_Set(item, g_var_i, RValue(double(n)));
        }
    }
}

const char* Pal_VariableTemplate() { return kVariableTemplate; }

// The symbol keyboard.
APP_EVENT(kxl_Object_tastiera_simboli_Create_0) {
    Rh_SetBuiltin(self, g_var_image_speed, RValue(0));
    Rh_Set(self, g_var_text, Rh_Text("unknown function"));
    // A lone question mark means that no key has been described yet; Draw_0 shows no box while it
    // stands.
    Rh_Set(self, g_var_description, Rh_Text("?"));
    Rh_Set(self, g_var_time, RValue(0));
}

APP_EVENT(kxl_Object_tastiera_simboli_Step_0) {
    Age(self);
}

APP_EVENT(kxl_Object_tastiera_simboli_Mouse_53) {
    // Age and dentro_function decide, not the pointer's place, so a press on a key can close the
    // keyboard as well as one beside it.
    if (!(Now(self, g_var_time) > kYoungSteps) || !Rh_Equals(Rh_GetGlobal(g_var_dentro_function), 0)) return;
    Pal_ClosePalette(self);
    Rh_Call(self, g_fn_instance_destroy);
}

APP_EVENT(kxl_Object_tastiera_simboli_Mouse_11) {
    Rh_SetGlobal(g_var_ms_enter, RValue(0));
}

APP_EVENT(kxl_Object_tastiera_simboli_Mouse_10) {
    ArrayOwnerScope owner;
    Rh_SetGlobal(g_var_ms_enter, RValue(1));
    Rh_Set(self, g_var_k, RValue(kKeyPitch));
    int row = 0;
    if (const SymbolKey* key = KeyAt(self, &row)) {
        // On the first row only the description changes. Insertion does not depend on this,
        // because a press looks its key up again and sets text itself.
        if (row > 0) Rh_Set(self, g_var_text, Rh_Text(key->text));
        Rh_Set(self, g_var_description, Rh_Text(key->description));
    }
}

APP_EVENT(kxl_Object_tastiera_simboli_Mouse_4) {
    Tb_ClaimPress();
    ArrayOwnerScope owner;
    Rh_Set(self, g_var_k, RValue(kKeyPitch));
    // A press beside the keys picks nothing and so inserts nothing.
    const SymbolKey* key = KeyAt(self, nullptr);
    if (!key) return;
    Rh_Set(self, g_var_text, Rh_Text(key->text));
    Rh_SetGlobal(g_var_snippet_function, Rh_Text(key->text));
    // No blank is added here, unlike the sounds and variables, so a symbol joins directly onto
    // what follows.
    Pal_InsertAtCursor(self, key->text);
}

APP_EVENT(kxl_Object_tastiera_simboli_Draw_0) {
    ArrayOwnerScope owner;
    Rh_Call(self, g_fn_draw_self);
    const double x = Pal_Builtin(self, g_var_x), y = Pal_Builtin(self, g_var_y);
    // The symbols on the keys, in the editor font, centred on each key.
    Rh_Call(self, g_fn_draw_set_colour, {RValue(0)});
    // Value 1 centres the text on the given point, here across and in the next line down. It is
    // shared drawing state: unless it goes back to 0 after the loop, the description and other
    // labels placed by their top left corner would shift.
    Rh_Call(self, g_fn_draw_set_halign, {RValue(1)});
    Rh_Call(self, g_fn_draw_set_valign, {RValue(1)});
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 7; ++c) {
            // Key 0 is centred at 46 / 2 = 23, the others at their cell's middle: for c = 1, 61 +
            // 28.5 + 2 = 91.5, halfway between 61 and 122.
            const double cx = c == 0 ? x + kFirstKey / 2 : x + c * kKeyPitch + (kKeyPitch - 4) / 2 + 2;
            const double cy = r == 0 ? y + kFirstKey / 2 : y + r * kKeyPitch + (kKeyPitch - 4) / 2 + 2;
            const std::string text = kSymbolKeys[r][c].text;
            // Only a text of more than three bytes shrinks: "-->" keeps full size and "o
            // esclusivamente" is drawn at 0.55 to fit its key.
            const double scale = text.size() > 3 ? 0.55 : 1;
            Rh_Call(self, g_fn_draw_text_transformed,
                     {RValue(cx), RValue(cy), Rh_Text(text), RValue(scale), RValue(scale), RValue(0)});
        }
    Rh_Call(self, g_fn_draw_set_valign, {RValue(0)});
    Rh_Call(self, g_fn_draw_set_halign, {RValue(0)});
    const RValue description = Rh_Get(self, g_var_description);
    if (!Rh_Equals(Rh_GetGlobal(g_var_ms_enter), 1) || Rh_String(description) == "?") return;
    // Only the box is see-through; alpha goes back to 1 before the text. The height is measured
    // too, because the description of "-->" has two lines.
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(0.85)});
    const double w = Rh_Number(Rh_Call(self, g_fn_string_width, {description}));
    const double h = Rh_Number(Rh_Call(self, g_fn_string_height, {description}));
    const RValue c(kColourDarkGrey);
    Rh_Call(self, g_fn_draw_rectangle_color,
             {RValue(x - 7), RValue(y + 195), RValue(x + w + 5), RValue(y + 195 + h + 10), c, c, c, c, RValue(0)});
    Rh_Call(self, g_fn_draw_set_alpha, {RValue(1)});
    const RValue white(kColourWhite);
    Rh_Call(self, g_fn_draw_text_colour, {RValue(x), RValue(y + 200), description, white, white, white, white, RValue(1)});
}

// The sounds.
APP_EVENT(kxl_Object_costante_suono_int_Create_0) {
    Rh_SetBuiltin(self, g_var_image_speed, RValue(0));
    Rh_Set(self, g_var_text, Rh_Text("unknown function"));
    Rh_Set(self, g_var_time, RValue(0));
}

APP_EVENT(kxl_Object_costante_suono_int_Step_0) {
    Age(self);
}

APP_EVENT(kxl_Object_costante_suono_int_Mouse_53) {
    CloseWhenOld(self, kObjectCostanteSuonoInt);
}

APP_EVENT(kxl_Object_costante_suono_int_Mouse_10) {
    ArrayOwnerScope owner;
    const RValue sound = SoundOf(self);
    // The file entry names no sound, and an index below 0 is not one either, so both are left out
    // before the audio call.
    if (Text(self) != kOtherSound && IsSound(sound)) Rh_Call(self, g_fn_audio_play_sound, {sound, RValue(1), RValue(false)});
    Rh_SetGlobal(g_var_ms_enter, RValue(1));
}

APP_EVENT(kxl_Object_costante_suono_int_Mouse_11) {
    ArrayOwnerScope owner;
    const RValue sound = SoundOf(self);
    // Stopping by asset ends every playing copy, so a sound started by a press stops too when the
    // pointer leaves.
    if (Text(self) != kOtherSound && IsSound(sound)) Rh_Call(self, g_fn_audio_stop_sound, {sound});
    Rh_SetGlobal(g_var_ms_enter, RValue(0));
}

APP_EVENT(kxl_Object_costante_suono_int_Mouse_4) {
    Tb_ClaimPress();
    ArrayOwnerScope owner;
    std::string text = Text(self);
    if (text == kOtherSound) {
        // A cancelled pick inserts nothing and keeps the entry as it was.
        text = PickQuoted(self, "file audio .ogg|*.ogg");
        if (text.empty()) return;
        Rh_Set(self, g_var_text, Rh_Text(text));
    } else {
        const RValue sound = SoundOf(self);
        if (IsSound(sound)) Rh_Call(self, g_fn_audio_play_sound, {sound, RValue(1), RValue(false)});
    }
    Insert(self, text + " ");
}

APP_EVENT(kxl_Object_costante_suono_int_Draw_0) {
    ArrayOwnerScope owner;
    const std::string text = Text(self);
    // Drawn by the first item alone, since it belongs to the page as a whole and would otherwise
    // be drawn 16 times.
    if (text == kSounds[0])
        Rh_Call(self, g_fn_draw_sprite, {RValue(double(kSpriteMarkList)), RValue(0), RValue(Pal_Builtin(self, g_var_x) + 150),
                                       RValue(Pal_Builtin(self, g_var_y) - 55)});
    DrawLabel(self, text == kOtherSound ? WindowGreen(self) : 8388736);
}

// The variables.
APP_EVENT(kxl_Object_variabile_int_Create_0) {
    Rh_SetBuiltin(self, g_var_image_speed, RValue(0));
    Rh_Set(self, g_var_text, Rh_Text("unknown function"));
    Rh_Set(self, g_var_time, RValue(0));
    Rh_Set(self, g_var_i, RValue(0));
}

APP_EVENT(kxl_Object_variabile_int_Step_0) {
    Age(self);
}

APP_EVENT(kxl_Object_variabile_int_Mouse_53) {
    CloseWhenOld(self, kObjectVariabileInt);
}

PAL_HAND_EVENTS(variabile_int)

APP_EVENT(kxl_Object_variabile_int_Mouse_4) {
    Tb_ClaimPress();
    ArrayOwnerScope owner;
    std::string text = Text(self);
    if (text == kImage) {
        text = PickQuoted(self, "file immagini|*.png;*.jpg;*.jpeg;*.jfif");
        if (text.empty()) return;
        Rh_Set(self, g_var_text, Rh_Text(text));
    } else if (text == kOtherVariable) {
        text = kVariableTemplate;
        Rh_Set(self, g_var_text, Rh_Text(text));
    }
    Insert(self, text + " ");
}

APP_EVENT(kxl_Object_variabile_int_Draw_0) {
    ArrayOwnerScope owner;
    const std::string text = Text(self);
    if (text == kVariables[0].label)
        Rh_Call(self, g_fn_draw_sprite, {RValue(double(kSpriteMarkList)), RValue(0), RValue(Pal_Builtin(self, g_var_x) + 150),
                                       RValue(Pal_Builtin(self, g_var_y) - 55)});
    bool window = false;
    // The item keeps just its text, so the colour is looked up by label at each draw. Once the
    // text has become a path or the template it matches no row and takes the phrase colour.
    for (const VariableEntry& e : kVariables) window = window || (e.window && text == e.label);
    const double phrase = Rh_Number(Rh_Call(self, g_fn_merge_color, {RValue(16711680), RValue(16776960), RValue(0.5)}));
    Rh_Call(self, g_fn_draw_set_font, {Rh_GetGlobal(g_var_font)});
    DrawLabel(self, window ? WindowGreen(self) : phrase);
}
