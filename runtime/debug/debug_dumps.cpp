// Value records and issued handles (see debug_dumps.h).
#include "runtime/debug/debug_dumps.h"

#include <cstring>
#include <unordered_map>

#include "runtime/core/array.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/debug/debug_wire.h"
#include "runtime/script/code_variable.h"

namespace {

// The table holds at most this many handles; past it nothing more is issued
// (the value goes with handle 0, which names nothing).
constexpr size_t kHandleLimit = 65536;

struct Issued {
    CWeakRef* weak;        // to the struct, or to the array's owner
    RValueArray* array;    // null for a struct
};
std::unordered_map<uint64_t, Issued> g_issued;

uint64_t Issue(QVObjectBase* target, RValueArray* array, uint64_t address) {
    if (!target || !address) return 0;
    auto found = g_issued.find(address);
    if (found != g_issued.end()) {
        if (found->second.weak->m_pTarget == target && found->second.array == array) return address;
        found->second.weak->Retarget(target);
        found->second.array = array;
        return address;
    }
    if (g_issued.size() >= kHandleLimit) return 0;
    CWeakRef* weak = WeakRef_Create(target);
    GCRoots_AddPermanent(weak);
    g_issued.emplace(address, Issued{weak, array});
    return address;
}

}  // namespace

void Debug_WriteValue(WireWriter& out, const RValue& value) {
    out.U32(value.kind);
    switch (value.kind & 0x0FFFFFFFu) {
    case VALUE_NUMBER:
    case VALUE_BOOL: {
        uint64_t bits;
        std::memcpy(&bits, &value.val, 8);
        out.U64(bits);
        break;
    }
    case VALUE_STRING: out.String(value.CStrOrNull()); break;
    case VALUE_ARRAY: {
        RValueArray* array = value.pArray;
        out.U64(array ? Issue(array->m_owner, array, uint64_t(reinterpret_cast<uintptr_t>(array))) : 0);
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF: out.U64(uint64_t(value.v64)); break;
    case VALUE_STRUCT: {
        QVObjectBase* object = value.pObj;
        out.U64(Issue(object, nullptr, uint64_t(reinterpret_cast<uintptr_t>(object))));
        out.U32(object ? uint32_t(object->m_kind) : 0);
        break;
    }
    case VALUE_INT32: out.U32(uint32_t(value.v32)); break;
    default: break;
    }
}

QVObjectBase* Debug_StructOfHandle(uint64_t handle) {
    auto found = g_issued.find(handle);
    if (found == g_issued.end() || found->second.array) return nullptr;
    return found->second.weak->m_pTarget;
}

RValueArray* Debug_ArrayOfHandle(uint64_t handle) {
    auto found = g_issued.find(handle);
    if (found == g_issued.end() || !found->second.array) return nullptr;
    auto* owner = static_cast<GCArrayThing*>(found->second.weak->m_pTarget);
    // The owner lives and still holds that very record.
    return owner && owner->m_kind == OBJECT_KIND_ARRAY && owner->m_pArray == found->second.array ? owner->m_pArray
                                                                                                 : nullptr;
}

void Debug_WriteStructMembers(WireWriter& out, QVObjectBase* object) {
    const size_t countAt = out.Size();
    out.U32(0);
    uint32_t count = 0;
    for (QVObjectBase* o = object; o; o = o->m_pPrototype) {
        if (o->m_className && std::strcmp(o->m_className, "[[Method]]") == 0) continue;
        o->ForEachMember([&](int slot, RValue* member) {
            if (!member || member->kind == VALUE_UNSET) return;
            out.String(Code_Variable_GetName(slot));
            Debug_WriteValue(out, *member);
            ++count;
        });
    }
    out.PatchU32(countAt, count);
}

void Debug_ForgetHandles() {
    for (auto& [handle, issued] : g_issued) GCRoots_RemovePermanent(issued.weak);
    g_issued.clear();
}

int32_t Debug_HandleCount() {
    return int32_t(g_issued.size());
}
