// Collected objects. Every script-visible object the collector manages is a
// QVObjectBase: structs, instances, function objects, weak references, array
// owners, containers and the runtime's other collected classes.
//
// An object keeps its variables ("members") in a map keyed by variable slot id
// (global small integers), each value in a 16-byte cell of the ValuePool or,
// for the first few members of an object that carries inline cells (an
// instance), in a cell inside the object itself; an optional slot array is
// indexed by slot id directly. A read that misses walks the prototype chain; a
// write always lands in the object's own map.
//
// Invariants:
//  - A registered object has a table index (>= 0) in the collector's object
//    table; it is -1 before registration and after the index is given back.
//  - Objects of kinds 0, 2 and 4 are plain records and are recycled through the
//    per-kind free lists; every other kind is deleted when reclaimed.
//  - Every store of a collected reference into an object is followed by
//    GC_WriteBarrier(object, stored).
//  - The member map lists every member, inline ones too (its value points at
//    the inline cell), so whatever walks the map sees them all; an inline cell
//    is in use exactly when its slot is not QVInlineMembers::kFree.
//  - The ten virtual operations keep their order: destroy, GetVarRef,
//    GetOwnVarRef, Mark, MarkSelf, MarkChildren, Free, FreeFromGCThread,
//    ClearWeakRefs, GetDisposeMethod. The collector calls them by that contract.
#pragma once

#include <cstdint>

#include "runtime/core/hash_map.h"
#include "runtime/core/value.h"

class CInstance;
class CWeakRef;
class QVObjectBase;
struct GCDeferredRelease;

// Members by slot id; the values are ValuePool cells.
using QVMemberMap = CHashMap<int32_t, RValue*, CHashMap_HashInt, CHashMap_KeyEqualsInt>;
// Objects kept alive by a container, keyed by their address.
using QVObjectSet = CHashMap<const void*, QVObjectBase*, CHashMap_HashPointer, CHashMap_KeyEqualsFunc>;

// Object kinds; the kind also selects the recycling free list.
enum : int32_t {
    OBJECT_KIND_STRUCT = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_ACCESSOR = 2,
    OBJECT_KIND_SCRIPTREF = 3,
    OBJECT_KIND_PROPERTY = 4,
    OBJECT_KIND_ARRAY = 5,
    OBJECT_KIND_WEAKREF = 6,
    OBJECT_KIND_CONTAINER = 7,
    OBJECT_KIND_SEQUENCE = 8,
    OBJECT_KIND_SEQUENCE_INSTANCE = 9,
    OBJECT_KIND_SEQUENCE_TRACK = 10,
    OBJECT_KIND_ANIMCURVE = 11,
    OBJECT_KIND_ANIMCURVE_CHANNEL = 12,
    OBJECT_KIND_CURVE_POINT = 13,
    OBJECT_KIND_KEYFRAME_STORE = 14,
    OBJECT_KIND_KEYFRAME = 15,
    OBJECT_KIND_TRACK_KEY = 16,
    OBJECT_KIND_TRACK_EVAL_NODE = 18,
    OBJECT_KIND_NINESLICE = 20,
    OBJECT_KIND_FILTER_HOST = 21,
    OBJECT_KIND_EFFECT_INSTANCE = 22,
    OBJECT_KIND_SKELETON_SKIN = 23,
    OBJECT_KIND_AUDIO_BUS = 26,
    OBJECT_KIND_AUDIO_EFFECT = 27,
    OBJECT_KIND_ZIP_FILE = 28,
    OBJECT_KIND_PROTOTYPE = 29,
    OBJECT_KIND_COUNT = 30,
};

// Object flags.
enum : uint32_t {
    OBJECT_FLAG_EXTENSIBLE = 0x1,   // members may be added by name
    OBJECT_FLAG_DISPOSED = 0x2,     // its dispose method has run
    OBJECT_FLAG_CONSTRUCTOR = 0x4,  // function objects
    OBJECT_FLAG_GREY = 0x10,        // on the collector's grey list
    OBJECT_FLAG_REMEMBERED = 0x20,  // in a generation's remembered set
    // Named by a holder the collector does not mark (a code object's method
    // prototype, a script's static struct): given back, it is forgotten there.
    OBJECT_FLAG_HELD = 0x40,
};

// Member attribute flags, kept in the flags word of a member's value.
enum : uint32_t {
    MEMBER_ENUMERABLE = 0x1,
    MEMBER_CONFIGURABLE = 0x2,
    MEMBER_WRITABLE = 0x4,
};

