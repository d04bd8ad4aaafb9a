// The builtin-variable table and its name map.
//
// Invariants:
//  - Entries 0..count-1 hold a name copy; canSet is 1 exactly when a setter is
//    present.
//  - Every map key is the name copy of a live entry; a name registered twice
//    maps to its later index.
#include "runtime/script/builtin_variable.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/core/code_alloc.h"
#include "runtime/core/error_report.h"
#include "runtime/core/hash_map.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/instance_variables.h"
#include "runtime/script/variable_global.h"

int g_BuiltinInstanceVarCount = 0;

namespace {

RVariable g_table[BUILTIN_VARIABLE_CAPACITY];
int g_count = 0;
// Moves with every change of an entry's getter (Variable_BuiltIn_GetterChanges).
uint32_t g_getterChanges = 0;
CHashMapString<int32_t>* g_byName = nullptr;

void ShowOnConsole(const char* text) {
    Debug_Printf("%s\n", text);
}

BuiltinVariableMessageFn g_messageBox = ShowOnConsole;

char* CopyName(const char* name) {
    if (!name) name = "";
    size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(Code_Alloc(length));
    std::memcpy(copy, name, length);
    return copy;
}

void ResetMap(bool recreate) {
    delete g_byName;
    g_byName = recreate ? new CHashMapString<int32_t>(128) : nullptr;
}

void FreeEntries() {
    for (RVariable& entry : g_table) {
        Code_Free(entry.name);
        entry = RVariable{};
    }
    g_count = 0;
    ++g_getterChanges;
}

// The accessors bound to the list's rows by name, in binding order; a later
// binding of a name replaces an earlier one.
std::vector<BuiltinVariableBinding>& Bindings() {
    static std::vector<BuiltinVariableBinding> bindings;
    return bindings;
}

const BuiltinVariableBinding* BindingOf(const char* name) {
    for (const BuiltinVariableBinding& binding : Bindings())
        if (std::strcmp(binding.name, name) == 0) return &binding;
    return nullptr;
}

// The instance's field the per-instance variable at `index` reads as it is,
// else null.
float CInstance::* PlainFieldAt(int index) {
    return index >= 0 && index < g_count && index < g_BuiltinInstanceVarCount ? g_table[index].plain : nullptr;
}

}  // namespace

void Variable_BuiltIn_Bind(const BuiltinVariableBinding* rows, int count) {
    for (int i = 0; i < count; ++i) {
        const BuiltinVariableBinding& row = rows[i];
        const BuiltinVariableRow* listed = Variable_BuiltIn_ListRow(row.name);
        if (!listed || !listed->owner || !row.getter || (row.setter != nullptr) != (listed->setter != nullptr)) {
            char text[160];
            std::snprintf(text, sizeof text, "INTERNAL ERROR: builtin variable %s bound against its row",
                          row.name ? row.name : "(null)");
            g_messageBox(text);
            continue;
        }
        std::vector<BuiltinVariableBinding>& bindings = Bindings();
        bool replaced = false;
        for (BuiltinVariableBinding& binding : bindings)
            if (std::strcmp(binding.name, row.name) == 0) binding = row, replaced = true;
        if (!replaced) bindings.push_back({listed->name, row.getter, row.setter});
        // A table built already takes the binding at once.
        for (int index = 0; index < g_count; ++index) {
            if (std::strcmp(g_table[index].name, row.name) != 0) continue;
            g_table[index].getter = row.getter;
            g_table[index].setter = row.setter;
            g_table[index].plain = InstanceVariables_PlainField(row.getter);
            ++g_getterChanges;
        }
    }
}

void Variable_BuiltIn_ForgetBindings() {
    Bindings().clear();
}

int Variable_BuiltIn_WaitingCount() {
    int waiting = 0;
    for (int i = 0; i < Variable_BuiltIn_ListCount(); ++i) {
        const BuiltinVariableRow& row = Variable_BuiltIn_ListRowAt(i);
        if (row.owner && !BindingOf(row.name)) ++waiting;
    }
    return waiting;
}

BuiltinVariableWaiting Variable_BuiltIn_Waiting(int index) {
    for (int i = 0; i < Variable_BuiltIn_ListCount(); ++i) {
        const BuiltinVariableRow& row = Variable_BuiltIn_ListRowAt(i);
        if (!row.owner || BindingOf(row.name)) continue;
        if (index-- == 0) return {row.name, row.owner};
    }
    return {nullptr, nullptr};
}

void Variable_BuiltIn_RegisterRow(const BuiltinVariableRow& row) {
    const BuiltinVariableBinding* bound = row.owner ? BindingOf(row.name) : nullptr;
    if (bound)
        Variable_BuiltIn_Add(row.name, bound->getter, bound->setter, false);
    else
        Variable_BuiltIn_Add(row.name, row.getter, row.setter, false);
}

void Variable_BuiltIn_Init() {
    ResetMap(true);
    FreeEntries();
    g_BuiltinInstanceVarCount = 0;
    Variable_BuiltIn_RegisterInstanceVars();
    g_BuiltinInstanceVarCount = g_count;
    ++g_getterChanges;
    Variable_BuiltIn_RegisterGlobalVars();
}

