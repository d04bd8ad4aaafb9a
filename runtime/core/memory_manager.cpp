#include "runtime/core/memory_manager.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

// The C library's headers may predate it; a kernel without it answers EINVAL.
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

#include "runtime/core/memory_pool.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr uint32_t kGuardA = 0xdeadc0de;
constexpr uint32_t kGuardB = 0xbaadb00b;
constexpr uint32_t kAlignedMarker = 0x1234abcd;
constexpr size_t kHeader = 32;
constexpr int kStripes = 32;

constinit std::atomic<Mutex*> g_managerLock{nullptr};
constinit std::atomic<Mutex*> g_stripeLocks[kStripes]{};
constinit std::atomic<bool> g_stripesReady{false};

constinit std::atomic<bool> g_poolsEnabled{false};
constinit std::atomic<bool> g_poolsInitialised{false};

// Guarded-block statistics, under "MemoryManagerMutex".
int64_t g_guardedBytes = 0;
int64_t g_guardedPeak = 0;

constinit std::atomic<MemoryManager::FailureHandler> g_failureHandler{nullptr};

void WriteStdout(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}
constinit std::atomic<MemoryManager::ConsoleWriter> g_console{WriteStdout};

void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsolePrintf(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_console.load(std::memory_order_relaxed)(text);
}

// The pools live in static storage that is never destroyed: blocks are freed
// by other static destructors until the very end of the process.
using Pool8 = CBucket<8, 0x20000, true>;
using Pool16 = CBucket<16, 0x40000, true>;
using Pool32 = CBucket<32, 0x40000, true>;
using Pool64 = CBucket<64, 0x80000, true>;
using Pool128 = CBucket<128, 0x80000, true>;
using Pool256 = CBucket<256, 0x100000, true>;
using Pool512 = CBucket<512, 0x200000, true>;
using Pool16K = CBucket<0x4000, 0x40000, true>;
using PoolValues = CBucket<16, 0x100000, false>;
using PoolStackPages = CBucket<0x8000, 0x100000, false>;

template <typename T>
struct Storage {
    alignas(T) unsigned char bytes[sizeof(T)];
    T* Get() { return reinterpret_cast<T*>(bytes); }
    T* Make() {
        T* made = new (bytes) T;
        made->Init();
        return made;
    }
};

Storage<Pool8> s_pool8;
Storage<Pool16> s_pool16;
Storage<Pool32> s_pool32;
Storage<Pool64> s_pool64;
Storage<Pool128> s_pool128;
Storage<Pool256> s_pool256;
Storage<Pool512> s_pool512;
Storage<Pool16K> s_pool16K;
Storage<PoolValues> s_poolValues;
Storage<PoolStackPages> s_poolStackPages;

constinit CBucketBase* g_sizePools[7]{};
constinit CBucketBase* g_pool16K = nullptr;
constinit std::atomic<CBucketBase*> g_poolValues{nullptr};
constinit std::atomic<CBucketBase*> g_poolStackPages{nullptr};

void InitPools() {
    MutexScope hold(MemoryManager_Lock());
    if (g_poolsInitialised.load(std::memory_order_relaxed)) return;
    g_sizePools[0] = s_pool8.Make();
    g_sizePools[1] = s_pool16.Make();
    g_sizePools[2] = s_pool32.Make();
    g_sizePools[3] = s_pool64.Make();
    g_sizePools[4] = s_pool128.Make();
    g_sizePools[5] = s_pool256.Make();
    g_sizePools[6] = s_pool512.Make();
    g_pool16K = s_pool16K.Make();
    g_poolsInitialised.store(true, std::memory_order_release);
}

template <typename T>
CBucketBase* SideCarPool(std::atomic<CBucketBase*>& slot, Storage<T>& storage) {
    CBucketBase* pool = slot.load(std::memory_order_acquire);
    if (pool) return pool;
    MutexScope hold(MemoryManager_Lock());
    pool = slot.load(std::memory_order_relaxed);
    if (!pool) {
        pool = storage.Make();
        slot.store(pool, std::memory_order_release);
    }
    return pool;
}

CBucketBase* ValuesPool() { return SideCarPool(g_poolValues, s_poolValues); }
CBucketBase* StackPagesPool() { return SideCarPool(g_poolStackPages, s_poolStackPages); }

// Whether every block and member cell comes from the C library for the whole
// process ("ORVENA_MEMORY_POOLS=0"; the stack pages keep their pool). An
// address sanitizer sees a block only as the C library hands it out: a cell
// of a pool is part of one chunk to it, so a read of a freed cell, or past a
// cell's end into the next, goes unseen. Decided at the first block, never
// again: a cell goes back where it came from.
bool EveryBlockFromLibrary() {
    static const bool every = [] {
        const char* pools = std::getenv("ORVENA_MEMORY_POOLS");
        return pools && std::strcmp(pools, "0") == 0;
    }();
    return every;
}

