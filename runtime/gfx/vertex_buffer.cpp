// Vertex buffers and their builtins. The checked writers validate every call
// and track which elements of the current vertex were written, so a vertex
// is counted only once every element of its format is in place.
#include "runtime/gfx/vertex_buffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gpu.h"
#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/value.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/gfx/vertex_format.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_modules.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console_log.h"

namespace {

// Upper bound on one reservation made by Submit. A submission of this many vertices or more takes
// the splitting path, where a chunk may be as large as this value but not larger.
constexpr int32_t kMaxBatchVertices = 16384;

// Script handles are indexes into this table. It owns the buffers through raw pointers, and a null
// entry is a free slot that VertexBuffer_Create hands out again, so after a delete the same index
// can name a different buffer.
std::vector<VertexBuffer*> g_buffers;

// Kind and value are set together. Builtins often call this first with a fallback number, so that
// an early return through Error_Report leaves that number in the result.
void SetNumber(RValue& result, double value) {
    result.kind = VALUE_NUMBER;
    result.val = value;
}

// Ensures room for stride more bytes after usedSize. With capacity 256, 240 bytes used and a
// stride of 24, 264 bytes are needed, so the new block holds 24 + 256 + 128 = 408. The half-again
// growth keeps the number of copies low over a long build. The data may move, so a pointer into it
// must not be kept across this call.
void Grow(VertexBuffer* b, uint32_t stride) {
    if (b->capacity >= b->usedSize + stride) return;
    uint32_t capacity = stride + b->capacity + b->capacity / 2;
    auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, true));
    if (b->data) {
        // Bytes past usedSize are not carried over. That loses nothing for the checked writers,
        // since CheckWrite grows between vertices, before any element of the next one is stored.
        std::memcpy(data, b->data, b->usedSize);
        MemoryManager::Free(b->data);
    }
    b->data = data;
    b->capacity = capacity;
}

// The vertices of the data that are whole in format f. A buffer begun again
// keeps its earlier format id until vertex_end, while its count and bytes are
// the new build's; read with a wider earlier format, the count alone would
// reach past the bytes written.
int32_t WrittenVertices(const VertexBuffer* b, const VertexFormat* f) {
    // A null data pointer covers frozen buffers, whose bytes Freeze has given up, and the stride
    // test keeps the division below from dividing by zero.
    if (!b->data || !f || f->stride == 0 || b->vertexCount <= 0) return 0;
    // Ten vertices built with a stride of 12 leave 120 bytes; seen through an earlier format of
    // stride 24 they give min(10, 120 / 24) = 5.
    return int32_t(std::min<int64_t>(b->vertexCount, b->usedSize / f->stride));
}

// Validation shared by the checked writers; null when it raised.
VertexBuffer* CheckWrite(RValue& result, int argc, int expected, RValue* args) {
    // The result is 0 on every path of the checked writers, including those that raise.
    SetNumber(result, 0);
    // expected counts the buffer index in args[0] as well as the values after it.
    if (argc != expected) return Error_Report("VERTEX BUILDER: Illegal argument count"), nullptr;
    VertexBuffer* b = VertexBuffer_Get(QVGetInt32(args, 0));
    if (!b || b->frozen) return Error_Report("VERTEX BUILDER: Illegal vertex buffer specified."), nullptr;
    // vertex_begin sets the building format and vertex_end puts it back to -1, so this test
    // refuses writes outside such a pair.
    if (b->buildingFormatId == -1)
        return Error_Report("VERTEX BUILDER: Must use vertex_begin() before writing to buffer"), nullptr;
    VertexFormat* f = VertexFormat_Find(b->buildingFormatId);
    // An empty mask means a new vertex is starting. Growing by a whole stride here is enough for
    // all its elements, because usedSize stays put until the vertex is complete and each element
    // is stored at usedSize plus its own offset. A format that is gone is left for TakeElement to
    // report.
    if (b->writtenMask == 0 && f) Grow(b, f->stride);
    return b;
}

