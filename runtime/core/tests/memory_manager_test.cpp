#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "runtime/core/code_alloc.h"
#include "runtime/core/instance.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/memory_pool.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

#define ALLOC(size, clear) MemoryManager::Alloc((size), __FILE__, __LINE__, (clear))

// Pools on, and the console captured for the duration of a test.
class MemoryManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        MemoryManager::Init();
        s_console.clear();
        m_savedConsole = MemoryManager::SetConsoleWriter([](const char* text) { s_console += text; });
    }
    void TearDown() override { MemoryManager::SetConsoleWriter(m_savedConsole); }

    static inline std::string s_console;
    MemoryManager::ConsoleWriter m_savedConsole = nullptr;
};

// The cell size of the pool that owns an address, 0 for a guarded block, -1 for neither.
long PoolCellOf(const void* address) {
    uintptr_t chunk;
    if (CBucketBase* pool = BlockTable_Find(reinterpret_cast<uintptr_t>(address), &chunk)) return (long)pool->CellSize();
    return MemoryManager::IsAllocated(address) ? 0 : -1;
}

uint32_t WordAt(const void* address, int offset) {
    uint32_t word;
    std::memcpy(&word, static_cast<const char*>(address) + offset, 4);
    return word;
}

TEST_F(MemoryManagerTest, SizesGoToTheirPoolRows) {
    struct Case {
        size_t size;
        long cell;  // 0: a guarded heap block
    };
    const Case cases[] = {{1, 8},     {8, 8},      {9, 16},       {16, 16}, {17, 32},     {100, 128},
                          {512, 512}, {513, 0},    {16383, 0},    {16384, 0x4000}, {16385, 0}, {1 << 20, 0}};
    for (const Case& c : cases) {
        void* block = ALLOC(c.size, false);
        EXPECT_EQ(PoolCellOf(block), c.cell) << c.size;
        if (c.cell) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (uintptr_t)c.cell, 0u) << "cells are aligned";
        }
        MemoryManager::Free(block);
    }
    EXPECT_EQ(ALLOC(0, true), nullptr);
    MemoryManager::Free(nullptr);
    EXPECT_TRUE(s_console.empty()) << s_console;
}

TEST_F(MemoryManagerTest, FreshCellsRead0x78AndClearedCellsZero) {
    for (size_t size : {8, 48, 512, 16384}) {
        void* first = ALLOC(size, false);
        uintptr_t chunk;
        CBucketBase* pool = BlockTable_Find(reinterpret_cast<uintptr_t>(first), &chunk);
        ASSERT_NE(pool, nullptr);
        // Use up the free list, so the next cell comes from a new chunk.
        std::vector<void*> held{first};
        for (int64_t n = pool->FreeCells(); n > 0; --n) held.push_back(ALLOC(size, false));
        auto* fresh = static_cast<unsigned char*>(ALLOC(size, false));
        for (size_t i = 0; i < pool->CellSize(); ++i) ASSERT_EQ(fresh[i], 0x78) << size << " byte " << i;
        auto* cleared = static_cast<unsigned char*>(ALLOC(size, true));
        for (size_t i = 0; i < pool->CellSize(); ++i) ASSERT_EQ(cleared[i], 0) << size << " byte " << i;
        MemoryManager::Free(fresh);
        MemoryManager::Free(cleared);
        for (void* block : held) MemoryManager::Free(block);
    }
}

