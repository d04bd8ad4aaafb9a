// Variable and struct builtins.
//
// What must hold:
//  - Reads and existence tests never allocate a slot id; writes do.
//  - Slot ids below g_BuiltinInstanceVarCount are builtin variables, which
//    only instances have: the global object never reads or writes them here.
//  - The clone map is empty between calls of variable_clone, also when an
//    error unwinds out of one.
#include "runtime/script/variable_builtins.h"

#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/chash.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_object.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/object.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_results.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/script_world.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_global.h"
#include "runtime/script/vm_exec.h"

namespace {

// ---- Values ----

bool IsUnset(const RValue& value) {
    return (value.kind & KIND_MASK) == VALUE_UNSET;
}

// An unset value marks a variable that was not found; scripts are given undefined in its place.
void UnsetToUndefined(RValue& value) {
    if (IsUnset(value)) BuiltinResult_Undefined(&value);
}

bool IsInstance(const QVObjectBase* object) {
    return object && object->m_kind == OBJECT_KIND_INSTANCE;
}

// A new empty array in the value, owned by the running code.
RValueArray* NewArray(RValue& value) {
    // The array starts at length 0 and carries the current owner token. The value must not share
    // its old content with something still needed, as that content is released first.
    value.ReleaseIfHeap();
    RValueArray* array = Array_New();
    array->m_ownerToken = g_CurrentArrayOwner;
    value.pArray = array;
    value.flags = 0;
    value.kind = VALUE_ARRAY;
    return array;
}

// ---- Names and slot ids ----

// The slot id a name already has: its builtin-variable index, else its entry
// of the variable-name table; -1 when it has none.
int FindSlot(const char* name) {
    int slot = Variable_BuiltIn_Find(name);
    return slot >= 0 ? slot : Code_Variable_FindSlot(name);
}

int FindAllocSlot(const char* name) {
    // Builtin names are looked up first, so a builtin variable keeps its own index and does not
    // get a second id in the name table.
    int slot = Variable_BuiltIn_Find(name);
    return slot >= 0 ? slot : Code_Variable_FindAllocSlot(name);
}

// The setters' name rule; false after the report.
bool CheckSetName(const char* name, const char* emptyMessage) {
    // The second character is read only when the first is '@', so an empty name is not read past
    // its terminator. A name such as @x passes; @@x is refused.
    if (name[0] == '@' && name[1] == '@') {
        Error_Report("illegal to use internal names (names that start with @@)");
        return false;
    }
    if (name[0] == '\0') {
        Error_Report("%s", emptyMessage);
        return false;
    }
    return true;
}

// ---- Targets ----

// A walk over instance lists for one visit; the list walkers call its steps
// with the walk as their context.
template <typename Visit>
struct TargetWalk {
    // The walk only borrows the visitor, so it must not outlive the call that created it.
    Visit* visit;
    int code;
    // Remembers a stop beyond the list in which it happened, so that ForEachOfTarget does not
    // start the next one.
    bool stopped;