// The size class of a size (0-6 for the pools of 8 to 512 bytes, 7 for the
// 16 KB pool), or -1 when the pools do not serve it.
int SizeClassOf(size_t size) {
    if (!g_poolsEnabled.load(std::memory_order_relaxed) || EveryBlockFromLibrary()) return -1;
    if (size > 512 && size != 0x4000) return -1;
    if (!g_poolsInitialised.load(std::memory_order_acquire)) InitPools();
    if (size == 0x4000) return 7;
    return size <= 8 ? 0 : (int)std::bit_width(size - 1) - 3;
}

// ---- per-thread caches of the size-class pools ----
//
// Each thread keeps a short list of free cells per size class, so the common
// allocation and free touch no lock and no shared cache line; a list refills
// from its pool, and gives half back, one batch under the pool's lock at a
// time. Cells in a cache count as free in the statistics: each list's length
// is published as a relaxed atomic that only its thread writes, and the
// registry of caches lets the statistics add them up.
constexpr int kCachedClasses = 7;
constexpr int kCacheLimit[kCachedClasses] = {256, 256, 256, 128, 128, 128, 128};

struct CacheBin {
    void* head;
    std::atomic<int32_t> count;
};

struct ThreadCache {
    CacheBin bins[kCachedClasses];
    ThreadCache* next;
    ThreadCache* prev;
    int state;  // 0 not yet registered, 1 live, 2 flushed at thread exit
};

constinit thread_local ThreadCache t_cache{};
constinit std::atomic<Mutex*> g_cacheRegistryLock{nullptr};
ThreadCache* g_cacheRegistry = nullptr;

Mutex* CacheRegistryLock() {
    Mutex* lock = g_cacheRegistryLock.load(std::memory_order_acquire);
    return lock ? lock : Mutex_CreateOnce(g_cacheRegistryLock, "MemoryManagerCacheRegistry");
}

inline void*& LinkOf(void* cell) { return *static_cast<void**>(cell); }

void FlushThreadCache(ThreadCache& cache) {
    for (int i = 0; i < kCachedClasses; ++i) {
        CacheBin& bin = cache.bins[i];
        int32_t count = bin.count.load(std::memory_order_relaxed);
        if (!count) continue;
        void* tail = bin.head;
        while (LinkOf(tail)) tail = LinkOf(tail);
        g_sizePools[i]->GiveBatch(bin.head, tail, count);
        bin.head = nullptr;
        bin.count.store(0, std::memory_order_relaxed);
    }
}

struct ThreadCacheReaper {
    ~ThreadCacheReaper() {
        ThreadCache& cache = t_cache;
        FlushThreadCache(cache);
        MutexScope hold(CacheRegistryLock());
        if (cache.prev)
            cache.prev->next = cache.next;
        else
            g_cacheRegistry = cache.next;
        if (cache.next) cache.next->prev = cache.prev;
        // Frees later in this thread's exit go straight to the pools.
        cache.state = 2;
    }
};

// The calling thread's cache, or null once the thread is past its flush.
ThreadCache* ThisThreadCache() {
    ThreadCache& cache = t_cache;
    if (cache.state == 1) return &cache;
    if (cache.state == 2) return nullptr;
    {
        MutexScope hold(CacheRegistryLock());
        cache.next = g_cacheRegistry;
        cache.prev = nullptr;
        if (g_cacheRegistry) g_cacheRegistry->prev = &cache;
        g_cacheRegistry = &cache;
        cache.state = 1;
    }
    static thread_local ThreadCacheReaper reaper;
    (void)reaper;
    return &cache;
}

int64_t CachedCells(int sizeClass) {
    int64_t cells = 0;
    MutexScope hold(CacheRegistryLock());
    for (ThreadCache* cache = g_cacheRegistry; cache; cache = cache->next)
        cells += cache->bins[sizeClass].count.load(std::memory_order_relaxed);
    return cells;
}

void* CachedTake(int sizeClass, CBucketBase* pool, bool clear) {
    ThreadCache* cache = ThisThreadCache();
    if (!cache) return pool->Take(clear);
    CacheBin& bin = cache->bins[sizeClass];
    int32_t count = bin.count.load(std::memory_order_relaxed);
    if (!bin.head) count = pool->TakeBatch(kCacheLimit[sizeClass] / 2, &bin.head);
    void* cell = bin.head;
    bin.head = LinkOf(cell);
    bin.count.store(count - 1, std::memory_order_relaxed);
    if (clear)
        std::memset(cell, 0, pool->CellSize());
    else
        std::memset(cell, 0x78, sizeof(void*));
    return cell;
}