// A new chunk's cells are written only as they are handed out: the cells a
// program never uses cost it no memory (and its exit no unmapping). The chunk
// is larger than any block the C library keeps in its heap, so its pages start
// untouched.
TEST_F(MemoryManagerTest, AChunkIsWrittenOnlyAsFarAsItsCellsAreHandedOut) {
    constexpr size_t kCell = 4096, kBlock = size_t(64) << 20;
    static CBucket<kCell, kBlock, false> pool;
    pool.Init();
    const long page = sysconf(_SC_PAGESIZE);
    auto resident = [&](const void* address) {
        auto at = reinterpret_cast<uintptr_t>(address) & ~uintptr_t(page - 1);
        unsigned char in = 0;
        EXPECT_EQ(mincore(reinterpret_cast<void*>(at), size_t(page), &in), 0);
        return (in & 1) != 0;
    };
    auto* first = static_cast<unsigned char*>(pool.Take(false));
    void* batch = nullptr;
    ASSERT_EQ(pool.TakeBatch(4, &batch), 4);
    // The batch follows the first cell in address order, each cell 0x78 after its link.
    unsigned char* expected = first + kCell;
    for (void* cell = batch; cell; cell = *static_cast<void**>(cell), expected += kCell) {
        ASSERT_EQ(cell, expected);
        for (size_t i = sizeof(void*); i < kCell; ++i) ASSERT_EQ(static_cast<unsigned char*>(cell)[i], 0x78);
    }
    EXPECT_EQ(pool.UsedCells(), 5);
    EXPECT_EQ(pool.FreeCells(), int64_t(kBlock / kCell - 1 - 5));
    for (size_t offset : {size_t(16) << 20, size_t(32) << 20, size_t(63) << 20})
        EXPECT_FALSE(resident(first + offset)) << "page at " << (offset >> 20) << " MB written";
    // A cell given back is the next one out; then carving goes on where it stopped.
    pool.Give(first);
    EXPECT_EQ(pool.Take(false), first);
    auto* next = static_cast<unsigned char*>(pool.Take(false));
    EXPECT_EQ(next, first + 5 * kCell);
    EXPECT_EQ(next[kCell - 1], 0x78);
}

// The small cells' chunks may end up on huge pages, which are resident whole;
// a chunk of large cells opened after many small ones must still cost only
// the pages its cells reached, and every cell must still be found and freed
// by its address.
TEST_F(MemoryManagerTest, ALargeCellChunkAfterManySmallCellsIsBackedOnlyWhereUsed) {
    const long page = sysconf(_SC_PAGESIZE);
    auto resident = [&](uintptr_t address) {
        unsigned char in = 0;
        EXPECT_EQ(mincore(reinterpret_cast<void*>(address & ~uintptr_t(page - 1)), size_t(page), &in), 0);
        return (in & 1) != 0;
    };
    // Enough small cells for several runs of their chunks.
    std::vector<void*> small(size_t(3) << 18);
    for (void*& cell : small) cell = ALLOC(8, false);
    // 512-byte cells until one comes from a chunk opened now. The pool's free
    // cells grow only when a chunk is added: cells of older chunks (some of
    // them given back by whatever ran before, some waiting in this thread's
    // cache) are held.
    std::vector<void*> held{ALLOC(512, false)};
    uintptr_t start = 0, last = 0;
    CBucketBase* pool = BlockTable_Find(reinterpret_cast<uintptr_t>(held[0]), &start);
    ASSERT_NE(pool, nullptr);
    unsigned char* fresh = nullptr;
    for (int64_t n = pool->FreeCells() + 4096; n > 0 && !fresh; --n) {
        const int64_t freeBefore = pool->FreeCells();
        auto* cell = static_cast<unsigned char*>(ALLOC(512, true));
        ASSERT_EQ(BlockTable_Find(reinterpret_cast<uintptr_t>(cell), &start, &last), pool);
        if (pool->FreeCells() > freeBefore)
            fresh = cell;
        else
            held.push_back(cell);
    }
    ASSERT_NE(fresh, nullptr);
    ASSERT_LT(reinterpret_cast<uintptr_t>(fresh) - start, uintptr_t(page)) << "the first cell of a new chunk";
    EXPECT_FALSE(resident(start + (last - start) / 2)) << "the middle of a chunk of one used cell";
    EXPECT_FALSE(resident(last)) << "the end of a chunk of one used cell";
    std::memset(fresh, 0x5a, 512);
    for (void* cell : small) EXPECT_EQ(PoolCellOf(cell), 8);
    EXPECT_EQ(PoolCellOf(fresh + 511), 512);
    const int64_t inUse = MemoryManager::GetPoolBytesInUse();
    MemoryManager::Free(fresh + 100);
    EXPECT_EQ(MemoryManager::GetPoolBytesInUse(), inUse - 512) << "freed by an address inside it";
    for (void* cell : held) MemoryManager::Free(cell);
    for (void* cell : small) MemoryManager::Free(cell);
    EXPECT_TRUE(s_console.empty()) << s_console;
}