// Finds the first unwritten element matching usage (any when -1) and type;
// returns where its bytes go, or null when it raised.
uint8_t* TakeElement(VertexBuffer* b, int32_t usage, int32_t type, const char* name, bool byUsage) {
    // Looked up by id on each write, not taken from the buildingFormat pointer, so a format
    // deleted in the middle of a build is noticed.
    VertexFormat* f = VertexFormat_Find(b->buildingFormatId);
    if (!f) return Error_Report("VERTEX BUILDER: vertex format invalid\n\n"), nullptr;
    bool skipped = false;
    for (int32_t i = 0; i < f->elementCount; ++i) {
        const VertexFormatElement& e = f->elements[i];
        if (e.type != type || (usage >= 0 && e.usage != usage)) continue;
        // With two elements of the same type, the first call takes the earlier one and the second
        // call the later. The flag tells a format that has no such element from one whose matching
        // elements are all filled, which get different errors below.
        if (b->writtenMask & e.bit) {
            skipped = true;
            continue;
        }
        // The element counts as written from here on, so the caller must store its bytes at the
        // returned address before anything else touches the buffer.
        b->writtenMask |= e.bit;
        // Every lower bit still clear is an element declared earlier and not yet written, and each
        // logs its own line: taking bit 4 first in a format with bits 1, 2 and 4 warns twice. The
        // write still goes through, since offsets and not call order decide where the bytes land.
        if (byUsage)
            for (uint32_t bit = 1; bit < e.bit; bit <<= 1)
                if (!(b->writtenMask & bit))
                    Log_Runner(
                        "warning - %s - vertex buffer is being filled out of order, should be filled in same "
                        "order as format declaration\n",
                        name);
        // Computed before usedSize may advance below. Taken afterwards, the address for the
        // element that completes a vertex would fall in the next vertex.
        uint8_t* at = b->data + b->usedSize + e.offset;
        // All elements are in place: the vertex is counted, and clearing the mask makes the next
        // CheckWrite reserve room for another one.
        if (b->writtenMask == f->elementBits) {
            b->writtenMask = 0;
            b->vertexCount += 1;
            b->usedSize += f->stride;
        }
        return at;
    }
    if (skipped)
        return Error_Report("VERTEX BUILDER: element already written, must write the whole vertex first\n\n"),
               nullptr;
    return Error_Report("VERTEX BUILDER: Vertex format does not contain selected type.\n\n"), nullptr;
}

// Shared body of the checked float writers. A usage of -1 takes the first free element of the type
// whatever its usage; the named writers pass 1 for position, 3 for normal or 4 for texture
// coordinate and ask for the order warning with byUsage.
void WriteFloats(RValue& result, int argc, RValue* args, int count, int32_t usage, int32_t type,
                 const char* name, bool byUsage) {
    VertexBuffer* b = CheckWrite(result, argc, count + 1, args);
    if (!b) return;
    // Four is the largest count passed in. The values are read before TakeElement marks the
    // element, so marking and storing follow each other directly.
    float values[4];
    for (int i = 0; i < count; ++i) values[i] = QVGetFloat(args, i + 1);
    if (uint8_t* at = TakeElement(b, usage, type, name, byUsage)) std::memcpy(at, values, size_t(count) * 4);
}

// Stores one 4-byte element. The caller must have gone through CheckWrite first, because that is
// what makes room for the vertex.
void WriteWord(VertexBuffer* b, uint32_t word, int32_t usage, int32_t type, const char* name, bool byUsage) {
    if (uint8_t* at = TakeElement(b, usage, type, name, byUsage)) std::memcpy(at, &word, 4);
}

BUILTIN_ROUTINE(F_VertexCreateBuffer) {
    if (argc != 0) return Error_Report("vertex_create_buffer: Illegal argument count");
    // 32768 is a starting size in bytes; Grow enlarges it as vertices are written.
    SetNumber(result, VertexBuffer_Create(32768));
}

BUILTIN_ROUTINE(F_VertexCreateBufferExt) {
    uint32_t size = QVGetUint32(args, 0);
    // Sizes that read as negative numbers are refused rather than allocated.
    if (size >= 0x80000000u) return SetNumber(result, -1);
    // Small requests are raised to 256 bytes, so asking for 0 still gives a usable buffer.
    SetNumber(result, VertexBuffer_Create(std::max(size, 256u)));
}

BUILTIN_ROUTINE(F_VertexDeleteBuffer) {
    if (argc != 1) return Error_Report("vertex_delete_buffer: Illegal argument count");
    if (!VertexBuffer_Delete(int32_t(QVGetUint32(args, 0))))
        return Error_Report("vertex_delete_buffer: Invalid vertex buffer specified");
    SetNumber(result, -1);
}

