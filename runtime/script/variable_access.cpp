// Variable access by slot id and target.
//
// What must hold:
//  - A read never adds a member to a prototype; in write mode a missing
//    member is made on the object itself.
//  - g_CurrentVarOwner is the same after every read as before it, also when
//    an error unwinds through the element access.
//  - Per-instance builtin slots reach getters and setters only for instances;
//    structs keep plain members under those slot ids.
#include "runtime/script/variable_access.h"

#include <cstdint>
#include <string_view>

#include "runtime/core/array.h"
#include "runtime/core/chash.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/instance_select.h"
#include "runtime/script/script_world.h"

// The by-id reads clear this before they look for a target; Variable_TryGetValueByObject sets it
// but does not clear it, so a direct caller has to reset it first if it means to test it.
bool g_VariableInstanceNotFound = false;

namespace {

bool IsInstance(const QVObjectBase* object) {
    return object && object->m_kind == OBJECT_KIND_INSTANCE;
}

// Being an instance is part of the test because structs and the global object may hold ordinary
// members under the same low ids. A negative slot is not builtin.
bool IsBuiltinInstanceSlot(const QVObjectBase* object, int slot) {
    return slot >= 0 && slot <= BUILTIN_VARIABLE_INDEX_MAX && slot < g_BuiltinInstanceVarCount &&
           IsInstance(object);
}

// Kinds that read as a target code.
bool IsCodeKind(uint32_t kind) {
    // Strings, arrays, undefined and unset values fall to the default. The callers that ask here
    // return false for them instead of turning them into a number that might select some object.
    switch (kind & KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF:
            return true;
        default:
            return false;
    }
}

// Sets the current owner for one element access and puts the earlier one back in the destructor,
// so nested reads and unwinding errors both restore it. Copying is deleted because a second
// destructor would restore the owner at the wrong time.
class VarOwnerScope {
public:
    explicit VarOwnerScope(QVObjectBase* owner) : m_saved(g_CurrentVarOwner) { g_CurrentVarOwner = owner; }
    ~VarOwnerScope() { g_CurrentVarOwner = m_saved; }
    VarOwnerScope(const VarOwnerScope&) = delete;
    VarOwnerScope& operator=(const VarOwnerScope&) = delete;

private:
    QVObjectBase* m_saved;
};

// ReportGetFailure picks its message from these two marks, so one left from an earlier read would
// blame this read for the wrong cause.
void ClearPendingRead() {
    ArrayBoundsError.pending = 0;
    g_VariableInstanceNotFound = false;
}

// Shown in messages for a target of -1: the running interpreter frame's self.
int ShownTarget(int target) {
    // With a frame self whose id is 100012, a target of -1 is shown as 100012; without a frame
    // self it stays -1.
    if (target != TARGET_SELF) return target;
    CInstance* self = ScriptWorld_FrameSelf();
    return self ? self->m_id : target;
}

// The failure report of the reads, most specific cause first.
void ReportGetFailure(int target, int boundsTarget, int slot, int arrayIndex, const QVObjectBase* object,
                      bool byId) {
    // The bounds error is tested first because it means a member was found and only its index
    // failed. boundsTarget is separate from target since a struct read passes -1 as its target but
    // can still name an instance's object index here.
    if (ArrayBoundsError.pending) {
        Error_Report("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", ArrayBoundsError.index,
                     ArrayBoundsError.length, boundsTarget, slot, slot, arrayIndex);
    } else if (g_VariableInstanceNotFound) {
        Error_Report("Unable to find any instance for object index '%d' name '%s'", target, Object_GetName(target));
    } else if (byId) {
        Error_Report("Variable Get %d (%d, %d)", ShownTarget(target), slot, arrayIndex);
    } else {
        Error_Report("Unable to get variable %s from object %p\n", Code_Variable_GetName(slot), (const void*)object);
    }
}

// Writes the member itself, with no setter and no check.
void WriteMember(CInstance* instance, int slot, int arrayIndex, RValue* value) {
    // GetMemberRef gives a cell to write even when the member did not exist, so this path adds
    // members; the root scope covers the instance during that step and the element write.
    GCRootsScope root(instance);
    RValue_SetArrayElement(instance->GetMemberRef(slot), value, instance, arrayIndex);
}

// The list walkers take a plain function and a void pointer, so the visitor travels as the context
// and the lambda captures nothing. It answers true for ineligible instances as well, which skips
// them without ending the walk.
template <typename Visit>
void ForEachEligible(void (*walk)(ScriptWorldVisit, void*), Visit& visit) {
    walk(
        [](CInstance* instance, void* context) {
            if (Instance_IsEligible(instance)) (*static_cast<Visit*>(context))(instance);
            return true;
        },
        &visit);
}

// Every eligible instance an object index selects for writing: its own list,
// then the changed-object list, and, when asked, the activation-change list.
template <typename Visit>
void ForEachOfObject(int objectIndex, bool withActivationList, Visit& visit) {
    // An object that does not exist skips just its own list; the changed lists are still searched.
    // No record of visited instances is kept, so visit must tolerate a second call for one that
    // stands on two lists.
    if (g_ScriptWorld.objectExists(objectIndex)) {
        struct Context {
            Visit* visit;
        } context{&visit};
        g_ScriptWorld.forEachObjectInstance(
            objectIndex,
            [](CInstance* instance, void* c) {
                if (Instance_IsEligible(instance)) (*static_cast<Context*>(c)->visit)(instance);
                return true;
            },
            &context);
    }
    // The changed lists hold instances of different objects, so each one is checked against the
    // wanted index before it is visited.
    auto matching = [&](CInstance* instance) {
        if (ScriptWorld_InstanceIsA(instance, objectIndex)) visit(instance);
    };
    ForEachEligible(g_ScriptWorld.forEachChangedObject, matching);
    if (withActivationList) ForEachEligible(g_ScriptWorld.forEachActivationChanged, matching);
}

}  // namespace

