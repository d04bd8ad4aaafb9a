/*
 * Reads, writes, saves and restores script globals, which are the members of g_GlobalObject
 * addressed by slot id, and keeps a separate byte table that marks slots as declared. Slot access
 * fetches the member reference first and then goes through the array-element helpers, so one path
 * serves scalars and indexed elements. The flag table is filled with zeros at start-up and
 * replaced wholesale on load. Variable_Global_Load reads in the exact order Variable_Global_Save
 * writes, and commits to the object and the table after everything has parsed.
 */
#include "runtime/script/variable_global.h"

#include <cstring>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/code_alloc.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/ibuffer.h"
#include "runtime/core/object.h"
#include "runtime/core/value_buffer.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/vm_exec.h"

uint8_t* g_GlobalSlotFlags = nullptr;
int32_t g_GlobalSlotFlagCount = 0;

namespace {

constexpr int kInitialFlagCount = 10000;

bool GlobalHasSlots() {
    return g_GlobalObject && g_GlobalObject->m_slotCount > 0;
}

int GlobalSlotCount() {
    return g_GlobalObject ? (int)g_GlobalObject->m_slotCount : 0;
}

// Old flags are dropped, not carried over, and the new bytes start at zero. A count of zero or
// less leaves a null table with a zero count.
void ResizeFlags(int count) {
    Variable_Global_FreeFlags();
    if (count <= 0) return;
    g_GlobalSlotFlags = static_cast<uint8_t*>(Code_Alloc((size_t)count));
    std::memset(g_GlobalSlotFlags, 0, (size_t)count);
    g_GlobalSlotFlagCount = count;
}

// Makes the global object the current variable owner for one scope. The destructor sets null
// instead of the earlier owner, so code after the scope cannot count on an owner set before it.
class VarOwnerClear {
public:
    VarOwnerClear() { g_CurrentVarOwner = g_GlobalObject; }
    ~VarOwnerClear() { g_CurrentVarOwner = nullptr; }
    VarOwnerClear(const VarOwnerClear&) = delete;
    VarOwnerClear& operator=(const VarOwnerClear&) = delete;
};

}  // namespace

void Variable_Global_Init() {
    ResizeFlags(kInitialFlagCount);
}

void Variable_Global_FreeFlags() {
    Code_Free(g_GlobalSlotFlags);
    g_GlobalSlotFlags = nullptr;
    g_GlobalSlotFlagCount = 0;
}

bool Variable_Global_GetVar(int slot, int arrayIndex, RValue* result, bool writeMode, bool grow) {
    if (!GlobalHasSlots()) return false;
    RValue* member = g_GlobalObject->GetMemberRef(slot);
    // An indexed write needs an array to land in, so a member of another kind is turned into an
    // empty one before the element is fetched.
    if (writeMode && (member->kind & KIND_MASK) != VALUE_ARRAY) Variable_MakeEmptyArray(member, g_GlobalObject);
    bool ok;
    {
        VarOwnerClear owner;
        ok = RValue_GetArrayElement(result, member, g_GlobalObject, arrayIndex, writeMode, grow);
    }
    // The name lookup runs when nothing is stored under the slot, so a variable hides a builtin of
    // the same name. Finding a builtin returns true even if the element read gave false.
    if ((result->kind & KIND_MASK) == VALUE_UNSET) {
        int builtin = Code_Function_FindBuiltin(Code_Variable_GetName(slot));
        if (builtin >= 0) {
            VM_NewBuiltinScriptRef(result, builtin);
            return true;
        }
    }
    return ok;
}

bool Variable_Global_SetVar(int slot, int arrayIndex, RValue* value) {
    GCRootsScope root(g_GlobalObject);
    // With no slots the write is dropped yet reported as done, unlike the read, which returns
    // false.
    if (!GlobalHasSlots()) return true;
    RValue* member = g_GlobalObject->GetMemberRef(slot);
    // Flags and the unset state are taken before the store, because afterwards the member no
    // longer shows what it was.
    uint32_t flags = member->flags;
    bool wasUnset = (member->kind & KIND_MASK) == VALUE_UNSET;
    RValue_SetArrayElement(member, value, g_GlobalObject, arrayIndex);
    member->flags = wasUnset ? MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE : flags;
    return true;
}

int Variable_Global_IsDeclared(int slot) {
    // The subtraction is done in 64 bits so that a very negative slot cannot overflow. Slot 100003
    // gives position 3.
    int64_t position = (int64_t)slot - VARIABLE_SLOT_BASE;
    if (!g_GlobalSlotFlags || position < 0 || position >= g_GlobalSlotFlagCount) return 0;
    return g_GlobalSlotFlags[position];
}

void Variable_Global_Save(IBuffer* buffer) {
    int count = GlobalSlotCount();
    RValue item(count);
    buffer->Write(BUFFER_S32, &item);
    RValue unset;
    for (int i = 0; i < count; ++i) {
        // A slot without a member of its own is written as unset, which keeps value i in the
        // stream matched to slot i on load.
        RValue* member = Variable_FindOwnMember(g_GlobalObject, VARIABLE_SLOT_BASE + i);
        RValue_WriteBuffer(member ? member : &unset, buffer);
    }
    item = (int)g_GlobalSlotFlagCount;
    buffer->Write(BUFFER_S32, &item);
    for (int i = 0; i < g_GlobalSlotFlagCount; ++i) {
        item = (int)g_GlobalSlotFlags[i];
        buffer->Write(BUFFER_S32, &item);
    }
}

int Variable_Global_SlotCount() {
    return GlobalSlotCount();
}

bool Variable_Global_Load(IBuffer* buffer) {
    int count = RValue_ReadBufferInt32(buffer);
    // Equality with the live slot count also keeps the saved number from deciding how large the
    // vector below becomes.
    if (count != GlobalSlotCount()) {
        Error_Report("Save game format has changed");
        return false;
    }
    // Everything is read aside first, so malformed data changes nothing.
    std::vector<RValue> values((size_t)count);
    for (RValue& value : values)
        if (!RValue_ReadBuffer(&value, buffer)) return false;
    int flagCount = RValue_ReadBufferInt32(buffer);
    // Each flag takes at least one byte: a larger count cannot be in the data.
    if (flagCount < 0 || flagCount > buffer->Remaining()) {
        Error_Report("RValue_ReadBuffer: the data ends inside a value");
        return false;
    }
    std::vector<uint8_t> flags((size_t)flagCount);
    for (uint8_t& flag : flags) {
        RValue item;
        if (buffer->Read(BUFFER_S32, &item) != 0) {
            Error_Report("RValue_ReadBuffer: the data ends inside a value");
            return false;
        }
        // Flags are reduced to 0 or 1, so a stored 2 comes back as 1.
        flag = RValue_ToReal(&item) > 0.5 ? 1 : 0;
    }
    {
        // The commit starts here: no later step returns false, so the members and the flag table
        // change together.
        GCRootsScope root(g_GlobalObject);
        for (int i = 0; i < count; ++i)
            RValue_Copy(g_GlobalObject->GetMemberRef(VARIABLE_SLOT_BASE + i), &values[(size_t)i]);
    }
    ResizeFlags(flagCount);
    if (flagCount) std::memcpy(g_GlobalSlotFlags, flags.data(), flags.size());
    return true;
}
