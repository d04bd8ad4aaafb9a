// The commands of positioned sounds and of the listener. A positioned sound
// is an `audio_dinamico` instance that plays itself from its own events; the
// commands find such instances by their name, compared as written (a quoted
// name keeps its quotes), and act on every one of that name. The NOME and
// the new values go through the global transfer variables, which keep
// their last values afterwards.
#include <algorithm>
#include <string>
#include <vector>

#include "app/interpreter/families/sound/sound_commands.h"
#include "app/interpreter/families/sound/sound_family.h"
#include "app/interpreter/expressions.h"
#include "runtime/core/convert.h"
#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/script/variable_access.h"

namespace {

std::string Member(CInstance* instance, const NameIdRecord& variable) {
    const RValue* held = Stmt_Member(instance, variable);
    return held ? Sound_TextOf(*held) : std::string();
}

// The positioned sounds whose name is the global that the command set.
std::vector<CInstance*> Named(CInstance* self, const NameIdRecord& global) {
    const std::string name = Sound_TextOf(Sound_Global(global));
    std::vector<CInstance*> found;
    for (CInstance* placed : Sound_InstancesOf(self, kObjectAudioDinamico))
        if (Member(placed, g_var_nome) == name) found.push_back(placed);
    return found;
}

RValue VoiceOf(CInstance* placed) {
    const RValue* held = Stmt_Member(placed, g_var_s);
    return held ? *held : RValue(-4.0);
}

std::string CountOf(const std::string& text, char c) {
    return std::to_string(std::count(text.begin(), text.end(), c));
}

}  // namespace

// A sound asset, stream or file placed at (X, Y, Z); a web sound is placed
// when it arrives.
BlockOutcome Sound_PlacedPlay(const BlockArgs& a) {
    CInstance* self = a.self;
    std::string e = Sound_TextOf(a.Evaluate(1));
    if (Stmt_Contains(e, "\"")) {
        e = Stmt_ReplaceAll(e, "\"", "");
        if (!Stmt_Contains(e, ".ogg") && Sound_Answers(g_fn_file_exists, self, {Stmt_Text(e + ".ogg")}))
            e = "\"" + e + ".ogg\"";
    }
    // An address that has arrived is its stream, as a local file's.
    if (Sound_IsWeb(e) && Sound_WebStream(Sound_WebAddress(e)) >= 0)
        e = Expr_ValueText(RValue(Sound_WebStream(Sound_WebAddress(e))));
    if (Sound_IsWeb(e)) {
        SoundWebUse use;
        use.Set(g_var_loop, RValue(a.Number(2)));
        use.Set(g_var_pitch, RValue(a.Number(3)));
        use.Set(g_var_gain, RValue(a.Number(4)));
        use.Set(g_var_suona_ora, RValue(0));
        use.Set(g_var_audio_dinamico_web, RValue(1));
        use.Set(g_var_nome, a.Text(8));
        use.Set(g_var_xx, a.Evaluate(5));
        use.Set(g_var_yy, a.Evaluate(6));
        use.Set(g_var_zz, a.Evaluate(7));
        use.Set(g_var_track_pos, a.Evaluate(9));
        Sound_WebFetch(self, a.other, Sound_WebAddress(e), use, g_var_web_snd);
        return {RValue(), BlockResult::Text};
    }
    const RValue made = Stmt_Call(kxl_Script_instance_create, self, a.other,
                                  {RValue(0), RValue(0), RValue(double(kObjectAudioDinamico))});
    Stmt_Set(self, g_var_ad, made);
    CInstance* placed = Instance_FindById(RValue_ToInt32(&made));
    if (!placed) return {RValue(), BlockResult::Text};
    Stmt_Set(placed, g_var_nome, a.Text(8));
    Stmt_Set(placed, g_var_ripeti, a.Evaluate(2));
    Stmt_Set(placed, g_var_intonazione, a.Evaluate(3));
    Stmt_Set(placed, g_var_volume, a.Evaluate(4));
    Stmt_Set(placed, g_var_xx, a.Evaluate(5));
    Stmt_Set(placed, g_var_yy, a.Evaluate(6));
    Stmt_Set(placed, g_var_zz, a.Evaluate(7));
    Stmt_Set(placed, g_var_track_pos, a.Evaluate(9));
    const bool quoted = Stmt_Contains(e, "\"");
    if (!quoted && Sound_Answers(g_fn_audio_exists, self, {RValue(Expr_StringIsReal(Stmt_Text(e)))}))
        Stmt_Set(placed, g_var_suono, Stmt_Text(e));
    // Only a completed name is quoted again: its file is there.
    if (CountOf(e, '"') == "2") Stmt_Set(placed, g_var_suono, RValue(Sound_StreamOf(self, Stmt_ReplaceAll(e, "\"", ""))));
    return {RValue(), BlockResult::Text};
}

