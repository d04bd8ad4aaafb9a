// The collector thread ("GC Thread") and the hand-over of unreachable objects.
//
// The thread frees what a sweep handed over; string and array counts are only
// ever changed on the main thread, so the thread defers them into the
// deferred-release record, which the main thread flushes once the thread has
// caught up. Whatever else a freed object held of main-thread state (an
// instance's skeleton animations) goes into the same record. The thread never
// touches the object table, the generations or anything a script can reach.
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc.h"
#include "runtime/core/gc_internal.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/object.h"
#include "runtime/core/runner_thread.h"
#include "runtime/core/timing.h"

GCHandOver g_GCHandOver;

namespace {

constexpr int64_t kPacingCap = 40000;
constexpr double kPacingShare = 0.7;
constexpr double kPacingRamp = 0.02;

std::atomic<double> g_framesPerSecond{30.0};

// The thread sleeps here while nothing is submitted: a submission or a quit
// request wakes it. Both are changed under the mutex, so a wake-up between
// the thread's check and its wait cannot be lost.
std::mutex g_wakeMutex;
std::condition_variable g_wake;
bool g_quitWake = false;

bool HasWork() {
    return g_GCHandOver.completed.load(std::memory_order_relaxed) !=
           g_GCHandOver.submitted.load(std::memory_order_acquire);
}

void WaitForWork() {
    std::unique_lock<std::mutex> lock(g_wakeMutex);
    g_wake.wait(lock, [] { return g_quitWake || HasWork(); });
}

void WakeToQuit(void*) {
    {
        std::lock_guard<std::mutex> lock(g_wakeMutex);
        g_quitWake = true;
    }
    g_wake.notify_all();
}

bool IsRecycledKind(int32_t kind) {
    return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_ACCESSOR || kind == OBJECT_KIND_PROPERTY;
}

void AppendHandBack(QVObjectBase* object) {
    const int32_t kind = object->m_kind;
    object->m_pFreeNext = nullptr;
    object->m_pFreePrev = g_GCHandOver.backTail[kind];
    if (g_GCHandOver.backTail[kind])
        g_GCHandOver.backTail[kind]->m_pFreeNext = object;
    else
        g_GCHandOver.backHead[kind] = object;
    g_GCHandOver.backTail[kind] = object;
}

void DeleteDeferredArrays(GCDeferredRelease* record) {
    for (int32_t i = record->arrayCount - 1; i >= 0; --i) {
        GCArrayThing* array = record->arrays[i];
        if (!array) {
            Debug_Printf("NULL array found in free list\n");
            continue;
        }
        if (!array->m_pArray) Debug_Printf("Array in free list is malformed\n");
        delete array;
    }
    record->arrayCount = 0;
}

void FreeBatch() {
    GCHandOver& h = g_GCHandOver;
    DeleteDeferredArrays(&h.record);
    for (int32_t i = 0; i < h.handedOver; ++i) {
        QVObjectBase* object = h.queue[i];
        const int32_t kind = object->m_kind;
        // Recycled kinds keep an emptied small member map for their next life.
        object->FreeFromGCThread(true, &h.record);
        if (IsRecycledKind(kind)) AppendHandBack(object);
    }
}


int64_t ThreadLoop(RunnerThread* record) {
    GCHandOver& h = g_GCHandOver;
    bool firstPass = true;
    bool firstPaced = true;
    int64_t previous = 0;
    int64_t sleep = 0;
    while (!record->QuitRequested()) {
        // Between batches the thread rests until there is one: the pacing
        // below only spaces batches that come one after another.
        if (!firstPass && !HasWork()) {
            WaitForWork();
            continue;
        }
        h.threadPasses.fetch_add(1, std::memory_order_relaxed);
        const int64_t now = GC_NowMicros();
        const bool waiting = h.completed.load(std::memory_order_relaxed) != h.submitted.load(std::memory_order_acquire);
        int64_t deadline = -1;
        if (!firstPass) {
            const double fps = g_framesPerSecond.load(std::memory_order_relaxed);
            int64_t frame = fps > 0.0 ? (int64_t)(1000000.0 / fps) : 1;
            if (frame < 1) frame = 1;
            int64_t elapsed = waiting ? now - previous : frame;
            int64_t span = elapsed < frame ? elapsed : frame;
            if (span > kPacingCap) span = kPacingCap;
            deadline = now + span;
        }
        firstPass = false;
        previous = now;
        if (waiting) {
            FreeBatch();
            h.completed.fetch_add(1, std::memory_order_release);
        }
        if (deadline >= 0) {
            const int64_t after = GC_NowMicros();
            h.collectionTime.store((uint32_t)(after - now), std::memory_order_relaxed);
            const int64_t left = deadline - after;
            if (firstPaced) {
                sleep = 0;
                firstPaced = false;
            } else if ((double)sleep > (double)left * kPacingShare) {
                const int64_t share = (int64_t)((double)left * kPacingShare);
                sleep = sleep < share ? sleep : share;
            } else {
                sleep += (int64_t)((double)(left - sleep) * kPacingRamp);
            }
            if (sleep < 0) sleep = 0;
            Timing_Sleep(sleep, false);
        }
    }
    return 0;
}

}  // namespace

int64_t GC_NowMicros() { return Timing_Now(); }

void GC_SetFramesPerSecond(double fps) { g_framesPerSecond.store(fps, std::memory_order_relaxed); }

