// Audio groups: every sound asset belongs to one (the AGRP chunk). Group 0 is
// held in the game data and loaded at start; every other group's files live
// in "audiogroup%d.dat" beside it and are loaded on request on a loader
// thread of their own, then unloaded when asked once none of their sounds
// plays. Finished loads and released file data are handed to the front end
// through two lists it drains every frame.
//
// States: 0 unloaded -> 1 loading -> 2 loaded -> 3 unloading -> 0. The loader
// thread writes only its members' records and the group's progress and done
// flag; members of a loading group are never played (their group is not
// loaded), so nothing else reads what it writes.
#pragma once

#include <cstdint>
#include <vector>

// Appends a group (name null: none).
void Audio_RegisterGroup(const char* name);
// After the chunks: the groups collect their members, then group 0 loads.
void Audio_PrepareGroups();
int32_t Audio_GroupCount();
// "<undefined>" for a group that does not resolve.
const char* Audio_GroupName(int32_t group);
// Group 0 (and every sound when the game has no groups) is always loaded.
bool Audio_GroupIsLoaded(int32_t group);
bool Audio_GroupIsLoading(int32_t group);
int32_t Audio_GroupLoadProgress(int32_t group);
int32_t Audio_GroupAssetCount(int32_t group);
std::vector<int32_t> Audio_GroupAssets(int32_t group);
float Audio_GroupGain(int32_t group);
void Audio_GroupSetGain(int32_t group, float gain, int32_t milliseconds);
// Starts loading the group from its file's data, whose AUDO entries were
// attached to the sounds; the engine owns the data from here on (a refused
// load hands it straight to the release list). True when the load started.
bool Audio_GroupLoad(int32_t group, void* fileData);
bool Audio_GroupUnload(int32_t group);
void Audio_GroupStopAll(int32_t group);
// The next group whose loading finished, -1 when none.
int32_t Audio_NextCompletedGroupLoad();
// The next file data the engine no longer needs, null when none.
void* Audio_NextReleasedGroupData();
// Once per tick: finishes unloads and loads, moves the groups' gain fades.
void Audio_GroupsTick(int64_t now);
// Joins every loader thread and frees the groups (their data goes to the release list).
void Audio_GroupsShutdown();
// For tests: loader threads fail to start, so groups load on the main thread.
void Audio_ForceGroupLoadOnMainThread(bool on);
