// The debug-information reply: sections tagged by four letters, each count
// written before what it counts.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "runtime/assets/timeline_table.h"
#include "runtime/debug/debug_dumps.h"
#include "runtime/debug/debug_link.h"
#include "runtime/debug/debug_wire.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/code.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/console.h"
#include "runtime/script/script.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/world/game_object.h"
#include "runtime/world/room.h"
#include "runtime/world/room_data.h"

namespace {

// Builds the whole debug-information reply in one pass: a header, then version, code, object,
// script, name, room-code and timeline sections, appended in that order. Debug_SendDebugInfo
// drives it and hands the object, room and timeline writers a shared Writing, which pairs the
// output with the set of code objects whose addresses have gone out. Where a count is known only
// after a walk, a zero is written first and patched afterwards. The pass also sets
// g_DebugFirstUnnamedVariable, against which instance dumps later compare variable slots.
constexpr uint32_t kVersion = 0x5645525Fu, kCode = 0x434F4445u, kObjects = 0x4F424A5Fu, kScripts = 0x53435254u,
                   kNames = 0x46554E43u, kRoomCodes = 0x43434F44u, kTimelines = 0x544D4C4Eu;

// Holds references to the writer and the caller's set, so it must not outlive the call that made
// it. Sending addresses through Address is what keeps the set in step with the reply.
struct Writing {
    WireWriter& out;
    std::unordered_set<const CCode*>& reported;

    // The address of the code's bytes (0 for none); a given address is reported.
    uint64_t Address(const CCode* code) {
        // Code without bytes returns before the insert, so an address of 0 adds nothing to the
        // set.
        if (!code || !code->m_pVM || !code->m_pVM->m_code) return 0;
        reported.insert(code);
        return uint64_t(reinterpret_cast<uintptr_t>(code->m_pVM->m_code));
    }
    // u32 code index and u64 code address.
    void CodeWords(const CCode* code) {
        // Null code still sends both words, 0xFFFFFFFF and 0, so the record keeps its length.
        out.U32(code ? uint32_t(code->m_index) : 0xFFFFFFFFu);
        out.U64(Address(code));
    }
};

// The code object of a code index, null when none has it.
const CCode* CodeOfIndex(int32_t index) {
    // A negative index stands for no code and skips the walk; any other costs a linear search of
    // the code list.
    if (index < 0) return nullptr;
    for (const CCode* code = g_pFirstCode; code; code = code->m_pNext)
        if (code->m_index == index) return code;
    return nullptr;
}

// Each room: its name, its creation code (or 0xFFFFFFFF), then its
// instances' creation codes, named from the debug-information file in the
// order they are written across all rooms.
void WriteRoomCodes(Writing& w) {
    const int rooms = g_DebugLinkServices.roomCount();
    w.out.U32(uint32_t(rooms < 0 ? 0 : rooms));
    // Runs on across rooms: if the first room writes two entries, the next room's first entry
    // takes name 2.
    uint32_t named = 0;
    for (int i = 0; i < rooms; ++i) {
        const CRoom* room = g_DebugLinkServices.room(i);
        w.out.String(g_DebugLinkServices.roomName(i));
        const CCode* creation = room ? CodeOfIndex(room->m_creationCode) : nullptr;
        // The index decides the layout, not the lookup. An index that no code has still goes out,
        // followed by address 0, while 0xFFFFFFFF has no address after it.
        if (room && room->m_creationCode >= 0) {
            w.out.U32(uint32_t(room->m_creationCode));
            w.out.U64(w.Address(creation));
        } else {
            w.out.U32(0xFFFFFFFFu);
        }
        const size_t countAt = w.out.Size();
        w.out.U32(0);
        uint32_t count = 0;
        if (room) {
            for (const RoomInstanceEntry& entry : room->Data().instances) {
                // The skip comes before any write and before the name counter moves, so a skipped
                // entry uses up no name.
                if (entry.id < 0 || entry.creationCode < 0) continue;
                w.out.U32(uint32_t(entry.creationCode));
                w.out.U64(w.Address(CodeOfIndex(entry.creationCode)));
                const char* name = g_DebugLinkServices.instanceCodeName(named++);
                w.out.String(name && *name ? name : nullptr);
                w.out.U32(uint32_t(entry.id));
                ++count;
            }
        }
        w.out.PatchU32(countAt, count);
    }
}

// A moment's action: an event's code, or a script kept as its function id
// (odd, (id << 1) | 1); none for 0.
const CCode* MomentCode(uintptr_t entry) {
    if (entry == 0) return nullptr;
    // Event pointers are even by alignment, so the low bit tells the two kinds apart. Script 2 is
    // kept as (100002 << 1) | 1 = 200005; the shift gives 100002 and the subtraction gives index
    // 2.
    if (entry & 1) {
        // Signed, so an id below 100000 turns negative and fails the range test instead of
        // wrapping.
        const int64_t script = int64_t(entry >> 1) - 100000;
        const CScript* found = script >= 0 && script < Script_Count() ? Script_GetByIndex(int(script)) : nullptr;
        return found ? found->GetCode() : nullptr;
    }
    return reinterpret_cast<const CEvent*>(entry)->m_pCode;
}

// A null timeline still gets a record, with a null name and zero moments, so the records match the
// count sent ahead of them.
void WriteTimelines(Writing& w) {
    const int32_t count = TimeLine_Count();
    w.out.U32(uint32_t(count < 0 ? 0 : count));
    for (int32_t i = 0; i < count; ++i) {
        CTimeLine* timeline = TimeLine_Get(i);
        w.out.String(timeline ? TimeLine_GetName(i) : nullptr);
        const int32_t moments = timeline ? timeline->GetMomentCount() : 0;
        w.out.U32(uint32_t(moments));
        for (int32_t m = 0; m < moments; ++m) {
            w.out.U32(uint32_t(timeline->GetMomentTime(m)));
            w.CodeWords(MomentCode(timeline->GetMomentEvent(m)));
        }
    }
}

// The context must point to a Writing, not to the ObjectWalk that Object_ForEach carries; the
// lambda in Debug_SendDebugInfo unwraps it.
void WriteObject(CObject* object, void* context) {
    Writing& w = *static_cast<Writing*>(context);
    w.out.U32(uint32_t(object->m_index));
    w.out.U32(object->m_flags);
    w.out.U32(uint32_t(object->m_spriteIndex));
    w.out.U32(uint32_t(object->m_maskIndex));
    w.out.U32(uint32_t(object->m_depth));
    w.out.U32(uint32_t(object->m_parentIndex));
    w.out.String(object->m_pName);
    // Writes 15 groups, an empty one as a bare 0. Each pass walks the event map again and collects
    // its matches first, because their count precedes them.
    for (int32_t type = 0; type < 15; ++type) {
        std::vector<std::pair<int32_t, CEvent*>> events;
        if (object->m_pEvents)
            object->m_pEvents->ForEach([&](auto& entry) {
                if (Event_KeyType(entry.key) == type && entry.value) events.push_back({Event_KeyNumber(entry.key), entry.value});
            });
        w.out.U32(uint32_t(events.size()));
        for (const auto& [number, event] : events) {
            const CCode* code = event->m_pCode;
            w.out.U32(uint32_t(number));
            w.out.U32(code ? uint32_t(code->m_index) : 0xFFFFFFFFu);
            w.out.U64(w.Address(code));
            w.out.String(code ? code->m_name : nullptr);
        }
    }
}

// Object_ForEach passes a single context pointer, so the writer and the running count travel
// together.
struct ObjectWalk {
    Writing* writing;
    uint32_t count;
};

}  // namespace

