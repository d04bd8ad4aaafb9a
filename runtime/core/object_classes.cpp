// The object model's own collected classes: weak references, the root
// container, function objects and native property objects.
#include <cstring>

#include "runtime/core/array.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/object.h"

// Builds and tears down four kinds of collected object and tells the collector what they
// reference. Weak references expose their target through a native "ref" property, so a script's
// read goes through NativeProperty_Get to WeakRef_GetRef. The root container holds the permanent
// objects and must be created with GCRoots_CreateContainer before anything can be added. Function
// objects mark the values they hold outside their slots. Host behaviour, such as property handlers
// and script lookup, is reached through the g_QVObjectServices table.
GCObjectContainer* g_GCRootContainer = nullptr;
// Slot count for the root container, read once when the container is built; a later change does
// not resize it.
uint32_t g_InstanceVariableCount = 0;

namespace {

// Copies the handlers, so the services table must be filled before any object is set up, and
// changing it later does not reach existing objects.
void InitOrdinaryHandlers(QVObjectBase* object) {
    object->m_getOwnProperty = g_QVObjectServices.getOwnProperty;
    object->m_deleteProperty = g_QVObjectServices.deleteProperty;
    object->m_defineOwnProperty = g_QVObjectServices.defineOwnProperty;
}

// Overwrites the slot without releasing its old value, so it suits only slots that hold nothing on
// the heap, such as those of a new object.
void SetPointerSlot(RValue* slot, void* pointer) {
    slot->ptr = pointer;
    slot->flags = 0;
    slot->kind = VALUE_PTR;
}

// Where a native property's accessor runs: the property's own target, else
// self. A missing accessor or target is reported and gives null.
QVObjectBase* AccessorTarget(QVObjectBase* property, NativeScriptFn accessor, QVObjectBase* self,
                             const char* noAccessor) {
    // Tested before the target, so a property lacking both gives only the accessor's report.
    if (!accessor) {
        Error_ReportText(noAccessor);
        return nullptr;
    }
    QVObjectBase* target = static_cast<QVObjectBase*>(property->m_pSlots[0].ptr);
    if (!target) target = self;
    if (!target) Error_Report("Dynamically bound property called with NULL self");
    return target;
}

// The "ref" property of a weak reference: its target, or undefined once gone.
RValue& WeakRef_GetRef(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    // The index arrives from NativeProperty_Get as an int64 value, hence the test on v64. A real
    // index is refused and result stays as it was.
    if (args && args[0] && args[0]->v64 != ARRAY_INDEX_NONE) {
        Error_Report("trying to index a property which is not an array");
        return result;
    }
    auto* weakRef = reinterpret_cast<CWeakRef*>(self);
    result.ReleaseIfHeap();
    result.flags = 0;
    // A condemned target still has its pointer here but already reads as undefined, so a script
    // cannot pick up an object about to be collected.
    if (weakRef && weakRef->m_pTarget && !GC_IsCondemned(weakRef->m_pTarget)) {
        result.pObj = weakRef->m_pTarget;
        result.kind = VALUE_STRUCT;
    } else {
        result.v64 = 0;
        result.kind = VALUE_UNDEFINED;
    }
    return result;
}

}  // namespace

void QVObject_InitPlainStruct(QVObjectBase* object) {
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    object->m_className = "Object";
    InitOrdinaryHandlers(object);
}

// ---- Weak references ----

CWeakRef::CWeakRef() : QVObjectBase(0, VALUE_UNSET) {
    m_kind = OBJECT_KIND_WEAKREF;
    Register();
    g_QVObjectServices.structInitAsObject(this);
    m_className = "WeakRef";
    // The property is bound to this weak reference, so AccessorTarget ignores the caller's self.
    // With no setter, an assignment through NativeProperty_Set ends in a report.
    if (m_flags & OBJECT_FLAG_EXTENSIBLE)
        SetMemberObject("ref", NativeProperty_Create(this, WeakRef_GetRef, nullptr), 0);
}

// Unregisters from the target, which would otherwise keep a pointer to a deleted weak reference.
CWeakRef::~CWeakRef() {
    if (m_pTarget) m_pTarget->RemoveWeakRef(this);
    m_pTarget = nullptr;
}

