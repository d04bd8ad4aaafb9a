/*
 * Serves equal-sized cells cut from larger chunks, and traces an address back to the pool that
 * owns it. A request takes the most recently returned cell first. Only when the free list is empty
 * is a cell carved from the newest chunk, and a new chunk is added once that one is used up.
 * Chunks of registered pools also enter a global table sorted by address, which is searched
 * without a lock; the owner word in the chunk header then leads to the pool. Init must run before
 * anything that takes the pool's lock, because it creates that lock.
 */
#include "runtime/core/memory_pool.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/core/memory_manager.h"

namespace {

// Chunks keep their next pointer in the first word just as free cells do, so this one accessor
// walks both kinds of list.
inline void*& LinkOf(void* cell) { return *static_cast<void**>(cell); }

}  // namespace

// Forgets every chunk and cell without releasing them, so it is meant for a pool that has handed
// out nothing yet.
void CBucketBase::Init() {
    m_chunks = nullptr;
    m_freeList = nullptr;
    m_carveNext = m_carveEnd = 0;
    m_used.Set(0);
    m_free.Set(0);
    void* storage = std::malloc(sizeof(Mutex));
    if (!storage) MemoryManager_Corrupt("BucketMutex could not be made\n");
    m_lock = new (storage) Mutex("BucketMutex");
}

int CBucketBase::GetElementSize() const { return (int)m_cellSize; }

uintptr_t CBucketBase::FirstCell(uintptr_t chunkStart) const {
    // The header is skipped before rounding up: with 64-byte cells and a chunk at 4096, 4112
    // rounds up to 4160. Rounding by mask needs a power-of-two cell size, which CBucket asserts.
    uintptr_t afterHeader = chunkStart + 16;
    return (afterHeader + m_cellSize - 1) & ~(uintptr_t)(m_cellSize - 1);
}

void* CBucketBase::CellOf(uintptr_t chunkStart, uintptr_t address) const {
    uintptr_t first = FirstCell(chunkStart);
    uintptr_t end = first + CellsPerChunk() * m_cellSize;
    if (address < first || address >= end) return nullptr;
    return reinterpret_cast<void*>(address & ~(uintptr_t)(m_cellSize - 1));
}

// Runs with m_lock held, and a registered pool then takes the manager's lock in BlockTable_Add.
// The order is therefore pool first, manager second; taking a pool's lock while holding the
// manager's could deadlock.
void CBucketBase::AddChunk() {
    size_t bytes = 16 + m_blockSize + m_cellSize;
    auto* chunk = static_cast<char*>(MemoryManager::AllocPoolChunk(bytes, m_cellSize <= 256));
    auto start = reinterpret_cast<uintptr_t>(chunk);
    reinterpret_cast<void**>(chunk)[0] = m_chunks;
    reinterpret_cast<void**>(chunk)[1] = this;
    m_chunks = chunk;
    // The cells are carved in address order as they are first handed out, so
    // a chunk's pages are written only as far as its cells are used: filling
    // and linking the whole chunk here wrote every page of it at once.
    m_carveNext = FirstCell(start);
    m_carveEnd = m_carveNext + CellsPerChunk() * m_cellSize;
    // Uncarved cells count as free too. A 4096-byte block of 64-byte cells adds 63 at once,
    // although the free list is still empty.
    m_free.Add((int32_t)CellsPerChunk());
    // Registration comes last because BlockTable_Find reads the owner word from the header as soon
    // as the range is visible.
    if (m_registered) BlockTable_Add(start, start + bytes - 1);
}

void* CBucketBase::CarveCell() {
    if (m_carveNext == m_carveEnd) AddChunk();
    void* cell = reinterpret_cast<void*>(m_carveNext);
    m_carveNext += m_cellSize;
    std::memset(cell, 0x78, m_cellSize);
    return cell;
}

