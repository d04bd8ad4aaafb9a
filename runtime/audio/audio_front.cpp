/*
 * Connects game scripts to the audio engine: it registers the audio builtins, converts their
 * arguments, checks buffers and files before sound is made from them, and reports what the engine
 * has finished as async events. Calls that depend on the engine go through E(), a table of
 * function pointers that is either kEngine, bound to the real functions, or the null engine.
 * Audio_Init starts the engine and picks the table; Audio_Shutdown goes back to the null one.
 * While the real table is in use, Audio_Update ticks the engine and then drains its ended voices,
 * used queue buffers, finished group loads and recorded samples. The chunk loaders register the
 * game's sounds, groups and sample data directly, without E().
 */
#include "runtime/audio/audio_front.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio_device.h"
#include "runtime/audio/audio_bus_struct.h"
#include "runtime/audio/audio_device.h"
#include "runtime/audio/audio_effect_struct.h"
#include "runtime/audio/audio_emitters.h"
#include "runtime/audio/audio_front_engine.h"
#include "runtime/audio/audio_groups.h"
#include "runtime/audio/audio_options.h"
#include "runtime/audio/audio_ogg_channels.h"
#include "runtime/audio/audio_recording.h"
#include "runtime/audio/audio_script_sounds.h"
#include "runtime/audio/audio_sound_data.h"
#include "runtime/audio/audio_sounds.h"
#include "runtime/audio/audio_sync_groups.h"
#include "runtime/audio/audio_video_output.h"
#include "runtime/audio/audio_voices.h"
#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/runner_flags.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/data/chunk_layouts.h"
#include "runtime/io/async_request.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/io/load_save.h"
#include "runtime/script/console.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_results.h"
#include "runtime/script/builtin_variable.h"

// A reference, not a copy: a write here changes the debugOverlayFlags of g_RunnerFlags itself, so
// other readers of the runner flags see it too.
uint32_t& g_AudioDebugFlags = g_RunnerFlags.debugOverlayFlags;
// -1 stands for no group. It is written together with the overlay flags by the debugSyncGroup
// entry of kEngine.
int32_t g_AudioDebugSyncGroup = -1;

namespace {

// The first flag is what the caller of Audio_Init asked for, the second whether the engine has
// been started and not yet shut down. They are separate because Audio_Init(false) after a start
// leaves the engine up and only selects the null table; a later Audio_Init(true) then switches
// back without a second initialisation.
bool g_audioOn = false;
bool g_engineUp = false;


// The engine of the moment: the real one while audio is on and up, else the
// null one; SwitchEngine picks it again after either changes.
const AudioFrontEngine& E();
// Must be called after a write to either flag: E() returns a stored pointer and does not look at
// the flags itself. The definitions stand at the end, where kEngine can name the functions it is
// filled with.
void SwitchEngine();

// A builtin the engine serves whole.
template <TRoutine AudioFrontEngine::*Routine>
BUILTIN_ROUTINE(Served) {
    (E().*Routine)(result, self, other, argc, args);
}

// The numbers given to the async queue: 72 goes out with finished group loads, 73 with recorded
// samples, 74 with used queue buffers, 75 with the audio system's status and 80 with voices that
// ended.
constexpr int32_t kEventSaveLoad = 72;
constexpr int32_t kEventAudioRecording = 73;
constexpr int32_t kEventAudioPlayback = 74;
constexpr int32_t kEventSystem = 75;
constexpr int32_t kEventPlaybackEnded = 80;

// Tests the id with the real engine's Audio_IsPlayable. The play builtins may call this directly
// because they are themselves entries of kEngine; a builtin registered by its own name goes
// through E().soundArgument, as audio_exists does.
int32_t SoundArgument(RValue* args, int position, bool quiet) {
    return QVGetRefIndexChecked(args, position, REFTYPE_SOUND, Audio_IsPlayable, quiet);
}

float ArgF(RValue* args, int i) {
    return float(QVGetReal(args, i));
}

// ---- builtins -------------------------------------------------------------------------------

BUILTIN_ROUTINE(F_AudioSystem) {
    // The answer is 1 with audio on or off, as E() is not asked. audio_system_is_available is the
    // builtin that tells the two apart.
    result.kind = VALUE_INT32;
    result.v32 = 1;
}

// The optional gain, offset, pitch and listener mask after the fixed
// arguments: one extra argument gives the gain, two gain and offset, and so
// on; more than four extra arguments are all ignored, as is an undefined one.
void ReadOptionalPlayArguments(AudioPlayParams& params, int argc, RValue* args, int fixed) {
    // For audio_play_sound, fixed is 3: a call with 5 arguments has extra = 2, so gain and offset
    // are read while pitch and mask keep their defaults. A call with 8 has extra = 5 and returns
    // before reading a single one.
    const int extra = argc - fixed;
    if (extra > 4) return;
    auto optional = [&](int i, double& into) {
        if (i < extra && args[fixed + i].Kind() != VALUE_UNDEFINED) {
            double value = QVGetReal(args, fixed + i);
            into = value > 0.0 ? value : 0.0;  // negative and NaN give 0
        }
    };
    optional(0, params.gain);
    optional(1, params.offset);
    optional(2, params.pitch);
    // The mask is a word of bits, so it does not go through the lambda, whose clamp would turn a
    // negative value into 0. Larger counts have returned above, so the test means exactly four
    // extra arguments.
    if (extra >= 4 && args[fixed + 3].Kind() != VALUE_UNDEFINED) params.listenerMask = QVGetUint32(args, fixed + 3);
}

// audio_play_sound(sound, priority, loop, [gain], [offset], [pitch], [listener_mask])
BUILTIN_ROUTINE(F_AudioPlaySound) {
    // Registered with an argument count of -1, so the number passed has to be checked here before
    // args[0] to args[2] are read. On an error the result is left as the caller set it.
    if (argc < 3) {
        Error_Report("audio_play_sound requires at least 3 arguments");
        return;
    }
    AudioPlayParams params;
    params.sound = SoundArgument(args, 0, false);
    // Here the script gives priority before loop, while audio_play_sound_on and
    // audio_play_sound_at take loop before priority. The positions differ on purpose of the script
    // signatures, so code cannot be copied between these builtins without checking them.
    params.loop = QVGetBool(args, 2);
    params.priority = QVGetReal(args, 1);
    ReadOptionalPlayArguments(params, argc, args, 3);
    BuiltinResult_Number(&result, Audio_Play(params));
}

// audio_play_sound_at(sound, x, y, z, falloff_ref, falloff_max, falloff_factor, loop, priority, [gain], ...)
BUILTIN_ROUTINE(F_AudioPlaySoundAt) {
    if (argc < 9) {
        Error_Report("audio_play_sound_at requires at least 9 arguments");
        return;
    }
    AudioPlayParams params;
    // Kind 1 is a play at a position with its own falloff; kind 2, used by audio_play_sound_on,
    // names an emitter. Nine arguments are fixed here, so the optional gain is args[9] and the
    // listener mask args[12].
    params.kind = 1;
    params.sound = SoundArgument(args, 0, false);
    params.x = ArgF(args, 1);
    params.y = ArgF(args, 2);
    params.z = ArgF(args, 3);
    params.falloffRef = ArgF(args, 4);
    params.falloffMax = ArgF(args, 5);
    params.falloffFactor = ArgF(args, 6);
    params.loop = QVGetBool(args, 7);
    params.priority = QVGetReal(args, 8);
    ReadOptionalPlayArguments(params, argc, args, 9);
    BuiltinResult_Number(&result, Audio_Play(params));
}

// audio_play_sound_ext({sound, priority, loop, gain, offset, pitch, listener_mask, position | emitter})
// Members are read without touching the script's struct: an absent one keeps
// its default, and only a present "position" makes the play positional.
BUILTIN_ROUTINE(F_AudioPlaySoundExt) {
    QVObjectBase* options = QVGetStruct(args, 0);
    // Without a struct there is nothing to play from, and the script gets -1 in place of a voice
    // id.
    if (!options) return (void)BuiltinResult_Number(&result, -1);
    AudioPlayParams params;
    // One scratch value serves several lookups, so each member found is converted before the next
    // lookup is given the same scratch. The position has a scratch of its own, which nothing else
    // overwrites while its members are read.
    RValue scratch;
    double number;
    if (const RValue* sound = Audio_OptionMember(options, "sound", scratch)) params.sound = RValue_ToInt32(sound);
    if (Audio_OptionNumber(options, "priority", number)) params.priority = number;
    if (const RValue* loop = Audio_OptionMember(options, "loop", scratch)) params.loop = RValue_ToBool(loop);
    Audio_OptionNumber(options, "gain", params.gain);
    Audio_OptionNumber(options, "offset", params.offset);
    Audio_OptionNumber(options, "pitch", params.pitch);
    if (const RValue* mask = Audio_OptionMember(options, "listener_mask", scratch))
        params.listenerMask = uint32_t(RValue_ToInt32(mask));
    RValue positionScratch;
    if (const RValue* position = Audio_OptionMember(options, "position", positionScratch)) {
        // Set as soon as the member is present, before its type is looked at. A position that is
        // no struct still makes the play positional, with a null object for the lookups below.
        params.kind = 1;
        QVObjectBase* at = position->Kind() == VALUE_STRUCT ? position->pObj : nullptr;
        // Pairs each member name with the field it fills. The names are what scripts write, so
        // "falloff_fac" must keep its short spelling. The fields are floats while
        // Audio_OptionNumber writes a double, hence the detour through number; a member that is
        // absent leaves its field at the default.
        const struct {
            const char* name;
            float* into;
        } members[] = {{"x", &params.x},
                       {"y", &params.y},
                       {"z", &params.z},
                       {"falloff_ref", &params.falloffRef},
                       {"falloff_max", &params.falloffMax},
                       {"falloff_fac", &params.falloffFactor}};
        for (const auto& member : members)
            if (Audio_OptionNumber(at, member.name, number)) *member.into = float(number);
    } else if (const RValue* emitter = Audio_OptionMember(options, "emitter", scratch)) {
        // Reached only when there is no position: if the struct has both members, the position
        // wins and the emitter is not looked up.
        params.kind = 2;
        params.emitter = RValue_ToInt32(emitter);
    }
    BuiltinResult_Number(&result, Audio_Play(params));
}

BUILTIN_ROUTINE(F_AudioStopSound) {
    // The argument is converted in a statement of its own before the engine is chosen, so the
    // conversion takes place with audio off as well. Most of the short builtins below follow this
    // pattern.
    int32_t id = QVGetInt32(args, 0);
    E().stopSound(id);
}

BUILTIN_ROUTINE(F_AudioIsPlaying) {
    int32_t id = QVGetInt32(args, 0);
    BuiltinResult_Number(&result, E().isPlaying(id) ? 1 : 0);
}

BUILTIN_ROUTINE(F_AudioExists) {
    // The quiet argument is true here and false in the play builtins, because asking about a sound
    // that may not exist is the point of this call. The test for id >= 0 keeps a negative id from
    // reaching Audio_IsPlayable.
    int32_t id = E().soundArgument(args, 0, true);
    BuiltinResult_Number(&result, id >= 0 && Audio_IsPlayable(id) ? 1 : 0);
}

BUILTIN_ROUTINE(F_AudioSystemIsAvailable) {
    BuiltinResult_Bool(&result, E().available);
}

// Answers true without asking E(), so it says nothing about whether sound can be heard.
BUILTIN_ROUTINE(F_AudioSystemIsInitialised) {
    BuiltinResult_Bool(&result, true);
}

BUILTIN_ROUTINE(F_AudioSoundIsPlayable) {
    int32_t id = QVGetInt32(args, 0);
    BuiltinResult_Number(&result, E().isPlayable(id) ? 1 : 0);
}

BUILTIN_ROUTINE(F_AudioGetType) {
    int32_t id = QVGetInt32(args, 0);
    // Sounds and voices share one range of ids: from AUDIO_VOICE_THRESHOLD up an id is a voice,
    // below it a sound. A voice is replaced by the sound it plays, and one that can no longer be
    // found by -1, which the engine then answers as it does an unknown sound. The length, name and
    // audio group builtins do the same.
    if (id >= AUDIO_VOICE_THRESHOLD) {
        SAudioVoice* voice = E().findVoice(id);
        id = voice ? int32_t(voice->soundId) : -1;
    }
    BuiltinResult_Number(&result, E().soundType(id));
}

BUILTIN_ROUTINE(F_AudioStopAll) {
    E().stopAll(false);
}

BUILTIN_ROUTINE(F_AudioSoundLength) {
    int32_t id = QVGetInt32(args, 0);
    if (id >= AUDIO_VOICE_THRESHOLD) {
        SAudioVoice* voice = E().findVoice(id);
        id = voice ? int32_t(voice->soundId) : -1;
    }
    BuiltinResult_Number(&result, E().soundLength(id));
}

BUILTIN_ROUTINE(F_AudioGetName) {
    int32_t id = QVGetInt32(args, 0);
    if (id >= AUDIO_VOICE_THRESHOLD) {
        SAudioVoice* voice = E().findVoice(id);
        id = voice ? int32_t(voice->soundId) : -1;
    }
    const char* name = E().soundName(id);
    // A null name is replaced by a fixed text, so the script gets a string whatever id it passed.
    RValue_SetString(&result, name ? name : "<undefined>");
}

// ---- listener and emitters ------------------------------------------------------------------


BUILTIN_ROUTINE(F_AudioListenerPosition) {
    Audio_ListenerSetPosition(0, ArgF(args, 0), ArgF(args, 1), ArgF(args, 2));
}

BUILTIN_ROUTINE(F_AudioListenerVelocity) {
    Audio_ListenerSetVelocity(0, ArgF(args, 0), ArgF(args, 1), ArgF(args, 2));
}

// Takes args from the first direction value on, so the form with a listener index and the form
// without can share it. It is used by builtins registered by name and therefore goes through E().
void SetOrientation(int32_t listener, RValue* args) {
    const float at[3] = {ArgF(args, 0), ArgF(args, 1), ArgF(args, 2)};
    const float up[3] = {ArgF(args, 3), ArgF(args, 4), ArgF(args, 5)};
    E().listenerSetOrientation(listener, at, up);
}

BUILTIN_ROUTINE(F_AudioListenerOrientation) {
    SetOrientation(0, args);
}

BUILTIN_ROUTINE(F_AudioEmitterCreate) {
    BuiltinResult_Number(&result, E().emitterCreate());
}

BUILTIN_ROUTINE(F_AudioEmitterExists) {
    int32_t index = QVGetInt32(args, 0);
    BuiltinResult_Bool(&result, E().emitterExists(index));
}

// With the real engine an index that names no emitter is reported and gives null. The setters
// below use the answer only as a gate and then pass the index on to Audio_EmitterSet functions,
// which also update the sources of the emitter's voices. Writing to the returned record instead
// would leave voices that are already playing unchanged.
SAudioEmitter* EmitterArgument(RValue* args) {
    return E().emitter(QVGetInt32(args, 0));
}

BUILTIN_ROUTINE(F_AudioEmitterFree) {
    if (EmitterArgument(args)) Audio_EmitterFree(QVGetInt32(args, 0));
}

// One routine per float field, chosen by the member pointer at registration. It gives 0 when there
// is no emitter; pitch and listener mask have getters of their own because they answer 1 in that
// case.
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
    // The mask goes back as a signed number with the same bits, so a mask with the top bit set
    // reads as negative: 0x80000000 arrives as -2147483648.
    result.v32 = emitter ? int32_t(emitter->listenerMask) : 1;
}

