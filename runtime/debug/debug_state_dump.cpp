// The state report's bodies: the running function with its frames, the
// globals, the console capture, the data-structure counts, the instance
// list, the render state, the textures and surfaces and the pending error.
//
// The call headers a nested interpreted call leaves in its frame's stack
// page are read only where they lie wholly inside that page and carry the
// frame mark; a walk stops at the first one that does not.
#include <cstdint>
#include <cstring>

#include "runtime/core/instance.h"
#include "runtime/debug/debug_dumps.h"
#include "runtime/debug/debug_link.h"
#include "runtime/debug/debug_wire.h"
#include "runtime/draw/draw_state.h"
#include "runtime/draw/surfaces.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/texture.h"
#include "runtime/io/buffer.h"
#include "runtime/script/debug_log.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/script/vm_interp.h"

namespace {

// Writes the bodies of the state report into a WireWriter, in a fixed order that the flags never
// change: a part not asked for still leaves a marker or zero counts. Debug_WritePausedState starts
// from g_VMCurrentFrame and goes on to the callers, while Debug_WriteRunningState leaves the
// frames out. The call stack joins two chains, the headers saved inside one frame's page and the
// older frames linked behind it. Lists of unknown length reserve their count and patch it
// afterwards. This limit bounds the header walk for each frame.
constexpr size_t kMaxHeaders = 100;

// The address of the code's first byte names the function, and 0 stands for no code. Breakpoint
// requests use addresses inside these same bytes.
uint64_t CodeIdentity(const VMBuffer* buffer) {
    return buffer && buffer->m_code ? uint64_t(reinterpret_cast<uintptr_t>(buffer->m_code)) : 0;
}

// A header copied out of the page, or false when none lies there.
bool ReadHeader(const VMFrame* frame, const uint8_t* at, VMFrameHeader* header) {
    // The whole header must fit between the page's start and its end, not just its first byte.
    if (!frame->page || !at || at < frame->page || at + sizeof(VMFrameHeader) > frame->PageEnd()) return false;
    // Copied because the place in the page need not be aligned for the struct. The copy is filled
    // even when the mark is wrong, so callers use it only on true.
    std::memcpy(header, at, sizeof *header);
    return header->magic == VM_FRAME_MAGIC;
}

// Values kept in the page, each copied out before it is written.
void WritePageValues(WireWriter& out, const VMFrame* frame, const uint8_t* at, int32_t count) {
    // All or nothing: if four values are claimed and only three fit, the count written is 0. The
    // end test comes before the subtraction, which thus cannot go negative, and the size is
    // compared in 64 bits so that a huge count cannot wrap.
    const bool inside = frame->page && count > 0 && at >= frame->page && at <= frame->PageEnd() &&
                        uint64_t(frame->PageEnd() - at) >= uint64_t(count) * sizeof(RValue);
    out.U32(inside ? uint32_t(count) : 0);
    if (!inside) return;
    for (int32_t i = 0; i < count; ++i) {
        // Raw bytes and not an RValue, so no destructor runs on the copy and the value in the page
        // keeps what it refers to.
        alignas(RValue) unsigned char cell[sizeof(RValue)];
        std::memcpy(cell, at + size_t(i) * sizeof(RValue), sizeof cell);
        Debug_WriteValue(out, *reinterpret_cast<const RValue*>(cell));
    }
}

void WriteArguments(WireWriter& out, const VMFrame* frame) {
    WritePageValues(out, frame, reinterpret_cast<const uint8_t*>(frame->args), frame->argCount);
}

// The frame's own function: identity, offset, self, other, arguments, locals.
void WriteFrameEntry(WireWriter& out, const VMFrame* frame) {
    // WriteHeaders writes its entries in this same order, so both kinds can stand in one counted
    // list; a change here must be made there too.
    out.U64(CodeIdentity(frame->buffer));
    out.U32(uint32_t(frame->currentInstruction));
    Debug_WriteDesignation(out, frame->self);
    Debug_WriteDesignation(out, frame->other);
    WriteArguments(out, frame);
    Debug_WriteLocals(out, frame->locals, true);
}

// The callers the frame's call headers saved, newest first.
uint32_t WriteHeaders(WireWriter& out, const VMFrame* frame) {
    uint32_t written = 0;
    const uint8_t* at = frame->stackStart;
    // A negative depth becomes 0 before the conversion to size_t, which would turn it into a huge
    // number; a depth of 250 is cut to 100.
    const size_t limit = frame->callDepth < int32_t(kMaxHeaders) ? size_t(frame->callDepth < 0 ? 0 : frame->callDepth)
                                                                  : kMaxHeaders;
    for (size_t i = 0; i < limit; ++i) {
        VMFrameHeader header;
        if (!ReadHeader(frame, at, &header) || !header.code || !header.buffer) break;
        out.U64(CodeIdentity(header.buffer));
        out.U32(uint32_t(header.pc));
        Debug_WriteDesignation(out, header.self);
        Debug_WriteDesignation(out, header.other);
        WritePageValues(out, frame, frame->AtFromEnd(header.argsPosition), header.argCount);
        Debug_WriteLocals(out, header.locals, true);
        ++written;
        // The saved position is counted from the page's end and leads to the next older header.
        // One outside 0 to pageSize ends the walk, but the entry just written still counts.
        if (header.stackStart < 0 || header.stackStart > frame->pageSize) break;
        at = frame->AtFromEnd(header.stackStart);
    }
    return written;
}

void WriteRenderState(WireWriter& out) {
    Buffer_Standard states(64, BUFFER_TYPE_GROW, 1);
    const int32_t count = g_States.WriteToBuffer(&states);
    // Three more words follow the states: colour, alpha as a byte, and zero. Ten states announce
    // 13 words, which is 52 bytes.
    out.U32(uint32_t(count + 3));
    out.Bytes(states.data, size_t(count) * 4);
    out.U32(GR_Draw_Get_Colour());
    out.U32(uint32_t(Alpha_ToByte(GR_Draw_Get_Alpha())));
    out.U32(0);
}

}  // namespace

