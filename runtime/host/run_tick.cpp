// The tick, frame pacing, the game clock and the timer resolution.
#include "runtime/host/run_tick.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/frame_arena.h"
#include "runtime/core/gc.h"
#include "runtime/core/job_manager.h"
#include "runtime/core/mutex.h"
#include "runtime/core/object.h"
#include "runtime/core/profiler.h"
#include "runtime/core/timing.h"
#include "runtime/draw/debug_timing.h"
#include "runtime/host/game_data.h"
#include "runtime/host/profiler_dump.h"
#include "runtime/host/room_change.h"
#include "runtime/host/run_frame.h"
#include "runtime/io/buffer_table.h"
#include "runtime/script/console_log.h"
#include "runtime/script/script.h"
#include "runtime/window/game_window.h"
#include "runtime/window/window_services.h"
#include "runtime/world/run_world.h"

GameClock g_GameClock;
int g_TargetFrameRate = 60;
int g_FramesPerSecond = 0;
double g_FramesPerSecondReal = 0;
int g_VSyncInterval = 0;
bool g_FramePacing = true;
bool g_TimingMethodChosen = false;
float g_DisplayRefreshRate = 60;
bool g_VSyncWanted = true;
uint64_t g_TickCount = 0;

namespace {

int64_t g_previousTick = 0;
int64_t g_frameStart = 0;
int64_t g_secondStart = 0;
int g_framesThisSecond = 0;

// The system's timer periods (milliseconds). Sleeps here are precise to the
// millisecond at any period, so every period the game asks for is granted.
constexpr int kTimerMinimum = 1;
constexpr int kTimerMaximum = 1000000;
bool g_timerActive = false;
int g_timerPeriod = 0;
int g_savedSleepMargin = 10;

// The frame's end for the profiler, and its dump file when one is due.
void ProfileFrameEnd() {
    if (g_Profiler.FrameEnd()) Profiler_DumpToFile();
}

}  // namespace

double GameClock::GetFPS() const {
    if (fps > 0) return fps;
    if (frameDuration > 0) return 1000000.0 / double(frameDuration);
    return 30;
}

void GameClock::Reset() {
    elapsed = 0;
    frameDuration = 0;
    paused = false;
    lastTick = fps > 0 ? Timing_Now() : 0;
}

void GameClock::SetFPS(double framesPerSecond) {
    // The rate comes from the game data and from scripts. A positive one is
    // held to what a tick's arithmetic can carry (a frame in microseconds as
    // a whole number); 0, below 0 and not-a-number stay real time.
    if (framesPerSecond > 0) framesPerSecond = std::clamp(framesPerSecond, GAME_CLOCK_MIN_FPS, GAME_CLOCK_MAX_FPS);
    fps = framesPerSecond;
    Reset();
    // The collector thread paces its freeing to the game's frames.
    if (this == &g_GameClock) GC_SetFramesPerSecond(framesPerSecond);
}

void GameClock::Tick() {
    int64_t next = fps > 0 ? lastTick + int64_t(1000000.0 / fps) : Timing_Now();
    frameDuration = next - lastTick;
    lastTick = next;
    if (!paused) elapsed += frameDuration;
}

Mutex* Run_FrameLock() {
    // The buffer module owns the frame lock; native code takes the same one.
    return Buffer_FrameLock();
}

void Run_ResetPacing() {
    g_frameStart = Timing_Now();
    g_secondStart = g_frameStart;
    g_framesThisSecond = 0;
    g_FramesPerSecond = 0;
    // No frame has been measured yet, so none has been slow.
    g_FramesPerSecondReal = GAME_CLOCK_MAX_FPS;
}

bool Run_ChooseVSyncInterval(float refreshRate, int rate, int* interval) {
    if (rate < 1) return false;
    float q = refreshRate / float(rate);
    float below = std::floor(q), above = std::ceil(q);
    float whole = (q - below <= above - q) ? below : above;
    float distance = std::fabs(q - whole);
    if (distance >= 0.1f || whole >= 5) return false;
    *interval = std::max(int(whole), *interval);
    return true;
}

void Win32_SetSchedulerResolution(int ms) {
    if (g_timerActive) {
        Log_Debug("Unsetting previous scheduler resolution of %d\n", g_timerPeriod);
        g_timerActive = false;
        g_SleepMargin = g_savedSleepMargin;
    }
    if (ms <= 0) return;
    int period = std::clamp(ms, kTimerMinimum, kTimerMaximum);
    g_timerActive = true;
    g_timerPeriod = period;
    Log_Debug("Setting scheduler resolution to %d\n", period);
    g_savedSleepMargin = g_SleepMargin;
    g_SleepMargin = std::min(g_SleepMargin, period);
}

void Run_SetSleepMargin(int ms) {
    g_SleepMargin = std::max(ms, 0);
    if (g_timerActive) g_savedSleepMargin = g_SleepMargin;
}

int Run_SchedulerResolution() {
    return g_timerActive ? g_timerPeriod : -1;
}

int64_t Run_DestroyFreeListObjects(int64_t budget) {
    int64_t start = Timing_Now();
    int64_t spent = 0;
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) {
        int destroyed = 0;
        while (QVObjectBase* object = QVObjectBase::TakeFreeListHead(kind)) {
            delete object;
            if (++destroyed % 8 != 0) continue;
            spent = Timing_Now() - start;
            if (spent > budget) return 0;
        }
    }
    spent = Timing_Now() - start;
    return std::max<int64_t>(budget - spent, 0);
}

