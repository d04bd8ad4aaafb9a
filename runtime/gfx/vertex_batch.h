// The vertex batch: every primitive reaches the GPU through here. Producers
// reserve vertices with Graphics::AllocVerts; consecutive reservations of the
// same primitive type, texture and layout share one draw, and the batch is
// drawn whenever one of those changes, a render state is dirty, or a strip,
// line strip or fan was reserved last.
//
// Layouts: a vertex format id (bit 24 set) or one of the built-in vertex
// kinds below, whose values are their strides.
// A colour word is alpha << 24 | blue << 16 | green << 8 | red.
// Primitive types: 1 points, 2 lines, 3 line strip, 4 triangles, 5 triangle
// strip, 6 fan (drawn as triangles).
#pragma once

#include <cstddef>
#include <cstdint>

struct NativeTexture;
struct PlatGpuBuffer;
struct PlatGpuProgram;
enum class PlatGpuBufferKind : uint8_t;
struct PlatGpuVertexElement;

enum : int32_t {
    PRIM_POINTLIST = 1,
    PRIM_LINELIST = 2,
    PRIM_LINESTRIP = 3,
    PRIM_TRIANGLELIST = 4,
    PRIM_TRIANGLESTRIP = 5,
    PRIM_TRIANGLEFAN = 6,
    // Four vertices a quad, corners in order around it: drawn as the
    // triangles (0, 1, 2) and (2, 3, 0) of each through shared indices.
    PRIM_QUADLIST = 7,
    // Fans, centre first then the rim, each padded to the batch's largest
    // fan with copies of its last vertex: fan k's triangles are (0, i, i + 1)
    // of its own vertices, drawn through shared indices, so a filled circle
    // sends each rim point once instead of twice plus its centre every
    // triangle. Reserved with Graphics::AllocFans.
    PRIM_FANLIST = 8,
};

enum class VertexKind : int32_t {
    Untextured = 16,  // Vertex16: f32 x, y, z, u32 colour
    Textured = 24,    // Vertex24: f32 u, v, u32 colour, f32 x, y, z
    Lit = 36,         // Vertex36: f32 x, y, z, nx, ny, nz, u32 colour, f32 u, v
};

struct Vertex16 {
    float x, y, z;
    uint32_t colour;
};
struct Vertex24 {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
struct Vertex36 {
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
};
// A kind's value is the size of its record: the batch strides by it.
static_assert(sizeof(Vertex16) == static_cast<size_t>(VertexKind::Untextured));
static_assert(sizeof(Vertex24) == static_cast<size_t>(VertexKind::Textured));
static_assert(sizeof(Vertex36) == static_cast<size_t>(VertexKind::Lit));

uint32_t Colour_CombineAlpha(uint32_t colour, uint32_t alpha);
uint32_t Colour_Blend(uint32_t a, uint32_t b, double amount);

// What the vertex-format module answers for an id: false when no such format.
struct VertexFormatDesc {
    int32_t stride = 0;
    uint32_t usageMask = 0;  // 2 position, 4 colour, 8 normal, 16 texture coordinate
    const PlatGpuVertexElement* elements = nullptr;
    int32_t elementCount = 0;
};
using VertexFormatLookup = bool (*)(int32_t id, VertexFormatDesc* out);
void Graphics_SetVertexFormatLookup(VertexFormatLookup lookup);

// The current user shader, as the shader module gives it to a draw: null
// when none is current; otherwise its program (with its uniforms applied)
// and the vertex elements it takes for the layout.
// Until the shader module fills the table no user shader is current.
struct UserShaderServices {
    PlatGpuProgram* (*prepareDraw)(int32_t layout, const PlatGpuVertexElement** elements, int32_t* count) =
        [](int32_t, const PlatGpuVertexElement**, int32_t*) -> PlatGpuProgram* { return nullptr; };
    bool (*isCurrent)() = [] { return false; };
    void (*setMatrices)(const void* transformBlock) = [](const void*) {};
};
extern UserShaderServices g_UserShaderServices;
bool Graphics_UserShaderCurrent();
void Graphics_GiveUserShaderMatrices();

namespace Graphics {

void* AllocVerts(int32_t type, NativeTexture* texture, int32_t layout, int32_t count);
inline void* AllocVerts(int32_t type, NativeTexture* texture, VertexKind kind, int32_t count) {
    return AllocVerts(type, texture, static_cast<int32_t>(kind), count);
}
// Room for one fan of fanSize vertices (at least 3) in a fan list. Fans of
// several sizes share a batch: a smaller one is padded by the batch, a
// larger one widens the fans before it where the store holds them (else it
// starts a batch of its own).
void* AllocFans(NativeTexture* texture, VertexKind kind, int32_t fanSize);
void ReturnVertices(int32_t count);
void Flush();
void DrawVertexBuffer(int32_t type, int32_t count, int32_t byteOffset, int32_t layout, PlatGpuBuffer* buffer);
void SubmitVertexBuffer(int32_t type, int32_t count, int32_t byteOffset, int32_t layout, NativeTexture* texture,
                        PlatGpuBuffer* buffer);
int32_t MinRingBufferSize();
// which: bit 0 colour, bit 1 depth and stencil.
void Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t which);
// The built-in programs of a new device: each compiles at its first draw.
void CreateBuiltInShaders();
void FreeBatchResources();
void ResetFrameStats();
// The texture the batch draws with now. When that texture goes away the
// batch is drawn first, then forgets it.
NativeTexture* BatchTexture();
void ForgetBatchTexture(NativeTexture* texture);
int32_t BatchVertexCount();
// The vertices batched so far (tests, debugging).
const void* BatchVertices();

}  // namespace Graphics
// This frame's texture changes of the batch and the batches drawn; the
// overlay's frame begin resets them and its FPS window shows them.
extern uint32_t g_FrameTextureSwaps;
extern uint32_t g_FrameVertexBatches;
// A ring buffer the device would not make: the batch that needed it is not
// drawn. The first such failure after a buffer was made is reported through
// GR_D3D_CheckHResult; while a host that tells its user of them itself has
// set g_RingFailuresToldByHost, each is counted in g_RingFailuresForHost
// for it to read instead.
extern bool g_RingFailuresToldByHost;
extern int64_t g_RingFailuresForHost;
namespace Graphics {
struct BatchStats {
    int64_t reservations = 0;
    int64_t batches = 0;
    int64_t handOvers = 0;  // the batches' draws handed to the GPU at once
};
BatchStats& FrameStats();
// The built-in programs made so far, bit i for program i (each is made at
// its first draw): 1 and 16 untextured, 2 and 32 textured.
uint32_t BuiltInProgramsMade();
// Sizes of the ring's buffers, oldest first (at most max of them); returns how many there are.
int32_t RingBufferSizes(int32_t* sizes, int32_t max);
// Tests put a maker of ring buffers in place of the device's (null: the
// device's); returns the one it replaces.
using RingBufferMaker = PlatGpuBuffer* (*)(PlatGpuBufferKind kind, int32_t bytes, int32_t* status);
RingBufferMaker SetRingBufferMakerForTests(RingBufferMaker maker);
// The last clear colour word.
uint32_t LastClearColour();

}  // namespace Graphics
