// The run room's controller, `main_code_ctrl`, from the room's entry to the
// frames of a run: the create event prepares a fresh run from "code.txt",
// alarm 0 runs the start section once, the draw event runs the loop section
// from the second frame on and applies the window size the program asks
// for, the step event keeps the room's persistence, the stamp surface and
// the program's timers, and writes the run's sign of life.
//
// All run state lives in the controller's instance variables: the room is
// not persistent, so every entry starts a run afresh, and a pause keeps it
// only by making the room persistent until the first step back.
#include <cmath>
#include <cstring>
#include <string>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/interpreter/families/interface/interface_commands.h"
#include "app/interpreter/families/tables/table_reads.h"
#include "app/interpreter/prerun_statements.h"
#include "app/interpreter/run_messages.h"
#include "app/interpreter/statement_records.h"
#include "app/base/backgrounds.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

// Runs the program's statements that start at from, from + 1, ..., to - 1.
void ExecuteSection(CInstance* self, CInstance* other, const RValue& from, const RValue& to) {
    RValue first = from, last = to, ignored;
    RValue* args[2] = {&first, &last};
    kxl_Script_execute_function_ext(self, other, ignored, 2, args);
}

// The global editor font, when there is one.
void SetEditorFont(CInstance* self, CInstance* other) {
    RValue font = Rh_GetGlobal(g_var_font);
    if (font.Kind() == VALUE_UNDEFINED || font.Kind() == VALUE_UNSET) return;
    Rh_Call(self, other, g_fn_draw_set_font, {font});
}

double RoomWidth(CInstance* self) { return Rh_Number(Rh_GetBuiltin(self, g_var_room_width)); }
double RoomHeight(CInstance* self) { return Rh_Number(Rh_GetBuiltin(self, g_var_room_height)); }

// The stamp layer covers the room, so it starts fully transparent: only the
// prints made on it show. A new surface holds whatever its memory held.
void NewStampLayer(CInstance* self, CInstance* other) {
    const RValue layer = Rh_Call(self, other, g_fn_surface_create, {RValue(RoomWidth(self)), RValue(RoomHeight(self))});
    Rh_Set(self, g_var_timbri, layer);
    if (!Rh_True(Rh_Call(self, other, g_fn_surface_exists, {layer}))) return;
    Rh_Call(self, other, g_fn_surface_set_target, {layer});
    Rh_Call(self, other, g_fn_draw_clear_alpha, {RValue(0), RValue(0)});
    Rh_Call(self, other, g_fn_surface_reset_target);
}

// Lines every step pixels with their coordinates beside them, over a filled
// background; the labels in labelColour.
void PaintGrid(CInstance* self, CInstance* other, double step, double labelColour) {
    const double w = RoomWidth(self), h = RoomHeight(self);
    RValue surf = Rh_Call(self, other, g_fn_surface_create, {RValue(w), RValue(h)});
    Rh_Set(self, g_var_surf, surf);
    Rh_Call(self, other, g_fn_surface_set_target, {surf});
    const RValue background = Rh_Get(self, g_var_sfondo_griglia);
    Rh_Call(self, other, g_fn_draw_rectangle_colour,
            {RValue(0.0), RValue(0.0), RValue(w), RValue(h), background, background, background, background,
             RValue(false)});
    Rh_Call(self, other, g_fn_draw_set_colour, {RValue(labelColour)});
    const RValue lines = Rh_Get(self, g_var_colore_griglia);
    // The running value stays in lh and lw: the drawing commands read them.
    for (Rh_Set(self, g_var_lh, RValue(0.0)); Rh_Real(self, g_var_lh) <= w;
         Rh_Set(self, g_var_lh, RValue(Rh_Real(self, g_var_lh) + step))) {
        const double x = Rh_Real(self, g_var_lh);
        Rh_Call(self, other, g_fn_draw_line_colour, {RValue(x), RValue(0.0), RValue(x), RValue(h), lines, lines});
        SetEditorFont(self, other);
        Rh_Call(self, other, g_fn_draw_text_transformed,
                {RValue(x + 1), RValue(1.0), Rh_Text(Rh_String(RValue(x))), RValue(0.65), RValue(0.65), RValue(0.0)});
    }
    for (Rh_Set(self, g_var_lw, RValue(0.0)); Rh_Real(self, g_var_lw) <= h;
         Rh_Set(self, g_var_lw, RValue(Rh_Real(self, g_var_lw) + step))) {
        const double y = Rh_Real(self, g_var_lw);
        Rh_Call(self, other, g_fn_draw_line_colour, {RValue(0.0), RValue(y), RValue(w), RValue(y), lines, lines});
        SetEditorFont(self, other);
        Rh_Call(self, other, g_fn_draw_text_transformed,
                {RValue(1.0), RValue(y + 1), Rh_Text(Rh_String(RValue(y))), RValue(0.65), RValue(0.65), RValue(0.0)});
    }
    Rh_Call(self, other, g_fn_draw_set_colour, {RValue(0.0)});
    Rh_Call(self, other, g_fn_surface_reset_target);
}

