// The inspection requests that read the running program without changing
// its course (and the one element write): each reads its body with the
// request's reader, which fails rather than read past the request, and
// answers what it cannot find as missing.
#include "runtime/debug/debug_inspect.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/profiler.h"
#include "runtime/core/value.h"
#include "runtime/data/game_image.h"
#include "runtime/debug/debug_dumps.h"
#include "runtime/debug/debug_wire.h"
#include "runtime/draw/surfaces.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/debug_log.h"

namespace {

// Answers the link's inspection requests by reading fields from a WireReader and appending the
// reply to a WireWriter. The list requests share AnswerEach, which runs one lambda per entry and
// patches the count of those answered. The frame report has effects beyond its reply: it drains
// the frame-rate samples that DebugFrameRate_Sample gathers between reports, clears the debug log,
// and sets the profiler and frame pacing. Buffer contents go out in pages of the size below.
constexpr int32_t kBufferPage = 1024;

// Reads with no instance, so it suits built-ins that need none. An unknown name, a getter that
// reports failure and a value that is not a number all give 0.
double BuiltinNumber(const char* name) {
    const int index = Variable_BuiltIn_Find(name);
    RValue value;
    if (index < 0 || !Variable_BuiltIn_Get(nullptr, index, ARRAY_INDEX_NONE, &value)) return 0.0;
    switch (value.kind & 0x00FFFFFFu) {
    case VALUE_NUMBER:
    case VALUE_BOOL: return value.val;
    case VALUE_INT32: return value.v32;
    case VALUE_INT64: return double(value.v64);
    default: return 0.0;
    }
}

// The heap in use, less the pools' and the link's own bytes; then the pools' bytes.
void WriteMemoryFigure(WireWriter& out, const DebugInspectContext& link) {
    int64_t used = 0, idle = 0, peak = 0;
    MemoryManager_HeapStats(&used, &idle, &peak);
    const int64_t pools = MemoryManager::GetPoolBytesInUse() + ValuePool_BytesInUse();
    const int64_t own = int64_t(link.receiveBufferSize) + int64_t(link.replyBufferSize) +
                        int64_t(DebugConsole_CaptureCapacity());
    const int64_t heap = used - pools - own;
    // The difference can fall below zero, and the unsigned cast would turn -1 into 0xFFFFFFFF, so
    // it stops at 0.
    out.U32(uint32_t(uint64_t(heap > 0 ? heap : 0)));
    out.U64(uint64_t(pools));
}

// A short request or a negative count becomes an empty list.
int32_t CountOf(WireReader& in) {
    const int32_t n = in.S32();
    return in.Ok() && n > 0 ? n : 0;
}

// A request's counted list answered entry by entry: the reply's count is the
// number of entries whose fields were all there (each returns false on a
// short request, which ends the list).
template <class Entry>
void AnswerEach(WireReader& in, WireWriter& out, Entry entry) {
    const int32_t n = CountOf(in);
    const size_t countAt = out.Size();
    out.U32(0);
    uint32_t written = 0;
    // An entry must return false before it writes anything, or its bytes would stay in the reply
    // uncounted. A request that claims 5 entries but holds 2 whole ones is answered with a count
    // of 2, and the loop stops at the third.
    for (int32_t i = 0; i < n && entry(); ++i) ++written;
    out.PatchU32(countAt, written);
}

}  // namespace

void DebugFrameRate_Sample(DebugFrameRateSamples& samples) {
    if (!g_NewGameModel) {
        samples.sum += BuiltinNumber("fps_real");
        ++samples.count;
        return;
    }
    // Once 128 samples are held, later ones are dropped until a frame report clears the list.
    // Clearing keeps the capacity, so the reserve below is needed just once.
    if (samples.values.size() >= 128) return;
    if (samples.values.capacity() == 0) samples.values.reserve(128);
    samples.values.push_back(float(BuiltinNumber("fps_real")));
}

