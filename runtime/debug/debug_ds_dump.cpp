// Pages of the six data-structure kinds, their slot counts, and the write
// of one element. A structure is looked up in its slot table without
// raising: an index outside the table or an empty slot is missing. No
// position outside a structure is ever read or written.
#include <cstdint>

#include "runtime/core/value.h"
#include "runtime/debug/debug_dumps.h"
#include "runtime/debug/debug_wire.h"
#include "runtime/lib/ds.h"
#include "runtime/lib/ds_grid.h"
#include "runtime/lib/ds_list.h"
#include "runtime/lib/ds_map.h"
#include "runtime/lib/ds_queue.h"
#include "runtime/script/console.h"

namespace {

constexpr int32_t kPageLimit = 50;
constexpr int64_t kWholeGridLimit = 400;

enum class DsPageKind : uint32_t { List = 0, Map = 1, Stack = 2, Queue = 3, Priority = 4, Grid = 5 };

template <typename T>
T* Find(int tableKind, int32_t index) {
    return static_cast<T*>(DsTable_Get(Ds_Table(tableKind), index));
}

// u32 size, s32 n; a negative start becomes 0 and sends the whole
// structure only when it is small.
int32_t WritePageHeader(WireWriter& out, int32_t size, int32_t& start) {
    out.U32(uint32_t(size));
    int32_t n;
    if (start < 0) {
        start = 0;
        n = size <= kPageLimit ? size : 0;
    } else {
        const int64_t left = int64_t(size) - start;
        n = int32_t(left > kPageLimit ? kPageLimit : left < INT32_MIN ? INT32_MIN : left);
    }
    out.S32(n);
    return n;
}

void WriteList(WireWriter& out, int32_t index, int32_t start) {
    CDS_List* list = Find<CDS_List>(DS_KIND_LIST, index);
    if (!list) return out.U32(0xFFFFFFFFu);
    const int32_t n = WritePageHeader(out, list->m_count, start);
    for (int32_t i = 0; i < n; ++i) Debug_WriteValue(out, list->m_pItems[start + i]);
}

void WriteMap(WireWriter& out, int32_t index, int32_t start) {
    DsMutexLock hold;
    CDS_Map* map = Find<CDS_Map>(DS_KIND_MAP, index);
    if (!map) return out.U32(0xFFFFFFFFu);
    const int32_t size = map->Size();
    const int32_t n = WritePageHeader(out, size, start);
    int32_t seen = 0, written = 0;
    map->ForEach([&](DsMapEntry* entry) {
        if (written >= n || !entry) return;
        if (seen++ < start) return;
        Debug_WriteValue(out, entry->key);
        Debug_WriteValue(out, entry->value);
        ++written;
    });
    if (written < n)
        g_pDebugConsole->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", int(size), int(start), int(n));
}

void WriteStack(WireWriter& out, int32_t index, int32_t start) {
    CDS_Stack* stack = Find<CDS_Stack>(DS_KIND_STACK, index);
    if (!stack) return out.U32(0xFFFFFFFFu);
    const int32_t n = WritePageHeader(out, stack->m_count, start);
    for (int32_t i = 0; i < n; ++i) Debug_WriteValue(out, stack->m_pItems[stack->m_count - 1 - start - i]);
}

void WriteQueue(WireWriter& out, int32_t index, int32_t start) {
    CDS_Queue* queue = Find<CDS_Queue>(DS_KIND_QUEUE, index);
    if (!queue) return out.U32(0xFFFFFFFFu);
    const int32_t n = WritePageHeader(out, queue->Size(), start);
    for (int32_t i = 0; i < n; ++i) Debug_WriteValue(out, queue->m_pItems[queue->m_head + start + i]);
}

void WritePriority(WireWriter& out, int32_t index, int32_t start) {
    CDS_Priority* priority = Find<CDS_Priority>(DS_KIND_PRIORITY, index);
    if (!priority) return out.U32(0xFFFFFFFFu);
    const int32_t n = WritePageHeader(out, priority->m_count, start);
    for (int32_t i = 0; i < n; ++i) {
        Debug_WriteValue(out, priority->m_pValues[start + i]);
        const RValue& p = priority->m_pPriorities[start + i];
        out.F64((p.kind & 0x00FFFFFFu) == VALUE_NUMBER || (p.kind & 0x00FFFFFFu) == VALUE_BOOL ? p.val : 0.0);
    }
}

// u32 width, u32 height, u32 c, then c columns of height cells. A start
// column outside the grid sends no column.
void WriteGrid(WireWriter& out, int32_t index, int32_t start) {
    CDS_Grid* grid = Find<CDS_Grid>(DS_KIND_GRID, index);
    if (!grid) return out.U32(0xFFFFFFFFu);
    const int32_t width = grid->HasCells() ? grid->m_width : 0, height = grid->HasCells() ? grid->m_height : 0;
    out.U32(uint32_t(width));
    out.U32(uint32_t(height));
    int32_t first = 0, columns = 0;
    if (start < 0) {
        columns = int64_t(width) * height <= kWholeGridLimit ? width : 0;
    } else if (start < width) {
        first = start;
        columns = 1;
    }
    out.U32(uint32_t(columns));
    for (int32_t x = first; x < first + columns; ++x)
        for (int32_t y = 0; y < height; ++y) Debug_WriteValue(out, *grid->Cell(x, y));
}

// The element a write replaces, or null when there is none; the map's
// entry is found by walking the bucket order to the position.
RValue* ElementOf(uint32_t kind, int32_t index, int32_t position, int32_t row, DS_GCProxy** proxy) {
    if (position < 0) return nullptr;
    switch (DsPageKind(kind)) {
    case DsPageKind::List: {
        CDS_List* list = Find<CDS_List>(DS_KIND_LIST, index);
        if (!list || position >= list->m_count) return nullptr;
        *proxy = list->m_pProxy;
        return &list->m_pItems[position];
    }
    case DsPageKind::Map: {
        CDS_Map* map = Find<CDS_Map>(DS_KIND_MAP, index);
        if (!map || position >= map->Size()) return nullptr;
        RValue* found = nullptr;
        int32_t seen = 0;
        map->ForEach([&](DsMapEntry* entry) {
            if (!found && entry && seen++ == position) found = &entry->value;
        });
        *proxy = map->m_pProxy;
        return found;
    }
    case DsPageKind::Stack: {
        CDS_Stack* stack = Find<CDS_Stack>(DS_KIND_STACK, index);
        if (!stack || position >= stack->m_count) return nullptr;
        *proxy = stack->m_pProxy;
        return &stack->m_pItems[stack->m_count - 1 - position];
    }
    case DsPageKind::Queue: {
        CDS_Queue* queue = Find<CDS_Queue>(DS_KIND_QUEUE, index);
        if (!queue || position >= queue->Size()) return nullptr;
        *proxy = queue->m_pProxy;
        return &queue->m_pItems[queue->m_head + position];
    }
    case DsPageKind::Priority: {
        CDS_Priority* priority = Find<CDS_Priority>(DS_KIND_PRIORITY, index);
        if (!priority || position >= priority->m_count) return nullptr;
        *proxy = priority->m_pProxy;
        return &priority->m_pValues[position];
    }
    case DsPageKind::Grid: {
        CDS_Grid* grid = Find<CDS_Grid>(DS_KIND_GRID, index);
        if (!grid || !grid->Inside(position, row)) return nullptr;
        *proxy = grid->m_pProxy;
        return grid->Cell(position, row);
    }
    }
    return nullptr;
}

}  // namespace