int Run_Tick() {
    FrameArena_Reset();
    g_Profiler.FrameStart();

    int64_t now = Timing_Now();
    int64_t sincePrevious = now - g_previousTick;
    g_previousTick = now;
    g_RunWorld.advanceTimeSources(sincePrevious);

    int rate = 60;
    bool fixed = true;
    if (g_NewGameModel) {
        g_GameClock.Tick();
        if (g_GameClock.fps > 0) {
            rate = int(g_GameClock.GetFPS());
        } else {
            fixed = false;
        }
    } else if (g_pCurrentRoom) {
        // Repaired in the room itself, so the budget never divides by zero.
        if (g_RunWorld.roomSpeed(g_pCurrentRoom) < 1) g_RunWorld.roomSetSpeed(g_pCurrentRoom, 1);
        rate = g_RunWorld.roomSpeed(g_pCurrentRoom);
    }
    rate = std::max(rate, 1);
    g_TargetFrameRate = rate;

    // The frame's start is where its period began: later than the clock
    // when input began it early, but never by more than a period (a clock
    // put back starts the periods again from now).
    g_frameStart = std::min(g_frameStart, now + int64_t(1000000 / rate));

    int64_t budget = 0;
    if (fixed) {
        // The profiler's own cost is no part of the game's frame.
        int64_t spent = now - g_frameStart - (g_ProfilerOn ? g_ProfilerLastOverhead : 0);
        float b = 1000000.0f / float(rate) - float(spent);
        budget = int64_t(std::clamp(b, 0.0f, 1000000.0f));
    }

    int64_t startedAt = 0;
    if (g_FramePacing) {
        ProfilerScope waiting(ProfilerPhase::RoomSpeedSync);
        // Recorded before the next frame begins, which discards it.
        DbgTimedScope timed(DbgSection::kTimingWait, "TimingWait");
        // Presenting paces a frame only where there is a display to present to;
        // without one the tick sleeps, so a run without a display never spins.
        if (!g_TimingMethodChosen) {
            g_VSyncInterval = g_VSyncWanted ? 1 : 0;
            if (fixed && Run_ChooseVSyncInterval(g_DisplayRefreshRate, rate, &g_VSyncInterval) &&
                g_RunWorld.framesPresented())
                budget = 0;
        }
        // The spare-time work spends part of the wait; the sleep ends at the
        // frame's deadline whatever it took.
        const int64_t deadline = now + budget;
        if (g_pJobManager) budget = g_pJobManager->RunMainThreadTasks(budget);
        if (budget > 0) budget = Run_DestroyFreeListObjects(budget);
        // Input ends the wait once the last frame's period is over, and the
        // frame it begins early keeps the deadline as its start: the frames
        // after it keep theirs, and no period holds two frames.
        if (budget > 0 && Timing_SleepUntilInput(deadline, g_frameStart)) startedAt = deadline;
    }

    if (!g_Running) {
        ProfileFrameEnd();
        return 60;
    }

    now = Timing_Now();
    g_frameStart = std::max(now, startedAt);
    if (now / 1000000 > g_secondStart / 1000000) {
        g_FramesPerSecond = g_framesThisSecond;
        g_secondStart = now;
        g_framesThisSecond = 0;
    }
    ++g_framesThisSecond;

    MutexScope frameLock(Run_FrameLock());
    g_RunWorld.audioUpdate();
    if (!g_DebuggerPaused) {
        if (g_WindowSizeCountdown > 1) {
            g_RunWorld.applyWindowSize();
            --g_WindowSizeCountdown;
        } else if (g_WindowSizeCountdown == 1) {
            g_RunWorld.resizeSwapChain();
            g_WindowSizeCountdown = 0;
        }
        {
            ProfilerScope starting(ProfilerPhase::StartFrame);
            g_RunWorld.beginFrame();
        }
        // Input needs no step at the frame's end: the next frame's input
        // update clears this frame's edges before anything reads them.
        const bool stepMeasured = g_ProfilerOn;
        if (stepMeasured) g_Profiler.StepBegin();
        Run_Frame();
        if (stepMeasured && g_ProfilerOn) g_Profiler.StepEnd();
        bool drawing = g_RunWorld.drawingEnabled();
        const uint32_t measured = DbgTiming_FrameCount();
        {
            ProfilerScope ending(ProfilerPhase::EndFrame);
            g_RunWorld.endFrame(g_NewRoom < 0 && drawing);
        }
        // The overlay's measure of the frame that just ended; until a frame
        // has been measured the highest rate stands.
        if (DbgTiming_FrameCount() != measured) g_FramesPerSecondReal = DbgTiming_FrameRate();
        g_RunWorld.videoProcess();
        // A frame that changes the room is not counted.
        if (Run_HandleRoomChange()) return rate;
    } else {
        // No frame takes the input while the debugger holds the program:
        // each tick gathers as a frame of its own, so the pump holds nothing
        // back for a frame that is not coming.
        Window_BeginInputFrame();
    }
    ProfileFrameEnd();
    g_RunWorld.pollDebugger();
    ++g_TickCount;
    return rate;
}
