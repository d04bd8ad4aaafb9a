#include "runtime/core/code_alloc.h"

#include <cstdio>
#include <cstdlib>

// Until the memory manager exists the trio stands on the C library; running
// out of memory ends the process with a message instead of returning null.
namespace {
[[noreturn]] void OutOfMemory(size_t size) {
    std::fprintf(stderr, "Out of memory: unable to allocate %zu bytes\n", size);
    std::abort();
}
}  // namespace

void* Code_Alloc(size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (!block) OutOfMemory(size);
    return block;
}

void* Code_Realloc(void* block, size_t size) {
    void* grown = std::realloc(block, size ? size : 1);
    if (!grown) OutOfMemory(size);
    return grown;
}

void Code_Free(void* block) { std::free(block); }