// Starts a build, or restarts one, from the beginning of the existing allocation; capacity is kept
// and old bytes are overwritten as elements arrive. formatId is left alone until vertex_end, which
// is why readers go through WrittenVertices.
BUILTIN_ROUTINE(F_VertexBegin) {
    VertexBuffer* b = VertexBuffer_Get(QVGetInt32(args, 0));
    if (!b || b->frozen) return Error_Report("Illegal vertex buffer specified");
    int32_t id = QVGetInt32(args, 1);
    VertexFormat* f = VertexFormat_Find(id);
    if (!f) return Error_Report("Illegal vertex format specified");
    // writtenMask is the progress of the checked writers within a vertex and elementCounter that
    // of the unchecked ones. Both must start at zero, or the first vertex would be completed too
    // early or refused.
    b->usedSize = b->writtenMask = b->elementCounter = 0;
    b->vertexCount = 0;
    // Read by FastElement to tell when a vertex is full.
    b->elementsPerVertex = uint32_t(f->elementCount);
    b->buildingFormatId = id;
    b->buildingFormat = f;
}

BUILTIN_ROUTINE(F_VertexEnd) {
    VertexBuffer* b = VertexBuffer_Get(QVGetInt32(args, 0));
    if (!b || b->frozen) return Error_Report("Illegal vertex buffer specified.");
    // The mask is nonzero only between the first and last element of a vertex written by the
    // checked writers. The unchecked writers leave it at 0 and keep their place in elementCounter.
    if (b->writtenMask) return Error_Report("Must finish writing vertex before end.");
    // From here the new format describes the data for submitting and freezing, and the cleared
    // building id closes the buffer to writers until the next vertex_begin.
    b->formatId = b->buildingFormatId;
    b->buildingFormatId = -1;
    b->buildingFormat = nullptr;
}

BUILTIN_ROUTINE(F_VertexPosition) {
    WriteFloats(result, argc, args, 2, 1, VERTEX_TYPE_FLOAT2, "vertex_position", true);
}
BUILTIN_ROUTINE(F_VertexPosition3d) {
    WriteFloats(result, argc, args, 3, 1, VERTEX_TYPE_FLOAT3, "vertex_position_3d", true);
}
BUILTIN_ROUTINE(F_VertexTexcoord) {
    WriteFloats(result, argc, args, 2, 4, VERTEX_TYPE_FLOAT2, "vertex_texcoord", true);
}
BUILTIN_ROUTINE(F_VertexNormal) {
    WriteFloats(result, argc, args, 3, 3, VERTEX_TYPE_FLOAT3, "vertex_normal", true);
}
BUILTIN_ROUTINE(F_VertexFloat1) {
    WriteFloats(result, argc, args, 1, -1, VERTEX_TYPE_FLOAT1, "vertex_float1", false);
}
BUILTIN_ROUTINE(F_VertexFloat2) {
    WriteFloats(result, argc, args, 2, -1, VERTEX_TYPE_FLOAT2, "vertex_float2", false);
}
BUILTIN_ROUTINE(F_VertexFloat3) {
    WriteFloats(result, argc, args, 3, -1, VERTEX_TYPE_FLOAT3, "vertex_float3", false);
}
BUILTIN_ROUTINE(F_VertexFloat4) {
    WriteFloats(result, argc, args, 4, -1, VERTEX_TYPE_FLOAT4, "vertex_float4", false);
}

// (alpha byte << 24) | colour: alpha x 255 in single precision, truncated, held to 0..255.
uint32_t ColourWord(RValue* args) {
    // The top byte of the colour argument is dropped, so alpha comes from the third argument
    // alone: colour 0x0000FF with alpha 0.5 scales to 127.5, truncates to 127 and gives
    // 0x7F0000FF.
    uint32_t colour = QVGetUint32(args, 1);
    float scaled = QVGetFloat(args, 2) * 255.0f;
    // Converting a float outside the int32 range is undefined in C++, so huge values are settled
    // before the cast. 2147483520 is the largest float below 2 to the power 31.
    int32_t alpha = scaled >= 2147483520.0f ? 255 : scaled <= -2147483520.0f ? 0 : int32_t(scaled);
    alpha = std::clamp(alpha, 0, 255);
    return uint32_t(alpha) << 24 | (colour & 0xFFFFFF);
}

// The low 8 bits of each of the four values, the first in the lowest byte.
uint32_t Ubyte4Word(RValue* args) {
    uint32_t word = 0;
    // The values 1, 2, 3, 4 give 0x04030201. The mask keeps a value above 255 from spilling into
    // its neighbour's byte: 256 contributes 0.
    for (int i = 0; i < 4; ++i) word |= (QVGetUint32(args, i + 1) & 0xFF) << (8 * i);
    return word;
}

