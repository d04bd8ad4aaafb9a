/*
 * Runs audio groups through a cycle of loading and unloading, and keeps a gain fade for each.
 * Audio_GroupLoad starts the work on a loader thread and returns at once, or does it in place when
 * no thread can start; either way the group becomes Loaded only in Audio_GroupsTick.
 * Audio_GroupUnload marks the group and stops its voices, and a later tick frees the buffers once
 * no voice is left. The loader reports through the atomics progress and done, and the loader code
 * here leaves state, the group list and the two queues to the calling thread, so nothing takes a
 * lock.
 */
#include "runtime/audio/audio_groups.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_fade.h"
#include "runtime/audio/audio_sound_data.h"
#include "runtime/audio/audio_sounds.h"
#include "runtime/audio/audio_voices.h"

namespace {

enum class GroupState : int32_t { Unloaded = 0, Loading = 1, Loaded = 2, Unloading = 3 };

const char* StateName(GroupState state) {
    switch (state) {
        case GroupState::Unloaded: return "Unloaded";
        case GroupState::Loading: return "Loading...";
        case GroupState::Loaded: return "Loaded";
        case GroupState::Unloading: return "Unloading...";
    }
    return "";
}

struct SAudioGroup {
    GroupState state = GroupState::Unloaded;
    int32_t index = 0;
    int32_t loadedCount = 0;  // written by the loader thread
    std::atomic<int32_t> progress{0};
    // Set last by the loader; once the tick reads true here, the plain writes the loader made
    // before it are visible too.
    std::atomic<bool> done{false};
    bool threadStarted = false;
    void* fileData = nullptr;
    std::string name;
    std::thread loader;
    std::vector<int32_t> members;
    SAudioFade gain;
};

std::vector<std::unique_ptr<SAudioGroup>> g_groups;
std::deque<int32_t> g_completed;
// Outlives the groups: Audio_GroupsShutdown clears the other containers but leaves this one, so
// the data can still be drained afterwards.
std::deque<void*> g_released;
bool g_loadOnMainThread = false;

SAudioGroup* Group(int32_t index) {
    return index >= 0 && size_t(index) < g_groups.size() ? g_groups[size_t(index)].get() : nullptr;
}

void SetState(SAudioGroup& group, GroupState state) {
    group.state = state;
    std::printf("Audio group %d -> %s\n", int(group.index), StateName(state));
}

// The user pointer leads to the wanted group index, often a local of the caller, which must live
// through the call.
bool InGroup(int32_t soundId, const void* user) {
    return Audio_SoundGroup(soundId) == *static_cast<const int32_t*>(user);
}

void CountLoaded(void* user) {
    auto* group = static_cast<SAudioGroup*>(user);
    ++group->loadedCount;
    // With 3 of 8 members loaded the progress is 37, rounded down; an empty group counts as 100
    // and avoids a division by zero.
    const int32_t count = int32_t(group->members.size());
    group->progress = count > 0 ? group->loadedCount * 100 / count : 100;
}

void LoadSounds(SAudioGroup* group) {
    Audio_LoadGroupSounds(group->index, CountLoaded, group);
}

// Frees the members' buffers first, then queues the file data for the front end. Clearing fileData
// keeps the same block from being queued twice.
void ReleaseData(SAudioGroup& group) {
    for (int32_t id : group.members)
        if (SAudioSound* sound = Audio_GetSound(id)) Audio_FreeSoundBuffer(sound);
    if (group.fileData) g_released.push_back(group.fileData);
    group.fileData = nullptr;
}

}  // namespace

void Audio_RegisterGroup(const char* name) {
    auto group = std::make_unique<SAudioGroup>();
    // The index is the position in g_groups, so the order of registration decides it.
    group->index = int32_t(g_groups.size());
    group->name = name ? name : "";
    group->gain.Set(1.0f, 0, Audio_ClockNow());
    g_groups.push_back(std::move(group));
}

void Audio_PrepareGroups() {
    // Emptied first, so that a second call does not list each sound twice.
    for (auto& group : g_groups) group->members.clear();
    for (int32_t id = 0; id < Audio_SoundCount(); ++id)
        if (SAudioGroup* group = Group(Audio_GetSound(id)->group)) group->members.push_back(id);
    Audio_LoadGroupSounds(0);
}

int32_t Audio_GroupCount() {
    return int32_t(g_groups.size());
}

const char* Audio_GroupName(int32_t index) {
    SAudioGroup* group = Group(index);
    return group ? group->name.c_str() : "<undefined>";
}

bool Audio_GroupIsLoaded(int32_t index) {
    if (index == 0 || (g_groups.empty() && index >= 0)) return true;
    SAudioGroup* group = Group(index);
    return group && group->state == GroupState::Loaded;
}