// Drops the old target's registration but does not make the new one: the caller must call
// AddWeakRef, as WeakRef_Create does. Passing the current target again keeps its registration.
void CWeakRef::Retarget(QVObjectBase* target) {
    if (m_pTarget != target && m_pTarget) m_pTarget->RemoveWeakRef(this);
    m_pTarget = target;
}

void CWeakRef::ClearWeakRefs() {
    Retarget(nullptr);
    QVObjectBase::ClearWeakRefs();
}

// A null target is accepted and gives a reference whose "ref" reads as undefined.
CWeakRef* WeakRef_Create(QVObjectBase* target) {
    auto* weakRef = new CWeakRef();
    weakRef->Retarget(target);
    if (target) target->AddWeakRef(weakRef);
    return weakRef;
}

// ---- The root container ----

GCObjectContainer::GCObjectContainer() : QVObjectBase(g_InstanceVariableCount, VALUE_UNSET) {
    m_kind = OBJECT_KIND_CONTAINER;
    m_pObjects = new QVObjectSet(8);
    Register();
}

GCObjectContainer::~GCObjectContainer() {
    delete m_pObjects;
    m_pObjects = nullptr;
}

// A false result from the base marking ends the work here, so the contents are not pushed again.
bool GCObjectContainer::Mark(uint32_t* bitmap, int bitmapSize) {
    if (!QVObjectBase::Mark(bitmap, bitmapSize)) return false;
    m_pObjects->ForEach([](QVObjectSet::Entry& e) { PushGrey(e.value, false); });
    return true;
}

void GCObjectContainer::Free(bool keepSmallMap) {
    ReleaseMembers(keepSmallMap, nullptr);
    delete this;
}

// The object is both key and value. The barrier tells the collector about the new edge, since the
// container may already have been marked in this cycle.
void GCObjectContainer::Insert(QVObjectBase* object) {
    m_pObjects->Insert(object, object);
    GC_WriteBarrier(this, object);
}

void GCObjectContainer::Remove(QVObjectBase* object) { m_pObjects->Remove(object); }

bool GCObjectContainer::Contains(const QVObjectBase* object) const { return m_pObjects->Find(object) != nullptr; }

int GCObjectContainer::Count() const { return m_pObjects->m_used; }

int GCObjectContainer::Capacity() const { return m_pObjects->m_capacity; }

GCObjectContainer* GCRoots_CreateContainer() {
    if (!g_GCRootContainer) g_GCRootContainer = new GCObjectContainer();
    return g_GCRootContainer;
}

// Without a container, or for null, this silently does nothing and the object is not kept alive.
void GCRoots_AddPermanent(QVObjectBase* object) {
    if (!g_GCRootContainer || !object) return;
    g_GCRootContainer->Insert(object);
}

void GCRoots_RemovePermanent(QVObjectBase* object) {
    // Comes before the container check, so an instance leaves physics even when there is no root
    // container.
    if (object && object->m_kind == OBJECT_KIND_INSTANCE)
        g_QVObjectServices.instanceRemovePhysics(reinterpret_cast<CInstance*>(object));
    if (!g_GCRootContainer || !object) return;
    g_GCRootContainer->Remove(object);
    QVObjectSet* map = g_GCRootContainer->m_pObjects;
    // Shrinks only when under a quarter full: with capacity 64, 15 entries (60 < 64) shrink the
    // map and 16 do not.
    if (map->m_used * 4 < map->m_capacity) map->Shrink(8);
}

// ---- Function objects ----

CScriptRef::CScriptRef(uint32_t slotCount, uint32_t defaultSlotKind) : QVObjectBase(slotCount, defaultSlotKind) {
    m_kind = OBJECT_KIND_SCRIPTREF;
    Register();
    SetPrototype(g_QVObjectServices.methodPrototype());
}

CScriptRef::~CScriptRef() = default;

bool CScriptRef::Mark(uint32_t* bitmap, int bitmapSize) {
    if (!QVObjectBase::Mark(bitmap, bitmapSize)) return false;
    // These values live outside the slots, so the base marking does not reach them.
    RValue_PushGrey(&m_boundSelf);
    RValue_PushGrey(&m_scope);
    if (m_pStaticStruct) PushGrey(m_pStaticStruct, false);
    return true;
}

