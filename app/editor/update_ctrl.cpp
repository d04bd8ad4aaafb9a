// The update controller, which the editor creates each time its controller
// is created. Its create event starts the version check and loads the
// user's options from "opzioni.ini" (writing the defaults when the file is
// missing) into the globals the editor, the palette and the project screens
// read, and picks the editor's fonts.
//
// The version check here is a check and a message only: the version page
// comes from the address of the setting "indirizzo_aggiornamenti" (none: no
// check at all, and the controller goes at once), and a newer version shows
// the panel whose buttons hand the maker's pages to the browser. Nothing is
// downloaded but the page, nothing is written or started. Only the page this
// start downloaded, answered with status 200, is read: one left by an
// earlier start is deleted first.
#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "app/editor/pop_up.h"
#include "app/editor/update_check.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/stack_trace.h"

namespace {

const char* const kOptionsFile = "opzioni.ini";
const char* const kAccessibility = "accessiblità_editor";
const char* const kContents = "opzioni_contenuti";

struct OptionKey {
    const char* section;
    const char* key;
    double value;  // written into a new file
};

// A new file's keys, in the order they are written.
const OptionKey kDefaults[] = {
    {kAccessibility, "font_dislessia", 0},
    {kAccessibility, "righe", 0},
    {kAccessibility, "righe_colorate", 0},
    {kAccessibility, "colonne", 0},
    {kAccessibility, "attenuazione_colori", 0},
    {kAccessibility, "filtro_epilessia_fotosensibile", 0},
    {kAccessibility, "lente_ingrandimento", 0},
    {kContents, "kit_pronti", 1},
    {kContents, "costrutti", 1},
    {kContents, "funzioni", 1},
    {kContents, "colori", 1},
    {kContents, "note_musicali", 1},
    {kContents, "suoni", 1},
    {kContents, "caratteri_tipografici", 1},
    {kContents, "variabili", 1},
    {kContents, "esporta_immagini", 1},
    {kContents, "tastiera_simboli", 1},
};

struct OptionGlobal {
    const char* key;
    const NameIdRecord* global;
};

// Off unless the file says otherwise.
const OptionGlobal kAccessibilityGlobals[] = {
    {"font_dislessia", &g_var_dislessia},           {"righe", &g_var_righe_editor},
    {"righe_colorate", &g_var_righe_colorate},      {"colonne", &g_var_colonne_editor},
    {"attenuazione_colori", &g_var_attenua_colori}, {"filtro_epilessia_fotosensibile", &g_var_epilessia},
};

// The palette's switches, shown unless the file says otherwise.
const OptionGlobal kPaletteGlobals[] = {
    {"costrutti", &g_var_ico_costrutti},
    {"funzioni", &g_var_ico_funzioni},
    {"colori", &g_var_ico_colori},
    {"note_musicali", &g_var_ico_note_musicali},
    {"suoni", &g_var_ico_suoni},
    {"caratteri_tipografici", &g_var_ico_font},
    {"variabili", &g_var_ico_variabili},
    {"esporta_immagini", &g_var_ico_esporta_immagine},
    {"tastiera_simboli", &g_var_ico_tastiera_simboli},
};

// The switches a file of an older version may lack: added to it as on.
// "kit_pronti" and "costrutti" are not, nor the accessibility keys.
const char* const kCompletedKeys[] = {
    "funzioni",  "colori",           "note_musicali",   "suoni", "caratteri_tipografici",
    "variabili", "esporta_immagini", "tastiera_simboli"};

RValue ReadReal(CInstance* self, CInstance* other, const char* section, const char* key, double fallback) {
    return Rh_Call(self, other, g_fn_ini_read_real, {Rh_Text(section), Rh_Text(key), RValue(fallback)});
}

}  // namespace

APP_EVENT(kxl_Object_update_ctrl_Create_0) {
    ArrayOwnerScope owner;
    const bool checking = Upd_StartCheck(self, other);
    const RValue folder = Rh_GetBuiltin(self, g_var_working_directory);
    const RValue path = Rh_Text(Rh_String(folder) + kOptionsFile);
    // A user's file is never overwritten: the defaults go only into a new one.
    if (!Rh_True(Rh_Call(self, other, g_fn_file_exists, {path}))) {
        Rh_Call(self, other, g_fn_ini_open, {Rh_Text(kOptionsFile)});
        for (const OptionKey& option : kDefaults)
            Rh_Call(self, other, g_fn_ini_write_real,
                    {Rh_Text(option.section), Rh_Text(option.key), RValue(option.value)});
        Rh_Call(self, other, g_fn_ini_close);
    }
    Rh_Call(self, other, g_fn_ini_open, {path});
    for (const OptionGlobal& option : kAccessibilityGlobals)
        Rh_SetGlobal(*option.global, ReadReal(self, other, kAccessibility, option.key, 0));
    Rh_SetGlobal(g_var_kit_pronti, ReadReal(self, other, kContents, "kit_pronti", 1));
    for (const char* key : kCompletedKeys)
        if (!Rh_True(Rh_Call(self, other, g_fn_ini_key_exists, {Rh_Text(kContents), Rh_Text(key)})))
            Rh_Call(self, other, g_fn_ini_write_real, {Rh_Text(kContents), Rh_Text(key), RValue(1)});
    for (const OptionGlobal& option : kPaletteGlobals)
        Rh_SetGlobal(*option.global, ReadReal(self, other, kContents, option.key, 1));
    // Writes the file back when keys were added.
    Rh_Call(self, other, g_fn_ini_close);
    const bool dyslexia = !Rh_Equals(Rh_GetGlobal(g_var_dislessia), 0);
    Rh_SetGlobal(g_var_font, RValue(double(dyslexia ? kFontDyslexia : kFontEditor)));
    Rh_SetGlobal(g_var_font_bold, RValue(double(dyslexia ? kFontDyslexiaBold : kFontEditorBold)));
    if (!checking) Rh_Call(self, other, g_fn_instance_destroy);
}

// The end of the version check. At a first start it asks whether to take the
// tour; the question comes once a session (the controller is made again at
// every return to the editor), and at every start until the tour is taken,
// which writes the flag into the settings. A crash copy is given back first:
// its notice asks the question when it closes.
void Ed_AskFirstStart(CInstance* self, CInstance* other) {
    if (!Rh_Equals(Rh_GetGlobal(g_var_prima_volta), 1)) return;
    Ed_OpenMessageBox(self, other, "Benvenuto su Orvena!", "È la prima volta che usi Orvena?", g_var_tutorial);
    Rh_SetGlobal(g_var_prima_volta, RValue(0));
}

APP_EVENT(kxl_Object_update_ctrl_Destroy_0) {
    ArrayOwnerScope owner;
    if (!Ed_RecoveryFirst(self)) Ed_AskFirstStart(self, other);
}
