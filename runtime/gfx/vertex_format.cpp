// The format table (128 chained buckets keyed by id, with a one-entry cache
// for the common case of one format used repeatedly), the builder behind
// vertex_format_begin ... vertex_format_end, and the batch's format lookups.
//
// GPU attribute locations: the first position, colour, texture coordinate
// and normal go to 0, 1, 2 and 3 (where the built-in shaders read them);
// every other element takes the next location from 4 up, in element order.
#include "runtime/gfx/vertex_format.h"

#include <cstddef>
#include <vector>

#include "platform/gpu.h"
#include "runtime/gfx/vertex_batch.h"

namespace {

// Takes one format at a time from Begin through Add to End, which works out its GPU attributes,
// gives it an id and only then puts it in the table, so Find cannot return a half-built one. The
// table owns the published formats and hands out plain pointers, which hold until Delete or
// FreeAll. Both of those flush the batch before they free anything, and neither leaves g_cache
// pointing at a freed format.
constexpr int32_t kBuckets = 128;
constexpr int32_t kFormatIdBit = 0x1000000;

std::vector<VertexFormat*> g_table[kBuckets];
VertexFormat* g_cache = nullptr;
int32_t g_counter = 0;
VertexFormat* g_building = nullptr;
// Bit for the next element. It is 0 when no format is being built, and also once the 32nd element
// has shifted it out, so 0 alone does not mean full.
uint32_t g_nextBit = 0;

void Release(VertexFormat* format) {
    delete[] format->elements;
    delete[] format->inputElements;
    delete[] format->attributes;
    delete format;
}

// The table owns its formats and the one being built: they may live for the
// whole run, and go with the program's static storage at its end.
struct FormatOwner {
    // Defined after g_table, so this destructor runs first and still finds the chains alive.
    ~FormatOwner() {
        for (auto& chain : g_table) {
            for (VertexFormat* f : chain) Release(f);
            chain.clear();
        }
        if (g_building) Release(g_building);
        g_cache = g_building = nullptr;
    }
} g_formatOwner;

void BuildInputElements(VertexFormat* f) {
    f->inputElements = new VertexInputElement[size_t(f->elementCount)];
    f->attributes = new PlatGpuVertexElement[size_t(f->elementCount)];
    uint8_t nextLocation = 4;
    for (int32_t i = 0; i < f->elementCount; ++i) {
        const VertexFormatElement& e = f->elements[i];
        int32_t index = 0;
        // Counts earlier elements of the same usage: a second texture coordinate gets index 1,
        // whatever lies between the two.
        for (int32_t j = 0; j < i; ++j)
            if (f->elements[j].usage == e.usage) ++index;
        PlatGpuVertexElement& a = f->attributes[i];
        a.offset = uint16_t(e.offset);
        switch (e.type) {
            case VERTEX_TYPE_FLOAT1:
            case VERTEX_TYPE_FLOAT2:
            case VERTEX_TYPE_FLOAT3:
                // The values of FLOAT1 to FLOAT3 are their component counts, 1 to 3.
                a.components = uint8_t(e.type), a.type = PlatGpuAttribType::Float;
                break;
            case VERTEX_TYPE_COLOUR:
                a.components = 4, a.type = PlatGpuAttribType::UNorm8;
                break;
            case VERTEX_TYPE_UBYTE4:
                a.components = 4, a.type = PlatGpuAttribType::UInt8;
                break;
            // FLOAT4 lands here.
            default:
                a.components = 4, a.type = PlatGpuAttribType::Float;
                break;
        }
        int32_t fixed = -1;
        if (index == 0) {
            if (e.usage == VERTEX_USAGE_POSITION) fixed = 0;
            if (e.usage == VERTEX_USAGE_COLOUR) fixed = 1;
            if (e.usage == VERTEX_USAGE_TEXCOORD) fixed = 2;
            if (e.usage == VERTEX_USAGE_NORMAL) fixed = 3;
        }
        // Position, texcoord, texcoord, colour get locations 0, 2, 4, 1: the second texcoord has
        // index 1, so it draws from nextLocation.
        a.location = fixed >= 0 ? uint8_t(fixed) : nextLocation++;
        // Points into f->attributes, so that array must stay in place as long as inputElements is
        // used.
        f->inputElements[i] = VertexInputElement{e.usage, index, &a};
    }
}

}  // namespace

