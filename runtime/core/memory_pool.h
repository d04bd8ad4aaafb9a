// Fixed-size pools of the memory manager (internal to it).
//
// A chunk is one guarded block of 16 + block size + cell size bytes: a header
// of two words (next chunk, owning pool), then block size / cell size - 1 cells
// aligned to the cell size, so the cell holding any address inside a chunk is
// that address rounded down to the cell size. A chunk's cells are carved in
// address order as they are first handed out, each filled with 0x78 then;
// cells given back are linked through their first word.
// A pool's lists and counts change only under its own lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "runtime/core/mutex.h"

class CBucketBase {
public:
    // Empty lists, counts 0, a new "BucketMutex".
    virtual void Init();
    // Every free cell lies in one of the pool's chunks; a stray cell is memory
    // corruption and stops the program.
    virtual bool CheckFreeList();
    virtual int GetElementSize() const;
    // Takes back the cell holding `address`; false when no chunk of this pool
    // holds it. Registered pools are found through the block table instead.
    virtual bool Free(void* address);

    // A cell, zero-filled over the cell size when `clear`; a cell never
    // handed out reads as 0x78 bytes throughout.
    void* Take(bool clear);
    // Pushes the cell back; `cell` must be a cell start of this pool.
    void Give(void* cell);
    // Up to `count` cells linked through their first words, for a thread's
    // cache (at least one: a new chunk is added when the list is empty).
    // Returns how many; *head gets the first. The cells count as in use.
    int TakeBatch(int count, void** head);
    // Takes back a linked run of `count` cells from head to tail.
    void GiveBatch(void* head, void* tail, int count);
    // The cell holding an address inside one of this pool's chunks (given
    // the chunk start), or null when the address lies outside its cells.
    void* CellOf(uintptr_t chunkStart, uintptr_t address) const;

    // Read without the pool's lock, so statistics never wait on a pool (which
    // may itself be waiting on the manager's lock for a new chunk).
    int64_t FreeCells() const;
    int64_t UsedCells() const;
    size_t CellSize() const { return m_cellSize; }

protected:
    CBucketBase(size_t cellSize, size_t blockSize, bool registered)
        : m_cellSize(cellSize),
          m_blockSize(blockSize),
          m_cellsPerChunk(blockSize / cellSize - 1),
          m_registered(registered) {}
    ~CBucketBase() = default;

private:
    void AddChunk();
    // The next never-used cell of the newest chunk (a new chunk when it has
    // none left), filled with 0x78.
    void* CarveCell();
    uintptr_t FirstCell(uintptr_t chunkStart) const;
    size_t CellsPerChunk() const { return m_cellsPerChunk; }

    void* m_chunks = nullptr;
    void* m_freeList = nullptr;
    // The newest chunk's cells not handed out yet: [next, end).
    uintptr_t m_carveNext = 0;
    uintptr_t m_carveEnd = 0;
    // Written only under m_lock; read by statistics from any thread.
    struct Count {
        std::atomic<int32_t> value{0};
        void Set(int32_t v) { value.store(v, std::memory_order_relaxed); }
        void Add(int32_t d) { value.store(value.load(std::memory_order_relaxed) + d, std::memory_order_relaxed); }
        int32_t Get() const { return value.load(std::memory_order_relaxed); }
    };
    Count m_used;
    Count m_free;
    Mutex* m_lock = nullptr;
    size_t m_cellSize;
    size_t m_blockSize;
    size_t m_cellsPerChunk;
    bool m_registered;
};

template <size_t kCell, size_t kBlock, bool kRegistered>
class CBucket final : public CBucketBase {
    static_assert((kCell & (kCell - 1)) == 0, "cells are aligned to their size");

public:
    CBucket() : CBucketBase(kCell, kBlock, kRegistered) {}
};

// The block table: registered chunks by address, so any pointer can be traced
// to its pool. Entries are added under "MemoryManagerMutex"; lookups take no
// lock (a sequence count tells a reader to look again when an entry was added
// meanwhile, and a replaced array is kept, so a reader never reads freed memory).
void BlockTable_Add(uintptr_t chunkStart, uintptr_t chunkLast);
// The pool owning the chunk that contains the address, with the chunk start
// (and, when asked, its last byte).
CBucketBase* BlockTable_Find(uintptr_t address, uintptr_t* chunkStart, uintptr_t* chunkLast = nullptr);

// "MemoryManagerMutex", made on first use.
Mutex* MemoryManager_Lock();
// Reports memory corruption on the debug console and stops the program.
[[noreturn]] void MemoryManager_Corrupt(const char* text);