// The reply's layout depends on the game model: the new one sends the samples, fps and log
// entries, the old one a single mean.
void Debug_WriteFrameInfo(WireReader& in, WireWriter& out, DebugInspectContext& link) {
    const uint32_t requestNumber = in.U32();
    const int32_t flags = in.S32();
    out.U32(link.paused ? 1 : 0);
    out.U32(requestNumber);
    if (g_NewGameModel) {
        out.U32(uint32_t(link.samples.values.size()));
        for (float sample : link.samples.values) out.F32(sample);
        link.samples.values.clear();
        out.S32(int32_t(BuiltinNumber("fps")));
    } else {
        const double mean = link.samples.count > 0 ? link.samples.sum / link.samples.count : 0.0;
        // Converting a double that does not fit an int32_t is undefined, hence the checks first.
        // Samples of 58, 61 and 60 sum to 179, a mean of 59.67, sent as 59.
        out.S32(std::isfinite(mean) && std::fabs(mean) < 2e9 ? int32_t(mean) : 0);
        link.samples.sum = 0;
        link.samples.count = 0;
    }
    WriteMemoryFigure(out, link);
    if (g_NewGameModel) {
        const std::vector<DebugLogEntry>& entries = DebugLog_Entries();
        out.U16(uint16_t(entries.size()));
        for (const DebugLogEntry& entry : entries) {
            out.U16(uint16_t(entry.kind));
            out.String(entry.text.c_str());
        }
        // Cleared once written, so an entry goes out in one report; the reference above must not
        // be read for the old entries after this.
        DebugLog_Clear();
    }
    Debug_WriteConsoleText(out);
    // A short request still gets the report so far, but its flags are not trusted to change the
    // profiler or the pacing.
    if (!in.Ok()) return;
    g_Profiler.SetEnabled((flags & 1) != 0);
    // Bit 1 turns pacing off, the reverse sense of bit 0, which turns the profiler on: flags of 0
    // leave the profiler off and pacing on.
    link.framePacing = (flags & 2) == 0;
    g_Profiler.WriteDebugData(out.Buffer());
}

void Debug_WriteStateReport(WireReader& in, WireWriter& out, const DebugInspectContext& link) {
    const uint32_t flags = uint32_t(in.S32());
    out.U32(link.paused ? 1 : 0);
    // The memory figure is part of the paused form only, so the reader must look at the first word
    // before it reads on.
    if (link.paused) {
        WriteMemoryFigure(out, link);
        Debug_WritePausedState(out, flags);
    } else {
        Debug_WriteRunningState(out, flags);
    }
}

void Debug_WriteInstances(WireReader& in, WireWriter& out) {
    AnswerEach(in, out, [&] {
        const int32_t id = in.S32();
        if (!in.Ok()) return false;
        out.U32(uint32_t(id));
        // Negative ids are not looked up. An instance that is not found is answered with its id
        // and a 0, with no record after it.
        CInstance* instance = id >= 0 && g_InstanceHash ? static_cast<CInstance*>(g_InstanceHash->Find(id)) : nullptr;
        out.U32(instance ? 1 : 0);
        if (instance) Debug_WriteInstance(out, instance);
        return true;
    });
}

void Debug_WriteDataStructures(WireReader& in, WireWriter& out) {
    AnswerEach(in, out, [&] {
        const uint32_t kind = in.U32();
        const int32_t index = in.S32();
        const int32_t start = in.S32();
        if (!in.Ok()) return false;
        out.U32(kind);
        out.U32(uint32_t(index));
        // The echoed start is held at 0 or above, while Debug_WriteDsPage receives the start as
        // asked.
        out.U32(uint32_t(start < 0 ? 0 : start));
        Debug_WriteDsPage(out, kind, index, start);
        return true;
    });
}

