// Timelines: numbered lists of moments, each a step and the action an
// instance runs when its timeline position passes that step. A moment's
// action is a script, kept as (function id << 1) | 1; an odd value is never
// an event's address, and 0 is no action.
//
// Invariants: a timeline's steps ascend without duplicates, one entry per
// step. A timeline keeps its number for the run: deleting one empties its
// slot, so no other timeline changes number under a script that holds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CTimeLine {
public:
    int32_t GetMomentCount() const { return int32_t(m_steps.size()); }
    // 0 outside the moments.
    int32_t GetMomentTime(int32_t i) const;
    uintptr_t GetMomentEvent(int32_t i) const;
    // The moment of exactly that step, -1 when none.
    int32_t FindMoment(int32_t step) const;
    // A new moment in step order holding the script; nothing when the step has one.
    void AddMomentScript(int32_t step, int32_t script);
    // The moment of that step now runs the script.
    void SetMomentScript(int32_t step, int32_t script);
    // A moment of the game data: its entry is an event (or 0, no action).
    void AppendMoment(int32_t step, uintptr_t entry);
    // Removes the moment of that step; nothing when there is none.
    void ClearMoment(int32_t step);
    void Clear();

private:
    std::vector<int32_t> m_steps;
    std::vector<uintptr_t> m_entries;
};

// Empties the table (a new game).
void TimeLine_Init();
// A slot of the game data at the end of the table: a timeline of that name
// (none: null), or an empty slot when present is false. Returns its index.
int32_t TimeLine_AddLoaded(bool present, const char* name);
// A new empty timeline named "__newtimeline<index>" at the end of the table.
int32_t TimeLine_Create();
// False for an index that names no timeline.
bool TimeLine_Delete(int32_t index);
CTimeLine* TimeLine_Get(int32_t index);
bool TimeLine_Exists(int32_t index);
// "<undefined>" for an index that names no timeline.
const char* TimeLine_GetName(int32_t index);
// The first existing timeline of exactly that name, -1 when none.
int32_t TimeLine_Find(const char* name);
// Slots, empty ones included.
int32_t TimeLine_Count();
// Lets instances run the table's moments.
void TimeLine_InstallDispatch();
