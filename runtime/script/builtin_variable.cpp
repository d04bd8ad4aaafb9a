// Interim name table of the builtin variables: a fixed table of 500 entries
// and a name map where a later registration of a name wins.
#include "runtime/script/builtin_variable.h"

#include <string>
#include <unordered_map>

#include "runtime/core/error_report.h"

namespace {

constexpr int kMaxBuiltinVariables = 500;

struct Entry {
    std::string name;
    PFUNC_BUILTIN_GET getter = nullptr;
    PFUNC_BUILTIN_SET setter = nullptr;
};

Entry g_table[kMaxBuiltinVariables];
int g_count = 0;
std::unordered_map<std::string, int> g_byName;

}  // namespace

void Variable_BuiltIn_Add(const char* name, PFUNC_BUILTIN_GET getter, PFUNC_BUILTIN_SET setter, bool) {
    if (g_count == kMaxBuiltinVariables) {
        Debug_Printf("%s\n", "INTERNAL ERROR: Adding too many variables");
        return;
    }
    Entry& entry = g_table[g_count];
    entry.name = name ? name : "";
    entry.getter = getter;
    entry.setter = setter;
    g_byName[entry.name] = g_count;
    ++g_count;
}

int Variable_BuiltIn_Find(const char* name) {
    if (!name) return -1;
    auto it = g_byName.find(name);
    return it == g_byName.end() ? -1 : it->second;
}

const char* Variable_BuiltIn_GetName(int index) {
    if (index < 0 || index >= g_count) return "<unknown built-in variable>";
    return g_table[index].name.c_str();
}

int Variable_BuiltIn_Count() {
    return g_count;
}

void Variable_BuiltIn_Clear() {
    for (int i = 0; i < g_count; ++i) g_table[i] = Entry{};
    g_count = 0;
    g_byName.clear();
}
