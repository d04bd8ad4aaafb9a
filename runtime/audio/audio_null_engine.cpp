// The null engine: what the sound builtins read while there is no engine.
#include <limits>
#include <vector>

#include "runtime/audio/audio_front_engine.h"
#include "runtime/script/builtin_results.h"

namespace {

// The answer is a template argument, so each value makes its own plain function for the table:
// NumberAnswer<-1.0> serves the plays and NumberAnswer<0.0> serves dbToLin. A double as a template
// argument needs C++20. The script's arguments are not looked at, so wrong or missing ones raise
// no error here.
template <double Answer>
BUILTIN_ROUTINE(NumberAnswer) {
    BuiltinResult_Number(&result, Answer);
}

// Leaves result as it was handed in, so the script sees whatever value the caller put there
// beforehand.
BUILTIN_ROUTINE(NoAnswer) {}

// Answers -1 like the plays, but writes an int32 straight into the result, where NumberAnswer
// passes a double to BuiltinResult_Number. The kind and the value have to be set together, since
// the kind tells a reader which field counts.
BUILTIN_ROUTINE(NoSyncGroupVoice) {
    result.kind = VALUE_INT32;
    result.v32 = -1;
}

// This lambda and the three after it take any number of arguments of any type and ignore them, so
// one object fits table entries with different parameter lists. They capture nothing and hold no
// state.
constexpr auto kNothing = [](auto...) {};
constexpr auto kFalse = [](auto...) { return false; };
// Stands for "no such index", as in emitterCreate and createStream. Entries that answer a float, a
// double or a pointer have lambdas of their own in the table.
constexpr auto kMinusOne = [](auto...) { return int32_t(-1); };
// Stands for a count or a progress of nothing, as in recorderCount and groupLoadProgress.
constexpr auto kZero = [](auto...) { return int32_t(0); };

}  // namespace

// With no engine: no sound to check an argument against, so the plays and
// the listener's setters read none; every level is silence, minus infinity
// decibels and gain 0.
const AudioFrontEngine g_NullAudioEngine = {
    .available = false,
    .playSound = NumberAnswer<-1.0>,
    .playSoundAt = NumberAnswer<-1.0>,
    .playSoundExt = NumberAnswer<-1.0>,
    .playSoundOn = NumberAnswer<-1.0>,
    .listenerPosition = NoAnswer,
    .listenerVelocity = NoAnswer,
    .listenerSetPosition = NoAnswer,
    .listenerSetVelocity = NoAnswer,
    .emitterBus = NoAnswer,
    .playInSyncGroup = NoSyncGroupVoice,
    .linToDb = NumberAnswer<-std::numeric_limits<double>::infinity()>,
    .dbToLin = NumberAnswer<0.0>,
    .soundArgument = kMinusOne,
    .findVoice = [](int32_t) -> SAudioVoice* { return nullptr; },
    .stopSound = kNothing,
    .isPlaying = kFalse,
    .isPlayable = kFalse,
    .soundType = kMinusOne,
    .stopAll = kNothing,
    .soundLength = [](int32_t) { return -1.0f; },
    .soundName = [](int32_t) -> const char* { return nullptr; },
    .pauseSound = kNothing,
    .resumeSound = kNothing,
    .pauseAll = kNothing,
    .resumeAll = kNothing,
    .isPaused = kFalse,
    .setChannelCount = kNothing,
    .soundGroup = kMinusOne,
    .soundGain = kNothing,
    .soundGetGain = [](int32_t) { return 0.0f; },
    .soundPitch = kNothing,
    .soundGetPitch = [](int32_t) { return 1.0f; },
    .setTrackPosition = kNothing,
    .getTrackPosition = [](int32_t) { return 0.0; },
    .soundLoop = kNothing,
    .soundGetLoop = kFalse,
    .soundLoopPoint = kNothing,
    .soundGetLoopPoint = [](int32_t, bool) { return 0.0; },
    .soundSetListenerMask = kNothing,
    .soundGetListenerMask = [](int32_t) { return 0u; },
    .listenerSetOrientation = kZero,
    .listenerGetData = kFalse,
    .listenerCount = 0,
    .falloffSetModel = kNothing,
    .setMasterGain = kZero,
    .getMasterGain = [](int32_t) { return 0.0f; },
    .getDefaultListenerMask = [] { return 0u; },
    .setDefaultListenerMask = kNothing,
    .emitterCreate = kMinusOne,
    .emitterExists = kFalse,
    .emitter = [](int32_t) -> SAudioEmitter* { return nullptr; },
    .busArgument = [](RValue*, int, const char*) -> AudioBusStruct* { return nullptr; },
    .prepareGroups = kNothing,
    .groupLoadFile = kFalse,
    .groupUnload = kFalse,
    .groupIsLoaded = kFalse,
    .groupLoadProgress = kZero,
    .groupName = [](int32_t) { return "<undefined>"; },
    .groupStopAll = kNothing,
    .groupSetGain = kNothing,
    .groupGain = [](int32_t) { return 0.0f; },
    .groupAssets = [](int32_t) { return std::vector<int32_t>(); },
    .startRecording = kMinusOne,
    .stopRecording = kMinusOne,
    .recorderCount = kZero,
    .recorderInfo = kFalse,
    .syncCreate = kMinusOne,
    .syncDestroy = kNothing,
    .syncStart = kNothing,
    .syncPause = kNothing,
    .syncResume = kNothing,
    .syncStop = kNothing,
    .syncTrackPosition = [](int32_t) { return 0.0; },
    .syncIsPlaying = kFalse,
    .syncIsPaused = kFalse,
    .createBufferSound = kMinusOne,
    .freeBufferSound = kFalse,
    .createPlayQueue = kMinusOne,
    .queueSound = kMinusOne,
    .freePlayQueue = kFalse,
    .createStream = kMinusOne,
    .destroyStream = kMinusOne,
    .setDebugFlags = kNothing,
    .debugSyncGroup = kNothing,
    .update = kNothing,
    .serviceStreams = kNothing,
};