BUILTIN_ROUTINE(F_AudioEmitterSetListenerMask) {
    if (EmitterArgument(args)) Audio_EmitterSetListenerMask(QVGetInt32(args, 0), QVGetUint32(args, 1));
}

// audio_play_sound_on(emitter, sound, loop, priority, [gain], [offset], [pitch], [listener_mask])
BUILTIN_ROUTINE(F_AudioPlaySoundOn) {
    if (argc < 4) {
        Error_Report("audio_play_sound_on requires at least 4 arguments");
        return;
    }
    AudioPlayParams params;
    // The emitter is handed on as an index and is not resolved here. It comes first and the sound
    // second, which is why SoundArgument reads position 1 and four arguments are fixed.
    params.kind = 2;
    params.emitter = QVGetInt32(args, 0);
    params.sound = SoundArgument(args, 1, false);
    params.loop = QVGetBool(args, 2);
    params.priority = QVGetReal(args, 3);
    ReadOptionalPlayArguments(params, argc, args, 4);
    BuiltinResult_Number(&result, Audio_Play(params));
}

BUILTIN_ROUTINE(F_AudioFalloffSetModel) {
    uint32_t model = QVGetUint32(args, 0);
    E().falloffSetModel(model);
}

// Takes no listener index and sets listener 0, the only one there is; audio_set_master_gain is the
// form with an index.
BUILTIN_ROUTINE(F_AudioMasterGain) {
    float gain = ArgF(args, 0);
    E().setMasterGain(0, gain);
}

BUILTIN_ROUTINE(F_AudioListenerSetPosition) {
    Audio_ListenerSetPosition(QVGetInt32(args, 0), ArgF(args, 1), ArgF(args, 2), ArgF(args, 3));
}

BUILTIN_ROUTINE(F_AudioListenerSetVelocity) {
    Audio_ListenerSetVelocity(QVGetInt32(args, 0), ArgF(args, 1), ArgF(args, 2), ArgF(args, 3));
}

BUILTIN_ROUTINE(F_AudioListenerSetOrientation) {
    // Skips the listener index: the forward direction then comes from args[1] to args[3] and the
    // up direction from args[4] to args[6].
    SetOrientation(QVGetInt32(args, 0), args + 1);
}

BUILTIN_ROUTINE(F_AudioListenerGetData) {
    int32_t listener = QVGetInt32(args, 0);
    float data[12];
    // The array is not initialised, so it may be read only after the call has answered true. For
    // an unknown listener the script gets -1 and no map is made.
    if (!E().listenerGetData(listener, data)) return (void)BuiltinResult_Number(&result, -1);
    // The order has to match the layout Audio_ListenerGetData writes: position, velocity, at, up.
    // So data[6] goes out as lookat_x and data[9] as up_x.
    static const char* const kKeys[12] = {"x",        "y",        "z",        "vx",   "vy",   "vz",
                                          "lookat_x", "lookat_y", "lookat_z", "up_x", "up_y", "up_z"};
    AsyncMapEntry entries[12];
    // An entry is a key, a number and a text; with a null text the number is the value.
    for (int i = 0; i < 12; ++i) entries[i] = {kKeys[i], double(data[i]), nullptr};
    result.kind = VALUE_INT32;
    result.v32 = g_AsyncMapServices.create(entries, 12);
}

