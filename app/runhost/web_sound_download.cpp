// The web sound's downloader, `obj_get_audio`: one step after a sound
// command made it, it fetches its address into a file of random name in the
// working directory; when its own request completes it makes the file's
// stream and hands it on: played at once, placed as a positioned sound,
// given to a melody player, or stored into the program's variable. The run
// fetches each address once, so the uses that other commands attached while
// it travelled are handed on after its own, each from the downloader's
// variables as its creator would have set them. The room's (or the game's)
// end frees the stream and deletes the file.
#include <string>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/interpreter/families/files/text_files.h"
#include "app/interpreter/families/sound/sound_commands.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"
#include "runtime/io/load_save.h"

namespace {

constexpr double kNone = -4;

RValue Evaluated(CInstance* self, CInstance* other, const RValue& text) {
    RValue copy = text;
    RValue* args[1] = {&copy};
    RValue result;
    result.SetUndefinedNoRelease();
    kxl_Script_calculate_string(self, other, result, 1, args);
    return result;
}

// What a creator finds on a new downloader: the immediate play, and none of
// the other uses.
void UseDefaults(CInstance* self) {
    Rh_Set(self, g_var_suona_ora, RValue(1));
    Rh_Set(self, g_var_audio_dinamico_web, RValue(0));
    Rh_Set(self, g_var_suona_melodia, RValue(33));
    Rh_Set(self, g_var_loop, RValue(0));
    Rh_Set(self, g_var_gain, RValue(1));
    Rh_Set(self, g_var_pitch, RValue(1));
    Rh_Set(self, g_var_nome, Rh_Text(""));
    Rh_Set(self, g_var_note, Rh_Text(""));
    Rh_Set(self, g_var_bpm, RValue(0));
}

void Play(CInstance* self, CInstance* other, const RValue& stream) {
    // Gain and pitch go on the voice: the address's one stream serves every
    // command that names it, and a later one must not retune this voice.
    const RValue voice = Rh_Call(self, other, g_fn_audio_play_sound, {stream, RValue(0), Rh_Get(self, g_var_loop)});
    Rh_Call(self, other, g_fn_audio_sound_gain, {voice, Rh_Get(self, g_var_gain), RValue(0)});
    Rh_Call(self, other, g_fn_audio_sound_pitch, {voice, Rh_Get(self, g_var_pitch)});
}

void Place(CInstance* self, CInstance* other, const RValue& stream) {
    const RValue made =
        Rh_Script(self, other, kxl_Script_instance_create, {RValue(0), RValue(0), RValue(double(kObjectAudioDinamico))});
    Rh_Set(self, g_var_ad, made);
    CInstance* placed = Rh_InstanceOf(made);
    if (!placed) return;
    Rh_Set(placed, g_var_nome, Rh_Get(self, g_var_nome));
    Rh_Set(placed, g_var_ripeti, Evaluated(self, other, Rh_Get(self, g_var_loop)));
    Rh_Set(placed, g_var_volume, Evaluated(self, other, Rh_Get(self, g_var_gain)));
    Rh_Set(placed, g_var_intonazione, Evaluated(self, other, Rh_Get(self, g_var_pitch)));
    Rh_Set(placed, g_var_suono, stream);
    for (const NameIdRecord* v : {&g_var_xx, &g_var_yy, &g_var_zz, &g_var_track_pos})
        Rh_Set(placed, *v, Evaluated(self, other, Rh_Get(self, *v)));
}

void StartMelody(CInstance* self, CInstance* other, CInstance* controller, const RValue& stream) {
    const int at = int(Rh_Number(Rh_Get(controller, g_var_mel_index)));
    const RValue made =
        Rh_Script(self, other, kxl_Script_instance_create, {RValue(0), RValue(0), RValue(double(kObjectMelodiaCtrl))});
    Rh_Set(self, g_var_mel, made, at);
    if (CInstance* player = Rh_InstanceOf(made)) {
        const auto number = [&](const NameIdRecord& v) {
            return RValue(Rh_StringIsReal(self, other, Evaluated(self, other, Rh_Get(self, v))));
        };
        Rh_Set(player, g_var_melodia, Rh_Get(self, g_var_note));
        Rh_Set(player, g_var_ripeti, number(g_var_loop));
        Rh_Set(player, g_var_bpm, number(g_var_bpm));
        Rh_Set(player, g_var_volume, number(g_var_gain));
        Rh_Set(player, g_var_suono, stream);
        Rh_Set(player, g_var_tipo, RValue(0));
    }
    Rh_Set(controller, g_var_mel_index, RValue(at + 1));
}

// Every entry of the name is updated; a name the table lacks is appended.
void Store(CInstance* self, CInstance* controller, const RValue& stream) {
    const RValue text = Rh_Text(Rh_String(stream));
    Rh_Set(controller, g_var_output_result, text);
    const std::string name = Rh_String(Rh_Get(self, g_var_var_name));
    Rh_Set(self, g_var_aggiorna_variabile, RValue(0));
    const int size = int(Rh_Number(Rh_Get(controller, g_var_vari_size)));
    for (int v = 0; v < size; ++v) {
        Rh_Set(self, g_var_vux, RValue(v));
        if (Rh_String(Rh_Get(controller, g_var_vari, v)) != name) continue;
        Rh_Set(controller, g_var_val, Rh_Get(controller, g_var_output_result), v);
        Rh_Set(self, g_var_aggiorna_variabile, RValue(1));
    }
    if (Rh_Equals(Rh_Get(self, g_var_aggiorna_variabile), 0)) {
        Rh_Set(controller, g_var_vari, Rh_Text(name), size);
        Rh_Set(controller, g_var_val, text, size);
        Rh_Set(controller, g_var_vari_size, RValue(size + 1));
    }
}

// The first use the variables choose, the immediate play before the others.
void HandOn(CInstance* self, CInstance* other, const RValue& stream) {
    if (Rh_Equals(Rh_Get(self, g_var_suona_ora), 1)) return Play(self, other, stream);
    if (Rh_Equals(Rh_Get(self, g_var_audio_dinamico_web), 1)) return Place(self, other, stream);
    CInstance* controller =
        Rh_InstanceOf(Rh_Call(self, other, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
    if (!controller) return;
    if (Rh_Equals(Rh_Get(self, g_var_suona_melodia), 1)) return StartMelody(self, other, controller, stream);
    Store(self, controller, stream);
}

}  // namespace

APP_EVENT(kxl_Object_obj_get_audio_Create_0) {
    ArrayOwnerScope owner;
    Rh_Set(self, g_var_index, Rh_Text(""));
    UseDefaults(self);
    Rh_Set(self, g_var_f_name, Rh_Text(""));
    Rh_Set(self, g_var_file, RValue(kNone));
    Rh_Set(self, g_var_stream, RValue(kNone));
    Rh_SetBuiltin(self, g_var_alarm, RValue(1), 0);
    RValue ignored;
    kxl_Script_chr_to_ord(self, other, ignored, 0, nullptr);
}

// The request. The name is a random number's text whatever the address's
// own name.
APP_EVENT(kxl_Object_obj_get_audio_Alarm_0) {
    ArrayOwnerScope owner;
    const std::string folder = Rh_String(Rh_GetBuiltin(self, g_var_working_directory));
    const RValue number = Rh_Call(self, other, g_fn_random_range, {RValue(100000), RValue(900000)});
    Rh_Set(self, g_var_f_name, Rh_Text(folder + Rh_String(number) + ".ogg"));
    Rh_Set(self, g_var_file, Rh_Call(self, other, g_fn_http_get_file, {Rh_Get(self, g_var_index), Rh_Get(self, g_var_f_name)}));
    Rh_Set(self, g_var_return_result, Rh_Text("null"));
}

// Only the completion of its own request; a failed one changes nothing.
APP_EVENT(kxl_Object_obj_get_audio_Other_62) {
    ArrayOwnerScope owner;
    const RValue map = Rh_GetBuiltin(self, g_var_async_load);
    const RValue id = Rh_Call(self, other, g_fn_ds_map_find_value, {map, Rh_Text("id")});
    if (Rh_Number(id) != Rh_Number(Rh_Get(self, g_var_file))) return;
    if (!Rh_Equals(Rh_Call(self, other, g_fn_ds_map_find_value, {map, Rh_Text("status")}), 0)) return;
    Rh_Set(self, g_var_return_result, Rh_Call(self, other, g_fn_ds_map_find_value, {map, Rh_Text("result")}));
    // The stream's index as a number: the uses hand it on as a sound, and
    // the program's variable gets its digits.
    const RValue stream(Rh_Number(Rh_Call(self, other, g_fn_audio_create_stream, {Rh_Get(self, g_var_return_result)})));
    Rh_Set(self, g_var_stream, stream);
    HandOn(self, other, stream);
    for (const SoundWebUse& use : Sound_WebArrived(Rh_String(Rh_Get(self, g_var_index)), Rh_Number(stream))) {
        UseDefaults(self);
        use.ApplyTo(self);
        HandOn(self, other, stream);
    }
}

APP_EVENT(kxl_Object_obj_get_audio_Other_5) {
    ArrayOwnerScope owner;
    const RValue stream = Rh_Get(self, g_var_stream);
    if (Rh_Number(stream) != kNone) {
        Rh_Call(self, other, g_fn_audio_destroy_stream, {stream});
        Rh_Set(self, g_var_stream, RValue(kNone));
        Sound_WebGone(Rh_String(Rh_Get(self, g_var_index)));
    }
    const RValue name = Rh_Get(self, g_var_f_name);
    LoadSaveKeepOut kept(Files_EditorsOwn());
    if (Rh_True(Rh_Call(self, other, g_fn_file_exists, {name}))) Rh_Call(self, other, g_fn_file_delete, {name});
}

APP_EVENT(kxl_Object_obj_get_audio_Other_3) {
    kxl_Object_obj_get_audio_Other_5(self, other, code, result);
}