// False when the cell must go to its pool directly.
bool CachedGive(CBucketBase* pool, void* cell) {
    int sizeClass = std::countr_zero(pool->CellSize()) - 3;
    if (sizeClass >= kCachedClasses || g_sizePools[sizeClass] != pool) return false;
    ThreadCache* cache = ThisThreadCache();
    if (!cache) return false;
    CacheBin& bin = cache->bins[sizeClass];
    LinkOf(cell) = bin.head;
    bin.head = cell;
    int32_t count = bin.count.load(std::memory_order_relaxed) + 1;
    int limit = kCacheLimit[sizeClass];
    if (count > limit) {
        int batch = limit / 2;
        void* head = bin.head;
        void* tail = head;
        for (int i = 1; i < batch; ++i) tail = LinkOf(tail);
        bin.head = LinkOf(tail);
        LinkOf(tail) = nullptr;
        pool->GiveBatch(head, tail, batch);
        count -= batch;
    }
    bin.count.store(count, std::memory_order_relaxed);
    return true;
}

// The chunk a thread found last. Chunks are never given back, so a range
// once found stays true for the life of the process and needs no lock.
struct ChunkHit {
    uintptr_t start;
    uintptr_t last;
    CBucketBase* pool;
};
constinit thread_local ChunkHit t_lastChunk{};

CBucketBase* FindPool(uintptr_t address, uintptr_t* chunk) {
    ChunkHit& hit = t_lastChunk;
    if (hit.pool && address - hit.start <= hit.last - hit.start) {
        *chunk = hit.start;
        return hit.pool;
    }
    uintptr_t last;
    CBucketBase* pool = BlockTable_Find(address, chunk, &last);
    if (pool) hit = {*chunk, last, pool};
    return pool;
}

Mutex* StripeLock(const void* address) {
    if (!g_stripesReady.load(std::memory_order_acquire)) {
        MutexScope hold(MemoryManager_Lock());
        if (!g_stripesReady.load(std::memory_order_relaxed)) {
            for (auto& slot : g_stripeLocks) Mutex_CreateOnce(slot, "MemoryManagerReallocMutex");
            g_stripesReady.store(true, std::memory_order_release);
        }
    }
    auto a = reinterpret_cast<uintptr_t>(address);
    return g_stripeLocks[(((a >> 8) ^ a) * 7) & (kStripes - 1)].load(std::memory_order_relaxed);
}

uint32_t ReadWord(uintptr_t at) {
    uint32_t word;
    std::memcpy(&word, reinterpret_cast<const void*>(at), sizeof word);
    return word;
}

void WriteWord(uintptr_t at, uint32_t word) { std::memcpy(reinterpret_cast<void*>(at), &word, sizeof word); }

bool HasGuards(uintptr_t address) { return ReadWord(address - 20) == kGuardA && ReadWord(address - 16) == kGuardB; }

size_t GuardedSize(uintptr_t address) {
    return (size_t)ReadWord(address - 24) | ((size_t)ReadWord(address - 12) << 32);
}

// The guarded block an address stands for: itself, or the block an aligned
// address was carved from. 0 when it is neither.
uintptr_t GuardedBlockOf(uintptr_t address) {
    if (HasGuards(address)) return address;
    if (ReadWord(address - 8) == kAlignedMarker) {
        uint32_t offset = ReadWord(address - 4);
        if (offset & 0x80000000u) {
            uintptr_t block = address - (offset & 0x7fffffffu);
            if (HasGuards(block)) return block;
        }
    }
    return 0;
}

void* AllocGuarded(size_t size) {
    if (size > SIZE_MAX - kHeader) return nullptr;
    auto* raw = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!raw) return nullptr;
    auto address = reinterpret_cast<uintptr_t>(raw) + kHeader;
    std::memset(raw, 0, 8);
    WriteWord(address - 24, (uint32_t)size);
    WriteWord(address - 20, kGuardA);
    WriteWord(address - 16, kGuardB);
    WriteWord(address - 12, (uint32_t)((uint64_t)size >> 32));
    MutexScope hold(MemoryManager_Lock());
    g_guardedBytes += (int64_t)size;
    if (g_guardedBytes > g_guardedPeak) g_guardedPeak = g_guardedBytes;
    return reinterpret_cast<void*>(address);
}

void FreeGuarded(uintptr_t block) {
    {
        MutexScope hold(MemoryManager_Lock());
        g_guardedBytes -= (int64_t)GuardedSize(block);
    }
    // Spoil the guards so a second free of the block is not taken for a live one.
    WriteWord(block - 20, 0);
    std::free(reinterpret_cast<void*>(block - kHeader));
}

