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

// True while the struct's members are being converted (a cycle closes there).
bool Struct_IsConverting(const QVObjectBase* object);

// A new json-c value for a script value (null pointer: JSON null). The JSON
// layer installs the full conversion (ds structures, markers for numbers JSON
// cannot carry); until then numbers, texts, truth values, arrays and structs
// convert and everything else is null.
json_object* Json_FromValue(const RValue* value);
using JsonValueConverter = json_object* (*)(const RValue* value);
// Installs the conversion Json_FromValue uses (null: the built-in one);
// returns the previous one.
JsonValueConverter Json_SetValueConverter(JsonValueConverter converter);