BUILTIN_ROUTINE(F_VertexColour) {
    VertexBuffer* b = CheckWrite(result, argc, 3, args);
    if (!b) return;
    WriteWord(b, ColourWord(args), 2, VERTEX_TYPE_COLOUR, "vertex_colour", true);
}

BUILTIN_ROUTINE(F_VertexArgb) {
    VertexBuffer* b = CheckWrite(result, argc, 2, args);
    if (!b) return;
    // The word is stored as given, alpha included, with no reordering of channels.
    WriteWord(b, QVGetUint32(args, 1), 2, VERTEX_TYPE_COLOUR, "vertex_argb", true);
}

BUILTIN_ROUTINE(F_VertexUbyte4) {
    VertexBuffer* b = CheckWrite(result, argc, 5, args);
    if (!b) return;
    WriteWord(b, Ubyte4Word(args), -1, VERTEX_TYPE_UBYTE4, "vertex_ubyte4", false);
}

// A texture index, or the handle of a page entry whose page is drawn; a
// number a script makes up never becomes a pointer. Anything else: no texture.
NativeTexture* SubmitTexture(RValue* args) {
    int32_t index = GR_Texture_ResolveHandle(QVGetPtrOrNumber(args, 2), nullptr);
    // The entry is loaded before its record is fetched, and a failed load means drawing without a
    // texture.
    if (index >= 0 && GR_Texture_Ensure_Loaded(index, false, false, false, true)) {
        GRTexture* record = GR_Texture_Get(index, false, false, false, true);
        return record ? record->native : nullptr;
    }
    return nullptr;
}

// Draws a buffer in one of three ways: a frozen one straight from its GPU copy, a small one by
// copying its vertices into the batch, and a large list in several reservations. Both submit
// builtins end here after checking the handle, the ended format and the primitive type.
void Submit(VertexBuffer* b, int32_t type, NativeTexture* texture) {
    // A frozen buffer asked for as a fan falls through; its data is null, so WrittenVertices gives
    // 0 and nothing is drawn. The checked builtin refuses that case earlier.
    if (b->frozen && type != PRIM_TRIANGLEFAN) {
        Graphics::SubmitVertexBuffer(type, b->vertexCount, 0, b->formatId, texture, b->gpu);
        return;
    }
    VertexFormat* f = VertexFormat_Find(b->formatId);
    if (!f) return Error_Report("vertex_submit: vertex format invalid");
    // Bits 2 and 4 of the usage mask are position and colour, and both must be present (2 + 4 =
    // 6). With a user shader current this test is skipped.
    if (!Graphics_UserShaderCurrent() && (f->usageMask & 0x6) != 0x6)
        return Error_Report(
            "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need "
            "position "
            "and colour)");
    int32_t vertices = WrittenVertices(b, f);
    if (vertices == 0) return;
    int64_t bytes = int64_t(vertices) * f->stride;
    // The whole draw fits one reservation. Strips and fans can be drawn only this way, because
    // their neighbouring triangles or lines share vertices and cutting them would lose primitives
    // at the cut.
    if (bytes < Graphics::MinRingBufferSize() && vertices < kMaxBatchVertices) {
        if (void* to = Graphics::AllocVerts(type, texture, b->formatId, vertices))
            std::memcpy(to, b->data, size_t(bytes));
        return;
    }
    // Vertices per primitive for the types that can be split; 0 marks those that cannot.
    int32_t multiple = type == PRIM_POINTLIST      ? 1
                       : type == PRIM_LINELIST     ? 2
                       : type == PRIM_TRIANGLELIST ? 3
                                                   : 0;
    if (multiple == 0) {
        Log_Debug("vertex_submit()::size exceeds maximum allowable size\n");
        return;
    }
    // The chunk is limited both by the bytes of the ring and by the vertex cap, then rounded down
    // so no primitive straddles two reservations. For triangles at the cap, 16384 becomes 16383,
    // and 39999 vertices go out as 16383, 16383 and 7233.
    int32_t chunk = std::min(Graphics::MinRingBufferSize() / int32_t(f->stride), kMaxBatchVertices);
    chunk -= chunk % multiple;
    // When not even one primitive fits the ring, the chunk is 0 and the loop below would never
    // advance.
    if (chunk <= 0) return;
    for (int32_t done = 0; done < vertices;) {
        int32_t count = std::min(vertices - done, chunk);
        void* to = Graphics::AllocVerts(type, texture, b->formatId, count);
        // Stops at the first refused reservation; chunks copied before it stay in the batch.
        if (!to) return;
        std::memcpy(to, b->data + size_t(done) * f->stride, size_t(count) * f->stride);
        done += count;
    }
}