// The small cells' chunks follow one another with no gap, across the 2 MB
// borders the huge pages are gathered on: a run that held only whole chunks
// left an unwritten tail, nearly a chunk long, that its huge page backed for
// nothing. A chunk astride a border serves its cells on both sides of it.
TEST_F(MemoryManagerTest, SmallCellChunksRunOnAcrossTheRunsBorders) {
    constexpr uintptr_t kRun = uintptr_t(2) << 20;
    // Ten megabytes of 8-byte cells; nothing else takes a cell meanwhile.
    const size_t count = size_t(5) << 18;
    std::vector<void*> cells(count);
    std::vector<uintptr_t> starts(count), lasts(count);
    for (size_t i = 0; i < count; ++i) {
        cells[i] = ALLOC(8, false);
        CBucketBase* pool = BlockTable_Find(reinterpret_cast<uintptr_t>(cells[i]), &starts[i], &lasts[i]);
        ASSERT_TRUE(pool && pool->CellSize() == 8) << i;
    }
    std::map<uintptr_t, uintptr_t> chunks;  // start, last byte
    for (size_t i = 0; i < count; ++i) chunks[starts[i]] = lasts[i];
    int gaps = 0, astride = 0;
    uintptr_t end = 0;
    for (const auto& [start, last] : chunks) {
        if (end && start != end) ++gaps;
        end = (last + 64) & ~uintptr_t(63);
        astride += start / kRun != last / kRun;
    }
    // The chunk taken before the test began, and a span of address space used
    // up, each part the chunks once at most.
    EXPECT_LE(gaps, 2) << chunks.size() << " chunks";
    EXPECT_GE(astride, 3) << chunks.size() << " chunks";
    // Every cell written whole, and found by its last byte, in the chunks
    // astride a border too.
    for (size_t i = 0; i < count; ++i) {
        std::memset(cells[i], 0x5a, 8);
        uintptr_t start = 0;
        ASSERT_NE(BlockTable_Find(reinterpret_cast<uintptr_t>(cells[i]) + 7, &start), nullptr);
        ASSERT_EQ(start, starts[i]);
    }
    for (void* cell : cells) MemoryManager::Free(cell);
    EXPECT_TRUE(s_console.empty()) << s_console;
}

// The leak checker looks for pointers in the heap, the stacks and the
// globals; a block whose only pointer lies in a pool's cell, in any run the
// cells have reached, is no leak.
TEST_F(MemoryManagerTest, ABlockHeldOnlyByAPoolCellIsNoLeak) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the leak checker runs in the sanitized build";
#else
    std::vector<void*> cells(size_t(3) << 18);
    for (size_t i = 0; i < cells.size(); ++i) {
        cells[i] = ALLOC(8, true);
        if (i % 1024 == 0) *static_cast<void**>(cells[i]) = std::malloc(40);
    }
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i % 1024 == 0) std::free(*static_cast<void**>(cells[i]));
        MemoryManager::Free(cells[i]);
    }
#endif
}

