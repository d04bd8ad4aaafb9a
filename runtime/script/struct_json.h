// Structs as JSON objects: the members of a struct and of its prototypes,
// each converted by Json_FromValue.
#pragma once

struct json_object;
class QVObjectBase;
struct RValue;

// A new json-c object of the object's members along its prototype chain:
// members that are neither unset nor function objects, accessors read through
// their getters and native properties through theirs. A name already added
// (nearer on the chain) is not replaced. A struct met again while it is being
// converted (a cycle) becomes JSON null.
json_object* Struct_ToJsonObject(QVObjectBase* object);

// A new json-c value for a script value (null pointer: JSON null). Interim
// body in struct_json.cpp until the JSON layer brings its own.
json_object* Json_FromValue(const RValue* value);
