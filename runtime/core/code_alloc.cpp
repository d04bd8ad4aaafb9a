#include "runtime/core/code_alloc.h"

#include "runtime/core/memory_manager.h"

// A request of 0 bytes still gets a block: callers of the trio treat null as
// failure, and the manager never returns null for a failed allocation.
void* Code_Alloc(size_t size) { return MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, false); }

void* Code_Realloc(void* block, size_t size) {
    return MemoryManager::Realloc(block, size ? size : 1, __FILE__, __LINE__);
}

void Code_Free(void* block) { MemoryManager::Free(block); }
