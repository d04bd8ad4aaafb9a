// The positioned sound, `audio_dinamico`: an emitter of its own, made one
// step after the command that created the instance set its variables, plays
// the sound and follows the instance's volume, pitch and position (texts
// evaluated again every frame, so a variable's name makes the sound follow
// that variable). The instance goes in the first frame its sound no longer
// plays, and its clean-up frees the emitter, whichever way it ends.
#include <string>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/interpreter/families/sound/sound_commands.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr double kNone = -4;
constexpr double kExponentDistance = 5;

bool IsNumber(const RValue& value) {
    return value.Kind() == VALUE_NUMBER || value.Kind() == VALUE_INT32 || value.Kind() == VALUE_INT64;
}

double Number(CInstance* self, CInstance* other, const NameIdRecord& variable) {
    return Rh_StringIsReal(self, other, Rh_Get(self, variable));
}

// A position text evaluated by this instance, as the program's expression.
double Coordinate(CInstance* self, CInstance* other, const NameIdRecord& variable) {
    RValue text = Rh_Get(self, variable);
    RValue* args[1] = {&text};
    RValue result;
    result.SetUndefinedNoRelease();
    kxl_Script_calculate_string(self, other, result, 1, args);
    return Rh_StringIsReal(self, other, result);
}

void Follow(CInstance* self, CInstance* other, const RValue& emitter) {
    Rh_Call(self, other, g_fn_audio_emitter_gain, {emitter, RValue(Number(self, other, g_var_volume))});
    Rh_Call(self, other, g_fn_audio_emitter_pitch, {emitter, RValue(Number(self, other, g_var_intonazione))});
    const double x = Coordinate(self, other, g_var_xx), y = Coordinate(self, other, g_var_yy),
                 z = Coordinate(self, other, g_var_zz);
    Rh_Call(self, other, g_fn_audio_emitter_position, {emitter, RValue(x), RValue(y), RValue(z)});
}

}  // namespace

APP_EVENT(kxl_Object_audio_dinamico_Create_0) {
    ArrayOwnerScope owner;
    Rh_Set(self, g_var_nome, Rh_Text(""));
    Rh_Set(self, g_var_suono, Rh_Text("non impostato"));
    Rh_SetBuiltin(self, g_var_alarm, RValue(1), 0);
    Rh_SetGlobal(g_var_nome, Rh_Get(self, g_var_nome));
    Rh_Set(self, g_var_track_pos, Rh_Text("0"));
    Rh_Set(self, g_var_stato, Rh_Text("1"));
    for (const NameIdRecord* v : {&g_var_volume, &g_var_intonazione, &g_var_xx, &g_var_yy, &g_var_zz, &g_var_ripeti})
        Rh_Set(self, *v, Rh_Text("0"));
    Rh_Set(self, g_var_s, RValue(kNone));
    Rh_Set(self, g_var_emit, RValue(kNone));
    RValue ignored;
    kxl_Script_chr_to_ord(self, other, ignored, 0, nullptr);
    Rh_Set(self, g_var_vari, Rh_Call(self, other, g_fn_array_create, {RValue(1), Rh_Text("")}));
    Rh_Set(self, g_var_val, Rh_Call(self, other, g_fn_array_create, {RValue(1), Rh_Text("")}));
    Rh_Set(self, g_var_vari_size, RValue(0));
}

// The start. A file's stream is the run's one stream of that file, which
// the run's end frees.
APP_EVENT(kxl_Object_audio_dinamico_Alarm_0) {
    ArrayOwnerScope owner;
    const RValue emitter = Rh_Call(self, other, g_fn_audio_emitter_create);
    Rh_Set(self, g_var_emit, emitter);
    Follow(self, other, emitter);
    Rh_Call(self, other, g_fn_audio_emitter_falloff, {emitter, RValue(100), RValue(200), RValue(1)});
    // One model serves every emitter: each start sets it again.
    Rh_Call(self, other, g_fn_audio_falloff_set_model, {RValue(kExponentDistance)});
    const RValue sound = Rh_Get(self, g_var_suono);
    // A sound index (a web sound's stream) names no file.
    if (sound.Kind() == VALUE_STRING && Rh_True(Rh_Call(self, other, g_fn_file_exists, {sound})))
        Rh_Set(self, g_var_suono, RValue(Sound_StreamOf(self, Rh_String(sound))));
    const RValue voice = Rh_Call(self, other, g_fn_audio_play_sound_on,
                                 {emitter, RValue(Number(self, other, g_var_suono)),
                                  RValue(Number(self, other, g_var_ripeti)), RValue(1)});
    Rh_Set(self, g_var_s, voice);
}

// Before the start there is no emitter and nothing to follow.
APP_EVENT(kxl_Object_audio_dinamico_Draw_0) {
    ArrayOwnerScope owner;
    const RValue emitter = Rh_Get(self, g_var_emit);
    if (!IsNumber(emitter) || !Rh_True(Rh_Call(self, other, g_fn_audio_emitter_exists, {emitter}))) return;
    Follow(self, other, emitter);
    if (!Rh_True(Rh_Call(self, other, g_fn_audio_is_playing, {Rh_Get(self, g_var_s)})))
        Rh_Call(self, other, g_fn_instance_destroy);
}

APP_EVENT(kxl_Object_audio_dinamico_CleanUp_0) {
    ArrayOwnerScope owner;
    const RValue emitter = Rh_Get(self, g_var_emit);
    // An instance the run ends while an error box stands may not hold its
    // emitter's number yet: there is nothing to free then.
    if (!IsNumber(emitter) || Rh_Number(emitter) == kNone ||
        !Rh_True(Rh_Call(self, other, g_fn_audio_emitter_exists, {emitter})))
        return;
    Rh_Call(self, other, g_fn_audio_stop_sound, {Rh_Get(self, g_var_s)});
    Rh_Call(self, other, g_fn_audio_emitter_free, {emitter});
    Rh_Set(self, g_var_emit, RValue(kNone));
}