void Variable_BuiltIn_Add(const char* name, PFUNC_BUILTIN_GET getter, PFUNC_BUILTIN_SET setter, bool) {
    if (g_count >= BUILTIN_VARIABLE_CAPACITY) {
        g_messageBox("INTERNAL ERROR: Adding too many variables");
        return;
    }
    if (!g_byName) ResetMap(true);
    RVariable& entry = g_table[g_count];
    Code_Free(entry.name);
    entry.name = CopyName(name);
    entry.getter = getter;
    entry.setter = setter;
    entry.canSet = setter != nullptr;
    entry.plain = InstanceVariables_PlainField(getter);
    g_byName->Insert(entry.name, g_count);
    ++g_count;
    ++g_getterChanges;
}

int Variable_BuiltIn_Find(const char* name) {
    // Texts are compared, not only their hashes: two names sharing a 31-bit
    // hash must not answer each other's index.
    if (!name || !g_byName) return -1;
    auto* found = g_byName->Find(name);
    return found ? found->value : -1;
}

const char* Variable_BuiltIn_GetName(int index) {
    if (index < 0 || index >= g_count) return "<unknown built-in variable>";
    return g_table[index].name;
}

int Variable_BuiltIn_Count() {
    return g_count;
}

const RVariable* Variable_BuiltIn_Entry(int index) {
    if (index < 0 || index >= g_count) return nullptr;
    return &g_table[index];
}

namespace {

// Code may run with a struct standing where an instance would (a room's
// creation code): an instance variable has nothing to read or write there,
// and its accessor must never see the struct as an instance.
bool InstanceSlotWithoutInstance(const CInstance* self, int index) {
    return index < g_BuiltinInstanceVarCount && self && self->m_kind != OBJECT_KIND_INSTANCE;
}

}  // namespace

bool Variable_BuiltIn_Get(CInstance* self, int index, int arrayIndex, RValue* result) {
    result->ReleaseIfHeap();
    result->v64 = 0;
    result->flags = 0;
    result->kind = VALUE_UNSET;
    if ((unsigned)index > (unsigned)BUILTIN_VARIABLE_INDEX_MAX) return false;
    // An index that names no entry has no getter to call.
    const RVariable* entry = Variable_BuiltIn_Entry(index);
    if (!entry || !entry->getter || InstanceSlotWithoutInstance(self, index)) return false;
    return entry->getter(self, arrayIndex, result);
}

uint32_t Variable_BuiltIn_GetterChanges() {
    return g_getterChanges;
}

bool Variable_BuiltIn_PlainFields(const NameIdRecord* const* variables, int count, float CInstance::** fields) {
    for (int k = 0; k < count; ++k)
        if (!(fields[k] = PlainFieldAt(variables[k]->id))) return false;
    return true;
}

void Variable_BuiltIn_GetEach(CInstance* self, const NameIdRecord* const* variables, int count, RValue* into) {
    for (int k = 0; k < count; ++k) {
        const int index = variables[k]->id;
        float CInstance::* const field = PlainFieldAt(index);
        if (self && self->m_kind == OBJECT_KIND_INSTANCE && field) {
            // What the getter stores, as Variable_BuiltIn_Get lets it.
            into[k].ReleaseIfHeap();
            into[k].v64 = 0;
            into[k].val = double(self->*field);
            into[k].flags = 0;
            into[k].kind = VALUE_NUMBER;
            continue;
        }
        Variable_BuiltIn_Get(self, index, ARRAY_INDEX_NONE, &into[k]);
    }
}

bool Variable_BuiltIn_Set(CInstance* self, int index, int arrayIndex, RValue* value) {
    if ((unsigned)index > (unsigned)BUILTIN_VARIABLE_INDEX_MAX) return false;
    // Read-only entries and unregistered indices have no setter to call.
    const RVariable* entry = Variable_BuiltIn_Entry(index);
    if (!entry || !entry->setter || InstanceSlotWithoutInstance(self, index)) return false;
    return entry->setter(self, arrayIndex, value);
}

void Variable_BuiltIn_Clear() {
    FreeEntries();
    ResetMap(false);
    g_BuiltinInstanceVarCount = 0;
    Variable_Global_FreeFlags();
}

BuiltinVariableMessageFn Variable_BuiltIn_SetMessageBox(BuiltinVariableMessageFn show) {
    BuiltinVariableMessageFn previous = g_messageBox;
    g_messageBox = show ? show : ShowOnConsole;
    return previous;
}

double BuiltinVariable_ReadReal(const RValue* value) {
    return (value->kind & KIND_MASK) == VALUE_NUMBER ? value->val : RValue_ToReal(value);
}

double BuiltinVariable_Round(double value) {
    if (!std::isfinite(value)) return value;
    double floor = std::floor(value);
    double fraction = value - floor;
    if (fraction > 0.5) return floor + 1.0;
    if (fraction < 0.5) return floor;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

int32_t BuiltinVariable_RoundInt(const RValue* value) {
    double rounded = BuiltinVariable_Round(BuiltinVariable_ReadReal(value));
    // Out of the int range (NaN included) the conversion would be undefined.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return INT32_MIN;
    return (int32_t)rounded;
}
