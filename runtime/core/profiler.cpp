// The frame profiler's call tree, frame totals and per-frame records.
#include "runtime/core/profiler.h"

#include <algorithm>
#include <unordered_map>

#include "runtime/core/timing.h"

Profiler g_Profiler;
DispatchWatched<bool> g_ProfilerOn = false;
int64_t g_ProfilerLastOverhead = 0;

namespace {

constexpr const char* kPhaseNames[] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision",
    "HandleStep", "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists",
    "HandleAlarm", "HandleMouse", "HandleOther", "ParticleSystem_UpdateAll",
    "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process",
    "RoomSpeedSync", "DoAStep", "RoundTrip", "ProfileCode",
    "TickDebugger", "Start_Frame", "End_Frame",
};
// This checks only the number of names; their order must follow ProfilerPhase by hand, because
// Profiler_PhaseName indexes the table with the phase's value.
static_assert(sizeof(kPhaseNames) / sizeof(kPhaseNames[0]) == size_t(ProfilerPhase::Count));

constexpr uint32_t kIndexMask = (1u << 28) - 1;

// Packs the kind above a 28-bit index: kind 6 with index 21 gives 0x60000015. The mask keeps a
// negative index from spilling into the kind bits.
uint32_t KeyOf(int32_t kind, int32_t index) {
    return (uint32_t(kind) << 28) | (uint32_t(index) & kIndexMask);
}

}  // namespace

const char* Profiler_PhaseName(int32_t phase) {
    if (phase < 0 || phase >= int32_t(ProfilerPhase::Count)) return nullptr;
    return kPhaseNames[phase];
}

void Profiler::ResetMarkers() {
    m_stack.clear();
    m_markers.clear();
    m_markers.reserve(128);
    m_markers.push_back(ProfilerMarker{});  // the root: the state with nothing open
    m_current = 0;
}

void Profiler::Start(const std::string& path, int32_t interval, bool newGameModel) {
    m_initialised = true;
    m_enabled = m_paused = m_inFrame = false;
    m_dumpMode = !path.empty();
    // Per-frame records and a dump file exclude each other; without a path the profiler also stays
    // disabled until SetEnabled.
    m_perFrame = path.empty() && !newGameModel;
    m_lastDump = 0;
    m_frames = 0;
    m_frameStart = 0;
    m_totalFrameTime = m_totalBetweenFrames = m_totalStepTime = 0;
    m_stepStart = m_lastStepTime = 0;
    m_interval = interval;
    m_overhead = 0;
    g_ProfilerOn = false;
    ResetMarkers();
    m_frameRecords.clear();
    if (m_perFrame) m_frameRecords.reserve(32768);
    m_dumpPath = path;
    if (m_dumpMode) m_enabled = true;
}

void Profiler::Shutdown() {
    if (!m_initialised) return;
    m_initialised = m_enabled = false;
    g_ProfilerOn = false;
    m_stack = {};
    // The root goes too, so no marker may be opened until Start has rebuilt it.
    m_markers = {};
    m_frameRecords = {};
    m_dumpPath.clear();
}

void Profiler::FrameStart() {
    if (!m_initialised || !m_enabled || m_paused) {
        g_ProfilerOn = false;
        // Zero marks the start as unknown, so time spent switched off is not added to the
        // between-frames total later.
        m_frameStart = 0;
        return;
    }
    g_ProfilerOn = true;
    g_ProfilerLastOverhead = m_overhead;
    m_inFrame = true;
    // Starts on the stack were measured against the old overhead, so resetting it requires
    // emptying the stack as well.
    m_overhead = 0;
    // Markers left open by a switch in the middle of the last frame are dropped.
    m_stack.clear();
    m_current = 0;
    int64_t now = Timing_Now();
    if (m_frameStart != 0) m_totalBetweenFrames += uint64_t(now - m_frameStart);
    m_frameStart = now;
}

