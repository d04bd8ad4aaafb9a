// Arrays: creation and copying, the three write paths (compiled code, the
// runtime, the array builtins), element reads, growth, and the native
// property objects that element access calls.
#include "runtime/core/array.h"

#include <atomic>
#include <climits>
#include <cstring>

#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/object.h"

GCArrayThing* g_LastElementOwner = nullptr;
ArrayBoundsErrorInfo ArrayBoundsError = {0, 0, 0, 0, -1};

namespace {

const char kArrayFile[] = "Files/Code/Array.cpp";

GCArrayThing* OwnerOf(const RValueArray* array) { return static_cast<GCArrayThing*>(array->m_owner); }

QVObjectBase* TopOrGlobal() {
    QVObjectBase* top = GCRoots_Top();
    return top ? top : g_GlobalObject;
}

QVObjectBase* VarOwnerOrGlobal() { return g_CurrentVarOwner ? g_CurrentVarOwner : g_GlobalObject; }

void AdoptOwner(RValueArray* array) {
    if (!array->m_ownerToken) array->m_ownerToken = g_CurrentArrayOwner;
}

bool IsArray(const RValue* value) { return (value->kind & KIND_MASK) == VALUE_ARRAY; }

// The value drops its old content and holds a new empty array.
RValueArray* MakeNewArray(RValue* value, QVObjectBase* writer) {
    value->ReleaseIfHeap();
    RValueArray* array = Array_New();
    value->pArray = array;
    value->flags = 0;
    value->kind = VALUE_ARRAY;
    GC_WriteBarrier(writer, array->m_owner);
    return array;
}

// Copy-on-write: the value gets its own copy, owned by the running code.
RValueArray* CopyForWrite(RValue* value, QVObjectBase* writer) {
    RValueArray* copy = Array_CopyRange(value->pArray, g_CurrentArrayOwner, 0, 0x7fffffff);
    value->pArray = copy;
    GC_WriteBarrier(writer, copy->m_owner);
    return copy;
}

void SetBoundsError(int index, const RValueArray* array) {
    ArrayBoundsError = {1, index, 0, array ? array->m_length : 0, -1};
}

void SetNumberZero(RValue* value) {
    value->ReleaseIfHeap();
    value->val = 0.0;
    value->flags = 0;
    value->kind = VALUE_NUMBER;
}

bool InsideBuffer(const RValue* value, const RValueArray* array) {
    uintptr_t at = (uintptr_t)value, begin = (uintptr_t)array->m_elements;
    return array->m_elements && at >= begin && at < begin + (uintptr_t)array->m_length * sizeof(RValue);
}

// Steps shared by the runtime write and the builtins' write: growth, the
// bounds error of a negative index, and the store with the array as target.
void StoreElement(RValueArray* array, const RValue* newValue, QVObjectBase* self, int index) {
    if (index < 0) {
        SetBoundsError(index, array);
        return;
    }
    if (index >= array->m_length) {
        // The new value may be an element of this very array: find it again
        // in the grown buffer.
        ptrdiff_t offset = InsideBuffer(newValue, array) ? newValue - array->m_elements : -1;
        if (!Array_Grow(array, (int64_t)index + 1)) return;
        if (offset >= 0) newValue = array->m_elements + offset;
    }
    GCRootsScope target(OwnerOf(array));
    RValue_AssignProperty(&array->m_elements[index], newValue, self, index);
}

RValue g_missingElement;

}  // namespace

// ---- GCArrayThing ----

GCArrayThing::GCArrayThing() : QVObjectBase(0, VALUE_UNSET) {
    m_kind = OBJECT_KIND_ARRAY;
    m_pArray = static_cast<RValueArray*>(MemoryManager::Alloc(sizeof(RValueArray), kArrayFile, __LINE__, true));
    std::memset(m_pArray, 0, sizeof(RValueArray));
    m_pArray->m_owner = this;
    Register();
}

GCArrayThing::~GCArrayThing() {
    if (!m_pArray) return;
    for (int32_t i = 0; i < m_pArray->m_length; ++i) m_pArray->m_elements[i].ReleaseIfHeap();
    MemoryManager::Free(m_pArray->m_elements);
    MemoryManager::Free(m_pArray);
    m_pArray = nullptr;
}

bool GCArrayThing::Mark(uint32_t* bitmap, int bitmapSize) {
    if (!QVObjectBase::Mark(bitmap, bitmapSize)) return false;
    for (int32_t i = 0; i < m_pArray->m_length; ++i) RValue_PushGrey(&m_pArray->m_elements[i]);
    return true;
}

void GCArrayThing::Free(bool keepSmallMap) {
    ReleaseMembers(keepSmallMap, nullptr);
    delete this;
}

