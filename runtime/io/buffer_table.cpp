/*
 * Turns the indices that scripts hold into buffer objects and owns those objects until they are
 * deleted. A new buffer gets its place in two steps: Buffer_AllocIndex marks a free slot as
 * reserved, then Store puts the pointer there or Unreserve gives the slot back. Buffer_Get shows a
 * reserved slot as empty, so an unfinished buffer is not seen. Searching for a slot, growing the
 * table and clearing slots happen under the slot lock. Freed indices are handed out again, lowest
 * first, so an old index may later name another buffer.
 */
#include "runtime/io/buffer_table.h"

#include <atomic>
#include <cstring>

#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/mutex.h"
#include "runtime/io/buffer.h"

// Null until BufferFunctions_Register sets it; it is not the lock that guards the slots.
Mutex* g_pBufferMutex = nullptr;

namespace {

Buffer_Standard** g_BufferTable = nullptr;
int g_BufferTableSize = 0;
std::atomic<Mutex*> g_allocLockSlot{nullptr};

// The reserved marker: a unique address that is never a buffer.
char g_reservedMarker;
Buffer_Standard* const RESERVED = reinterpret_cast<Buffer_Standard*>(&g_reservedMarker);

Mutex* AllocLock() {
    return Mutex_CreateOnce(g_allocLockSlot, "Buffer_Alloc");
}

// While this is null, each vertex buffer lookup answers false.
BufferVertexLookup g_vertexLookup = nullptr;

}  // namespace

// The caller must follow up with Store or Unreserve, or the slot stays reserved and is not handed
// out again.
int Buffer_AllocIndex() {
    MutexScope scope(AllocLock());
    for (int i = 0; i < g_BufferTableSize; ++i) {
        if (!g_BufferTable[i]) {
            g_BufferTable[i] = RESERVED;
            return i;
        }
    }
    // With every slot taken, the first new one has the old size as its index: a full table of 32
    // grows to 64 and gives 32.
    int first = g_BufferTableSize;
    int grown = g_BufferTableSize == 0 ? 32 : g_BufferTableSize * 2;
    // The empty parentheses set the new pointers to null, which marks the slots after the copied
    // ones as free.
    Buffer_Standard** table = new Buffer_Standard*[grown]();
    if (g_BufferTable)
        std::memcpy(table, g_BufferTable, sizeof(Buffer_Standard*) * (size_t)g_BufferTableSize);
    delete[] g_BufferTable;
    g_BufferTable = table;
    g_BufferTableSize = grown;
    g_BufferTable[first] = RESERVED;
    return first;
}

namespace {
void Store(int index, Buffer_Standard* buffer) {
    // The slot is reserved, so no other thread takes it meanwhile.
    g_BufferTable[index] = buffer;
}

void Unreserve(int index) {
    MutexScope scope(AllocLock());
    if (index >= 0 && index < g_BufferTableSize && g_BufferTable[index] == RESERVED)
        g_BufferTable[index] = nullptr;
}
}  // namespace

int Buffer_Create(int size, int type, int alignment) {
    int index = Buffer_AllocIndex();
    Buffer_Standard* buffer = nullptr;
    if (type == BUFFER_TYPE_FAST)
        buffer = new Buffer_Fast(size, alignment);
    else if (type == BUFFER_TYPE_FIXED || type == BUFFER_TYPE_GROW || type == BUFFER_TYPE_WRAP ||
             type == BUFFER_TYPE_VBUFFER)
        buffer = new Buffer_Standard(size, type, alignment);
    // A type that matched no branch ends here, and its slot goes back before the report.
    if (!buffer) {
        Unreserve(index);
        Error_Report(
            "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
            "buffer_vbuffer");
        return -1;
    }
    Store(index, buffer);
    return index;
}

int Buffer_CreateFromData(void* memory, int length, bool owns, int type, int alignment) {
    Buffer_Standard* buffer;
    if (type == BUFFER_TYPE_FAST) {
        buffer = new Buffer_Fast(length, alignment);
        // The bytes are copied and owns is not looked at, so the block stays with the caller. In
        // the other branch, owns is passed on to the buffer.
        buffer->WriteBytes(BUFFER_DT_U8, memory, length);
    } else {
        buffer = Buffer_Standard::FromMemory(memory, length, type, alignment, owns);
    }
    // The given bytes count as used at once; saving and compressing look at nothing beyond
    // usedSize.
    buffer->usedSize = buffer->size < length ? buffer->size : length;
    int index = Buffer_AllocIndex();
    Store(index, buffer);
    return index;
}