TEST_F(MemoryManagerTest, GuardedBlockHeader) {
    void* block = ALLOC(1000, true);
    uint64_t zero;
    std::memcpy(&zero, static_cast<char*>(block) - 32, 8);
    EXPECT_EQ(zero, 0u);
    EXPECT_EQ(WordAt(block, -24), 1000u);
    EXPECT_EQ(WordAt(block, -20), 0xdeadc0deu);
    EXPECT_EQ(WordAt(block, -16), 0xbaadb00bu);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    EXPECT_TRUE(MemoryManager::IsAllocated(block));
    void* cell = ALLOC(100, false);
    EXPECT_FALSE(MemoryManager::IsAllocated(cell));
    int local[80] = {};
    EXPECT_FALSE(MemoryManager::IsAllocated(&local[70]));
    EXPECT_FALSE(MemoryManager::IsAllocated(nullptr));
    MemoryManager::Free(cell);
    MemoryManager::Free(block);
}

TEST_F(MemoryManagerTest, ReallocStaysOrMoves) {
    // A 20-byte block lives in a 32-byte cell; 24 bytes move it to another
    // cell of the same pool with the first 24 bytes and the rest cleared.
    auto* small = static_cast<unsigned char*>(ALLOC(20, false));
    for (int i = 0; i < 32; ++i) small[i] = (unsigned char)(i + 1);
    auto* moved = static_cast<unsigned char*>(MemoryManager::Realloc(small, 24, __FILE__, __LINE__));
    EXPECT_NE(moved, small);
    EXPECT_EQ(PoolCellOf(moved), 32);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(moved[i], i + 1);
    for (int i = 24; i < 32; ++i) EXPECT_EQ(moved[i], 0);
    // Exactly the cell size stays.
    EXPECT_EQ(MemoryManager::Realloc(moved, 32, __FILE__, __LINE__), moved);

    void* big = ALLOC(4000, false);
    EXPECT_EQ(MemoryManager::Realloc(big, 4000, __FILE__, __LINE__), big);
    std::memset(big, 0x5a, 4000);
    auto* grown = static_cast<unsigned char*>(MemoryManager::Realloc(big, 9000, __FILE__, __LINE__));
    EXPECT_EQ(WordAt(grown, -24), 9000u);
    EXPECT_EQ(grown[3999], 0x5a);
    EXPECT_EQ(grown[4000], 0);
    auto* shrunk = static_cast<unsigned char*>(MemoryManager::Realloc(grown, 10, __FILE__, __LINE__));
    EXPECT_EQ(PoolCellOf(shrunk), 16);
    EXPECT_EQ(shrunk[9], 0x5a);
    EXPECT_EQ(MemoryManager::Realloc(shrunk, 0, __FILE__, __LINE__), nullptr);
    auto* fromNull = static_cast<unsigned char*>(MemoryManager::Realloc(nullptr, 40, __FILE__, __LINE__));
    EXPECT_EQ(fromNull[0], 0);
    MemoryManager::Free(fromNull);
    MemoryManager::Free(moved);
    EXPECT_TRUE(s_console.empty()) << s_console;
}

TEST_F(MemoryManagerTest, AlignedBlocks) {
    struct Case {
        size_t size, alignment;
        bool guarded;
    };
    for (Case c : {Case{8, 32, false}, Case{100, 64, false}, Case{1000, 4096, true}, Case{16, 1, false}}) {
        auto* p = static_cast<unsigned char*>(MemoryManager::AllocAligned(c.size, c.alignment, __FILE__, __LINE__, true));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
        for (size_t i = 0; i < c.size; ++i) ASSERT_EQ(p[i], 0);
        EXPECT_EQ(MemoryManager::IsAllocated(p), c.guarded) << c.size;
        MemoryManager::Free(p);
    }
    EXPECT_TRUE(s_console.empty()) << s_console;
    // Freed, a cell that carried an aligned block comes back whole.
    void* aligned = MemoryManager::AllocAligned(8, 32, __FILE__, __LINE__, false);
    uintptr_t cell = reinterpret_cast<uintptr_t>(aligned) & ~(uintptr_t)63;
    EXPECT_EQ(PoolCellOf(aligned), 64);
    MemoryManager::Free(aligned);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ALLOC(40, false)), cell);
    MemoryManager::Free(reinterpret_cast<void*>(cell));
}