void GCArrayThing::FreeFromGCThread(bool keepSmallMap, GCDeferredRelease* record) {
    ReleaseMembers(keepSmallMap, record);
    for (int32_t i = 0; i < m_pArray->m_length; ++i) {
        RValue* element = &m_pArray->m_elements[i];
        uint32_t kind = element->kind & KIND_MASK;
        if (record && (kind == VALUE_STRING || kind == VALUE_ARRAY)) {
            GCDeferredRelease_AddValue(record, element, false);
        } else {
            element->SetUndefined();
        }
    }
    // The deferred elements stay in the buffer until the main thread has
    // released them; the owner is deleted after that.
    m_pArray->m_length = 0;
    if (record)
        GCDeferredRelease_AddArray(record, this);
    else
        delete this;
}

// ---- Making and growing ----

RValueArray* Array_New() {
    GCArrayThing* thing = new GCArrayThing();
    RValueArray* array = thing->m_pArray;
    if (g_ArrayCopyOnWrite) array->m_count = 1;
    return array;
}

RValueArray* Array_CopyRange(const RValueArray* source, void* ownerToken, int start, int count) {
    int32_t length = source->m_length;
    if (count == 0x7fffffff) count = length;
    if (start < 0) start = 0;
    if (start > length) start = length;
    if (count > length - start) count = length - start;
    if (count < 0) count = 0;

    GCArrayThing* thing = new GCArrayThing();
    RValueArray* copy = thing->m_pArray;
    copy->m_ownerToken = ownerToken;
    if (g_ArrayCopyOnWrite) copy->m_count = 1;
    {
        GCRootsScope target(thing);
        if (count > 0) {
            copy->m_elements = static_cast<RValue*>(
                MemoryManager::Alloc(sizeof(RValue) * (size_t)count, kArrayFile, __LINE__, true));
            std::memset(static_cast<void*>(copy->m_elements), 0, sizeof(RValue) * (size_t)count);
            copy->m_length = count;
            copy->m_capacity = count;
            for (int i = 0; i < count; ++i) {
                const RValue* from = &source->m_elements[start + i];
                RValue* to = &copy->m_elements[i];
                to->flags = from->flags;
                to->kind = from->kind;
                if (Kind_HoldsRef(from->kind))
                    RValue_CopyPayload(to, from);
                else
                    to->v64 = from->v64;
            }
        }
    }
    if (g_ArrayCopyOnWrite) --const_cast<RValueArray*>(source)->m_count;
    return copy;
}

bool Array_Grow(RValueArray* array, int64_t newLength) {
    int32_t oldLength = array->m_length;
    if (newLength <= oldLength) return true;
    if (newLength > INT32_MAX) {
        // The length word cannot hold it: no allocator could satisfy it either.
        Error_Report("Memory allocation failed: Attempting to allocate %llu bytes\n",
                     (unsigned long long)((uint64_t)newLength * sizeof(RValue)));
        return false;
    }
    if (newLength > array->m_capacity) {
        // Half as much again, so filling an array index by index stays linear.
        int64_t capacity = (int64_t)array->m_capacity + array->m_capacity / 2;
        if (capacity < newLength) capacity = newLength;
        if (capacity < 4) capacity = 4;
        if (capacity > INT32_MAX) capacity = INT32_MAX;
        auto* grown = static_cast<RValue*>(
            MemoryManager::Realloc(array->m_elements, (size_t)capacity * sizeof(RValue), kArrayFile, __LINE__));
        if (!grown) return false;
        array->m_elements = grown;
        array->m_capacity = (int32_t)capacity;
    }
    std::memset(static_cast<void*>(array->m_elements + oldLength), 0,
                sizeof(RValue) * (size_t)(newLength - oldLength));
    array->m_length = (int32_t)newLength;
    return true;
}

void Array_Shrink(RValueArray* array, int32_t n) {
    if (n >= array->m_length) return;
    if (n <= 0) {
        MemoryManager::Free(array->m_elements);
        array->m_elements = nullptr;
        array->m_capacity = 0;
        array->m_length = 0;
        return;
    }
    if (n <= array->m_capacity / 2) {
        array->m_elements = static_cast<RValue*>(
            MemoryManager::Realloc(array->m_elements, sizeof(RValue) * (size_t)n, kArrayFile, __LINE__));
        array->m_capacity = n;
    }
    array->m_length = n;
}

// ---- Compiled code ----

