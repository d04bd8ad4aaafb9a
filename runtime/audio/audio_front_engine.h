// The engine the sound front acts on (audio_front.cpp), and the null engine
// that stands in for it while audio is off or the engine is down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/audio/audio_emitters.h"
#include "runtime/audio/audio_front.h"
#include "runtime/audio/audio_groups.h"
#include "runtime/audio/audio_recording.h"
#include "runtime/audio/audio_script_sounds.h"
#include "runtime/audio/audio_sounds.h"
#include "runtime/audio/audio_sync_groups.h"
#include "runtime/audio/audio_voices.h"
#include "runtime/script/builtin_registry.h"

class AudioBusStruct;
struct RValue;

// What the sound builtins and the front's own calls ask of the engine. While
// audio is on and the engine up they reach it; otherwise the null engine
// answers each as a game without sound reads it: nothing plays or exists,
// nothing is made, every level reads as silence or its default. Builtins
// that read no argument while there is no engine are served whole.
struct AudioFrontEngine {
    bool available;
    // Builtins served whole.
    TRoutine playSound, playSoundAt, playSoundExt, playSoundOn, listenerPosition, listenerVelocity,
        listenerSetPosition, listenerSetVelocity, emitterBus, playInSyncGroup, linToDb, dbToLin;
    int32_t (*soundArgument)(RValue* args, int position, bool quiet);
    // Voices and sounds.
    SAudioVoice* (*findVoice)(int32_t voice);
    decltype(&Audio_StopSound) stopSound;
    decltype(&Audio_IsPlaying) isPlaying;
    decltype(&Audio_IsPlayable) isPlayable;
    int32_t (*soundType)(int32_t id);
    decltype(&Audio_StopAll) stopAll;
    float (*soundLength)(int32_t id);
    decltype(&Audio_SoundName) soundName;
    decltype(&Audio_PauseSound) pauseSound;
    decltype(&Audio_ResumeSound) resumeSound;
    decltype(&Audio_PauseAll) pauseAll;
    decltype(&Audio_ResumeAll) resumeAll;
    decltype(&Audio_IsPaused) isPaused;
    decltype(&Audio_SetChannelCount) setChannelCount;
    int32_t (*soundGroup)(int32_t id);
    decltype(&Audio_SoundGain) soundGain;
    float (*soundGetGain)(int32_t id);
    decltype(&Audio_SoundPitch) soundPitch;
    float (*soundGetPitch)(int32_t id);
    decltype(&Audio_SetTrackPosition) setTrackPosition;
    decltype(&Audio_GetTrackPosition) getTrackPosition;
    decltype(&Audio_SoundLoop) soundLoop;
    decltype(&Audio_SoundGetLoop) soundGetLoop;
    decltype(&Audio_SoundLoopPoint) soundLoopPoint;
    decltype(&Audio_SoundGetLoopPoint) soundGetLoopPoint;
    decltype(&Audio_SoundSetListenerMask) soundSetListenerMask;
    decltype(&Audio_SoundGetListenerMask) soundGetListenerMask;
    // Listeners and emitters.
    int32_t (*listenerSetOrientation)(int32_t listener, const float at[3], const float up[3]);
    bool (*listenerGetData)(int32_t listener, float out[12]);
    int32_t listenerCount;
    decltype(&Audio_FalloffSetModel) falloffSetModel;
    decltype(&Audio_SetMasterGain) setMasterGain;
    decltype(&Audio_GetMasterGain) getMasterGain;
    decltype(&Audio_GetDefaultListenerMask) getDefaultListenerMask;
    decltype(&Audio_SetDefaultListenerMask) setDefaultListenerMask;
    decltype(&Audio_EmitterCreate) emitterCreate;
    decltype(&Audio_EmitterExists) emitterExists;
    // The emitter an emitter builtin names; an unknown one is the script's error.
    SAudioEmitter* (*emitter)(int32_t index);
    AudioBusStruct* (*busArgument)(RValue* args, int position, const char* builtin);
    // Groups.
    decltype(&Audio_PrepareGroups) prepareGroups;
    bool (*groupLoadFile)(int32_t group);
    decltype(&Audio_GroupUnload) groupUnload;
    decltype(&Audio_GroupIsLoaded) groupIsLoaded;
    decltype(&Audio_GroupLoadProgress) groupLoadProgress;
    const char* (*groupName)(int32_t group);
    decltype(&Audio_GroupStopAll) groupStopAll;
    decltype(&Audio_GroupSetGain) groupSetGain;
    decltype(&Audio_GroupGain) groupGain;
    decltype(&Audio_GroupAssets) groupAssets;
    // Recording and sync groups.
    decltype(&Audio_StartRecording) startRecording;
    decltype(&Audio_StopRecording) stopRecording;
    decltype(&Audio_RecorderCount) recorderCount;
    decltype(&Audio_RecorderInfo) recorderInfo;
    decltype(&SyncGroup_Create) syncCreate;
    decltype(&SyncGroup_Destroy) syncDestroy;
    decltype(&SyncGroup_Start) syncStart;
    decltype(&SyncGroup_Pause) syncPause;
    decltype(&SyncGroup_Resume) syncResume;
    decltype(&SyncGroup_Stop) syncStop;
    decltype(&SyncGroup_TrackPosition) syncTrackPosition;
    decltype(&SyncGroup_IsPlaying) syncIsPlaying;
    decltype(&SyncGroup_IsPaused) syncIsPaused;
    // Buffer sounds, play queues, streams and the debug overlay.
    decltype(&Audio_CreateBufferSoundFrom) createBufferSound;
    decltype(&Audio_FreeBufferSoundOf) freeBufferSound;
    decltype(&Audio_CreatePlayQueueChecked) createPlayQueue;
    decltype(&Audio_QueueSoundChecked) queueSound;
    decltype(&Audio_FreePlayQueueAndReport) freePlayQueue;
    decltype(&Audio_CreateStreamFromFile) createStream;
    decltype(&Audio_DestroyStream) destroyStream;
    void (*setDebugFlags)(uint32_t flags);
    void (*debugSyncGroup)(int32_t group);
    // The front's tick and the streaming channels' work.
    void (*update)();
    void (*serviceStreams)();
};

extern const AudioFrontEngine g_NullAudioEngine;