void WriteStatistics(int64_t used, int64_t free, int64_t peak) {
    const double mb = 1024.0 * 1024.0;
    if (used) ConsolePrintf("Total memory used = %lld (0x%08llx) bytes %.2fMB\n", (long long)used, (long long)used, used / mb);
    if (free) ConsolePrintf("Free memory = %lld (0x%08llx) bytes %.2fMB\n", (long long)free, (long long)free, free / mb);
    if (peak) ConsolePrintf("Peak memory used = %lld (0x%08llx) bytes %.2fMB\n", (long long)peak, (long long)peak, peak / mb);
}

// Set on a thread while it reports a failed allocation.
thread_local bool t_reportingFailure = false;

[[noreturn]] void AllocationFailed(size_t size) {
    char message[1024];
    std::snprintf(message, sizeof message, "Memory allocation failed: Attempting to allocate %llu bytes\n",
                  (unsigned long long)size);
    // The report allocates (its lines, its text, its box): when memory is
    // gone, that fails in turn and would come back here until the stack ran
    // out. A failure met while one is reported stops the process at once.
    if (t_reportingFailure) {
        std::fputs("Memory allocation failed while a failed allocation was reported: ", stderr);
        std::fputs(message, stderr);
        std::abort();
    }
    struct Reporting {
        Reporting() { t_reportingFailure = true; }
        ~Reporting() { t_reportingFailure = false; }
    } reporting;
    int64_t used, free, peak;
    MemoryManager_HeapStats(&used, &free, &peak);
    WriteStatistics(used, free, peak);
    if (MemoryManager::FailureHandler handler = g_failureHandler.load(std::memory_order_relaxed)) handler(message);
    // The handler returned (no runtime yet, or errors suppressed): handing null
    // to a caller that will dereference it would only move the crash elsewhere.
    std::fputs(message, stderr);
    std::abort();
}

// ValuePool's free list of cells handed back (main thread only).
void* g_valueFreeList = nullptr;
int64_t g_valueFreeCount = 0;

}  // namespace

namespace {

// The pools' chunks lie side by side, one after another with no gap, in a
// span of address space reserved at once and aligned to 2 MB; a chunk that
// does not fit in what is left of a span opens the next one. A frame that
// walks a thousand instances reads their cells, texts and small arrays
// across thousands of pages, and on small pages nearly every one of them
// misses the processor's cache of addresses; so the small cells' chunks (256
// bytes and less, none of them over 2 MB) have a span of their own whose 2 MB
// runs are gathered onto huge pages. A huge page is resident whole: a run is
// gathered only once most of its pages are written (looked at each time the
// chunks reach a new run, from the second run after it on), and the runs
// being carved stay on small pages.
// The chunks run on across the runs' borders, because a run holding only the
// chunks that fit wholly in it kept an unwritten tail, nearly a chunk long,
// that its huge page then backed for nothing.
// The chunks of larger cells, which a program seldom fills and a walk
// crosses in few pages, have a span of their own that stays on small pages.
// What is reserved and not reached costs no memory. Spans are never given
// back, as the chunks carved from them are not. Under "MemoryManagerMutex".
struct PoolChunks {
    static constexpr size_t kRun = size_t(2) << 20;
    static constexpr size_t kSpan = size_t(64) << 20;
    static constexpr size_t kLead = 64;
    uintptr_t next = 0, end = 0;
    // The end of the runs reached so far: [span start, reached).
    uintptr_t reached = 0;
};
PoolChunks g_smallCellChunks;
PoolChunks g_largeCellChunks;

// Small-cell runs not gathered yet. A run is gathered once no more than a
// quarter of its pages is unwritten: what a huge page backs for nothing then
// is at most 512 KB a run, while a run of a few chunks just begun, or of
// large chunks little used, waits.
constexpr int kPendingRuns = 64;
uintptr_t g_pendingRuns[kPendingRuns];
int g_pendingCount = 0;

bool RunIsDense(uintptr_t run) {
    static const size_t pageBytes = size_t(sysconf(_SC_PAGESIZE));
    const size_t pages = PoolChunks::kRun / pageBytes;
    unsigned char resident[PoolChunks::kRun / 4096];
    if (pages > sizeof resident || mincore(reinterpret_cast<void*>(run), PoolChunks::kRun, resident) != 0)
        return false;
    size_t unwritten = 0;
    for (size_t i = 0; i < pages; ++i) unwritten += !(resident[i] & 1);
    return unwritten <= pages / 4;
}

// Gathers the dense runs among the pending ones and adds `opened` to them.
// The run just before `opened` waits for the next one: it holds the head of
// the chunk that has just reached `opened`, whose cells are not carved yet.
// A gathering is only a request: without huge pages to spare the run stays
// as it is, and is not asked again.
void GatherDenseRuns(uintptr_t opened) {
    int kept = 0;
    for (int i = 0; i < g_pendingCount; ++i) {
        uintptr_t run = g_pendingRuns[i];
        if (run + PoolChunks::kRun != opened && RunIsDense(run))
            madvise(reinterpret_cast<void*>(run), PoolChunks::kRun, MADV_COLLAPSE);
        else
            g_pendingRuns[kept++] = run;
    }
    g_pendingCount = kept;
    // When too many runs stay sparse, the oldest is given up on.
    if (g_pendingCount == kPendingRuns) {
        for (int i = 1; i < kPendingRuns; ++i) g_pendingRuns[i - 1] = g_pendingRuns[i];
        --g_pendingCount;
    }
    g_pendingRuns[g_pendingCount++] = opened;
}

// A span straight from the kernel, not from the C library's heap: a span
// there is never given back, so the heap could never shrink below it, and the
// blocks freed beneath it stayed resident.
void* MapSpan(size_t bytes) {
    const size_t reserved = bytes + PoolChunks::kRun;
    void* mapped = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) AllocationFailed(bytes);
    const auto base = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t span = (base + PoolChunks::kRun - 1) & ~(PoolChunks::kRun - 1);
    if (span > base) munmap(mapped, span - base);
    if (base + reserved > span + bytes) munmap(reinterpret_cast<void*>(span + bytes), base + reserved - span - bytes);
    return reinterpret_cast<void*>(span);
}

