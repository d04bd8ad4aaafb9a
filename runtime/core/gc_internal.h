// State the collector's slice (gc.cpp) shares with its thread (gc_thread.cpp).
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/core/gc_hooks.h"

class QVObjectBase;
struct RunnerThread;

constexpr int GC_OBJECT_KIND_COUNT = 30;

// The hand-over to the collector thread. The main thread fills the queue and
// then raises `submitted`; the thread works while completed < submitted and
// raises `completed` when the batch is done. Each counter has one writer, and
// neither side touches the queue, the record or the hand-back lists while the
// other owns them: the main thread only after completed == submitted.
struct GCHandOver {
    QVObjectBase** queue = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t handedOver = 0;
    std::atomic<uint32_t> submitted{0};
    std::atomic<uint32_t> completed{0};
    GCDeferredRelease record{};
    QVObjectBase* backHead[GC_OBJECT_KIND_COUNT] = {};
    QVObjectBase* backTail[GC_OBJECT_KIND_COUNT] = {};
    std::atomic<uint32_t> collectionTime{0};
    RunnerThread* thread = nullptr;
    // Passes the thread's loop has made: it makes none while nothing is submitted.
    std::atomic<uint32_t> threadPasses{0};
};
extern GCHandOver g_GCHandOver;

void GCHandOver_Append(QVObjectBase* object);
// Hands the queued batch to the thread (raises `submitted`) and wakes it.
void GCHandOver_Submit();
// True when the thread has completed every submitted batch.
bool GCHandOver_Idle();
bool GCHandOver_ThreadRunning();

int64_t GC_NowMicros();
// The clock that times slices (GC_SetClock).
int64_t GC_SliceNow();
// Flushes the deferred releases (GC_FlushDeferredReleases) until done or,
// after at least minValues values, until the slice clock passes the deadline
// (negative: no deadline); resumes where it stopped. Only while the thread is
// idle. The values released, or -1 when the deadline stopped it.
int32_t GCHandOver_FlushStep(int64_t deadline, int32_t minValues);
// A record the main thread filled itself, settled at once: its values
// released first, then its arrays deleted.
void GCDeferredRelease_Settle(GCDeferredRelease* record);