BUILTIN_ROUTINE(F_VertexSubmit) {
    SetNumber(result, -1);
    if (argc != 3) return Error_Report("vertex_submit: Illegal argument count");
    VertexBuffer* b = VertexBuffer_Get(QVGetInt32(args, 0));
    if (!b) return Error_Report("vertex_submit: Illegal vertex buffer specified.");
    // A finished format is required, not a closed build: a buffer begun again still holds its
    // earlier formatId and passes.
    if (b->formatId == -1)
        return Error_Report("vertex_submit: Must finish with vertex_end() before submitting.");
    int32_t type = QVGetInt32(args, 1);
    // Fans, type 6, are accepted only while the vertices are still in memory, since a frozen
    // buffer is drawn directly as types 1 to 5.
    if (type < 1 || type > (b->frozen ? 5 : 6)) return Error_Report("vertex_submit: Primitive type error.");
    Submit(b, type, SubmitTexture(args));
}

// The GPU copy of the buffer's vertices; -1 (the buffer unchanged) when it
// cannot be made.
int32_t Freeze(VertexBuffer* b) {
    VertexFormat* f = VertexFormat_Find(b->formatId);
    // The product is taken in 64 bits and capped, so a large count cannot wrap to a small or
    // negative size. A missing format or no vertices gives 0 bytes, and the freeze is then refused
    // with -1.
    int32_t bytes = f ? int32_t(std::min<int64_t>(int64_t(b->vertexCount) * f->stride, INT32_MAX)) : 0;
    int32_t status = 0;
    PlatGpuBuffer* gpu =
        bytes > 0 ? PlatGpu_CreateBuffer(PlatGpuBufferKind::VertexStatic, bytes, &status) : nullptr;
    if (!gpu) return -1;
    // The copy is limited to the bytes written, so it never reads past usedSize even if the count
    // times the stride is larger.
    PlatGpu_WriteBuffer(gpu, 0, b->data, std::min<int32_t>(bytes, int32_t(b->usedSize)), false);
    b->gpu = gpu;
    b->frozen = true;
    // The memory copy is released only after the GPU copy is filled. The frozen flag keeps the
    // writers, vertex_begin and vertex_end away from the buffer from now on, as nothing allocates
    // data for it again.
    MemoryManager::Free(b->data);
    b->data = nullptr;
    return 0;
}

BUILTIN_ROUTINE(F_VertexFreeze) {
    if (argc != 1) return Error_Report("vertex_freeze: Illegal argument count");
    VertexBuffer* b = VertexBuffer_Get(QVGetInt32(args, 0));
    if (!b || b->frozen) return Error_Report("vertex_freeze: Illegal vertex buffer specified.");
    // An open build has to be ended first, because Freeze sizes the copy by formatId, which
    // vertex_end sets.
    if (b->buildingFormatId != -1) return Error_Report("vertex_freeze: must end the vertex builder first");
    SetNumber(result, Freeze(b));
}

// ---- release mode: the unchecked variants --------------------------------------------------
//
// They append each element where the last one ended and count a vertex
// every elements-per-vertex elements, reporting nothing. What they must not
// do is touch memory that is not the buffer's, so a call they cannot serve
// (a missing or frozen buffer, no open build, a format deleted meanwhile)
// quietly does nothing.

uint8_t* FastElement(RValue* args, uint32_t bytes) {
    // With a 12-byte position and a 4-byte colour, the first call moves usedSize to 12 and the
    // counter to 1; the second moves them to 16 and back to 0 and counts one vertex. Neither type
    // nor order is compared with the format, so the script has to write elements in declaration
    // order.
    VertexBuffer* b = VertexBuffer_Get(QVGetInt32(args, 0));
    if (!b || b->frozen || !b->data || b->buildingFormatId == -1) return nullptr;
    VertexFormat* f = VertexFormat_Find(b->buildingFormatId);
    if (!f) return nullptr;
    // Room is made on every call, as usedSize moves by element here and not by vertex. Taking the
    // larger of the two sizes covers an element bigger than the format's whole stride.
    Grow(b, std::max(f->stride, bytes));
    uint8_t* at = b->data + b->usedSize;
    b->usedSize += bytes;
    if (++b->elementCounter >= b->elementsPerVertex) {
        b->elementCounter = 0;
        b->vertexCount += 1;
    }
    return at;
}

