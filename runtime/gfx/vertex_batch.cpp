// The vertex batch, its ring of dynamic vertex buffers, the built-in
// programs with their vertex layouts, and clearing.
//
// Invariants: the batch holds vertices of one type, texture and layout only;
// the CPU store only grows, in powers of two; a ring buffer written in the
// current frame is appended to, not discarded, until the frame ends, unless
// the ring holds kMostRingBytes: then the frame reuses its own buffers, each
// written anew (discarded, which leaves the draws already made from it their
// old contents), so a frame that draws without end holds no more than that.
#include "runtime/gfx/vertex_batch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gpu.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/service_census.h"
#include "runtime/gfx/builtin_shaders.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/matrix.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/state_manager.h"
#include "runtime/script/console_log.h"

UserShaderServices g_UserShaderServices;
const bool g_userShaderServicesListed = (ServiceCensus_Add("UserShaderServices", g_UserShaderServices), true);

namespace {

constexpr int32_t kMinRingBytes = 0x90000;
// The ring's bytes past which a frame reuses the buffers it wrote: far more
// than a frame of the heaviest ordinary drawing takes (about 1.5 million
// plain vertices), far less than the memory of any machine that runs us.
constexpr int64_t kMostRingBytes = 40 * int64_t(kMinRingBytes);
constexpr int32_t kMaxKeptVertices = 16384;
constexpr int64_t kInitialStoreBytes = 65536;
// Vertices drawn between two hand-overs of the work to the GPU. A software
// rasteriser starts on a target's triangles only when it gets them: without
// a hand-over it rasterises a whole frame's shapes at the present while the
// CPU waits, with one it fills them while the CPU builds the rest of the
// frame. A hardware GPU takes a hand-over as a cheap hint.
constexpr int64_t kVerticesPerHandOver = 8192;
// A run of merged quads is drawn in parts, each handed over as it is drawn,
// the last one too (the draw that ends the run): a frame of a thousand
// small sprites, merged whole, would reach the rasteriser only at its end. The first part is small, so the rasteriser
// starts early; each part is twice the one before, so a long run still
// takes few draws. The parts are drawn in order with the same state, so
// they fill the same pixels.
constexpr int32_t kFirstPartVertices = 1024;
// Quads of small sprites (a picture drawn at a tenth of its size, a
// particle) are little fill each: the rasteriser keeps up with them while
// the frame is built, and what the present waits for is the last part. So
// a run of them goes in parts of kSmallPartVertices until it has drawn
// kVerticesPerHandOver, and only then in parts that double. Larger quads
// keep the parts above: each hand-over costs the rasteriser's threads a pass
// over the target's tiles, which a fill that sets the frame's pace pays.
// A part of 128 small quads is still filled long before the next one comes;
// smaller parts only wake the rasteriser's threads more often (each
// hand-over wakes them and each one they finish puts them back to sleep, a
// round trip through the kernel on both sides), and a thousand sprites in
// parts of 64 quads spent about a twentieth more of the frame than in
// parts of 128.
constexpr int32_t kSmallPartVertices = 512;
// The box of a small quad, in the units its vertices are given in (the
// room's pixels, for the room's own view): at most 16 x 16.
constexpr float kSmallQuadArea = 256.0f;
// A fan list is drawn in parts of one size, each handed over: a frame of a
// thousand small circles drawn at one place fills one tile of the
// rasteriser's, one thread's work, and what it fills after the last
// hand-over the present waits for; parts that doubled would leave it the
// largest. At this size a part still takes some two hundred small circles.
constexpr int32_t kFanPartVertices = 4096;

struct RingRecord {
    PlatGpuBuffer* buffer = nullptr;
    int32_t flags = 2;
    int32_t layout = 0;
    int32_t stride = 0;
    int32_t writeOffset = 0;
    int32_t size = 0;
    int64_t frameLastUsed = -1;
    RingRecord* next = nullptr;
};

struct Batch {
    int32_t type = -1;
    NativeTexture* texture = nullptr;
    int32_t layout = 0;
    int32_t stride = 1;
    bool noMerge = false;
    // A fan list's fans each take fanSize vertices, the largest fan's size:
    // a smaller fan is padded with copies of its last vertex, whose
    // triangles have no area. The last fan reserved holds lastFanUsed of
    // its own until the next reservation or draw pads it.
    int32_t fanSize = 0;
    int32_t lastFanUsed = 0;
    uint8_t* store = nullptr;
    int32_t storeBytes = 0;
    int32_t capacity = 0;  // in vertices
    int32_t count = 0;
    int32_t partVertices = kSmallPartVertices;  // the most the part being merged takes
    int64_t runVertices = 0;                    // drawn in the run's parts before it
};

Batch g_batch;
RingRecord* g_ringHead = nullptr;
RingRecord* g_ringCurrent = nullptr;
int32_t g_ringCount = 0;
int64_t g_ringBytes = 0;
// A failed buffer is reported once, not at every flush that meets the
// failure again: the report waits until a buffer has been made since.
bool g_ringFailureReported = false;
Graphics::RingBufferMaker g_makeRingBuffer = PlatGpu_CreateBuffer;
int64_t g_frame = 0;
Graphics::BatchStats g_stats;
}  // namespace
uint32_t g_FrameTextureSwaps = 0;
uint32_t g_FrameVertexBatches = 0;
bool g_RingFailuresToldByHost = false;
int64_t g_RingFailuresForHost = 0;
namespace {
int64_t g_verticesSinceHandOver = 0;
// The batch being drawn is a part of a run of small quads: it is handed
// over whatever its size.
bool g_partHandOver = false;
uint32_t g_lastClearColour = 0;
// The clear's drawing path puts a user shader aside.
bool g_forceBuiltIn = false;

// The built-in programs compile at their first draw, not with the device:
// a run uses two or three of the six, and each compile costs the driver
// milliseconds of start-up. A program that failed is not retried until the
// device makes them anew.
PlatGpuProgram* g_programs[BUILTIN_SHADER_COUNT] = {};
bool g_programsMade = false;
bool g_programFailed[BUILTIN_SHADER_COUNT] = {};

PlatGpuProgram* BuiltInProgram(int i) {
    if (g_programs[i] || !g_programsMade || g_programFailed[i]) return g_programs[i];
    char error[512];
    const BuiltInShaderSource& source = BuiltInShader_Source(i);
    g_programs[i] = PlatGpu_CreateProgram(source.vertex, source.pixel, error, sizeof error);
    // Every textured one outputs the texel's alpha times the vertex colour's.
    if (g_programs[i] && source.textured) PlatGpu_DeclareAlphaFromTexture(g_programs[i]);
    if (!g_programs[i]) {
        g_programFailed[i] = true;
        Log_Debug("%s\n", error);
        GR_D3D_CheckHResult(kPlatGpuFail, "", __FILE__, __LINE__);
    }
    return g_programs[i];
}
VertexFormatLookup g_formatLookup = nullptr;

const PlatGpuVertexElement kLayoutA[] = {
    {0, 3, PlatGpuAttribType::Float, 0},
    {3, 3, PlatGpuAttribType::Float, 12},
    {1, 4, PlatGpuAttribType::UNorm8, 24},
    {2, 2, PlatGpuAttribType::Float, 28},
};
const PlatGpuVertexElement kLayoutB[] = {
    {0, 3, PlatGpuAttribType::Float, 0},
    {1, 4, PlatGpuAttribType::UNorm8, 12},
};
const PlatGpuVertexElement kLayoutC[] = {
    {0, 3, PlatGpuAttribType::Float, 12},
    {1, 4, PlatGpuAttribType::UNorm8, 8},
    {2, 2, PlatGpuAttribType::Float, 0},
};

bool IsFormatId(int32_t layout) { return (layout & 0x1000000) != 0; }

// The stride of a layout; an unknown format id is logged and strides 1.
int32_t ResolveStride(int32_t layout, VertexFormatDesc* desc) {
    if (!IsFormatId(layout)) return layout;
    VertexFormatDesc found;
    if (g_formatLookup && g_formatLookup(layout, &found)) {
        if (desc) *desc = found;
        return found.stride > 0 ? found.stride : 1;
    }
    Log_Debug("Invalid vertex format: 0x%x\n", uint32_t(layout));
    return 1;
}

int32_t NextPowerOfTwo(int64_t value) {
    int64_t result = 1;
    while (result < value) result <<= 1;
    return int32_t(result);
}

// The first record after the current one (wrapping) that holds bytes and
// that `usable` accepts, made current with its write offset at 0; null
// when there is none.
template <typename Usable>
RingRecord* NextRecordTaking(int32_t bytes, Usable usable) {
    RingRecord* candidate = g_ringCurrent->next ? g_ringCurrent->next : g_ringHead;
    for (int32_t visited = 0; visited < g_ringCount; ++visited) {
        if (candidate->size >= bytes && usable(*candidate)) {
            candidate->writeOffset = 0;
            g_ringCurrent = candidate;
            return candidate;
        }
        candidate = candidate->next ? candidate->next : g_ringHead;
    }
    return nullptr;
}

// The ring record that takes bytes now: the current one while it has room,
// else the first one after it that is big enough and idle this frame, else
// (the ring full) the first big enough, else a new one. Null when the
// device would not make one: the batch is then not drawn.
RingRecord* TakeRingRecord(int32_t bytes, int32_t stride, int32_t layout) {
    const int32_t vertices = (bytes > kMinRingBytes ? bytes : kMinRingBytes) / stride;
    if (g_ringCurrent) {
        RingRecord* r = g_ringCurrent;
        r->writeOffset = (r->writeOffset + stride - 1) / stride * stride;
        if (int64_t(r->writeOffset) + bytes <= r->size) return r;
        if (RingRecord* idle = NextRecordTaking(bytes, [](const RingRecord& c) { return c.frameLastUsed < g_frame; }))
            return idle;
        if (g_ringBytes + int64_t(vertices) * stride > kMostRingBytes)
            if (RingRecord* reused = NextRecordTaking(bytes, [](const RingRecord&) { return true; })) return reused;
    }
    int32_t status = 0;
    PlatGpuBuffer* buffer = g_makeRingBuffer(PlatGpuBufferKind::VertexDynamic, vertices * stride, &status);
    if (!buffer) {
        if (g_RingFailuresToldByHost)
            ++g_RingFailuresForHost;
        else if (!g_ringFailureReported)
            GR_D3D_CheckHResult(status < 0 ? status : kPlatGpuFail, "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
        g_ringFailureReported = true;
        return nullptr;
    }
    g_ringFailureReported = false;
    g_ringBytes += int64_t(vertices) * stride;
    auto* record = new RingRecord;
    record->buffer = buffer;
    record->layout = layout;
    record->stride = stride;
    record->size = vertices * stride;
    if (!g_ringHead) {
        g_ringHead = record;
    } else {
        RingRecord* last = g_ringHead;
        while (last->next) last = last->next;
        last->next = record;
    }
    ++g_ringCount;
    g_ringCurrent = record;
    return record;
}

void EmptyBatch() {
    g_batch.count = 0;
    g_batch.type = -1;
    g_batch.fanSize = 0;
    g_batch.lastFanUsed = 0;
}

void CopyLastVertex(uint8_t* fan, int32_t used, int32_t size, int32_t stride) {
    for (int32_t i = used; i < size; ++i)
        std::memcpy(fan + int64_t(i) * stride, fan + int64_t(used - 1) * stride, size_t(stride));
}

void PadLastFan() {
    if (g_batch.type != PRIM_FANLIST || g_batch.lastFanUsed >= g_batch.fanSize || g_batch.count < g_batch.fanSize)
        return;
    uint8_t* last = g_batch.store + int64_t(g_batch.count - g_batch.fanSize) * g_batch.stride;
    CopyLastVertex(last, g_batch.lastFanUsed, g_batch.fanSize, g_batch.stride);
    g_batch.lastFanUsed = g_batch.fanSize;
}

// Spreads the batched fans to size vertices each, when the store holds them
// and one more fan: the last fan first, so none is overwritten before it
// moves.
void WidenFans(int32_t size) {
    const int32_t fans = g_batch.count / g_batch.fanSize, old = g_batch.fanSize, stride = g_batch.stride;
    if (int64_t(fans + 1) * size > g_batch.capacity) return;
    for (int32_t f = fans - 1; f >= 0; --f) {
        uint8_t* to = g_batch.store + int64_t(f) * size * stride;
        std::memmove(to, g_batch.store + int64_t(f) * old * stride, size_t(old) * size_t(stride));
        CopyLastVertex(to, old, size, stride);
    }
    g_batch.count = fans * size;
    g_batch.fanSize = size;
    g_batch.lastFanUsed = size;
}

}  // namespace

uint32_t Colour_CombineAlpha(uint32_t colour, uint32_t alpha) { return (alpha << 24) | (colour & 0xFFFFFF); }

uint32_t Colour_Blend(uint32_t a, uint32_t b, double amount) {
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        double mixed = double((a >> shift) & 0xFF) * (1.0 - amount) + double((b >> shift) & 0xFF) * amount;
        result |= (uint32_t(std::nearbyint(mixed)) & 0xFF) << shift;
    }
    return result;
}

