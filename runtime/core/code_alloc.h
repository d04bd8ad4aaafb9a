// The value core's allocation trio. Every allocation of the value core goes
// through these, and they go through the runtime's one allocator; the
// native-extension interface hands the same three functions to extensions.
#pragma once

#include <cstddef>

void* Code_Alloc(size_t size);
void* Code_Realloc(void* block, size_t size);
void Code_Free(void* block);
