// The collector's own interface: the per-frame slice, full collections, the
// object table and generations, the collector thread and its settings.
// What the value core and the object model call (barrier, registration, grey
// pushes, the marking state, the deferred-release record) is in gc_hooks.h.
#pragma once

#include <cstdint>

#include "runtime/core/gc_hooks.h"

class QVObjectBase;
struct RValue;

constexpr int GC_GENERATION_COUNT = 5;

// One slice; generation -1 continues automatically. Called with -1 at the end
// of every frame and with 4 when the game ends; never anywhere else.
void GC_Collect(int generation);
// A full collection (game end, restart, game change); nothing when headless.
void GC_CollectAll();
// The same collection whatever the mode: a headless run's shutdown frees with
// it what the run made, which would otherwise stay until the process ends.
void GC_CollectAllEvenHeadless();
// The work of one slice; full = no time budget.
void GC_MarkAndSweep(int generation, int collectionCounter, bool full);

// The object table: every registered object by index; the index is its mark bit.
struct GCObjectTable {
    static int32_t Add(QVObjectBase* object);
    // Gives the object's index back: slot cleared, index reusable, object's index -1.
    static void Remove(QVObjectBase* object);
    static QVObjectBase* At(int32_t index);
    static int32_t Capacity();
    static int32_t LiveCount();
};

struct GCGeneration {
    static void Remember(int generation, QVObjectBase* object);
    static void Forget(int generation, QVObjectBase* object);
    static bool IsRemembered(int generation, const QVObjectBase* object);
    static void TrackIndex(int generation, int32_t index);
    static void Reset(int generation);
};

// Removes the object from the remembered sets of generations 0 to its own;
// for an object freed at once outside a collection.
void GC_ForgetObject(QVObjectBase* object);
void GC_SetAllocGeneration(int32_t generation);

// Settings reachable from scripts.
void GC_Enable(bool enabled);
bool GC_IsEnabled();
// Microseconds of marking per slice; negative becomes 0.
void GC_SetTargetFrameTime(int64_t micros);
int64_t GC_GetTargetFrameTime();
// gc_collect: the next slice runs a full collection of generation 3.
void GC_RequestCollect();
// debug_event "MultithreadGCOn"/"MultithreadGCOff": freeing on the collector
// thread or on the main thread; takes effect at the end of the mark phase.
void GC_RequestUseThread(bool useThread);
bool GC_UsesThread();
bool GC_InProgress();
// Where the collection in progress stands; each phase after marking resumes
// in the next slice where the last one stopped.
enum class GCPhase : uint8_t { Idle, Mark, Flush, Dispose, Sweep, Age, Compact };
GCPhase GC_CurrentPhase();

// The clock that times marking slices; null restores the microsecond clock.
void GC_SetClock(int64_t (*now)());

// Copies the heap payload of a string (counted), array or struct value and
// applies the write barrier with the top of the write-target stack as writer;
// other kinds are left to the caller.
void RValue_CopyWithBarrier(RValue* dst, const RValue* src);

// The collector thread paces itself to the game's frame rate.
void GC_SetFramesPerSecond(double fps);

// Once: starts "GC Thread". GC_StopThread finishes the handed-over work,
// flushes it and joins the thread (shutdown).
void GC_StartThread();
void GC_StopThread();
// Main-thread half of the hand-over; only after the thread has caught up.
void GC_FlushDeferredReleases();
// Waits until the collector thread has completed every handed-over batch.
void GC_WaitForThread();
void GC_ResetRoots();
void GC_ResetGenerations();

// The runtime's globals: the generations (remembered sets, grey list, bitmap)
// and the object table with the hand-over. Freeing the table stops the
// collector thread first; the objects themselves belong to the object model.
void GC_ConstructGenerations();
void GC_FreeGenerations();
void GC_ConstructObjectTable();
void GC_FreeObjectTable();

// What the collector asks of other layers. Every entry starts at the neutral
// answer written beside it; the owners fill their entries at install.
struct GCServices {
    // Headless run (-headless): GC_CollectAll does nothing (not headless).
    bool (*isHeadless)() = [] { return false; };
    // While a room is current the held objects below are roots (no room).
    bool (*roomIsCurrent)() = [] { return false; };
    // Calls a method with the object as self, no other, no arguments (no call).
    void (*callValue)(RValue* method, QVObjectBase* self) = [](RValue*, QVObjectBase*) {};
    // Game end: clears the other layers' root pointers (prototypes, global
    // scope, the interpreter's call marker); nothing to clear.
    void (*resetRoots)() = [] {};
    // The collector gives back an object flagged OBJECT_FLAG_HELD: the holders
    // that name it forget it, so none hands it out again (no holders).
    void (*forgetHeld)(const QVObjectBase* object) = [](const QVObjectBase*) {};
};
extern GCServices g_GCServices;

// Collected objects that modules hold in globals (null when none): the layer
// module's, the camera module's and the debugger's watch evaluation object.
extern QVObjectBase* g_GCHeldLayerObject;
extern QVObjectBase* g_GCHeldCameraObject;
extern QVObjectBase* g_GCHeldWatchObject;

// Read by gc_get_stats.
struct GCStats {
    int32_t objectsTouched;    // of the generation last collected, 0 unless one completed this frame
    int32_t objectsCollected;
    int64_t traversalTime;
    uint32_t collectionTime;   // microseconds of the collector thread's last pass of work
    int32_t gcFrame;
    int32_t generationCollected;
    int32_t generationCount;
    int32_t objectsInGeneration[GC_GENERATION_COUNT];
};
// Walks the table for the per-generation counts: not for every frame.
void GC_GetStats(GCStats* stats);
// Whether the last GC_Collect completed a collection, and of which generation.
bool GC_CollectedThisFrame();
int32_t GC_GenerationCollected();
