#include "runtime/lib/ds_json.h"

#include <json-c/json.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/js_object.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/value_print.h"
#include "runtime/lib/array_ops.h"
#include "runtime/lib/ds.h"
#include "runtime/lib/ds_list.h"
#include "runtime/lib/ds_map.h"
#include "runtime/script/struct_json.h"

namespace {

const char kNan[] = "@@nan$$";
const char kInfinity[] = "@@infinity$$";
const char kMinusInfinity[] = "@@-infinity$$";
const char kInt64Head[] = "@i64@";
const char kInt64Tail[] = "$i64$";

// Containers on the path being converted: a container met again closes a
// cycle and becomes null; a path deeper than the limit ends in null too, so
// neither the conversion nor json-c's printing can run out of stack.
// Each thread converts on its own path.
thread_local std::vector<const void*> g_visiting;

struct Visit {
    bool entered = false;
    explicit Visit(const void* container) {
        if ((int)g_visiting.size() >= kJsonMaxDepth) return;
        for (const void* open : g_visiting)
            if (open == container) return;
        g_visiting.push_back(container);
        entered = true;
    }
    ~Visit() {
        if (entered) g_visiting.pop_back();
    }
    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;
};

json_object* MapMembers(CDS_Map* map);

json_object* ListElements(CDS_List* list) {
    json_object* array = json_object_new_array();
    for (int32_t i = 0; i < list->Size(); ++i) json_object_array_add(array, Json_FromValueFull(&list->m_pItems[i]));
    return array;
}

json_object* NumberToJson(double x) {
    if (std::isnan(x)) return json_object_new_string(kNan);
    if (std::isinf(x)) return json_object_new_string(x > 0 ? kInfinity : kMinusInfinity);
    // A real is a JSON double even when whole: 1 prints as 1.0, so a reader
    // tells it from the integers that int32 and int64 values print as.
    return json_object_new_double(x);
}

json_object* Int64ToJson(int64_t v) {
    if (v >= -2147483647 && v <= 2147483646) return json_object_new_int64(v);
    double d = (double)v;
    // The cast back is defined only inside the int64 range: 2^63 is not.
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && (int64_t)d == v) return json_object_new_double(d);
    char text[48];
    std::snprintf(text, sizeof text, "%s%llx%s", kInt64Head, (unsigned long long)v, kInt64Tail);
    return json_object_new_string(text);
}