void Graphics_SetVertexFormatLookup(VertexFormatLookup lookup) { g_formatLookup = lookup; }

bool Graphics_UserShaderCurrent() {
    return !g_forceBuiltIn && g_UserShaderServices.isCurrent();
}

void Graphics_GiveUserShaderMatrices() {
    if (Graphics_UserShaderCurrent()) g_UserShaderServices.setMatrices(&Graphics::CurrentTransform());
}

namespace {

// The vertices a batch's draw is made from, still in the CPU's store: runs
// of `group` vertices (a quad, a fan, a triangle), each drawn inside the
// box of its own vertices.
struct Placed {
    const uint8_t* vertices = nullptr;
    int32_t count = 0, group = 0;
};

void DrawBatchBuffer(int32_t type, int32_t count, int32_t byteOffset, int32_t layout, PlatGpuBuffer* buffer,
                     int32_t fanSize, bool opaque = false, const Placed& placed = Placed{});

// The vertices of a batch's type that a primitive takes, all for a strip or
// a single fan (whose primitives share the first vertex).
int32_t GroupOf(int32_t type, int32_t count, int32_t fanSize) {
    switch (type) {
        case PRIM_POINTLIST: return 1;
        case PRIM_LINELIST: return 2;
        case PRIM_TRIANGLELIST: return 3;
        case PRIM_QUADLIST: return 4;
        case PRIM_FANLIST: return fanSize;
        default: return count;
    }
}

std::vector<float> g_bound;

// Tells the GPU layer where the next draw of the batch can reach: the
// ranges of clip-space y its vertices take through the built-in programs'
// matrix (world x view x projection, as the state manager hands it to them),
// one for each run of primitives whose ranges overlap (a row of sprites at
// one height is one range). So the GPU layer knows which rows of the target
// the draw may write. Nothing is told where the matrix is not affine (w
// would not be 1 everywhere), the position is not plain floats or a
// coordinate is not a number: the draw may then write any row.
void BoundNextDraw(const Placed& placed, const PlatGpuVertexElement* elements, int32_t elementCount, int32_t stride) {
    if (!placed.vertices || placed.count <= 0 || placed.group <= 0) return;
    const PlatGpuVertexElement* position = nullptr;
    for (int32_t i = 0; i < elementCount; ++i)
        if (elements[i].location == 0) position = &elements[i];
    if (!position || position->type != PlatGpuAttribType::Float || position->components < 2) return;
    const TransformBlock& t = Graphics::CurrentTransform();
    Matrix m;
    Matrix_Multiply(m, t.worldView, t.projection);
    const float* c = m.m;
    if (c[3] != 0.0f || c[7] != 0.0f || c[11] != 0.0f || c[15] != 1.0f) return;
    const size_t bytes = position->components >= 3 ? 12 : 8;
    g_bound.clear();
    float low = 0.0f, high = 0.0f, largest = 0.0f;
    for (int32_t first = 0; first < placed.count; first += placed.group) {
        const int32_t end = std::min(first + placed.group, placed.count);
        float lo = INFINITY, hi = -INFINITY;
        for (int32_t v = first; v < end; ++v) {
            float p[3] = {0.0f, 0.0f, 0.0f};
            std::memcpy(p, placed.vertices + int64_t(v) * stride + position->offset, bytes);
            const float y = p[0] * c[1] + p[1] * c[5] + p[2] * c[9] + c[13];
            if (std::isnan(y)) return;
            lo = std::min(lo, y), hi = std::max(hi, y);
            largest = std::max(largest, std::fabs(p[0] * c[1]) + std::fabs(p[1] * c[5]) + std::fabs(p[2] * c[9]) +
                                            std::fabs(c[13]));
        }
        if (!g_bound.empty() && lo <= high && hi >= low) {
            low = std::min(low, lo), high = std::max(high, hi);
            g_bound.end()[-2] = low, g_bound.end()[-1] = high;
        } else {
            low = lo, high = hi;
            g_bound.push_back(lo), g_bound.push_back(hi);
        }
    }
    // The GPU places the vertices with the same matrix, its sums rounded
    // another way: a few units in the last place of the largest of them.
    const float rounding = largest * 1e-6f;
    for (size_t i = 0; i < g_bound.size(); i += 2) g_bound[i] -= rounding, g_bound[i + 1] += rounding;
    PlatGpu_BoundNextDraw(g_bound.data(), int32_t(g_bound.size() / 2));
}

// Whether every vertex of an untextured batch, or of a textured one on the
// white pixel, has alpha 255: its pixels are then all opaque, since the
// built-in shaders pass the vertex alpha through (times the white texel's 1).
bool AllOpaque(const uint8_t* store, int32_t count, int32_t layout, const NativeTexture* texture) {
    if (layout == static_cast<int32_t>(VertexKind::Untextured)) {
        const auto* v = reinterpret_cast<const Vertex16*>(store);
        for (int32_t i = 0; i < count; ++i)
            if ((v[i].colour >> 24) != 0xFF) return false;
        return true;
    }
    if (layout != static_cast<int32_t>(VertexKind::Textured) || !texture || texture != GR_Primitive_Texture())
        return false;
    const auto* v = reinterpret_cast<const Vertex24*>(store);
    for (int32_t i = 0; i < count; ++i)
        if ((v[i].colour >> 24) != 0xFF) return false;
    return true;
}

// Whether the bound targets store a copy of an opaque source exactly, with
// or without the blend: one target (or the window) of a normalised format.
// A float target is left out: its blend multiplies an infinite destination
// by zero into not-a-number.
bool TargetsTakeOpaqueCopy() {
    for (int32_t slot = 1; slot < 4; ++slot)
        if (Graphics::GetRenderTarget(slot)) return false;
    const NativeTexture* target = Graphics::GetRenderTarget(0);
    if (!target) return true;
    switch (target->format) {
        case SURFACE_RGBA8UNORM:
        case SURFACE_RGBA4UNORM:
        case SURFACE_R8UNORM:
        case SURFACE_RG8UNORM:
            return true;
        default:
            return false;
    }
}

// Whether the batch's last quad has a small box: a plain or textured quad
// (another layout is taken for large).
bool LastQuadSmall() {
    int32_t at;
    if (g_batch.layout == static_cast<int32_t>(VertexKind::Untextured))
        at = 0;
    else if (g_batch.layout == static_cast<int32_t>(VertexKind::Textured))
        at = 12;
    else
        return false;
    if (g_batch.count < 4) return false;
    const uint8_t* quad = g_batch.store + int64_t(g_batch.count - 4) * g_batch.stride + at;
    float xy[2];
    std::memcpy(xy, quad, sizeof xy);
    float left = xy[0], right = xy[0], top = xy[1], bottom = xy[1];
    for (int32_t i = 1; i < 4; ++i) {
        std::memcpy(xy, quad + int64_t(i) * g_batch.stride, sizeof xy);
        left = std::min(left, xy[0]), right = std::max(right, xy[0]);
        top = std::min(top, xy[1]), bottom = std::max(bottom, xy[1]);
    }
    return (right - left) * (bottom - top) <= kSmallQuadArea;
}

void* Reserve(int32_t type, NativeTexture* texture, int32_t layout, int32_t count, int32_t fanSize) {
    ++g_stats.reservations;
    PadLastFan();
    bool overCapacity = g_batch.count + count > g_batch.capacity;
    const bool changed = texture != g_batch.texture || type != g_batch.type || layout != g_batch.layout ||
                         fanSize != g_batch.fanSize || g_States.AnyDirty() != 0 || g_batch.noMerge;
    bool partDone = !changed && !overCapacity && type == PRIM_FANLIST && g_batch.count + count > kFanPartVertices;
    if (changed) {
        // The run's count is let go once its last part is drawn (the flush
        // below reads it).
        g_batch.partVertices = kSmallPartVertices;
    } else if (!overCapacity && type == PRIM_QUADLIST && g_batch.count + count > g_batch.partVertices) {
        if (g_batch.partVertices < kFirstPartVertices &&
            g_batch.runVertices + g_batch.count < kVerticesPerHandOver && LastQuadSmall()) {
            partDone = true;
            g_partHandOver = true;
        } else if (g_batch.partVertices < kFirstPartVertices) {
            // Large quads, or a long run of small ones: merged on to the
            // parts that double.
            g_batch.partVertices = kFirstPartVertices;
        } else {
            partDone = true;
            if (g_batch.partVertices < (1 << 30)) g_batch.partVertices *= 2;
        }
        if (partDone) g_batch.runVertices += g_batch.count;
    } else if ((partDone || overCapacity) && g_batch.partVertices < (1 << 30)) {
        g_batch.partVertices *= 2;
    }
    bool fresh = changed || overCapacity || partDone;
    int64_t needed;
    if (fresh) {
        int32_t previous = g_batch.count;
        Graphics::Flush();
        g_partHandOver = false;
        if (changed) g_batch.runVertices = 0;
        if (texture != g_batch.texture) ++g_FrameTextureSwaps;
        g_batch.type = type;
        g_batch.texture = texture;
        g_batch.layout = layout;
        g_batch.fanSize = fanSize;
        g_batch.stride = ResolveStride(layout, nullptr);
        g_batch.noMerge = type == PRIM_LINESTRIP || type == PRIM_TRIANGLESTRIP || type == PRIM_TRIANGLEFAN;
        int32_t keep = overCapacity ? previous : 0;
        if (keep + count > kMaxKeptVertices) keep = 0;
        needed = int64_t(g_batch.stride) * (count + keep);
    } else {
        needed = int64_t(g_batch.stride) * (count + g_batch.count);
    }
    if (g_batch.storeBytes < needed) {
        // The store starts at a size where ordinary runs of sprites merge.
        int32_t bytes = NextPowerOfTwo(needed < kInitialStoreBytes && !g_batch.store ? kInitialStoreBytes : needed);
        g_batch.store = static_cast<uint8_t*>(
            MemoryManager::Realloc(g_batch.store, size_t(bytes), __FILE__, __LINE__));
        g_batch.storeBytes = bytes;
    }
    g_batch.capacity = g_batch.storeBytes / g_batch.stride;
    void* result = g_batch.store + int64_t(g_batch.count) * g_batch.stride;
    g_batch.count += count;
    return result;
}

}  // namespace