TEST_F(MemoryManagerTest, StatisticsAndReport) {
    int64_t used0, free0, peak0;
    MemoryManager_HeapStats(&used0, &free0, &peak0);
    void* big = ALLOC(3 << 20, false);
    int64_t used1, free1, peak1;
    MemoryManager_HeapStats(&used1, &free1, &peak1);
    EXPECT_EQ(used1 - used0, 3 << 20);
    EXPECT_GE(peak1, used1);
    MemoryManager::Free(big);
    int64_t used2, free2, peak2;
    MemoryManager_HeapStats(&used2, &free2, &peak2);
    EXPECT_EQ(used2, used0);
    EXPECT_EQ(peak2, peak1);

    // Idle pool cells count as free, not used.
    void* cell = ALLOC(256, false);
    int64_t usedCell, freeCell, peakCell;
    MemoryManager_HeapStats(&usedCell, &freeCell, &peakCell);
    MemoryManager::Free(cell);
    int64_t usedBack, freeBack, peakBack;
    MemoryManager_HeapStats(&usedBack, &freeBack, &peakBack);
    EXPECT_EQ(freeBack - freeCell, 256);
    EXPECT_EQ(usedCell - usedBack, 256);

    struct Seen {
        std::vector<std::string> names;
    } seen;
    MemoryManager::ReportUsage(
        [](void* user, const char* name, int64_t) { static_cast<Seen*>(user)->names.push_back(name); }, &seen, true);
    EXPECT_EQ(seen.names, (std::vector<std::string>{"totalUsed", "free", "peakUsage"}));
    EXPECT_TRUE(s_console.empty());
    MemoryManager::ReportUsage(nullptr, nullptr, false);
    EXPECT_NE(s_console.find("Total memory used = "), std::string::npos) << s_console;
    EXPECT_NE(s_console.find(" bytes "), std::string::npos);
    EXPECT_NE(s_console.find("MB\nFree memory = "), std::string::npos) << s_console;
    EXPECT_NE(s_console.find("Peak memory used = "), std::string::npos) << s_console;
}

TEST_F(MemoryManagerTest, UnknownAddressesAreReportedAndLeftAlone) {
    // A C-library block, a stack address and a pointer into a chunk's header:
    // none may reach the C library's free.
    // (The C-library address lies inside its block, so probing the bytes
    // below it reads memory that belongs to the test.)
    auto* heap = static_cast<char*>(std::malloc(128));
    std::memset(heap, 0, 128);
    void* foreign = heap + 64;
    int local[16] = {};
    void* cell = ALLOC(8, false);
    uintptr_t chunk;
    ASSERT_NE(BlockTable_Find(reinterpret_cast<uintptr_t>(cell), &chunk), nullptr);
    for (void* address : {foreign, static_cast<void*>(&local[8]), reinterpret_cast<void*>(chunk + 8)}) {
        s_console.clear();
        MemoryManager::Free(address);
        EXPECT_NE(s_console.find("is not a block of the memory manager"), std::string::npos) << address;
    }
    std::free(heap);
    MemoryManager::Free(cell);
}

TEST_F(MemoryManagerTest, FailedAllocationIsRaisedNotReturned) {
    const size_t huge = (size_t)1 << 62;
    // Something in use, so the report has a total to give whatever ran before.
    void* held = ALLOC(4096, false);
    auto saved = MemoryManager::SetFailureHandler([](const char* message) { throw std::runtime_error(message); });
    try {
        MemoryManager::Alloc(huge, __FILE__, __LINE__, false);
        ADD_FAILURE() << "returned";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), ("Memory allocation failed: Attempting to allocate " + std::to_string(huge) + " bytes\n").c_str());
    }
    EXPECT_NE(s_console.find("Total memory used = "), std::string::npos);
    // Nothing stays locked after the error unwound.
    void* after = ALLOC(100, false);
    MemoryManager::Free(after);
    EXPECT_THROW(MemoryManager::AllocAligned(SIZE_MAX - 8, 64, __FILE__, __LINE__, false), std::runtime_error);
    MemoryManager::SetFailureHandler(saved);
    MemoryManager::Free(held);
}

