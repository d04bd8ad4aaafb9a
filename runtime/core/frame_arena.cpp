// Per-frame scratch memory.
#include "runtime/core/frame_arena.h"

#include "runtime/core/memory_manager.h"

namespace {

constexpr size_t kAlign = 16;

// An overflow chunk: this header, then the chunk's bytes.
struct alignas(kAlign) Chunk {
    Chunk* previous;
};

struct FrameArena {
    char* base = nullptr;
    size_t baseCapacity = 0;
    char* position = nullptr;
    size_t left = 0;
    size_t blockSize = 0;  // size of the block being handed out
    Chunk* chunks = nullptr;
};

FrameArena g_arena;

size_t RoundUp(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }

void FreeChunks() {
    while (Chunk* chunk = g_arena.chunks) {
        g_arena.chunks = chunk->previous;
        MemoryManager::Free(chunk);
    }
}

}  // namespace

void* FrameArena_Alloc(size_t n) {
    n = RoundUp(n);
    if (g_arena.left < n) {
        size_t size = g_arena.blockSize * 3 / 2;
        if (size < n) size = RoundUp(n * 3 / 2);
        Chunk* chunk =
            static_cast<Chunk*>(MemoryManager::AllocAligned(sizeof(Chunk) + size, kAlign, __FILE__, __LINE__, false));
        chunk->previous = g_arena.chunks;
        g_arena.chunks = chunk;
        g_arena.position = reinterpret_cast<char*>(chunk + 1);
        g_arena.left = size;
        g_arena.blockSize = size;
    }
    void* block = g_arena.position;
    g_arena.position += n;
    g_arena.left -= n;
    return block;
}

void FrameArena_Reset() {
    FreeChunks();
    if (g_arena.blockSize != g_arena.baseCapacity) {
        // Nothing in the base block outlives the frame, so it is replaced
        // rather than reallocated, which would not keep the alignment.
        MemoryManager::Free(g_arena.base);
        g_arena.base = static_cast<char*>(MemoryManager::AllocAligned(g_arena.blockSize, kAlign, __FILE__, __LINE__, false));
        g_arena.baseCapacity = g_arena.blockSize;
    }
    g_arena.position = g_arena.base;
    g_arena.left = g_arena.baseCapacity;
}

void FrameArena_Free() {
    FreeChunks();
    MemoryManager::Free(g_arena.base);
    g_arena = FrameArena{};
}

size_t FrameArena_BaseCapacity() { return g_arena.baseCapacity; }