namespace Graphics {

void* AllocVerts(int32_t type, NativeTexture* texture, int32_t layout, int32_t count) {
    // A fan list needs its fan size: only AllocFans reserves one.
    if (type == PRIM_FANLIST) type = PRIM_TRIANGLEFAN;
    return Reserve(type, texture, layout, count, 0);
}

void* AllocFans(NativeTexture* texture, VertexKind kind, int32_t fanSize) {
    if (fanSize < 3) return nullptr;
    const int32_t layout = static_cast<int32_t>(kind);
    int32_t size = fanSize;
    if (g_batch.type == PRIM_FANLIST && texture == g_batch.texture && layout == g_batch.layout && !g_batch.noMerge &&
        g_States.AnyDirty() == 0) {
        PadLastFan();
        if (fanSize > g_batch.fanSize) WidenFans(fanSize);
        size = std::max(fanSize, g_batch.fanSize);
    }
    void* fan = Reserve(PRIM_FANLIST, texture, layout, size, size);
    g_batch.lastFanUsed = fanSize;
    return fan;
}

void ReturnVertices(int32_t count) {
    if (count > g_batch.count) count = g_batch.count;
    if (count > 0) g_batch.count -= count;
}

void Flush() {
    PadLastFan();
    if (g_batch.type != -1 && g_batch.count > 0) {
        bool fan = g_batch.type == PRIM_TRIANGLEFAN;
        int32_t drawCount = fan ? (g_batch.count >= 3 ? 3 * (g_batch.count - 2) : 0)
                                : g_batch.type == PRIM_QUADLIST ? g_batch.count / 4 * 4
                                : g_batch.type == PRIM_FANLIST  ? g_batch.count / g_batch.fanSize * g_batch.fanSize
                                                                : g_batch.count;
        int32_t stride = g_batch.stride;
        int32_t bytes = drawCount * stride;
        RingRecord* record = bytes > 0 && Display_HasDevice() ? TakeRingRecord(bytes, stride, g_batch.layout) : nullptr;
        if (record) {
            bool discard = record->writeOffset == 0;
            record->frameLastUsed = g_frame;
            if (fan) {
                // The fan P0..Pk as the triangles (P0, Pi, Pi+1).
                uint8_t* triangles = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(bytes), __FILE__, __LINE__, false));
                const uint8_t* v = g_batch.store;
                for (int32_t i = 1; i + 1 < g_batch.count; ++i) {
                    uint8_t* out = triangles + int64_t(i - 1) * 3 * stride;
                    std::memcpy(out, v, size_t(stride));
                    std::memcpy(out + stride, v + int64_t(i) * stride, size_t(stride));
                    std::memcpy(out + 2 * stride, v + int64_t(i + 1) * stride, size_t(stride));
                }
                PlatGpu_WriteBuffer(record->buffer, record->writeOffset, triangles, bytes, discard);
                MemoryManager::Free(triangles);
            } else {
                PlatGpu_WriteBuffer(record->buffer, record->writeOffset, g_batch.store, bytes, discard);
            }
            SetTexture(0, g_batch.texture);
            // The last part of a run drawn in parts is handed over as the
            // others are: left queued, the rasteriser would fill it only at
            // the present (which waits for it), while the frame's end (its
            // draw end passes, the collector's slice) went by beside it.
            if (g_batch.type == PRIM_QUADLIST && g_batch.runVertices > 0) g_partHandOver = true;
            const Placed placed{g_batch.store, g_batch.count, GroupOf(g_batch.type, g_batch.count, g_batch.fanSize)};
            DrawBatchBuffer(fan ? PRIM_TRIANGLELIST : g_batch.type, drawCount, record->writeOffset, g_batch.layout,
                            record->buffer, g_batch.fanSize,
                            AllOpaque(g_batch.store, g_batch.count, g_batch.layout, g_batch.texture), placed);
            record->writeOffset += bytes;
            ++g_stats.batches;
            ++g_FrameVertexBatches;
        }
        EmptyBatch();
        g_batch.noMerge = true;
    } else if (g_batch.type != -1) {
        EmptyBatch();
        g_batch.noMerge = true;
    }
    g_States.ApplyDirty();
}