void Variable_MakeEmptyArray(RValue* value, QVObjectBase* writer) {
    // The old content is released while the value still points to it; after the pointer is
    // overwritten it could no longer be reached. The barrier comes last, when the new array is in
    // place.
    value->ReleaseIfHeap();
    RValueArray* array = Array_New();
    value->pArray = array;
    value->flags = 0;
    value->kind = VALUE_ARRAY;
    GC_WriteBarrier(writer, array->m_owner);
}

RValue* Variable_FindOwnMember(QVObjectBase* object, int slot) {
    // The slot array is tried before the member map. With m_slotCount 4, slot 2 gives
    // &m_pSlots[2], while slot 7 goes to FindMember. The test for a negative slot must precede the
    // unsigned cast, which would turn -1 into a huge number.
    if (object->m_pSlots && slot >= 0 && (uint32_t)slot < object->m_slotCount) return &object->m_pSlots[slot];
    return object->FindMember(slot);
}

bool Variable_GetValueDirect(QVObjectBase* object, int slot, int arrayIndex, RValue* result, bool writeMode,
                             bool grow) {
    // The result is emptied to unset before anything is looked up, so a failed lookup leaves it
    // unset and not holding the caller's old value. It must therefore not be the same value as the
    // member being read.
    result->ReleaseIfHeap();
    result->v64 = 0;
    result->flags = 0;
    result->kind = VALUE_UNSET;
    if (IsBuiltinInstanceSlot(object, slot))
        return Variable_BuiltIn_Get(static_cast<CInstance*>(object), slot, arrayIndex, result);

    QVObjectBase* owner = object;
    RValue* member = Variable_FindOwnMember(object, slot);
    if (!member) {
        // The chain is climbed only when the object has no member of its own, and the nearest
        // holder wins. The running frame's static struct stands in just for an object with no
        // prototype at all.
        QVObjectBase* holder = object->m_pPrototype;
        if (!holder) holder = g_ScriptWorld.frameStaticStruct();
        for (; holder && !member; holder = holder->m_pPrototype) {
            member = Variable_FindOwnMember(holder, slot);
            if (member) owner = holder;
        }
    }
    if (!member) {
        // A plain read stops here with false. Write mode needs a cell to refer to, so the object
        // gets the member as an empty array, ready for the nested write to fill.
        if (!writeMode) return false;
        member = object->GetMemberRef(slot);
        Variable_MakeEmptyArray(member, object);
        owner = object;
    }
    // The owner is the object the member was found on, perhaps a prototype, while the element
    // access is still given the object that was asked. The scope ends after the element has been
    // read.
    VarOwnerScope scope(owner);
    return RValue_GetArrayElement(result, member, object, arrayIndex, writeMode, grow);
}

