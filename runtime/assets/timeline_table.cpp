/*
 * Holds the table of timelines and supplies their moments to the event dispatcher. Each timeline
 * keeps steps and entries in two parallel vectors, which must change together at the same index,
 * and finds steps by binary search. Game data comes in through TimeLine_AddLoaded and
 * AppendMoment, while scripts use TimeLine_Create and the script setters. Once
 * TimeLine_InstallDispatch has run, the dispatcher looks timelines up by number at each call and
 * keeps no pointer to them. Nothing here takes a lock.
 */
#include "runtime/assets/timeline_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "runtime/world/event_dispatch.h"

namespace {

// A null timeline marks an empty slot. Holding the timeline by pointer keeps its address fixed
// while the vector grows, so a result of TimeLine_Get survives TimeLine_Create but not the
// deletion of that timeline or TimeLine_Init.
struct TimelineSlot {
    std::unique_ptr<CTimeLine> timeline;
    std::string name;
};
std::vector<TimelineSlot> g_timelines;

uintptr_t ScriptEntry(int32_t script) {
    // Function id 100007 becomes 200015. Going through uint32_t first keeps a negative id from
    // being sign-extended over the upper half of a 64-bit entry.
    return (uintptr_t(uint32_t(script)) << 1) | 1u;
}

}  // namespace

int32_t CTimeLine::GetMomentTime(int32_t i) const {
    return i >= 0 && i < GetMomentCount() ? m_steps[size_t(i)] : 0;
}

uintptr_t CTimeLine::GetMomentEvent(int32_t i) const {
    return i >= 0 && i < GetMomentCount() ? m_entries[size_t(i)] : 0;
}

int32_t CTimeLine::FindMoment(int32_t step) const {
    // The search gives the first step not below the one wanted, so equality must still be checked.
    // With steps 10, 20, 30, step 20 gives 1, while 25 lands on 30 and gives -1.
    auto at = std::lower_bound(m_steps.begin(), m_steps.end(), step);
    return at != m_steps.end() && *at == step ? int32_t(at - m_steps.begin()) : -1;
}

void CTimeLine::AddMomentScript(int32_t step, int32_t script) {
    auto at = std::lower_bound(m_steps.begin(), m_steps.end(), step);
    if (at != m_steps.end() && *at == step) return;
    // The position is taken as a number before the insert, which invalidates the iterator. Adding
    // step 20 to 10, 30 gives position 1, and the entry goes in at 1 too.
    size_t i = size_t(at - m_steps.begin());
    m_steps.insert(at, step);
    m_entries.insert(m_entries.begin() + std::ptrdiff_t(i), ScriptEntry(script));
}

void CTimeLine::SetMomentScript(int32_t step, int32_t script) {
    int32_t i = FindMoment(step);
    if (i >= 0) m_entries[size_t(i)] = ScriptEntry(script);
}

// Stores the entry as given, without the encoding that ScriptEntry applies.
void CTimeLine::AppendMoment(int32_t step, uintptr_t entry) {
    // The file is meant to list steps in order; one out of order still goes
    // to its place, and a repeated step keeps the first moment.
    auto at = std::lower_bound(m_steps.begin(), m_steps.end(), step);
    if (at != m_steps.end() && *at == step) return;
    size_t i = size_t(at - m_steps.begin());
    m_steps.insert(at, step);
    m_entries.insert(m_entries.begin() + std::ptrdiff_t(i), entry);
}

void CTimeLine::ClearMoment(int32_t step) {
    int32_t i = FindMoment(step);
    if (i < 0) return;
    m_steps.erase(m_steps.begin() + i);
    m_entries.erase(m_entries.begin() + i);
}

void CTimeLine::Clear() {
    m_steps.clear();
    m_entries.clear();
}

void TimeLine_Init() {
    g_timelines.clear();
}

int32_t TimeLine_Create() {
    // The new index is the size before the push, so slots emptied by deletion are not reused.
    int32_t index = int32_t(g_timelines.size());
    char name[32];
    std::snprintf(name, sizeof name, "__newtimeline%d", int(index));
    g_timelines.push_back({std::make_unique<CTimeLine>(), name});
    return index;
}

int32_t TimeLine_AddLoaded(bool present, const char* name) {
    int32_t index = int32_t(g_timelines.size());
    if (present)
        g_timelines.push_back({std::make_unique<CTimeLine>(), name ? name : ""});
    else
        g_timelines.push_back(TimelineSlot{});
    return index;
}

bool TimeLine_Delete(int32_t index) {
    if (!TimeLine_Exists(index)) return false;
    // The slot is overwritten, not erased, which frees the timeline and its name. A second delete
    // of the same index finds it empty and returns false.
    g_timelines[size_t(index)] = TimelineSlot{};
    return true;
}

CTimeLine* TimeLine_Get(int32_t index) {
    return index >= 0 && index < TimeLine_Count() ? g_timelines[size_t(index)].timeline.get() : nullptr;
}

bool TimeLine_Exists(int32_t index) {
    return TimeLine_Get(index) != nullptr;
}

const char* TimeLine_GetName(int32_t index) {
    // The pointer leads into the slot's own string, so it should be used or copied before the
    // table next changes.
    return TimeLine_Exists(index) ? g_timelines[size_t(index)].name.c_str() : "<undefined>";
}

int32_t TimeLine_Find(const char* name) {
    if (!name) return -1;
    // Unnamed timelines are passed over, so searching for an empty name gives -1.
    for (size_t i = 0; i < g_timelines.size(); ++i)
        if (g_timelines[i].timeline && !g_timelines[i].name.empty() && g_timelines[i].name == name) return int32_t(i);
    return -1;
}

int32_t TimeLine_Count() {
    return int32_t(g_timelines.size());
}

void TimeLine_InstallDispatch() {
    // Returns -1 for no timeline and 0 for one without moments, so the dispatcher can tell the two
    // apart.
    Event_SetTimelineCountLookup([](int32_t index) {
        const CTimeLine* timeline = TimeLine_Get(index);
        return timeline ? timeline->GetMomentCount() : -1;
    });
    Event_SetTimelineLookup([](int32_t index, int32_t moment) {
        TimelineMomentInfo info;
        const CTimeLine* timeline = TimeLine_Get(index);
        // An index or moment out of range returns the info with its default values, untouched.
        if (!timeline || moment < 0 || moment >= timeline->GetMomentCount()) return info;
        info.exists = true;
        info.entry = timeline->GetMomentEvent(moment);
        info.time = timeline->GetMomentTime(moment);
        return info;
    });
}