void DrawVertexBuffer(int32_t type, int32_t count, int32_t byteOffset, int32_t layout, PlatGpuBuffer* buffer) {
    // A fan list carries its fan size with the batch only.
    if (type == PRIM_FANLIST) return;
    DrawBatchBuffer(type, count, byteOffset, layout, buffer, 0);
}

}  // namespace Graphics

namespace {

void DrawBatchBuffer(int32_t type, int32_t count, int32_t byteOffset, int32_t layout, PlatGpuBuffer* buffer,
                     int32_t fanSize, bool opaque, const Placed& placed) {
    using namespace Graphics;
    PrepareAwaitedScreen();
    if (PendingScreenSource()) ResolveScreenCopyForDraw();
    VertexFormatDesc format;
    int32_t stride = ResolveStride(layout, &format);
    PlatGpuProgram* program = nullptr;
    const PlatGpuVertexElement* elements = nullptr;
    int32_t elementCount = 0;
    bool builtIn = !Graphics_UserShaderCurrent();
    if (!builtIn) {
        program = g_UserShaderServices.prepareDraw(layout, &elements, &elementCount);
        StateManager::SetDirty(StateManager::DIRTY_CONSTANT_BUFFERS);
    } else {
        bool lit = g_States.GetRenderState(RS_LIGHTING) != 0;
        uint32_t mask = 0;
        if (IsFormatId(layout)) {
            mask = format.usageMask;
            elements = format.elements;
            elementCount = format.elementCount;
        } else {
            switch (static_cast<VertexKind>(layout)) {
                case VertexKind::Untextured:
                    mask = 6, elements = kLayoutB, elementCount = 2;
                    break;
                case VertexKind::Textured:
                    mask = 22, elements = kLayoutC, elementCount = 3;
                    break;
                case VertexKind::Lit:
                    mask = 30, elements = kLayoutA, elementCount = 4;
                    break;
            }
        }
        // Fog and the alpha test as the pixel material will have them.
        const bool plain = StateManager::PixelMaterialPlain();
        if (mask == 6)
            program = BuiltInProgram(plain ? 4 : 0);
        else if (mask == 22)
            program = BuiltInProgram(plain ? 5 : 1);
        else if (mask == 30)
            program = BuiltInProgram(lit ? 3 : 2);
        if (!program) elements = nullptr;
    }
    if (!elements || elementCount == 0 || !program) {
        Log_Debug("Draw failed due to invalid input layout\n");
        return;
    }
    PlatGpu_UseProgram(program);
    // Opaque shapes, hundreds a frame in a drawing program, skip the blend's
    // read of the target: a software rasteriser fills them a good deal faster.
    StateManager::SetOpaqueDraw(builtIn && opaque && TargetsTakeOpaqueCopy());
    StateManager::Flush(builtIn);
    if (builtIn) BoundNextDraw(placed, elements, elementCount, stride);
    if (type == PRIM_QUADLIST)
        PlatGpu_DrawQuads(buffer, byteOffset, stride, elements, elementCount, count / 4);
    else if (type == PRIM_FANLIST)
        PlatGpu_DrawFans(buffer, byteOffset, stride, elements, elementCount, fanSize, fanSize ? count / fanSize : 0);
    else
        PlatGpu_Draw(type, buffer, byteOffset, stride, elements, elementCount, count);
    g_verticesSinceHandOver += count;
    if (g_verticesSinceHandOver >= kVerticesPerHandOver || g_partHandOver ||
        ((type == PRIM_QUADLIST || type == PRIM_FANLIST) && count >= kFirstPartVertices)) {
        PlatGpu_Flush();
        ++g_stats.handOvers;
        g_verticesSinceHandOver = 0;
    }
    g_partHandOver = false;
}

}  // namespace