    // Visits one candidate; false once the visit asks to stop.
    static bool Step(CInstance* instance, void* context) {
        auto* walk = static_cast<TargetWalk*>(context);
        walk->stopped = !(*walk->visit)(static_cast<QVObjectBase*>(instance));
        return !walk->stopped;
    }
    // The same for an instance of the target object only (and, with
    // kWaitingOnly, only while it is still on the inactive list).
    template <bool kWaitingOnly>
    static bool StepIfOfTarget(CInstance* instance, void* context) {
        // Answering true here means skip this instance and carry on; false would end the whole
        // list.
        if (kWaitingOnly && !(instance->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST)) return true;
        if (!ScriptWorld_InstanceIsA(instance, static_cast<TargetWalk*>(context)->code)) return true;
        return Step(instance, context);
    }
};

// Visits, in order, the candidates a target code selects: the object's list,
// this step's changes into it, and its instances activated this step. visit
// answers false to stop.
template <typename Visit>
void ForEachOfTarget(int code, CInstance* self, CInstance* other, Visit&& visit) {
    // A single object needs no stop, so the visitor's answer is dropped. A null self, other or
    // global object means no visit at all.
    auto single = [&](QVObjectBase* object) {
        if (object) visit(object);
    };
    if (code == TARGET_SELF) return single(reinterpret_cast<QVObjectBase*>(self));
    if (code == TARGET_OTHER) return single(reinterpret_cast<QVObjectBase*>(other));
    if (code == TARGET_GLOBAL) return single(g_GlobalObject);
    // An id is looked up without a test for being alive or eligible; a visitor that cares has to
    // check, as F_VariableInstanceExists does.
    if (code >= TARGET_INSTANCE_BASE) return single(Instance_FindById(code));

    using Walk = TargetWalk<std::remove_reference_t<Visit>>;
    Walk walk{&visit, code, false};
    if (code == TARGET_ALL) {
        if (ScriptWorld_HasRoom()) g_ScriptWorld.forEachRoomActive(Walk::Step, &walk);
        return;
    }
    // Noone and the other negative codes not handled above select nothing.
    if (code < 0) return;
    if (!g_ScriptWorld.objectExists(code)) return;
    g_ScriptWorld.forEachObjectInstance(code, Walk::Step, &walk);
    // The later lists are searched only while the visitor wants more. The last one takes just the
    // instances still flagged as inactive, because an activated instance that has already left
    // that list would have been met in the object's own.
    if (!walk.stopped) g_ScriptWorld.forEachChangedObject(Walk::template StepIfOfTarget<false>, &walk);
    // Activated this step and still waiting on the inactive list.
    if (!walk.stopped) g_ScriptWorld.forEachActivationChanged(Walk::template StepIfOfTarget<true>, &walk);
}

// ---- Global variables ----

BUILTIN_ROUTINE(F_VariableGlobalExists) {
    int slot = FindSlot(QVGetString(args, 0));
    bool exists = false;
    if (slot >= 0 && g_GlobalObject) {
        // The read's answer alone is not enough: a member can be there and still hold an unset
        // value, which counts as not existing.
        RValue value;
        exists = Variable_GetValueDirect(g_GlobalObject, slot, ARRAY_INDEX_NONE, &value, false, false) &&
                 !IsUnset(value);
    }
    BuiltinResult_Bool(&result, exists);
}

// An unknown name, a per-instance builtin or a missing global object returns before the result is
// touched. Once the read is tried, an unset outcome becomes undefined.
BUILTIN_ROUTINE(F_VariableGlobalGet) {
    int slot = FindSlot(QVGetString(args, 0));
    if (slot < 0 || slot < g_BuiltinInstanceVarCount || !g_GlobalObject) return;
    Variable_GetValueDirect(g_GlobalObject, slot, ARRAY_INDEX_NONE, &result, false, false);
    UnsetToUndefined(result);
}

BUILTIN_ROUTINE(F_VariableGlobalSet) {
    const char* name = QVGetString(args, 0);
    if (!g_GlobalObject) return;
    int builtin = Variable_BuiltIn_Find(name);
    // A per-instance builtin name is dropped without a report, since the global object has no such
    // variable. A new name gets its slot id only after the global object is known to exist.
    if (builtin >= 0) {
        if (builtin >= g_BuiltinInstanceVarCount)
            Variable_SetValueDirect(g_GlobalObject, builtin, ARRAY_INDEX_NONE, &args[1]);
        return;
    }
    Variable_Global_SetVar(Code_Variable_FindAllocSlot(name), ARRAY_INDEX_NONE, &args[1]);
}

// ---- Instances and structs by name ----

// Whether the object has the variable of a slot id.
bool HasVariable(QVObjectBase* object, int slot) {
    // An instance is asked by a real read, which runs builtin getters and rejects unset values.
    // For a struct the presence of a member on it or its prototypes is enough, and the running
    // frame's static struct, which a read may fall back on, does not count.
    if (IsInstance(object)) {
        RValue value;
        return Variable_GetValueDirect(object, slot, ARRAY_INDEX_NONE, &value, false, false) && !IsUnset(value);
    }
    for (QVObjectBase* holder = object; holder; holder = holder->m_pPrototype)
        if (Variable_FindOwnMember(holder, slot)) return true;
    return false;
}

BUILTIN_ROUTINE(F_VariableInstanceExists) {
    const char* name = QVGetString(args, 1);
    bool exists = false;
    if ((args[0].kind & KIND_MASK) == VALUE_STRUCT) {
        int slot = FindSlot(name);
        exists = slot >= 0 && args[0].pObj && HasVariable(args[0].pObj, slot);
    } else {
        int code = RValue_ToInt32(&args[0]);
        int slot = FindSlot(name);
        if (slot >= 0) {
            ForEachOfTarget(code, self, other, [&](QVObjectBase* object) {
                // An ineligible instance is passed over by answering true. One eligible instance
                // that has the variable settles the question, and answering false then ends the
                // walk.
                if (IsInstance(object) && !Instance_IsEligible(static_cast<CInstance*>(object))) return true;
                exists = HasVariable(object, slot);
                return !exists;
            });
        }
    }
    BuiltinResult_Bool(&result, exists);
}

BUILTIN_ROUTINE(F_VariableInstanceGet) {
    // Reads from the first object the target selects. An unknown name or an empty target leaves
    // the result as it came in.
    QVObjectBase* object = VariableBuiltins_TargetObject(&args[0], self, other);
    int slot = FindSlot(QVGetString(args, 1));
    if (!object || slot < 0) return;
    Variable_GetValueDirect(object, slot, ARRAY_INDEX_NONE, &result, false, false);
    UnsetToUndefined(result);
}

BUILTIN_ROUTINE(F_VariableInstanceSet) {
    const char* name = QVGetString(args, 1);
    // The name is checked and the target found before a slot id is allocated, so a refused or
    // pointless call adds nothing to the name table.
    if (!CheckSetName(name, "variable_struct_set: illegal to use empty names")) return;
    QVObjectBase* object = VariableBuiltins_TargetObject(&args[0], self, other);
    if (!object) return;
    Variable_SetValueDirect(object, FindAllocSlot(name), ARRAY_INDEX_NONE, &args[2]);
}

// The shared body of the set-and-return builtins; the result is the value
// before the write (post) or after it (pre).
void SetAndReturn(RValue& result, CInstance* self, CInstance* other, RValue* args, bool returnPrevious,
                  const char* emptyMessage) {
    const char* name = QVGetString(args, 1);
    if (!CheckSetName(name, emptyMessage)) return;
    QVObjectBase* object = VariableBuiltins_TargetObject(&args[0], self, other);
    if (!object) return;
    int slot = FindAllocSlot(name);
    if (slot < 0) return;
    if (slot > g_BuiltinInstanceVarCount && object != g_GlobalObject) {
        GCRootsScope root(object);
        // This branch works on the object's own member cell and so bypasses builtin setters and
        // the managed-write check; the other goes through Variable_SetValueDirect, which applies
        // them.
        RValue* member = object->GetOwnVarRef(slot);
        // The old value has to be copied out before the write replaces it. With x holding 3 and 8
        // being written, post returns 3 and pre returns 8.
        if (returnPrevious) {
            RValue_Copy(&result, member);
            UnsetToUndefined(result);
        }
        RValue_SetArrayElement(member, &args[2], object, ARRAY_INDEX_NONE);
    } else {
        if (returnPrevious) {
            Variable_GetValueDirect(object, slot, ARRAY_INDEX_NONE, &result, false, false);
            UnsetToUndefined(result);
        }
        Variable_SetValueDirect(object, slot, ARRAY_INDEX_NONE, &args[2]);
    }
    // Pre returns the argument as it was passed and does not read the variable back, so a change
    // made by a setter does not show in it.
    if (!returnPrevious) RValue_Copy(&result, &args[2]);
}

BUILTIN_ROUTINE(F_VariableStructSetPre) {
    SetAndReturn(result, self, other, args, false, "illegal to use empty names");
}

BUILTIN_ROUTINE(F_VariableStructSetPost) {
    SetAndReturn(result, self, other, args, true, "variable_struct_set: illegal to use empty names");
}

BUILTIN_ROUTINE(F_VariableInstanceGetNames) {
    QVObjectBase* object = VariableBuiltins_TargetObject(&args[0], self, other);
    // Made before the target is tested, so a target that selects nothing yields an empty array and
    // not an untouched result.
    NewArray(result);
    if (!object) return;
    std::vector<int> slots;
    object->ForEachMember([&](int slot, RValue*) { slots.push_back(slot); });
    int index = 0;
    for (int slot : slots) {
        const char* name = Code_Variable_GetName(slot);
        // Slots without a name and names beginning with <u are left out. The index moves on only
        // for names that are kept, so the array has no gaps: if the second of three is skipped,
        // the others land at 0 and 1.
        if (!name || (name[0] == '<' && name[1] == 'u')) continue;
        RValue text;
        RValue_SetString(&text, name);
        RValue_StoreArrayElement(&result, &text, nullptr, index++);
    }
}

BUILTIN_ROUTINE(F_VariableInstanceNamesCount) {
    QVObjectBase* object = VariableBuiltins_TargetObject(&args[0], self, other);
    // A target that selects nothing gives -1, which tells it apart from an object with 0 members.
    BuiltinResult_Number(&result, object ? object->MemberCount() : -1);
}

BUILTIN_ROUTINE(F_VariableStructRemove) {
    QVObjectBase* object = VariableBuiltins_TargetObject(&args[0], self, other);
    int slot = FindSlot(QVGetString(args, 1));
    if (!object || slot < 0 || !object->m_pMembers) return;
    // Only a member in the object's own map can be removed; prototypes are not searched.
    RValue* cell = object->FindMember(slot);
    if (!cell) return;
    // The order matters: the content is dropped while the cell is still valid, then the cell is
    // given back, and the map entry goes last. The cell must not be used after that.
    BuiltinResult_Undefined(cell);
    object->FreeMemberCell(cell);
    object->m_pMembers->Remove(slot);
}

// ---- Hashes ----

BUILTIN_ROUTINE(F_VariableGetHash) {
    const char* name = QVGetString(args, 0);
    // The hash of a name is its slot id, so asking for one allocates an id for a new name. The
    // exception is answered with -1, which both from-hash builtins turn away as a negative slot.
    BuiltinResult_Number(&result, std::strcmp(name, "@@Dispose@@") == 0 ? -1 : FindAllocSlot(name));
}

BUILTIN_ROUTINE(F_StructGetFromHash) {
    QVObjectBase* object = VariableBuiltins_TargetObject(&args[0], self, other);
    int slot = QVGetInt32(args, 1);
    if (!object || slot < 0) return;
    Variable_GetValueDirect(object, slot, ARRAY_INDEX_NONE, &result, false, false);
    UnsetToUndefined(result);
}

BUILTIN_ROUTINE(F_StructSetFromHash) {
    QVObjectBase* object = VariableBuiltins_TargetObject(&args[0], self, other);
    int slot = QVGetInt32(args, 1);
    if (!object || slot < 0) return;
    Variable_SetValueDirect(object, slot, ARRAY_INDEX_NONE, &args[2]);
}

// ---- Visiting ----

BUILTIN_ROUTINE(F_StructForeach) {
    if (args[0].kind != VALUE_STRUCT) {
        Error_Report("struct_foreach :: argument 0 should be of type struct");
        return;
    }
    QVObjectBase* object = args[0].pObj;
    RValue* method = QVGetMethod(args, 1, self, other);
    if (!method || !object) return;
    // The callback may add or remove members: the table is walked from a list
    // of its slot ids taken first, and a member removed meanwhile is passed over.
    std::vector<int> slots;
    object->ForEachMember([&](int slot, RValue*) { slots.push_back(slot); });
    RValue callable;
    // The callable is copied before the first call, so the loop holds its own value whatever the
    // callback does to the variable it came from.
    RValue_Copy(&callable, method);
    for (int slot : slots) {
        RValue* member = object->FindMember(slot);
        if (!member) continue;
        RValue pair[2];
        RValue_SetString(&pair[0], Code_Variable_GetName(slot));
        // The callback gets copies of the name and value, made afresh on each pass, so removing or
        // overwriting the member does not change the arguments it was given. Its answer is
        // discarded and cannot end the loop.
        RValue_Copy(&pair[1], member);
        RValue* pointers[2] = {&pair[0], &pair[1]};
        RValue answer;
        BuiltinResult_Undefined(&answer);
        VM_CallMethod(self, other, &answer, 2, &callable, pointers);
    }
}

// ---- Static structs ----

BUILTIN_ROUTINE(F_StaticGet) {
    QVObjectBase* found;
    // For an object that is not an instance, the static struct is its prototype. Anything else is
    // turned into a number and looked up as a script, and when neither gives an object the result
    // stays untouched.
    if ((args[0].kind & KIND_MASK) == VALUE_STRUCT && args[0].pObj && !IsInstance(args[0].pObj))
        found = args[0].pObj->m_pPrototype;
    else
        found = VM_GetStaticStruct(RValue_ToInt32(&args[0]));
    if (found) BuiltinResult_Struct(&result, found);
}

BUILTIN_ROUTINE(F_StaticSet) {
    QVObjectBase* object = QVGetStruct(args, 0);
    QVObjectBase* prototype = QVGetStruct(args, 1);
    if (object) object->SetPrototype(prototype);
}

// ---- Deep copy ----

// Source (an array record or a struct object) to its clone. Runtime-wide, so
// variable_clone is not re-entrant through itself.
std::unordered_map<const void*, RValue>* g_cloneMap = nullptr;

// Empties the clone map when a call ends, also when an error unwinds.
class CloneMapScope {
public:
    // The map is created on first use and kept for later calls; only its entries go. The reserved
    // size is a starting guess and sets no limit.
    explicit CloneMapScope(size_t entries) {
        if (!g_cloneMap) g_cloneMap = new std::unordered_map<const void*, RValue>();
        g_cloneMap->clear();
        g_cloneMap->reserve(entries);
    }
    ~CloneMapScope() { g_cloneMap->clear(); }
    CloneMapScope(const CloneMapScope&) = delete;
    CloneMapScope& operator=(const CloneMapScope&) = delete;
};

void CloneValue(RValue& out, const RValue& source, double depth);

// A copy of a function object, bound to the clone.
void CopyMethodBoundTo(RValue& out, CScriptRef* method, QVObjectBase* clone) {
    // The copy shares the script, name and static struct of the original but not its bound self.
    // Each object reference stored in it is followed by a write barrier naming the copy, and a new
    // reference field needs the same.
    VM_NewEmptyScriptRef(&out);
    auto* copy = static_cast<CScriptRef*>(out.pObj);
    copy->m_className = method->m_className;
    copy->m_pScript = method->m_pScript;
    copy->m_builtin = method->m_builtin;
    copy->m_compiled = method->m_compiled;
    RValue_Copy(&copy->m_scope, &method->m_scope);
    if ((copy->m_scope.kind & KIND_MASK) == VALUE_STRUCT) GC_WriteBarrier(copy, copy->m_scope.pObj);
    copy->m_name = method->m_name;
    copy->m_pStaticStruct = method->m_pStaticStruct;
    if (copy->m_pStaticStruct) GC_WriteBarrier(copy, copy->m_pStaticStruct);
    copy->m_flags = method->m_flags;
    copy->m_getOwnProperty = method->m_getOwnProperty;
    copy->m_deleteProperty = method->m_deleteProperty;
    copy->m_defineOwnProperty = method->m_defineOwnProperty;
    copy->m_hasInstance = method->m_hasInstance;
    copy->m_construct = method->m_construct;
    if (method->m_pPrototype) copy->SetPrototype(method->m_pPrototype);
    // Rebinding is the purpose of the copy: with the old bound self, a method called on the clone
    // would act on the source struct.
    copy->m_boundSelf.ReleaseIfHeap();
    copy->m_boundSelf.pObj = clone;
    copy->m_boundSelf.flags = 0;
    copy->m_boundSelf.kind = VALUE_STRUCT;
    GC_WriteBarrier(copy, clone);
}

void CloneArray(RValue& out, const RValue& source, double depth) {
    RValue made;
    RValueArray* array = NewArray(made);
    // The clone is entered before its elements are visited, so an array that contains itself ends:
    // for a[0] = a, the inner visit finds the entry and stores the new array in its own element 0.
    g_cloneMap->emplace(source.pArray, made);
    const RValueArray* from = source.pArray;
    // Going from the last index down lets the first store bring the array to its size: with 3
    // elements the stores run at 2, 1 and 0.
    for (int i = Array_Length(from) - 1; i >= 0; --i) {
        RValue element;
        BuiltinResult_Undefined(&element);
        CloneValue(element, from->m_elements[i], depth - 1);
        // An element left unset (kinds that are not copied) stays the number 0.
        if (IsUnset(element)) continue;
        RValue_StoreArrayElement(&made, &element, nullptr, i);
    }
    if (Array_Length(array) < Array_Length(from)) Array_Grow(array, Array_Length(from));
    RValue_Copy(&out, &made);
}

void CloneStruct(RValue& out, const RValue& source, double depth) {
    QVObjectBase* from = source.pObj;
    // The caller's out is left alone after this report, and nothing has been entered in the map
    // yet.
    if (from->m_kind == OBJECT_KIND_PROTOTYPE) {
        Error_Report("Unable to clone a static structure");
        return;
    }
    RValue made;
    VM_NewStruct(&made);
    Struct_InitAsObject(&made);
    QVObjectBase* clone = made.pObj;
    clone->m_className = from->m_className;
    // The prototype is shared with the source, not cloned, and is set before the members are
    // written so that a native property on it can take the write through its setter.
    clone->SetPrototype(from->m_pPrototype);
    g_cloneMap->emplace(from, made);

    // The ids are listed before any write, and each member is looked up again by id, so one that
    // has disappeared meanwhile is skipped.
    std::vector<int> slots;
    from->ForEachMember([&](int slot, RValue*) { slots.push_back(slot); });
    for (int slot : slots) {
        RValue* member = from->FindMember(slot);
        if (!member) continue;
        RValue value;
        if ((member->kind & KIND_MASK) == VALUE_STRUCT && QVObjectBase::IsMethod(member->pObj)) {
            auto* method = static_cast<CScriptRef*>(member->pObj);
            // Only a method bound to the very struct being cloned is rebound. One bound to another
            // object, or to none, is copied as it is and keeps acting where it did before.
            if ((method->m_boundSelf.kind & KIND_MASK) == VALUE_STRUCT && method->m_boundSelf.pObj == from)
                CopyMethodBoundTo(value, method, clone);
            else
                RValue_Copy(&value, member);
        } else {
            BuiltinResult_Undefined(&value);
            CloneValue(value, *member, depth - 1);
        }
        Variable_SetValueDirect(clone, slot, ARRAY_INDEX_NONE, &value);
    }
    RValue_Copy(&out, &made);
}

void CloneValue(RValue& out, const RValue& source, double depth) {
    uint32_t kind = source.kind & KIND_MASK;
    if (kind == VALUE_ARRAY || kind == VALUE_STRUCT) {
        const void* key = kind == VALUE_ARRAY ? static_cast<const void*>(source.pArray) : source.pObj;
        // The map is asked before the depth is tested, so a container reached twice gives the same
        // clone both times, even past the depth. This keeps shared references shared and breaks
        // cycles.
        auto found = g_cloneMap->find(key);
        if (found != g_cloneMap->end()) {
            RValue_Copy(&out, &found->second);
            return;
        }
    }
    switch (kind) {
        case VALUE_NUMBER:
        case VALUE_STRING:
        case VALUE_PTR:
        case VALUE_UNDEFINED:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF:
            RValue_Copy(&out, &source);
            return;
        case VALUE_ARRAY:
        case VALUE_STRUCT:
            // Past the depth, and without a payload, the value itself is the copy.
            if (depth <= 0 || !source.ptr)
                RValue_Copy(&out, &source);
            else if (kind == VALUE_ARRAY)
                CloneArray(out, source, depth);
            else
                CloneStruct(out, source, depth);
            return;
        case VALUE_UNSET:
            Error_Report("STRING argument is unset");
            return;
        default:
            return;
    }
}

BUILTIN_ROUTINE(F_VariableClone) {
    double depth = 128;
    if (argc >= 2) {
        depth = QVGetReal(args, 1);
        // Written as a negated comparison so that NaN, which fails every comparison, becomes 0
        // along with the negative numbers.
        if (!(depth >= 0)) depth = 0;
    }
    // The guess is capped at 128 entries, so a depth of a billion does not reserve a billion; the
    // cap also keeps the cast within range. The map must be set up before CloneValue looks into
    // it.
    CloneMapScope map((size_t)(depth < 128 ? depth : 128));
    CloneValue(result, args[0], depth);
}

}  // namespace