bool Profiler::FrameEnd() {
    m_inFrame = false;
    // A frame during which profiling was switched off is not counted and leaves the totals alone.
    if (!g_ProfilerOn) return false;
    ++m_frames;
    int64_t now = Timing_Now();
    // With a start of 1000, an overhead of 500 and a clock of 9000, the frame took 7500.
    int64_t frameTime = now - m_overhead - m_frameStart;
    m_totalFrameTime += uint64_t(frameTime);
    if (m_perFrame) {
        // A record is the frame time, step time and marker count, then three integers per marker
        // unless the root is alone.
        m_frameRecords.push_back(int32_t(frameTime));
        m_frameRecords.push_back(int32_t(m_lastStepTime));
        const int32_t n = int32_t(m_markers.size());
        m_frameRecords.push_back(n);
        if (n >= 2) {
            for (ProfilerMarker& m : m_markers) {
                uint32_t kind = m.key >> 28;
                // Kind and index are joined in decimal here: kind 6, index 21 becomes 600021.
                m_frameRecords.push_back(int32_t(kind * 100000 + (m.key & kIndexMask)));
                m_frameRecords.push_back(m.frameTime);
                // The sibling takes the high half and the child the low half; an absent link, -1,
                // becomes 0xFFFF. Sibling 3 without a child gives 0x0003FFFF.
                m_frameRecords.push_back(int32_t((uint32_t(m.nextSibling) & 0xFFFF) << 16 |
                                                 (uint32_t(m.firstChild) & 0xFFFF)));
                m.frameTime = 0;
            }
        }
    }
    if (!m_dumpMode || m_interval <= 0) return false;
    // The first frame end only starts the interval, so no dump is due before it has passed once.
    // Widening to 64 bits keeps long intervals from overflowing in microseconds.
    if (m_lastDump == 0) m_lastDump = now;
    if (now - m_lastDump > int64_t(m_interval) * 1000000) {
        m_lastDump = now;
        return true;
    }
    return false;
}

// Searches only the children of the current marker, so one key reached through two parents gets
// two nodes. A new node goes to the end of the sibling chain.
int32_t Profiler::FindOrAddMarker(int32_t kind, int32_t index) {
    const uint32_t key = KeyOf(kind, index);
    int32_t last = -1;
    for (int32_t child = m_markers[size_t(m_current)].firstChild; child >= 0;
         child = m_markers[size_t(child)].nextSibling) {
        if (m_markers[size_t(child)].key == key) return child;
        last = child;
    }
    const int32_t added = int32_t(m_markers.size());
    ProfilerMarker marker;
    marker.key = key;
    // Growth may move the array, which is why links and stack entries hold positions instead of
    // pointers.
    m_markers.push_back(marker);
    if (last < 0)
        m_markers[size_t(m_current)].firstChild = added;
    else
        m_markers[size_t(last)].nextSibling = added;
    return added;
}

// Entered at 1000 with overhead 200 and left at 1030, the start is 800 and the overhead becomes
// 230. A close at 1530 then yields 1530 - 230 - 800 = 500, the time since Push finished.
void Profiler::Push(int32_t kind, int32_t index, int64_t entered) {
    const int32_t marker = FindOrAddMarker(kind, index);
    m_current = marker;
    m_stack.push_back(StackEntry{kind, index, marker, 0});
    const int64_t left = Timing_Now();
    m_stack.back().start = entered - m_overhead;
    m_overhead += left - entered;
}

// Needs a non-empty stack, which End and StepEnd check first. The elapsed time includes nested
// markers, and its 32 bits hold about 71 minutes.
uint32_t Profiler::Pop(int64_t now) {
    const StackEntry entry = m_stack.back();
    m_stack.pop_back();
    const uint32_t elapsed = uint32_t(now - m_overhead - entry.start);
    ProfilerMarker& marker = m_markers[size_t(entry.marker)];
    marker.calls += 1;
    marker.total += elapsed;
    marker.frameTime += int32_t(elapsed);
    // The enclosing marker becomes current again, so the next Begin adds a sibling of the one just
    // closed.
    m_current = m_stack.empty() ? 0 : m_stack.back().marker;
    return elapsed;
}