// The runs from chunks.reached up to `to` reached by a chunk: counted as
// used, shown to the leak checker and, for small cells, offered to be
// gathered.
void ReachRuns(PoolChunks& chunks, uintptr_t to, bool smallCells) {
    while (chunks.reached < to) {
        const uintptr_t run = chunks.reached;
        chunks.reached += PoolChunks::kRun;
#if defined(__SANITIZE_ADDRESS__)
        // The leak checker looks for pointers in the heap, the stacks and the
        // globals, not in maps of our own; the pools' cells hold texts and
        // arrays, so each run reached is a place it must look.
        __lsan_register_root_region(reinterpret_cast<void*>(run), PoolChunks::kRun);
#endif
        if (smallCells) GatherDenseRuns(run);
        g_guardedBytes += (int64_t)PoolChunks::kRun;
        if (g_guardedBytes > g_guardedPeak) g_guardedPeak = g_guardedBytes;
    }
}

}  // namespace

void* MemoryManager::AllocPoolChunk(size_t size, bool smallCells) {
    size = (size + 63) & ~size_t(63);
    MutexScope hold(MemoryManager_Lock());
    PoolChunks& chunks = smallCells ? g_smallCellChunks : g_largeCellChunks;
    if (chunks.end - chunks.next < size) {
        const size_t bytes =
            std::max(PoolChunks::kSpan, (size + PoolChunks::kLead + PoolChunks::kRun - 1) & ~(PoolChunks::kRun - 1));
        void* span = MapSpan(bytes);
        // What is left of the span before goes unused: it is reserved, never
        // reached. The first chunk starts a line in, on zeros: a look for a
        // guarded block's header before a cell of it (IsAllocated of any
        // address) reads inside the span, never before it.
        chunks.reached = reinterpret_cast<uintptr_t>(span);
        ReachRuns(chunks, chunks.reached + PoolChunks::kRun, smallCells);
        std::memset(span, 0, PoolChunks::kLead);
        chunks.next = reinterpret_cast<uintptr_t>(span) + PoolChunks::kLead;
        chunks.end = reinterpret_cast<uintptr_t>(span) + bytes;
    }
    void* chunk = reinterpret_cast<void*>(chunks.next);
    chunks.next += size;
    ReachRuns(chunks, chunks.next, smallCells);
    return chunk;
}

Mutex* MemoryManager_Lock() {
    Mutex* lock = g_managerLock.load(std::memory_order_acquire);
    return lock ? lock : Mutex_CreateOnce(g_managerLock, "MemoryManagerMutex");
}

void MemoryManager_Corrupt(const char* text) {
    std::fputs(text, stderr);
    std::abort();
}

void MemoryManager::Init() {
    MemoryManager_Lock();
    g_poolsEnabled.store(true, std::memory_order_relaxed);
}

void MemoryManager::SetPoolsEnabled(bool enabled) { g_poolsEnabled.store(enabled, std::memory_order_relaxed); }

MemoryManager::FailureHandler MemoryManager::SetFailureHandler(FailureHandler handler) {
    return g_failureHandler.exchange(handler);
}

MemoryManager::ConsoleWriter MemoryManager::SetConsoleWriter(ConsoleWriter writer) {
    return g_console.exchange(writer ? writer : WriteStdout);
}