// Every instance of the guided tour whose step passes the test moves on.
template <class Test>
void AdvanceTour(CInstance* self, CInstance* other, Test test) {
    const int count = int(Rh_Call(self, other, g_fn_instance_number, {RValue(double(kObjectTutorialCtrl))}));
    for (int n = 0; n < count; ++n) {
        RValue tour = Rh_Call(self, other, g_fn_instance_find, {RValue(double(kObjectTutorialCtrl)), RValue(n)});
        CInstance* instance = Rh_InstanceOf(tour);
        if (!instance) continue;
        const double step = Rh_Real(instance, g_var_step);
        if (test(step)) Rh_Set(instance, g_var_step, RValue(step + 1));
    }
}

bool IsTimerName(const char* name) {
    static const char* const kTimers[] = {"timer_1", "timer_2", "timer_3", "timer_4",
                                          "timer_5", "timer_6", "timer_7", "timer_8"};
    // Every element's name is an entry of the table this walks each step.
    if (name[0] != 't') return false;
    for (const char* timer : kTimers)
        if (std::strcmp(name, timer) == 0) return true;
    return false;
}

// The window and the room take sides of 1 to 8192 pixels: a fraction below
// one is one pixel, and a side past the greatest is held there and said once,
// rather than ending the run with the surface's refusal. The program reads the
// side the window has.
constexpr double kLargestWindowSide = 8192;

double WindowSide(CInstance* self, const NameIdRecord& variable, double side, const char* adjective) {
    if (side < 1) return 1;
    if (side <= kLargestWindowSide) return side;
    Stmt_TellOnce(self, std::string("ATTENZIONE: la finestra può essere ") + adjective + " al massimo 8192 pixel: sarà " +
                            adjective + " 8192.");
    Rh_Set(self, variable, RValue(kLargestWindowSide));
    return kLargestWindowSide;
}

}  // namespace

double Rh_StringIsReal(CInstance* self, CInstance* other, const RValue& text) {
    RValue argument = text, result;
    RValue* args[1] = {&argument};
    kxl_Script_string_is_real(self, other, result, 1, args);
    return Rh_Number(result);
}

void Rh_AdvanceTourWhere(CInstance* self, CInstance* other, bool onlyStepsTwoAndEight) {
    if (onlyStepsTwoAndEight)
        AdvanceTour(self, other, [](double step) { return Rh_Equals(RValue(step), 2) || Rh_Equals(RValue(step), 8); });
    else
        AdvanceTour(self, other, [](double) { return true; });
}

