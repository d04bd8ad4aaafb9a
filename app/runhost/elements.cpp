// An element of a user object (`esemplare`): a drawable instance, a record of
// its properties as the language's texts, and a small program of its own.
// Create gives it its defaults, alarm 4 builds its token stream (the twenty
// property statements of its start section, then the code block written for
// its name or its object), alarm 7 runs the start section, every draw paints
// it, counts its timers and, from its second draw on, runs the loop section
// once; destroy takes its name out of the program's variables.
//
// A code block is tokenised once per run, by the first element that uses
// it; every later element copies the controller's cached tokens.
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/runhost/element_texts.h"
#include "app/runhost/runhost.h"
#include "app/interpreter/element_properties.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/program_table.h"
#include "app/interpreter/run_resources.h"
#include "app/interpreter/statement_records.h"
#include "app/base/runhost_glue.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr int kSpriteElement = game_sprite::spr_esemplare;
constexpr int kSpriteMissing = game_sprite::spr_immagine_mancante;
// The token of the loop section in every element's stream.
constexpr int kLoopToken = 61;

CInstance* Controller(CInstance* self, CInstance* other) {
    return Rh_InstanceOf(Rh_Call(self, other, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
}

bool IsText(const RValue& value, std::string_view text) {
    return value.Kind() == VALUE_STRING && std::string_view(value.CStrOrEmpty()) == text;
}

void RunScript(RValue& (*script)(CInstance*, CInstance*, RValue&, int, RValue**), CInstance* self, CInstance* other,
               std::initializer_list<RValue> values) {
    RValue slots[3];
    RValue* args[3];
    int argc = 0;
    for (const RValue& value : values) {
        slots[argc] = value;
        args[argc] = &slots[argc];
        ++argc;
    }
    RValue ignored;
    script(self, other, ignored, argc, args);
}

int Length(CInstance* self, const NameIdRecord& variable) {
    RValue array = Rh_Get(self, variable);
    return array.Kind() == VALUE_ARRAY ? Array_Length(array.pArray) : 0;
}

RValue Quoted(const RValue& text) { return Rh_Text("\"" + Rh_String(text) + "\""); }

// The locals named by a label take the element's current values.
void RefreshLocals(CInstance* self) {
    const int names = Length(self, g_var_vari);
    for (int v = 0; v < names; ++v) {
        Rh_Set(self, g_var_v, RValue(v));
        const std::string name = Rh_String(Rh_Get(self, g_var_vari, v));
        for (const ElementProperty& property : kElementProperties) {
            if (property.refresh == PropertyRefresh::Never || name != property.label) continue;
            Rh_Set(self, g_var_val,
                   Rh_Text(Rh_String(property.Steps() ? ElementTexts_TimerSeconds(self, property.Followed())
                                                      : Rh_GetBuiltin(self, property.Followed()))),
                   v);
        }
    }
}

// What the start section's property statements would change on the way:
// their texts are the values of the moment, rounded to two decimals, and an
// assignment to a timer or the lifetime takes seconds. The start section
// only gives the locals their values; the element stays as it was.
struct Snapshot {
    static constexpr auto kBuiltins = ElementProperties_Where<[](const ElementProperty& p) { return p.StandsForState(); }>();
    static constexpr auto kTexts = ElementProperties_Where<[](const ElementProperty& p) { return p.Steps(); }>();
    RValue builtins[std::size(kBuiltins)];
    RValue texts[std::size(kTexts)];

    explicit Snapshot(CInstance* self) {
        for (size_t k = 0; k < std::size(kBuiltins); ++k) builtins[k] = Rh_GetBuiltin(self, *kBuiltins[k]->builtin);
        for (size_t k = 0; k < std::size(kTexts); ++k) texts[k] = Rh_Get(self, *kTexts[k]->field);
    }
    void Restore(CInstance* self) const {
        for (size_t k = 0; k < std::size(kBuiltins); ++k)
            if (!Rh_Equals(Rh_GetBuiltin(self, *kBuiltins[k]->builtin), Rh_Number(builtins[k])))
                Rh_SetBuiltin(self, *kBuiltins[k]->builtin, builtins[k]);
        for (size_t k = 0; k < std::size(kTexts); ++k) Rh_Set(self, *kTexts[k]->field, texts[k]);
    }
};

// Shows the creation or destruction effect the program asked for.
void Effect(CInstance* self, CInstance* other, const NameIdRecord& on, const NameIdRecord& layer,
            const NameIdRecord& kind, const NameIdRecord& size, const NameIdRecord& colour) {
    if (!Rh_Equals(Rh_Get(self, on), 1)) return;
    const std::string where = Rh_String(Rh_Get(self, layer));
    const NameIdRecord* builtin = where == "\"sopra\"" ? &g_fn_effect_create_above : where == "\"sotto\"" ? &g_fn_effect_create_below : nullptr;
    if (!builtin) return;
    RValue evaluated, text = Rh_Get(self, colour);
    RValue* args[1] = {&text};
    kxl_Script_calculate_string(self, other, evaluated, 1, args);
    Rh_Call(self, other, *builtin,
            {RValue(Rh_StringIsReal(self, other, Rh_Get(self, kind))), Rh_GetBuiltin(self, g_var_x),
             Rh_GetBuiltin(self, g_var_y), RValue(Rh_StringIsReal(self, other, Rh_Get(self, size))),
             RValue(Rh_StringIsReal(self, other, evaluated))});
}

// Entry `index` of the controller's array leaves it; the later ones move up.
void RemoveEntry(CInstance* self, CInstance* other, CInstance* controller, const NameIdRecord& table, int index) {
    const RValue old = Rh_Get(controller, table);
    if (old.Kind() != VALUE_ARRAY || index >= Array_Length(old.pArray)) return;
    const int length = Array_Length(old.pArray);
    Rh_Set(controller, table, Rh_Call(self, other, g_fn_array_create, {RValue(0)}));
    for (int k = 0, to = 0; k < length; ++k)
        if (k != index) Rh_Set(controller, table, *Array_ElementAt(old.pArray, k), to++);
}

void FreeGridSurface(CInstance* self, CInstance* other) {
    const RValue held = Rh_Get(self, g_var_surf);
    if (held.Kind() == VALUE_UNDEFINED) return;
    if (Rh_True(Rh_Call(self, other, g_fn_surface_exists, {held}))) Rh_Call(self, other, g_fn_surface_free, {held});
}

void CopyRunSettings(CInstance* self, CInstance* controller) {
    if (!controller) return;
    for (const NameIdRecord* setting : {&g_var_larghezza_finestra, &g_var_altezza_finestra, &g_var_griglia_visibile,
                                        &g_var_sfondo_griglia, &g_var_colore_griglia, &g_var_dimensione_griglia,
                                        &g_var_fullscreen})
        Rh_Set(self, *setting, Rh_Get(controller, *setting));
}

}  // namespace

APP_EVENT(kxl_Object_esemplare_Create_0) {
    ArrayOwnerScope owner;
    const RValue notClicked = Rh_Text("non è cliccato"), zeroText = Rh_Text("0");
    Rh_Set(self, g_var_nome, Rh_Text(""));
    Rh_Set(self, g_var_classe, Rh_Text(""));
    Rh_Set(self, g_var_stato, notClicked);
    Rh_Set(self, g_var_stato_d, notClicked);
    Rh_Set(self, g_var_stato_c, notClicked);
    Rh_Set(self, g_var_enter, zeroText);
    Rh_Set(self, g_var_intersect, zeroText);
    Rh_Set(self, g_var_outside, zeroText);
    for (const NameIdRecord* flag : {&g_var_end_of_path, &g_var_disegna_percorso, &g_var_outside_room_destroy})
        Rh_Set(self, *flag, RValue(0));
    Rh_Set(self, g_var_vel_animazione, RValue(1));
    Rh_Set(self, g_var_fotogramma, RValue(0));
    Rh_Set(self, g_var_trascinabile, RValue(0));
    Rh_SetBuiltin(self, g_var_image_blend, RValue(12632256));
    Rh_SetBuiltin(self, g_var_image_alpha, RValue(1));
    for (const NameIdRecord* builtin : {&g_var_image_angle, &g_var_direction, &g_var_speed})
        Rh_SetBuiltin(self, *builtin, RValue(0));
    Rh_SetBuiltin(self, g_var_image_xscale, RValue(1));
    Rh_SetBuiltin(self, g_var_image_yscale, RValue(1));
    Rh_SetBuiltin(self, g_var_depth, RValue(0));
    Rh_SetBuiltin(self, g_var_sprite_index, RValue(double(kSpriteElement)));
    Rh_SetBuiltin(self, g_var_image_speed, RValue(1));
    Rh_SetBuiltin(self, g_var_image_index, RValue(0));
    const RValue unset = Rh_Text("*");
    for (const NameIdRecord* text :
         {&g_var_xx, &g_var_yy, &g_var_nome, &g_var_classe, &g_var_blend, &g_var_alpha, &g_var_angle, &g_var_dir,
          &g_var_sp, &g_var_xscale, &g_var_yscale, &g_var_z, &g_var_spr_index, &g_var_img_speed, &g_var_img_index,
          &g_var_timer_1, &g_var_timer_2, &g_var_timer_3, &g_var_timer_4, &g_var_durata})
        Rh_Set(self, *text, unset);
    Rh_Set(self, g_var_ogg, Rh_Text(""));
    Rh_Set(self, g_var_vari, Rh_Text(""), 0);
    Rh_Set(self, g_var_val, Rh_Text(""), 0);
    Rh_Set(self, g_var_vari_size, RValue(0));
    Rh_Set(self, g_var_v, RValue(0));
    Rh_Set(self, g_var_code_index, RValue(-4));
    Rh_SetBuiltin(self, g_var_alarm, RValue(1), 4);
    for (const NameIdRecord* count : {&g_var_ctime, &g_var_ctime_d, &g_var_ctime_c}) Rh_Set(self, *count, RValue(0));
    for (const NameIdRecord* number : {&g_var_eff_create, &g_var_eff_create_type, &g_var_eff_create_size,
                                       &g_var_eff_create_color, &g_var_eff_destroy, &g_var_eff_destroy_type,
                                       &g_var_eff_destroy_size, &g_var_eff_destroy_color})
        Rh_Set(self, *number, RValue(0));
    Rh_Set(self, g_var_eff_create_z, Rh_Text(""));
    Rh_Set(self, g_var_eff_destroy_z, Rh_Text(""));
    RValue ignored;
    kxl_Script_chr_to_ord(self, other, ignored, 0, nullptr);
    // No surface is made here: stamps go to the run controller's layer, and
    // a grid drawn by the element's code makes the one it paints when it
    // first needs it. A room-sized surface per element would make creating
    // and removing many elements cost texture table walks and memory.
    Rh_Set(self, g_var_time, RValue(0));
    CopyRunSettings(self, Controller(self, other));
    Rh_Set(self, g_var_ripetizione, RValue(1));
    Rh_Set(self, g_var_restart, RValue(0));
    Rh_Set(self, g_var_restart_time, RValue(0));
    Rh_Set(self, g_var_alert_time, RValue(0));
}

APP_EVENT(kxl_Object_esemplare_Alarm_4) {
    ArrayOwnerScope owner;
    CInstance* controller = Controller(self, other);
    Rh_Set(self, g_var_code_index, Rh_Text("no code"));
    const std::string name = Rh_String(Rh_Get(self, g_var_nome)), object = Rh_String(Rh_Get(self, g_var_ogg));
    if (controller) {
        // The last block written for the element's name or its object wins.
        const int blocks = int(Rh_Real(controller, g_var_tot_ogg));
        for (int f = 1; f < blocks; ++f) {
            Rh_Set(self, g_var_f, RValue(f));
            const RValue block = Rh_Get(controller, g_var_ogg, f);
            if (block.Kind() != VALUE_STRING) continue;
            const std::string blockName = Rh_String(block);
            if (blockName == name + " " || blockName == object + " ") Rh_Set(self, g_var_code_index, RValue(f));
        }
    }
    CopyRunSettings(self, controller);
    Rh_Set(self, g_var_ripetizione, RValue(1));
    Rh_Set(self, g_var_restart, RValue(0));
    Rh_Set(self, g_var_restart_time, RValue(0));
    Rh_Set(self, g_var_arduino_message, Rh_Text("Nessun messaggio ricevuto!"));
    for (const NameIdRecord* zero : {&g_var_subimage_index, &g_var_snd_i, &g_var_mel_index, &g_var_totale_tok,
                                     &g_var_tot_funzioni_esterne})
        Rh_Set(self, *zero, RValue(0));
    if (IsText(Rh_Get(self, g_var_classe), "*")) Rh_Set(self, g_var_classe, Rh_Text("not_set"));
    if (IsText(Rh_Get(self, g_var_nome), "*")) Rh_Set(self, g_var_nome, Rh_Text("not_set"));

    // The start section: one statement per property, holding its value now.
    const auto builtinText = [&](const NameIdRecord& builtin) { return Rh_Text(Rh_String(Rh_GetBuiltin(self, builtin))); };
    const auto textOf = [&](const NameIdRecord& variable) { return Rh_Text(Rh_String(Rh_Get(self, variable))); };
    // The name and class go in as quoted texts: evaluated as they stand
    // they would read a program variable (the name's own, holding the id)
    // or end the run on a name that is no expression. The picture goes in
    // as its number, which the language reads and writes.
    const auto statement = [&](const ElementProperty& property) {
        switch (property.kind) {
        case PropertyKind::Text: return Quoted(Rh_Get(self, *property.field));
        case PropertyKind::Picture: return Rh_Text(Rh_String(RValue(Rh_Number(Rh_GetBuiltin(self, *property.builtin)))));
        case PropertyKind::Number: return builtinText(*property.builtin);
        case PropertyKind::Steps: break;
        }
        return textOf(*property.field);
    };
    int i = 0;
    Rh_Set(self, g_var_tok, Rh_Text("INIZIA"), i++);
    for (const ElementProperty& property : kElementProperties) {
        Rh_Set(self, g_var_tok, Rh_Text(std::string(property.label)), i++);
        Rh_Set(self, g_var_tok, Rh_Text("="), i++);
        Rh_Set(self, g_var_tok, statement(property), i++);
    }
    Rh_Set(self, g_var_tok, Rh_Text("CICLO_CONTINUO"), i++);
    Rh_Set(self, g_var_tok, Rh_Text("filler_string"), i);
    Rh_Set(self, g_var_i, RValue(i));
    Rh_Set(self, g_var_INIZIA, RValue(0));
    Rh_Set(self, g_var_DISEGNA, RValue(i - 1));

    const RValue codeIndex = Rh_Get(self, g_var_code_index);
    const bool hasCode = !IsText(codeIndex, "no code");
    if (hasCode && controller) {
        const int row = int(Rh_Number(codeIndex));
        RValue cache = Rh_Get(controller, g_var_tok_ogg, row);
        const RValue* first =
            cache.Kind() == VALUE_ARRAY && Array_Length(cache.pArray) > 1 ? Array_ElementAt(cache.pArray, 1) : nullptr;
        if (first && !IsText(*first, "")) {
            const int cached = Array_Length(cache.pArray);
            for (int tkn = 0; tkn < cached; ++tkn) Rh_Set(self, g_var_tok, *Array_ElementAt(cache.pArray, tkn), i + tkn);
            Rh_Set(self, g_var_tkn, RValue(cached));
            const int total = Length(self, g_var_tok) - 1;
            Rh_Set(self, g_var_totale_tok, RValue(total));
            // The slots start empty: the pictures they named are freed, not left behind.
            RunResources_FreeAllOf(self, RunResource::Surface);
            for (int t = 1; t < total; ++t) {
                Rh_Set(self, g_var_mem_argn, RValue(0), t);
                Rh_Set(self, g_var_pixel_art, Rh_Text(""), t);
                Rh_Set(self, g_var_pixel_surf, RValue(-4), t);
            }
        } else {
            Rh_Set(self, g_var_message, Rh_Get(controller, g_var_contenuto_ogg, row));
            RunScript(kxl_Script_tokenization_obj, self, other, {RValue(row)});
        }
    } else {
        Rh_Set(self, g_var_totale_tok, RValue(i));
    }

    std::string entered;
    const int names = Length(self, g_var_vari);
    for (int v = 0; v < names; ++v) entered += "|" + Rh_String(Rh_Get(self, g_var_vari, v)) + "|";
    Rh_Set(self, g_var_entered_vari, Rh_Text(entered));
    RunScript(kxl_Script_var_inizialization, self, other, {RValue(names)});
    if (hasCode) RunScript(kxl_Script_mem_function, self, other, {RValue(0), Rh_Get(self, g_var_totale_tok)});
    Rh_SetBuiltin(self, g_var_alarm, RValue(1), 6);
    Rh_Set(self, g_var_spr, RValue(-4));
    Rh_Script(self, other, kxl_Script_ex_patch_window_close_capture, {RValue(true)});
    Rh_Set(self, g_var_tot_mem_ris, RValue(0));
    for (int r = 0; r < 100; ++r) Rh_Set(self, g_var_mem_ris, Rh_Text(""), r);
    Rh_Set(self, g_var_alert_time, RValue(0));
    const int total = int(Rh_Real(self, g_var_totale_tok));
    for (int ips = 0; ips < total; ++ips) {
        Rh_Set(self, g_var_part, RValue(-4), ips);
        Rh_Set(self, g_var_gen, RValue(-4), ips);
    }
    Rh_SetBuiltin(self, g_var_alarm, RValue(1), 7);
    Effect(self, other, g_var_eff_create, g_var_eff_create_z, g_var_eff_create_type, g_var_eff_create_size,
           g_var_eff_create_color);

    // The element's name becomes a program variable holding its id.
    if (controller) {
        const RValue nameValue = Rh_Get(self, g_var_nome);
        const RValue id = Rh_Text(Rh_String(Rh_GetBuiltin(self, g_var_id)));
        const int size = int(Rh_Real(controller, g_var_vari_size));
        const int vux = Stmt_FindVariable(controller, Rh_String(nameValue), 1, size);
        if (vux >= 0) {
            Rh_Set(controller, g_var_val, id, vux);
        } else {
            Rh_Set(controller, g_var_vari, nameValue, size);
            Rh_Set(controller, g_var_val, id, size);
            Rh_Set(controller, g_var_vari_size, RValue(size + 1));
        }
    }
    const RValue lifetime = Rh_Get(self, g_var_durata);
    if (!IsText(lifetime, "*")) {
        double seconds = 0;
        if (lifetime.Kind() == VALUE_STRING) {
            // A lifetime that spells no number gives the element none.
            const std::string text = Rh_String(lifetime);
            char* end = nullptr;
            seconds = std::strtod(text.c_str(), &end);
            if (end == text.c_str() || *end != '\0') seconds = 0;
        } else {
            seconds = Rh_Number(lifetime);
        }
        if (seconds > 0) Rh_SetBuiltin(self, g_var_alarm, RValue(seconds * 30), 5);
    }
}

APP_EVENT(kxl_Object_esemplare_Alarm_5) {
    Rh_Call(self, other, g_fn_instance_destroy);
}

APP_EVENT(kxl_Object_esemplare_Alarm_7) {
    ArrayOwnerScope owner;
    RefreshLocals(self);
    if (IsText(Rh_Get(self, g_var_code_index), "no code")) return;
    const Snapshot before(self);
    RunScript(kxl_Script_execute_function_ext, self, other, {RValue(0), Rh_Get(self, g_var_DISEGNA)});
    before.Restore(self);
    RefreshLocals(self);
}

APP_EVENT(kxl_Object_esemplare_Draw_0) {
    ArrayOwnerScope owner;
    const ElementDrawStart start = ElementTexts_StartDraw(self);
    const RValue sprite = Rh_GetBuiltin(self, g_var_sprite_index);
    const bool drawn = Rh_True(Rh_Call(self, other, g_fn_sprite_exists, {sprite}));
    if (drawn && !Rh_Equals(sprite, 0)) Rh_Call(self, other, g_fn_draw_self);
    // A picture written as a number is the sprite of that number.
    if (start.picture.numbered) Rh_SetBuiltin(self, g_var_sprite_index, RValue(start.picture.number));
    // The sprite just drawn still exists: only another one is asked about.
    const RValue shown = Rh_GetBuiltin(self, g_var_sprite_index);
    const bool same = drawn && shown.kind == sprite.kind && !Kind_HoldsRef(shown.kind) && shown.v64 == sprite.v64;
    if (!same && !Rh_True(Rh_Call(self, other, g_fn_sprite_exists, {shown})))
        Rh_SetBuiltin(self, g_var_sprite_index, RValue(double(kSpriteMissing)));
    if (start.drawsPath) {
        const RValue path = Rh_GetBuiltin(self, g_var_path_index);
        if (Rh_True(Rh_Call(self, other, g_fn_path_exists, {path})))
            Rh_Call(self, other, g_fn_draw_path, {path, RValue(0), RValue(0), RValue(true)});
    }
    const ElementStep step = ElementTexts_Step(self);
    if (!step.runs || step.noCode) return;
    // Bounds the draw read as whole numbers go to the walk as they are, as
    // the script would pass them.
    if (step.section.known)
        Stmt_Walk(self, other, step.section.from, step.section.to, nullptr);
    else
        RunScript(kxl_Script_execute_function_ext, self, other,
                  {ElementTexts_Get(self, g_var_DISEGNA), ElementTexts_Get(self, g_var_totale_tok)});
    ElementTexts_KeepTableSizeAfterCode(self);
}

APP_EVENT(kxl_Object_esemplare_Destroy_0) {
    ArrayOwnerScope owner;
    Effect(self, other, g_var_eff_destroy, g_var_eff_destroy_z, g_var_eff_destroy_type, g_var_eff_destroy_size,
           g_var_eff_destroy_color);
    if (CInstance* controller = Controller(self, other)) {
        const std::string name = Rh_String(Rh_Get(self, g_var_nome));
        for (int i = 1; i < int(Rh_Real(controller, g_var_vari_size)); ++i) {
            if (Rh_String(Rh_Get(controller, g_var_vari, i)) != name) continue;
            for (const NameIdRecord* table : {&g_var_vari, &g_var_val}) RemoveEntry(self, other, controller, *table, i);
            Rh_Set(controller, g_var_vari_size, RValue(Rh_Real(controller, g_var_vari_size) - 1));
        }
    }
    FreeGridSurface(self, other);
    ElementTexts_Forget(self);
    Stmt_ForgetProgram(self);
}

// The run ends with its room: the room's instances go without their destroy
// events, so each element gives back the surface its grid made here, or
// every run would keep it for the rest of the session.
APP_EVENT(kxl_Object_esemplare_Other_5) {
    FreeGridSurface(self, other);
    ElementTexts_Forget(self);
    Stmt_ForgetProgram(self);
}
