// The debug-information reply: sections tagged by four letters, each count
// written before what it counts.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "runtime/debug/debug_wire.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/code.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/console.h"
#include "runtime/script/script.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/world/game_object.h"

namespace {

constexpr uint32_t kVersion = 0x5645525Fu, kCode = 0x434F4445u, kObjects = 0x4F424A5Fu, kScripts = 0x53435254u,
                   kNames = 0x46554E43u, kRoomCodes = 0x43434F44u, kTimelines = 0x544D4C4Eu;

struct Writing {
    WireWriter& out;
    std::unordered_set<const CCode*>& reported;

    // The address of the code's bytes (0 for none); a given address is reported.
    uint64_t Address(const CCode* code) {
        if (!code || !code->m_pVM || !code->m_pVM->m_code) return 0;
        reported.insert(code);
        return uint64_t(reinterpret_cast<uintptr_t>(code->m_pVM->m_code));
    }
};

void WriteObject(CObject* object, void* context) {
    Writing& w = *static_cast<Writing*>(context);
    w.out.U32(uint32_t(object->m_index));
    w.out.U32(object->m_flags);
    w.out.U32(uint32_t(object->m_spriteIndex));
    w.out.U32(uint32_t(object->m_maskIndex));
    w.out.U32(uint32_t(object->m_depth));
    w.out.U32(uint32_t(object->m_parentIndex));
    w.out.String(object->m_pName);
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
            out.U32(uint32_t(code->m_index) & 0x7FFFFFFFu);
            const uint64_t address = w.Address(code);
            out.U64(address);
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
    for (int slot = 0; slot < Code_Variable_SlotNameCount(); ++slot) {
        const char* name = Code_Variable_GetName(slot);
        if (!name) continue;
        out.U32(uint32_t(100000 + slot));
        out.String(name);
        ++named;
    }
    out.PatchU32(namesAt, named);

    // Room creation codes and time lines are not listed yet: the sections
    // stand empty, so no address of theirs is ever reported.
    out.U32(kRoomCodes);
    out.U32(0);
    out.U32(kTimelines);
    out.U32(0);
    out.PatchU32(4, uint32_t(out.Size()));
}