// Count is both the number of arguments read after the buffer index and the size of the element,
// four bytes each.
template <int Count>
void FastFloats(RValue* args) {
    float values[Count];
    for (int i = 0; i < Count; ++i) values[i] = QVGetFloat(args, i + 1);
    if (uint8_t* at = FastElement(args, Count * 4)) std::memcpy(at, values, sizeof values);
}

void FastWord(RValue* args, uint32_t word) {
    if (uint8_t* at = FastElement(args, 4)) std::memcpy(at, &word, 4);
}

BUILTIN_ROUTINE(F_VertexFloat1Fast) { FastFloats<1>(args); }
BUILTIN_ROUTINE(F_VertexFloat2Fast) { FastFloats<2>(args); }
BUILTIN_ROUTINE(F_VertexFloat3Fast) { FastFloats<3>(args); }
BUILTIN_ROUTINE(F_VertexFloat4Fast) { FastFloats<4>(args); }
BUILTIN_ROUTINE(F_VertexColourFast) { FastWord(args, ColourWord(args)); }
BUILTIN_ROUTINE(F_VertexArgbFast) { FastWord(args, QVGetUint32(args, 1)); }
BUILTIN_ROUTINE(F_VertexUbyte4Fast) { FastWord(args, Ubyte4Word(args)); }

BUILTIN_ROUTINE(F_VertexSubmitFast) {
    VertexBuffer* b = VertexBuffer_Get(QVGetInt32(args, 0));
    int32_t type = QVGetInt32(args, 1);
    // Type 6 is let through even for a frozen buffer; Submit handles that case.
    if (!b || b->formatId == -1 || type < 1 || type > 6) return;
    Submit(b, type, SubmitTexture(args));
}

BUILTIN_ROUTINE(F_VertexFreezeFast) {
    VertexBuffer* b = VertexBuffer_Get(QVGetInt32(args, 0));
    if (b && !b->frozen && b->buildingFormatId == -1) Freeze(b);
}

BUILTIN_ROUTINE(F_VertexGetNumber) {
    SetNumber(result, 0);
    if (argc != 1) return Error_Report("vertex_get_number: Illegal argument count");
    VertexBuffer* b = VertexBuffer_Get(QVGetInt32(args, 0));
    if (!b) return Error_Report("vertex_get_number: specified vertex buffer doesn't exists");
    // Counts completed vertices, also during a build. Freezing leaves the number unchanged.
    SetNumber(result, b->vertexCount);
}

BUILTIN_ROUTINE(F_VertexGetBufferSize) {
    SetNumber(result, -1);
    VertexBuffer* b = VertexBuffer_Get(QVGetInt32(args, 0));
    if (!b) return Error_Report("Vertex Buffer index is out of range");
    // This is the allocated size in bytes, not the part in use, and it keeps its last value after
    // a freeze.
    SetNumber(result, b->capacity);
}

// A new vertex buffer over bytes copied from a byte buffer; -1 when refused.
int32_t FromBytes(Buffer_Standard* source, VertexFormat* f, bool ext, int32_t offset, int32_t count) {
    // A zero stride would divide by zero further down, and the 64-bit product keeps a ranged
    // request below 2 GiB, so the 32-bit size that follows cannot wrap.
    if (f->stride == 0 || (ext && count < 0) || (ext && int64_t(count) * f->stride >= 0x80000000LL))
        return -1;
    // The ranged form takes exactly count vertices' worth of bytes; the plain form takes
    // everything the source has in use.
    uint32_t used = ext ? uint32_t(count) * f->stride : uint32_t(std::max(source->usedSize, 0));
    int32_t index = VertexBuffer_Create(ext ? used : std::max(used, 256u));
    VertexBuffer* b = VertexBuffer_Get(index);
    if (!ext) {
        if (used && source->data)
            std::memcpy(b->data, source->data, std::min<uint32_t>(used, uint32_t(source->size)));
    } else if (source->size > 0 && source->data) {
        // Wrapping sources copy around their end; others stop there, the rest stays zero.
        if (source->Wraps()) {
            // The remainder of a negative number is negative in C++, hence the second step: offset
            // -3 in a source of 10 bytes gives -3, then 7, and copying starts 3 bytes before the
            // end.
            int32_t at = ((offset % source->size) + source->size) % source->size;
            for (uint32_t i = 0; i < used; ++i) b->data[i] = source->data[(at + int64_t(i)) % source->size];
        } else {
            // An offset outside the source is pulled to its nearest byte, so offset 100 in 50
            // bytes starts at 49 and copies one byte at most.
            int32_t at = std::clamp(offset, 0, source->size - 1);
            std::memcpy(b->data, source->data + at, std::min<uint32_t>(used, uint32_t(source->size - at)));
        }
    }
    b->usedSize = used;
    // Trailing bytes too few for a vertex are not counted: 100 bytes at a stride of 24 give 4
    // vertices.
    b->vertexCount = int32_t(used / f->stride);
    // Setting the finished format directly makes the buffer ready for vertex_submit and
    // vertex_freeze without a vertex_begin and vertex_end.
    b->formatId = f->id;
    b->elementsPerVertex = uint32_t(f->elementCount);
    return index;
}

