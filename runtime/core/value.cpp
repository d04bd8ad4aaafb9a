// Making, copying, assigning and releasing values.
#include "runtime/core/value.h"

#include <atomic>

#include "runtime/core/array.h"
#include "runtime/core/gc_hooks.h"

void* g_CurrentArrayOwner = nullptr;
QVObjectBase* g_CurrentVarOwner = nullptr;
QVObjectBase* g_GlobalObject = nullptr;
// When false, releases and counted copies leave array counts alone; owner tokens are still
// adopted.
bool g_ArrayCopyOnWrite = true;

namespace {

// Indexed directly by kind, so the order must follow the VALUE_ constants from 0 to 15.
const char* const kKindNames[16] = {
    "number", "string", "array", "ptr",   "vec3", "undefined", "struct",   "int32",
    "vec4",   "vec44",  "int64", "accessor", "null", "bool",      "iterator", "ref",
};

void RaiseStringCount(RefCountedString* record) {
    // Relaxed order is enough for a raise: the value being copied already holds a count, so the
    // record cannot go away meanwhile.
    std::atomic_ref<int32_t>(record->m_count).fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// Leaves kind and flags as they were. A string or an owned pointer is nulled, so releasing it
// again does nothing, but an array keeps its pointer and a second release would lower its count
// again. Callers therefore overwrite the record afterwards.
void RValue_Release(RValue* value) noexcept {
    switch (value->kind & 31) {
        case VALUE_STRING:
            if (value->pRefString) RefCountedString_Release(value->pRefString);
            value->v64 = 0;
            break;
        case VALUE_ARRAY:
            if (RValueArray* array = value->pArray) {
                if (g_ArrayCopyOnWrite) --array->m_count;
                // An array without an owner adopts the current one even on release, as it does in
                // a counted copy.
                if (!array->m_ownerToken) array->m_ownerToken = g_CurrentArrayOwner;
            }
            break;
        case VALUE_PTR:
            if ((value->flags & VALUE_FLAG_OWNED_PTR) && value->ptr) {
                delete static_cast<OwnedPointee*>(value->ptr);
                value->ptr = nullptr;
            }
            break;
        default:
            // Structs are reclaimed by the collector; other kinds hold nothing.
            break;
    }
}

// The release works on a rebuilt record, so the nulling done by RValue_Release never reaches the
// original value.
void RValue_ReleaseDying(void* payload, uint32_t flags, uint32_t kind) noexcept {
    RValue dying;
    dying.ptr = payload;
    dying.flags = flags;
    dying.kind = kind;
    RValue_Release(&dying);
    // Released now: the copy must not be released again by its own destructor.
    dying.SetUndefinedNoRelease();
}

// Writes the payload only: the caller sets flags and kind, and must have released the old content
// of dst already. An array's count is not raised here, which is the whole difference from
// CopyPayloadCounted.
void RValue_CopyPayload(RValue* dst, const RValue* src) {
    switch (src->kind & 31) {
        case VALUE_STRING:
            dst->pRefString = src->pRefString;
            if (dst->pRefString) RaiseStringCount(dst->pRefString);
            break;
        case VALUE_ARRAY:
            dst->pArray = src->pArray;
            // The barrier gets the array's m_owner, where a struct is passed itself.
            if (dst->pArray) GC_WriteBarrier(GCRoots_Top(), dst->pArray->m_owner);
            break;
        case VALUE_STRUCT:
            dst->pObj = src->pObj;
            if (dst->pObj) GC_WriteBarrier(GCRoots_Top(), dst->pObj);
            break;
        default:
            dst->v64 = src->v64;
            break;
    }
}

void RValue::CopyPayloadCounted(RValue* dst, const RValue* src) {
    if ((src->kind & 31) == VALUE_ARRAY) {
        RValueArray* array = src->pArray;
        dst->pArray = array;
        if (array) {
            if (g_ArrayCopyOnWrite) ++array->m_count;
            if (!array->m_ownerToken) array->m_ownerToken = g_CurrentArrayOwner;
            GC_WriteBarrier(GCRoots_Top(), array->m_owner);
        }
        return;
    }
    // Strings, structs and plain kinds need nothing extra, so both kinds of copy share this path.
    RValue_CopyPayload(dst, src);
}

void RValue_Copy(RValue* dst, const RValue* src) {
    // Without this check a string holding its last count would be freed by the release and then
    // copied.
    if (dst == src) return;
    // The source is read only after this release, so it must not depend on the old content of dst
    // to stay alive.
    dst->ReleaseIfHeap();
    dst->flags = src->flags;
    dst->kind = src->kind;
    if (Kind_HoldsRef(src->kind))
        RValue_CopyPayload(dst, src);
    else
        dst->v64 = src->v64;
}

RValue& RValue::AssignCounted(const RValue& other) {
    if (this == &other) return *this;
    // The source may be an element of the array this value holds: keep that
    // array's count up while the old content goes, so the count never reads as
    // unshared in between.
    RValueArray* keep = ((other.kind & 31) == VALUE_ARRAY) ? other.pArray : nullptr;
    // Suppose two values share an array whose count is 2 and one is assigned to the other. The
    // count goes to 3 here, to 2 in the release, to 1 at the decrement, and back to 2 in
    // CopyPayloadCounted. This raise and its decrement cancel out, so they need no test of
    // g_ArrayCopyOnWrite.
    if (keep) ++keep->m_count;
    ReleaseIfHeap();
    if (keep) --keep->m_count;
    flags = other.flags;
    kind = other.kind;
    if (Kind_HoldsRef(other.kind))
        CopyPayloadCounted(this, &other);
    else
        v64 = other.v64;
    return *this;
}

uint32_t RValue_GetKind(const RValue* value) { return value->kind & KIND_MASK; }

const char* RValue_KindName(const RValue* value) {
    uint32_t kind = value->kind & KIND_MASK;
    // Keeps the index inside the 16 names; VALUE_UNSET, far above VALUE_REF, ends here.
    if (kind > VALUE_REF) return "unknown";
    if (kind == VALUE_STRUCT && value->pObj && QVObject_IsMethod(value->pObj)) return "method";
    return kKindNames[kind];
}

// Takes the high word of a VALUE_REF payload, that is v64 >> 32, and compares it whole, so a
// combination of ds bits falls to the default.
const char* RValue_RefTypeName(int code) {
    switch ((uint32_t)code) {
        // REFTYPE_ASSET has this same value, so it also reads as "object" and cannot have a case
        // of its own.
        case REFTYPE_OBJECT: return "object";
        case REFTYPE_SPRITE: return "sprite";
        case REFTYPE_SOUND: return "sound";
        case REFTYPE_ROOM: return "room";
        case REFTYPE_BACKGROUND: return "background";
        case REFTYPE_PATH: return "path";
        case REFTYPE_SCRIPT: return "script";
        case REFTYPE_FONT: return "font";
        case REFTYPE_TIMELINE: return "timeline";
        case REFTYPE_TILES: return "tiles";
        case REFTYPE_SHADER: return "shader";
        case REFTYPE_SEQUENCE: return "sequence";
        case REFTYPE_ANIMCURVE: return "animcurve";
        case REFTYPE_PARTICLESYSTEM: return "particle system resource";
        case REFTYPE_DS_LIST: return "ds_list";
        case REFTYPE_DS_MAP: return "ds_map";
        case REFTYPE_DS_GRID: return "ds_grid";
        case REFTYPE_DS_QUEUE: return "ds_queue";
        case REFTYPE_DS_STACK: return "ds_stack";
        case REFTYPE_DS_PRIORITY: return "ds_priority";
        case REFTYPE_INSTANCE: return "instance";
        case REFTYPE_DBGREF: return "dbgref";
        case REFTYPE_PARTICLE_SYSTEM_INSTANCE: return "particle system instance";
        case REFTYPE_PARTICLE_EMITTER: return "particle emitter";
        case REFTYPE_PARTICLE_TYPE: return "particle type";
        default: return "unknown";
    }
}