bool Variable_SetValueDirect(QVObjectBase* object, int slot, int arrayIndex, RValue* value) {
    // For a managed instance, a held lock refuses any write; without one, only a reference to an
    // unmanaged instance is refused. Both refusals answer true after their report, so true does
    // not prove that the value was stored.
    if (g_ManagedWriteCheck.check && IsInstance(object) &&
        g_ScriptWorld.instanceIsManaged(static_cast<CInstance*>(object))) {
        auto* instance = static_cast<CInstance*>(object);
        if (g_ManagedWriteCheck.lockDepth > 0) {
            Error_Report("Writing to variable '%s' in managed object '%s' which is read-only. %s",
                         Code_Variable_GetName(slot), Object_GetName(instance->m_objectIndex),
                         g_ManagedWriteCheck.reason ? g_ManagedWriteCheck.reason : "");
            return true;
        }
        if ((value->kind & KIND_MASK) == VALUE_REF) {
            // The low 32 bits of a reference are looked up as an instance id. An id that finds
            // nothing passes this check and is written like any other value.
            CInstance* referenced = Instance_FindById((int32_t)(value->v64 & 0xffffffff));
            if (referenced && !g_ScriptWorld.instanceIsManaged(referenced)) {
                Error_Report("Writing reference to unmanaged object '%s' to variable '%s' in managed object '%s'.",
                             Object_GetName(referenced->m_objectIndex), Code_Variable_GetName(slot),
                             Object_GetName(instance->m_objectIndex));
                return true;
            }
        }
    }
    if (IsBuiltinInstanceSlot(object, slot)) {
        const RVariable* entry = Variable_BuiltIn_Entry(slot);
        // A builtin variable without a setter is read-only. Where there is one, its own answer
        // becomes the result, and the value never reaches the member code below.
        if (!entry || !entry->setter) {
            Error_Report("unable to set built in variable %s\n", Variable_BuiltIn_GetName(slot));
            return false;
        }
        return entry->setter(static_cast<CInstance*>(object), arrayIndex, value);
    }
    GCRootsScope root(object);
    RValue* member = Variable_FindOwnMember(object, slot);
    // One prototype level is looked at, and an ordinary inherited member is ignored. So if a
    // prototype holds x as the number 5, writing x = 7 makes an own x on the object and leaves the
    // prototype's 5 alone.
    if (!member && object->m_pPrototype) {
        // A native property of the prototype takes the write through its setter.
        RValue* inherited = Variable_FindOwnMember(object->m_pPrototype, slot);
        if (inherited && NativeProperty_Is(inherited)) member = inherited;
    }
    if (!member) member = object->GetMemberRef(slot);
    RValue_SetArrayElement(member, value, object, arrayIndex);
    return true;
}

bool Variable_TryGetValueByObject(int objectIndex, int slot, int arrayIndex, RValue* result, bool writeMode,
                                  bool grow) {
    CInstance* instance = Instance_FirstOfObject(objectIndex);
    if (!instance) {
        g_VariableInstanceNotFound = true;
        return false;
    }
    return Variable_GetValueDirect(instance, slot, arrayIndex, result, writeMode, grow);
}

bool Variable_TryGetValueById(int target, int slot, int arrayIndex, RValue* result, bool writeMode, bool grow) {
    g_VariableInstanceNotFound = false;
    CInstance* instance = nullptr;
    // Self, other, noone and global match none of the branches and count as not found, so self and
    // other must be made ids first. Target 42 is taken as an object index and 100042 as an
    // instance id.
    if (target == TARGET_ALL) {
        instance = Instance_FirstActive();
    } else if (target >= 0 && target < TARGET_INSTANCE_BASE) {
        return Variable_TryGetValueByObject(target, slot, arrayIndex, result, writeMode, grow);
    } else if (target >= TARGET_INSTANCE_BASE) {
        instance = Instance_FindAlive(target);
    }
    if (!instance) {
        g_VariableInstanceNotFound = true;
        return false;
    }
    return Variable_GetValueDirect(instance, slot, arrayIndex, result, writeMode, grow);
}

bool Variable_GetValueByObject(int objectIndex, int slot, int arrayIndex, RValue* result, bool writeMode,
                               bool grow) {
    CInstance* instance = Instance_FirstOfObject(objectIndex);
    // An object without instances counts as a successful read here: nothing is reported and the
    // result is not touched. Variable_TryGetValueByObject fails in the same case.
    if (!instance) return true;
    return Variable_GetValueDirect(instance, slot, arrayIndex, result, writeMode, grow);
}

