// Sync groups: several Ogg sounds (tracks) played in lockstep. One thread
// per group decodes every track block by block, mixes the blocks into one
// 16-bit block with each track's current gain, and feeds the result to the
// group's own AL source through two alternating AL buffers.
//
// The group's thread and the main thread share the command, state, track
// requests, rate, format and position under the group's mutex; decoding and
// mixing run on the group's thread without it. The main thread never touches
// the mix blocks or the group's source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The most tracks a group takes (a streaming thread's channels: 32 with 128 channels).
void SyncGroups_SetTrackLimit(int32_t limit);
// A new group in the first empty slot; its index.
int32_t SyncGroup_Create(bool loop);
// Adds the sound as the next track; the track count before the add, or -1.
int32_t SyncGroup_Play(int32_t group, int32_t soundId);
void SyncGroup_Start(int32_t group);
void SyncGroup_Stop(int32_t group);
void SyncGroup_Pause(int32_t group);
void SyncGroup_Resume(int32_t group);
// A paused group counts as playing.
bool SyncGroup_IsPlaying(int32_t group);
bool SyncGroup_IsPaused(int32_t group);
// Seconds into the group's tracks; -1 when unknown.
double SyncGroup_TrackPosition(int32_t group);
void SyncGroup_Destroy(int32_t group);
int32_t SyncGroup_Count();

// What the sync-group overlay shows of a group: its tracks ("channels"), the
// times its thread had to start a block over ("fails"), its state (0 stopped,
// 1 playing, 2 paused), the blocks queued on its source and how much of the
// playing one has been heard, and per track its sound, size and place.
struct SyncGroupDebug {
    struct Channel {
        std::string name;
        int64_t bytes = 0;  // of the decoded track
        int32_t channels = 0;
        int32_t rate = 0;
        int64_t syncLength = 0;  // frames the group has decoded
        int64_t total = 0;       // frames of the track; 0 while it has no data
    };
    int32_t index = -1;
    int32_t trackCount = 0;
    int32_t fails = 0;
    int32_t state = 0;
    int32_t buffersQueued = 0;
    float fill = 0.0f;
    std::vector<Channel> channels;
};
// False when no group has that index.
bool SyncGroup_GetDebug(int32_t group, SyncGroupDebug& out);
// Steps the group's thread has finished, for tests that wait for one.
int64_t SyncGroup_StepsRun(int32_t group);
// Main thread, every tick: prints the groups' errors and destroys failed groups.
void SyncGroups_Update();
// Stops and frees every group (their threads joined).
void SyncGroups_Shutdown();
