// A growable list of pointers that adds each pointer at most once (the
// runtime's pending lists). Its array comes from the memory manager.
#pragma once

#include <cstdint>

struct PointerList {
    void** items;
    int32_t count;
    int32_t capacity;
};

// Index of the pointer, appending it when absent. A full list doubles its
// capacity (from 1) before the search, so it may grow even on a hit.
int32_t PointerList_AddUnique(PointerList* list, void* pointer);
void PointerList_Free(PointerList* list);