// Registered with no arguments, yet it reads its listener index.
BUILTIN_ROUTINE(F_AudioGetListenerInfo) {
    // The count is tested before args[0] is touched; a call without arguments means listener 0.
    int32_t listener = argc > 0 ? QVGetInt32(args, 0) : 0;
    if (E().listenerCount == 0 || listener != 0) return (void)BuiltinResult_Number(&result, -1);
    const AsyncMapEntry entries[] = {{"name", 0.0, "default"}, {"mask", 1.0, nullptr}, {"index", 0.0, nullptr}};
    BuiltinResult_Number(&result, g_AsyncMapServices.create(entries, 3));
}

BUILTIN_ROUTINE(F_AudioSetMasterGain) {
    int32_t listener = QVGetInt32(args, 0);
    float gain = ArgF(args, 1);
    E().setMasterGain(listener, gain);
}

BUILTIN_ROUTINE(F_AudioGetMasterGain) {
    int32_t listener = QVGetInt32(args, 0);
    BuiltinResult_Number(&result, E().getMasterGain(listener));
}

BUILTIN_ROUTINE(F_AudioGetListenerCount) {
    BuiltinResult_Number(&result, E().listenerCount);
}

BUILTIN_ROUTINE(F_AudioGetListenerMask) {
    result.kind = VALUE_INT32;
    result.v32 = int32_t(E().getDefaultListenerMask());
}

BUILTIN_ROUTINE(F_AudioSetListenerMask) {
    uint32_t mask = QVGetUint32(args, 0);
    E().setDefaultListenerMask(mask);
}

BUILTIN_ROUTINE(F_AudioPauseSound) {
    int32_t id = QVGetInt32(args, 0);
    E().pauseSound(id);
}

BUILTIN_ROUTINE(F_AudioResumeSound) {
    int32_t id = QVGetInt32(args, 0);
    E().resumeSound(id);
}

BUILTIN_ROUTINE(F_AudioPauseAll) {
    E().pauseAll();
}

BUILTIN_ROUTINE(F_AudioResumeAll) {
    E().resumeAll();
}

BUILTIN_ROUTINE(F_AudioIsPaused) {
    int32_t id = QVGetInt32(args, 0);
    BuiltinResult_Number(&result, E().isPaused(id) ? 1 : 0);
}

BUILTIN_ROUTINE(F_AudioChannelNum) {
    int32_t count = QVGetInt32(args, 0);
    E().setChannelCount(count);
}

BUILTIN_ROUTINE(F_AudioSoundGetAudioGroup) {
    int32_t id = QVGetInt32(args, 0);
    if (id >= AUDIO_VOICE_THRESHOLD) {
        SAudioVoice* voice = E().findVoice(id);
        id = voice ? int32_t(voice->soundId) : -1;
    }
    result.kind = VALUE_INT32;
    result.v32 = E().soundGroup(id);
}

// ---- sound and voice properties ---------------------------------------------------------------

BUILTIN_ROUTINE(F_AudioSoundGain) {
    int32_t id = QVGetInt32(args, 0);
    float gain = QVGetFloat(args, 1);
    int32_t time = QVGetInt32(args, 2);
    E().soundGain(id, gain, time);
}

BUILTIN_ROUTINE(F_AudioSoundGetGain) {
    int32_t id = QVGetInt32(args, 0);
    BuiltinResult_Number(&result, E().soundGetGain(id));
}

BUILTIN_ROUTINE(F_AudioSoundPitch) {
    int32_t id = QVGetInt32(args, 0);
    float pitch = QVGetFloat(args, 1);
    E().soundPitch(id, pitch);
}

BUILTIN_ROUTINE(F_AudioSoundGetPitch) {
    int32_t id = QVGetInt32(args, 0);
    BuiltinResult_Number(&result, E().soundGetPitch(id));
}

BUILTIN_ROUTINE(F_AudioSoundSetTrackPosition) {
    int32_t id = QVGetInt32(args, 0);
    float seconds = QVGetFloat(args, 1);
    E().setTrackPosition(id, seconds);
}

BUILTIN_ROUTINE(F_AudioSoundGetTrackPosition) {
    int32_t id = QVGetInt32(args, 0);
    BuiltinResult_Number(&result, E().getTrackPosition(id));
}

BUILTIN_ROUTINE(F_AudioSoundLoop) {
    int32_t id = QVGetInt32(args, 0);
    bool on = QVGetBool(args, 1);
    E().soundLoop(id, on);
}

BUILTIN_ROUTINE(F_AudioSoundGetLoop) {
    int32_t id = QVGetInt32(args, 0);
    BuiltinResult_Bool(&result, E().soundGetLoop(id));
}

// One body serves both ends of a loop: registered with false it handles the loop start, with true
// the loop end. The getter below works the same way.
template <bool End>
BUILTIN_ROUTINE(F_AudioSoundLoopPoint) {
    int32_t id = QVGetInt32(args, 0);
    double seconds = QVGetReal(args, 1);
    E().soundLoopPoint(id, End, seconds);
}

template <bool End>
BUILTIN_ROUTINE(F_AudioSoundGetLoopPoint) {
    int32_t id = QVGetInt32(args, 0);
    BuiltinResult_Number(&result, E().soundGetLoopPoint(id, End));
}

BUILTIN_ROUTINE(F_AudioSoundSetListenerMask) {
    int32_t id = QVGetInt32(args, 0);
    uint32_t mask = QVGetUint32(args, 1);
    E().soundSetListenerMask(id, mask);
}

BUILTIN_ROUTINE(F_AudioSoundGetListenerMask) {
    int32_t id = QVGetInt32(args, 0);
    result.kind = VALUE_INT32;
    result.v32 = int32_t(E().soundGetListenerMask(id));
}

// ---- audio groups ---------------------------------------------------------------------------

BUILTIN_ROUTINE(F_AudioGroupLoad) {
    // Audio_GroupLoadFile asks E() itself, so calling it here does not pass the null engine by.
    // The builtins for buffer sounds, play queues and creating streams rely on their Audio_
    // wrappers in the same way.
    BuiltinResult_Bool(&result, Audio_GroupLoadFile(QVGetInt32(args, 0)));
}

BUILTIN_ROUTINE(F_AudioGroupUnload) {
    int32_t group = QVGetInt32(args, 0);
    BuiltinResult_Bool(&result, E().groupUnload(group));
}

BUILTIN_ROUTINE(F_AudioGroupIsLoaded) {
    int32_t group = QVGetInt32(args, 0);
    BuiltinResult_Bool(&result, E().groupIsLoaded(group));
}

BUILTIN_ROUTINE(F_AudioGroupLoadProgress) {
    int32_t group = QVGetInt32(args, 0);
    BuiltinResult_Number(&result, E().groupLoadProgress(group));
}

BUILTIN_ROUTINE(F_AudioGroupName) {
    int32_t group = QVGetInt32(args, 0);
    RValue_SetString(&result, E().groupName(group));
}

BUILTIN_ROUTINE(F_AudioGroupStopAll) {
    int32_t group = QVGetInt32(args, 0);
    E().groupStopAll(group);
}

BUILTIN_ROUTINE(F_AudioGroupSetGain) {
    int32_t group = QVGetInt32(args, 0);
    float gain = QVGetFloat(args, 1);
    int32_t time = QVGetInt32(args, 2);
    E().groupSetGain(group, gain, time);
}

BUILTIN_ROUTINE(F_AudioGroupGetGain) {
    int32_t group = QVGetInt32(args, 0);
    BuiltinResult_Number(&result, E().groupGain(group));
}

BUILTIN_ROUTINE(F_AudioGroupGetAssets) {
    int32_t group = QVGetInt32(args, 0);
    RValue list;
    // The array is made before the assets are asked for, so a group with none gives the script an
    // empty array and not undefined.
    list.pArray = Array_New();
    list.flags = 0;
    list.kind = VALUE_ARRAY;
    int i = 0;
    for (int32_t id : E().groupAssets(group)) {
        RValue value;
        value.kind = VALUE_INT32;
        value.v32 = id;
        RValue_SetArrayElement(&list, &value, nullptr, i++);
    }
    result = list;
}

// ---- recording ------------------------------------------------------------------------------

BUILTIN_ROUTINE(F_AudioStartRecording) {
    int32_t device = QVGetInt32(args, 0);
    result.kind = VALUE_INT32;
    result.v32 = E().startRecording(device);
}

BUILTIN_ROUTINE(F_AudioStopRecording) {
    int32_t recorder = QVGetInt32(args, 0);
    result.kind = VALUE_INT32;
    result.v32 = E().stopRecording(recorder);
}

BUILTIN_ROUTINE(F_AudioGetRecorderCount) {
    result.kind = VALUE_INT32;
    result.v32 = E().recorderCount();
}

BUILTIN_ROUTINE(F_AudioGetRecorderInfo) {
    int32_t device = QVGetInt32(args, 0);
    result.kind = VALUE_INT32;
    // Set before the lookup so that the early return leaves -1 as the answer. The entries hold
    // name.c_str(), a pointer into a local string, so the map has to be created before this
    // routine returns.
    result.v32 = -1;
    std::string name;
    if (!E().recorderInfo(device, &name)) return;
    const AsyncMapEntry entries[] = {{"name", 0.0, name.c_str()},
                                     {"index", double(device), nullptr},
                                     {"data_format", 4.0, nullptr},
                                     {"sample_rate", 16000.0, nullptr},
                                     {"channels", 0.0, nullptr}};
    result.v32 = g_AsyncMapServices.create(entries, 5);
}

