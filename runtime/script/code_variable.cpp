// Variable-name slot tables: the preset names of the game's own variables,
// the slot-name array behind slot ids 100000 + k, and the map from name to slot.
#include "runtime/script/code_variable.h"

#include <cstring>
#include <vector>

#include "runtime/core/code_alloc.h"
#include "runtime/core/hash_map.h"
#include "runtime/core/object.h"
#include "runtime/script/builtin_variable.h"

namespace {

// A growable array of owned name copies; null entries are free positions.
struct NameArray {
    char** names = nullptr;
    int capacity = 0;
    int used = 0;

    void Reset(int newCapacity) {
        Clear();
        if (newCapacity < 0) newCapacity = 0;
        capacity = newCapacity;
        names = capacity ? static_cast<char**>(Code_Alloc(sizeof(char*) * capacity)) : nullptr;
        if (names) std::memset(names, 0, sizeof(char*) * capacity);
    }
    void Clear() {
        for (int i = 0; i < used; ++i) Code_Free(names[i]);
        Code_Free(names);
        names = nullptr;
        capacity = used = 0;
    }
    // Makes position `position` addressable, growing by steps of 8.
    void Reach(int position) {
        if (position < capacity) return;
        int newCapacity = capacity;
        while (newCapacity <= position) newCapacity += 8;
        names = static_cast<char**>(Code_Realloc(names, sizeof(char*) * newCapacity));
        std::memset(names + capacity, 0, sizeof(char*) * (newCapacity - capacity));
        capacity = newCapacity;
    }
    void Put(int position, const char* name) {
        Reach(position);
        Code_Free(names[position]);
        names[position] = Copy(name);
        if (used <= position) used = position + 1;
    }
    int FirstFree() const {
        for (int i = 0; i < used; ++i)
            if (!names[i]) return i;
        return used;
    }
    static char* Copy(const char* name) {
        size_t length = std::strlen(name) + 1;
        char* copy = static_cast<char*>(Code_Alloc(length));
        std::memcpy(copy, name, length);
        return copy;
    }
};

NameArray g_presetNames;
// Each preset name's first position, keyed by the array's own copies: a game
// presets thousands of names, and each is looked up as it is preset.
CHashMapString<int32_t>* g_presetIndex = nullptr;
NameArray g_slotNames;
// The name map's keys are its own copies (g_mapKeys), so entries of the
// slot-name array can be replaced without leaving a key dangling.
CHashMapString<int32_t>* g_nameMap = nullptr;
std::vector<char*> g_mapKeys;
int g_globalCount = 0;
int g_instanceCount = 0;
int g_localCount = 0;

void MapReset(bool recreate) {
    delete g_nameMap;
    g_nameMap = recreate ? new CHashMapString<int32_t>(128) : nullptr;
    for (char* key : g_mapKeys) Code_Free(key);
    g_mapKeys.clear();
}

int MapFind(const char* name) {
    if (!g_nameMap) return -1;
    auto* entry = g_nameMap->Find(name);
    return entry ? entry->value : -1;
}

void MapPut(const char* name, int slot) {
    if (!g_nameMap) MapReset(true);
    if (auto* entry = g_nameMap->Find(name)) {
        entry->value = slot;
        return;
    }
    char* key = NameArray::Copy(name);
    g_mapKeys.push_back(key);
    g_nameMap->Insert(key, slot);
}

void PresetReset(int capacity) {
    delete g_presetIndex;
    g_presetIndex = nullptr;
    if (capacity >= 0) g_presetNames.Reset(capacity);
    else g_presetNames.Clear();
}

int PresetFind(const char* name) {
    if (!g_presetIndex) return -1;
    auto* entry = g_presetIndex->Find(name);
    return entry ? entry->value : -1;
}

int NewSlotAt(int position, const char* name) {
    g_slotNames.Put(position, name);
    int slot = VARIABLE_SLOT_BASE + position;
    MapPut(name, slot);
    return slot;
}

}  // namespace

void Code_Variable_Init(int globals, int instances, int locals) {
    PresetReset(globals);
    g_slotNames.Reset(instances);
    MapReset(true);
    QVObject_ForgetDisposeSlot();
    Code_Variable_SetCounts(globals, instances, locals);
}

void Code_Variable_Free() {
    PresetReset(-1);
    g_slotNames.Clear();
    MapReset(false);
    QVObject_ForgetDisposeSlot();
    Code_Variable_SetCounts(0, 0, 0);
}

int Code_Variable_FindAllocForLoad(const char* name, int) {
    // A preset name stands for the slot it was given when it was preset; the
    // bare position would read as a builtin variable's index.
    const int preset = PresetFind(name);
    if (preset >= 0) return VARIABLE_SLOT_BASE + preset;
    int slot = MapFind(name);
    if (slot >= 0) return slot;
    slot = Variable_BuiltIn_Find(name);
    if (slot >= 0) return slot;
    // The file may name more variables than it sized the array for: grow.
    return NewSlotAt(g_slotNames.used, name);
}

int Code_Variable_FindAllocSlot(const char* name) {
    int slot = MapFind(name);
    if (slot >= 0) return slot;
    slot = Variable_BuiltIn_Find(name);
    if (slot >= 0) return slot;
    return NewSlotAt(g_slotNames.FirstFree(), name);
}

const char* Code_Variable_GetName(int slot) {
    if (slot < VARIABLE_SLOT_BASE) return Variable_BuiltIn_GetName(slot);
    int position = slot - VARIABLE_SLOT_BASE;
    if (position < g_slotNames.used && g_slotNames.names[position]) return g_slotNames.names[position];
    return "<unknown variable>";
}

const char* Code_Variable_SlotNameAt(int position) {
    return position >= 0 && position < g_slotNames.used ? g_slotNames.names[position] : nullptr;
}

int Code_Variable_FindSlot(const char* name) {
    return name ? MapFind(name) : -1;
}

int Code_Variable_FindSlotForObject(const void*, const char* name) {
    return Code_Variable_FindSlot(name);
}

int Code_Variable_FindByKind(const char* name, int kind) {
    int builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    if (kind == 0 || kind == 1 || kind == 2 || kind == 4) return MapFind(name);
    return -1;
}

void Code_Variable_AddName(const char* name, int slot) {
    MapPut(name, slot);
}

void Code_Variable_PlaceName(const char* name, int slot) {
    if (slot < VARIABLE_SLOT_BASE) return;
    NewSlotAt(slot - VARIABLE_SLOT_BASE, name);
}

void Code_Variable_AddPresetName(const char* name) {
    const int position = g_presetNames.FirstFree();
    g_presetNames.Put(position, name);
    // A repeated name keeps answering its first position.
    if (!g_presetIndex) g_presetIndex = new CHashMapString<int32_t>(128);
    if (!g_presetIndex->Find(name)) g_presetIndex->Insert(g_presetNames.names[position], position);
}

int Code_Variable_GlobalCount() {
    return g_globalCount;
}
int Code_Variable_InstanceCount() {
    return g_instanceCount;
}
int Code_Variable_LocalCount() {
    return g_localCount;
}

void Code_Variable_SetCounts(int globals, int instances, int locals) {
    g_globalCount = globals;
    g_instanceCount = instances;
    g_localCount = locals;
}

int Code_Variable_SlotNameCount() {
    return g_slotNames.used;
}
int Code_Variable_PresetCount() {
    return g_presetNames.used;
}