TEST_F(MemoryManagerTest, FailureWithoutARaisingHandlerStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(MemoryManager::Alloc((size_t)1 << 62, __FILE__, __LINE__, false),
                 "Memory allocation failed: Attempting to allocate");
    int local[8] = {};
    EXPECT_DEATH(MemoryManager::Realloc(&local[4], 10, __FILE__, __LINE__), "");
}

// Reporting a failure takes memory too: a report that fails in its turn
// stops the process with both told, rather than calling itself until the
// stack runs out.
TEST_F(MemoryManagerTest, AFailureWhileAFailureIsReportedStopsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto saved = MemoryManager::SetFailureHandler([](const char*) {
        MemoryManager::Alloc((size_t)1 << 61, __FILE__, __LINE__, false);
    });
    EXPECT_DEATH(MemoryManager::Alloc((size_t)1 << 62, __FILE__, __LINE__, false),
                 "Memory allocation failed while a failed allocation was reported: Memory allocation failed: "
                 "Attempting to allocate 2305843009213693952 bytes");
    MemoryManager::SetFailureHandler(saved);
}

TEST_F(MemoryManagerTest, ValuePoolCells) {
    void* a = ValuePool_Alloc();
    void* b = ValuePool_Alloc();
    EXPECT_NE(a, b);
    EXPECT_EQ(PoolCellOf(a), -1) << "value cells are not in the block table";
    int64_t before = ValuePool_BytesFree();
    ValuePool_Free(a, nullptr);
    EXPECT_EQ(ValuePool_BytesFree(), before + 16);
    EXPECT_EQ(ValuePool_Alloc(), a) << "the value free list is used first";
    ValueCellList release{nullptr, nullptr};
    ValuePool_Free(a, &release);
    EXPECT_EQ(release.head, a);
    EXPECT_EQ(release.tail, a);
    ValuePool_Free(b, &release);
    EXPECT_EQ(release.head, b);
    EXPECT_EQ(release.tail, a);
    EXPECT_EQ(ValuePool_BytesFree(), before) << "cells on a release list are not free yet";
    ValuePool_FreeList(&release);
    EXPECT_EQ(release.head, nullptr);
    EXPECT_EQ(ValuePool_BytesFree(), before + 32);
    EXPECT_GT(MemoryManager::GetPoolBytesFree() + ValuePool_BytesFree(), 0);
}

// A process started with "ORVENA_MEMORY_POOLS=0" takes its small blocks and
// member cells from the C library (so a sanitizer checks each): a block of a
// pool's size is a guarded one, the value pool hands out nothing, and cells
// given back directly or through a release list go back to the library.
[[noreturn]] void ExitWhetherEveryBlockCameFromTheLibrary() {
    MemoryManager::Init();
    bool guarded = true;
    std::vector<void*> blocks;
    for (size_t size : {1, 16, 100, 512, 16384}) {
        blocks.push_back(ALLOC(size, true));
        guarded = guarded && PoolCellOf(blocks.back()) == 0;
    }
    const int64_t inUse = ValuePool_BytesInUse(), free = ValuePool_BytesFree();
    void* a = ValuePool_Alloc();
    void* b = ValuePool_Alloc();
    void* c = ValuePool_Alloc();
    const bool poolUntouched = ValuePool_BytesInUse() == inUse && ValuePool_BytesFree() == free;
    ValuePool_Free(a, nullptr);
    ValueCellList release{nullptr, nullptr};
    ValuePool_Free(b, &release);
    ValuePool_Free(c, &release);
    ValuePool_FreeList(&release);
    for (void* block : blocks) MemoryManager::Free(block);
    std::exit(guarded && poolUntouched && !release.head ? 0 : 1);
}

