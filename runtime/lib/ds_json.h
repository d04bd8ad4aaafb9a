// JSON text of maps: nested lists and maps follow the owned-structure marks.
// The file layer's JSON builtins build on these.
#pragma once

#include <cstdint>

// The map in slot index as JSON text (freed with MemoryManager::Free), or
// null when there is no such map. Holds DsMutex.
char* DsMap_ToJsonText(int32_t index);
// A new map (objects nested in it become owned maps, arrays owned lists), or
// -1 when the text is not a JSON object.
int32_t DsMap_FromJsonText(const char* text);