void GCHandOver_Submit() {
    {
        std::lock_guard<std::mutex> lock(g_wakeMutex);
        g_GCHandOver.submitted.fetch_add(1, std::memory_order_release);
    }
    g_wake.notify_one();
}

void GCHandOver_Append(QVObjectBase* object) {
    GCHandOver& h = g_GCHandOver;
    if (h.count >= h.capacity) {
        const int32_t capacity = h.capacity ? h.capacity * 2 : 1;
        h.queue = static_cast<QVObjectBase**>(
            MemoryManager::Realloc(h.queue, sizeof(QVObjectBase*) * (size_t)capacity, "Files/Object/GCObject.cpp", __LINE__));
        h.capacity = capacity;
    }
    h.queue[h.count++] = object;
}

bool GCHandOver_Idle() {
    return g_GCHandOver.completed.load(std::memory_order_acquire) ==
           g_GCHandOver.submitted.load(std::memory_order_relaxed);
}

bool GCHandOver_ThreadRunning() { return g_GCHandOver.thread && g_GCHandOver.thread->m_running.load(); }

void GC_WaitForThread() {
    // Without a running thread nobody would ever complete a batch: do it here.
    if (!GCHandOver_Idle() && !GCHandOver_ThreadRunning()) {
        FreeBatch();
        g_GCHandOver.completed.store(g_GCHandOver.submitted.load(std::memory_order_relaxed), std::memory_order_release);
    }
    while (!GCHandOver_Idle()) std::this_thread::yield();
}

namespace {

// In the order they were queued; a release may queue nothing more here.
void RunMainThreadReleases(GCDeferredRelease& record) {
    for (int32_t i = 0; i < record.releaseCount; ++i) record.releases[i].release(record.releases[i].what);
    record.releaseCount = 0;
}

// The deferred values of a record released on the main thread (strings let
// go, array counts lowered) and their cells returned; the arrays they point
// into are still there. The values released, or -1 when the deadline stopped it.
int32_t ReleaseDeferredValues(GCDeferredRelease& record, int64_t deadline, int32_t minValues) {
    int32_t processed = 0;
    while (record.valueCount > 0) {
        ++processed;
        if (deadline >= 0 && processed > minValues && (processed & 31) == 0 && GC_SliceNow() > deadline) return -1;
        const int32_t i = --record.valueCount;
        RValue* value = record.values[i];
        switch (value->kind & KIND_MASK) {
            case VALUE_STRING:
                RValue_Release(value);
                break;
            case VALUE_ARRAY:
                if (value->pArray && g_ArrayCopyOnWrite) --value->pArray->m_count;
                break;
            default:
                Debug_Printf("Invalid rval found in decref list\n");
                break;
        }
        value->v64 = 0;
        value->flags = 0;
        value->kind = VALUE_UNSET;
        if (record.valueIsCell[i] == GC_DEFERRED_CELL) ValuePool_Free(value, &record.cells);
        else if (record.valueIsCell[i] == GC_DEFERRED_OWNED) MemoryManager::Free(value);
    }
    ValuePool_FreeList(&record.cells);
    return processed;
}

}  // namespace

int32_t GCHandOver_FlushStep(int64_t deadline, int32_t minValues) {
    GCHandOver& h = g_GCHandOver;
    for (int kind = 0; kind < GC_OBJECT_KIND_COUNT; ++kind) {
        if (!h.backHead[kind]) continue;
        QVObjectBase::SpliceFreeList(kind, h.backHead[kind], h.backTail[kind]);
        h.backHead[kind] = h.backTail[kind] = nullptr;
    }
    RunMainThreadReleases(h.record);
    const int32_t processed = ReleaseDeferredValues(h.record, deadline, minValues);
    if (processed < 0) return -1;
    // A sweep in progress may have queued objects after the batch the thread
    // has completed: they stay for its own hand-over.
    if (h.handedOver > 0) {
        const int32_t rest = h.count - h.handedOver;
        if (rest > 0) std::memmove(h.queue, h.queue + h.handedOver, sizeof(QVObjectBase*) * (size_t)rest);
        h.count = rest > 0 ? rest : 0;
        h.handedOver = 0;
    }
    return processed;
}

void GC_FlushDeferredReleases() { GCHandOver_FlushStep(-1, 0); }

void GCDeferredRelease_Settle(GCDeferredRelease* record) {
    RunMainThreadReleases(*record);
    ReleaseDeferredValues(*record, -1, 0);
    DeleteDeferredArrays(record);
}

void GC_StartThread() {
    GCHandOver& h = g_GCHandOver;
    if (h.thread && h.thread->m_running.load()) return;
    if (!h.thread) h.thread = new RunnerThread;
    {
        std::lock_guard<std::mutex> lock(g_wakeMutex);
        g_quitWake = false;
    }
    h.thread->m_onQuit = WakeToQuit;
    RunnerThread::Start(h.thread, ThreadLoop, nullptr, "GC Thread", RunnerThread::PRIORITY_NORMAL);
}

void GC_StopThread() {
    GCHandOver& h = g_GCHandOver;
    GC_WaitForThread();
    GC_FlushDeferredReleases();
    if (h.thread) {
        h.thread->Stop();
        delete h.thread;
        h.thread = nullptr;
    }
    // The thread's next pass would have deleted these.
    DeleteDeferredArrays(&h.record);
}
