// Interim collector hooks until the generational collector takes this file
// over: the write-target stack and the object table are real, the barrier
// does nothing and there is no grey list yet.
#include "runtime/core/gc_hooks.h"

#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/object.h"

GCMarkState g_GCMark;

namespace {
std::vector<QVObjectBase*>& WriteTargets() {
    static std::vector<QVObjectBase*> stack;
    return stack;
}
struct ObjectTable {
    std::vector<QVObjectBase*> objects;
    std::vector<int32_t> freeIndices;
};
ObjectTable& Table() {
    static ObjectTable table;
    return table;
}
template <typename T>
void GrowDoubling(T*& items, int32_t& capacity, int32_t count) {
    if (count < capacity) return;
    capacity = capacity ? capacity * 2 : 1;
    items = static_cast<T*>(MemoryManager::Realloc(items, sizeof(T) * (size_t)capacity, "Files/Object/Object_Lists.cpp", 1));
}
}  // namespace

void GC_WriteBarrier(QVObjectBase*, QVObjectBase*) {}

void GCRoots_Push(QVObjectBase* object) { WriteTargets().push_back(object); }

void GCRoots_Pop() {
    if (!WriteTargets().empty()) WriteTargets().pop_back();
}

QVObjectBase* GCRoots_Top() { return WriteTargets().empty() ? nullptr : WriteTargets().back(); }

void GC_RegisterObject(QVObjectBase* object) {
    ObjectTable& table = Table();
    int32_t index;
    if (!table.freeIndices.empty()) {
        index = table.freeIndices.back();
        table.freeIndices.pop_back();
        table.objects[index] = object;
    } else {
        index = (int32_t)table.objects.size();
        table.objects.push_back(object);
    }
    object->m_tableIndex = index;
    object->m_generation = GC_GetAllocGeneration();
    object->m_creationCycle = g_GCMark.cycle;
}

void GC_UnregisterObject(QVObjectBase* object) {
    int32_t index = object->m_tableIndex;
    ObjectTable& table = Table();
    if (index >= 0 && index < (int32_t)table.objects.size() && table.objects[index] == object) {
        table.objects[index] = nullptr;
        table.freeIndices.push_back(index);
    }
    object->m_tableIndex = -1;
}

int32_t GC_GetAllocGeneration() { return 0; }

void QVObjectBase::PushGrey(QVObjectBase*, bool) {}

void RValue_PushGrey(const RValue* value) {
    switch (value->kind & KIND_MASK) {
        case VALUE_ARRAY:
            if (value->pArray) QVObjectBase::PushGrey(value->pArray->m_owner, false);
            break;
        case VALUE_STRUCT:
        case VALUE_ACCESSOR:
            if (value->pObj) QVObjectBase::PushGrey(value->pObj, false);
            break;
        default:
            break;
    }
}

void GCDeferredRelease_AddValue(GCDeferredRelease* record, RValue* value, bool isCell) {
    int32_t capacity = record->valueCapacity;
    GrowDoubling(record->values, capacity, record->valueCount);
    int32_t cellCapacity = record->valueCapacity;
    GrowDoubling(record->valueIsCell, cellCapacity, record->valueCount);
    record->valueCapacity = capacity;
    record->values[record->valueCount] = value;
    record->valueIsCell[record->valueCount] = isCell ? 1 : 0;
    ++record->valueCount;
}

void GCDeferredRelease_AddArray(GCDeferredRelease* record, GCArrayThing* array) {
    GrowDoubling(record->arrays, record->arrayCapacity, record->arrayCount);
    record->arrays[record->arrayCount++] = array;
}
