// Vertex formats: script-built vertex layouts, an ordered list of elements of
// a data type and a usage, published under ids with bit 0x1000000 set (which
// tells them apart from the built-in strides 16, 24 and 36). Ids are never
// reused. A format has at most 32 elements, packed without padding.
#pragma once

#include <cstdint>

struct PlatGpuVertexElement;
struct VertexFormatDesc;

enum : int32_t {
    VERTEX_TYPE_FLOAT1 = 1,
    VERTEX_TYPE_FLOAT2 = 2,
    VERTEX_TYPE_FLOAT3 = 3,
    VERTEX_TYPE_FLOAT4 = 4,
    VERTEX_TYPE_COLOUR = 5,
    VERTEX_TYPE_UBYTE4 = 6,
};

enum : int32_t {
    VERTEX_USAGE_POSITION = 1,
    VERTEX_USAGE_COLOUR = 2,
    VERTEX_USAGE_NORMAL = 3,
    VERTEX_USAGE_TEXCOORD = 4,
};

struct VertexFormatElement {
    int32_t offset;
    int32_t type;
    int32_t usage;
    uint32_t bit;
};

// What a shader's input layout needs of one element: the usage (its
// semantic), the index among elements of that usage, and the GPU attribute.
struct VertexInputElement {
    int32_t usage;
    int32_t semanticIndex;
    PlatGpuVertexElement* attribute;
};

struct VertexFormat {
    int32_t id = 0;
    int32_t elementCount = 0;
    VertexFormatElement* elements = nullptr;
    VertexInputElement* inputElements = nullptr;
    PlatGpuVertexElement* attributes = nullptr;  // for the batch and the built-in shaders
    uint32_t elementBits = 0;
    uint32_t stride = 0;
    uint32_t usageMask = 0;
};

int32_t VertexFormat_TypeSize(int32_t type);
const char* VertexFormat_SemanticName(int32_t usage);

// Engine side of the builtins; false (nothing changed) where the builtin raises.
bool VertexFormat_Begin();
bool VertexFormat_Add(int32_t type, int32_t usage);
int32_t VertexFormat_End();  // -1 when no format is being built
void VertexFormat_Delete(uint32_t id);
bool VertexFormat_Building();
// A format is being built and already holds its 32 elements.
bool VertexFormat_Full();

VertexFormat* VertexFormat_Find(int32_t id);
void VertexFormat_FreeAll();
// The batch's view of a format; false when there is no such format.
bool VertexFormat_LookupForBatch(int32_t id, VertexFormatDesc* out);

// Registers the builtins (the vertex format module, after the shaders').
void InitVertexFormatFunctions();
// Answers the batch's format lookups.
void VertexFormat_Install();
