// The main loop's tick: wait until the frame is due (spending the wait on the
// main thread's jobs, deferred object destruction and a precise sleep), then
// run one frame under the frame lock, present it and act on a pending room
// change. Also the game clock and the timer resolution that makes short
// sleeps precise. Main thread only.
#pragma once

#include <cstdint>

class Mutex;

// The bounds of a positive clock rate: as the old game model repairs a room
// speed below 1, a rate below one frame a second is raised to it; above a
// million a frame would last less than the clock's microsecond.
constexpr double GAME_CLOCK_MIN_FPS = 1;
constexpr double GAME_CLOCK_MAX_FPS = 1000000;

// Game time. With a rate above 0 each tick advances exactly 1/fps seconds,
// whatever the wall clock did; with 0 or below each tick takes the wall clock.
// SetFPS holds a positive rate within the bounds above.
struct GameClock {
    int64_t elapsed = 0;    // microseconds of unpaused game time
    int64_t lastTick = 0;   // microseconds (Timing_Now) of the last frame boundary
    bool paused = false;
    double fps = 0;
    int64_t frameDuration = 0;

    // The rate; else 1000000 / the last frame's duration; else 30.
    double GetFPS() const;
    void Reset();
    void SetFPS(double framesPerSecond);
    void Tick();
};
extern GameClock g_GameClock;

// Runs one tick; the target frame rate of the tick.
int Run_Tick();
// Frame start, second counter and frame count as a new game starts.
void Run_ResetPacing();

// Spare time: destroys objects waiting on the collector's free lists until the
// budget (microseconds) is spent, checking the clock every 8 objects. The
// time left, never below 0.
int64_t Run_DestroyFreeListObjects(int64_t budget);

// Presenting with a vertical-sync interval paces a frame when the display
// refresh is a small whole multiple of the rate: then *interval is raised to
// that multiple and the answer is true (the tick does not sleep).
bool Run_ChooseVSyncInterval(float refreshRate, int rate, int* interval);

// Starts a timer period of ms (clamped to what the system offers), ending the
// active one first; 0 or below only ends it. While a period is active the
// sleep margin is at most the period.
void Win32_SetSchedulerResolution(int ms);
// The active period, or -1 when none.
int Run_SchedulerResolution();
// The sleep margin the game or the user chose (milliseconds): it holds from
// now on, also after a timer period that lowered the margin ends.
void Run_SetSleepMargin(int ms);

// The frame lock "g_pBufferMutex": held while a frame runs.
Mutex* Run_FrameLock();

// Tick state read by other modules.
extern int g_TargetFrameRate;       // of the last tick
extern int g_FramesPerSecond;       // frames of the last whole second (fps)
extern double g_FramesPerSecondReal;  // the rate the last frame's processing allows (fps_real)
extern int g_VSyncInterval;         // chosen for presenting
extern bool g_FramePacing;          // on at start; the debugger switches it
extern bool g_TimingMethodChosen;   // the display chose its own timing: no interval is chosen here
extern float g_DisplayRefreshRate;  // 60 unless the display says otherwise
extern bool g_VSyncWanted;
extern uint64_t g_TickCount;