void* MemoryManager::Alloc(size_t size, const char*, int, bool clear) {
    if (size == 0) return nullptr;
    int sizeClass = SizeClassOf(size);
    if (sizeClass >= 0) {
        if (sizeClass < kCachedClasses) return CachedTake(sizeClass, g_sizePools[sizeClass], clear);
        return g_pool16K->Take(clear);
    }
    void* block = AllocGuarded(size);
    if (!block) AllocationFailed(size);
    if (clear) std::memset(block, 0, size);
    return block;
}

void* MemoryManager::AllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear) {
    if (size == 0) return nullptr;
    if (alignment < 1) alignment = 1;
    if (size > SIZE_MAX - alignment) AllocationFailed(size);
    auto block = reinterpret_cast<uintptr_t>(Alloc(size + alignment - 1, file, line, false));
    uintptr_t aligned = (block + alignment - 1) & ~(uintptr_t)(alignment - 1);
    if (aligned != block) {
        // Blocks are 8-aligned, so a moved address has at least 8 bytes below it.
        // Words a stale header may have left below the marker are spoiled, so
        // the address is never mistaken for a guarded block of its own.
        uintptr_t low = aligned - 24 < block ? block : aligned - 24;
        std::memset(reinterpret_cast<void*>(low), 0, aligned - 8 - low);
        WriteWord(aligned - 8, kAlignedMarker);
        WriteWord(aligned - 4, (uint32_t)(aligned - block) | 0x80000000u);
    }
    if (clear) std::memset(reinterpret_cast<void*>(aligned), 0, size);
    return reinterpret_cast<void*>(aligned);
}

void MemoryManager::Free(void* address) {
    if (!address) return;
    auto a = reinterpret_cast<uintptr_t>(address);
    uintptr_t chunk;
    if (CBucketBase* pool = FindPool(a, &chunk)) {
        if (void* cell = pool->CellOf(chunk, a)) {
            // A cell going into this thread's cache touches nothing shared.
            if (CachedGive(pool, cell)) return;
            MutexScope stripe(StripeLock(address));
            pool->Give(cell);
            return;
        }
    } else {
        MutexScope stripe(StripeLock(address));
        if (uintptr_t block = GuardedBlockOf(a)) {
            FreeGuarded(block);
            return;
        }
    }
    // Not ours (or freed already): giving it to the C library could corrupt
    // its heap, so it is reported and left alone.
    ConsolePrintf("MemoryManager::Free: %p is not a block of the memory manager; it is left alone\n", address);
}

void* MemoryManager::Realloc(void* address, size_t size, const char* file, int line) {
    if (!address) return Alloc(size, file, line, true);
    MutexScope stripe(StripeLock(address));
    auto a = reinterpret_cast<uintptr_t>(address);
    size_t oldSize = 0;
    uintptr_t chunk;
    if (CBucketBase* pool = FindPool(a, &chunk)) {
        auto cell = reinterpret_cast<uintptr_t>(pool->CellOf(chunk, a));
        // An address inside a cell (an aligned block) owns only the rest of it.
        if (cell) oldSize = cell + pool->CellSize() - a;
    } else if (HasGuards(a)) {
        oldSize = GuardedSize(a);
    }
    if (!oldSize) {
        std::fputs("Why are we reallocing a block that we didn't alloc?!\n", stdout);
        std::fflush(stdout);
        std::abort();
    }
    if (size == oldSize) return address;
    if (size == 0) {
        Free(address);
        return nullptr;
    }
    void* moved = Alloc(size, file, line, true);
    std::memcpy(moved, address, size < oldSize ? size : oldSize);
    Free(address);
    return moved;
}

bool MemoryManager::IsAllocated(const void* address) {
    if (!address) return false;
    auto a = reinterpret_cast<uintptr_t>(address);
    uintptr_t chunk;
    if (FindPool(a, &chunk)) return false;
    MutexScope hold(MemoryManager_Lock());
    return GuardedBlockOf(a) != 0;
}

