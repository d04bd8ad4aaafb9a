// The descriptor of the compiled code for one run of the game.
#include "runtime/script/compiled_code.h"

// Each run gets its own descriptor, copied from the one the application handed over. The copy is
// shallow: the records are shared with the application's tables, so their ids must be reset for
// every run.
CompiledCodeInfo* g_pCompiledCode = nullptr;

namespace {
const CompiledCodeInfo* g_program = nullptr;
// An empty list that still ends in null, so the loops over records need no null test of the list
// itself.
NameIdRecord* g_noRecords[1] = {nullptr};
}  // namespace

void Code_SetCompiledCode(const CompiledCodeInfo* program) {
    g_program = program;
}

CompiledCodeInfo* Code_CreateCompiledCodeInfo() {
    Code_FreeCompiledCodeInfo();
    CompiledCodeInfo* info = new CompiledCodeInfo{};
    if (g_program) *info = *g_program;
    if (!info->variables) info->variables = g_noRecords;
    if (!info->functions) info->functions = g_noRecords;
    // Keeps Code_GetCompiledEntry from indexing a missing table, since every index is then out of
    // range.
    if (!info->entries) info->entryCount = 0;
    for (int i = 0; i < info->entryCount; ++i)
        if (NameIdRecord* record = info->entries[i].record) record->id = 100000 + i;
    for (NameIdRecord** v = info->variables; *v; ++v) (*v)->id = -1;
    for (NameIdRecord** f = info->functions; *f; ++f) (*f)->id = 0;
    g_pCompiledCode = info;
    return info;
}

void Code_FreeCompiledCodeInfo() {
    // Frees the descriptor alone; the tables belong to the application.
    delete g_pCompiledCode;
    g_pCompiledCode = nullptr;
}

int Code_CompiledEntryCount() {
    return g_pCompiledCode ? g_pCompiledCode->entryCount : 0;
}

const CompiledScriptEntry* Code_GetCompiledEntry(int index) {
    if (!g_pCompiledCode || index < 0 || index >= g_pCompiledCode->entryCount) return nullptr;
    return &g_pCompiledCode->entries[index];
}
