// Creation structs: the members of the struct given to an instance
// creation become instance variables of the new instance, between its
// pre-create and create events.
#include <vector>

#include "runtime/core/gc_hooks.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/vm_exec.h"
#include "runtime/world/instance_commands.h"

void Instance_CopyStructVariables(CInstance* instance, QVObjectBase* creationStruct) {
    if (!instance || !creationStruct) return;
    // Writes may run setters that add members elsewhere; the slots are taken first.
    std::vector<int> slots;
    creationStruct->ForEachMember([&](int slot, RValue*) { slots.push_back(slot); });
    for (int slot : slots) {
        RValue* member = creationStruct->FindMember(slot);
        if (!member) continue;
        RValue value(*member);
        if (!Variable_SetValueDirect(instance, slot, ARRAY_INDEX_NONE, &value)) continue;
        RValue* stored = instance->FindMember(slot);
        if (!stored || (stored->kind & KIND_MASK) != VALUE_STRUCT || !QVObjectBase::IsMethod(stored->pObj)) continue;
        auto* method = static_cast<CScriptRef*>(stored->pObj);
        if ((method->m_boundSelf.kind & KIND_MASK) != VALUE_STRUCT || method->m_boundSelf.pObj != creationStruct)
            continue;
        // A fresh method bound to the instance goes into the instance; the
        // struct's own method is rebound to the instance as well.
        RValue rebound;
        VM_NewEmptyScriptRef(&rebound);
        auto* copy = static_cast<CScriptRef*>(rebound.pObj);
        copy->m_className = method->m_className;
        copy->m_pScript = method->m_pScript;
        copy->m_builtin = method->m_builtin;
        copy->m_compiled = method->m_compiled;
        copy->m_name = method->m_name;
        copy->m_flags = method->m_flags;
        copy->m_pStaticStruct = method->m_pStaticStruct;
        if (copy->m_pStaticStruct) GC_WriteBarrier(copy, copy->m_pStaticStruct);
        if (method->m_pPrototype) copy->SetPrototype(method->m_pPrototype);
        for (CScriptRef* bound : {copy, method}) {
            bound->m_boundSelf.ReleaseIfHeap();
            bound->m_boundSelf.pObj = instance;
            bound->m_boundSelf.flags = 0;
            bound->m_boundSelf.kind = VALUE_STRUCT;
            GC_WriteBarrier(bound, instance);
        }
        RValue_Copy(stored, &rebound);
        GC_WriteBarrier(instance, copy);
    }
}
