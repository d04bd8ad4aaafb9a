// The audio front end: the one gate between the rest of the runtime and the
// audio engine. With audio off ("-noaudio") every operation answers its
// default and the engine is never made, so a game runs the same without
// sound. The front end reads the game data's sound chunks, starts and stops
// the engine, runs its tick once per frame and turns what the engine finished
// into asynchronous events. Main thread only.
#pragma once

#include <cstdint>

class ChunkIn;

// What the debug overlay shows of audio: 0x40000010 the audio window,
// 0x40000020 the sync group chosen by audio_sync_group_debug. It is the
// overlay's own window mask, so the builtins, the command line and the
// overlay's menu open and close one window.
extern uint32_t& g_AudioDebugFlags;
extern int32_t g_AudioDebugSyncGroup;

// Start-up (the game's preparation): audio is on unless the command line
// turned it off; when on, the engine starts on the platform's output.
void Audio_Init(bool on);
bool Audio_IsOn();
// After the game's preparation: the sounds of group 0 get their data.
void Audio_PrepareSounds();
// Once per tick before the frame: the engine's tick, then "Playback Ended"
// events for the voices that ended.
void Audio_Update();
// Stops every voice at once (a game that ends takes its sounds with it).
void Audio_StopAllNow();
// Posts the start-up event that says whether audio is available.
void Audio_PostSystemStatus();
// Shutdown: the engine stops and frees everything (nothing when audio is off).
void Audio_Shutdown();
// The end of a process that ends without a shutdown: the mixing stops and
// nothing is freed. Closing the device waits out a block of its thread's
// pace; an output into a file is closed all the same, which completes it.
void Audio_StopForExit();

// The chunk readers: false when the chunk cannot be read (in.Error() says why).
bool SOND_Load(ChunkIn& in);
bool AUDO_Load(ChunkIn& in);
bool AGRP_Load(ChunkIn& in);

// After every update phase: the streaming channels' work while they are
// polled from the main thread.
void Audio_ServiceStreams();

// The operations behind the script builtins that check their arguments
// (script errors for misuse) before the engine acts; each answers its
// default with audio off.
// Reads "audiogroup<group>.dat" and starts loading the group.
bool Audio_GroupLoadFile(int32_t group);
// A buffer sound from a script buffer (format buffer_u8 or buffer_s16); its id or -1.
int32_t Audio_CreateBufferSoundFrom(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                    int32_t channels);
bool Audio_FreeBufferSoundOf(int32_t id);
int32_t Audio_CreatePlayQueueChecked(int32_t format, int32_t rate, int32_t channels);
// Queues bytes of a script buffer; the queue voice's id or -1.
int32_t Audio_QueueSoundChecked(int32_t queue, int32_t buffer, int32_t offset, int32_t length);
// Frees the queue and posts its handed-back buffers at once.
bool Audio_FreePlayQueueAndReport(int32_t queue);
// A stream of a file of the save area or the program folder; its id or -1.
int32_t Audio_CreateStreamFromFile(const char* name);

// The sound module's builtins.
void Function_Sound_Init();
// The audio area's part of the program's wiring (called by the composition
// root): the main bus's builtin variable.
void Audio_Install();