void CScriptRef::FreeFromGCThread(bool keepSmallMap, GCDeferredRelease* record) {
    ReleaseMembers(keepSmallMap, record);
    // Array counts change on the main thread only: an array carried here is
    // dropped without touching its count (its owner is collected anyway).
    if (m_boundSelf.Kind() == VALUE_ARRAY) m_boundSelf.kind = VALUE_UNSET;
    if (m_scope.Kind() == VALUE_ARRAY) m_scope.kind = VALUE_UNSET;
    // The members' destructors run here, which is why the array kinds had to be unset first.
    delete this;
}

// ---- Native property objects ----

QVObjectBase* NativeProperty_Create(QVObjectBase* target, NativeScriptFn getter, NativeScriptFn setter) {
    // Slot 0 holds the target, slot 1 the getter and slot 2 the setter; AccessorTarget,
    // NativeProperty_Get and NativeProperty_Set rely on this order.
    QVObjectBase* property = QVObjectBase::Allocate(3, VALUE_UNSET, OBJECT_KIND_PROPERTY, true);
    property->m_pPrototype = nullptr;
    property->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    property->m_className = "Property";
    InitOrdinaryHandlers(property);
    SetPointerSlot(&property->m_pSlots[0], target);
    SetPointerSlot(&property->m_pSlots[1], reinterpret_cast<void*>(getter));
    SetPointerSlot(&property->m_pSlots[2], reinterpret_cast<void*>(setter));
    return property;
}

void NativeProperty_Get(QVObjectBase* property, RValue* result, QVObjectBase* self, int index) {
    auto getter = reinterpret_cast<NativeScriptFn>(property->m_pSlots[1].ptr);
    QVObjectBase* target = AccessorTarget(property, getter, self, "Unable to get property");
    // For a prototype target the getter is not run and result keeps its earlier value.
    if (!target || target->m_kind == OBJECT_KIND_PROTOTYPE) return;
    RValue indexValue((int64_t)index);
    RValue* args[1] = {&indexValue};
    getter(reinterpret_cast<CInstance*>(target), reinterpret_cast<CInstance*>(target), *result, 1, args);
    // The value handed back may now be reachable only from the caller, so the collector is told of
    // it. For an array, the barrier goes to its owner object.
    uint32_t kind = result->kind & KIND_MASK;
    if (kind == VALUE_ARRAY && result->pArray)
        GC_WriteBarrier(GCRoots_Top(), result->pArray->m_owner);
    else if ((kind == VALUE_STRUCT || kind == VALUE_ACCESSOR) && result->pObj)
        GC_WriteBarrier(GCRoots_Top(), result->pObj);
}

void NativeProperty_Set(QVObjectBase* property, const RValue* newValue, QVObjectBase* self, int index) {
    auto setter = reinterpret_cast<NativeScriptFn>(property->m_pSlots[2].ptr);
    QVObjectBase* target = AccessorTarget(property, setter, self, "Unable to set property");
    if (!target) return;
    // Receives whatever the setter returns and is then dropped.
    RValue scratch;
    RValue indexValue((int64_t)index);
    RValue* args[2] = {const_cast<RValue*>(newValue), &indexValue};
    setter(reinterpret_cast<CInstance*>(target), reinterpret_cast<CInstance*>(target), scratch, 1, args);
}

// ---- Callable values ----

bool RValue_IsFunction(const RValue* value) {
    int64_t id;
    switch (value->kind & KIND_MASK) {
        case VALUE_STRUCT:
            return value->pObj && value->pObj->m_kind == OBJECT_KIND_SCRIPTREF;
        case VALUE_NUMBER:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            id = RValue_ToInt64(value);
            break;
        case VALUE_REF:
            // The upper 32 bits hold the reference type and the lower 32 the id, which is
            // sign-extended, so a negative id fails both range tests below.
            if ((uint32_t)((uint64_t)value->v64 >> 32) != REFTYPE_SCRIPT) return false;
            id = (int32_t)(uint32_t)value->v64;
            break;
        default:
            return false;
    }
    int builtins = g_QVObjectServices.builtinCount();
    if (id >= 0 && id < builtins) return true;
    // Script ids start at 100000: 100005 asks for script 5. Ids from the builtin count up to 99999
    // are not functions, and the upper bound keeps the cast to int from cutting off high bits.
    if (id > 99999 && id <= INT32_MAX)
        return g_QVObjectServices.scriptExists((int)(id - 100000));
    return false;
}
