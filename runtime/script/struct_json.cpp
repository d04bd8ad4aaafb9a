// Structs as JSON objects.
#include "runtime/script/struct_json.h"

#include <json-c/json.h>

#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/js_object.h"

namespace {

// Structs being converted, so a cycle ends in null instead of recursing for ever.
std::vector<const QVObjectBase*> g_converting;

// Ties the push and pop to a scope, so g_converting mirrors the nesting of conversions even when
// an exception unwinds.
struct ConvertingEntry {
    explicit ConvertingEntry(const QVObjectBase* object) { g_converting.push_back(object); }
    ~ConvertingEntry() { g_converting.pop_back(); }
    ConvertingEntry(const ConvertingEntry&) = delete;
    ConvertingEntry& operator=(const ConvertingEntry&) = delete;
};

bool IsConverting(const QVObjectBase* object) {
    for (const QVObjectBase* o : g_converting)
        if (o == object) return true;
    return false;
}

}  // namespace

json_object* Struct_ToJsonObject(QVObjectBase* object) {
    json_object* json = json_object_new_object();
    if (!object) return json;
    ConvertingEntry entry(object);
    // Own members come before inherited ones and the first writer of a name wins: an own x = 1
    // hides a prototype's x = 2.
    for (QVObjectBase* holder = object; holder; holder = holder->m_pPrototype) {
        struct Member {
            int slot;
            RValue value;
        };
        // Members are copied out first because a getter run below may execute code that changes
        // the holder during the walk.
        std::vector<Member> members;
        holder->ForEachMember([&](int slot, RValue* value) {
            uint32_t kind = value->kind & KIND_MASK;
            if (kind == VALUE_UNSET) return;
            // A skipped method claims no name, so a prototype's data member of the same name still
            // appears.
            if (kind == VALUE_STRUCT && QVObjectBase::IsMethod(value->pObj)) return;
            members.push_back({slot, *value});
        });
        for (Member& member : members) {
            const char* name = g_QVObjectServices.slotName(member.slot);
            // The test is for the key, so a member already written as null also hides inherited
            // ones.
            if (!name || json_object_object_get_ex(json, name, nullptr)) continue;
            RValue read;
            const RValue* value = &member.value;
            if (JS_IsAccessorProperty(value)) {
                read.kind = VALUE_UNDEFINED;
                // The getter runs on the object being converted, not on the prototype that holds
                // the property.
                JS_CallAccessorGetter(reinterpret_cast<CInstance*>(object), &read, value);
                value = &read;
            } else if (NativeProperty_Is(value)) {
                NativeProperty_Get(value->pObj, &read, object, ARRAY_INDEX_NONE);
                value = &read;
            }
            // The JSON object takes ownership of the converted value; a null pointer is stored as
            // JSON null.
            json_object_object_add(json, name, Json_FromValue(value));
        }
    }
    return json;
}

namespace {

json_object* BasicFromValue(const RValue* value);
// Nested values go through this pointer too, so a replacement converter also handles the members
// and elements inside structs and arrays.
JsonValueConverter g_converter = BasicFromValue;

// Numbers, texts, truth values, arrays and structs; everything else is null.
json_object* BasicFromValue(const RValue* value) {
    switch (value->kind & KIND_MASK) {
        // A real prints as a JSON double even when whole (1.0), as the full
        // conversion of the data-structure module does.
        case VALUE_NUMBER:
            return json_object_new_double(value->val);
        case VALUE_INT32:
            return json_object_new_int64(value->v32);
        case VALUE_INT64:
            return json_object_new_int64(value->v64);
        case VALUE_BOOL:
            return json_object_new_boolean(value->val != 0.0);
        case VALUE_STRING:
            return json_object_new_string(value->CStrOrEmpty());
        case VALUE_ARRAY: {
            json_object* array = json_object_new_array();
            // An array value with no storage gives [].
            if (const RValueArray* elements = value->pArray)
                for (int32_t i = 0; i < elements->m_length; ++i)
                    json_object_array_add(array, Json_FromValue(&elements->m_elements[i]));
            return array;
        }
        case VALUE_STRUCT:
            // With a.me = a, the inner reference gives {"me": null}. A struct held by two sibling
            // members is written out twice, since its entry is popped after the first.
            if (!value->pObj || IsConverting(value->pObj)) return nullptr;
            return Struct_ToJsonObject(value->pObj);
        default:
            return nullptr;
    }
}

}  // namespace

// Struct_ToJsonObject does not make this test itself, so a converter must ask before passing it a
// struct.
bool Struct_IsConverting(const QVObjectBase* object) {
    return IsConverting(object);
}

json_object* Json_FromValue(const RValue* value) {
    return g_converter(value);
}

// Passing null restores the basic converter; the returned one lets a caller put the earlier choice
// back.
JsonValueConverter Json_SetValueConverter(JsonValueConverter converter) {
    JsonValueConverter previous = g_converter;
    g_converter = converter ? converter : BasicFromValue;
    return previous;
}