RValue* RValue_ArrayWriteRef(RValue* value, int index) {
    RValueArray* array;
    if (!IsArray(value) || !value->pArray) {
        array = MakeNewArray(value, TopOrGlobal());
        array->m_ownerToken = g_CurrentArrayOwner;
    } else {
        array = value->pArray;
        if (g_ArrayCopyOnWrite && array->m_ownerToken != g_CurrentArrayOwner && array->m_count != 1)
            array = CopyForWrite(value, TopOrGlobal());
    }
    if (array->m_flags & RValueArray::FLAG_IMMUTABLE) {
        Error_Report("Unable to write to immutable array");
        return nullptr;
    }
    if (index < 0) return nullptr;
    if (index >= array->m_length && !Array_Grow(array, (int64_t)index + 1)) return nullptr;
    return &array->m_elements[index];
}

RValue* RValue::ArrayWriteRef(int index) {
    RValue* element = RValue_ArrayWriteRef(this, index);
    // The caller pops after storing; push even on failure so the pops balance.
    GCRoots_Push(IsArray(this) && pArray ? pArray->m_owner : nullptr);
    return element;
}

RValue& RValue::operator[](int index) {
    if (IsArray(this) && pArray) {
        AdoptOwner(pArray);
        if (index >= 0 && index < pArray->m_length) return pArray->m_elements[index];
        Error_Report("index out of bounds request %d maximum size is %d", index, pArray->m_length);
    } else {
        Error_Report("trying to index variable that is not an array");
        return *this;
    }
    // Only reached while errors are suppressed: a harmless stand-in.
    g_missingElement = RValue();
    return g_missingElement;
}

// ---- The runtime ----

RValue* RValue_ArrayElementPtr(const RValue* value, int index) {
    if ((value->kind & KIND_MASK) == VALUE_UNSET) {
        Error_Report("ARRAY argument is unset");
        return nullptr;
    }
    if (!IsArray(value) || !value->pArray) return nullptr;
    if (index < 0 || index >= value->pArray->m_length) return nullptr;
    return &value->pArray->m_elements[index];
}

namespace {

bool ElementAccess(RValue* result, RValue* value, QVObjectBase* self, int index, bool rowForWriting, bool grow) {
    RValueArray* array = value->pArray;
    if (array) AdoptOwner(array);
    if (index >= 0 && array) {
        if (rowForWriting && grow) {
            // Runtime copies keep no counts, so the count cannot tell: copy
            // whenever another owner's array is written.
            if (g_ArrayCopyOnWrite && array->m_ownerToken != g_CurrentArrayOwner)
                array = CopyForWrite(value, VarOwnerOrGlobal());
            if (index >= array->m_length) Array_Grow(array, (int64_t)index + 1);
        }
        if (index < array->m_length) {
            RValue* element = &array->m_elements[index];
            if (!rowForWriting) {
                if (NativeProperty_Is(element))
                    NativeProperty_Get(element->pObj, result, self, index);
                else
                    RValue_Copy(result, element);
                g_LastElementOwner = nullptr;
            } else {
                if (!IsArray(element)) MakeNewArray(element, OwnerOf(array));
                result->ReleaseIfHeap();
                result->ptr = element;
                result->flags = 0;
                result->kind = VALUE_PTR;
                g_LastElementOwner = OwnerOf(array);
            }
            return true;
        }
    }
    SetBoundsError(index, array);
    SetNumberZero(result);
    return false;
}

}  // namespace

bool RValue_GetArrayElement(RValue* result, RValue* value, QVObjectBase* self, int index, bool rowForWriting,
                            bool grow) {
    if (IsArray(value)) {
        if (index == ARRAY_INDEX_NONE) {
            if (value->pArray) AdoptOwner(value->pArray);
            RValue_Copy(result, value);
            return true;
        }
        return ElementAccess(result, value, self, index, rowForWriting, grow);
    }
    if (index != ARRAY_INDEX_NONE) {
        if (rowForWriting) {
            MakeNewArray(value, VarOwnerOrGlobal());
            return ElementAccess(result, value, self, index, rowForWriting, grow);
        }
        if (!NativeProperty_Is(value)) {
            Error_Report("trying to index a variable which is not an array");
            return false;
        }
    }
    if (NativeProperty_Is(value))
        NativeProperty_Get(value->pObj, result, self, index);
    else
        RValue_Copy(result, value);
    return true;
}

void RValue_SetArrayElement(RValue* value, const RValue* newValue, QVObjectBase* self, int index) {
    if ((index == ARRAY_INDEX_NONE && !IsArray(value)) || NativeProperty_Is(value)) {
        RValue_AssignProperty(value, newValue, self, index);
        return;
    }
    if (index == ARRAY_INDEX_NONE) {
        if (IsArray(newValue) && newValue->pArray) AdoptOwner(newValue->pArray);
        RValue_Copy(value, newValue);
        return;
    }
    RValueArray* array;
    if (IsArray(value) && value->pArray) {
        array = value->pArray;
        if (g_ArrayCopyOnWrite && array->m_ownerToken != g_CurrentArrayOwner && array->m_count != 1)
            array = CopyForWrite(value, TopOrGlobal());
    } else {
        array = MakeNewArray(value, TopOrGlobal());
    }
    AdoptOwner(array);
    if (array->m_flags & RValueArray::FLAG_IMMUTABLE) {
        Error_Report("Unable to write to immutable array");
        return;
    }
    StoreElement(array, newValue, self, index);
}

