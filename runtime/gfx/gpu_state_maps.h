// The ds_maps gpu_set_state reads. Maps belong to the data-structure
// module above this one; until the composition root fills the table there
// are none, and every map index is invalid.
#pragma once

#include <cstdint>

struct RValue;

using GpuStateMapEntry = void (*)(void* context, const RValue* key, const RValue* value);
bool GpuStateMap_VisitNone(int32_t map, GpuStateMapEntry entry, void* context);
struct GpuStateMapServices {
    // Under the data-structure lock, calls entry(context, key, value) for every
    // entry of the map in the map's order; false when there is no such map.
    bool (*visit)(int32_t map, GpuStateMapEntry entry, void* context) = GpuStateMap_VisitNone;
};
// Filled by the composition root; tests put their own table in and the saved one back.
extern GpuStateMapServices g_GpuStateMapServices;