TEST_F(MemoryManagerTest, APoolLessProcessTakesEveryBlockFromTheLibrary) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("ORVENA_MEMORY_POOLS", "0", 1);
    EXPECT_EXIT(ExitWhetherEveryBlockCameFromTheLibrary(), ::testing::ExitedWithCode(0), "");
    unsetenv("ORVENA_MEMORY_POOLS");
}

// Instance records start on a 64-byte line and are zero-filled, a given-back
// record is used first and filled again, and the pool counts what it hands out.
TEST_F(MemoryManagerTest, RecordCells) {
    const size_t size = sizeof(CInstance);
    const int64_t used = MemoryManager::GetPoolBytesInUse();
    auto* a = static_cast<unsigned char*>(RecordPool_Alloc(size));
    auto* b = static_cast<unsigned char*>(RecordPool_Alloc(size));
    ASSERT_NE(a, b);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    std::memset(a, 0xab, size);
    std::memset(b, 0xab, size);
#if defined(ORVENA_ROUTE_NEW)
    EXPECT_EQ(MemoryManager::GetPoolBytesInUse(), used + 2 * (int64_t)size);
    const int64_t free = MemoryManager::GetPoolBytesFree();
    RecordPool_Free(a);
    EXPECT_EQ(MemoryManager::GetPoolBytesFree(), free + (int64_t)size);
    auto* again = static_cast<unsigned char*>(RecordPool_Alloc(size));
    EXPECT_EQ(again, a) << "the given-back record is used first";
    EXPECT_EQ(std::count(again, again + size, 0), (long)size) << "and filled with zeros again";
    EXPECT_EQ(MemoryManager::GetPoolBytesInUse(), used + 2 * (int64_t)size);
    RecordPool_Free(again);
#else
    (void)used;
    RecordPool_Free(a);
#endif
    RecordPool_Free(b);
    RecordPool_Free(nullptr);
}

TEST_F(MemoryManagerTest, StackPages) {
    auto* page = static_cast<unsigned char*>(StackPage_Alloc(true));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(page) % STACK_PAGE_SIZE, 0u);
    EXPECT_EQ(page[0], 0);
    EXPECT_EQ(page[STACK_PAGE_SIZE - 1], 0);
    int64_t free = MemoryManager::GetPoolBytesFree();
    StackPage_Free(page);
    EXPECT_EQ(MemoryManager::GetPoolBytesFree(), free + (int64_t)STACK_PAGE_SIZE);
    EXPECT_EQ(StackPage_Alloc(false), page);
    StackPage_Free(page);
    int local = 0;
    StackPage_Free(&local);
    EXPECT_NE(s_console.find("is not a stack page"), std::string::npos);
}

TEST_F(MemoryManagerTest, CodeAllocTrioAndOperatorNew) {
    void* none = Code_Alloc(0);
    EXPECT_NE(none, nullptr);
    auto* text = static_cast<char*>(Code_Alloc(600));
    EXPECT_EQ(PoolCellOf(text), 0);
    std::strcpy(text, "conservato");
    text = static_cast<char*>(Code_Realloc(text, 12));
    EXPECT_STREQ(text, "conservato");
    EXPECT_EQ(PoolCellOf(text), 16);
    Code_Free(text);
    Code_Free(none);
    auto* object = new std::string(40, 'x');
#if defined(ORVENA_ROUTE_NEW)
    EXPECT_EQ(PoolCellOf(object), 32);
    auto* array = new char[5000];
    EXPECT_EQ(PoolCellOf(array), 0);
    delete[] array;
    struct alignas(128) Wide {
        char bytes[8];
    };
    auto* wide = new Wide;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 128, 0u);
    delete wide;
#else
    uintptr_t chunk;
    EXPECT_EQ(BlockTable_Find(reinterpret_cast<uintptr_t>(object), &chunk), nullptr);