bool Variable_GetValueById(int target, int slot, int arrayIndex, RValue* result, bool writeMode, bool grow) {
    // The marks are cleared before the target is examined, since the report at the end relies on
    // them. Without a room, target all fails with no report; noone yields undefined; an instance
    // id that is not alive answers true and leaves the result as it was.
    ClearPendingRead();
    bool ok = false;
    if (target == TARGET_ALL) {
        if (!ScriptWorld_HasRoom()) return false;
        CInstance* instance = Instance_FirstActive();
        if (instance)
            ok = Variable_GetValueDirect(instance, slot, arrayIndex, result, writeMode, grow);
        else
            g_VariableInstanceNotFound = true;
    } else if (target == TARGET_GLOBAL) {
        ok = g_GlobalObject && Variable_GetValueDirect(g_GlobalObject, slot, arrayIndex, result, writeMode, grow);
    } else if (target == TARGET_NOONE) {
        result->SetUndefined();
        return true;
    } else if (target >= TARGET_INSTANCE_BASE) {
        CInstance* instance = Instance_FindAlive(target);
        if (!instance) return true;
        ok = Variable_GetValueDirect(instance, slot, arrayIndex, result, writeMode, grow);
    } else if (target >= 0) {
        ok = Variable_GetValueByObject(target, slot, arrayIndex, result, writeMode, grow);
    }
    if (!ok) ReportGetFailure(target, target, slot, arrayIndex, nullptr, true);
    return ok;
}

bool Variable_GetValue(RValue* target, int slot, int arrayIndex, RValue* result, bool writeMode, bool grow) {
    ClearPendingRead();
    if ((target->kind & KIND_MASK) == VALUE_STRUCT) {
        QVObjectBase* object = target->pObj;
        bool ok = object && Variable_GetValueDirect(object, slot, arrayIndex, result, writeMode, grow);
        if (!ok) {
            // A struct has no object index, so it shows as -1 in an out-of-range message.
            // IsInstance also covers a null object, which would otherwise be read here.
            int boundsTarget = IsInstance(object) ? static_cast<CInstance*>(object)->m_objectIndex : -1;
            ReportGetFailure(-1, boundsTarget, slot, arrayIndex, object, false);
        }
        return ok;
    }
    int code = RValue_ToInt32(target);
    bool ok = Variable_GetValueById(code, slot, arrayIndex, result, writeMode, grow);
    if (!ok) ReportGetFailure(code, -1, slot, arrayIndex, ScriptWorld_FrameSelf(), false);
    return ok;
}

bool VM_GetVariableChecked(int target, int slot, int arrayIndex, RValue* result) {
    // Only the bounds mark is cleared here because Variable_TryGetValueById resets the not-found
    // mark itself.
    ArrayBoundsError.pending = 0;
    bool ok = Variable_TryGetValueById(target, slot, arrayIndex, result, false, false);
    if (!ok) ReportGetFailure(target, target, slot, arrayIndex, nullptr, true);
    return ok;
}

bool Variable_GetValueSelfOther(RValue* target, int slot, int arrayIndex, RValue* result, CInstance* self,
                                CInstance* other) {
    uint32_t kind = target->kind & KIND_MASK;
    if (kind == VALUE_STRUCT) {
        return target->pObj && Variable_GetValueDirect(target->pObj, slot, arrayIndex, result, false, false);
    }
    // A value that can be neither an object nor a target code fails without a report; the numeric
    // path below reports its failures.
    if (!IsCodeKind(kind)) return false;
    int code = RValue_ToInt32(target);
    if (code == TARGET_SELF || code == TARGET_OTHER) {
        CInstance* chosen = code == TARGET_SELF ? self : other;
        // Self or other may be a struct (the global object runs code too):
        // it has no instance id, so it is read directly.
        if (chosen && !IsInstance(chosen)) return Variable_GetValueDirect(chosen, slot, arrayIndex, result, false, false);
        // With no self or other, the code stays -1 or -2. The checked read then finds no instance
        // for it and reports that.
        code = chosen ? chosen->m_id : code;
    }
    return VM_GetVariableChecked(code, slot, arrayIndex, result);
}

bool Variable_SetValueById(int target, int slot, int arrayIndex, RValue* value) {
    // One visitor serves the three ways of selecting instances. For all, for an id and for an
    // object index the answer is true even when nothing was selected; the remaining negative codes
    // answer false.
    auto write = [&](CInstance* instance) { WriteMember(instance, slot, arrayIndex, value); };
    if (target == TARGET_ALL) {
        if (!ScriptWorld_HasRoom()) return true;
        ForEachEligible(g_ScriptWorld.forEachRoomActive, write);
        return true;
    }
    if (target >= TARGET_INSTANCE_BASE) {
        if (CInstance* instance = Instance_FindAlive(target)) write(instance);
        return true;
    }
    if (target < 0) return false;
    ForEachOfObject(target, false, write);
    return true;
}

bool Variable_SetValue(RValue* target, int slot, int arrayIndex, RValue* value) {
    if ((target->kind & KIND_MASK) == VALUE_STRUCT)
        return target->pObj && Variable_SetValueDirect(target->pObj, slot, arrayIndex, value);
    return Variable_SetValueById(RValue_ToInt32(target), slot, arrayIndex, value);
}

