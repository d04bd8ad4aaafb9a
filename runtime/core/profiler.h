// The frame profiler: where the runtime spends its time. Code opens a marker
// on entry and closes it on leaving; markers nest, and one record is kept per
// distinct path of open markers (a call tree) with its calls and total time.
// Per frame it also measures the whole frame, the game step and the time
// between frame starts.
//
// Every measurement has the profiler's own bookkeeping taken out: the time
// spent inside Begin (lookup and push) accumulates as the frame's overhead; a
// marker starts at "clock - overhead so far" and ends at "clock - overhead
// now", so its own Begin and every nested one cancel out.
//
// One profiler, g_Profiler, on the main thread. Callers test g_ProfilerOn (a
// byte) before opening or closing a marker, so a profiler that is off costs
// one test on hot paths. Times are microseconds of Timing_Now.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/dispatch_epoch.h"

// Marker kinds: a builtin function's index, a code object's index, a
// runtime phase (ProfilerPhase).
enum class ProfilerKind : int32_t { Builtin = 0, Code = 1, Phase = 6 };

enum class ProfilerPhase : int32_t {
    HandleCollision = 0,
    CollisionInstance = 1,
    ComputeBoundingBox = 2,
    PreciseCollision = 3,
    HandleStep = 4,
    HandleInstanceMovement = 5,
    PhysicsWorldUpdate = 6,
    UpdateActiveLists = 7,
    HandleAlarm = 8,
    HandleMouse = 9,
    HandleOther = 10,
    ParticleSystemUpdateAll = 11,
    DrawRoom = 12,
    DrawTheRoom = 13,
    GraphicsFlush = 14,
    SpriteDraw = 15,
    SpriteDrawSimple = 16,
    SoundTick = 17,
    ProcessMessages = 18,
    MainloopProcess = 19,
    RoomSpeedSync = 20,
    DoAStep = 21,
    RoundTrip = 22,
    ProfileCode = 23,
    TickDebugger = 24,
    StartFrame = 25,
    EndFrame = 26,
    Count = 27,
};

// The phase's name as the report prints it inside square brackets; null past the table.
const char* Profiler_PhaseName(int32_t phase);

// One node of the call tree; a marker is named by its position in the array.
struct ProfilerMarker {
    uint32_t key = 0;  // kind << 28 | index (low 28 bits)
    uint64_t calls = 0;
    uint64_t total = 0;      // microseconds over all closings
    int32_t firstChild = -1;
    int32_t nextSibling = -1;
    int32_t frameTime = 0;   // microseconds since the last per-frame record
};

// One line of the report: the markers of one key merged.
struct ProfilerRow {
    uint32_t key;
    uint64_t calls;
    uint64_t total;
};

class Profiler {
public:
    // path: the dump file (already mapped to where it is written) or empty for
    // none; interval: seconds between dumps, 0 or below only at exit. With a
    // path the profiler is enabled from the start.
    void Start(const std::string& path, int32_t interval, bool newGameModel);
    void Shutdown();

    void FrameStart();
    // True when a dump is due now (dump mode, interval passed); the caller writes it.
    bool FrameEnd();
    void StepBegin();
    void StepEnd();
    void Begin(int32_t kind, int32_t index);
    // With no open marker it does nothing.
    void End();
    void SetEnabled(bool on);
    void SetPaused(bool on);

    // Appends the block a connected tool fetches with its frame report and
    // starts new totals: s32 0 alone while a frame is open or when no frame
    // was counted since the last fetch; else s32 frames, f32 frame, step and
    // between-frame milliseconds, s32 marker count, the markers {key, calls,
    // total, first child, next sibling} when there are two or more, then u32
    // 1 and the per-frame records, or u32 0 without them. Little-endian.
    void WriteDebugData(std::vector<uint8_t>& out);

    // Markers 1.. merged by key in order of first appearance, largest total first.
    std::vector<ProfilerRow> Rows() const;

    bool initialised() const { return m_initialised; }
    bool dumpMode() const { return m_dumpMode; }
    const std::string& dumpPath() const { return m_dumpPath; }
    int32_t frames() const { return m_frames; }
    uint64_t totalFrameTime() const { return m_totalFrameTime; }
    uint64_t totalStepTime() const { return m_totalStepTime; }
    uint64_t totalBetweenFrames() const { return m_totalBetweenFrames; }
    int64_t lastStepTime() const { return m_lastStepTime; }
    const std::vector<ProfilerMarker>& markers() const { return m_markers; }
    const std::vector<int32_t>& frameRecords() const { return m_frameRecords; }

private:
    struct StackEntry {
        int32_t kind, index, marker;
        int64_t start;
    };
    int32_t FindOrAddMarker(int32_t kind, int32_t index);
    void Push(int32_t kind, int32_t index, int64_t entered);
    uint32_t Pop(int64_t now);
    void ResetMarkers();

    int64_t m_overhead = 0;
    std::vector<StackEntry> m_stack;
    std::vector<ProfilerMarker> m_markers;
    bool m_initialised = false, m_enabled = false, m_paused = false, m_inFrame = false;
    bool m_perFrame = false, m_dumpMode = false;
    std::string m_dumpPath;
    int64_t m_lastDump = 0;
    int32_t m_interval = 0;
    int32_t m_frames = 0;
    int64_t m_frameStart = 0;
    uint64_t m_totalFrameTime = 0, m_totalBetweenFrames = 0, m_totalStepTime = 0;
    int64_t m_stepStart = 0, m_lastStepTime = 0;
    int32_t m_current = 0;
    std::vector<int32_t> m_frameRecords;
};

extern Profiler g_Profiler;
// Set by a frame start of an enabled, unpaused profiler; markers record only while it is set.
extern DispatchWatched<bool> g_ProfilerOn;
// The overhead of the last profiled frame, which frame pacing leaves out of the frame's time.
extern int64_t g_ProfilerLastOverhead;

// Opens a marker when profiling is on and closes it on leaving the scope.
class ProfilerScope {
public:
    ProfilerScope(ProfilerKind kind, int32_t index) : m_open(g_ProfilerOn) {
        if (m_open) g_Profiler.Begin(int32_t(kind), index);
    }
    explicit ProfilerScope(ProfilerPhase phase) : ProfilerScope(ProfilerKind::Phase, int32_t(phase)) {}
    ~ProfilerScope() {
        // Profiling switched off inside the scope: the next frame start drops the open markers.
        if (m_open && g_ProfilerOn) g_Profiler.End();
    }
    ProfilerScope(const ProfilerScope&) = delete;
    ProfilerScope& operator=(const ProfilerScope&) = delete;

private:
    bool m_open;
};