// ---- instance records ----
namespace {

constexpr size_t kRecordAlign = 64;

struct RecordPool {
    size_t cellSize = 0;
    void* freeList = nullptr;
    uintptr_t carveNext = 0;
    uintptr_t carveEnd = 0;
    // Bytes of cells not handed out (given back or not carved yet) and handed
    // out: written under the pool's lock, read by the statistics without it.
    std::atomic<int64_t> freeBytes{0};
    std::atomic<int64_t> usedBytes{0};
};
constinit RecordPool g_records;

#if defined(ORVENA_ROUTE_NEW)
constexpr size_t kRecordChunk = size_t(2) << 20;
constinit std::atomic<Mutex*> g_recordLock{nullptr};

Mutex* RecordLock() {
    Mutex* lock = g_recordLock.load(std::memory_order_acquire);
    return lock ? lock : Mutex_CreateOnce(g_recordLock, "RecordPoolMutex");
}

void AddRecordChunk() {
    void* chunk = std::aligned_alloc(kRecordChunk, kRecordChunk);
    if (!chunk) AllocationFailed(kRecordChunk);
    // Huge pages only from the second chunk: a small game never waits at its
    // start for the kernel to clear or gather one. Only a hint: without them
    // the records are still one run.
    if (g_records.usedBytes.load(std::memory_order_relaxed) > 0) madvise(chunk, kRecordChunk, MADV_HUGEPAGE);
    {
        MutexScope hold(MemoryManager_Lock());
        g_guardedBytes += (int64_t)kRecordChunk;
        if (g_guardedBytes > g_guardedPeak) g_guardedPeak = g_guardedBytes;
    }
    g_records.carveNext = reinterpret_cast<uintptr_t>(chunk);
    const size_t cells = kRecordChunk / g_records.cellSize;
    g_records.carveEnd = g_records.carveNext + cells * g_records.cellSize;
    g_records.freeBytes.fetch_add((int64_t)(cells * g_records.cellSize), std::memory_order_relaxed);
}
#endif

}  // namespace

void* RecordPool_Alloc(size_t size) {
#if !defined(ORVENA_ROUTE_NEW)
    return ::operator new(size, std::align_val_t(kRecordAlign));
#else
    size = (size + kRecordAlign - 1) & ~(kRecordAlign - 1);
    void* cell;
    {
        MutexScope hold(RecordLock());
        if (!g_records.cellSize) g_records.cellSize = size;
        if (size != g_records.cellSize) MemoryManager_Corrupt("RecordPool_Alloc: a record of another size\n");
        if (g_records.freeList) {
            cell = g_records.freeList;
            g_records.freeList = *static_cast<void**>(cell);
        } else {
            if (g_records.carveNext + size > g_records.carveEnd) AddRecordChunk();
            cell = reinterpret_cast<void*>(g_records.carveNext);
            g_records.carveNext += size;
        }
        g_records.freeBytes.fetch_sub((int64_t)size, std::memory_order_relaxed);
        g_records.usedBytes.fetch_add((int64_t)size, std::memory_order_relaxed);
    }
    std::memset(cell, 0, size);
    return cell;
#endif
}

void RecordPool_Free(void* record) {
    if (!record) return;
#if !defined(ORVENA_ROUTE_NEW)
    ::operator delete(record, std::align_val_t(kRecordAlign));
#else
    MutexScope hold(RecordLock());
    *static_cast<void**>(record) = g_records.freeList;
    g_records.freeList = record;
    g_records.freeBytes.fetch_add((int64_t)g_records.cellSize, std::memory_order_relaxed);
    g_records.usedBytes.fetch_sub((int64_t)g_records.cellSize, std::memory_order_relaxed);
#endif
}

int64_t MemoryManager::GetPoolBytesFree() {
    int64_t bytes = 0;
    if (g_poolsInitialised.load(std::memory_order_acquire)) {
        for (int i = 0; i < kCachedClasses; ++i)
            bytes += (g_sizePools[i]->FreeCells() + CachedCells(i)) * (int64_t)g_sizePools[i]->CellSize();
        bytes += g_pool16K->FreeCells() * (int64_t)g_pool16K->CellSize();
    }
    if (CBucketBase* pages = g_poolStackPages.load(std::memory_order_acquire))
        bytes += pages->FreeCells() * (int64_t)pages->CellSize();
    bytes += g_records.freeBytes.load(std::memory_order_relaxed);
    return bytes;
}

int64_t MemoryManager::GetPoolBytesInUse() {
    int64_t bytes = 0;
    if (g_poolsInitialised.load(std::memory_order_acquire)) {
        for (int i = 0; i < kCachedClasses; ++i)
            bytes += (g_sizePools[i]->UsedCells() - CachedCells(i)) * (int64_t)g_sizePools[i]->CellSize();
        bytes += g_pool16K->UsedCells() * (int64_t)g_pool16K->CellSize();
    }
    if (CBucketBase* pages = g_poolStackPages.load(std::memory_order_acquire))
        bytes += pages->UsedCells() * (int64_t)pages->CellSize();
    bytes += g_records.usedBytes.load(std::memory_order_relaxed);
    return bytes > 0 ? bytes : 0;
}

void MemoryManager_HeapStats(int64_t* used, int64_t* free, int64_t* peak) {
    // Pool counts are read without their locks and before the manager's lock
    // is taken: a pool holds its lock while it takes the manager's for a new
    // chunk, so waiting on a pool here could deadlock against that.
    int64_t idle = MemoryManager::GetPoolBytesFree() + ValuePool_BytesFree();
    int64_t guarded;
    {
        MutexScope hold(MemoryManager_Lock());
        guarded = g_guardedBytes;
        *peak = g_guardedPeak;
    }
    *used = guarded - idle;
    *free = idle;
}

