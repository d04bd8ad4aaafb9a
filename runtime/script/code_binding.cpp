// Name binding of the game data's code references and of the compiled code.
#include "runtime/script/code_binding.h"

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/image_view.h"

namespace {

ImageView g_loadImage;
uint8_t* g_loadImageMutable = nullptr;

struct LocalsEntry {
    std::string name;
    std::vector<std::string> names;
    std::vector<const char*> pointers;
    CodeLocals view;
};
std::vector<LocalsEntry> g_locals;

constexpr uint32_t VARI_RECORD_SIZE = 20;
constexpr uint32_t FUNC_RECORD_SIZE = 12;

// The chunk must lie inside the image its offsets refer to.
bool ChunkOffset(const uint8_t* chunk, uint32_t size, const uint8_t* image, uint32_t imageSize, uint64_t* offset) {
    if (!chunk || !image || chunk < image) return false;
    *offset = (uint64_t)(chunk - image);
    return ImageView{image, imageSize}.Has(*offset, size);
}

ImageView ViewOf(const uint8_t* image) {
    // Readers are handed the image the walk set; anything else has no known size.
    return image == g_loadImage.data ? g_loadImage : ImageView{};
}

void PutU32(uint8_t* image, uint64_t offset, uint32_t value) { std::memcpy(image + offset, &value, 4); }

bool Malformed(const char* what, uint32_t value) {
    Debug_Printf("Error on load\n%s (%u) lies outside the game data\n", what, value);
    return false;
}

int32_t SignExtend(uint32_t value, int bits) {
    uint32_t shift = 32 - bits;
    return (int32_t)(value << shift) >> shift;
}

}  // namespace

void Code_SetLoadImage(uint8_t* data, uint32_t size) {
    g_loadImage = ImageView{data, data ? size : 0};
    g_loadImageMutable = data;
}

ImageView Code_LoadImage() { return g_loadImage; }
uint8_t* Code_LoadImageMutable() { return g_loadImageMutable; }

bool VARI_Load(const uint8_t* chunk, uint32_t size, uint8_t* image) {
    ImageView view = ViewOf(image);
    uint64_t base = 0;
    if (!ChunkOffset(chunk, size, image, view.size, &base)) return Malformed("The VARI chunk", size);
    if (size < 32) {
        Code_Variable_Init(0, 0, 0);
        return true;
    }
    uint32_t globals = 0, instances = 0, locals = 0;
    view.U32(base, &globals);
    view.U32(base + 4, &instances);
    view.U32(base + 8, &locals);
    if (instances == 0) instances = 2;
    // Room for one slot per record, which every name of the chunk can need.
    int records = (int)((size + 7) / VARI_RECORD_SIZE);
    Code_Variable_Init(globals < (uint32_t)records ? (int)globals : records, records, (int)locals);
    Code_Variable_SetCounts((int)globals, (int)instances, (int)locals);
    for (uint64_t at = base + 12; at + VARI_RECORD_SIZE <= base + size; at += VARI_RECORD_SIZE) {
        uint32_t nameOffset = 0, kind = 0, variableId = 0, occurrences = 0, occurrence = 0;
        view.U32(at, &nameOffset);
        if (nameOffset == 0) break;
        view.U32(at + 4, &kind);
        view.U32(at + 8, &variableId);
        view.U32(at + 12, &occurrences);
        view.U32(at + 16, &occurrence);
        const char* name = view.Text(nameOffset);
        if (!name) return Malformed("A variable name", nameOffset);
        int slot = Code_Variable_FindAllocForLoad(name, (int32_t)variableId == -6 ? -6 : (int32_t)kind);
        if (slot < 0) {
            Error_Report("Error on load\nUnable to find variable %s\n", name);
            return false;
        }
        // Each occurrence is an instruction word followed by its operand; the
        // operand's low 28 bits lead to the next occurrence.
        uint64_t offset = occurrence;
        for (uint32_t i = 0; i < occurrences; ++i) {
            if (!view.Has(offset, 8)) return Malformed("A variable occurrence", (uint32_t)offset);
            uint32_t operand = 0;
            view.U32(offset + 4, &operand);
            PutU32(image, offset + 4, (operand & 0xf8000000u) | ((uint32_t)slot & 0x07ffffffu));
            offset += SignExtend(operand & 0x0fffffffu, 28);
        }
    }
    return true;
}