bool Variable_SetValueByIdChecked(int target, int slot, int arrayIndex, RValue* value) {
    bool result = false;
    // Kept apart from result so that a setter answering false is not mistaken for a target that
    // selected nothing. Only the latter earns the report about a missing instance.
    bool selected = false;
    auto write = [&](CInstance* instance) {
        selected = true;
        result = Variable_SetValueDirect(instance, slot, arrayIndex, value);
    };
    if (target == TARGET_ALL) {
        if (!ScriptWorld_HasRoom()) return false;
        ForEachEligible(g_ScriptWorld.forEachRoomActive, write);
        if (!selected) Error_Report("Unable to find any instance for object index '%d'", target);
        return result;
    }
    if (target >= TARGET_INSTANCE_BASE) {
        // The lookup and the alive test are separate steps here: an unknown id is reported, while
        // an instance that exists but is no longer alive just fails. In Variable_SetValueById both
        // cases are passed over.
        CInstance* instance = Instance_FindById(target);
        if (!instance) {
            Error_Report("Unable to find any instance for object index '%d'", target);
            return false;
        }
        if (!Instance_IsAlive(instance)) return false;
        write(instance);
        return result;
    }
    if (target < 0) return false;
    // This write also covers instances on the activation-change list, which Variable_SetValueById
    // leaves out.
    ForEachOfObject(target, true, write);
    if (!selected) {
        const char* name = g_ScriptWorld.objectName(target);
        Error_Report("Unable to find any instance for object index '%d' name '%s'", target, name ? name : "(null)");
    }
    return result;
}

bool Variable_SetValueChecked(RValue* target, int slot, int arrayIndex, RValue* value) {
    uint32_t kind = target->kind & KIND_MASK;
    if (kind == VALUE_STRUCT) return target->pObj && Variable_SetValueDirect(target->pObj, slot, arrayIndex, value);
    if (!IsCodeKind(kind)) return false;
    return Variable_SetValueByIdChecked(RValue_ToInt32(target), slot, arrayIndex, value);
}

QVObjectBase* Variable_ResolveTarget(int target) {
    // An object index with no instance is tried once more as an instance id before the report.
    // Negative targets skip both lookups and go straight to it.
    if (target >= 0 && target < TARGET_INSTANCE_BASE) {
        if (CInstance* found = Instance_LatestOfObject(target)) return found;
    }
    if (target >= 0) {
        if (CInstance* instance = Instance_FindById(target)) return instance;
    }
    const char* name = g_ScriptWorld.objectName(target);
    Error_Report("Unable to find any instance for object index '%d' name '%s'", target, name ? name : "(null)");
    return nullptr;
}

const char* Variable_GetTargetName(CInstance* self, CInstance* other, int target, int) {
    // The text belongs to its source, a literal, an object's name or a part of m_className, so the
    // caller must not free it. An instance whose object has no name ends as unknown too.
    QVObjectBase* object = nullptr;
    if (target == TARGET_SELF) {
        object = self;
    } else if (target == TARGET_OTHER) {
        object = other;
    } else if (target == TARGET_GLOBAL) {
        object = g_GlobalObject;
    } else if (target == TARGET_ALL) {
        object = Instance_FirstActive();
    } else if (target >= TARGET_INSTANCE_BASE) {
        object = Instance_FindById(target);
    } else if (target >= 0) {
        object = Instance_FirstOfObject(target);
    }
    if (object) {
        if (IsInstance(object)) {
            const char* name = g_ScriptWorld.objectName(static_cast<CInstance*>(object)->m_objectIndex);
            if (name) return name;
        } else if (object->m_kind == OBJECT_KIND_ACCESSOR) {
            return "accessor";
        } else if (object->m_kind == OBJECT_KIND_SCRIPTREF) {
            return "function";
        } else if (const char* name = object->m_className) {
            static const char kScript[] = "kxl_Script";
            static const char kStruct[] = "___struct___";
            // The prefix has 10 characters and its separator 1, so 11 are skipped: kxl_Script_move
            // becomes move. A name of just the prefix moves to its terminator and becomes empty.
            // The struct test comes afterwards, so it also sees names that carried the prefix.
            if (std::string_view(name).substr(0, sizeof kScript - 1) == kScript) {
                // The compiled name's prefix and its separator go.
                name += std::string_view(name).size() >= 11 ? 11 : std::string_view(name).size();
            }
            if (std::string_view(name).substr(0, sizeof kStruct - 1) == kStruct) return "struct";
            return name;
        }
    }
    g_VariableInstanceNotFound = true;
    return "<unknown_object>";
}
