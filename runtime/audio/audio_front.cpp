#include "runtime/audio/audio_front.h"

#include <cmath>
#include <vector>

#include "runtime/audio/audio_emitters.h"
#include "runtime/audio/audio_sounds.h"
#include "runtime/audio/audio_voices.h"
#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/data/chunk_layouts.h"
#include "runtime/io/async_request.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_modules.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_results.h"

namespace {

bool g_audioOn = false;
bool g_engineUp = false;

constexpr int32_t kEventSystem = 75;
constexpr int32_t kEventPlaybackEnded = 80;

int32_t SoundArgument(RValue* args, int position, bool quiet) {
    return QVGetRefIndexChecked(args, position, REFTYPE_SOUND, Audio_IsPlayable, quiet);
}

// ---- builtins -------------------------------------------------------------------------------

BUILTIN_ROUTINE(F_AudioSystem) {
    result.kind = VALUE_INT32;
    result.v32 = 1;
}

// audio_play_sound(sound, priority, loop, [gain], [offset], [pitch], [listener_mask])
BUILTIN_ROUTINE(F_AudioPlaySound) {
    // With audio off there are no sounds to check the argument against.
    if (!g_audioOn) return (void)BuiltinResult_Number(&result, -1);
    if (argc < 3) {
        Error_Report("audio_play_sound requires at least 3 arguments");
        return;
    }
    AudioPlayParams params;
    params.sound = SoundArgument(args, 0, false);
    params.priority = QVGetReal(args, 1);
    params.loop = QVGetBool(args, 2);
    int extra = argc - 3;
    // More optional arguments than there are: none of them is read.
    if (extra <= 4) {
        auto optional = [&](int i, double& into) {
            if (i < extra && args[3 + i].Kind() != VALUE_UNDEFINED) {
                double value = QVGetReal(args, 3 + i);
                into = value > 0.0 ? value : 0.0;  // negative and NaN give 0
            }
        };
        optional(0, params.gain);
        optional(1, params.offset);
        optional(2, params.pitch);
        if (extra >= 4 && args[6].Kind() != VALUE_UNDEFINED) params.listenerMask = QVGetUint32(args, 6);
    }
    BuiltinResult_Number(&result, Audio_Play(params));
}

BUILTIN_ROUTINE(F_AudioStopSound) {
    int32_t id = QVGetInt32(args, 0);
    if (g_audioOn) Audio_StopSound(id);
}

BUILTIN_ROUTINE(F_AudioIsPlaying) {
    int32_t id = QVGetInt32(args, 0);
    BuiltinResult_Number(&result, g_audioOn && Audio_IsPlaying(id) ? 1 : 0);
}

BUILTIN_ROUTINE(F_AudioExists) {
    int32_t id = g_audioOn ? SoundArgument(args, 0, true) : -1;
    BuiltinResult_Number(&result, id >= 0 && Audio_IsPlayable(id) ? 1 : 0);
}

BUILTIN_ROUTINE(F_AudioSystemIsAvailable) {
    BuiltinResult_Bool(&result, g_audioOn);
}

BUILTIN_ROUTINE(F_AudioSystemIsInitialised) {
    BuiltinResult_Bool(&result, true);
}

BUILTIN_ROUTINE(F_AudioSoundIsPlayable) {
    int32_t id = QVGetInt32(args, 0);
    BuiltinResult_Number(&result, g_audioOn && Audio_IsPlayable(id) ? 1 : 0);
}

BUILTIN_ROUTINE(F_AudioGetType) {
    int32_t id = QVGetInt32(args, 0);
    if (g_audioOn && id >= AUDIO_VOICE_THRESHOLD) {
        SAudioVoice* voice = Audio_FindVoice(id);
        id = voice ? int32_t(voice->soundId) : -1;
    }
    BuiltinResult_Number(&result, g_audioOn ? Audio_SoundType(id) : -1);
}

BUILTIN_ROUTINE(F_AudioStopAll) {
    if (g_audioOn) Audio_StopAll(false);
}

BUILTIN_ROUTINE(F_AudioSoundLength) {
    int32_t id = QVGetInt32(args, 0);
    if (g_audioOn && id >= AUDIO_VOICE_THRESHOLD) {
        SAudioVoice* voice = Audio_FindVoice(id);
        id = voice ? int32_t(voice->soundId) : -1;
    }
    BuiltinResult_Number(&result, g_audioOn ? Audio_SoundLength(id) : -1.0);
}

BUILTIN_ROUTINE(F_AudioGetName) {
    int32_t id = QVGetInt32(args, 0);
    if (g_audioOn && id >= AUDIO_VOICE_THRESHOLD) {
        SAudioVoice* voice = Audio_FindVoice(id);
        id = voice ? int32_t(voice->soundId) : -1;
    }
    const char* name = g_audioOn ? Audio_SoundName(id) : nullptr;
    RValue_SetString(&result, name ? name : "<undefined>");
}

// ---- listener and emitters ------------------------------------------------------------------

float ArgF(RValue* args, int i) {
    return float(QVGetReal(args, i));
}

BUILTIN_ROUTINE(F_AudioListenerPosition) {
    if (g_audioOn) Audio_ListenerSetPosition(0, ArgF(args, 0), ArgF(args, 1), ArgF(args, 2));
}

BUILTIN_ROUTINE(F_AudioListenerVelocity) {
    if (g_audioOn) Audio_ListenerSetVelocity(0, ArgF(args, 0), ArgF(args, 1), ArgF(args, 2));
}

void SetOrientation(int32_t listener, RValue* args) {
    const float at[3] = {ArgF(args, 0), ArgF(args, 1), ArgF(args, 2)};
    const float up[3] = {ArgF(args, 3), ArgF(args, 4), ArgF(args, 5)};
    if (g_audioOn) Audio_ListenerSetOrientation(listener, at, up);
}

BUILTIN_ROUTINE(F_AudioListenerOrientation) {
    SetOrientation(0, args);
}

BUILTIN_ROUTINE(F_AudioEmitterCreate) {
    BuiltinResult_Number(&result, g_audioOn ? Audio_EmitterCreate() : -1);
}

BUILTIN_ROUTINE(F_AudioEmitterExists) {
    int32_t index = QVGetInt32(args, 0);
    BuiltinResult_Bool(&result, g_audioOn && Audio_EmitterExists(index));
}

// The emitter an emitter builtin names; an unknown one is the script's error.
SAudioEmitter* EmitterArgument(RValue* args) {
    int32_t index = QVGetInt32(args, 0);
    if (!g_audioOn) return nullptr;
    if (!Audio_EmitterExists(index)) {
        Error_Report("Audio emitter with index %d does not exist!\n", int(index));
        return nullptr;
    }
    return Audio_GetEmitter(index);
}

BUILTIN_ROUTINE(F_AudioEmitterFree) {
    if (EmitterArgument(args)) Audio_EmitterFree(QVGetInt32(args, 0));
}

template <float SAudioEmitter::*Field>
BUILTIN_ROUTINE(F_AudioEmitterGet) {
    SAudioEmitter* emitter = EmitterArgument(args);
    BuiltinResult_Number(&result, emitter ? double(emitter->*Field) : 0.0);
}

BUILTIN_ROUTINE(F_AudioEmitterPosition) {
    if (EmitterArgument(args))
        Audio_EmitterSetPosition(QVGetInt32(args, 0), ArgF(args, 1), ArgF(args, 2), ArgF(args, 3));
}

BUILTIN_ROUTINE(F_AudioEmitterVelocity) {
    if (EmitterArgument(args))
        Audio_EmitterSetVelocity(QVGetInt32(args, 0), ArgF(args, 1), ArgF(args, 2), ArgF(args, 3));
}

BUILTIN_ROUTINE(F_AudioEmitterFalloff) {
    if (EmitterArgument(args))
        Audio_EmitterSetFalloff(QVGetInt32(args, 0), ArgF(args, 1), ArgF(args, 2), ArgF(args, 3));
}

BUILTIN_ROUTINE(F_AudioEmitterGain) {
    if (EmitterArgument(args)) Audio_EmitterSetGain(QVGetInt32(args, 0), ArgF(args, 1));
}

BUILTIN_ROUTINE(F_AudioEmitterGetPitch) {
    SAudioEmitter* emitter = EmitterArgument(args);
    BuiltinResult_Number(&result, emitter ? double(emitter->pitch) : 1.0);
}

BUILTIN_ROUTINE(F_AudioEmitterPitch) {
    if (EmitterArgument(args)) Audio_EmitterSetPitch(QVGetInt32(args, 0), ArgF(args, 1));
}

BUILTIN_ROUTINE(F_AudioEmitterGetListenerMask) {
    SAudioEmitter* emitter = EmitterArgument(args);
    result.kind = VALUE_INT32;
    result.v32 = emitter ? int32_t(emitter->listenerMask) : 1;
}

BUILTIN_ROUTINE(F_AudioEmitterSetListenerMask) {
    if (EmitterArgument(args)) Audio_EmitterSetListenerMask(QVGetInt32(args, 0), QVGetUint32(args, 1));
}

// audio_play_sound_on(emitter, sound, loop, priority, [gain], [offset], [pitch], [listener_mask])
BUILTIN_ROUTINE(F_AudioPlaySoundOn) {
    if (!g_audioOn) return (void)BuiltinResult_Number(&result, -1);
    if (argc < 4) {
        Error_Report("audio_play_sound_on requires at least 4 arguments");
        return;
    }
    AudioPlayParams params;
    params.kind = 2;
    params.emitter = QVGetInt32(args, 0);
    params.sound = SoundArgument(args, 1, false);
    params.loop = QVGetBool(args, 2);
    params.priority = QVGetReal(args, 3);
    int extra = argc - 4;
    if (extra <= 4) {
        auto optional = [&](int i, double& into) {
            if (i < extra && args[4 + i].Kind() != VALUE_UNDEFINED) {
                double value = QVGetReal(args, 4 + i);
                into = value > 0.0 ? value : 0.0;
            }
        };
        optional(0, params.gain);
        optional(1, params.offset);
        optional(2, params.pitch);
        if (extra >= 4 && args[7].Kind() != VALUE_UNDEFINED) params.listenerMask = QVGetUint32(args, 7);
    }
    BuiltinResult_Number(&result, Audio_Play(params));
}

BUILTIN_ROUTINE(F_AudioFalloffSetModel) {
    uint32_t model = QVGetUint32(args, 0);
    if (g_audioOn) Audio_FalloffSetModel(model);
}

BUILTIN_ROUTINE(F_AudioMasterGain) {
    float gain = ArgF(args, 0);
    if (g_audioOn) Audio_SetMasterGain(0, gain);
}

BUILTIN_ROUTINE(F_AudioListenerSetPosition) {
    if (g_audioOn) Audio_ListenerSetPosition(QVGetInt32(args, 0), ArgF(args, 1), ArgF(args, 2), ArgF(args, 3));
}

BUILTIN_ROUTINE(F_AudioListenerSetVelocity) {
    if (g_audioOn) Audio_ListenerSetVelocity(QVGetInt32(args, 0), ArgF(args, 1), ArgF(args, 2), ArgF(args, 3));
}

BUILTIN_ROUTINE(F_AudioListenerSetOrientation) {
    SetOrientation(QVGetInt32(args, 0), args + 1);
}

BUILTIN_ROUTINE(F_AudioListenerGetData) {
    int32_t listener = QVGetInt32(args, 0);
    float data[12];
    if (!g_audioOn || !Audio_ListenerGetData(listener, data)) return (void)BuiltinResult_Number(&result, -1);
    static const char* const kKeys[12] = {"x",        "y",        "z",        "vx",   "vy",   "vz",
                                          "lookat_x", "lookat_y", "lookat_z", "up_x", "up_y", "up_z"};
    AsyncMapEntry entries[12];
    for (int i = 0; i < 12; ++i) entries[i] = {kKeys[i], double(data[i]), nullptr};
    result.kind = VALUE_INT32;
    result.v32 = g_AsyncMapServices.create(entries, 12);
}

// Registered with no arguments, yet it reads its listener index.
BUILTIN_ROUTINE(F_AudioGetListenerInfo) {
    int32_t listener = argc > 0 ? QVGetInt32(args, 0) : 0;
    if (!g_audioOn || listener != 0) return (void)BuiltinResult_Number(&result, -1);
    const AsyncMapEntry entries[] = {{"name", 0.0, "default"}, {"mask", 1.0, nullptr}, {"index", 0.0, nullptr}};
    BuiltinResult_Number(&result, g_AsyncMapServices.create(entries, 3));
}

BUILTIN_ROUTINE(F_AudioSetMasterGain) {
    int32_t listener = QVGetInt32(args, 0);
    float gain = ArgF(args, 1);
    if (g_audioOn) Audio_SetMasterGain(listener, gain);
}

BUILTIN_ROUTINE(F_AudioGetMasterGain) {
    int32_t listener = QVGetInt32(args, 0);
    BuiltinResult_Number(&result, g_audioOn ? Audio_GetMasterGain(listener) : 0.0);
}

BUILTIN_ROUTINE(F_AudioGetListenerCount) {
    BuiltinResult_Number(&result, g_audioOn ? 1 : 0);
}

BUILTIN_ROUTINE(F_AudioGetListenerMask) {
    result.kind = VALUE_INT32;
    result.v32 = g_audioOn ? int32_t(Audio_GetDefaultListenerMask()) : 0;
}

BUILTIN_ROUTINE(F_AudioSetListenerMask) {
    uint32_t mask = QVGetUint32(args, 0);
    if (g_audioOn) Audio_SetDefaultListenerMask(mask);
}

BUILTIN_ROUTINE(F_LinToDb) {
    BuiltinResult_Number(&result, 20.0 * std::log10(QVGetReal(args, 0)));
}

BUILTIN_ROUTINE(F_DbToLin) {
    BuiltinResult_Number(&result, std::pow(10.0, QVGetReal(args, 0) / 20.0));
}

// In the order of the sound module's registration (the builtins not built
// yet leave their places out).
void Function_Sound_Init() {
    Code_Function_Add("audio_listener_position", F_AudioListenerPosition, 3, 0);
    Code_Function_Add("audio_listener_velocity", F_AudioListenerVelocity, 3, 0);
    Code_Function_Add("audio_listener_orientation", F_AudioListenerOrientation, 6, 0);
    Code_Function_Add("audio_emitter_create", F_AudioEmitterCreate, 0, 0);
    Code_Function_Add("audio_emitter_free", F_AudioEmitterFree, 1, 0);
    Code_Function_Add("audio_emitter_exists", F_AudioEmitterExists, 1, 0);
    Code_Function_Add("audio_emitter_get_x", F_AudioEmitterGet<&SAudioEmitter::x>, 1, 0);
    Code_Function_Add("audio_emitter_get_y", F_AudioEmitterGet<&SAudioEmitter::y>, 1, 0);
    Code_Function_Add("audio_emitter_get_z", F_AudioEmitterGet<&SAudioEmitter::z>, 1, 0);
    Code_Function_Add("audio_emitter_position", F_AudioEmitterPosition, 4, 0);
    Code_Function_Add("audio_emitter_get_vx", F_AudioEmitterGet<&SAudioEmitter::vx>, 1, 0);
    Code_Function_Add("audio_emitter_get_vy", F_AudioEmitterGet<&SAudioEmitter::vy>, 1, 0);
    Code_Function_Add("audio_emitter_get_vz", F_AudioEmitterGet<&SAudioEmitter::vz>, 1, 0);
    Code_Function_Add("audio_emitter_velocity", F_AudioEmitterVelocity, 4, 0);
    Code_Function_Add("audio_emitter_falloff", F_AudioEmitterFalloff, 4, 0);
    Code_Function_Add("audio_emitter_get_gain", F_AudioEmitterGet<&SAudioEmitter::gain>, 1, 0);
    Code_Function_Add("audio_emitter_gain", F_AudioEmitterGain, 2, 0);
    Code_Function_Add("audio_emitter_get_pitch", F_AudioEmitterGetPitch, 1, 0);
    Code_Function_Add("audio_emitter_pitch", F_AudioEmitterPitch, 2, 0);
    Code_Function_Add("audio_emitter_get_listener_mask", F_AudioEmitterGetListenerMask, 1, 0);
    Code_Function_Add("audio_emitter_set_listener_mask", F_AudioEmitterSetListenerMask, 2, 0);
    Code_Function_Add("audio_system", F_AudioSystem, 0, 0);
    Code_Function_Add("audio_play_sound", F_AudioPlaySound, -1, 0);
    Code_Function_Add("audio_play_sound_on", F_AudioPlaySoundOn, -1, 0);
    Code_Function_Add("audio_falloff_set_model", F_AudioFalloffSetModel, 1, 0);
    Code_Function_Add("audio_stop_sound", F_AudioStopSound, 1, 0);
    Code_Function_Add("audio_is_playing", F_AudioIsPlaying, 1, 0);
    Code_Function_Add("audio_exists", F_AudioExists, 1, 0);
    Code_Function_Add("audio_system_is_available", F_AudioSystemIsAvailable, 0, 0);
    Code_Function_Add("audio_system_is_initialised", F_AudioSystemIsInitialised, 0, 0);
    Code_Function_Add("audio_sound_is_playable", F_AudioSoundIsPlayable, 1, 0);
    Code_Function_Add("audio_master_gain", F_AudioMasterGain, 1, 0);
    Code_Function_Add("audio_get_type", F_AudioGetType, 1, 0);
    Code_Function_Add("audio_stop_all", F_AudioStopAll, 0, 0);
    Code_Function_Add("audio_sound_length", F_AudioSoundLength, 1, 0);
    Code_Function_Add("audio_listener_set_position", F_AudioListenerSetPosition, 4, 0);
    Code_Function_Add("audio_listener_set_velocity", F_AudioListenerSetVelocity, 4, 0);
    Code_Function_Add("audio_listener_set_orientation", F_AudioListenerSetOrientation, 7, 0);
    Code_Function_Add("audio_listener_get_data", F_AudioListenerGetData, 1, 0);
    Code_Function_Add("audio_set_master_gain", F_AudioSetMasterGain, 2, 0);
    Code_Function_Add("audio_get_master_gain", F_AudioGetMasterGain, 1, 0);
    Code_Function_Add("audio_get_name", F_AudioGetName, 1, 0);
    Code_Function_Add("audio_get_listener_mask", F_AudioGetListenerMask, 0, 0);
    Code_Function_Add("audio_set_listener_mask", F_AudioSetListenerMask, 1, 0);
    Code_Function_Add("audio_get_listener_info", F_AudioGetListenerInfo, 0, 0);
    Code_Function_Add("audio_get_listener_count", F_AudioGetListenerCount, 0, 0);
    Code_Function_Add("lin_to_db", F_LinToDb, 1, 0);
    Code_Function_Add("db_to_lin", F_DbToLin, 1, 0);
}

void PostEvent(const AsyncMapEntry* entries, int32_t count, int32_t eventNumber) {
    int32_t map = g_AsyncMapServices.create(entries, count);
    if (map >= 0) Async_PostEvent(map, eventNumber);
}

}  // namespace