// Both create-from-buffer builtins; the ranged one also takes an offset and a
// vertex count.
template <bool Ranged>
void CreateFromBuffer(RValue& result, int argc, RValue* args, const char* name) {
    SetNumber(result, -1);
    if (argc != (Ranged ? 4 : 2)) return Error_Report("%s: Illegal argument count", name);
    Buffer_Standard* source = Buffer_Get(QVGetInt32(args, 0));
    if (!source) return Error_Report("%s: specified buffer doesn't exists", name);
    VertexFormat* f = VertexFormat_Find(QVGetInt32(args, 1));
    if (!f) return Error_Report("%s: specified vertex format doesn't exist", name);
    // The builtin has checked the source and the format by now, so a negative index means
    // FromBytes refused the stride or the range.
    int32_t index = Ranged ? FromBytes(source, f, true, QVGetInt32(args, 2), QVGetInt32(args, 3))
                           : FromBytes(source, f, false, 0, 0);
    if (index < 0) return Error_Report("%s: could not create vertex buffer", name);
    SetNumber(result, index);
}

BUILTIN_ROUTINE(F_VertexCreateBufferFromBuffer) {
    CreateFromBuffer<false>(result, argc, args, "vertex_create_buffer_from_buffer");
}

BUILTIN_ROUTINE(F_VertexCreateBufferFromBufferExt) {
    CreateFromBuffer<true>(result, argc, args, "vertex_create_buffer_from_buffer_ext");
}

// Describes a vertex buffer to the byte-buffer module. The data pointer is borrowed and goes stale
// when the buffer grows, is frozen or is deleted. A frozen buffer reports null data and 0
// vertices, and a missing format reports a vertex size of -1.
bool LookupForBuffers(int index, BufferVertexSource* out) {
    VertexBuffer* b = VertexBuffer_Get(index);
    if (!b) return false;
    VertexFormat* f = VertexFormat_Find(b->formatId);
    out->data = b->data;
    out->vertexCount = WrittenVertices(b, f);
    out->frozen = b->frozen;
    out->vertexSize = f ? int(f->stride) : -1;
    return true;
}

}  // namespace

int32_t VertexBuffer_Create(uint32_t size) {
    auto* b = new VertexBuffer;
    b->data = static_cast<uint8_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__, true));
    b->capacity = size;
    // The lowest free slot is reused before the table grows.
    for (size_t i = 0; i < g_buffers.size(); ++i)
        if (!g_buffers[i]) {
            g_buffers[i] = b;
            return int32_t(i);
        }
    // The table is full, so its old size is the index of the first new slot. It starts at 32
    // entries and doubles, the added ones being null and thus free.
    size_t slot = g_buffers.size();
    g_buffers.resize(slot ? slot * 2 : 32, nullptr);
    g_buffers[slot] = b;
    return int32_t(slot);
}

VertexBuffer* VertexBuffer_Get(int32_t index) {
    return index >= 0 && size_t(index) < g_buffers.size() ? g_buffers[size_t(index)] : nullptr;
}

bool VertexBuffer_Delete(int32_t index) {
    VertexBuffer* b = VertexBuffer_Get(index);
    if (!b) return false;
    // Data is null once frozen, when the GPU copy holds the vertices instead.
    if (b->data) MemoryManager::Free(b->data);
    PlatGpu_DestroyBuffer(b->gpu);
    delete b;
    g_buffers[size_t(index)] = nullptr;
    return true;
}

void VertexBuffer_ReleaseAllGPU() {
    for (VertexBuffer* b : g_buffers)
        if (b && b->gpu) {
            PlatGpu_DestroyBuffer(b->gpu);
            // Cleared so that a later VertexBuffer_Delete does not destroy the same GPU buffer
            // twice.
            b->gpu = nullptr;
        }
}