bool FUNC_Load(const uint8_t* chunk, uint32_t size, uint8_t* image) {
    ImageView view = ViewOf(image);
    uint64_t base = 0;
    if (!ChunkOffset(chunk, size, image, view.size, &base)) return Malformed("The FUNC chunk", size);
    ImageView data{chunk, size};
    uint32_t count = 0;
    if (!data.U32(0, &count) || !data.Has(4, (uint64_t)count * FUNC_RECORD_SIZE))
        return Malformed("The function list", count);
    for (uint32_t r = 0; r < count; ++r) {
        uint32_t nameOffset = 0, occurrences = 0, occurrence = 0;
        uint64_t at = 4 + (uint64_t)r * FUNC_RECORD_SIZE;
        data.U32(at, &nameOffset);
        data.U32(at + 4, &occurrences);
        data.U32(at + 8, &occurrence);
        const char* name = view.Text(nameOffset);
        if (!name) return Malformed("A function name", nameOffset);
        int32_t id = -1;
        if (!Code_Function_Find(name, &id)) {
            Error_Report("Error on load\nUnable to find function %s\n", name);
            return false;
        }
        // Each occurrence word holds the distance to the next; a call whose
        // instruction's low half is 0xfff5 gets the id with 0x6000000 set.
        uint64_t offset = occurrence;
        for (uint32_t i = 0; i < occurrences; ++i) {
            if (offset < 4 || !view.Has(offset - 4, 8)) return Malformed("A function occurrence", (uint32_t)offset);
            uint32_t distance = 0;
            uint16_t instruction = 0;
            view.U32(offset, &distance);
            view.U16(offset - 4, &instruction);
            PutU32(image, offset, (uint32_t)id | (instruction == 0xfff5 ? 0x6000000u : 0u));
            offset += distance;
        }
    }
    Code_FreeLocals();
    uint64_t at = 4 + (uint64_t)count * FUNC_RECORD_SIZE;
    uint32_t entries = 0;
    if (!data.U32(at, &entries)) return true;  // no locals table
    at += 4;
    for (uint32_t e = 0; e < entries; ++e) {
        uint32_t localCount = 0, nameOffset = 0;
        if (!data.U32(at, &localCount) || !data.U32(at + 4, &nameOffset) ||
            !data.Has(at + 8, (uint64_t)localCount * 8))
            return Malformed("The code locals table", e);
        const char* entryName = view.Text(nameOffset);
        if (!entryName) return Malformed("A code locals name", nameOffset);
        LocalsEntry& entry = g_locals.emplace_back();
        entry.name = entryName;
        for (uint32_t l = 0; l < localCount; ++l) {
            uint32_t localName = 0;
            data.U32(at + 8 + (uint64_t)l * 8 + 4, &localName);
            const char* text = view.Text(localName);
            if (!text) return Malformed("A local variable name", localName);
            entry.names.emplace_back(text);
        }
        at += 8 + (uint64_t)localCount * 8;
    }
    for (LocalsEntry& entry : g_locals) {
        for (const std::string& name : entry.names) entry.pointers.push_back(name.c_str());
        entry.view = CodeLocals{entry.name.c_str(), (int)entry.names.size(), entry.pointers.data()};
    }
    return true;
}

int Code_LocalsCount() { return (int)g_locals.size(); }

const CodeLocals* Code_GetLocals(int index) {
    if (index < 0 || index >= (int)g_locals.size()) return nullptr;
    return &g_locals[index].view;
}

void Code_FreeLocals() { g_locals.clear(); }

void Code_PresetVariableSlots() {
    const CompiledCodeInfo* info = g_pCompiledCode;
    int globals = info ? info->globalSlotCount : 0;
    int instances = info ? info->instanceSlotCount : 0;
    Code_Variable_Init(globals, instances, 0);
    if (!info) return;
    NameIdRecord** record = info->variables;
    for (int i = 0; i < globals && record && *record; ++i, ++record) {
        (*record)->id = Code_Variable_FindAllocForLoad((*record)->name, 1);
        Code_Variable_AddPresetName((*record)->name);
    }
}

bool Code_BindCompiledNames() {
    const CompiledCodeInfo* info = g_pCompiledCode;
    if (!info) return true;
    for (NameIdRecord** v = info->variables; v && *v; ++v) {
        NameIdRecord* record = *v;
        if (record->id < VARIABLE_SLOT_BASE) {
            // A builtin variable, or a name the code uses that is neither that
            // nor one of the game's variables: it gets a slot of its own.
            int builtin = Variable_BuiltIn_Find(record->name);
            record->id = builtin >= 0 ? builtin : Code_Variable_FindAllocSlot(record->name);
        } else {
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
        if (entry.record && Code_Function_Find(entry.name, &id) && id > 0) entry.record->id = id;
    }
    return true;
}