// A value left at "*" leaves that property as it is; each given one is
// evaluated again for every positioned sound of the name.
BlockOutcome Sound_PlacedChange(const BlockArgs& a) {
    Sound_SetGlobal(g_var_nome, a.Text(8));
    const NameIdRecord* const globals[] = {&g_var_arg3, &g_var_arg4, &g_var_arg5, &g_var_arg6, &g_var_arg7};
    for (int slot = 3; slot <= 7; ++slot) Sound_SetGlobal(*globals[slot - 3], a.Text(slot));
    Sound_SetGlobal(g_var_arg9, a.Text(9));
    struct Change {
        int slot;
        const NameIdRecord* variable;
    };
    const Change changes[] = {{3, &g_var_intonazione}, {4, &g_var_volume}, {5, &g_var_xx},
                              {6, &g_var_yy},          {7, &g_var_zz},     {9, &g_var_track_pos}};
    for (CInstance* placed : Named(a.self, g_var_nome))
        for (const Change& change : changes)
            if (Sound_TextOf(a.Text(change.slot)) != "*") Stmt_Set(placed, *change.variable, a.Evaluate(change.slot));
    return {RValue(), BlockResult::Text};
}

// A sound asset by its name, a sound or stream by its number, or a
// positioned sound by its name, playing or not.
BlockOutcome Sound_IsPlaying(const BlockArgs& a) {
    CInstance* self = a.self;
    Stmt_Set(self, g_var_arg0, Stmt_TokValue(self, a.j));
    double answer = 0;
    const RValue asset = Stmt_Builtin(g_fn_asset_get_index, self, {a.Text(1)});
    if (Sound_Answers(g_fn_audio_exists, self, {asset}) && Sound_Answers(g_fn_audio_is_playing, self, {asset})) answer = 1;
    const RValue number(a.Number(1));
    if (Sound_Answers(g_fn_audio_exists, self, {number}) && Sound_Answers(g_fn_audio_is_playing, self, {number}))
        answer = 1;
    Sound_SetGlobal(g_var_arg1, a.Text(1));
    if (!Named(self, g_var_arg1).empty()) Sound_SetGlobal(g_var_arg1, Stmt_Text("1*"));
    if (Sound_TextOf(Sound_Global(g_var_arg1)) == "1*") answer = 1;
    return {RValue(answer), BlockResult::Number};
}

BlockOutcome Sound_PlacedPause(const BlockArgs& a) {
    Sound_SetGlobal(g_var_nome, a.Text(1));
    for (CInstance* placed : Named(a.self, g_var_nome)) {
        Stmt_Builtin(g_fn_audio_pause_sound, a.self, {VoiceOf(placed)});
        Stmt_Set(placed, g_var_pausa, RValue(1));
    }
    return {RValue(), BlockResult::Text};
}

