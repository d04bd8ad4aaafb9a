// Name binding of the game data's code references and of the compiled code.
#include "runtime/script/code_binding.h"

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/core/gc.h"
#include "runtime/data/code_references.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/image_view.h"

namespace {

// Names from the game data and the compiled code are turned into ids here. In the image, the
// occurrences of a name form a chain: each operand holds the distance to the next one until it is
// overwritten with the id, so the distance has to be read before the patch. Compiled code is bound
// through its records instead, the game's variables first and the remaining names later. Each code
// entry's local names are copied, so they do not depend on the table they came from.
struct LocalsEntry {
    std::string name;
    std::vector<std::string> names;
    std::vector<const char*> pointers;
    CodeLocals view;
};
std::vector<LocalsEntry> g_locals;

// The copy by bytes allows an offset that is not a multiple of 4.
void PutU32(uint8_t* image, uint64_t offset, uint32_t value) {
    std::memcpy(image + offset, &value, 4);
}

// The answer is false each time, so a loader can report and fail in one return.
bool OutsideImage(const char* what, const char* name, uint64_t offset) {
    Error_Report("Error on load\nAn occurrence of %s %s at %llu lies outside the game data\n", what, name,
                 (unsigned long long)offset);
    return false;
}

// Moves the field's top bit up to bit 31 and shifts back down with the sign: for 28 bits,
// 0x0ffffffc becomes -4.
int32_t SignExtend(uint32_t value, int bits) {
    uint32_t shift = 32 - bits;
    return (int32_t)(value << shift) >> shift;
}

}  // namespace

bool Code_LoadVariableReferences(const VariableTable& table, uint8_t* image, uint32_t imageSize) {
    if (table.empty) {
        Code_Variable_Init(0, 0, 0);
        return true;
    }
    ImageView view{image, imageSize};
    uint32_t instances = table.instances ? table.instances : 2;
    // Room for one slot per reference, which every name of the chunk can need.
    int room = (int)table.references.size() + 1;
    // The preset array is capped by the number of references: 3 references and 10 globals give
    // room for 4. The next call puts back the uncapped counts.
    Code_Variable_Init(table.globals < (uint32_t)room ? (int)table.globals : room, room, (int)table.locals);
    Code_Variable_SetCounts((int)table.globals, (int)instances, (int)table.locals);
    for (const VariableReference& ref : table.references) {
        if (!ref.name) break;  // a record without a name ends the table
        int slot = Code_Variable_FindAllocForLoad(ref.name, ref.variableId == -6 ? -6 : ref.kind);
        if (slot < 0) {
            Error_Report("Error on load\nUnable to find variable %s\n", ref.name);
            return false;
        }
        uint64_t offset = ref.firstOccurrence;
        for (uint32_t i = 0; i < ref.occurrences; ++i) {
            if (!view.Has(offset, 8)) return OutsideImage("variable", ref.name, offset);
            uint32_t operand = 0;
            view.U32(offset + 4, &operand);
            // The top five bits of the operand survive and the low 27 take the slot. Operand
            // 0xa0000010 with slot 100002 (0x186a2) becomes 0xa00186a2, and the next occurrence is
            // 16 bytes on.
            PutU32(image, offset + 4, (operand & 0xf8000000u) | ((uint32_t)slot & 0x07ffffffu));
            // The distance may be negative, so the chain can run backwards. The new offset is
            // checked only if another occurrence follows.
            offset += SignExtend(operand & 0x0fffffffu, 28);
        }
    }
    return true;
}

