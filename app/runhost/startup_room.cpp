// The application's first room: it checks the device identifier, fixes the
// range of sprite indices that belong to the application, prepares the
// folders and settings a run uses, reads the user's options and goes on to
// the editor at once. Also the identifier's maker, which nothing calls at
// start.
#include <cmath>
#include <string>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/array.h"
#include "runtime/core/chash.h"
#include "runtime/core/stack_trace.h"

namespace {

// The application's own sprites lie at or below this index.
constexpr int kHighestOwnSprite = 300;

}  // namespace

APP_EVENT(kxl_Room_Intro_Create) {
    ArrayOwnerScope owner;
    Rh_Set(self, g_var_id_ctrl, Rh_Text(""));
    Rh_Call(self, other, g_fn_ini_open, {Rh_Text("ga.ini")});
    if (Rh_True(Rh_Call(self, other, g_fn_ini_key_exists, {Rh_Text("ga"), Rh_Text("id")})))
        Rh_Set(self, g_var_id_ctrl, Rh_Call(self, other, g_fn_ini_read_string, {Rh_Text("ga"), Rh_Text("id"), Rh_Text("unknown")}));
    Rh_Call(self, other, g_fn_ini_close);
    // An identifier that is not ours goes; nothing makes a new one here.
    if (double(Rh_Call(self, other, g_fn_string_count, {Rh_Text("Orvena"), Rh_Get(self, g_var_id_ctrl)})) == 0)
        Rh_Call(self, other, g_fn_file_delete, {Rh_Text("ga.ini")});

    double highest = kHighestOwnSprite;
    while (highest >= 0 && !Rh_True(Rh_Call(self, other, g_fn_sprite_exists, {RValue(highest)}))) --highest;
    Rh_SetGlobal(g_var_tot_img_load, RValue(highest));
    Rh_SetGlobal(g_var_tot_img_ide, RValue(highest));

    Rh_Call(self, other, g_fn_window_set_size, {RValue(1300), RValue(700)});
    Rh_Call(self, other, g_fn_room_set_width, {RValue(double(kRoomIntro)), RValue(1300)});
    Rh_Call(self, other, g_fn_room_set_height, {RValue(double(kRoomIntro)), RValue(700)});
    Rh_SetGlobal(g_var_arduino, RValue(-99));
    for (const char* folder : {"Suoni", "Immagini"})
        if (!Rh_True(Rh_Call(self, other, g_fn_directory_exists, {Rh_Text(folder)})))
            Rh_Call(self, other, g_fn_directory_create, {Rh_Text(folder)});
    if (!Rh_True(Rh_Call(self, other, g_fn_file_exists, {Rh_Text("setting.ini")}))) {
        Rh_Call(self, other, g_fn_ini_open, {Rh_Text("setting.ini")});
        Rh_Call(self, other, g_fn_ini_write_string, {Rh_Text("Orvena"), Rh_Text("modalita_aggiornamenti"), Rh_Text("automatici")});
        Rh_Call(self, other, g_fn_ini_write_string, {Rh_Text("Orvena"), Rh_Text("prima_volta"), Rh_Text("1")});
        for (const char* key : {"finestre_multiple", "aperto_in_questo_momento", "Crash"})
            Rh_Call(self, other, g_fn_ini_write_real, {Rh_Text("Orvena"), Rh_Text(key), RValue(0)});
        Rh_Call(self, other, g_fn_ini_close);
    }
    Rh_Call(self, other, g_fn_ini_open, {Rh_Text("setting.ini")});
    Rh_SetGlobal(g_var_prima_volta, Rh_Call(self, other, g_fn_ini_read_real, {Rh_Text("Orvena"), Rh_Text("prima_volta"), RValue(1)}));
    Rh_Call(self, other, g_fn_ini_close);
    // The photosensitivity filter of every run: off unless the user's options
    // switch it on.
    Rh_Call(self, other, g_fn_ini_open, {Rh_Text("opzioni.ini")});
    Rh_SetGlobal(g_var_epilessia, Rh_Call(self, other, g_fn_ini_read_real,
                                          {Rh_Text("accessiblità_editor"), Rh_Text("filtro_epilessia_fotosensibile"), RValue(0)}));
    // The dyslexia-friendly option is off until the options screen reads it;
    // the text boxes' drawing tests it every frame.
    Rh_SetGlobal(g_var_dislessia, RValue(0));
    // The editor font, which texts of a run use when they name no style: the
    // game data's own font, which carries every letter of the application's
    // texts, not the built-in one of plain ASCII. The dyslexia-friendly font
    // only while the game data has it.
    const RValue dyslexia = Rh_Call(self, other, g_fn_ini_read_real,
                                    {Rh_Text("accessiblità_editor"), Rh_Text("font_dislessia"), RValue(0)});
    const bool dyslexiaFont = !Rh_Equals(dyslexia, 0) &&
                              Rh_True(Rh_Call(self, other, g_fn_font_exists, {RValue(double(kFontDyslexia))}));
    Rh_SetGlobal(g_var_font, RValue(double(dyslexiaFont ? kFontDyslexia : kFontEditor)));
    Rh_Call(self, other, g_fn_ini_close);
    Rh_Call(self, other, g_fn_room_goto, {RValue(double(kRoomEditor))});
}

RValue& kxl_Script_random_string(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_random_string", 0);
    Rh_Call(self, other, g_fn_randomize);
    const double n = argc > 0 && args[0] ? RValue_ToReal(args[0]) : 0;
    std::string text;
    for (int i = 0; i < int(std::trunc(n)); ++i)
        text += char(97 + int(double(Rh_Call(self, other, g_fn_irandom, {RValue(25)}))));
    result = Rh_Text(text);
    return result;
}

RValue& kxl_Script_device_get_id(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script_device_get_id", 0);
    ArrayOwnerScope owner;
    RValue id = Rh_Text("unknown");
    Rh_Call(self, other, g_fn_ini_open, {Rh_Text("ga.ini")});
    if (Rh_True(Rh_Call(self, other, g_fn_ini_key_exists, {Rh_Text("ga"), Rh_Text("id")}))) {
        id = Rh_Call(self, other, g_fn_ini_read_string, {Rh_Text("ga"), Rh_Text("id"), Rh_Text("unknown")});
    } else {
        RValue letters, count(19);
        RValue* args[1] = {&count};
        kxl_Script_random_string(self, other, letters, 1, args);
        id = Rh_Text(std::string("Orvena") + letters.CStrOrEmpty());
        Rh_Call(self, other, g_fn_ini_write_string, {Rh_Text("ga"), Rh_Text("id"), id});
    }
    Rh_Call(self, other, g_fn_ini_close);
    result = id;
    return result;
}
