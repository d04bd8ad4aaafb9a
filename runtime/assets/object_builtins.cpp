// Object definitions as scripts see them. An object's event map holds its
// inherited handlers as well as its own, so a change of parent takes the old
// inheritance out and merges the new one in; the invariants of game_object.h
// (no cycles, nearest ancestor wins) hold after every call.
#include "runtime/assets/object_builtins.h"

#include "runtime/core/chash.h"
#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console_log.h"
#include "runtime/world/event_passes.h"
#include "runtime/world/game_object.h"

namespace {

// The object count goes to the getter as the bound for the index. Quiet is passed by the existence
// and name queries, for which a missing object is an ordinary answer.
int32_t ObjectIndex(RValue* args, int position, bool quiet = false) {
    return QVGetRefIndex(args, position, REFTYPE_OBJECT, g_ObjectCount, nullptr, quiet);
}
// Null when the lookup finds no object; the callers test for that before they touch a field.
CObject* ObjectArgument(RValue* args, int position, bool quiet = false) {
    return Object_FindByIndex(ObjectIndex(args, position, quiet));
}

BUILTIN_ROUTINE(F_ObjectExists) {
    result = Object_FindByIndex(ObjectIndex(args, 0, true)) != nullptr;
}
BUILTIN_ROUTINE(F_ObjectGetName) {
    CObject* object = ObjectArgument(args, 0, true);
    RValue_SetString(&result, object && object->m_pName ? object->m_pName : "<undefined>");
}

// One body for the sprite, mask and parent getters, with the field picked at compile time through
// a member pointer. A missing object answers -1, which is also what an object without a parent
// gives for its parent.
template <int32_t CObject::*Field>
void GetIndex(RValue& result, RValue* args) {
    CObject* object = ObjectArgument(args, 0);
    result = double(object ? object->*Field : -1);
}
BUILTIN_ROUTINE(F_ObjectGetSprite) {
    GetIndex<&CObject::m_spriteIndex>(result, args);
}
BUILTIN_ROUTINE(F_ObjectGetMask) {
    GetIndex<&CObject::m_maskIndex>(result, args);
}
BUILTIN_ROUTINE(F_ObjectGetParent) {
    GetIndex<&CObject::m_parentIndex>(result, args);
}

// The masked bit is turned into exactly 1.0 or 0.0, so scripts never see the bit's own value. A
// missing object answers 0.0.
template <uint32_t Flag>
void GetFlag(RValue& result, RValue* args) {
    CObject* object = ObjectArgument(args, 0);
    result = object && (object->m_flags & Flag) ? 1.0 : 0.0;
}
BUILTIN_ROUTINE(F_ObjectGetSolid) {
    GetFlag<OBJECT_SOLID>(result, args);
}
BUILTIN_ROUTINE(F_ObjectGetVisible) {
    GetFlag<OBJECT_VISIBLE>(result, args);
}
BUILTIN_ROUTINE(F_ObjectGetPersistent) {
    GetFlag<OBJECT_PERSISTENT>(result, args);
}
BUILTIN_ROUTINE(F_ObjectGetPhysics) {
    CObject* object = ObjectArgument(args, 0);
    result = object && object->m_physicsUses ? 1.0 : 0.0;
}

// Climbs the parent links by index and compares each with the one asked for. The first comparison
// is with the parent, not the object itself. With 5 under 3 under 1, asking whether 1 is an
// ancestor of 5 compares 3, then 1, and answers true.
BUILTIN_ROUTINE(F_ObjectIsAncestor) {
    CObject* object = ObjectArgument(args, 0);
    int32_t ancestor = ObjectIndex(args, 1);
    result = 0.0;
    // Parent links never form a cycle, so the walk ends.
    for (CObject* at = object; at;) {
        if (at->m_parentIndex == ancestor) {
            result = 1.0;
            return;
        }
        at = at->m_parentIndex >= 0 ? Object_FindByIndex(at->m_parentIndex) : nullptr;
    }
}

// The value is read before the object is tested, so both arguments go through their getters even
// when nothing is written.
template <int32_t CObject::*Field>
void SetIndex(RValue* args) {
    CObject* object = ObjectArgument(args, 0);
    int32_t value = QVGetInt32(args, 1);
    if (object) object->*Field = value;
}
BUILTIN_ROUTINE(F_ObjectSetSprite) {
    SetIndex<&CObject::m_spriteIndex>(args);
}
BUILTIN_ROUTINE(F_ObjectSetMask) {
    SetIndex<&CObject::m_maskIndex>(args);
}

// Touches the bits of Flag alone. With Flag 2, flags 5 become 7 when switched on, and 7 goes back
// to 5 when switched off.
template <uint32_t Flag>
void SetFlag(RValue* args) {
    CObject* object = ObjectArgument(args, 0);
    bool on = QVGetBool(args, 1);
    if (!object) return;
    if (on)
        object->m_flags |= Flag;
    else
        object->m_flags &= ~Flag;
}
BUILTIN_ROUTINE(F_ObjectSetSolid) {
    SetFlag<OBJECT_SOLID>(args);
}
BUILTIN_ROUTINE(F_ObjectSetVisible) {
    SetFlag<OBJECT_VISIBLE>(args);
}
BUILTIN_ROUTINE(F_ObjectSetPersistent) {
    SetFlag<OBJECT_PERSISTENT>(args);
}

// Every refusal comes before the first change, so a failed call leaves the events and the parent
// link as they were. Naming the object as its own parent is ignored without a report.
BUILTIN_ROUTINE(F_ObjectSetParent) {
    int32_t index = ObjectIndex(args, 0);
    // Read without the object count as a bound; a negative value means no parent, and any other is
    // looked up further down.
    int32_t parentIndex = QVGetRef(args, 1, REFTYPE_OBJECT, false);
    CObject* object = Object_FindByIndex(index);
    if (!object || index == parentIndex) return;
    if (parentIndex < 0) {
        object->RemoveInheritedEvents();
        object->SetParent(-1);
        // The object no longer answers its former parent's events.
        ObjectLists_Build();
        return;
    }
    CObject* parent = Object_FindByIndex(parentIndex);
    if (!parent) {
        Error_Report("Setting a non-existing parent.");
        return;
    }
    // Climbs from the new parent; meeting the object there means it would end up above itself. If
    // 5 has parent 3, giving 3 the parent 5 visits 5, then 3, and is refused. Without this test
    // the walk in F_ObjectIsAncestor could run forever.
    for (CObject* up = parent; up; up = up->m_pParent)
        if (up == object) {
            Error_Report("Creating a cycle in the parent relation.");
            return;
        }
    // The order matters: handlers from the old parent leave before the link changes, and
    // InheritEvents is handed no parent, so the new link must be in place before it runs. The
    // lists are rebuilt last, from the finished event map.
    object->RemoveInheritedEvents();
    object->SetParent(parentIndex);
    object->InheritEvents();
    ObjectLists_Build();
}

BUILTIN_ROUTINE(F_ObjectAdd) {
    int32_t index = Object_Add();
    // The reference is packed by hand, so whatever the result held is released before its payload
    // is overwritten. The reference type fills the upper 32 bits and the index the lower 32; the
    // cast through uint32_t keeps a negative index from spreading its sign into the type half.
    result.ReleaseIfHeap();
    result.v64 = int64_t((uint64_t(uint32_t(REFTYPE_OBJECT)) << 32) | uint32_t(index));
    result.flags = 0;
    result.kind = VALUE_REF;
}

// Answers 0 from the start, so the error path needs no assignment of its own. Once the object is
// found, the lists are rebuilt whatever Object_Delete answers.
BUILTIN_ROUTINE(F_ObjectDelete) {
    result = 0.0;
    int32_t index = ObjectIndex(args, 0);
    if (!Object_FindByIndex(index)) {
        Error_Report("Trying to delete non-existing object.");
        return;
    }
    result = Object_Delete(index) ? 1.0 : 0.0;
    ObjectLists_Build();
}

BUILTIN_ROUTINE(F_ObjectEventClear) {
    CObject* object = ObjectArgument(args, 0);
    int32_t type = QVGetInt32(args, 1);
    int32_t number = QVGetInt32(args, 2);
    // The handler is kept: events of other objects may share it, and the
    // lists are only brought up to date.
    if (object && object->GetOwnEvent(type, number)) ObjectLists_Build();
}

// Reads none of its arguments and changes no object; a call only leaves a line in the log.
BUILTIN_ROUTINE(F_ObjectEventAdd) {
    Log_Debug("object_event_add :: deprecated function\n");
}

struct ObjectBuiltin {
    const char* name;
    TRoutine routine;
    int32_t argc;
};

// Each count covers the highest argument position its routine reads: object_set_parent reads
// positions 0 and 1, so it has 2. Raise the count when a routine starts to read a further
// argument.
const ObjectBuiltin kObjectBuiltins[] = {
    {"object_exists", F_ObjectExists, 1},
    {"object_get_name", F_ObjectGetName, 1},
    {"object_get_sprite", F_ObjectGetSprite, 1},
    {"object_get_solid", F_ObjectGetSolid, 1},
    {"object_get_visible", F_ObjectGetVisible, 1},
    {"object_get_persistent", F_ObjectGetPersistent, 1},
    {"object_get_mask", F_ObjectGetMask, 1},
    {"object_get_parent", F_ObjectGetParent, 1},
    {"object_get_physics", F_ObjectGetPhysics, 1},
    {"object_is_ancestor", F_ObjectIsAncestor, 2},
    {"object_set_sprite", F_ObjectSetSprite, 2},
    {"object_set_solid", F_ObjectSetSolid, 2},
    {"object_set_visible", F_ObjectSetVisible, 2},
    {"object_set_persistent", F_ObjectSetPersistent, 2},
    {"object_set_mask", F_ObjectSetMask, 2},
    {"object_set_parent", F_ObjectSetParent, 2},
    {"object_add", F_ObjectAdd, 0},
    {"object_delete", F_ObjectDelete, 1},
    {"object_event_clear", F_ObjectEventClear, 3},
    {"object_event_add", F_ObjectEventAdd, 4},
};

}  // namespace

void ObjectBuiltins_Register() {
    for (const ObjectBuiltin& b : kObjectBuiltins) Code_Function_Add(b.name, b.routine, b.argc, 0);
}