APP_EVENT(kxl_Object_main_code_ctrl_Create_0) {
    ArrayOwnerScope owner;
    RValue ignored;
    Interface_ForgetDialogs();
    // Every run tells its own faults, each once.
    Stmt_RunStarts();
    for (int t = 0; t < 100; ++t) Rh_Set(self, g_var_tok_ogg, Rh_Call(self, other, g_fn_array_create, {RValue(2), Rh_Text("")}), t);
    Rh_Set(self, g_var_entered_vari, Rh_Text(""));
    Rh_Set(self, g_var_larghezza_finestra, RValue(1000));
    Rh_Set(self, g_var_altezza_finestra, RValue(700));
    Rh_SetBuiltin(self, g_var_room_width, RValue(1000));
    Rh_SetBuiltin(self, g_var_room_height, RValue(700));
    Rh_Set(self, g_var_griglia_visibile, RValue(1));
    Rh_Set(self, g_var_sfondo_griglia, RValue(16777215));
    Rh_Set(self, g_var_colore_griglia, RValue(12632256));
    Rh_Set(self, g_var_dimensione_griglia, RValue(25));
    Rh_Set(self, g_var_fullscreen, RValue(0));
    Rh_BackgroundSetColour(self, other, 32896);
    Rh_Set(self, g_var_ultimo_click_sinistro, Rh_Text(""));
    Rh_Set(self, g_var_ultimo_click_destro, Rh_Text(""));
    Rh_Set(self, g_var_ultimo_click_centrale, Rh_Text(""));
    Rh_Set(self, g_var_ripetizione, RValue(1));
    Rh_Set(self, g_var_restart, RValue(0));
    Rh_Set(self, g_var_restart_time, RValue(0));
    kxl_Script_chr_to_ord(self, other, ignored, 0, nullptr);
    Rh_Call(self, other, g_fn_draw_set_circle_precision, {RValue(64)});
    Rh_Set(self, g_var_arduino_message, Rh_Text("Nessun messaggio ricevuto!"));
    Rh_Set(self, g_var_subimage_index, RValue(0));
    Rh_Set(self, g_var_snd_i, RValue(0));
    Rh_Set(self, g_var_mel_index, RValue(0));
    // The system is persistent and the run's end destroys it only after a
    // particle command was used: a run that used none leaves it behind, so a
    // new run first takes that one away rather than piling up a system per run.
    const RValue previous = Rh_GetGlobal(g_var_pt_system);
    if (previous.Kind() != VALUE_UNDEFINED && previous.Kind() != VALUE_STRING &&
        Rh_True(Rh_Call(self, other, g_fn_part_system_exists, {previous})))
        Rh_Call(self, other, g_fn_part_system_destroy, {previous});
    // The run's particle system stands on the run room's particle layer; a
    // run room without one (a test's plain room) puts it at depth 0 rather
    // than stopping the run on the missing layer.
    RValue particleLayer = Rh_Call(self, other, g_fn_layer_get_id, {Rh_Text("part_layer")});
    Rh_SetGlobal(g_var_pt_system, Rh_Number(particleLayer) >= 0
                                      ? Rh_Call(self, other, g_fn_part_system_create_layer, {particleLayer, RValue(true)})
                                      : Rh_Call(self, other, g_fn_part_system_create));
    // A new run's program: the records of the last run's instances go.
    Stmt_ForgetPrograms();
    Table_ForgetReads();
    kxl_Script_tokenization(self, other, ignored, 0, nullptr);
    {
        RValue first(0);
        RValue* args[1] = {&first};
        kxl_Script_var_inizialization(self, other, ignored, 1, args);
    }
    {
        RValue first(0), last = Rh_Get(self, g_var_totale_tok);
        RValue* args[2] = {&first, &last};
        kxl_Script_mem_function(self, other, ignored, 2, args);
    }
    // Every line of the program and of its elements' codes is known before
    // the first frame: what is none of the language's statements is told now.
    Stmt_CheckBeforeRun(self);
    Rh_SetBuiltin(self, g_var_alarm, RValue(1), 0);
    Rh_Set(self, g_var_time, RValue(0));
    Rh_Set(self, g_var_debug, RValue(0));
    // The first painting steps by 25 whatever the grid size says, and its
    // labels are grey; a rebuild uses the size and the line colour.
    PaintGrid(self, other, 25, 8421504);
    Rh_Set(self, g_var_spr, RValue(-4));
    Rh_Script(self, other, kxl_Script_window_command_hook, {RValue(double(kWindowCommandClose))});
    Rh_Set(self, g_var_tot_mem_ris, RValue(0));
    for (int i = 0; i < 100; ++i) {
        Rh_Set(self, g_var_rs, RValue(i));
        Rh_Set(self, g_var_mem_ris, Rh_Text(""), i);
    }
    Rh_Set(self, g_var_rs, RValue(100));
    for (const NameIdRecord* global :
         {&g_var_collisione, &g_var_collision_sensor, &g_var_righelli, &g_var_goniometro, &g_var_goniometro_x,
          &g_var_goniometro_y})
        Rh_SetGlobal(*global, RValue(0));
    Rh_Set(self, g_var_alert_time, RValue(0));
    Rh_Set(self, g_var_righelli_bloccati, RValue(0));
    Rh_Set(self, g_var_appunti, RValue(0));
    // A game data without the list object runs without a list.
    if (Rh_True(Rh_Call(self, other, g_fn_object_exists, {RValue(double(kObjectWebsafeCtrl))}))) {
        RValue x = Rh_GetBuiltin(self, g_var_x), y = Rh_GetBuiltin(self, g_var_y), object(kObjectWebsafeCtrl);
        RValue* args[3] = {&x, &y, &object};
        kxl_Script_instance_create(self, other, ignored, 3, args);
    }
    NewStampLayer(self, other);
    Rh_Call(self, other, g_fn_audio_listener_position, {RValue(RoomWidth(self) / 2), RValue(RoomHeight(self) / 2), RValue(0)});
    Rh_Call(self, other, g_fn_audio_listener_orientation,
            {RValue(0), RValue(1000), RValue(0), RValue(0), RValue(0), RValue(1)});
}