void MemoryManager::ReportUsage(ReportCallback callback, void* user, bool silent) {
    int64_t used, free, peak;
    MemoryManager_HeapStats(&used, &free, &peak);
    if (callback) {
        if (used) callback(user, "totalUsed", used);
        if (free) callback(user, "free", free);
        if (peak) callback(user, "peakUsage", peak);
    }
    if (!silent) WriteStatistics(used, free, peak);
}

void MemoryManager::LogEvent(const char*, ...) {}

// ---- side pools ----

void* ValuePool_Alloc() {
    if (EveryBlockFromLibrary()) return std::malloc(16);
    if (void* cell = g_valueFreeList) {
        g_valueFreeList = *static_cast<void**>(cell);
        --g_valueFreeCount;
        return cell;
    }
    return ValuesPool()->Take(false);
}

void ValuePool_Free(void* cell, ValueCellList* release) {
    if (!cell) return;
    if (!release && EveryBlockFromLibrary()) {
        std::free(cell);
        return;
    }
    if (release) {
        *static_cast<void**>(cell) = release->head;
        release->head = cell;
        if (!release->tail) release->tail = cell;
        ++release->count;
        return;
    }
    *static_cast<void**>(cell) = g_valueFreeList;
    g_valueFreeList = cell;
    ++g_valueFreeCount;
}

void ValuePool_FreeList(ValueCellList* list) {
    if (!list->head) return;
    if (EveryBlockFromLibrary()) {
        // The walk ends at the tail, whose link is not the list's.
        for (void* cell = list->head; cell;) {
            void* next = cell == list->tail ? nullptr : *static_cast<void**>(cell);
            std::free(cell);
            cell = next;
        }
        list->head = list->tail = nullptr;
        list->count = 0;
        return;
    }
    *static_cast<void**>(list->tail) = g_valueFreeList;
    g_valueFreeList = list->head;
    g_valueFreeCount += list->count;
    list->head = list->tail = nullptr;
    list->count = 0;
}

int64_t ValuePool_BytesFree() {
    CBucketBase* pool = g_poolValues.load(std::memory_order_acquire);
    int64_t never = pool ? pool->FreeCells() : 0;
    return 16 * (never + g_valueFreeCount);
}

int64_t ValuePool_BytesInUse() {
    CBucketBase* pool = g_poolValues.load(std::memory_order_acquire);
    const int64_t cells = (pool ? pool->UsedCells() : 0) - g_valueFreeCount;
    return cells > 0 ? 16 * cells : 0;
}

void* StackPage_Alloc(bool clear) { return StackPagesPool()->Take(clear); }

void StackPage_Free(void* page) {
    if (!page) return;
    if (!StackPagesPool()->Free(page))
        ConsolePrintf("StackPage_Free: %p is not a stack page; it is left alone\n", page);
}

// ---- the program's operator new and delete ----
#if defined(ORVENA_ROUTE_NEW)

void* operator new(size_t size) { return MemoryManager::Alloc(size ? size : 1, "Platform/MemoryManager.cpp", 1856, true); }
void* operator new[](size_t size) { return MemoryManager::Alloc(size ? size : 1, "Platform/MemoryManager.cpp", 1868, true); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return MemoryManager::Alloc(size ? size : 1, "Platform/MemoryManager.cpp", 1856, true);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return MemoryManager::Alloc(size ? size : 1, "Platform/MemoryManager.cpp", 1868, true);
}
void* operator new(size_t size, std::align_val_t align) {
    return MemoryManager::AllocAligned(size ? size : 1, (size_t)align, "Platform/MemoryManager.cpp", 1856, true);
}
void* operator new[](size_t size, std::align_val_t align) {
    return MemoryManager::AllocAligned(size ? size : 1, (size_t)align, "Platform/MemoryManager.cpp", 1868, true);
}
void operator delete(void* address) noexcept { MemoryManager::Free(address); }
void operator delete[](void* address) noexcept { MemoryManager::Free(address); }
void operator delete(void* address, size_t) noexcept { MemoryManager::Free(address); }
void operator delete[](void* address, size_t) noexcept { MemoryManager::Free(address); }
void operator delete(void* address, std::align_val_t) noexcept { MemoryManager::Free(address); }
void operator delete[](void* address, std::align_val_t) noexcept { MemoryManager::Free(address); }
void operator delete(void* address, size_t, std::align_val_t) noexcept { MemoryManager::Free(address); }
void operator delete[](void* address, size_t, std::align_val_t) noexcept { MemoryManager::Free(address); }

#endif
