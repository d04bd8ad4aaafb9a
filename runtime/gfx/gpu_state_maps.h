// The ds_maps gpu_set_state reads. Maps belong to the data-structure
// module above this one; until the composition root fills the table there
// are none, and every map index is invalid.
#pragma once

#include <cstdint>

struct RValue;

struct GpuStateMapServices {
    // Under the data-structure lock, calls entry(context, key, value) for every
    // entry of the map in the map's order; false when there is no such map.
    bool (*visit)(int32_t map, void (*entry)(void* context, const RValue* key, const RValue* value),
                  void* context) = nullptr;
};
extern GpuStateMapServices g_GpuStateMapServices;
// Null entries get the default; returns the previous table.
GpuStateMapServices GpuState_SetMapServices(const GpuStateMapServices& services);