bool Audio_GroupIsLoading(int32_t index) {
    SAudioGroup* group = index > 0 ? Group(index) : nullptr;
    return group && group->state == GroupState::Loading;
}

int32_t Audio_GroupLoadProgress(int32_t index) {
    if (index == 0) return 100;
    SAudioGroup* group = Group(index);
    if (!group) return 0;
    if (group->state == GroupState::Loaded) return 100;
    return group->state == GroupState::Loading ? group->progress.load() : 0;
}

int32_t Audio_GroupAssetCount(int32_t index) {
    SAudioGroup* group = Group(index);
    return group ? int32_t(group->members.size()) : 0;
}

std::vector<int32_t> Audio_GroupAssets(int32_t index) {
    SAudioGroup* group = Group(index);
    return group ? group->members : std::vector<int32_t>{};
}

float Audio_GroupGain(int32_t index) {
    SAudioGroup* group = Group(index);
    return group ? group->gain.current : 1.0f;
}

void Audio_GroupSetGain(int32_t index, float gain, int32_t milliseconds) {
    SAudioGroup* group = Group(index);
    if (!group) return;
    group->gain.Set(gain < 0.0f ? 0.0f : gain, milliseconds < 0 ? 0 : milliseconds, Audio_ClockNow());
}

bool Audio_GroupLoad(int32_t index, void* fileData) {
    SAudioGroup* group = Group(index);
    // Only an unloaded group with members can start. Refused data still goes to the release list,
    // because the caller has already given it up.
    if (!group || group->members.empty() || group->state != GroupState::Unloaded) {
        if (fileData) g_released.push_back(fileData);
        return false;
    }
    group->fileData = fileData;
    SetState(*group, GroupState::Loading);
    group->loadedCount = 0;
    group->progress = 0;
    // Assigning to a std::thread that is still joinable would end the program, and joining first
    // keeps an older loader from setting done after the reset.
    if (group->loader.joinable()) group->loader.join();
    group->done = false;
    group->threadStarted = false;
    try {
        // Throws what a failed std::thread start throws, so the forced case takes the same
        // fallback.
        if (g_loadOnMainThread) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        group->loader = std::thread([group] {
            LoadSounds(group);
            group->done = true;
        });
        group->threadStarted = true;
    } catch (const std::system_error& error) {
        std::printf("%s\n", error.what());
        // Loads in place, so the call returns with done already set; the state still waits for a
        // tick to become Loaded.
        LoadSounds(group);
        group->done = true;
    }
    return true;
}

bool Audio_GroupUnload(int32_t index) {
    SAudioGroup* group = index >= 1 ? Group(index) : nullptr;
    if (!group || group->state != GroupState::Loaded) return false;
    SetState(*group, GroupState::Unloading);
    Audio_GroupStopAll(index);
    return true;
}

void Audio_GroupStopAll(int32_t index) {
    Audio_StopVoicesOf(InGroup, &index, false);
}

int32_t Audio_NextCompletedGroupLoad() {
    if (g_completed.empty()) return -1;
    int32_t index = g_completed.front();
    g_completed.pop_front();
    return index;
}

void* Audio_NextReleasedGroupData() {
    if (g_released.empty()) return nullptr;
    void* data = g_released.front();
    g_released.pop_front();
    return data;
}

void Audio_GroupsTick(int64_t now) {
    // Group 0 has no state to advance: Audio_GroupIsLoaded answers true for it whatever its state.
    for (size_t i = 1; i < g_groups.size(); ++i) {
        SAudioGroup& group = *g_groups[i];
        int32_t index = group.index;
        // The buffers must stay until the group's last voice has gone, so an unload may take
        // several ticks.
        if (group.state == GroupState::Unloading && !Audio_AnyVoiceOf(InGroup, &index)) {
            ReleaseData(group);
            SetState(group, GroupState::Unloaded);
        } else if (group.state == GroupState::Loading && group.done.load()) {
            SetState(group, GroupState::Loaded);
            if (group.loader.joinable()) group.loader.join();
            g_completed.push_back(index);
        }
    }
    for (auto& group : g_groups) group->gain.Update(now);
}

void Audio_GroupsShutdown() {
    for (auto& group : g_groups) {
        // The loader holds a pointer to its group, and destroying a joinable std::thread ends the
        // program, so the join comes before the groups are cleared.
        if (group->loader.joinable()) group->loader.join();
        if (group->fileData) ReleaseData(*group);
    }
    g_groups.clear();
    g_completed.clear();
}

void Audio_ForceGroupLoadOnMainThread(bool on) {
    g_loadOnMainThread = on;
}