// An array index of 0x80000000: no index, the whole value is meant.
constexpr int32_t ARRAY_INDEX_NONE = INT32_MIN;

// Property hooks of an object (the script-object layer's handlers).
using QVGetOwnPropertyFn = void (*)(QVObjectBase* object, RValue* out, const char* name);
using QVDeletePropertyFn = void (*)(QVObjectBase* object, RValue* out, const char* name, bool strict);
using QVDefineOwnPropertyFn = int (*)(QVObjectBase* object, const char* name, RValue* value, bool throwFlag);

// The compiled-script calling convention: (self, other, result, argument
// count, pointers to the arguments), returning the result.
using NativeScriptFn = RValue& (*)(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
// The builtin calling convention.
using NativeBuiltinFn = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The fallbacks of the object model's services that need the object model
// itself: a plain extensible "Object" with the ordinary handlers and no
// prototype, and an instance that only records its object index.
void QVObject_InitPlainStruct(QVObjectBase* object);
// The variable slot of the dispose member ("@@Dispose@@"), -1 while the
// table has none; the table's owner forgets it when it makes a new table.
int QVObject_DisposeSlot();
void QVObject_ForgetDisposeSlot();
void CInstance_StoreObjectIndex(CInstance* instance, int32_t objectIndex, bool joinLists);

// What the object model asks of the layers above it. Every entry starts at
// the neutral answer written beside it, so the object model works before
// those layers are installed; each layer fills in its entries at install.
struct QVObjectServices {
    // Variable-name registry: slot id of a name, allocating one for a new name;
    // slot id of a known name, or < 0 (also as seen from an object);
    // builtin-variable index or < 0 (no registry: -1).
    int (*findAllocSlot)(const char* name) = [](const char*) { return -1; };
    int (*findSlot)(const char* name) = [](const char*) { return -1; };
    int (*findSlotForObject)(const void* object, const char* name) = [](const void*, const char*) { return -1; };
    int (*builtinVariableFind)(const char* name) = [](const char*) { return -1; };
    // The name of a slot id (none: null).
    const char* (*slotName)(int slot) = [](int) -> const char* { return nullptr; };
    // The ordinary property handlers of the script-object layer, stored into
    // new objects rather than called through here: null handlers defer to the
    // prototype chain and to plain member access.
    QVGetOwnPropertyFn getOwnProperty = nullptr;
    QVDeletePropertyFn deleteProperty = nullptr;
    QVDefineOwnPropertyFn defineOwnProperty = nullptr;
    // Makes a new object a plain script struct.
    void (*structInitAsObject)(QVObjectBase* object) = QVObject_InitPlainStruct;
    // The root "Object" prototype, made on first call (none: null).
    QVObjectBase* (*objectPrototype)() = [] () -> QVObjectBase* { return nullptr; };
    // The shared "[[Method]]" prototype of function objects (none: null).
    QVObjectBase* (*methodPrototype)() = [] () -> QVObjectBase* { return nullptr; };
    // The shared "[[Instance]]" prototype (none: null).
    QVObjectBase* (*instancePrototype)() = [] () -> QVObjectBase* { return nullptr; };
    // Calls the "dispose" member of a struct reclaimed on the main thread when
    // it is callable (nothing).
    void (*callDispose)(QVObjectBase* object) = [](QVObjectBase*) {};
    // True while a game is running (false).
    bool (*gameRunning)() = [] { return false; };
    // Number of builtin functions, and whether a script index exists, for
    // RValue_IsFunction (none of either).
    int (*builtinCount)() = [] { return 0; };
    bool (*scriptExists)(int index) = [](int) { return false; };
    // The instance layer: destroys an instance's physics body when it stops
    // being a permanent root; detaches an instance from the runtime before its
    // weak references are cleared or it is deleted (nothing).
    void (*instanceRemovePhysics)(CInstance* instance) = [](CInstance*) {};
    void (*instanceDetach)(CInstance* instance) = [](CInstance*) {};
    // Writes the members an object was owed (QVInlineMembers::due), asked
    // by the first lookup of any member once the mark is down.
    void (*settleMembers)(QVObjectBase* object) = [](QVObjectBase*) {};
    // Makes an instance an instance of an object.
    void (*instanceSetObjectIndex)(CInstance* instance, int32_t objectIndex, bool joinLists) =
        CInstance_StoreObjectIndex;
};
extern QVObjectServices g_QVObjectServices;

// Root interface of collected objects.
class CInstanceBase {
public:
    virtual ~CInstanceBase() = default;
    virtual RValue* GetVarRef(int slot) = 0;
    virtual RValue* GetOwnVarRef(int slot) = 0;
};

// Member cells kept inside the object: a step reading its instance's own
// variables then touches the instance's lines, not the chain of map, table and
// pool cell behind them, a miss each once thousands of instances no longer fit
// the caches. The first members an object gets take these cells; slots and
// cells fill one 64-byte line.
struct QVInlineMembers {
    static constexpr int kCount = 3;
    static constexpr int32_t kFree = INT32_MIN;
    int32_t slots[kCount] = {kFree, kFree, kFree};
    // Set while some of the object's members are owed a write its owner put
    // off until they are read (QVObjectServices::settleMembers): every
    // lookup of a member asks it first. In the line's padding, which the
    // lookup loads anyway.
    uint32_t due = 0;
    RValue cells[kCount];

    // Written out, so each hit is one compare and a branch straight to its
    // own cell, where a loop's hits all meet in one block that works the
    // address out again.
    RValue* Find(int slot) {
        static_assert(kCount == 3);
        if (slots[0] == slot) return &cells[0];
        if (slots[1] == slot) return &cells[1];
        if (slots[2] == slot) return &cells[2];
        return nullptr;
    }
    bool Holds(const RValue* cell) const { return cell >= cells && cell < cells + kCount; }
};
static_assert(sizeof(QVInlineMembers) == 64, "the inline cells and their slots fill one line");

class QVObjectBase : public CInstanceBase {
public:
    QVObjectBase(uint32_t slotCount, uint32_t defaultSlotKind);
    // 0: destroy. Releases every member and slot, frees the maps and the holder
    // array, clears the prototype.
    ~QVObjectBase() override;
    // 1: the variable for reading, falling back along the prototype chain; a
    // miss adds an empty member to this object.
    RValue* GetVarRef(int slot) override;
    // 2: this object's own member for writing, added when missing.
    RValue* GetOwnVarRef(int slot) override;
    // 3: collector marking; true when the object was marked now.
    virtual bool Mark(uint32_t* bitmap, int bitmapSize);
    // 4: sets the mark stamp and bitmap bit once per cycle, no children.
    virtual void MarkSelf(uint32_t* bitmap, int bitmapSize);
    // 5: MarkSelf of the prototype and of every struct or accessor member and slot.
    virtual void MarkChildren(uint32_t* bitmap, int bitmapSize);
    // 6: reclaim on the main thread. Plain objects are emptied for reuse; every
    // other class deletes itself.
    virtual void Free(bool keepSmallMap);
    // 7: reclaim on the collector thread; strings and arrays go to the record.
    virtual void FreeFromGCThread(bool keepSmallMap, GCDeferredRelease* record);
    // 8: every weak reference to this object loses its target.
    virtual void ClearWeakRefs();
    // 9: the "@@Dispose@@" method while a game runs, else null.
    virtual RValue* GetDisposeMethod();

    // A registered plain object, recycled from its kind's free list when possible.
    static QVObjectBase* Allocate(uint32_t slotCount, uint32_t defaultSlotKind, int32_t objectKind,
                                  bool withSlotArray);
    // Disposal of one unreachable object on the main thread.
    static void Reclaim(QVObjectBase* object, bool keepSmallMap);
    // Deletes every object waiting on the free lists (between game runs).
    static void PurgeFreeLists();
    // Puts a chain of objects (linked through the free-list links) in front of a free list.
    static void SpliceFreeList(int32_t kind, QVObjectBase* head, QVObjectBase* tail);
    static QVObjectBase* FreeListHead(int32_t kind);
    // Takes the head off the kind's free list (the next object becomes the head); null when empty.
    static QVObjectBase* TakeFreeListHead(int32_t kind);
    // Collector: appends to the grey list (owned by the collector).
    static void PushGrey(QVObjectBase* object, bool forced);
    // True for a function object (object kind 3).
    static bool IsMethod(const QVObjectBase* object) { return object && object->m_kind == OBJECT_KIND_SCRIPTREF; }

    // Inline: a step's variable reads and writes come here for every instance.
    RValue* GetMemberRef(int slot) {
        // Inline cells never hold an id of the slot array, so they are asked
        // first. Slot ids index the slot array directly; an id beyond it goes
        // to the map rather than past the end of the array.
        if (m_pInline) {
            if (Value_Seldom(m_pInline->due != 0)) SettleMembers();
            if (RValue* cell = m_pInline->Find(slot)) return cell;
        }
        return GetMemberRefPastInline(slot);
    }
    RValue* FindMember(int slot) const {
        if (m_pInline) {
            if (Value_Seldom(m_pInline->due != 0)) SettleMembers();
            if (RValue* cell = m_pInline->Find(slot)) return cell;
        }
        return FindMapMember(slot);
    }
    // The members owed a write are written now, the mark taken down first
    // (the writes look members up themselves).
    void SettleMembers() const;
    void SettleMembersIfDue() const {
        if (m_pInline && Value_Seldom(m_pInline->due != 0)) SettleMembers();
    }
    // The rest of GetMemberRef once the inline cells have not held the slot.
    RValue* GetMemberRefPastInline(int slot) {
        if (m_pSlots && slot >= 0 && (uint32_t)slot < m_slotCount) return &m_pSlots[slot];
        RValue* found = FindMapMember(slot);
        return found ? found : NewMemberCell(slot);
    }
    // Gives back the cell of a member already taken out of the map or about
    // to be (its value released): to the ValuePool, or an inline cell freed.
    void FreeMemberCell(RValue* cell);
    RValue* GetMemberByName(const char* name);
    RValue* FindMemberByName(const char* name);
    bool HasMember(const char* name) const;
    void CreateMemberMap();
    // Number of members, and a visit in map order: visit(slot, value). No
    // member may be added while visiting.
    int MemberCount() const {
        SettleMembersIfDue();
        return m_pMembers ? m_pMembers->m_used : 0;
    }
    template <typename Visit>
    void ForEachMember(Visit&& visit) const {
        SettleMembersIfDue();
        if (m_pMembers) m_pMembers->ForEach([&](QVMemberMap::Entry& e) { visit(e.key, e.value); });
    }

    // Member setters by name: nothing unless the object is extensible.
    void SetMemberString(const char* name, const char* text, uint32_t attributes);
    void SetMemberValue(const char* name, const RValue* value, uint32_t attributes);
    void SetMemberInt(const char* name, int32_t value, uint32_t attributes);
    void SetMemberReal(const char* name, double value, uint32_t attributes);
    void SetMemberObject(const char* name, QVObjectBase* object, uint32_t attributes);
    void SetMemberPtr(const char* name, void* pointer, uint32_t attributes);
    void SetMemberInt64(const char* name, int64_t value, uint32_t attributes);
    void SetMemberBool(const char* name, bool value, uint32_t attributes);

    // Sets the prototype with the write barrier.
    void SetPrototype(QVObjectBase* prototype);

    struct NativeClassProperty {
        const char* name;
        NativeScriptFn getter;
        NativeScriptFn setter;
    };
    static void InitNativeClass(QVObjectBase* object, QVObjectBase** prototypeHolder, const char* className,
                                const char* prototypeClassName, const NativeClassProperty* properties,
                                int propertyCount);

    void AddWeakRef(CWeakRef* weakRef);
    void RemoveWeakRef(CWeakRef* weakRef);
    void ReleaseMembers(bool keepSmallMap, GCDeferredRelease* record);

    // Fields.
    RValue* m_pSlots = nullptr;
    QVObjectBase* m_pFreeNext = nullptr;
    QVObjectBase* m_pFreePrev = nullptr;
    QVObjectBase* m_pPrototype = nullptr;
    const char* m_className = nullptr;
    QVGetOwnPropertyFn m_getOwnProperty = nullptr;
    QVDeletePropertyFn m_deleteProperty = nullptr;
    QVDefineOwnPropertyFn m_defineOwnProperty = nullptr;
    QVMemberMap* m_pMembers = nullptr;
    CWeakRef** m_pWeakRefs = nullptr;
    // The object's own inline member cells (null: every member in the pool).
    QVInlineMembers* m_pInline = nullptr;
    uint32_t m_weakRefCount = 0;
    uint32_t m_slotCount = 0;
    uint32_t m_flags = OBJECT_FLAG_EXTENSIBLE;
    uint32_t m_slotCapacity = 0;
    uint32_t m_markStamp = 0;
    int32_t m_generation = 0;
    uint32_t m_creationCycle = 0;
    int32_t m_tableIndex = -1;
    uint32_t m_defaultSlotKind = VALUE_UNSET;
    // Last, so a derived record can start its own hot fields on the line
    // that holds it (an instance's walks check the kind of every instance).
    int32_t m_kind = OBJECT_KIND_STRUCT;

protected:
    // Pushes grey what every object refers to (prototype, members, slots, weak
    // references); subclasses add their own contents.
    void PushChildrenGrey();
    // Registers a subclass object in the collector's table.
    void Register();

protected:
    RValue* FindMapMember(int slot) const {
        if (!m_pMembers) return nullptr;
        QVMemberMap::Entry* entry = m_pMembers->Find(slot);
        return entry ? entry->value : nullptr;
    }

private:
    RValue* NewMemberCell(int slot);
};

// Weak reference: points at a target without keeping it alive.
class CWeakRef : public QVObjectBase {
public:
    CWeakRef();
    ~CWeakRef() override;
    // Freed as any object is: clearing its weak references leaves its target too.
    void ClearWeakRefs() override;
    // Leaves the old target's holder list when the target changes.
    void Retarget(QVObjectBase* target);

    QVObjectBase* m_pTarget = nullptr;
};

// Keeps a set of objects alive (keyed by address).
class GCObjectContainer : public QVObjectBase {
public:
    GCObjectContainer();
    ~GCObjectContainer() override;
    bool Mark(uint32_t* bitmap, int bitmapSize) override;
    void Free(bool keepSmallMap) override;

    void Insert(QVObjectBase* object);
    void Remove(QVObjectBase* object);
    bool Contains(const QVObjectBase* object) const;
    int Count() const;
    int Capacity() const;

    QVObjectSet* m_pObjects;
};

// Function object. Its function fields are the script runtime's; the object
// model marks the two carried values and the static struct.
class CScriptRef : public QVObjectBase {
public:
    CScriptRef(uint32_t slotCount, uint32_t defaultSlotKind);
    ~CScriptRef() override;
    bool Mark(uint32_t* bitmap, int bitmapSize) override;
    void FreeFromGCThread(bool keepSmallMap, GCDeferredRelease* record) override;

    struct CScript* m_pScript = nullptr;       // interpreted code
    NativeBuiltinFn m_builtin = nullptr;        // native function
    NativeScriptFn m_compiled = nullptr;        // compiled script function
    RValue m_scope;                             // extra scope value
    RValue m_boundSelf;                         // bound when its kind is struct
    QVObjectBase* m_pStaticStruct = nullptr;
    int (*m_hasInstance)(CScriptRef* function, const RValue* value) = nullptr;
    NativeBuiltinFn m_construct = nullptr;
    const char* m_name = nullptr;
};

// The collected owner of one array record (object kind 5).
class GCArrayThing : public QVObjectBase {
public:
    GCArrayThing();
    // Releases every element, frees the element buffer and the record.
    ~GCArrayThing() override;
    bool Mark(uint32_t* bitmap, int bitmapSize) override;
    void Free(bool keepSmallMap) override;
    void FreeFromGCThread(bool keepSmallMap, GCDeferredRelease* record) override;

    RValueArray* m_pArray;
};

// Objects kept alive for the whole game run.
extern GCObjectContainer* g_GCRootContainer;
// Slot count of every instance and of the root container (set by the game data).
extern uint32_t g_InstanceVariableCount;

void GCRoots_AddPermanent(QVObjectBase* object);
void GCRoots_RemovePermanent(QVObjectBase* object);
// Makes the root container (when the game data loads); drops it (game end).
GCObjectContainer* GCRoots_CreateContainer();

// Native property objects: slot 0 the target (null: the caller's self), slot 1
// the getter, slot 2 the setter.
QVObjectBase* NativeProperty_Create(QVObjectBase* target, NativeScriptFn getter, NativeScriptFn setter);
inline bool NativeProperty_Is(const RValue* value) {
    return value->kind == VALUE_STRUCT && value->pObj && value->pObj->m_kind == OBJECT_KIND_PROPERTY;
}
// Calls the property's getter with (target, target, result, 1, [index as int64]).
void NativeProperty_Get(QVObjectBase* property, RValue* result, QVObjectBase* self, int index);
// Calls the property's setter with (target, target, scratch, 1, [new value, index as int64]).
void NativeProperty_Set(QVObjectBase* property, const RValue* newValue, QVObjectBase* self, int index);

bool RValue_IsFunction(const RValue* value);

// Makes a weak reference to a target (holder array and write barrier included).
CWeakRef* WeakRef_Create(QVObjectBase* target);