void Debug_SetDataStructureElement(WireReader& in, WireWriter& out) {
    const uint32_t kind = in.U32();
    const int32_t index = in.S32();
    const int32_t position = in.S32();
    const int32_t row = in.S32();
    const uint32_t type = in.U32();
    RValue value;
    // Type 1 carries a counted block of text; any other type is read as an eight-byte double.
    if (type == 1) {
        std::vector<uint8_t> text = in.Block();
        text.push_back(0);  // a block the tool did not end is ended here
        RValue_SetString(&value, reinterpret_cast<const char*>(text.data()));
    } else {
        value = RValue(in.F64());
    }
    // Ok is tested first, so a short request answers 0 without reaching the element write.
    out.U32(in.Ok() && Debug_SetDsElement(kind, index, position, row, value) ? 1 : 0);
}

void Debug_WriteBufferPages(WireReader& in, WireWriter& out) {
    AnswerEach(in, out, [&] {
        const int32_t index = in.S32();
        const uint32_t page = in.U32();
        if (!in.Ok()) return false;
        out.U32(uint32_t(index));
        const Buffer_Standard* buffer = Buffer_Get(index);
        // An empty buffer may have null data and is still answered, with a count of 0. For a
        // refused one, 0xFFFFFFFF stands where the size would be and ends the entry.
        if (!buffer || buffer->size < 0 || (buffer->size > 0 && !buffer->data)) {
            out.U32(0xFFFFFFFFu);
            return true;
        }
        const int64_t size = buffer->size;
        // Widened to 64 bits before the multiplication, since a large page number times 1024 would
        // overflow 32 bits.
        int64_t offset = int64_t(page) * kBufferPage;
        // A page past the end falls back to the last one. For 2500 bytes, page 9 asks for offset
        // 9216 and gets (2499 / 1024) * 1024 = 2048, with 452 bytes to send. The size - 1 keeps a
        // 2048-byte buffer on offset 1024 rather than on an empty page.
        if (offset >= size) offset = size > 0 ? ((size - 1) / kBufferPage) * kBufferPage : 0;
        int64_t count = size - offset;
        if (count > kBufferPage) count = kBufferPage;
        if (count < 0) count = 0;
        out.U32(uint32_t(size));
        out.U32(uint32_t(buffer->type));
        out.U32(uint32_t(buffer->alignment));
        out.U32(uint32_t(buffer->position));
        out.U32(uint32_t(offset));
        out.U32(uint32_t(count));
        if (count > 0) out.Bytes(buffer->data + offset, size_t(count));
        return true;
    });
}

void Debug_WriteTexturePixels(WireReader& in, WireWriter& out) {
    AnswerEach(in, out, [&] {
        const int32_t id = in.S32();
        const uint32_t textureFlag = in.U32();
        if (!in.Ok()) return false;
        int32_t texture = id, surface = -1;
        // With a flag of 0 the id names a surface, whose texture is looked up; otherwise it is the
        // texture itself and the surface goes out as -1.
        if (textureFlag == 0) {
            const Surface* s = GR_Surface_Get(id);
            texture = s ? s->texture : -1;
            surface = s ? id : -1;
            if (!s) texture = -1;
        }
        uint8_t* pixels = nullptr;
        NativeTexture* native = nullptr;
        if (texture >= 0 && Display_HasDevice()) {
            // Comes before the read so that drawing still held in the batch can reach the texture
            // first.
            Graphics::Flush();
            native = GR_Texture_Get_Native(texture);
            // The byte count below assumes four bytes a pixel, so a texture in another format is
            // answered as missing.
            if (native && native->format == SURFACE_RGBA8UNORM && native->width > 0 && native->height > 0)
                pixels = Graphics::ReadTexturePixels(native, 0, 0, native->width, native->height);
        }
        if (!pixels) {
            out.S32(-1);
            return true;
        }
        // A 64 by 32 texture gives 8192 bytes.
        const uint32_t bytes = uint32_t(native->width) * uint32_t(native->height) * 4;
        out.S32(texture);
        out.S32(surface);
        out.U32(uint32_t(native->width));
        out.U32(uint32_t(native->height));
        out.U32(bytes);
        out.Bytes(pixels, bytes);
        // The pixels belong to this function once read, so a new return between the null check and
        // here would have to free them too.
        MemoryManager::Free(pixels);
        return true;
    });
}