namespace Graphics {

void SubmitVertexBuffer(int32_t type, int32_t count, int32_t byteOffset, int32_t layout, NativeTexture* texture,
                        PlatGpuBuffer* buffer) {
    Flush();
    SetTexture(0, texture);
    DrawVertexBuffer(type, count, byteOffset, layout, buffer);
    ++g_stats.batches;
}

int32_t MinRingBufferSize() { return kMinRingBytes; }

uint32_t BuiltInProgramsMade() {
    uint32_t made = 0;
    for (int i = 0; i < BUILTIN_SHADER_COUNT; ++i)
        if (g_programs[i]) made |= 1u << i;
    return made;
}

void Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t which) {
    if (!Display_HasDevice() || which == 0) return;
    NativeTexture* targets[4] = {};
    int32_t targetCount = 0;
    for (int32_t slot = 0; slot < 4; ++slot) {
        NativeTexture* target = GetRenderTarget(slot);
        if (!target) continue;
        PrepareTexture(target, false, -1);
        targets[targetCount++] = target;
    }
    int32_t width = targetCount ? targets[0]->width : Display_GetWindowWidth();
    int32_t height = targetCount ? targets[0]->height : Display_GetWindowHeight();
    int32_t vx, vy, vw, vh;
    GR_D3D_GetViewport(vx, vy, vw, vh);
    float rgba[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                     float((colour >> 16) & 0xFF) / 255.0f, float(colour >> 24) / 255.0f};
    if (vx == 0 && vy == 0 && vw == width && vh == height) {
        Flush();
        uint32_t bits = 0;
        if (which & 1) {
            g_lastClearColour = colour;
            bits |= 1;
        }
        if (which & 2) bits |= 6;
        if (bits & 1) ScreenCopyBeforeFullClear();
        PlatGpu_Clear(bits, rgba, 1.0f, 0);
        (void)depth;
        (void)stencil;
        return;
    }
    // Only the viewport: draw it, with the transform and states put aside.
    Matrix view, projection, world, identity;
    GetMatrix(MATRIX_VIEW, view);
    GetMatrix(MATRIX_PROJECTION, projection);
    GetMatrix(MATRIX_WORLD, world);
    Matrix_Identity(identity);
    SetMatrices(&identity, &identity, &identity);
    Flush();
    StateManager::PushStates();
    StateManager::SetRenderState(RS_CULLMODE, 0);
    StateManager::SetRenderState(RS_ALPHATESTENABLE, 0);
    StateManager::SetRenderState(RS_BLENDENABLE, 0);
    StateManager::SetRenderState(RS_COLORWRITEENABLE, (which & 1) ? 15 : 0);
    if (which & 2) {
        StateManager::SetRenderState(RS_ZTESTENABLE, 1);
        StateManager::SetRenderState(RS_ZFUNC, 8);
        StateManager::SetRenderState(RS_ZWRITEENABLE, 1);
    } else {
        StateManager::SetRenderState(RS_ZTESTENABLE, 0);
    }
    bool several = targetCount > 1;
    if (several) PushRenderTarget();
    g_forceBuiltIn = true;
    int32_t passes = targetCount ? targetCount : 1;
    for (int32_t i = 0; i < passes; ++i) {
        if (several) SetRenderTarget(0, targets[i]);
        auto* v = static_cast<Vertex16*>(AllocVerts(PRIM_TRIANGLESTRIP, nullptr, VertexKind::Untextured, 4));
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        for (int k = 0; k < 4; ++k) v[k] = Vertex16{corners[k][0], corners[k][1], depth, colour};
        Flush();
    }
    g_forceBuiltIn = false;
    if (several) PopRenderTarget();
    SetMatrices(&world, &view, &projection);
    StateManager::PopStates();
    if (which & 1) g_lastClearColour = colour;
}