void VertexBuffer_DeleteAll() {
    for (size_t i = 0; i < g_buffers.size(); ++i) VertexBuffer_Delete(int32_t(i));
    // Dropping the emptied slots makes the next created buffer start again at index 0.
    g_buffers.clear();
}

void InitVertexBufferFunctions() {
    Code_Function_Add("vertex_create_buffer", F_VertexCreateBuffer, 0, 1);
    Code_Function_Add("vertex_create_buffer_ext", F_VertexCreateBufferExt, 1, 1);
    Code_Function_Add("vertex_delete_buffer", F_VertexDeleteBuffer, 1, 1);
    Code_Function_Add("vertex_begin", F_VertexBegin, 2, 1);
    Code_Function_Add("vertex_end", F_VertexEnd, 1, 1);
    Code_Function_Add("vertex_position", F_VertexPosition, 3, 1);
    Code_Function_Add("vertex_position_3d", F_VertexPosition3d, 4, 1);
    Code_Function_Add("vertex_colour", F_VertexColour, 3, 1);
    Code_Function_Add("vertex_color", F_VertexColour, 3, 1);
    Code_Function_Add("vertex_argb", F_VertexArgb, 2, 1);
    Code_Function_Add("vertex_texcoord", F_VertexTexcoord, 3, 1);
    Code_Function_Add("vertex_normal", F_VertexNormal, 4, 1);
    Code_Function_Add("vertex_float1", F_VertexFloat1, 2, 1);
    Code_Function_Add("vertex_float2", F_VertexFloat2, 3, 1);
    Code_Function_Add("vertex_float3", F_VertexFloat3, 4, 1);
    Code_Function_Add("vertex_float4", F_VertexFloat4, 5, 1);
    Code_Function_Add("vertex_ubyte4", F_VertexUbyte4, 5, 1);
    Code_Function_Add("vertex_submit", F_VertexSubmit, 3, 1);
    Code_Function_Add("vertex_freeze", F_VertexFreeze, 1, 1);
    Code_Function_Add("vertex_get_number", F_VertexGetNumber, 1, 1);
    Code_Function_Add("vertex_get_buffer_size", F_VertexGetBufferSize, 1, 1);
    Code_Function_Add("vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2, 1);
    Code_Function_Add("vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4, 1);
    // Release mode puts these in place of the checked writers (positions and
    // texture coordinates share the float2 writer, position_3d the float3 one).
    const struct {
        const char* name;
        TRoutine checked, fast;
    } kVariants[] = {
        {"vertex_position", F_VertexPosition, F_VertexFloat2Fast},
        {"vertex_position_3d", F_VertexPosition3d, F_VertexFloat3Fast},
        {"vertex_colour", F_VertexColour, F_VertexColourFast},
        {"vertex_color", F_VertexColour, F_VertexColourFast},
        {"vertex_argb", F_VertexArgb, F_VertexArgbFast},
        {"vertex_texcoord", F_VertexTexcoord, F_VertexFloat2Fast},
        {"vertex_normal", F_VertexNormal, F_VertexFloat3Fast},
        {"vertex_float1", F_VertexFloat1, F_VertexFloat1Fast},
        {"vertex_float2", F_VertexFloat2, F_VertexFloat2Fast},
        {"vertex_float3", F_VertexFloat3, F_VertexFloat3Fast},
        {"vertex_float4", F_VertexFloat4, F_VertexFloat4Fast},
        {"vertex_ubyte4", F_VertexUbyte4, F_VertexUbyte4Fast},
        {"vertex_submit", F_VertexSubmit, F_VertexSubmitFast},
        {"vertex_freeze", F_VertexFreeze, F_VertexFreezeFast},
    };
    // Builtins outside this table, such as vertex_begin, vertex_end and the create and delete
    // calls, have no unchecked variant here and validate in both modes.
    for (const auto& v : kVariants) Builtin_AddCheckedVariants(v.name, v.checked, v.fast);
}

// Release mode is the inverse of checked mode: turning it on selects the fast routine of each pair
// registered above.
void VertexBuffer_SetReleaseMode(bool on) {
    Builtin_SetCheckedMode(!on);
}

// Hands over the lookup as a callback, which lets byte buffers copy from vertex buffers without
// access to the table here.
void VertexBuffer_Install() {
    Buffer_SetVertexLookup(LookupForBuffers);
}