void Audio_Init(bool on) {
    g_audioOn = on;
    if (!on || g_engineUp) return;
    Audio_EngineInit();
    g_engineUp = true;
}

bool Audio_IsOn() {
    return g_audioOn;
}

void Audio_PrepareSounds() {
    if (g_audioOn) Audio_LoadGroupSounds(0);
}

void Audio_Update() {
    if (!g_audioOn || !g_engineUp) return;
    Audio_Tick();
    AudioEndedVoice ended[64];
    while (int32_t count = Audio_TakeEndedVoices(ended, 64)) {
        for (int32_t i = 0; i < count; ++i) {
            const AsyncMapEntry entries[] = {{"sound_id", double(ended[i].voiceId), nullptr},
                                             {"asset_id", double(ended[i].soundId), nullptr},
                                             {"was_stopped", ended[i].wasStopped ? 1.0 : 0.0, nullptr}};
            PostEvent(entries, 3, kEventPlaybackEnded);
        }
    }
}

void Audio_StopAllNow() {
    if (g_audioOn && g_engineUp) Audio_StopAll(true);
}

void Audio_PostSystemStatus() {
    const AsyncMapEntry entries[] = {{"event_type", 0.0, "audio_system_status"},
                                     {"status", 0.0, g_audioOn ? "available" : "unavailable"}};
    PostEvent(entries, 2, kEventSystem);
}

void Audio_Shutdown() {
    // Sounds read from a game that never started the engine go too: the next
    // run's sound ids start again at 0.
    if (!g_engineUp) return Audio_FreeSounds();
    Audio_EngineShutdown();
    g_engineUp = false;
}

bool SOND_Load(ChunkIn& in) {
    std::vector<SoundRecord> sounds;
    SOND_Layout(in, sounds);
    if (!in.Ok()) return false;
    for (const SoundRecord& record : sounds) {
        if (!record.present) continue;
        // A streamed sound plays from its own file, through a decoding
        // channel this engine does not have yet: it is registered without one.
        AudioSoundDesc desc{record.file, nullptr, record.kind, record.volume, record.group, record.fileIndex};
        Audio_RegisterSound(desc);
    }
    return true;
}

bool AUDO_Load(ChunkIn& in) {
    std::vector<ImageBytes> files;
    AUDO_Layout(in, files);
    if (!in.Ok()) return false;
    for (uint32_t i = 0; i < files.size(); ++i) Audio_AttachSoundData(0, int32_t(i), files[i].data, files[i].size);
    return true;
}

void Audio_Install() {
    Builtin_SetModuleInit(BUILTIN_MODULE_SOUND, Function_Sound_Init);
}
