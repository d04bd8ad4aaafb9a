/*
 * Finds pointers by linear search; entries are only appended here, so an index handed out keeps
 * naming the same pointer until the list is freed.
 */
#include "runtime/core/pointer_list.h"

#include "runtime/core/memory_manager.h"

int32_t PointerList_AddUnique(PointerList* list, void* pointer) {
    if (list->count == list->capacity) {
        list->capacity = list->capacity ? list->capacity * 2 : 1;
        MemoryManager::ReallocRef(list->items, sizeof(void*) * (size_t)list->capacity, "Platform/MemoryManager.h",
                                  76);
    }
    for (int32_t i = 0; i < list->count; ++i)
        if (list->items[i] == pointer) return i;
    list->items[list->count] = pointer;
    return list->count++;
}

void PointerList_Free(PointerList* list) {
    MemoryManager::Free(list->items);
    list->items = nullptr;
    // Zero capacity sends the next add through the growth path.
    list->count = list->capacity = 0;
}
