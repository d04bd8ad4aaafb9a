// The builtin-function table and name lookup of functions.
#include "runtime/script/builtin_registry.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "runtime/core/memory_manager.h"
#include "runtime/core/profiler.h"
#include "runtime/core/script_args.h"
#include "runtime/core/value.h"

// Holds the builtin table, resolves function names to ids and calls builtins by index.
// Registration appends to one array and records each name's first index in a map, which lookup and
// replacement both use. Resolving a name asks the installed script lookup, then the extension
// lookup, then the map, so a script hides a builtin of the same name. A call publishes its entry
// in g_RunningBuiltin for as long as it runs.
const RFunction* g_RunningBuiltin = nullptr;

namespace {

// Grows only while the modules register; read-only while the game runs.
RFunction* g_functions = nullptr;
int g_functionCount = 0;
int g_functionCapacity = 0;

CodeNameLookup g_scriptLookup = nullptr;
CodeNameLookup g_extensionLookup = nullptr;

// Each name's first entry, kept with the table: calls by name come every
// frame, and the table holds thousands of names. The keys are the names the
// table keeps (they are never copied), so they live as long as their entries.
std::unordered_map<std::string_view, int> g_firstOfName;

// The name must not be null, because a string_view key is built from it; callers test first. Keys
// compare by text, so any pointer to equal characters finds the entry.
int FindBuiltin(const char* name) {
    auto found = g_firstOfName.find(name);
    return found == g_firstOfName.end() ? -1 : found->second;
}

}  // namespace

BUILTIN_ROUTINE(Builtin_ReturnMinusOne) {
    result = -1.0;
}

BUILTIN_ROUTINE(Builtin_ReturnZero) {
    result = 0.0;
}

void Code_Function_Add(const char* name, TRoutine routine, int32_t argc, int /*flag*/) {
    // The first add allocates 500 entries and the 501st grows the table to 1000. Growth may move
    // the array, so an entry pointer taken earlier no longer holds, while an index does.
    if (g_functionCount == g_functionCapacity) {
        int capacity = g_functionCapacity + BUILTIN_TABLE_GROWTH;
        g_functions = static_cast<RFunction*>(
            MemoryManager::Realloc(g_functions, sizeof(RFunction) * capacity, "Files/Code/Code_Function", __LINE__));
        g_functionCapacity = capacity;
    }
    // A repeated name keeps finding its first entry.
    if (name) g_firstOfName.emplace(name, g_functionCount);
    g_functions[g_functionCount++] = RFunction{name, routine, argc};
}

void Code_Function_Replace(const char* name, TRoutine routine) {
    if (!name) return;
    int index = FindBuiltin(name);
    // Only the routine changes. Index and argument count stay, so ids resolved earlier reach the
    // new routine.
    if (index >= 0) g_functions[index].m_routine = routine;
}

bool Code_Function_Find(const char* name, int32_t* id) {
    *id = FUNCTION_ID_NONE;
    if (!name || !*name) return false;
    // A found script index is shifted into its own id range: index 7 becomes 100007.
    if (g_scriptLookup) {
        int index = g_scriptLookup(name);
        if (index >= 0) {
            *id = FUNCTION_ID_SCRIPT_BASE + index;
            return true;
        }
    }
    if (g_extensionLookup) {
        int index = g_extensionLookup(name);
        if (index >= 0) {
            *id = FUNCTION_ID_EXTENSION_BASE + index;
            return true;
        }
    }
    int index = FindBuiltin(name);
    if (index < 0) return false;
    *id = index;
    return true;
}

void Code_Function_GetEntry(int index, const char** name, TRoutine* routine, int32_t* argc) {
    const RFunction* entry = Code_Function_Entry(index);
    if (!entry) return;
    *name = entry->m_name;
    *routine = entry->m_routine;
    *argc = entry->m_argc;
}

void Code_Function_Free() {
    MemoryManager::Free(g_functions);
    g_functions = nullptr;
    g_functionCount = 0;
    // The map has to go with the table, or a later lookup would return indices of entries that no
    // longer exist. The installed script and extension lookups are kept.
    g_firstOfName.clear();
    g_functionCapacity = 0;
    g_RunningBuiltin = nullptr;
}

int Code_Function_FindBuiltin(const char* name) { return name ? FindBuiltin(name) : -1; }

int Code_Function_Count() { return g_functionCount; }
int Code_Function_Capacity() { return g_functionCapacity; }

const RFunction* Code_Function_Entry(int index) {
    if (index < 0 || index >= g_functionCount) return nullptr;
    return &g_functions[index];
}

CodeNameLookup Code_Function_SetScriptLookup(CodeNameLookup lookup) {
    CodeNameLookup previous = g_scriptLookup;
    g_scriptLookup = lookup;
    return previous;
}

CodeNameLookup Code_Function_SetExtensionLookup(CodeNameLookup lookup) {
    CodeNameLookup previous = g_extensionLookup;
    g_extensionLookup = lookup;
    return previous;
}

int Code_Function_CheckNames(void (*sink)(const char* name)) {
    std::unordered_map<std::string_view, int> seen;
    seen.reserve(g_functionCount);
    int repeated = 0;
    for (int i = 0; i < g_functionCount; ++i) {
        // The count passes 2 just once, so a name registered three times is still reported and
        // counted once.
        if (++seen[g_functions[i].m_name] != 2) continue;
        ++repeated;
        if (sink) sink(g_functions[i].m_name);
    }
    return repeated;
}

const char* Builtin_RunningName() { return g_RunningBuiltin ? g_RunningBuiltin->m_name : ""; }

bool Builtin_Call(int index, RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const RFunction* entry = Code_Function_Entry(index);
    if (!entry || !entry->m_routine) return false;
    // The scope holds a pointer into the table, so the table must not grow or be freed while a
    // builtin runs. When one builtin calls another, the outer one becomes current again on return.
    RunningBuiltinScope running(entry);
    ProfilerScope measured(ProfilerKind::Builtin, index);
    Native_CallBuiltin(entry->m_routine, entry->m_argc, result, self, other, argc, args);
    return true;
}