void Profiler::Begin(int32_t kind, int32_t index) {
    Push(kind, index, Timing_Now());
}

void Profiler::End() {
    if (m_stack.empty()) return;
    Pop(Timing_Now());
}

void Profiler::StepBegin() {
    const int64_t entered = Timing_Now();
    // Uses the same clock reading as the marker, before Push adds its cost to the overhead, so
    // that cost drops out of the step time.
    m_stepStart = entered - m_overhead;
    m_lastStepTime = 0;
    Push(int32_t(ProfilerKind::Phase), int32_t(ProfilerPhase::DoAStep), entered);
}

void Profiler::StepEnd() {
    if (m_stack.empty()) return;
    // Closes whichever marker is innermost, so those opened within the step must already be
    // closed.
    Pop(Timing_Now());
    const int64_t step = Timing_Now() - m_overhead - m_stepStart;
    m_totalStepTime += uint64_t(step);
    m_lastStepTime = step;
}

void Profiler::SetEnabled(bool on) {
    // Enabling takes effect at the next FrameStart, while disabling stops recording at once.
    m_enabled = on;
    if (!on) g_ProfilerOn = false;
}

void Profiler::SetPaused(bool on) {
    m_paused = on;
    if (on) g_ProfilerOn = false;
}

namespace {

template <typename T>
void Append(std::vector<uint8_t>& out, T value) {
    // Copies the value in the machine's own byte order. The argument's type sets the field width,
    // so the casts at the calls are part of the format.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

}  // namespace

void Profiler::WriteDebugData(std::vector<uint8_t>& out) {
    // The reset below would invalidate the marker positions held by open stack entries, so nothing
    // is handed out during a frame.
    if (m_inFrame || m_frames == 0) {
        Append(out, int32_t(0));
        return;
    }
    Append(out, int32_t(m_frames));
    Append(out, float(double(m_totalFrameTime) / 1000.0));
    Append(out, float(double(m_totalStepTime) / 1000.0));
    Append(out, float(double(m_totalBetweenFrames) / 1000.0));
    Append(out, int32_t(m_markers.size()));
    if (m_markers.size() >= 2) {
        for (const ProfilerMarker& m : m_markers) {
            Append(out, m.key);
            Append(out, uint32_t(m.calls));
            Append(out, uint32_t(m.total));
            Append(out, m.firstChild);
            Append(out, m.nextSibling);
        }
    }
    if (m_perFrame) {
        Append(out, uint32_t(1));
        for (int32_t record : m_frameRecords) Append(out, record);
        m_frameRecords.clear();
    } else {
        Append(out, uint32_t(0));
    }
    m_frames = 0;
    m_totalFrameTime = m_totalStepTime = m_totalBetweenFrames = 0;
    ResetMarkers();
}

std::vector<ProfilerRow> Profiler::Rows() const {
    std::vector<ProfilerRow> rows;
    std::unordered_map<uint32_t, size_t> byKey;
    // Position 0 is the root, which is never timed. A key nested in itself counts both nodes: an
    // outer 500 containing an inner 200 reports 700.
    for (size_t i = 1; i < m_markers.size(); ++i) {
        const ProfilerMarker& m = m_markers[i];
        // The map holds each key's row position; emplace leaves an existing entry unchanged and
        // returns it, so repeats add to the first row.
        auto [it, added] = byKey.emplace(m.key, rows.size());
        if (added)
            rows.push_back(ProfilerRow{m.key, m.calls, m.total});
        else
            rows[it->second].calls += m.calls, rows[it->second].total += m.total;
    }
    // Stability keeps rows with equal totals in order of first appearance.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ProfilerRow& a, const ProfilerRow& b) { return a.total > b.total; });
    return rows;
}