BlockOutcome Sound_PlacedResume(const BlockArgs& a) {
    Sound_SetGlobal(g_var_nome, a.Text(1));
    for (CInstance* placed : Named(a.self, g_var_nome)) {
        if (Sound_Answers(g_fn_audio_is_paused, a.self, {VoiceOf(placed)}))
            Stmt_Builtin(g_fn_audio_resume_sound, a.self, {VoiceOf(placed)});
        Stmt_Set(placed, g_var_pausa, RValue(0));
    }
    return {RValue(), BlockResult::Text};
}

// The positioned sound goes with its voice; its clean-up frees the emitter.
BlockOutcome Sound_PlacedStop(const BlockArgs& a) {
    Sound_SetGlobal(g_var_nome, a.Text(1));
    for (CInstance* placed : Named(a.self, g_var_nome)) {
        Stmt_Builtin(g_fn_audio_stop_sound, a.self, {VoiceOf(placed)});
        Stmt_Builtin(g_fn_instance_destroy, placed, {});
    }
    return {RValue(), BlockResult::Text};
}

namespace {

// The value forms' loop: the global `result` starts at "0" and each
// positioned sound of the name gives its answer, the last one deciding.
BlockOutcome PlacedAnswer(const BlockArgs& a, RValue (*answer)(CInstance* self, CInstance* placed)) {
    Stmt_Set(a.self, g_var_arg0, Stmt_TokValue(a.self, a.j));
    Sound_SetGlobal(g_var_arg1, a.Text(1));
    Sound_SetGlobal(g_var_result, Stmt_Text("0"));
    for (CInstance* placed : Named(a.self, g_var_arg1)) {
        const RValue given = answer(a.self, placed);
        if (given.Kind() != VALUE_UNDEFINED) Sound_SetGlobal(g_var_result, given);
    }
    return {Sound_Global(g_var_result), BlockResult::Text};
}

}  // namespace

BlockOutcome Sound_PlacedPaused(const BlockArgs& a) {
    return PlacedAnswer(a, [](CInstance*, CInstance* placed) {
        const RValue* paused = Stmt_Member(placed, g_var_pausa);
        RValue answer;
        answer.SetUndefined();
        if (paused && RValue_ToReal(paused) == 1) answer = Stmt_Text("1");
        return answer;
    });
}

BlockOutcome Sound_PlacedTrackPosition(const BlockArgs& a) {
    return PlacedAnswer(a, [](CInstance* self, CInstance* placed) {
        return Block_String(self, Stmt_Builtin(g_fn_audio_sound_get_track_position, self, {VoiceOf(placed)}));
    });
}

BlockOutcome Sound_PlacedLength(const BlockArgs& a) {
    return PlacedAnswer(a, [](CInstance* self, CInstance* placed) {
        return Block_String(self, Stmt_Builtin(g_fn_audio_sound_length, self, {VoiceOf(placed)}));
    });
}

// The listener against which the engine places every positioned sound.
BlockOutcome Sound_MoveListener(const BlockArgs& a) {
    const std::vector<double> at = a.Numbers({1, 2, 3});
    Stmt_Builtin(g_fn_audio_listener_position, a.self, {RValue(at[0]), RValue(at[1]), RValue(at[2])});
    return {RValue(), BlockResult::Text};
}

// The first use makes the microphone object, which starts recording; its
// level is 0 until the first samples arrive.
BlockOutcome Sound_MicrophoneLevel(const BlockArgs& a) {
    CInstance* self = a.self;
    if (!Sound_Answers(g_fn_instance_exists, self, {RValue(double(kObjectMic))}))
        Stmt_Call(kxl_Script_instance_create, self, a.other, {RValue(0), RValue(0), RValue(double(kObjectMic))});
    const RValue first = Stmt_Builtin(g_fn_instance_find, self, {RValue(double(kObjectMic)), RValue(0)});
    CInstance* mic = Instance_FindById(RValue_ToInt32(&first));
    const RValue* level = mic ? Stmt_Member(mic, g_var_microphone_volume) : nullptr;
    return {level ? *level : RValue(0), BlockResult::String};
}
