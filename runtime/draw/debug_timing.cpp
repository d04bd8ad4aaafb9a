// The overlay's timed sections and the frame rate taken from them.
#include "runtime/draw/debug_timing.h"

#include <algorithm>

#include "runtime/core/timing.h"
#include "runtime/gfx/vertex_batch.h"

namespace {

// The open-section stack never holds more than the records used, so it needs
// no more room than the records. Two sets of records: the frame being
// recorded and the last completed one, which the FPS window draws while the
// next frame's sections are still open.
struct Frame {
    TimedSection records[kDbgTimedSectionLimit];
    int32_t count = 0;
};
struct Sections {
    Frame sets[2];
    int32_t current = 0;
    int32_t completed = -1;
    TimedSection* open[kDbgTimedSectionLimit] = {};
    int32_t depth = 0;
    bool inFrame = false;
    float frameRate = 0;
    uint32_t frames = 0;
};
Sections g_sections;

}  // namespace

void DebugOverlay_BeginFrame() {
    Sections& s = g_sections;
    if (s.completed == s.current) s.current ^= 1;
    s.inFrame = true;
    s.depth = 0;
    s.sets[s.current].count = 0;
    g_FrameTextureSwaps = 0;
    g_FrameVertexBatches = 0;
    DbgTiming_Begin(0xff000080u, "Total");
}

void DbgTiming_Begin(uint32_t colour, const char* name) {
    Sections& s = g_sections;
    if (!s.inFrame) DebugOverlay_BeginFrame();
    Frame& frame = s.sets[s.current];
    if (frame.count >= kDbgTimedSectionLimit) return;
    TimedSection& record = frame.records[frame.count++];
    record.start = Timing_Now();
    record.end = record.start;
    record.colour = colour;
    record.name = name;
    s.open[s.depth++] = &record;
}

void DbgTiming_End() {
    Sections& s = g_sections;
    if (s.depth <= 0) return;
    s.open[--s.depth]->end = Timing_Now();
}

void DebugOverlay_EndFrame() {
    Sections& s = g_sections;
    if (!s.inFrame) DebugOverlay_BeginFrame();
    // Sections a phase left open end with the frame, "Total" last.
    while (s.depth > 0) DbgTiming_End();
    const TimedSection& whole = s.sets[s.current].records[0];
    const int64_t total = std::max<int64_t>(whole.end - whole.start, 1);
    s.frameRate = 1000000.0f / float(total);
    s.completed = s.current;
    ++s.frames;
    s.inFrame = false;
}

float DbgTiming_FrameRate() { return g_sections.frameRate; }
uint32_t DbgTiming_FrameCount() { return g_sections.frames; }
bool DbgTiming_InFrame() { return g_sections.inFrame; }

const TimedSection* DbgTiming_Sections(int32_t* count) {
    const Frame& frame = g_sections.sets[g_sections.current];
    if (count) *count = frame.count;
    return frame.records;
}

const TimedSection* DbgTiming_LastFrame(int32_t* count) {
    if (g_sections.completed < 0) {
        if (count) *count = 0;
        return nullptr;
    }
    const Frame& frame = g_sections.sets[g_sections.completed];
    if (count) *count = frame.count;
    return frame.records;
}

void DbgTiming_Reset() { g_sections = Sections{}; }