namespace {

bool IsPlainKind(const RValue* value) {
    const uint32_t kind = value->kind & KIND_MASK;
    return kind == VALUE_NUMBER || kind == VALUE_STRING;
}

// The element of an array value that a write at index is made on in this
// very array: no copy-on-write, no growth, no immutable array. Null otherwise.
RValue* ElementWrittenInPlace(RValue* value, int index) {
    if (!IsArray(value) || !value->pArray) return nullptr;
    RValueArray* array = value->pArray;
    if (g_ArrayCopyOnWrite && array->m_ownerToken != g_CurrentArrayOwner && array->m_count != 1) return nullptr;
    if ((array->m_flags & RValueArray::FLAG_IMMUTABLE) || index < 0 || index >= array->m_length) return nullptr;
    return &array->m_elements[index];
}

// That element's text record where the element holds the record's only
// count of a run-time text: its bytes may change in place, seen by no one
// else. Null otherwise.
RefCountedString* SoleElementText(RValue* value, int index) {
    RValue* element = ElementWrittenInPlace(value, index);
    if (!element || (element->kind & KIND_MASK) != VALUE_STRING || !element->pRefString) return nullptr;
    RefCountedString* record = element->pRefString;
    // The collector thread only releases what it frees, and this array is
    // alive: a count of one cannot change under the write.
    if (record->IsConst() || !record->m_text || record->m_text == Text_Empty() ||
        std::atomic_ref<int32_t>(record->m_count).load(std::memory_order_acquire) != 1)
        return nullptr;
    return record;
}

bool HoldsZero(const char* text, size_t length) { return length && std::memchr(text, 0, length); }

}  // namespace

// The steps of RValue_SetArrayElement for an array value and an index inside
// it, where none of them can do more than the copy: no copy-on-write, no
// growth, no immutable array's error, and an element that is no native
// property (a plain one), so no setter and no target for the collector to see
// (a number or a text holds no collected reference).
bool RValue_SetPlainElementInPlace(RValue* value, const RValue* newValue, int index) {
    if (!IsPlainKind(newValue)) return false;
    RValue* element = ElementWrittenInPlace(value, index);
    if (!element || !IsPlainKind(element)) return false;
    AdoptOwner(value->pArray);
    RValue_Copy(element, newValue);
    return true;
}

bool RValue_SetPlainElementTextInPlace(RValue* value, const char* text, size_t length, int index) {
    RefCountedString* record = SoleElementText(value, index);
    // A text ends at its first zero byte; the texts written here are short.
    if (!record || record->Length() < length || HoldsZero(text, length)) return false;
    AdoptOwner(value->pArray);
    std::memmove(record->m_text, text, length);
    record->m_text[length] = 0;
    record->m_length = uint32_t(length);
    return true;
}

bool RValue_GrowPlainElementTextInPlace(RValue* value, int index, size_t at, const char* piece, size_t length,
                                        size_t capacity) {
    RefCountedString* record = SoleElementText(value, index);
    if (!record) return false;
    const size_t old = record->Length();
    if (at > old || old + length + 1 > capacity || old + length >= INT32_MAX || HoldsZero(piece, length))
        return false;
    AdoptOwner(value->pArray);
    std::memmove(record->m_text + at + length, record->m_text + at, old - at);
    std::memcpy(record->m_text + at, piece, length);
    record->m_text[old + length] = 0;
    record->m_length = uint32_t(old + length);
    return true;
}

void RValue_StoreArrayElement(RValue* arrayValue, const RValue* newValue, QVObjectBase* self, int index) {
    if (!IsArray(arrayValue) || !arrayValue->pArray) return;
    RValueArray* array = arrayValue->pArray;
    if (array->m_flags & RValueArray::FLAG_IMMUTABLE) {
        Error_Report("Unable to write to immutable array");
        return;
    }
    StoreElement(array, newValue, self, index);
}

void RValue_AssignProperty(RValue* slot, const RValue* newValue, QVObjectBase* self, int index) {
    if (NativeProperty_Is(slot)) {
        NativeProperty_Set(slot->pObj, newValue, self, index);
        return;
    }
    if (slot != newValue) RValue_Copy(slot, newValue);
}