// ---- sync groups ----------------------------------------------------------------------------

BUILTIN_ROUTINE(F_AudioCreateSyncGroup) {
    // Read as a number and not as a bool: 0 and negative values give a group that does not loop, 1
    // one that does.
    bool loop = QVGetInt32(args, 0) > 0;
    result.kind = VALUE_INT32;
    result.v32 = E().syncCreate(loop);
}

BUILTIN_ROUTINE(F_AudioDestroySyncGroup) {
    int32_t group = QVGetInt32(args, 0);
    E().syncDestroy(group);
}

// audio_play_in_sync_group(group, sound): arguments 2 and 3 are not read.
BUILTIN_ROUTINE(F_AudioPlayInSyncGroup) {
    result.kind = VALUE_INT32;
    result.v32 = -1;
    int32_t group = QVGetInt32(args, 0);
    int32_t sound = SoundArgument(args, 1, false);
    result.v32 = SyncGroup_Play(group, sound);
}

// Apply points at a member of the table that is itself a function pointer. It is looked up in E()
// at each call, so the start, pause, resume and stop builtins follow a switch of engine without
// being registered again.
template <void (*AudioFrontEngine::*Apply)(int32_t)>
BUILTIN_ROUTINE(F_AudioSyncGroupCommand) {
    int32_t group = QVGetInt32(args, 0);
    (E().*Apply)(group);
}

BUILTIN_ROUTINE(F_AudioSyncGroupGetTrackPos) {
    int32_t group = QVGetInt32(args, 0);
    BuiltinResult_Number(&result, E().syncTrackPosition(group));
}

BUILTIN_ROUTINE(F_AudioSyncGroupIsPlaying) {
    int32_t group = QVGetInt32(args, 0);
    BuiltinResult_Bool(&result, E().syncIsPlaying(group));
}

BUILTIN_ROUTINE(F_AudioSyncGroupIsPaused) {
    int32_t group = QVGetInt32(args, 0);
    BuiltinResult_Bool(&result, E().syncIsPaused(group));
}

// ---- buffer sounds, play queues and streams --------------------------------------------------

// A sound reference (the script's handle of a sound id; -1 when there is none).
void SoundReference(RValue& result, int32_t id) {
    // The type goes into the upper 32 bits and the id into the lower. The cast of the id to
    // uint32_t matters for -1: it gives 0xFFFFFFFF in the lower half, while sign extension would
    // fill the upper half with ones and destroy the type.
    result.v64 = int64_t((uint64_t(REFTYPE_SOUND) << 32) | uint32_t(id));
    result.flags = 0;
    result.kind = VALUE_REF;
}

BUILTIN_ROUTINE(F_AudioCreateBufferSound) {
    SoundReference(result, Audio_CreateBufferSoundFrom(QVGetInt32(args, 0), QVGetInt32(args, 1), QVGetInt32(args, 2),
                                                       QVGetInt32(args, 3), QVGetInt32(args, 4), QVGetInt32(args, 5)));
}

BUILTIN_ROUTINE(F_AudioFreeBufferSound) {
    int32_t id = QVGetInt32(args, 0);
    BuiltinResult_Bool(&result, Audio_FreeBufferSoundOf(id));
}

BUILTIN_ROUTINE(F_AudioCreatePlayQueue) {
    int32_t format = QVGetInt32(args, 0), rate = QVGetInt32(args, 1), channels = QVGetInt32(args, 2);
    result.kind = VALUE_INT32;
    result.v32 = Audio_CreatePlayQueueChecked(format, rate, channels);
}

// Registered with no arguments, yet it reads its queue.
BUILTIN_ROUTINE(F_AudioFreePlayQueue) {
    int32_t queue = argc > 0 ? QVGetInt32(args, 0) : -1;
    BuiltinResult_Bool(&result, Audio_FreePlayQueueAndReport(queue));
}

BUILTIN_ROUTINE(F_AudioQueueSound) {
    int32_t queue = QVGetInt32(args, 0), buffer = QVGetInt32(args, 1);
    int32_t offset = QVGetInt32(args, 2), length = QVGetInt32(args, 3);
    result.kind = VALUE_INT32;
    result.v32 = Audio_QueueSoundChecked(queue, buffer, offset, length);
}

BUILTIN_ROUTINE(F_AudioCreateStream) {
    const char* name = QVGetString(args, 0);
    SoundReference(result, Audio_CreateStreamFromFile(name));
}

BUILTIN_ROUTINE(F_AudioDestroyStream) {
    int32_t id = QVGetInt32(args, 0);
    result.kind = VALUE_INT32;
    result.v32 = E().destroyStream(id);
}

// ---- debugging and deprecated builtins -------------------------------------------------------

// ---- buses and effects ----------------------------------------------------------------------

// The AudioBus a builtin is given: a struct of any other class is the
// script's error, as a value that is no struct at all is the conversion's.
AudioBusStruct* BusArgument(RValue* args, int position, const char* builtin) {
    QVObjectBase* object = QVGetStruct(args, position);
    if (!object) return nullptr;
    // This test is what makes the static_cast below valid. The message counts arguments from 1, so
    // a wrong struct in args[1] is reported as argument 2.
    if (object->m_kind != OBJECT_KIND_AUDIO_BUS) {
        Error_Report("%s argument %d is not an AudioBus", builtin, position + 1);
        return nullptr;
    }
    return static_cast<AudioBusStruct*>(object);
}

BUILTIN_ROUTINE(F_AudioEmitterBus) {
    SAudioEmitter* emitter = EmitterArgument(args);
    AudioBusStruct* bus = BusArgument(args, 1, "audio_emitter_bus");
    // Tested after both arguments have been read, so a call in which both are wrong has both of
    // them looked at.
    if (!emitter || !bus) return;
    // The script's struct holds the id of a bus and not a pointer to it, so the bus is looked up
    // at each call. If it is not found the emitter stays on the bus it had.
    if (MixerBus* target = MixerBusGraph_FindBus(bus->m_busId)) MixerBusGraph_RouteEmitter(emitter, target);
}

// An emitter on the main bus gives the main bus's struct, the one
// audio_bus_main gives.
BUILTIN_ROUTINE(F_AudioEmitterGetBus) {
    SAudioEmitter* emitter = EmitterArgument(args);
    // Undefined is the answer in three cases: no such emitter, an emitter with a null bus, and a
    // bus for which no struct is found.
    AudioBusStruct* bus = emitter && emitter->bus ? Audio_FindBusStruct(emitter->bus->id) : nullptr;
    if (bus) BuiltinResult_Struct(&result, bus);
    else BuiltinResult_Undefined(&result);
}

BUILTIN_ROUTINE(F_AudioBusCreate) {
    AudioBusStruct* bus = Audio_BusCreate();
    if (bus) BuiltinResult_Struct(&result, bus);
    else BuiltinResult_Undefined(&result);
}

BUILTIN_ROUTINE(F_AudioEffectCreate) {
    if (argc < 1) {
        Error_Report("audio_effect_create requires at least 1 argument");
        return;
    }
    const int32_t type = QVGetInt32(args, 0);
    // The conversion is attempted only for an argument that is present and not undefined, so
    // leaving the options out does not count as passing a wrong type. The effect is then created
    // with null options.
    QVObjectBase* options = argc > 1 && args[1].Kind() != VALUE_UNDEFINED ? QVGetStruct(args, 1) : nullptr;
    AudioEffectStruct* effect = Audio_EffectCreate(type, options);
    if (effect) BuiltinResult_Struct(&result, effect);
    else BuiltinResult_Undefined(&result);
}

BUILTIN_ROUTINE(F_AudioBusGetEmitters) {
    AudioBusStruct* bus = E().busArgument(args, 0, "audio_bus_get_emitters");
    RValue list;
    list.pArray = Array_New();
    list.flags = 0;
    list.kind = VALUE_ARRAY;
    const std::vector<int32_t> emitters = bus ? Audio_BusGetEmitters(bus) : std::vector<int32_t>{};
    // Stores from the last element down, 2, 1, 0 for three emitters, so the first store already
    // needs the final length and the others fit in it. The index is signed because an empty list
    // starts at -1, which ends the loop before its first round.
    for (int32_t i = int32_t(emitters.size()) - 1; i >= 0; --i) {
        RValue value(double(emitters[size_t(i)]));
        RValue_SetArrayElement(&list, &value, nullptr, i);
    }
    result = list;
}

BUILTIN_ROUTINE(F_AudioBusClearEmitters) {
    AudioBusStruct* bus = E().busArgument(args, 0, "audio_bus_clear_emitters");
    if (bus) Audio_BusClearEmitters(bus);
    BuiltinResult_Undefined(&result);
}

BUILTIN_ROUTINE(F_AudioDebug) {
    bool on = QVGetBool(args, 0);
    // The engine stores the whole word and merges nothing, so this call also replaces the bits
    // that audio_sync_group_debug has set, and that one replaces these. The later of the two calls
    // decides.
    E().setDebugFlags(on ? 0x40000010u : 0u);
}

