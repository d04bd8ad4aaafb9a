#include "runtime/lib/ds_json.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <cstring>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/memory_manager.h"
#include "runtime/lib/ds_list.h"
#include "runtime/lib/ds_map.h"

namespace {

// Structures on the path being written: ownership may form a cycle, which
// is written as null where it closes.
struct Path {
    std::vector<const void*> open;
    bool Contains(const void* p) const {
        for (const void* q : open)
            if (q == p) return true;
        return false;
    }
};

json_object* MapToJson(CDS_Map* map, Path& path);
json_object* ListToJson(CDS_List* list, Path& path);

json_object* ValueToJson(const RValue* value, Path& path) {
    if ((value->kind & (DS_MARK_MAP | DS_MARK_LIST)) && !Kind_HoldsRef(value->kind)) {
        int32_t index = Ds_MarkedIndex(value);
        if (value->kind & DS_MARK_MAP) {
            CDS_Map* map = static_cast<CDS_Map*>(DsTable_Get(Ds_Table(DS_KIND_MAP), index));
            return map ? MapToJson(map, path) : nullptr;
        }
        CDS_List* list = DsList_Find(index);
        return list ? ListToJson(list, path) : nullptr;
    }
    switch (value->kind & KIND_MASK) {
        case VALUE_NUMBER: {
            double x = value->val;
            if (std::isfinite(x) && x == std::floor(x) && std::fabs(x) < 9.0e15) return json_object_new_int64((int64_t)x);
            return json_object_new_double(x);
        }
        case VALUE_STRING: return json_object_new_string(value->CStrOrEmpty());
        case VALUE_BOOL: return json_object_new_boolean(value->val != 0);
        case VALUE_INT32: return json_object_new_int64(value->v32);
        case VALUE_INT64: return json_object_new_int64(value->v64);
        case VALUE_ARRAY: {
            json_object* array = json_object_new_array();
            if (value->pArray)
                for (int32_t i = 0; i < value->pArray->m_length; ++i)
                    json_object_array_add(array, ValueToJson(&value->pArray->m_elements[i], path));
            return array;
        }
        default: return nullptr;
    }
}

json_object* MapToJson(CDS_Map* map, Path& path) {
    if (path.Contains(map)) return nullptr;
    path.open.push_back(map);
    json_object* object = json_object_new_object();
    map->ForEach([&](DsMapEntry* entry) {
        RValue key = entry->key;
        key.kind &= KIND_MASK;
        const char* name = (key.kind == VALUE_STRING) ? key.CStrOrEmpty() : nullptr;
        std::string text;
        if (!name) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.17g", RValue_ToReal(&key));
            text = buffer;
            name = text.c_str();
        }
        json_object_object_add(object, name, ValueToJson(&entry->value, path));
    });
    path.open.pop_back();
    return object;
}

json_object* ListToJson(CDS_List* list, Path& path) {
    if (path.Contains(list)) return nullptr;
    path.open.push_back(list);
    json_object* array = json_object_new_array();
    for (int32_t i = 0; i < list->Size(); ++i) json_object_array_add(array, ValueToJson(&list->m_pItems[i], path));
    path.open.pop_back();
    return array;
}

int32_t NewMapFromJson(json_object* object);
int32_t NewListFromJson(json_object* array);

// The value of a JSON item, held in an undefined value: objects and arrays
// become new maps and lists, marked as owned by their container.
void ValueFromJson(RValue& value, json_object* item) {
    value.kind = VALUE_UNDEFINED;
    switch (json_object_get_type(item)) {
        case json_type_object: value = RValue((double)NewMapFromJson(item)); value.kind |= DS_MARK_MAP; break;
        case json_type_array: value = RValue((double)NewListFromJson(item)); value.kind |= DS_MARK_LIST; break;
        case json_type_string: RValue_SetString(&value, json_object_get_string(item)); break;
        case json_type_int:
        case json_type_double:
        case json_type_boolean: value = RValue(json_object_get_double(item)); break;
        default: break;
    }
}

int32_t NewListFromJson(json_object* array) {
    int32_t index = DsList_Create();
    CDS_List* list = DsList_Find(index);
    size_t n = json_object_array_length(array);
    for (size_t i = 0; i < n; ++i) {
        json_object* item = json_object_array_get_idx(array, i);
        RValue value;
        ValueFromJson(value, item);
        list->Add(&value);
    }
    return index;
}

int32_t NewMapFromJson(json_object* object) {
    CDS_Map* map = new CDS_Map();
    json_object_object_foreach(object, name, item) {
        RValue key;
        RValue_SetString(&key, name);
        RValue value;
        ValueFromJson(value, item);
        map->Add(&key, &value);
    }
    int32_t index = DsMap_AllocIndex();
    Ds_Table(DS_KIND_MAP).m_items[index] = map;
    return index;
}

}  // namespace

char* DsMap_ToJsonText(int32_t index) {
    DsMutexLock lock;
    CDS_Map* map = static_cast<CDS_Map*>(DsTable_Get(Ds_Table(DS_KIND_MAP), index));
    if (!map) return nullptr;
    Path path;
    json_object* object = MapToJson(map, path);
    const char* text = json_object_to_json_string_ext(object, JSON_C_TO_STRING_PLAIN);
    size_t length = std::strlen(text);
    char* out = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(out, text, length + 1);
    json_object_put(object);
    return out;
}

int32_t DsMap_FromJsonText(const char* text) {
    if (!text) return -1;
    json_object* root = json_tokener_parse(text);
    if (!root) return -1;
    int32_t index = -1;
    if (json_object_get_type(root) == json_type_object) {
        DsMutexLock lock;
        index = NewMapFromJson(root);
    }
    json_object_put(root);
    return index;
}
