// The overlay's frame measure: each drawn frame is a "Total" section from
// the frame's begin to its end, with the timed sections of the frame's phases
// inside it. The frame rate behind fps_real is 1,000,000 / the microseconds
// of the last completed "Total", measured every frame whether or not the
// overlay shows. Main thread only.
#pragma once

#include <cstdint>

// Room for the sections of one frame; sections past it are not recorded.
constexpr int32_t kDbgTimedSectionLimit = 1024;

struct TimedSection {
    int64_t start = 0, end = 0;  // Timing_Now microseconds
    uint32_t colour = 0;         // ABGR: red in the low byte
    const char* name = nullptr;  // constant text
};

// Starts a frame: the sections so far are discarded and "Total" opens.
void DebugOverlay_BeginFrame();
// Closes the open sections and takes the frame rate of "Total"; a frame
// begins first when none is open.
void DebugOverlay_EndFrame();
// Opens a section (beginning a frame when none is open).
void DbgTiming_Begin(uint32_t colour, const char* name);
// Closes the innermost open section; a Begin past the limit still pops one.
void DbgTiming_End();

// 1,000,000 / the microseconds of the last completed "Total" (a frame shorter
// than the clock's microsecond counts as one); 0 before any frame ended.
float DbgTiming_FrameRate();
// Completed overlay frames.
uint32_t DbgTiming_FrameCount();
// This frame's records so far, "Total" first.
const TimedSection* DbgTiming_Sections(int32_t* count);
// The last completed frame's records, "Total" first; none (null, count 0)
// before the first frame ended. They stay as they were while the next frame
// records.
const TimedSection* DbgTiming_LastFrame(int32_t* count);
bool DbgTiming_InFrame();
// Back to the state before the first frame (tests, a new game).
void DbgTiming_Reset();

// A timed section over a scope, so an early return still closes it.
struct DbgTimedScope {
    DbgTimedScope(uint32_t colour, const char* name) { DbgTiming_Begin(colour, name); }
    ~DbgTimedScope() { DbgTiming_End(); }
    DbgTimedScope(const DbgTimedScope&) = delete;
    DbgTimedScope& operator=(const DbgTimedScope&) = delete;
};

// The frame phases' sections, as the FPS window shows them (ABGR colours).
namespace DbgSection {
constexpr uint32_t kTimingWait = 0xff804040u, kGarbage = 0xffff0000u, kInput = 0xff00ff00u,
                   kUpdate = 0xff0000ffu, kDraw = 0xff00ffffu, kScroll = 0xff008080u;
}