APP_EVENT(kxl_Room_main_room_Create) {
    ArrayOwnerScope owner;
    // The editor draws straight into the window; a run sizes, dims and
    // reads the application surface, so it draws through it again.
    Rh_Call(self, other, g_fn_application_surface_enable, {RValue(true)});
    if (!Rh_Equals(Rh_GetGlobal(g_var_epilessia), 1)) return;
    // The room's code runs with a struct as self, which has no place of its
    // own: its x and y read as 0.
    Rh_Call(self, other, g_fn_instance_create_layer,
            {RValue(Rh_Number(Rh_GetBuiltin(self, g_var_x))), RValue(Rh_Number(Rh_GetBuiltin(self, g_var_y))),
             Rh_Text("Compatibility_Instances_Depth_0"),
             RValue(double(kObjectTestAntiEpilessia))});
}

APP_EVENT(kxl_Object_main_code_ctrl_Alarm_0) {
    ArrayOwnerScope owner;
    ExecuteSection(self, other, Rh_Get(self, g_var_INIZIA), Rh_Get(self, g_var_DISEGNA));
    // The controller's own per-token arrays; the particle commands keep theirs
    // in the globals of the same names, which the room end releases.
    const int total = int(Rh_Real(self, g_var_totale_tok));
    for (int i = 0; i < total; ++i) {
        Rh_Set(self, g_var_ips, RValue(i));
        Rh_Set(self, g_var_part, RValue(-4), i);
        Rh_Set(self, g_var_gen, RValue(-4), i);
    }
}

