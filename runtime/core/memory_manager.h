// The memory manager: every allocation of the runtime comes from here.
//
// Sizes 1-512 and exactly 16384 are cells of fixed-size pools; everything else
// is a guarded block of the C heap, a 32-byte header before the address:
//   -32: 64-bit zero   -24: 32-bit size   -20: 0xdeadc0de   -16: 0xbaadb00b
//   -12: high 32 bits of the size (blocks of 4 GB and more)
// An aligned block carved from a bigger one keeps, when it moved, the marker
// 0x1234abcd at -8 and the distance back to its block (bit 31 set) at -4.
// Two pools outside the size classes serve collected objects' member cells
// (ValuePool) and the interpreter's 32 KB stack pages. The pools' chunks are
// no guarded blocks: they lie side by side in spans of address space made of
// runs of 2 MB (AllocPoolChunk).
//
// Any thread may allocate and free. Locks are always taken in this order:
//   a block's striped lock  <  a pool's lock  <  "MemoryManagerMutex"
// (a pool takes a new chunk through AllocPoolChunk while it holds its own
// lock, so the manager's lock is innermost; nothing that holds it ever takes
// a pool lock, and the statistics read the pools' counts without their locks).
// Each thread keeps a short cache of free cells per size class, so most small
// allocations and frees take no lock at all; cached cells count as free.
//
// Every allocation names its source file and line; a failed allocation never
// returns null silently: it is reported as "Memory allocation failed" and, when
// the report returns, the process stops.
#pragma once

#include <cstddef>
#include <cstdint>

class MemoryManager {
public:
    static void* Alloc(size_t size, const char* file, int line, bool clear);
    static void* AllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear);
    // A chunk of a pool's cells, never given back: carved one after another,
    // across the borders of runs of 2 MB aligned to 2 MB, those of small cells
    // apart from the others (see PoolChunks in the source).
    static void* AllocPoolChunk(size_t size, bool smallCells);
    static void Free(void* address);
    static void* Realloc(void* address, size_t size, const char* file, int line);
    template <typename T>
    static T* ReallocRef(T*& variable, size_t size, const char* file, int line) {
        variable = static_cast<T*>(Realloc(variable, size, file, line));
        return variable;
    }
    // True for a guarded block, directly or through an aligned block's marker.
    static bool IsAllocated(const void* address);
    // Enables the pools.
    static void Init();

    using ReportCallback = void (*)(void* user, const char* name, int64_t bytes);
    static void ReportUsage(ReportCallback callback, void* user, bool silent);
    static int64_t GetPoolBytesFree();
    // Bytes of the pools' cells handed out and not given back.
    static int64_t GetPoolBytesInUse();
    // Writes to the memory-dump stream; no dump file is ever opened here.
    static void LogEvent(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // The start-up sequence installs the script-error reporter; it receives the
    // "Memory allocation failed" text and normally does not return.
    using FailureHandler = void (*)(const char* message);
    static FailureHandler SetFailureHandler(FailureHandler handler);
    // Where the statistics lines go (the runner console); stdout by default.
    using ConsoleWriter = void (*)(const char* text);
    static ConsoleWriter SetConsoleWriter(ConsoleWriter writer);
    // Turns the pools off (everything becomes a guarded block) or on again.
    static void SetPoolsEnabled(bool enabled);
};

// Used = bytes held in guarded blocks (pool chunks included) minus the idle
// bytes of the pools; free = those idle bytes; peak = the guarded bytes' peak.
void MemoryManager_HeapStats(int64_t* used, int64_t* free, int64_t* peak);

// Member value cells of collected objects (16 bytes). The value free list is
// used by the main thread only; the pool under it is locked.
struct ValueCellList {
    void* head;
    void* tail;
    int64_t count = 0;  // kept by ValuePool_Free, so a splice never walks the list
};
void* ValuePool_Alloc();
// Onto the release list when one is given (the collector hands that list back
// in one piece later), else onto the value free list.
void ValuePool_Free(void* cell, ValueCellList* release);
// Splices a whole release list onto the value free list and empties it.
void ValuePool_FreeList(ValueCellList* list);
int64_t ValuePool_BytesFree();
int64_t ValuePool_BytesInUse();

// Instance records: cells of one size (the first asked for), each on a
// 64-byte line and zero-filled, carved one after another from 2 MB chunks the
// kernel may back with huge pages (all but the first), so a walk over many
// instances reads as few lines and pages as their layout allows. Chunks are kept to the end; given
// back cells are used again first. Sanitizer builds (no routed operator new)
// take each record from the C library instead, so every record stays visible.
void* RecordPool_Alloc(size_t size);
void RecordPool_Free(void* record);

// The interpreter's 32 KB stack pages.
constexpr size_t STACK_PAGE_SIZE = 0x8000;
void* StackPage_Alloc(bool clear);
void StackPage_Free(void* page);