BUILTIN_ROUTINE(F_AudioSyncGroupDebug) {
    int32_t group = QVGetInt32(args, 0);
    E().debugSyncGroup(group);
    BuiltinResult_Number(&result, 0);
}

// Device commands of the Windows multimedia interface have no device here:
// the reply is empty, with audio on or off.
BUILTIN_ROUTINE(F_MCICommand) {
    // The text is not used; the call is there so that the argument still goes through the string
    // conversion.
    QVGetString(args, 0);
    RValue_SetString(&result, "");
}

template <const char* Line>
BUILTIN_ROUTINE(F_AudioDeprecated) {
    if (g_pDebugConsole) g_pDebugConsole->Output("%s", Line);
}

// Arrays with names, because a string literal cannot be a template argument in C++. Each one gives
// F_AudioDeprecated an instance with its own line.
constexpr char kPlayMusic[] = "audio_play_music :: deprecated function\n";
constexpr char kStopMusic[] = "audio_stop_music :: deprecated function\n";
constexpr char kPauseMusic[] = "audio_pause_music :: deprecated function\n";
constexpr char kResumeMusic[] = "audio_resume_music :: deprecated function\n";
constexpr char kMusicGain[] = "audio_music_gain :: deprecated function\n";

BUILTIN_ROUTINE(F_AudioMusicIsPlaying) {
    if (g_pDebugConsole) g_pDebugConsole->Output("audio_music_is_playing :: deprecated function\n");
    BuiltinResult_Bool(&result, false);
}

BUILTIN_ROUTINE(F_LinToDb) {
    // A gain of 1 gives 0 dB, 0.5 about -6.02 and 10 gives 20. A gain of 0 gives minus infinity
    // and a negative one NaN, as log10 does.
    BuiltinResult_Number(&result, 20.0 * std::log10(QVGetReal(args, 0)));
}

BUILTIN_ROUTINE(F_DbToLin) {
    // The inverse of lin_to_db: 0 dB gives 1, -20 gives 0.1 and minus infinity gives 0.
    BuiltinResult_Number(&result, std::pow(10.0, QVGetReal(args, 0) / 20.0));
}

}  // namespace