void* CBucketBase::Take(bool clear) {
    void* cell;
    {
        MutexScope hold(m_lock);
        if (m_freeList) {
            cell = m_freeList;
            m_freeList = LinkOf(cell);
        } else {
            cell = CarveCell();
        }
        m_free.Add(-1);
        m_used.Add(1);
    }
    // The cell already belongs to the caller, so filling it needs no lock. Without clear, only the
    // link word is overwritten; the rest of a reused cell keeps what its last user left there.
    if (clear)
        std::memset(cell, 0, m_cellSize);
    else
        std::memset(cell, 0x78, sizeof(void*));
    return cell;
}

void CBucketBase::Give(void* cell) {
    MutexScope hold(m_lock);
    LinkOf(cell) = m_freeList;
    m_freeList = cell;
    m_free.Add(1);
    m_used.Add(-1);
}

int CBucketBase::TakeBatch(int count, void** head) {
    MutexScope hold(m_lock);
    int taken = 1;
    // The two sources are not mixed: with 5 cells on the free list and a count of 32, the caller
    // gets 5 even if uncarved cells remain. Callers must use the returned number.
    if (m_freeList) {
        void* first = m_freeList;
        void* last = first;
        while (taken < count && LinkOf(last)) {
            last = LinkOf(last);
            ++taken;
        }
        m_freeList = LinkOf(last);
        LinkOf(last) = nullptr;
        *head = first;
    } else {
        // Fresh cells, linked in address order; no more than the chunk holds.
        void* first = CarveCell();
        void* last = first;
        while (taken < count && m_carveNext != m_carveEnd) {
            void* next = CarveCell();
            LinkOf(last) = next;
            last = next;
            ++taken;
        }
        LinkOf(last) = nullptr;
        *head = first;
    }
    m_free.Add(-taken);
    m_used.Add(taken);
    return taken;
}

void CBucketBase::GiveBatch(void* head, void* tail, int count) {
    MutexScope hold(m_lock);
    // The run is spliced in without being walked, so count must be its true length or both
    // counters drift.
    LinkOf(tail) = m_freeList;
    m_freeList = head;
    m_free.Add(count);
    m_used.Add(-count);
}

bool CBucketBase::Free(void* address) {
    auto a = reinterpret_cast<uintptr_t>(address);
    void* cell = nullptr;
    {
        MutexScope hold(m_lock);
        for (void* chunk = m_chunks; chunk && !cell; chunk = LinkOf(chunk))
            cell = CellOf(reinterpret_cast<uintptr_t>(chunk), a);
    }
    if (!cell) return false;
    // Give takes the lock again by itself. The cell found stays valid in between, because chunks
    // are never unlinked from a working pool.
    Give(cell);
    return true;
}

bool CBucketBase::CheckFreeList() {
    MutexScope hold(m_lock);
    for (void* cell = m_freeList; cell; cell = LinkOf(cell)) {
        bool inside = false;
        for (void* chunk = m_chunks; chunk && !inside; chunk = LinkOf(chunk))
            inside = CellOf(reinterpret_cast<uintptr_t>(chunk), reinterpret_cast<uintptr_t>(cell)) == cell;
        // The test runs before the loop follows the cell's link, so a stray pointer is reported
        // rather than read through. An address inside a cell but not at its start counts as stray
        // too.
        if (!inside) MemoryManager_Corrupt("Memory corruption: a free cell lies outside its pool\n");
    }
    return true;
}

int64_t CBucketBase::FreeCells() const { return m_free.Get(); }

int64_t CBucketBase::UsedCells() const { return m_used.Get(); }

// ---- block table ----

namespace {

struct BlockRange {
    std::atomic<uintptr_t> start;
    std::atomic<uintptr_t> last;
};

struct BlockTable {
    std::atomic<BlockRange*> ranges;
    std::atomic<int32_t> count;
    int32_t capacity;
    // Odd while an entry is being added.
    std::atomic<uint32_t> sequence;
    // Replaced arrays, kept for readers still searching them (growth by 3/2
    // from 16 entries never needs more than a few dozen).
    BlockRange* retired[64];
    int32_t retiredCount;
};

// Constant initialization makes the empty table usable before any dynamic constructor runs.
constinit BlockTable g_blockTable{};

}  // namespace