Buffer_Standard* Buffer_Get(int index) {
    if (index < 0 || index >= g_BufferTableSize) return nullptr;
    Buffer_Standard* buffer = g_BufferTable[index];
    return buffer == RESERVED ? nullptr : buffer;
}

// Deletes whatever the user count is; Buffer_DeleteUnlessInUse is the one that respects it.
void Buffer_Delete(int index) {
    Buffer_Standard* buffer = nullptr;
    {
        MutexScope scope(AllocLock());
        if (index < 0 || index >= g_BufferTableSize || !g_BufferTable[index] ||
            g_BufferTable[index] == RESERVED)
            return;
        buffer = g_BufferTable[index];
        g_BufferTable[index] = nullptr;
    }
    // The slot was cleared under the lock, so the buffer can be destroyed after the lock is
    // released.
    delete buffer;
}

void Buffer_FreeAll() {
    MutexScope scope(AllocLock());
    // The reserved marker is no heap object and must not be deleted; deleting an empty slot's null
    // does nothing.
    for (int i = 0; i < g_BufferTableSize; ++i)
        if (g_BufferTable[i] != RESERVED) delete g_BufferTable[i];
    delete[] g_BufferTable;
    g_BufferTable = nullptr;
    g_BufferTableSize = 0;
}

int Buffer_Read(int index, int type, RValue* out) {
    Buffer_Standard* buffer = Buffer_Get(index);
    if (!buffer) {
        Error_Report("Illegal Buffer Index %d", index);
        return -1;
    }
    return buffer->Read(type, out);
}

int Buffer_WriteBytesByIndex(int index, const void* bytes, int count) {
    Buffer_Standard* buffer = Buffer_Get(index);
    if (!buffer) {
        Error_Report("Illegal Buffer Index %d", index);
        return -1;
    }
    return buffer->WriteBytes(BUFFER_DT_U8, bytes, count);
}

int Buffer_CountLive(int* highestIndex, int* tableSize) {
    int live = 0;
    // Stays -1 when no buffer is live.
    int highest = -1;
    for (int i = 0; i < g_BufferTableSize; ++i) {
        if (Buffer_Get(i)) {
            ++live;
            highest = i;
        }
    }
    if (highestIndex) *highestIndex = highest;
    if (tableSize) *tableSize = g_BufferTableSize;
    return live;
}

// The former function is returned so that a caller can put it back later.
BufferVertexLookup Buffer_SetVertexLookup(BufferVertexLookup lookup) {
    BufferVertexLookup previous = g_vertexLookup;
    g_vertexLookup = lookup;
    return previous;
}

bool Buffer_LookupVertexBuffer(int vertexBuffer, BufferVertexSource* out) {
    return g_vertexLookup && g_vertexLookup(vertexBuffer, out);
}

// Deletes under the slot lock unless the buffer is in use; the count of users,
// 0 when it was deleted or the index names nothing.
int Buffer_DeleteUnlessInUse(int index) {
    Buffer_Standard* buffer = nullptr;
    {
        MutexScope scope(AllocLock());
        if (index < 0 || index >= g_BufferTableSize || !g_BufferTable[index] ||
            g_BufferTable[index] == RESERVED)
            return 0;
        // The user count is read under the same lock that clears the slot, and a buffer in use
        // keeps its index.
        if (g_BufferTable[index]->refCount > 0) return g_BufferTable[index]->refCount;
        buffer = g_BufferTable[index];
        g_BufferTable[index] = nullptr;
    }
    delete buffer;
    return 0;
}

// Stores a buffer made outside the table into a new slot.
int Buffer_Adopt(Buffer_Standard* buffer) {
    int index = Buffer_AllocIndex();
    Store(index, buffer);
    return index;
}

Mutex* Buffer_FrameLock() {
    static std::atomic<Mutex*> slot{nullptr};
    return Mutex_CreateOnce(slot, "g_pBufferMutex");
}