void Debug_SendDebugInfo(std::vector<uint8_t>& reply, std::unordered_set<const CCode*>& reported) {
    WireWriter out(reply);
    Writing w{out, reported};
    out.U32(0xBE11C0DEu);
    out.U32(0);
    out.U32(2);

    out.U32(kVersion);
    out.U32(17);
    out.U32(0);

    out.U32(kCode);
    const size_t countAt = out.Size();
    out.U32(0);
    uint32_t codes = 0;
    for (const CCode* code = g_pFirstCode; code; code = code->m_pNext, ++codes) {
        out.U32(uint32_t(code->m_index));
        out.String(code->m_name);
    }
    out.PatchU32(countAt, codes);
    g_pDebugConsole->Output("%d code buffers added (%d)\n", int(codes), int(out.Size()));

    out.U32(kObjects);
    const size_t objectsAt = out.Size();
    out.U32(0);
    ObjectWalk walk{&w, 0};
    Object_ForEach(
        [](CObject* object, void* context) {
            auto* walking = static_cast<ObjectWalk*>(context);
            WriteObject(object, walking->writing);
            ++walking->count;
        },
        &walk);
    out.PatchU32(objectsAt, walk.count);

    out.U32(kScripts);
    out.U32(uint32_t(Script_Count()));
    for (int i = 0; i < Script_Count(); ++i) {
        const CScript* script = Script_GetByIndex(i);
        const CCode* code = script ? script->GetCode() : nullptr;
        if (!code) {
            out.U32(0xFFFFFFFFu);
        } else {
            // Clearing the top bit keeps an index from reading as 0xFFFFFFFF, the mark for no
            // code, after which no addresses follow.
            out.U32(uint32_t(code->m_index) & 0x7FFFFFFFu);
            const uint64_t address = w.Address(code);
            out.U64(address);
            // With bytes at 0x1000 and an offset of 0x40, the two words are 0x1000 and 0x1040.
            // Without bytes both are 0, never a bare offset.
            out.U64(address ? address + uint64_t(code->m_offset) : 0);
        }
        out.String(script ? script->m_name : nullptr);
    }

    out.U32(kNames);
    out.U32(uint32_t(Code_Function_Count()));
    for (int i = 0; i < Code_Function_Count(); ++i) {
        const RFunction* function = Code_Function_Entry(i);
        out.String(function ? function->m_name : nullptr);
    }
    const size_t namesAt = out.Size();
    out.U32(0);
    uint32_t named = 0;
    const int slots = Code_Variable_SlotNameCount();
    for (int position = 0; position < slots; ++position) {
        const char* name = Code_Variable_SlotNameAt(position);
        if (!name) continue;
        // The slot number keeps the gaps: names at positions 0 and 2 go out as the base plus 0 and
        // plus 2, with a count of 2.
        out.U32(uint32_t(VARIABLE_SLOT_BASE + position));
        out.String(name);
        ++named;
    }
    out.PatchU32(namesAt, named);
    // Debug_WriteInstanceVariables sends a slot from this limit upwards with its name, as the
    // table just written does not cover it.
    g_DebugFirstUnnamedVariable = VARIABLE_SLOT_BASE + slots;

    out.U32(kRoomCodes);
    WriteRoomCodes(w);
    out.U32(kTimelines);
    WriteTimelines(w);
    // Fills the header's second word, at offset 4 when the header opens the reply. It has to come
    // last for the size to take in all the sections.
    out.PatchU32(4, uint32_t(out.Size()));
}