QVObjectBase* VariableBuiltins_TargetObject(const RValue* target, CInstance* self, CInstance* other) {
    if ((target->kind & KIND_MASK) == VALUE_STRUCT) return target->pObj;
    QVObjectBase* found = nullptr;
    // Answering false at the first candidate ends the walk, so of many instances the first in list
    // order is returned. No eligibility test is made, and null means that nothing was selected.
    ForEachOfTarget(RValue_ToInt32(target), self, other, [&](QVObjectBase* object) {
        found = object;
        return false;
    });
    return found;
}

void VariableBuiltins_Register() {
    // The number is the argument count. The routines read args[1] and args[2] without looking at
    // argc, so a count here must not be lower than what its routine reads.
    Code_Function_Add("variable_global_exists", F_VariableGlobalExists, 1, 0);
    Code_Function_Add("variable_global_get", F_VariableGlobalGet, 1, 0);
    Code_Function_Add("variable_global_set", F_VariableGlobalSet, 2, 0);
    Code_Function_Add("variable_instance_exists", F_VariableInstanceExists, 2, 0);
    Code_Function_Add("variable_struct_exists", F_VariableInstanceExists, 2, 0);
    Code_Function_Add("struct_exists", F_VariableInstanceExists, 2, 0);
    Code_Function_Add("variable_instance_get", F_VariableInstanceGet, 2, 0);
    Code_Function_Add("variable_struct_get", F_VariableInstanceGet, 2, 0);
    Code_Function_Add("struct_get", F_VariableInstanceGet, 2, 0);
    Code_Function_Add("variable_instance_set", F_VariableInstanceSet, 3, 0);
    Code_Function_Add("variable_struct_set", F_VariableInstanceSet, 3, 0);
    Code_Function_Add("struct_set", F_VariableInstanceSet, 3, 0);
    Code_Function_Add("variable_struct_set_pre", F_VariableStructSetPre, 3, 0);
    Code_Function_Add("variable_struct_set_post", F_VariableStructSetPost, 3, 0);
    Code_Function_Add("variable_instance_get_names", F_VariableInstanceGetNames, 1, 0);
    Code_Function_Add("variable_struct_get_names", F_VariableInstanceGetNames, 1, 0);
    Code_Function_Add("struct_get_names", F_VariableInstanceGetNames, 1, 0);
    Code_Function_Add("variable_instance_names_count", F_VariableInstanceNamesCount, 1, 0);
    Code_Function_Add("variable_struct_names_count", F_VariableInstanceNamesCount, 1, 0);
    Code_Function_Add("struct_names_count", F_VariableInstanceNamesCount, 1, 0);
    Code_Function_Add("variable_struct_remove", F_VariableStructRemove, 2, 0);
    Code_Function_Add("struct_remove", F_VariableStructRemove, 2, 0);
    Code_Function_Add("variable_get_hash", F_VariableGetHash, 1, 0);
    Code_Function_Add("struct_get_from_hash", F_StructGetFromHash, 2, 0);
    Code_Function_Add("struct_set_from_hash", F_StructSetFromHash, 3, 0);
    Code_Function_Add("struct_foreach", F_StructForeach, 2, 0);
    Code_Function_Add("static_get", F_StaticGet, 1, 0);
    Code_Function_Add("static_set", F_StaticSet, 2, 0);
    // The count of -1 goes with the optional depth: the routine checks argc itself before it reads
    // a second argument.
    Code_Function_Add("variable_clone", F_VariableClone, -1, 0);
}
