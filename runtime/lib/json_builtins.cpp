// json_encode, json_decode, json_stringify and json_parse, registered with
// the file module's builtins after its own.
#include <json-c/json.h>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/lib/ds.h"
#include "runtime/lib/ds_json.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/struct_json.h"

namespace {

// Takes over the caller's reference to json. The printed text belongs to the json object and goes
// with it, so result must be set before the put. A null pointer is how json-c represents JSON
// null; it prints as null and the put ignores it.
void SetPrinted(RValue& result, json_object* json, bool pretty) {
    RValue_SetString(&result, json_object_to_json_string_ext(json, pretty ? JSON_C_TO_STRING_PRETTY
                                                                          : JSON_C_TO_STRING_PLAIN));
    json_object_put(json);
}

BUILTIN_ROUTINE(F_JsonEncode) {
    // A call without arguments takes the same path as a negative index: object stays null and the
    // script gets an empty string.
    int32_t index = argc > 0 ? QVGetRef(args, 0, REFTYPE_DS_MAP, true) : -1;
    json_object* object = index >= 0 ? DsMap_ToJsonObject(index) : nullptr;
    if (!object) {
        RValue_SetString(&result, "");
        return;
    }
    SetPrinted(result, object, argc > 1 && QVGetBool(args, 1));
}

BUILTIN_ROUTINE(F_JsonDecode) {
    const char* text = args[0].Kind() == VALUE_STRING ? args[0].CStrOrNull() : nullptr;
    if (!text) {
        Ds_SetReference(&result, DS_KIND_MAP, -1);
        return;
    }
    json_object* root = Json_ParseText(text);
    // Anything but an object is kept under "default": unparsable text as its text.
    if (!root || json_object_get_type(root) != json_type_object) {
        json_object* holder = json_object_new_object();
        // The holder takes over root's reference, so the single put below frees both. The text
        // [1,2] becomes a map whose "default" entry is the list.
        json_object_object_add(holder, "default", root ? root : json_object_new_string(text));
        root = holder;
    }
    int32_t index = DsMap_FromJsonObject(root);
    // Released only after the map has been built from it.
    json_object_put(root);
    Ds_SetReference(&result, DS_KIND_MAP, index);
}

BUILTIN_ROUTINE(F_JsonStringify) {
    if (argc < 1) {
        Error_ReportText("json_stringify expects a parameter");
        return;
    }
    SetPrinted(result, Json_FromValue(&args[0]), argc > 1 && QVGetBool(args, 1));
}

BUILTIN_ROUTINE(F_JsonParse) {
    if (args[0].Kind() != VALUE_STRING) {
        Error_ReportText("json_parse : expects a string argument");
        return;
    }
    // The parser writes straight into result; a failure is reported after it returns.
    if (!Json_ParseToValue(&result, args[0].CStrOrNull())) Error_ReportText("JSON parse error");
}

}  // namespace

void Json_RegisterBuiltins() {
    // Registered with -1 because the second argument, which turns on indented output, may be left
    // out; json_stringify does the same.
    Code_Function_Add("json_encode", F_JsonEncode, -1, 1);
    Code_Function_Add("json_decode", F_JsonDecode, 1, 1);
    Code_Function_Add("json_stringify", F_JsonStringify, -1, 1);
    Code_Function_Add("json_parse", F_JsonParse, 1, 1);
}

void Json_Install() {
    Json_SetValueConverter(Json_FromValueFull);
}
