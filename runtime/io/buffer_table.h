// The buffer table: programs hold buffers by small indices into one table.
//
// A slot is empty (null), reserved (a marker that is not a buffer, while a
// creation is under way) or holds a buffer. Slots are reused lowest first.
// "Buffer_Alloc" guards reservation and deletion, because audio, networking
// and the debugger create and delete buffers besides the scripts; lookups take
// no lock. "g_pBufferMutex" is the frame lock: the main loop holds it around
// each frame and native code takes it around its buffer access, so another
// thread touches buffers only between frames. When both are needed, the frame
// lock is taken first.
#pragma once

#include <cstdint>

class Buffer_Standard;
class Mutex;

extern Mutex* g_pBufferMutex;

// Creates both locks and registers the buffer_ builtins in their fixed order.
void BufferFunctions_Register();

// The lowest empty slot, reserved; the table grows (32 slots, then doubling).
int Buffer_AllocIndex();
// Index of a new buffer; an unknown type is reported as a runtime error and
// leaves no slot taken (-1 when the report returns).
int Buffer_Create(int size, int type, int alignment);
// Type 3 copies the bytes into a fast buffer (the caller keeps its memory);
// other types lay the buffer over the memory (owned when asked). The used
// size becomes the length either way.
int Buffer_CreateFromData(void* memory, int length, bool owns, int type, int alignment);
// Null outside the table, for an empty slot and for a reserved one.
Buffer_Standard* Buffer_Get(int index);
// Destroys the buffer in the slot; no reference-count check (the runtime's
// own users delete their buffers here).
void Buffer_Delete(int index);
// Destroys every buffer and forgets the table.
void Buffer_FreeAll();
// Read through the table: -1 after reporting "Illegal Buffer Index %d".
int Buffer_Read(int index, int type, struct RValue* out);
int Buffer_WriteBytesByIndex(int index, const void* bytes, int count);
int Buffer_CountLive(int* highestIndex, int* tableSize);
// Deletes under the slot lock unless the buffer's reference count is above 0;
// returns that count (0 when deleted or when the index names nothing).
int Buffer_DeleteUnlessInUse(int index);
// Stores a buffer made outside the table into a new slot; its index.
int Buffer_Adopt(Buffer_Standard* buffer);
// The frame lock, made on first use (the registration makes it at start-up).
Mutex* Buffer_FrameLock();

// Vertex buffers as the buffer builtins read them; the vertex-buffer module
// installs the real lookup. vertexSize is -1 when the buffer has no format.
struct BufferVertexSource {
    const uint8_t* data;
    int vertexCount;
    bool frozen;
    int vertexSize;
};
using BufferVertexLookup = bool (*)(int vertexBuffer, BufferVertexSource* out);
BufferVertexLookup Buffer_SetVertexLookup(BufferVertexLookup lookup);
bool Buffer_LookupVertexBuffer(int vertexBuffer, BufferVertexSource* out);