APP_EVENT(kxl_Object_main_code_ctrl_Draw_0) {
    ArrayOwnerScope owner;
    SetEditorFont(self, other);
    RValue surf = Rh_Get(self, g_var_surf);
    if (Rh_Equals(Rh_Get(self, g_var_griglia_visibile), 1) && Rh_True(Rh_Call(self, other, g_fn_surface_exists, {surf})))
        Rh_Call(self, other, g_fn_draw_surface, {surf, RValue(0), RValue(0)});
    Rh_Set(self, g_var_time, RValue(Rh_Real(self, g_var_time) + 1));
    if (Rh_Real(self, g_var_time) > 1) ExecuteSection(self, other, Rh_Get(self, g_var_DISEGNA), Rh_Get(self, g_var_totale_tok));

    // A size that is no positive number (a value the program has not given
    // yet) leaves the room and the window as they are: nothing can be drawn
    // in a room without width or height.
    double width = Rh_Real(self, g_var_larghezza_finestra), height = Rh_Real(self, g_var_altezza_finestra);
    if (!(width > 0 && height > 0)) return;
    width = WindowSide(self, g_var_larghezza_finestra, width, "larga");
    height = WindowSide(self, g_var_altezza_finestra, height, "alta");
    const RValue w(width), h(height);
    Rh_SetBuiltin(self, g_var_room_width, w);
    Rh_SetBuiltin(self, g_var_room_height, h);
    Rh_Call(self, other, g_fn_draw_line_colour,
            {RValue(RoomWidth(self)), RValue(0), RValue(RoomWidth(self)), RValue(RoomHeight(self)), RValue(255),
             RValue(255)});
    RValue camera = Rh_GetBuiltin(self, g_var_view_camera, 0);
    if (Rh_Number(camera) >= 0) Rh_Call(self, other, g_fn_camera_set_view_size, {camera, w, h});
    Rh_SetBuiltin(self, g_var_view_wport, w, 0);
    Rh_SetBuiltin(self, g_var_view_hport, h, 0);
    Rh_Call(self, other, g_fn_surface_resize, {Rh_GetBuiltin(self, g_var_application_surface), w, h});
    if (Rh_Equals(Rh_Get(self, g_var_fullscreen), 0))
        Rh_Call(self, other, g_fn_window_set_size, {w, h});
    else
        Rh_Call(self, other, g_fn_window_set_fullscreen, {RValue(true)});
}

APP_EVENT(kxl_Object_main_code_ctrl_Draw_72) {
    ArrayOwnerScope owner;
    if (!Rh_Equals(Rh_Get(self, g_var_griglia_visibile), 1)) return;
    if (Rh_True(Rh_Call(self, other, g_fn_surface_exists, {Rh_Get(self, g_var_surf)}))) return;
    PaintGrid(self, other, Rh_Real(self, g_var_dimensione_griglia), Rh_Real(self, g_var_colore_griglia));
}

