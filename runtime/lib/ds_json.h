// JSON: the mapping between json-c values and the runtime's values, in two
// families: ds maps and lists (owned nested structures follow their marks),
// and plain values, arrays and structs. Numbers JSON cannot carry (NaN, the
// infinities, 64-bit integers beyond a double) travel as marker texts.
//
// JSON text is untrusted: nesting deeper than kJsonMaxDepth, invalid UTF-8
// and malformed text fail to parse; values nested deeper than that convert
// to null at the depth where they pass it, as a cycle does where it closes.
#pragma once

#include <cstdint>

struct RValue;
struct json_object;

constexpr int kJsonMaxDepth = 256;

// The map in slot index as plain JSON text (freed with MemoryManager::Free),
// or null when there is no such map. Holds DsMutex.
char* DsMap_ToJsonText(int32_t index);
// A new map (objects nested in it become owned maps, arrays owned lists), or
// -1 when the text is not a JSON object.
int32_t DsMap_FromJsonText(const char* text);

// Parses untrusted text; null when it does not parse (the text "null" too).
json_object* Json_ParseText(const char* text);
// A new json-c value for any value, ds marks included (null: JSON null).
json_object* Json_FromValueFull(const RValue* value);
// The map's JSON object, the map itself not counted as being converted.
json_object* DsMap_ToJsonObject(int32_t index);
// A new map from a JSON object, in the lowest free slot. Holds DsMutex.
int32_t DsMap_FromJsonObject(json_object* object);
// The value a JSON value describes: objects become structs, arrays arrays.
void Json_ToValue(json_object* json, RValue* out);
// out becomes undefined; a null text leaves it so and succeeds; false when
// the text does not parse.
bool Json_ParseToValue(RValue* out, const char* text);

// Registers json_encode, json_decode, json_stringify and json_parse (of the
// file module).
void Json_RegisterBuiltins();
// Installs the full conversion behind Json_FromValue.
void Json_Install();
