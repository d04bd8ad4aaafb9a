// Ogg channels: sounds streamed from an Ogg file or kept compressed in memory
// are decoded while they play. Four streaming threads each own one channel
// per AL source assigned to them (source s belongs to thread s % 4 as its
// channel s / 4) and keep that source fed with two 16 KiB AL buffers of
// 16-bit PCM, refilled every 16 ms as the mixer consumes them.
//
// The main thread only posts requests into a channel (under its thread's
// mutex); the thread acts on them at its next step. A channel never touches a
// voice record: when a channel ends it turns inactive, and the main thread's
// update retires the voice. A thread that cannot be started switches the
// whole program to polling the same steps from the main thread.
#pragma once

#include <cstdint>

struct SAudioSound;
struct SAudioVoice;

// Builds the thread records for a channel count (threads start on first use).
void OggAudio_Init(int32_t channelCount);
// Stops and joins every created thread and frees its channels.
void OggAudio_Shutdown();

// Asks the channel of the voice's source to play the sound from the voice's
// offset, looping as the voice does; -1 when it cannot (no file, no thread).
int32_t OggAudio_PlaySound(SAudioSound* sound, const SAudioVoice* voice);
void OggAudio_Stop(int32_t sourceIndex);
void OggAudio_Pause(int32_t sourceIndex, uint32_t source);
void OggAudio_Resume(int32_t sourceIndex, uint32_t source, uint32_t listenerMask);
void OggAudio_Seek(int32_t sourceIndex, float seconds);
void OggAudio_SetLoopStart(int32_t sourceIndex, double seconds);
void OggAudio_SetLoopEnd(int32_t sourceIndex, double seconds);
void OggAudio_SetLooping(int32_t sourceIndex, bool on);
// The channel is still busy with a play (read under its thread's mutex).
bool OggAudio_ChannelActive(int32_t sourceIndex);
// Whether any active channel plays the sound now.
bool OggAudio_PlaysSound(const SAudioSound* sound);
// The stream position of the voice's channel in seconds (0 when unknown).
double OggAudio_TrackPosition(int32_t sourceIndex, uint32_t source);

// Main thread, every audio tick (and after every update phase while
// polling): prints the threads' errors, runs their steps when polling, and
// retires the voices whose channel has ended.
void OggAudio_Update();
bool OggAudio_Polling();
// For tests: makes the threads fail to start, so the program polls.
void OggAudio_ForcePolling(bool on);
// The fewest steps any created streaming thread has finished (-1 when none
// is created), for tests that wait for a whole step.
int64_t OggAudio_StepsRun();
// Whether any streaming thread is running (start-up and shutdown join them).
int32_t OggAudio_RunningThreads();