// A marker text as the value it stands for; false for any other text.
bool MarkerToValue(const char* text, RValue* out) {
    size_t length = std::strlen(text);
    if (length > 10 && std::strncmp(text, kInt64Head, 5) == 0 && std::strcmp(text + length - 5, kInt64Tail) == 0) {
        // Hex digits up to the first that is not one.
        uint64_t bits = 0;
        for (const char* p = text + 5; *p; ++p) {
            int digit = (*p >= '0' && *p <= '9')   ? *p - '0'
                        : (*p >= 'a' && *p <= 'f') ? *p - 'a' + 10
                        : (*p >= 'A' && *p <= 'F') ? *p - 'A' + 10
                                                   : -1;
            if (digit < 0) break;
            bits = (bits << 4) | (uint64_t)digit;
        }
        *out = (int64_t)bits;
        return true;
    }
    if (!std::strcmp(text, kNan)) {
        *out = std::nan("");
        return true;
    }
    if (!std::strcmp(text, kInfinity) || !std::strcmp(text, kMinusInfinity)) {
        *out = text[2] == '-' ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    return false;
}

void StringToValue(const char* text, RValue* out) {
    if (!MarkerToValue(text, out)) RValue_SetString(out, text);
}

// Booleans, doubles, integers (clamped to 32 bits) and texts of a ds structure.
void ScalarToValue(json_object* json, RValue* out) {
    switch (json_object_get_type(json)) {
        case json_type_boolean: *out = json_object_get_boolean(json) ? 1.0 : 0.0; break;
        case json_type_double: *out = json_object_get_double(json); break;
        case json_type_int: {
            int64_t v = json_object_get_int64(json);
            *out = (double)(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
            break;
        }
        case json_type_string: StringToValue(json_object_get_string(json), out); break;
        default: out->SetUndefined(); break;
    }
}

void NullPointer(RValue* out) {
    out->SetUndefined();
    out->ptr = nullptr;
    out->kind = VALUE_PTR;
}

int32_t NewListFromJson(json_object* array);
int32_t NewMapFromJson(json_object* object);

// An item of a ds structure: objects and arrays become new owned structures.
void DsItemFromJson(json_object* item, RValue* out, bool inMap) {
    out->SetUndefined();
    switch (json_object_get_type(item)) {
        case json_type_null:
            // A null member stays a value a map can hold; a null element is undefined.
            if (inMap) NullPointer(out);
            break;
        case json_type_object:
            *out = (double)NewMapFromJson(item);
            out->kind |= DS_MARK_MAP;
            break;
        case json_type_array:
            *out = (double)NewListFromJson(item);
            out->kind |= DS_MARK_LIST;
            break;
        default: ScalarToValue(item, out); break;
    }
}

int32_t NewListFromJson(json_object* array) {
    int32_t index = DsList_Create();
    size_t n = json_object_array_length(array);
    for (size_t i = 0; i < n; ++i) {
        RValue value;
        DsItemFromJson(json_object_array_get_idx(array, i), &value, false);
        // Looked up again: a nested list may have grown the table.
        DsList_Find(index)->Add(&value);
    }
    return index;
}

void FillMapFromJson(CDS_Map* map, json_object* object) {
    json_object_object_foreach(object, name, item) {
        RValue key;
        RValue_SetString(&key, name);
        RValue value;
        DsItemFromJson(item, &value, true);
        map->Add(&key, &value);
    }
}

int32_t NewMapFromJson(json_object* object) {
    int32_t index = DsMap_AllocIndex();
    CDS_Map* map = new CDS_Map();
    Ds_Table(DS_KIND_MAP).m_items[index] = map;
    FillMapFromJson(map, object);
    return index;
}

json_object* MapMembers(CDS_Map* map) {
    json_object* object = json_object_new_object();
    map->ForEach([&](DsMapEntry* entry) {
        RValue key = entry->key;
        key.kind &= KIND_MASK;
        std::string name = (key.kind == VALUE_STRING && key.CStrOrNull()) ? key.CStrOrNull() : RValue_ToText(&key);
        json_object_object_add(object, name.c_str(), Json_FromValueFull(&entry->value));
    });
    return object;
}

// Well-formed UTF-8 as RFC 3629 has it: the shortest form of each code
// point, none of the surrogates U+D800..U+DFFF and nothing above U+10FFFF.
// The tokener's own check lets those through, and a text that decodes to
// them differs from reader to reader.
bool IsStrictUtf8(const unsigned char* p, size_t length) {
    const unsigned char* end = p + length;
    while (p < end) {
        unsigned char c = *p++;
        if (c < 0x80) continue;
        int more;
        unsigned char low = 0x80, high = 0xBF;  // bounds of the byte after the lead
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0) low = 0xA0;   // overlong below U+0800
            if (c == 0xED) high = 0x9F;  // the surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0) low = 0x90;   // overlong below U+10000
            if (c == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return false;  // a continuation byte, an overlong C0/C1 lead or F5..FF
        }
        if (end - p < more) return false;
        if (p[0] < low || p[0] > high) return false;
        for (int i = 1; i < more; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        p += more;
    }
    return true;
}

// The text as the tokener reads it, bounded in depth and checked as UTF-8.
json_object* ParseBounded(const char* text) {
    size_t length = std::strlen(text);
    if (length >= (size_t)INT_MAX) return nullptr;
    if (!IsStrictUtf8(reinterpret_cast<const unsigned char*>(text), length)) return nullptr;
    json_tokener* tokener = json_tokener_new_ex(kJsonMaxDepth);
    if (!tokener) return nullptr;
    json_tokener_set_flags(tokener, JSON_TOKENER_VALIDATE_UTF8);
    // The terminating NUL is part of the input, so a bare number ends there.
    json_object* root = json_tokener_parse_ex(tokener, text, (int)length + 1);
    if (json_tokener_get_error(tokener) != json_tokener_success) {
        json_object_put(root);
        root = nullptr;
    }
    json_tokener_free(tokener);
    return root;
}

}  // namespace

json_object* Json_ParseText(const char* text) {
    return text ? ParseBounded(text) : nullptr;
}

json_object* Json_FromValueFull(const RValue* value) {
    if ((value->kind & (DS_MARK_MAP | DS_MARK_LIST)) && !Kind_HoldsRef(value->kind)) {
        int32_t index = Ds_MarkedIndex(value);
        DsMutexLock lock;
        if (value->kind & DS_MARK_MAP) {
            CDS_Map* map = static_cast<CDS_Map*>(DsTable_Get(Ds_Table(DS_KIND_MAP), index));
            if (!map) return nullptr;
            Visit visit(map);
            return visit.entered ? MapMembers(map) : nullptr;
        }
        CDS_List* list = DsList_Find(index);
        if (!list) return nullptr;
        Visit visit(list);
        return visit.entered ? ListElements(list) : nullptr;
    }
    switch (value->kind & KIND_MASK) {
        case VALUE_NUMBER: return NumberToJson(value->val);
        case VALUE_STRING: return json_object_new_string(value->CStrOrEmpty());
        case VALUE_ARRAY: {
            if (!value->pArray) return json_object_new_array();
            Visit visit(value->pArray);
            if (!visit.entered) return nullptr;
            json_object* array = json_object_new_array();
            for (int32_t i = 0; i < value->pArray->m_length; ++i)
                json_object_array_add(array, Json_FromValueFull(&value->pArray->m_elements[i]));
            return array;
        }
        case VALUE_STRUCT: {
            if (!value->pObj || Struct_IsConverting(value->pObj)) return nullptr;
            Visit visit(value->pObj);
            return visit.entered ? Struct_ToJsonObject(value->pObj) : nullptr;
        }
        case VALUE_INT32: return json_object_new_int64(value->v32);
        case VALUE_REF: return json_object_new_int64((int32_t)(value->v64 & 0xffffffff));
        case VALUE_INT64: return Int64ToJson(value->v64);
        // NaN is not 0, so it is true.
        case VALUE_BOOL: return json_object_new_boolean(!(value->val == 0.0));
        case VALUE_PTR: {
            if (!value->ptr) return nullptr;
            char text[32];
            std::snprintf(text, sizeof text, "%p", value->ptr);
            return json_object_new_string(text);
        }
        default: return nullptr;
    }
}

json_object* DsMap_ToJsonObject(int32_t index) {
    DsMutexLock lock;
    CDS_Map* map = static_cast<CDS_Map*>(DsTable_Get(Ds_Table(DS_KIND_MAP), index));
    return map ? MapMembers(map) : nullptr;
}

int32_t DsMap_FromJsonObject(json_object* object) {
    DsMutexLock lock;
    return NewMapFromJson(object);
}

void Json_ToValue(json_object* json, RValue* out) {
    out->SetUndefined();
    switch (json_object_get_type(json)) {
        case json_type_null: NullPointer(out); break;
        case json_type_boolean: *out = json_object_get_boolean(json) ? 1.0 : 0.0; break;
        case json_type_double: *out = json_object_get_double(json); break;
        case json_type_int: {
            int64_t v = json_object_get_int64(json);
            if (v > 2147483647 || v < -2147483647)
                *out = v;
            else
                *out = (double)v;
            break;
        }
        case json_type_string: StringToValue(json_object_get_string(json), out); break;
        case json_type_object: {
            JS_NewObject(out);
            out->pObj->m_className = "___struct___";
            json_object_object_foreach(json, name, item) {
                RValue member;
                Json_ToValue(item, &member);
                out->pObj->SetMemberValue(name, &member, 7);
            }
            break;
        }
        case json_type_array: {
            Array_NewValue(out);
            // From the last index down, so the element buffer is allocated once.
            for (int i = (int)json_object_array_length(json) - 1; i >= 0; --i) {
                RValue element;
                Json_ToValue(json_object_array_get_idx(json, (size_t)i), &element);
                RValue_StoreArrayElement(out, &element, nullptr, i);
            }
            break;
        }
    }
}

bool Json_ParseToValue(RValue* out, const char* text) {
    out->SetUndefined();
    if (!text) return true;
    json_object* root = ParseBounded(text);
    if (!root) return false;
    Json_ToValue(root, out);
    json_object_put(root);
    return true;
}

char* DsMap_ToJsonText(int32_t index) {
    DsMutexLock lock;
    CDS_Map* map = static_cast<CDS_Map*>(DsTable_Get(Ds_Table(DS_KIND_MAP), index));
    if (!map) return nullptr;
    // Saved maps count themselves as open, so a cycle closes at its first return.
    Visit visit(map);
    json_object* object = MapMembers(map);
    const char* text = json_object_to_json_string_ext(object, JSON_C_TO_STRING_PLAIN);
    size_t length = std::strlen(text);
    char* out = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(out, text, length + 1);
    json_object_put(object);
    return out;
}

int32_t DsMap_FromJsonText(const char* text) {
    json_object* root = Json_ParseText(text);
    if (!root) return -1;
    int32_t index = -1;
    if (json_object_get_type(root) == json_type_object) index = DsMap_FromJsonObject(root);
    json_object_put(root);
    return index;
}