void BlockTable_Add(uintptr_t chunkStart, uintptr_t chunkLast) {
    MutexScope hold(MemoryManager_Lock());
    BlockTable& t = g_blockTable;
    int32_t count = t.count.load(std::memory_order_relaxed);
    BlockRange* ranges = t.ranges.load(std::memory_order_relaxed);
    if (count == t.capacity) {
        int32_t capacity = t.capacity ? t.capacity * 3 / 2 : 16;
        // The old array stays allocated: a reader may still be searching it.
        auto* grown = static_cast<BlockRange*>(std::calloc((size_t)capacity, sizeof(BlockRange)));
        if (!grown) MemoryManager_Corrupt("Memory allocation failed: the block table cannot grow\n");
        for (int32_t i = 0; i < count; ++i) {
            grown[i].start.store(ranges[i].start.load(std::memory_order_relaxed), std::memory_order_relaxed);
            grown[i].last.store(ranges[i].last.load(std::memory_order_relaxed), std::memory_order_relaxed);
        }
        if (ranges && t.retiredCount < 64) t.retired[t.retiredCount++] = ranges;
        ranges = grown;
        t.capacity = capacity;
    }
    // A sequence lock without fences: the odd count is stored first, every
    // entry store is a release (so the odd count is visible before it), and
    // readers load entries with acquire (so their second count load cannot
    // move before them).
    uint32_t s = t.sequence.load(std::memory_order_relaxed);
    t.sequence.store(s + 1, std::memory_order_relaxed);
    t.ranges.store(ranges, std::memory_order_release);
    int32_t at = count;
    // Entries shift from the top down, so each is copied before its slot is overwritten. Adding 20
    // to starts 10, 30, 40 moves 40, then 30, and leaves index 1 for the new range.
    while (at > 0 && ranges[at - 1].start.load(std::memory_order_relaxed) > chunkStart) {
        ranges[at].start.store(ranges[at - 1].start.load(std::memory_order_relaxed), std::memory_order_release);
        ranges[at].last.store(ranges[at - 1].last.load(std::memory_order_relaxed), std::memory_order_release);
        --at;
    }
    ranges[at].start.store(chunkStart, std::memory_order_release);
    ranges[at].last.store(chunkLast, std::memory_order_release);
    t.count.store(count + 1, std::memory_order_release);
    t.sequence.store(s + 2, std::memory_order_release);
}

CBucketBase* BlockTable_Find(uintptr_t address, uintptr_t* chunkStart, uintptr_t* chunkLast) {
    BlockTable& t = g_blockTable;
    for (;;) {
        uint32_t before = t.sequence.load(std::memory_order_acquire);
        if (before & 1) continue;
        BlockRange* ranges = t.ranges.load(std::memory_order_acquire);
        int32_t lo = 0, hi = t.count.load(std::memory_order_acquire);
        // The last range whose start is not above the address.
        while (lo < hi) {
            int32_t mid = (lo + hi) / 2;
            if (ranges[mid].start.load(std::memory_order_acquire) <= address)
                lo = mid + 1;
            else
                hi = mid;
        }
        uintptr_t start = 0, last = 0;
        if (lo > 0) {
            start = ranges[lo - 1].start.load(std::memory_order_acquire);
            last = ranges[lo - 1].last.load(std::memory_order_acquire);
        }
        // A changed sequence means an entry was added during the search, so start and last may
        // belong to different states; both are dropped and the search repeats.
        if (t.sequence.load(std::memory_order_relaxed) != before) continue;
        // lo is the number of ranges starting at or below the address. With ranges 100-199 and
        // 300-399, address 250 gives lo 1, and 250 is above 199, so it lies in a gap and belongs
        // to no pool.
        if (lo == 0 || address > last) return nullptr;
        *chunkStart = start;
        if (chunkLast) *chunkLast = last;
        return static_cast<CBucketBase*>(reinterpret_cast<void**>(start)[1]);
    }
}