int32_t VertexFormat_TypeSize(int32_t type) {
    switch (type) {
        case VERTEX_TYPE_FLOAT1:
            return 4;
        case VERTEX_TYPE_FLOAT2:
            return 8;
        case VERTEX_TYPE_FLOAT3:
            return 12;
        case VERTEX_TYPE_FLOAT4:
            return 16;
        case VERTEX_TYPE_COLOUR:
        case VERTEX_TYPE_UBYTE4:
            return 4;
        // An unknown type takes no room: adding one would leave the stride unchanged.
        default:
            return 0;
    }
}

const char* VertexFormat_SemanticName(int32_t usage) {
    static const char* const kNames[] = {"INVALID",     "POSITION",     "COLOR", "NORMAL",  "TEXCOORD",
                                         "BLENDWEIGHT", "BLENDINDICES", "PSIZE", "TANGENT", "BINORMAL",
                                         "TESSFACTOR",  "POSITIONT",    "FOG",   "DEPTH",   "SAMPLE"};
    return usage >= 0 && usage < 15 ? kNames[usage] : "INVALID";
}

bool VertexFormat_Building() {
    return g_building != nullptr;
}

bool VertexFormat_Full() {
    return g_building && g_nextBit == 0;
}

bool VertexFormat_Begin() {
    if (g_building) return false;
    g_building = new VertexFormat;
    g_building->elements = new VertexFormatElement[32];
    g_nextBit = 1;
    return true;
}

bool VertexFormat_Add(int32_t type, int32_t usage) {
    if (!g_building || g_nextBit == 0) return false;
    VertexFormat* f = g_building;
    // The stride so far is the new element's offset. A 3D position, a colour and a texcoord land
    // at 0, 12 and 16, leaving a stride of 24 and elementBits 7.
    int32_t offset = int32_t(f->stride);
    f->elements[f->elementCount++] = VertexFormatElement{offset, type, usage, g_nextBit};
    f->elementBits |= g_nextBit;
    f->stride = uint32_t(offset + VertexFormat_TypeSize(type));
    // Elements of one usage share a bit, so the mask tells which usages occur but not how often.
    // The & 31 keeps the shift within the word's width.
    f->usageMask |= 1u << (usage & 31);
    g_nextBit <<= 1;
    return true;
}

int32_t VertexFormat_End() {
    if (!g_building) return -1;
    VertexFormat* f = g_building;
    // The counter is not set back by Delete or FreeAll, so a stale id finds nothing instead of a
    // newer format.
    f->id = g_counter++ | kFormatIdBit;
    BuildInputElements(f);
    // The id bit lies above the bucket mask, so the counter picks the chain: counter 130 gives id
    // 0x1000082 and bucket 2.
    g_table[f->id & (kBuckets - 1)].push_back(f);
    g_building = nullptr;
    g_nextBit = 0;
    return f->id;
}

VertexFormat* VertexFormat_Find(int32_t id) {
    if (g_cache && g_cache->id == id) return g_cache;
    for (VertexFormat* f : g_table[id & (kBuckets - 1)])
        if (f->id == id) return g_cache = f;
    g_cache = nullptr;
    return nullptr;
}

void VertexFormat_Delete(uint32_t id) {
    // Must come before the release, since lookups hand the batch the format's own attribute array.
    // An unknown id costs only this flush.
    Graphics::Flush();
    auto& chain = g_table[id & (kBuckets - 1)];
    for (auto it = chain.begin(); it != chain.end(); ++it)
        if (uint32_t((*it)->id) == id) {
            if (g_cache == *it) g_cache = nullptr;
            Release(*it);
            chain.erase(it);
            return;
        }
}

// Leaves a format under construction alone, so a later End still publishes it.
void VertexFormat_FreeAll() {
    Graphics::Flush();
    for (auto& chain : g_table) {
        for (VertexFormat* f : chain) Release(f);
        chain.clear();
    }
    g_cache = nullptr;
}

bool VertexFormat_LookupForBatch(int32_t id, VertexFormatDesc* out) {
    VertexFormat* f = VertexFormat_Find(id);
    if (!f) return false;
    out->stride = int32_t(f->stride);
    out->usageMask = f->usageMask;
    // Lent, not copied: valid until the format is deleted.
    out->elements = f->attributes;
    out->elementCount = f->elementCount;
    return true;
}