APP_EVENT(kxl_Object_main_code_ctrl_Step_0) {
    ArrayOwnerScope owner;
    // Undoes the persistence a pause set, so a run survives a pause but not a
    // return to the editor.
    Rh_SetBuiltin(self, g_var_room_persistent, RValue(false));
    if (Rh_True(Rh_Script(self, other, kxl_Script_window_command_check, {RValue(double(kWindowCommandClose))}))) {
        Rh_Call(self, other, g_fn_audio_stop_all);
        Rh_Call(self, other, g_fn_room_goto, {RValue(double(kRoomEditor))});
        Rh_AdvanceTourWhere(self, other, true);
    }
    if (!Rh_True(Rh_Call(self, other, g_fn_surface_exists, {Rh_Get(self, g_var_timbri)}))) NewStampLayer(self, other);

    // Every element's name is an entry of the table, so the names are read
    // in place, and the walk's counter is written where something could see
    // it: before a timer's entry or a name that cannot be read in place is
    // taken, and where the walk leaves it.
    const int size = int(Rh_Real(self, g_var_vari_size));
    const RValue* names = Rh_Own(self, g_var_vari);
    for (int vu = 0; vu < size; ++vu) {
        const RValue* held = names && names->Kind() == VALUE_ARRAY && names->pArray && vu < Array_Length(names->pArray)
                                 ? Array_ElementAt(names->pArray, vu)
                                 : nullptr;
        if (held && (held->Kind() != VALUE_STRING || !IsTimerName(held->CStrOrEmpty()))) {
            if (vu == size - 1) Rh_Set(self, g_var_vu, RValue(vu));
            continue;
        }
        Rh_Set(self, g_var_vu, RValue(vu));
        RValue name = Rh_Get(self, g_var_vari, vu);
        if (name.Kind() == VALUE_STRING && IsTimerName(name.CStrOrEmpty())) {
            double value = Rh_StringIsReal(self, other, Rh_Get(self, g_var_val, vu));
            if (value > 0) Rh_Set(self, g_var_val, Rh_Text(Rh_String(RValue(value - 1.0 / 30))), vu);
            if (Rh_StringIsReal(self, other, Rh_Get(self, g_var_val, vu)) < 0) Rh_Set(self, g_var_val, Rh_Text("0"), vu);
            value = Rh_StringIsReal(self, other, Rh_Get(self, g_var_val, vu));
            // Two decimals fall from .00 to .98 in one step: the unit is whole again.
            if (Rh_Equals(RValue(value - std::trunc(value)), 0.98)) {
                RValue stored = Rh_Get(self, g_var_val, vu);
                Rh_Set(self, g_var_val, RValue(std::round(Rh_StringIsReal(self, other, stored))), vu);
            }
        }
        names = Rh_Own(self, g_var_vari);
    }

    Rh_Call(self, other, g_fn_ini_open, {Rh_Text("setting.ini")});
    Rh_Call(self, other, g_fn_ini_write_real,
            {Rh_Text("Orvena"), Rh_Text("aperto_in_questo_momento"), Rh_Call(self, other, g_fn_date_current_datetime)});
    Rh_Call(self, other, g_fn_ini_write_real, {Rh_Text("Orvena"), Rh_Text("Crash"), RValue(1)});
    Rh_Call(self, other, g_fn_ini_close);
}

APP_EVENT(kxl_Object_main_code_ctrl_Draw_75) {
    ArrayOwnerScope owner;
    if (!Rh_Equals(Rh_GetGlobal(g_var_attenua_colori), 1)) return;
    RValue bcc = Rh_Call(self, other, g_fn_make_colour_hsv, {RValue(35), RValue(200), RValue(200)});
    Rh_Set(self, g_var_bcc, bcc);
    RValue surface = Rh_GetBuiltin(self, g_var_application_surface);
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(0.25)});
    Rh_Call(self, other, g_fn_draw_rectangle_colour,
            {RValue(0), RValue(0), Rh_Call(self, other, g_fn_surface_get_width, {surface}),
             Rh_Call(self, other, g_fn_surface_get_height, {surface}), bcc, bcc, bcc, bcc, RValue(false)});
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(1)});
}

// A dialog's answer reaches the value command of the program that asked it.
APP_EVENT(kxl_Object_main_code_ctrl_Other_63) {
    ArrayOwnerScope owner;
    const RValue map = Rh_GetBuiltin(self, g_var_async_load);
    const RValue id = Rh_Call(self, other, g_fn_ds_map_find_value, {map, Rh_Text("id")});
    const RValue status = Rh_Call(self, other, g_fn_ds_map_find_value, {map, Rh_Text("status")});
    const RValue typed = Rh_Call(self, other, g_fn_ds_map_find_value, {map, Rh_Text("result")});
    Interface_DialogAnswered(int32_t(Rh_Number(id)), Rh_Number(status) != 0,
                             typed.Kind() == VALUE_STRING ? Rh_String(typed) : std::string());
}

APP_EVENT(kxl_Object_main_code_ctrl_Other_60) {
    ArrayOwnerScope owner;
    RValue sprite = Rh_Call(self, other, g_fn_ds_map_find_value, {Rh_GetBuiltin(self, g_var_async_load), Rh_Text("id")});
    Rh_Call(self, other, g_fn_sprite_collision_mask,
            {sprite, RValue(false), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0)});
}
