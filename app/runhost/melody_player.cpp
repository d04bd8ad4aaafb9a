// The melody player: an instance of `melodia_ctrl` reads its melody one
// step after the sound command made it, starts ten steps later and sounds
// one note per unit (half a beat), cycle after cycle, for as long as the run
// lasts. Each note is a short-lived `sound_inst` that plays the instrument
// at the note's pitch ratio; no more than four of them outlive a step. A
// player set to WAV notes (`tipo` 1, which no command sets) plays its WAV
// file itself instead, stopping every other sound at each note.
//
// The melody text is notes each followed by "-": a note closes at the "-"
// after it, which then opens the next slot and is cleaned away when that
// one closes. The last character is never read, so the slot after the last
// "-" keeps the unclosed tail as written (empty for a melody ending in "-").
// A NOTE written in quotes, as every other text is, is read without them:
// the opening quote would otherwise cling to the first note.
//
// A slot whose pitch is no number above 0 (the empty tail, a note closed
// empty, a rest " ") sounds nothing: played, it would be the engine's least
// pitch, a thump at every cycle.
#include <string>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/families/sound/sound_commands.h"
#include "app/interpreter/families/sound/wav_files.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr int kSlots = 200;        // slots 1 to 199
constexpr int kMostNoteVoices = 4;  // note instances left after a step pass

double NumberOf(const RValue& value) {
    return Expr_StringIsReal(value.Kind() == VALUE_STRING ? value : Rh_Text(Expr_ValueText(value)));
}

// A closed note's value as the program's expression gives it, evaluated by
// every run controller in turn; with none it stays as written.
RValue Evaluated(CInstance* other, const std::string& note) {
    RValue value = Rh_Text(note);
    const int controllers = int(Rh_Number(Rh_Call(nullptr, other, g_fn_instance_number, {RValue(double(kObjectMainCodeCtrl))})));
    for (int n = 0; n < controllers; ++n) {
        CInstance* controller =
            Rh_InstanceOf(Rh_Call(nullptr, other, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(n)}));
        if (!controller) continue;
        RValue* args[1] = {&value};
        RValue result;
        result.SetUndefinedNoRelease();
        kxl_Script_calculate_string(controller, controller, result, 1, args);
        value = result;
    }
    return value;
}

// A WAV note: the file's one sound of the run (read and checked on its first
// note) plays alone, at the note's pitch and the melody's gain. A file that
// is not there, or that the buffer sounds cannot play, leaves the note silent.
void PlayWavNote(CInstance* self, CInstance* other, const RValue& note) {
    const RValue instrument = Rh_Get(self, g_var_suono);
    if (instrument.Kind() == VALUE_STRING && Rh_String(instrument) == "no sound") return;
    std::string name;
    for (char c : Rh_String(instrument))
        if (c != '"') name += c;
    const double list = Wav_SoundOf(self, name);
    if (list < 0) return;
    Rh_Set(self, g_var_snd, RValue(list));
    Rh_Call(self, other, g_fn_audio_stop_all);
    Rh_Script(self, other, kxl_Script_WAV_play,
              {RValue(list), RValue(10), RValue(0), RValue(NumberOf(note)), RValue(NumberOf(Rh_Get(self, g_var_volume)))});
}

}  // namespace

APP_EVENT(kxl_Object_melodia_ctrl_Create_0) {
    ArrayOwnerScope owner;
    Rh_Set(self, g_var_suono, Rh_Text("no sound"));
    Rh_Set(self, g_var_bpm, RValue(60));
    for (int slot = 1; slot < kSlots; ++slot) Rh_Set(self, g_var_nota, Rh_Text(""), slot);
    Rh_Set(self, g_var_time, RValue(0));
    Rh_Set(self, g_var_i, RValue(1));
    Rh_Set(self, g_var_tot_note, RValue(kSlots));
    Rh_Set(self, g_var_melodia, Rh_Text("no melody"));
    Rh_SetBuiltin(self, g_var_alarm, RValue(1), 0);
    Rh_Set(self, g_var_ok, RValue(0));
    Rh_Set(self, g_var_tipo, RValue(0));
    Rh_Set(self, g_var_volume, RValue(1));
    RValue ignored;
    kxl_Script_chr_to_ord(self, other, ignored, 0, nullptr);
}