bool Code_LoadFunctionReferences(const FunctionTable& table, uint8_t* image, uint32_t imageSize) {
    ImageView view{image, imageSize};
    for (const FunctionReference& ref : table.references) {
        const char* name = ref.name ? ref.name : "";
        int32_t id = -1;
        if (!Code_Function_Find(name, &id)) {
            Error_Report("Error on load\nUnable to find function %s\n", name);
            return false;
        }
        // A call whose instruction's low half is 0xfff5 takes the id with
        // 0x6000000 set; the 16-bit word sits 4 bytes before the occurrence.
        uint64_t offset = ref.firstOccurrence;
        for (uint32_t i = 0; i < ref.occurrences; ++i) {
            // Without the first test, offset - 4 would wrap around to a huge unsigned value.
            if (offset < 4 || !view.Has(offset - 4, 8)) return OutsideImage("function", name, offset);
            uint32_t distance = 0;
            uint16_t instruction = 0;
            view.U32(offset, &distance);
            view.U16(offset - 4, &instruction);
            PutU32(image, offset, (uint32_t)id | (instruction == 0xfff5 ? 0x6000000u : 0u));
            offset += distance;
        }
    }
    // Old locals go only once every function has been found and patched; a failed load returns
    // earlier and keeps them.
    Code_FreeLocals();
    for (const CodeLocalsSource& source : table.locals) {
        LocalsEntry& entry = g_locals.emplace_back();
        entry.name = source.name ? source.name : "";
        for (const char* local : source.locals) entry.names.emplace_back(local ? local : "");
    }
    // Pointers are taken in a second pass because growing a vector moves its strings, and a short
    // string may keep its characters inside itself, which would leave earlier c_str() results
    // dangling.
    for (LocalsEntry& entry : g_locals) {
        for (const std::string& name : entry.names) entry.pointers.push_back(name.c_str());
        entry.view = CodeLocals{entry.name.c_str(), (int)entry.names.size(), entry.pointers.data()};
    }
    return true;
}

int Code_LocalsCount() {
    return (int)g_locals.size();
}

// The pointer is good until Code_FreeLocals, which the next load of function references also
// calls.
const CodeLocals* Code_GetLocals(int index) {
    if (index < 0 || index >= (int)g_locals.size()) return nullptr;
    return &g_locals[index].view;
}

void Code_FreeLocals() {
    g_locals.clear();
}

void Code_PresetVariableSlots() {
    const CompiledCodeInfo* info = g_pCompiledCode;
    int globals = info ? info->globalSlotCount : 0;
    int instances = info ? info->instanceSlotCount : 0;
    Code_Variable_Init(globals, instances, 0);
    if (!info) return;
    NameIdRecord** record = info->variables;
    // Stops at the count or at the closing null, whichever comes first. With distinct names that
    // are not builtins, the record at position k gets slot 100000 + k, and the name takes preset
    // position k as well.
    for (int i = 0; i < globals && record && *record; ++i, ++record) {
        (*record)->id = Code_Variable_FindAllocForLoad((*record)->name, 1);
        Code_Variable_AddPresetName((*record)->name);
    }
}

bool Code_BindCompiledNames() {
    const CompiledCodeInfo* info = g_pCompiledCode;
    if (!info) return true;
    // The game's variables lead the list, so they are placed at their ids before other names are
    // given free positions.
    for (NameIdRecord** v = info->variables; v && *v; ++v) {
        NameIdRecord* record = *v;
        if (record->id < VARIABLE_SLOT_BASE) {
            // A builtin variable, or a name the code uses that is neither that
            // nor one of the game's variables: it gets a slot of its own.
            int builtin = Variable_BuiltIn_Find(record->name);
            record->id = builtin >= 0 ? builtin : Code_Variable_FindAllocSlot(record->name);
        } else {
            // The record already has its slot; this makes the slot-name array and the name map
            // agree with it, whatever they held before.
            Code_Variable_PlaceName(record->name, record->id);
        }
    }
    for (NameIdRecord** f = info->functions; f && *f; ++f) {
        NameIdRecord* record = *f;
        if (!Code_Function_Find(record->name, &record->id)) {
            Error_Report("Error on load\nUnable to find function %s\n", record->name);
            return false;
        }
    }
    for (int i = 0; i < info->entryCount; ++i) {
        const CompiledScriptEntry& entry = info->entries[i];
        int32_t id = -1;
        // An entry that is not found is no error here: its record keeps the id it had.
        if (entry.record && Code_Function_Find(entry.name, &id) && id > 0) entry.record->id = id;
    }
    // The walk put new objects into the oldest generation; from here on they
    // start young again.
    GC_SetAllocGeneration(0);
    return true;
}
