// Vertex buffers: script-owned blocks of vertices laid out by a vertex
// format, filled element by element between vertex_begin and vertex_end,
// drawn through the batch or, once frozen into a GPU copy, directly.
// Scripts hold a buffer by its slot index; a freed slot is reused.
#pragma once

#include <cstdint>

struct PlatGpuBuffer;
struct VertexFormat;

struct VertexBuffer {
    uint8_t* data = nullptr;  // null once frozen
    uint32_t capacity = 0;
    uint32_t usedSize = 0;
    uint32_t elementCounter = 0;
    uint32_t elementsPerVertex = 0;
    uint32_t writtenMask = 0;  // element bits of the current vertex written so far
    int32_t vertexCount = 0;
    bool frozen = false;
    int32_t buildingFormatId = -1;
    int32_t formatId = -1;
    VertexFormat* buildingFormat = nullptr;
    PlatGpuBuffer* gpu = nullptr;
};

int32_t VertexBuffer_Create(uint32_t size);
VertexBuffer* VertexBuffer_Get(int32_t index);
bool VertexBuffer_Delete(int32_t index);
void VertexBuffer_ReleaseAllGPU();
void VertexBuffer_DeleteAll();

void InitVertexBufferFunctions();
// Release mode on puts the unchecked writers, submit and freeze in place of
// the checked ones; off puts the checked ones back.
void VertexBuffer_SetReleaseMode(bool on);
// Lets the buffer builtins find vertex buffers.
void VertexBuffer_Install();