// The parse.
APP_EVENT(kxl_Object_melodia_ctrl_Alarm_0) {
    ArrayOwnerScope owner;
    std::string melody;
    for (char c : Rh_String(Rh_Get(self, g_var_melodia)))
        if (c != '"') melody += c;
    int slot = 1;
    std::string note;
    // Positions count from 1; the text's last character is never read.
    for (size_t s = 1; s < melody.size(); ++s) {
        note += melody[s - 1];
        if (melody[s] != '-') continue;
        std::string cleaned;
        for (char c : note)
            if (c != '-') cleaned += c;
        if (slot < kSlots) Rh_Set(self, g_var_nota, Evaluated(other, cleaned), slot);
        note.clear();
        ++slot;
    }
    if (slot < kSlots) Rh_Set(self, g_var_nota, Rh_Text(note), slot);
    Rh_Set(self, g_var_s, RValue(double(melody.empty() ? 1 : melody.size())));
    Rh_Set(self, g_var_tot_note, RValue(slot));
    Rh_Set(self, g_var_i, RValue(1));
    Rh_SetBuiltin(self, g_var_alarm, RValue(10), 1);
}

APP_EVENT(kxl_Object_melodia_ctrl_Alarm_1) {
    Rh_Set(self, g_var_ok, RValue(1));
}

APP_EVENT(kxl_Object_melodia_ctrl_Step_0) {
    ArrayOwnerScope owner;
    if (!Rh_Equals(Rh_Get(self, g_var_ok), 1)) return;
    const double time = Rh_Number(Rh_Get(self, g_var_time)) + 1;
    Rh_Set(self, g_var_time, RValue(time));
    // 0 bpm gives an endless unit: no note ever falls due.
    const double unit = 1800 / Rh_Number(Rh_Get(self, g_var_bpm)) / 2;
    Rh_Set(self, g_var_unit, RValue(unit));
    int i = int(Rh_Number(Rh_Get(self, g_var_i)));
    if (time >= unit) {
        const RValue note = Rh_Get(self, g_var_nota, i);
        const bool rest = (note.Kind() == VALUE_STRING && Rh_String(note) == " ") || !(NumberOf(note) > 0);
        const double tipo = Rh_Number(Rh_Get(self, g_var_tipo));
        if (!rest && tipo == 1) {
            PlayWavNote(self, other, note);
        } else if (!rest && tipo == 0) {
            const RValue made =
                Rh_Script(self, other, kxl_Script_instance_create, {RValue(0), RValue(0), RValue(double(kObjectSoundInst))});
            Rh_Set(self, g_var__new_sound, made);
            if (CInstance* voice = Rh_InstanceOf(made)) {
                Rh_Set(voice, g_var_i, RValue(i));
                Rh_Set(voice, g_var_nota, note);
                Rh_Set(voice, g_var_suono, Rh_Get(self, g_var_suono));
                Rh_Set(voice, g_var_volume, Rh_Get(self, g_var_volume));
            }
        }
        ++i;
        Rh_Set(self, g_var_i, RValue(i));
        Rh_Set(self, g_var_time, RValue(0));
    }
    if (i > int(Rh_Number(Rh_Get(self, g_var_tot_note)))) {
        Rh_Call(self, other, g_fn_audio_stop_all);
        Rh_Set(self, g_var_i, RValue(1));
    }
}

APP_EVENT(kxl_Object_sound_inst_Create_0) {
    Rh_SetBuiltin(self, g_var_alarm, RValue(1), 0);
}

// The note's index is its priority.
APP_EVENT(kxl_Object_sound_inst_Alarm_0) {
    ArrayOwnerScope owner;
    const RValue voice = Rh_Call(self, other, g_fn_audio_play_sound, {Rh_Get(self, g_var_suono), Rh_Get(self, g_var_i), RValue(0)});
    Rh_Set(self, g_var_snd, voice);
    Rh_Call(self, other, g_fn_audio_sound_pitch, {voice, RValue(NumberOf(Rh_Get(self, g_var_nota)))});
    Rh_Call(self, other, g_fn_audio_sound_gain, {voice, RValue(NumberOf(Rh_Get(self, g_var_volume))), RValue(0)});
}

APP_EVENT(kxl_Object_sound_inst_Step_0) {
    ArrayOwnerScope owner;
    if (Rh_Number(Rh_Call(self, other, g_fn_instance_number, {RValue(double(kObjectSoundInst))})) <= kMostNoteVoices) return;
    // Before its alarm it holds no voice yet.
    const RValue voice = Rh_Get(self, g_var_snd);
    if (voice.Kind() == VALUE_NUMBER || voice.Kind() == VALUE_INT32 || voice.Kind() == VALUE_INT64)
        Rh_Call(self, other, g_fn_audio_stop_sound, {voice});
    Rh_Call(self, other, g_fn_instance_destroy);
}