void Debug_WriteCallStack(WireWriter& out, const VMFrame* innermost, bool asked) {
    if (!asked || !innermost) {
        // Marks a call stack that was not written, as distinct from a count of 0, which means a
        // frame without callers.
        out.U32(0xFFFFFFFFu);
        return;
    }
    // Only the arguments of the innermost frame are written here, because Debug_WritePausedState
    // has already written the rest of it; the count covers its callers alone.
    WriteArguments(out, innermost);
    const size_t countAt = out.Size();
    out.U32(0);
    uint32_t frames = WriteHeaders(out, innermost);
    for (const VMFrame* frame = innermost->older; frame; frame = frame->older) {
        WriteFrameEntry(out, frame);
        // An older frame counts as one entry plus its headers. Two headers in the innermost frame
        // and one older frame with one header give 2 + 1 + 1 = 4.
        frames += 1 + WriteHeaders(out, frame);
    }
    out.PatchU32(countAt, frames);
}

void Debug_WriteConsoleText(WireWriter& out) {
    out.String(DebugConsole_TakeCapture().c_str());
}

void Debug_WritePendingError(WireWriter& out) {
    // Taking the text also clears it, so the next report has an empty string: a length of 1 and a
    // zero byte.
    out.String(Debug_TakePendingError().c_str());
}

void Debug_WriteTexturesAndSurfaces(WireWriter& out, bool asked) {
    if (!asked) {
        out.U32(0);
        out.U32(0);
        return;
    }
    // Both counts stand before both lists, so they are reserved together and patched at this
    // offset and 4 bytes further on.
    const size_t countsAt = out.Size();
    out.U32(0);
    out.U32(0);
    uint32_t textures = 0;
    for (int32_t i = 0; i < GR_Texture_Count(); ++i) {
        const GRTexture* texture = GR_Texture_Find(i);
        if (!texture || !texture->inUse) continue;
        out.S32(i);
        ++textures;
    }
    // The visitor is a lambda without captures, so the writer and the running count reach it
    // through the context pointer.
    struct Listing {
        WireWriter& out;
        uint32_t count;
    } listing{out, 0};
    GR_Surface_Visit(
        [](const Surface& surface, void* context) {
            auto* l = static_cast<Listing*>(context);
            l->out.S32(surface.id);
            l->out.S32(surface.texture);
            ++l->count;
        },
        &listing);
    out.PatchU32(countsAt, textures);
    out.PatchU32(countsAt + 4, listing.count);
}

// The flags choose the parts: 0x01 instances, 0x02 render state, 0x04 textures and surfaces, 0x08
// globals, 0x10 locals, 0x20 the self instance, 0x40 the call stack. So 0x48 asks for the globals
// and the call stack.
void Debug_WritePausedState(WireWriter& out, uint32_t flags) {
    const VMFrame* frame = g_VMCurrentFrame;
    if (!frame) {
        // Without a frame this one value replaces the whole frame section, and the globals follow
        // directly.
        out.U64(0xFFFFFFFFFFFFFFFFull);
    } else {
        out.U64(CodeIdentity(frame->buffer));
        out.U32(uint32_t(frame->currentInstruction));
        Debug_WriteDesignation(out, frame->self);
        Debug_WriteDesignation(out, frame->other);
        Debug_WriteLocals(out, frame->locals, (flags & 0x10) != 0);
        CInstance* self = frame->self;
        // Self can be something other than an instance, so its kind is checked before it is
        // written as one; the word 1 or 0 says whether it follows.
        if ((flags & 0x20) && self && self->m_kind == OBJECT_KIND_INSTANCE) {
            out.U32(1);
            Debug_WriteInstance(out, self);
        } else {
            out.U32(0);
        }
        Debug_WriteCallStack(out, frame, (flags & 0x40) != 0);
    }
    Debug_WriteGlobals(out, (flags & 0x08) != 0);
    Debug_WriteConsoleText(out);
    Debug_WriteDsCounts(out);
    Debug_WriteInstanceList(out, (flags & 0x01) != 0);
    if (flags & 0x02)
        WriteRenderState(out);
    else
        out.U32(0);
    Debug_WriteTexturesAndSurfaces(out, (flags & 0x04) != 0);
    Debug_WritePendingError(out);
}

void Debug_WriteRunningState(WireWriter& out, uint32_t flags) {
    Debug_WriteGlobals(out, (flags & 0x08) != 0);
    Debug_WriteDsCounts(out);
    Debug_WriteInstanceList(out, (flags & 0x01) != 0);
}