void Debug_WriteDsCounts(WireWriter& out) {
    for (int kind : {DS_KIND_LIST, DS_KIND_STACK, DS_KIND_MAP, DS_KIND_QUEUE, DS_KIND_PRIORITY, DS_KIND_GRID})
        out.U32(uint32_t(Ds_Table(kind).m_count));
}

void Debug_WriteDsPage(WireWriter& out, uint32_t kind, int32_t index, int32_t start) {
    switch (DsPageKind(kind)) {
    case DsPageKind::List: return WriteList(out, index, start);
    case DsPageKind::Map: return WriteMap(out, index, start);
    case DsPageKind::Stack: return WriteStack(out, index, start);
    case DsPageKind::Queue: return WriteQueue(out, index, start);
    case DsPageKind::Priority: return WritePriority(out, index, start);
    case DsPageKind::Grid: return WriteGrid(out, index, start);
    }
}

bool Debug_SetDsElement(uint32_t kind, int32_t index, int32_t position, int32_t row, const RValue& value) {
    if (kind > uint32_t(DsPageKind::Grid)) return false;
    DsMutexLock hold;
    DS_GCProxy* proxy = nullptr;
    RValue* element = ElementOf(kind, index, position, row, &proxy);
    if (!element) return false;
    Ds_Store(proxy, element, &value);
    return true;
}