#endif
    delete object;
    EXPECT_TRUE(s_console.empty()) << s_console;
}

// Blocks of random sizes are allocated, written, resized and freed by eight
// threads, and a share of them is freed by another thread than the one that
// made it, while another thread keeps reading the statistics (which must not
// deadlock against pools adding chunks). Every block must keep its own bytes.
TEST_F(MemoryManagerTest, ManyThreadsAllocateAndFree) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::atomic<void*> handoff[kThreads];
    for (auto& h : handoff) h = nullptr;
    std::atomic<int> damaged{0};
    const size_t sizes[] = {1, 8, 9, 24, 64, 100, 200, 500, 512, 513, 3000, 16384, 16385};

    auto fill = [](void* block, size_t size, unsigned char tag) {
        std::memcpy(block, &size, sizeof size < size ? sizeof size : size);
        if (size > sizeof size) std::memset(static_cast<char*>(block) + sizeof size, tag, size - sizeof size);
    };
    auto check = [&](void* block, unsigned char tag) -> size_t {
        size_t size = 0;
        std::memcpy(&size, block, sizeof size);
        for (size_t i = sizeof size; i < size; ++i)
            if (static_cast<unsigned char*>(block)[i] != tag) {
                ++damaged;
                break;
            }
        return size;
    };

    std::atomic<bool> done{false};
    std::thread reporter([&] {
        while (!done) {
            int64_t used, free, peak;
            MemoryManager_HeapStats(&used, &free, &peak);
            MemoryManager::ReportUsage([](void*, const char*, int64_t) {}, nullptr, true);
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 random(t + 1);
            std::vector<std::pair<void*, size_t>> live;
            for (int round = 0; round < kRounds; ++round) {
                int action = (int)(random() % 10);
                if (action < 5 || live.empty()) {
                    size_t size = sizes[random() % std::size(sizes)];
                    size = size < 8 ? 8 : size;
                    void* block = ALLOC(size, random() % 2 == 0);
                    fill(block, size, (unsigned char)t);
                    live.emplace_back(block, size);
                } else if (action < 7) {
                    size_t i = random() % live.size();
                    check(live[i].first, (unsigned char)t);
                    size_t size = sizes[random() % std::size(sizes)];
                    size = size < 8 ? 8 : size;
                    void* moved = MemoryManager::Realloc(live[i].first, size, __FILE__, __LINE__);
                    fill(moved, size, (unsigned char)t);
                    live[i] = {moved, size};
                } else if (action < 9) {
                    size_t i = random() % live.size();
                    check(live[i].first, (unsigned char)t);
                    MemoryManager::Free(live[i].first);
                    live[i] = live.back();
                    live.pop_back();
                } else {
                    // Hand a block (tagged 0xEE) to the next thread, take the one handed to us.
                    void* block = ALLOC(48, false);
                    fill(block, 48, 0xEE);
                    void* previous = handoff[(t + 1) % kThreads].exchange(block);
                    if (previous) {
                        check(previous, 0xEE);
                        MemoryManager::Free(previous);
                    }
                }
            }
            for (auto& [block, size] : live) {
                check(block, (unsigned char)t);
                MemoryManager::Free(block);
            }
        });
    for (auto& thread : threads) thread.join();
    done = true;
    reporter.join();
    for (auto& h : handoff)
        if (void* block = h.exchange(nullptr)) MemoryManager::Free(block);
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_TRUE(s_console.empty()) << s_console.substr(0, 500);
    for (uintptr_t probe : {8, 16, 64, 512}) {
        void* block = ALLOC(probe, false);
        uintptr_t chunk;
        CBucketBase* pool = BlockTable_Find(reinterpret_cast<uintptr_t>(block), &chunk);
        ASSERT_NE(pool, nullptr);
        EXPECT_TRUE(pool->CheckFreeList());
        MemoryManager::Free(block);
    }
}

}  // namespace