void CreateBuiltInShaders() {
    FreeBatchResources();
    g_programsMade = true;
    for (bool& failed : g_programFailed) failed = false;
}

void FreeBatchResources() {
    while (g_ringHead) {
        RingRecord* next = g_ringHead->next;
        PlatGpu_DestroyBuffer(g_ringHead->buffer);
        delete g_ringHead;
        g_ringHead = next;
    }
    g_ringCurrent = nullptr;
    g_ringCount = 0;
    g_ringBytes = 0;
    for (auto& program : g_programs) {
        PlatGpu_DestroyProgram(program);
        program = nullptr;
    }
    g_programsMade = false;
}

void ResetFrameStats() {
    ++g_frame;
    EmptyBatch();
}

NativeTexture* BatchTexture() { return g_batch.texture; }

void ForgetBatchTexture(NativeTexture* texture) {
    if (g_batch.texture != texture) return;
    // Quads already queued with this texture were asked for while it lived:
    // draw them now, or they would come out as plain tinted squares.
    Flush();
    g_batch.texture = nullptr;
}

int32_t BatchVertexCount() { return g_batch.count; }
const void* BatchVertices() {
    PadLastFan();
    return g_batch.store;
}
BatchStats& FrameStats() { return g_stats; }

int32_t RingBufferSizes(int32_t* sizes, int32_t max) {
    int32_t n = 0;
    for (RingRecord* r = g_ringHead; r; r = r->next, ++n)
        if (n < max) sizes[n] = r->size;
    return n;
}

uint32_t LastClearColour() { return g_lastClearColour; }

RingBufferMaker SetRingBufferMakerForTests(RingBufferMaker maker) {
    const RingBufferMaker previous = g_makeRingBuffer;
    g_makeRingBuffer = maker ? maker : PlatGpu_CreateBuffer;
    return previous;
}

}  // namespace Graphics
