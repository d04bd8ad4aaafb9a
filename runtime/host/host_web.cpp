/*
 * Gives the web code access to script maps by filling its service slots: headers are stored into a
 * map by index, and a map's entries are handed one by one to a visitor as text. Both hold the
 * data-structure lock throughout and return false when the index names no map.
 */
#include "runtime/host/host_web.h"

#include <string>

#include "runtime/core/value.h"
#include "runtime/core/value_print.h"
#include "runtime/io/http.h"
#include "runtime/lib/ds.h"
#include "runtime/lib/ds_map.h"
#include "runtime/world/event_passes.h"

namespace {

bool AddHeader(int32_t index, const char* key, const char* text) {
    DsMutexLock lock;
    if (!DsMap_Get(index)) return false;
    RValue name;
    RValue_SetString(&name, key);
    RValue value;
    RValue_SetString(&value, text);
    // A header met again keeps its first value.
    DsMap_Get(index)->Add(&name, &value);
    return true;
}

std::string Text(const RValue& value) {
    return RValue_ToText(&value);
}

bool ForEachEntry(int32_t index, HttpMapVisit visit, void* user) {
    DsMutexLock lock;
    CDS_Map* map = DsMap_Get(index);
    if (!map) return false;
    map->ForEach([&](DsMapEntry* entry) {
        // The visitor gets pointers into these two locals, so they are good for the length of that
        // one call.
        std::string key = Text(entry->key);
        std::string value = Text(entry->value);
        visit(user, key.c_str(), (entry->key.kind & KIND_MASK) == VALUE_STRING, value.c_str());
    });
    return true;
}

}  // namespace

void HostWeb_Install() {
    g_HttpMapServices = {AddHeader, ForEachEntry};
    g_EventPassServices.webCollect = Http_PollWorkers;
}