// In the order of the sound module's registration (the builtins the runtime
// does not have leave their places out).
void Function_Sound_Init() {
    // The third value is the argument count, -1 for the builtins that take a varying number and
    // check it themselves. Served entries fetch their whole routine from E() at each call, while
    // F_ routines registered directly ask E() inside if they need the engine. A routine that calls
    // the engine without E() must therefore be registered through Served.
    Code_Function_Add("MCI_command", F_MCICommand, 1, 0);
    Code_Function_Add("audio_listener_position", Served<&AudioFrontEngine::listenerPosition>, 3, 0);
    Code_Function_Add("audio_listener_velocity", Served<&AudioFrontEngine::listenerVelocity>, 3, 0);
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
    Code_Function_Add("audio_emitter_get_bus", F_AudioEmitterGetBus, 1, 0);
    Code_Function_Add("audio_emitter_bus", Served<&AudioFrontEngine::emitterBus>, 2, 0);
    Code_Function_Add("audio_system", F_AudioSystem, 0, 0);
    Code_Function_Add("audio_play_sound", Served<&AudioFrontEngine::playSound>, -1, 0);
    Code_Function_Add("audio_play_sound_on", Served<&AudioFrontEngine::playSoundOn>, -1, 0);
    Code_Function_Add("audio_play_sound_at", Served<&AudioFrontEngine::playSoundAt>, -1, 0);
    Code_Function_Add("audio_play_sound_ext", Served<&AudioFrontEngine::playSoundExt>, 1, 0);
    Code_Function_Add("audio_falloff_set_model", F_AudioFalloffSetModel, 1, 0);
    Code_Function_Add("audio_stop_sound", F_AudioStopSound, 1, 0);
    Code_Function_Add("audio_pause_sound", F_AudioPauseSound, 1, 0);
    Code_Function_Add("audio_resume_sound", F_AudioResumeSound, 1, 0);
    Code_Function_Add("audio_pause_all", F_AudioPauseAll, 0, 0);
    Code_Function_Add("audio_resume_all", F_AudioResumeAll, 0, 0);
    Code_Function_Add("audio_is_playing", F_AudioIsPlaying, 1, 0);
    Code_Function_Add("audio_is_paused", F_AudioIsPaused, 1, 0);
    Code_Function_Add("audio_exists", F_AudioExists, 1, 0);
    Code_Function_Add("audio_system_is_available", F_AudioSystemIsAvailable, 0, 0);
    Code_Function_Add("audio_system_is_initialised", F_AudioSystemIsInitialised, 0, 0);
    Code_Function_Add("audio_sound_is_playable", F_AudioSoundIsPlayable, 1, 0);
    Code_Function_Add("audio_master_gain", F_AudioMasterGain, 1, 0);
    Code_Function_Add("audio_get_type", F_AudioGetType, 1, 0);
    Code_Function_Add("audio_channel_num", F_AudioChannelNum, 1, 0);
    // These names stay registered with their argument counts, so a script that calls them still
    // finds a builtin; it writes a line to the debug console and does nothing else.
    Code_Function_Add("audio_play_music", F_AudioDeprecated<kPlayMusic>, 2, 0);
    Code_Function_Add("audio_stop_music", F_AudioDeprecated<kStopMusic>, 0, 0);
    Code_Function_Add("audio_pause_music", F_AudioDeprecated<kPauseMusic>, 0, 0);
    Code_Function_Add("audio_resume_music", F_AudioDeprecated<kResumeMusic>, 0, 0);
    Code_Function_Add("audio_music_is_playing", F_AudioMusicIsPlaying, 0, 0);
    Code_Function_Add("audio_music_gain", F_AudioDeprecated<kMusicGain>, 2, 0);
    Code_Function_Add("audio_sound_gain", F_AudioSoundGain, 3, 0);
    Code_Function_Add("audio_sound_pitch", F_AudioSoundPitch, 2, 0);
    Code_Function_Add("audio_stop_all", F_AudioStopAll, 0, 0);
    Code_Function_Add("audio_sound_length", F_AudioSoundLength, 1, 0);
    Code_Function_Add("audio_listener_set_position", Served<&AudioFrontEngine::listenerSetPosition>, 4, 0);
    Code_Function_Add("audio_listener_set_velocity", Served<&AudioFrontEngine::listenerSetVelocity>, 4, 0);
    Code_Function_Add("audio_listener_set_orientation", F_AudioListenerSetOrientation, 7, 0);
    Code_Function_Add("audio_listener_get_data", F_AudioListenerGetData, 1, 0);
    Code_Function_Add("audio_set_master_gain", F_AudioSetMasterGain, 2, 0);
    Code_Function_Add("audio_get_master_gain", F_AudioGetMasterGain, 1, 0);
    Code_Function_Add("audio_sound_get_gain", F_AudioSoundGetGain, 1, 0);
    Code_Function_Add("audio_sound_get_pitch", F_AudioSoundGetPitch, 1, 0);
    Code_Function_Add("audio_get_name", F_AudioGetName, 1, 0);
    Code_Function_Add("audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2, 0);
    Code_Function_Add("audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1, 0);
    Code_Function_Add("audio_sound_loop", F_AudioSoundLoop, 2, 0);
    Code_Function_Add("audio_sound_get_loop", F_AudioSoundGetLoop, 1, 0);
    Code_Function_Add("audio_sound_loop_start", F_AudioSoundLoopPoint<false>, 2, 0);
    Code_Function_Add("audio_sound_get_loop_start", F_AudioSoundGetLoopPoint<false>, 1, 0);
    Code_Function_Add("audio_sound_loop_end", F_AudioSoundLoopPoint<true>, 2, 0);
    Code_Function_Add("audio_sound_get_loop_end", F_AudioSoundGetLoopPoint<true>, 1, 0);
    Code_Function_Add("audio_group_load", F_AudioGroupLoad, 1, 0);
    Code_Function_Add("audio_group_unload", F_AudioGroupUnload, 1, 0);
    Code_Function_Add("audio_group_is_loaded", F_AudioGroupIsLoaded, 1, 0);
    Code_Function_Add("audio_group_load_progress", F_AudioGroupLoadProgress, 1, 0);
    Code_Function_Add("audio_group_name", F_AudioGroupName, 1, 0);
    Code_Function_Add("audio_group_stop_all", F_AudioGroupStopAll, 1, 0);
    Code_Function_Add("audio_group_set_gain", F_AudioGroupSetGain, 3, 0);
    Code_Function_Add("audio_group_get_gain", F_AudioGroupGetGain, 1, 0);
    Code_Function_Add("audio_group_get_assets", F_AudioGroupGetAssets, 1, 0);
    Code_Function_Add("audio_sound_get_audio_group", F_AudioSoundGetAudioGroup, 1, 0);
    Code_Function_Add("audio_create_buffer_sound", F_AudioCreateBufferSound, 6, 0);
    Code_Function_Add("audio_free_buffer_sound", F_AudioFreeBufferSound, 1, 0);
    Code_Function_Add("audio_create_play_queue", F_AudioCreatePlayQueue, 3, 0);
    Code_Function_Add("audio_free_play_queue", F_AudioFreePlayQueue, 0, 0);
    Code_Function_Add("audio_queue_sound", F_AudioQueueSound, 4, 0);
    Code_Function_Add("audio_start_recording", F_AudioStartRecording, 1, 0);
    Code_Function_Add("audio_stop_recording", F_AudioStopRecording, 1, 0);
    Code_Function_Add("audio_get_recorder_count", F_AudioGetRecorderCount, 0, 0);
    Code_Function_Add("audio_get_recorder_info", F_AudioGetRecorderInfo, 1, 0);
    Code_Function_Add("audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1, 0);
    Code_Function_Add("audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2, 0);
    Code_Function_Add("audio_get_listener_mask", F_AudioGetListenerMask, 0, 0);
    Code_Function_Add("audio_set_listener_mask", F_AudioSetListenerMask, 1, 0);
    Code_Function_Add("audio_get_listener_info", F_AudioGetListenerInfo, 0, 0);
    Code_Function_Add("audio_get_listener_count", F_AudioGetListenerCount, 0, 0);
    Code_Function_Add("audio_create_sync_group", F_AudioCreateSyncGroup, 1, 0);
    Code_Function_Add("audio_destroy_sync_group", F_AudioDestroySyncGroup, 1, 0);
    Code_Function_Add("audio_play_in_sync_group", Served<&AudioFrontEngine::playInSyncGroup>, 4, 0);
    Code_Function_Add("audio_start_sync_group", F_AudioSyncGroupCommand<&AudioFrontEngine::syncStart>, 1, 0);
    Code_Function_Add("audio_pause_sync_group", F_AudioSyncGroupCommand<&AudioFrontEngine::syncPause>, 1, 0);
    Code_Function_Add("audio_resume_sync_group", F_AudioSyncGroupCommand<&AudioFrontEngine::syncResume>, 1, 0);
    Code_Function_Add("audio_stop_sync_group", F_AudioSyncGroupCommand<&AudioFrontEngine::syncStop>, 1, 0);
    Code_Function_Add("audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1, 0);
    Code_Function_Add("audio_sync_group_debug", F_AudioSyncGroupDebug, 1, 0);
    Code_Function_Add("audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1, 0);
    Code_Function_Add("audio_sync_group_is_paused", F_AudioSyncGroupIsPaused, 1, 0);
    Code_Function_Add("audio_create_stream", F_AudioCreateStream, 1, 0);
    Code_Function_Add("audio_destroy_stream", F_AudioDestroyStream, 1, 0);
    Code_Function_Add("audio_bus_create", F_AudioBusCreate, 0, 0);
    Code_Function_Add("audio_effect_create", F_AudioEffectCreate, -1, 0);
    Code_Function_Add("audio_bus_get_emitters", F_AudioBusGetEmitters, 1, 0);
    Code_Function_Add("audio_bus_clear_emitters", F_AudioBusClearEmitters, 1, 0);
    Code_Function_Add("audio_debug", F_AudioDebug, 1, 0);
    Code_Function_Add("lin_to_db", Served<&AudioFrontEngine::linToDb>, 1, 0);
    Code_Function_Add("db_to_lin", Served<&AudioFrontEngine::dbToLin>, 1, 0);
}

namespace {

void PostEvent(const AsyncMapEntry* entries, int32_t count, int32_t eventNumber) {
    int32_t map = g_AsyncMapServices.create(entries, count);
    // The event carries nothing but the map's index, so if no map could be made the event is
    // dropped.
    if (map >= 0) Async_PostEvent(map, eventNumber);
}

}  // namespace

void Audio_Init(bool on) {
    g_audioOn = on;
    if (on && !g_engineUp) {
        Audio_BusTableReset();
        Audio_EngineInit();
        g_engineUp = true;
    }
    // Comes last because it reads both flags. Until then E() still answers from the table chosen
    // before, so the real functions are not reached through it while the engine is starting.
    SwitchEngine();
}

bool Audio_IsOn() {
    return g_audioOn;
}

void Audio_PrepareSounds() {
    E().prepareGroups();
}

namespace {

// A buffer's count of the runtime's pending uses goes down; below zero it
// stays and the debug console hears of it.
void ReleaseBufferUse(int32_t index) {
    // Undoes the increment that CreateBufferSound and QueueSound make when the engine accepts a
    // buffer. An index that names no buffer any more has no count to lower.
    Buffer_Standard* buffer = Buffer_Get(index);
    if (!buffer) return;
    if (buffer->refCount - 1 < 0) {
        if (g_pDebugConsole) g_pDebugConsole->Output("Decrementing buffer ref count to less than zero\n");
        return;
    }
    --buffer->refCount;
}

void PostQueueRecords() {
    for (const AudioQueueRecord& record : Audio_TakeQueueRecords()) {
        // The count goes down before the event is posted, so by the time the script hears that a
        // buffer has been played its use is no longer counted.
        ReleaseBufferUse(record.bufferIndex);
        const AsyncMapEntry entries[] = {{"queue_id", double(record.queueId), nullptr},
                                         {"buffer_id", double(record.bufferIndex), nullptr},
                                         {"queue_shutdown", record.shutdown ? 1.0 : 0.0, nullptr}};
        PostEvent(entries, 3, kEventAudioPlayback);
    }
}

// Each recorder's waiting samples go out in a buffer of their own (deleted
// after its event), exactly as many bytes as were read.
void PostRecordedData() {
    for (int32_t recorder = 0; recorder < Audio_RecorderSlots(); ++recorder) {
        const int32_t bytes = Audio_RecorderAvailableBytes(recorder);
        if (bytes <= 0) continue;
        const int32_t index = Buffer_Create(bytes, BUFFER_TYPE_FAST, 1);
        Buffer_Standard* buffer = Buffer_Get(index);
        if (!buffer) continue;
        // The read is limited to the smaller of what is waiting and what the buffer holds, and may
        // still bring less. The used size then follows the result: with 3200 bytes waiting and
        // 3000 read, the script is told 3000.
        const int32_t read = Audio_RecorderRead(recorder, buffer->data, std::min(bytes, buffer->size));
        buffer->usedSize = std::min(read, buffer->size);
        const AsyncMapEntry entries[] = {{"buffer_id", double(index), nullptr},
                                         {"channel_index", double(recorder), nullptr},
                                         {"data_len", double(buffer->usedSize), nullptr}};
        const int32_t map = g_AsyncMapServices.create(entries, 3);
        // With a map, the buffer travels with the event and is deleted after it. Without one no
        // event would ever do that, so the buffer has to be deleted here or it would be left over
        // on each update.
        if (map >= 0) Async_PostEventWithBuffer(map, index, kEventAudioRecording);
        else Buffer_Delete(index);
    }
}

// Group files read by LoadGroupFile are handed to the engine, which gives them back one at a time
// until it answers null. They are freed here with the same MemoryManager::Free that LoadGroupFile
// uses on its error paths.
void FreeReleasedGroupData() {
    while (void* data = Audio_NextReleasedGroupData()) MemoryManager::Free(data);
}

// The script buffer a buffer sound or queued sound is made from, after the
// checks every such call shares; null (after the error) when one fails.
Buffer_Standard* CheckedSoundBuffer(const char* builtin, int32_t index) {
    Buffer_Standard* buffer = Buffer_Get(index);
    if (!buffer) {
        Error_Report("%s: invalid buffer id: %d\n", builtin, int(index));
        return nullptr;
    }
    if (buffer->type == BUFFER_TYPE_GROW) {
        Error_Report("%s: unsupported buffer type (buffer_grow)\n", builtin);
        return nullptr;
    }
    // Looks at the bytes written and not at the buffer's capacity, so a buffer that was allocated
    // but not yet filled counts as empty.
    if (buffer->usedSize == 0) {
        Error_Report("%s: buffer with index %d is empty\n", builtin, int(index));
        return nullptr;
    }
    return buffer;
}

// Both ends are included: 8000 and 48000 pass, 7999 does not. The error texts of the callers spell
// out the same bounds and have to change with them.
bool RateSupported(int32_t rate) {
    return rate >= 8000 && rate <= 48000;
}

// buffer_u8 and buffer_s16 are the only sample formats.
int32_t SampleBits(int32_t format) {
    // 0 is no sample size but the sign of an unsupported format; the callers test for it before
    // they pass the size to the engine.
    return format == BUFFER_DT_U8 ? 8 : format == BUFFER_DT_S16 ? 16 : 0;
}

}  // namespace

namespace {

void UpdateEngine() {
    // The tick comes first, so that what it finishes can be reported by the drains below in the
    // same update and does not wait for the next one.
    Audio_Tick();
    AudioEndedVoice ended[64];
    // Takes the ended voices in batches until a call gives 0. With 150 of them the batches are 64,
    // 64 and 22, and the fourth call ends the loop.
    while (int32_t count = Audio_TakeEndedVoices(ended, 64)) {
        for (int32_t i = 0; i < count; ++i) {
            // sound_id is the voice, the id a play builtin returned, and asset_id the sound it was
            // playing. A script that plays one sound several times needs the first to tell the
            // instances apart.
            const AsyncMapEntry entries[] = {{"sound_id", double(ended[i].voiceId), nullptr},
                                             {"asset_id", double(ended[i].soundId), nullptr},
                                             {"was_stopped", ended[i].wasStopped ? 1.0 : 0.0, nullptr}};
            PostEvent(entries, 3, kEventPlaybackEnded);
        }
    }
    PostQueueRecords();
    // Finished loads are taken one at a time until -1, so several groups that complete in one
    // update get an event each.
    for (int32_t group; (group = Audio_NextCompletedGroupLoad()) != -1;) {
        const AsyncMapEntry entries[] = {{"type", 0.0, "audiogroup_load"}, {"group_id", double(group), nullptr}};
        PostEvent(entries, 2, kEventSaveLoad);
    }
    FreeReleasedGroupData();
    PostRecordedData();
}

}  // namespace

void Audio_Update() {
    E().update();
}

void Audio_ServiceStreams() {
    E().serviceStreams();
}

namespace {

bool LoadGroupFile(int32_t group) {
    // Group 0 has no file of its own: AUDO_Load attaches its data from the game's own chunk. A
    // group that is loaded or on its way is refused too, so its sound data is not attached a
    // second time from another image.
    if (group == 0 || group >= Audio_GroupCount() || Audio_GroupIsLoaded(group) ||
        Audio_GroupIsLoading(group))
        return false;
    // Group 3 is read from audiogroup3.dat. The longest name an int32_t can give is 25 characters,
    // well inside the array.
    char name[128];
    std::snprintf(name, sizeof(name), "audiogroup%d.dat", int(group));
    int64_t size = 0;
    char* image = LoadSave_ReadBundleFile(name, &size);
    if (!image) {
        std::printf("Failed to load %s\n", name);
        return false;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(image);
    // The file is one AUDO chunk after an 8-byte header; the chunk must lie
    // inside the file and every entry inside the chunk's image.
    const uint32_t length = size >= 16 && size <= 0xFFFFFFFFLL ? Image_ReadU32(bytes + 12) : 0;
    // A file too short to hold the tag and the length, or too large for a 32-bit size, has got
    // length 0 above, so the first test stops it before the tag is read. A file of 1016 bytes may
    // hold a chunk of at most 1000. The sum is made in 64 bits because a length of 0xFFFFFFFF plus
    // 16 would wrap to 15 in 32 bits and pass.
    if (length == 0 || Image_ReadU32(bytes + 8) != ChunkTag("AUDO") || uint64_t(length) + 16 > uint64_t(size)) {
        std::printf("Format error loading %s\n", name);
        MemoryManager::Free(image);
        return false;
    }
    std::vector<ImageBytes> files;
    // The chunk's contents start at byte 16, after the file header and the chunk's own tag and
    // length. The list of files is used only once in.Ok() has confirmed the layout.
    ChunkIn in(bytes, uint32_t(size), 16, length, ChunkTag("AUDO"));
    AUDO_Layout(in, files);
    if (!in.Ok()) {
        std::printf("Format error loading %s\n", name);
        MemoryManager::Free(image);
        return false;
    }
    for (uint32_t i = 0; i < files.size(); ++i) Audio_AttachSoundData(group, int32_t(i), files[i].data, files[i].size);
    // From here on the image is no longer freed directly. It goes to the engine with the group and
    // comes back through FreeReleasedGroupData, which is called at once for anything already given
    // back and again on each update.
    bool started = Audio_GroupLoad(group, image);
    FreeReleasedGroupData();
    return started;
}

}  // namespace

bool Audio_GroupLoadFile(int32_t group) {
    return E().groupLoadFile(group);
}

namespace {

int32_t CreateBufferSound(int32_t bufferIndex, int32_t format, int32_t rate, int32_t offset,
                          int32_t length, int32_t channels) {
    const char* kName = "audio_create_buffer_sound";
    Buffer_Standard* buffer = CheckedSoundBuffer(kName, bufferIndex);
    if (!buffer) return -1;
    if (!SampleBits(format)) {
        Error_Report("audio_create_buffer_sound: unsupported format (use buffer_u8 or buffer_s16)\n");
        return -1;
    }
    if (!RateSupported(rate)) {
        Error_Report("audio_create_buffer_sound: unsupported sample rate (use a value between 8kHz and 48kHz)\n");
        return -1;
    }
    if (offset < 0) {
        Error_Report("audio_create_buffer_sound: offset cannot be a negative value\n");
        return -1;
    }
    // Added in 64 bits so that a large offset plus a length cannot overflow. With 1000 bytes used
    // and an offset of 600, a length of 400 just fits and 401 is refused. A zero or negative
    // length can pass this test and is caught further down, before the engine is called.
    if (int64_t(buffer->usedSize) < int64_t(offset) + length) {
        Error_Report("audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d",
                     int(offset), int(length));
        return -1;
    }
    // The cast lets one comparison cover both ends: -1 becomes 4294967295 and is refused like 3,
    // while 0, 1 and 2 pass.
    if (uint32_t(channels) >= 3) {
        Error_Report("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d");
        return -1;
    }
    if (length <= 0) {
        Error_Report("audio_create_buffer_sound: length must be greater than zero");
        return -1;
    }
    int32_t id = Audio_CreateBufferSound(buffer->data, bufferIndex, SampleBits(format), rate, offset, length, channels);
    // Counted only once the sound exists, because a refused one has no later FreeBufferSound to
    // take the use back.
    if (id != -1) ++buffer->refCount;
    return id;
}

}  // namespace

int32_t Audio_CreateBufferSoundFrom(int32_t bufferIndex, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                    int32_t channels) {
    return E().createBufferSound(bufferIndex, format, rate, offset, length, channels);
}

namespace {

bool FreeBufferSound(int32_t id) {
    // The engine answers with the index of the buffer the sound was made from, which is how the
    // use counted at creation finds its way back. -1 means that nothing was freed, so no count is
    // touched.
    int32_t bufferIndex = Audio_FreeBufferSound(id);
    if (bufferIndex == -1) return false;
    ReleaseBufferUse(bufferIndex);
    return true;
}

}  // namespace

bool Audio_FreeBufferSoundOf(int32_t id) {
    return E().freeBufferSound(id);
}

namespace {

int32_t CreatePlayQueue(int32_t format, int32_t rate, int32_t channels) {
    if (uint32_t(channels) >= 3) {
        Error_Report("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d");
        return -1;
    }
    if (!RateSupported(rate)) {
        Error_Report("audio_create_play_queue: unsupported sample rate (use a value between 8kHz and 48kHz)\n");
        return -1;
    }
    if (!SampleBits(format)) {
        Error_Report("audio_create_play_queue: unsupported format (use buffer_u8 or buffer_s16)");
        return -1;
    }
    // The sample size, rate and channels are fixed for the queue here. That is why QueueSound
    // takes no format and checks only the buffer and the range within it.
    return Audio_CreatePlayQueue(SampleBits(format), rate, channels, true);
}

}  // namespace

int32_t Audio_CreatePlayQueueChecked(int32_t format, int32_t rate, int32_t channels) {
    return E().createPlayQueue(format, rate, channels);
}

namespace {

int32_t QueueSound(int32_t queue, int32_t bufferIndex, int32_t offset, int32_t length) {
    Buffer_Standard* buffer = CheckedSoundBuffer("audio_queue_sound", bufferIndex);
    if (!buffer) return -1;
    if (offset < 0) {
        Error_Report("audio_queue_sound: offset cannot be a negative value\n");
        return -1;
    }
    if (int64_t(buffer->usedSize) < int64_t(offset) + length) {
        Error_Report("audio_queue_sound: not enough data in buffer to queue sound with offset %d and length %d",
                     int(offset), int(length));
        return -1;
    }
    if (length <= 0) {
        Error_Report("audio_queue_sound: length must be greater than zero");
        return -1;
    }
    int32_t voice = Audio_QueueBufferSound(queue, buffer->data, bufferIndex, offset, length);
    // Each queued piece is a use of its own: a buffer queued three times is counted three times,
    // and PostQueueRecords takes one back for each record.
    if (voice != -1) ++buffer->refCount;
    return voice;
}

}  // namespace

int32_t Audio_QueueSoundChecked(int32_t queue, int32_t bufferIndex, int32_t offset, int32_t length) {
    return E().queueSound(queue, bufferIndex, offset, length);
}

namespace {

bool FreePlayQueue(int32_t queue) {
    // Freeing has to come first, since it can leave records that PostQueueRecords then drains. The
    // drain is not limited to this queue: records waiting from other queues are posted along with
    // them.
    bool freed = Audio_FreePlayQueue(queue);
    // The freed queue's buffers are handed back at once.
    PostQueueRecords();
    return freed;
}

}  // namespace

bool Audio_FreePlayQueueAndReport(int32_t queue) {
    return E().freePlayQueue(queue);
}

namespace {

int32_t CreateStream(const char* name) {
    char path[1024];
    // An empty path is the sign that nothing was found. It covers a null name, a file in neither
    // place and a path that could not be resolved, so one test below handles the three.
    path[0] = 0;
    // The save area is asked before the bundle, so a saved file hides a bundled one of the same
    // name.
    if (name && LoadSave_SaveFileExists(name)) {
        LoadSave_ResolveSavePath(path, sizeof(path), name);
    } else if (name && LoadSave_BundleFileExists(name)) {
        LoadSave_ResolveReadPath(path, sizeof(path), name);
    }
    if (!path[0]) {
        Error_Report("audio_create_stream: could not find file '%s'\n", name ? name : "");
        return -1;
    }
    return Audio_CreateStream(path);
}

}  // namespace

int32_t Audio_CreateStreamFromFile(const char* name) {
    return E().createStream(name);
}

void Audio_StopAllNow() {
    E().stopAll(true);
}

void Audio_PostSystemStatus() {
    const AsyncMapEntry entries[] = {{"event_type", 0.0, "audio_system_status"},
                                     {"status", 0.0, E().available ? "available" : "unavailable"}};
    PostEvent(entries, 2, kEventSystem);
}

void Audio_Shutdown() {
    // Sounds read from a game that never started the engine go too: the next
    // run's sound ids start again at 0.
    if (!g_engineUp) return Audio_FreeSounds();
    VideoAudio_Close();
    Audio_BusTableReset();
    Audio_EngineShutdown();
    // Comes after the engine's shutdown, to collect the group images released while it went down.
    FreeReleasedGroupData();
    // g_audioOn keeps its value, so the cleared g_engineUp is what makes SwitchEngine choose the
    // null table. It also lets the next Audio_Init(true) start the engine afresh.
    g_engineUp = false;
    SwitchEngine();
}

void Audio_StopForExit() {
    if (!g_engineUp) return;
    // An output that is a file gets the whole shutdown. In the other case only QVAL_StopForExit
    // runs, and g_engineUp and the chosen table stay as they are.
    if (PlatformAudio_OutputIsAFile()) return Audio_Shutdown();
    QVAL_StopForExit();
}

bool SOND_Load(ChunkIn& in) {
    std::vector<SoundRecord> sounds;
    SOND_Layout(in, sounds);
    // Tested before the first sound is registered, so a damaged chunk leaves nothing half loaded.
    // The two loaders below keep the same order.
    if (!in.Ok()) return false;
    for (const SoundRecord& record : sounds) {
        if (!record.present) continue;
        char path[1024];
        const char* streamedPath = nullptr;
        // Only this kind is looked up as a file of its own. For the others streamedPath stays
        // null, and the group and file index in the description say which attached data belongs to
        // the sound.
        if (record.kind == 100) {
            LoadSave_ResolveReadPath(path, sizeof(path), record.file);
            if (path[0] && LoadSave_FileExists(path)) {
                // Points into the local array of this round, so the pointer in desc is good only
                // until the round ends.
                streamedPath = path;
            } else {
                // Reported; the sound keeps its place (later ids stay what the
                // game data says) and plays nothing.
                Error_Report("Failed to find streamed sound with path '%s'\n", path);
            }
        }
        AudioSoundDesc desc{record.file, streamedPath, record.kind, record.volume, record.group, record.fileIndex};
        Audio_RegisterSound(desc);
    }
    return true;
}

bool AGRP_Load(ChunkIn& in) {
    std::vector<AudioGroupRecord> groups;
    AGRP_Layout(in, groups);
    if (!in.Ok()) return false;
    for (const AudioGroupRecord& group : groups) Audio_RegisterGroup(group.name);
    return true;
}

bool AUDO_Load(ChunkIn& in) {
    std::vector<ImageBytes> files;
    AUDO_Layout(in, files);
    if (!in.Ok()) return false;
    // The loop index is the file's number within the group, so an entry cannot be left out here
    // without giving those after it the wrong number.
    for (uint32_t i = 0; i < files.size(); ++i) Audio_AttachSoundData(0, int32_t(i), files[i].data, files[i].size);
    return true;
}

void Audio_Install() {
    const BuiltinVariableBinding kVariables[] = {{"audio_bus_main", Audio_GetMainBusVariable, nullptr}};
    Variable_BuiltIn_Bind(kVariables);
}

namespace {

// The entries must stand in the order in which AudioFrontEngine declares its members, as C++
// requires of designated initialisers. Builtins call through E() without testing for null, so a
// function added to the table needs an entry here and a counterpart in the null engine.
const AudioFrontEngine kEngine = {
    .available = true,
    .playSound = F_AudioPlaySound,
    .playSoundAt = F_AudioPlaySoundAt,
    .playSoundExt = F_AudioPlaySoundExt,
    .playSoundOn = F_AudioPlaySoundOn,
    .listenerPosition = F_AudioListenerPosition,
    .listenerVelocity = F_AudioListenerVelocity,
    .listenerSetPosition = F_AudioListenerSetPosition,
    .listenerSetVelocity = F_AudioListenerSetVelocity,
    .emitterBus = F_AudioEmitterBus,
    .playInSyncGroup = F_AudioPlayInSyncGroup,
    .linToDb = F_LinToDb,
    .dbToLin = F_DbToLin,
    .soundArgument = SoundArgument,
    .findVoice = Audio_FindVoice,
    .stopSound = Audio_StopSound,
    .isPlaying = Audio_IsPlaying,
    .isPlayable = Audio_IsPlayable,
    .soundType = Audio_SoundType,
    .stopAll = Audio_StopAll,
    .soundLength = Audio_SoundLength,
    .soundName = Audio_SoundName,
    .pauseSound = Audio_PauseSound,
    .resumeSound = Audio_ResumeSound,
    .pauseAll = Audio_PauseAll,
    .resumeAll = Audio_ResumeAll,
    .isPaused = Audio_IsPaused,
    .setChannelCount = Audio_SetChannelCount,
    .soundGroup = Audio_SoundGroup,
    .soundGain = Audio_SoundGain,
    .soundGetGain = Audio_SoundGetGain,
    .soundPitch = Audio_SoundPitch,
    .soundGetPitch = Audio_SoundGetPitch,
    .setTrackPosition = Audio_SetTrackPosition,
    .getTrackPosition = Audio_GetTrackPosition,
    .soundLoop = Audio_SoundLoop,
    .soundGetLoop = Audio_SoundGetLoop,
    .soundLoopPoint = Audio_SoundLoopPoint,
    .soundGetLoopPoint = Audio_SoundGetLoopPoint,
    .soundSetListenerMask = Audio_SoundSetListenerMask,
    .soundGetListenerMask = Audio_SoundGetListenerMask,
    .listenerSetOrientation = Audio_ListenerSetOrientation,
    .listenerGetData = Audio_ListenerGetData,
    .listenerCount = 1,
    .falloffSetModel = Audio_FalloffSetModel,
    .setMasterGain = Audio_SetMasterGain,
    .getMasterGain = Audio_GetMasterGain,
    .getDefaultListenerMask = Audio_GetDefaultListenerMask,
    .setDefaultListenerMask = Audio_SetDefaultListenerMask,
    .emitterCreate = Audio_EmitterCreate,
    .emitterExists = Audio_EmitterExists,
    .emitter = [](int32_t index) -> SAudioEmitter* {
        // Tested separately so that the script gets an error for a freed emitter and for -1, which
        // the Audio_Emitter operations would pass over in silence.
        if (!Audio_EmitterExists(index)) {
            Error_Report("Audio emitter with index %d does not exist!\n", int(index));
            return nullptr;
        }
        return Audio_GetEmitter(index);
    },
    .busArgument = BusArgument,
    .prepareGroups = Audio_PrepareGroups,
    .groupLoadFile = LoadGroupFile,
    .groupUnload = Audio_GroupUnload,
    .groupIsLoaded = Audio_GroupIsLoaded,
    .groupLoadProgress = Audio_GroupLoadProgress,
    .groupName = Audio_GroupName,
    .groupStopAll = Audio_GroupStopAll,
    .groupSetGain = Audio_GroupSetGain,
    .groupGain = Audio_GroupGain,
    .groupAssets = Audio_GroupAssets,
    .startRecording = Audio_StartRecording,
    .stopRecording = Audio_StopRecording,
    .recorderCount = Audio_RecorderCount,
    .recorderInfo = Audio_RecorderInfo,
    .syncCreate = SyncGroup_Create,
    .syncDestroy = SyncGroup_Destroy,
    .syncStart = SyncGroup_Start,
    .syncPause = SyncGroup_Pause,
    .syncResume = SyncGroup_Resume,
    .syncStop = SyncGroup_Stop,
    .syncTrackPosition = SyncGroup_TrackPosition,
    .syncIsPlaying = SyncGroup_IsPlaying,
    .syncIsPaused = SyncGroup_IsPaused,
    .createBufferSound = CreateBufferSound,
    .freeBufferSound = FreeBufferSound,
    .createPlayQueue = CreatePlayQueue,
    .queueSound = QueueSound,
    .freePlayQueue = FreePlayQueue,
    .createStream = CreateStream,
    .destroyStream = Audio_DestroyStream,
    .setDebugFlags = [](uint32_t flags) { g_AudioDebugFlags = flags; },
    .debugSyncGroup =
        [](int32_t group) {
            // Group -1 switches the display off: the flags are cleared and the stored group
            // returns to its starting value. Any other number is stored as given, without a check
            // that such a group exists.
            g_AudioDebugFlags = group == -1 ? 0u : 0x40000020u;
            g_AudioDebugSyncGroup = group;
        },
    .update = UpdateEngine,
    .serviceStreams =
        [] {
            // The streams are driven from this call only while OggAudio_Polling() answers true;
            // otherwise the call does nothing.
            if (OggAudio_Polling()) OggAudio_Update();
        },
};

// Starts on the null engine, so E() can be used before Audio_Init has run. The initial value is a
// plain address, set before dynamic initialisation begins, so start-up code in other units finds
// it ready.
const AudioFrontEngine* g_engine = &g_NullAudioEngine;

const AudioFrontEngine& E() {
    return *g_engine;
}

void SwitchEngine() {
    // Apart from the initial value this is the only write to g_engine. Both flags must be true: an
    // engine that is up while audio is switched off still gives the null table.
    g_engine = g_audioOn && g_engineUp ? &kEngine : &g_NullAudioEngine;
}

}  // namespace
