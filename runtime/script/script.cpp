// The script table, its lookups, running scripts by id, and the preparation
// step that binds scripts to their code and runs the global initialisers.
#include "runtime/script/script.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/core/hash_map.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/data/code_references.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/code.h"
#include "runtime/script/vm_exec.h"
#include "runtime/script/vm_interp.h"

DispatchWatched<int> g_NewRoom = -1;

namespace {

constexpr int kScriptIdBase = 100000;
constexpr char kScriptPrefix[] = "kxl_Script_";
constexpr size_t kScriptPrefixLength = sizeof kScriptPrefix - 1;

struct ScriptTable {
    std::vector<CScript*> scripts;
    std::vector<char*> names;  // owned copies, parallel to scripts
    // The last script of each name, over the owned copies: a call by name
    // asks for it every time.
    std::unordered_map<std::string_view, int> lastOfName;
    std::vector<CCode*> globalCode;
    std::vector<uint32_t> globalInit;  // GLOB code indices
    std::vector<uint32_t> gameEnd;     // KXEN code indices
    bool exists = false;
    // Answers, misses included, made on first use. They stay valid while the
    // table holds the same scripts and are dropped whenever the scripts go away.
    CHashMapPtrPtr* byFunction = nullptr;
    CHashMapIntPtr* byCodeIndex = nullptr;
};

ScriptTable g_table;

char* CopyText(const char* text) {
    size_t length = std::strlen(text) + 1;
    char* copy = new char[length];
    std::memcpy(copy, text, length);
    return copy;
}

void DeleteScripts() {
    for (CScript* script : g_table.scripts) delete script;
    for (char* name : g_table.names) delete[] name;
    g_table.scripts.clear();
    g_table.names.clear();
    g_table.lastOfName.clear();
    delete g_table.byFunction;
    delete g_table.byCodeIndex;
    g_table.byFunction = nullptr;
    g_table.byCodeIndex = nullptr;
    // Static structs were found through these scripts.
    VM_ResetCaches();
}

void DeleteGlobalCode() {
    for (CCode* code : g_table.globalCode) delete code;
    g_table.globalCode.clear();
}

int ScriptIndexOfId(int id) {
    return id >= kScriptIdBase ? id - kScriptIdBase : id;
}

}  // namespace

CScript::CScript(const char* name) : m_name(name) {}

CScript::~CScript() {
    delete m_code;
}

void CScript::LoadFromChunk(const ScriptSource& record) {
    delete m_code;
    m_code = nullptr;
    m_pEntry = nullptr;
    m_pStaticStruct = nullptr;
    m_unused = 0;
    m_name = record.name;
    // This program's code is always compiled: the record holds a code index.
    m_codeIndex = record.codeIndex;
}

bool CScript::Prepare() {
    m_pEntry = Code_GetCompiledEntry(CodeIndex());
    return m_pEntry != nullptr;
}

void Script_Init() {
    // Function lookups by name find scripts first.
    Code_Function_SetScriptLookup(Script_FindByName);
    if (g_table.exists)
        Debug_Printf("Script_Init called with Script_Main_number %d\n", (int)g_table.scripts.size());
    DeleteScripts();
    g_table.exists = false;
}

bool Script_Load(const std::vector<ScriptSource>& records) {
    Code_Function_SetScriptLookup(Script_FindByName);
    DeleteScripts();
    g_table.exists = true;
    g_table.scripts.assign(records.size(), nullptr);
    g_table.names.assign(records.size(), nullptr);
    for (size_t i = 0; i < records.size(); ++i) {
        const ScriptSource& record = records[i];
        if (!record.present) continue;
        if (!record.name) {
            Error_Report("Error on load\nScript %d has no name\n", (int)i);
            return false;
        }
        CScript* script = new CScript("");
        script->LoadFromChunk(record);
        g_table.scripts[i] = script;
        g_table.names[i] = CopyText(script->m_name);
        g_table.lastOfName[g_table.names[i]] = int(i);
    }
    return true;
}

bool Script_BindEntries() {
    for (CScript* script : g_table.scripts) {
        if (!script || script->Prepare()) continue;
        char reason[64];
        std::snprintf(reason, sizeof reason, "code index %d is not in the program", script->CodeIndex());
        Error_Report("COMPILATION ERROR in Script: %s\n%s", script->m_name, reason);
        return false;
    }
    return true;
}

bool Script_Prepare() {
    // The shared prototype of function objects exists from here on, made once
    // by the script-object layer and kept as a permanent root.
    g_QVObjectServices.methodPrototype();
    if (!Script_BindEntries()) return false;
    DeleteGlobalCode();
    g_table.globalCode.assign(g_table.globalInit.size(), nullptr);
    // The global object stands in for an instance, as compiled code expects.
    CInstance* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    for (size_t i = 0; i < g_table.globalInit.size(); ++i) {
        if (g_NewRoom == -100) break;
        CCode* code = new CCode((int)g_table.globalInit[i], 0);
        g_table.globalCode[i] = code;
        RValue result;
        result.kind = VALUE_UNDEFINED;
        Code_ExecuteChecked(global, global, code, &result, 0);
    }
    return true;
}

void Script_Free() {
    Debug_Printf("Script_Free called with %d and global %d\n", (int)g_table.scripts.size(),
                 (int)g_table.globalInit.size());
    DeleteScripts();
    DeleteGlobalCode();
    g_table.exists = false;
}

CScript* Script_GetByIndex(int index) {
    if (index < 0 || index >= (int)g_table.scripts.size()) return nullptr;
    return g_table.scripts[index];
}

bool Script_Exists(int id) {
    return Script_GetByIndex(ScriptIndexOfId(id)) != nullptr;
}

int Script_Count() {
    return (int)g_table.scripts.size();
}

int Script_FindByName(const char* name) {
    if (!name) return -1;
    auto found = g_table.lastOfName.find(name);
    return found == g_table.lastOfName.end() ? -1 : found->second;
}

int Script_FindIdByName(const char* name) {
    if (!name) return -1;
    char prefixed[1024];
    std::snprintf(prefixed, sizeof prefixed, "%s%s", kScriptPrefix, name);
    for (int i = (int)g_table.scripts.size() - 1; i >= 0; --i) {
        const char* own = g_table.scripts[i] ? g_table.scripts[i]->m_name : nullptr;
        if (own && (std::strcmp(own, prefixed) == 0 || std::strcmp(own, name) == 0)) return kScriptIdBase + i;
    }
    return -1;
}

const char* Script_GetName(int id) {
    CScript* script = Script_GetByIndex(ScriptIndexOfId(id));
    if (!script || !script->m_name) return "<undefined>";
    const char* name = script->m_name;
    return std::strncmp(name, kScriptPrefix, kScriptPrefixLength) == 0 ? name + kScriptPrefixLength : name;
}

CScript* Script_FindByFunction(PFUNC_COMPILED_SCRIPT function) {
    if (!g_table.byFunction) g_table.byFunction = new CHashMapPtrPtr(8);
    const void* key = reinterpret_cast<const void*>(function);
    if (auto* cached = g_table.byFunction->Find(key)) return static_cast<CScript*>(cached->value);
    CScript* found = nullptr;
    for (CScript* script : g_table.scripts) {
        if (script && script->m_pEntry && script->m_pEntry->function == function) {
            found = script;
            break;
        }
    }
    g_table.byFunction->Insert(key, found);
    return found;
}

CScript* Script_FindByCodeIndex(int index) {
    if (!g_table.byCodeIndex) g_table.byCodeIndex = new CHashMapIntPtr(8);
    if (auto* cached = g_table.byCodeIndex->Find(index)) return static_cast<CScript*>(cached->value);
    CScript* found = nullptr;
    for (CScript* script : g_table.scripts) {
        if (!script) continue;
        // Compiled scripts have no code object: their own code index stands for it.
        int own = script->m_code ? script->m_code->m_index : script->CodeIndex();
        if (own == index) {
            found = script;
            break;
        }
    }
    g_table.byCodeIndex->Insert(index, found);
    return found;
}

namespace {

// The interpreter's current argument array for the length of one script run;
// put back also when an error unwinds through the run.
class VMArgumentsScope {
public:
    VMArgumentsScope(RValue* args, int argc) : m_args(g_VMArgs), m_count(g_VMArgCount) {
        g_VMArgs = args;
        g_VMArgCount = argc;
    }
    ~VMArgumentsScope() {
        g_VMArgs = m_args;
        g_VMArgCount = m_count;
    }
    VMArgumentsScope(const VMArgumentsScope&) = delete;
    VMArgumentsScope& operator=(const VMArgumentsScope&) = delete;

private:
    RValue* m_args;
    int32_t m_count;
};

bool PerformInterpreted(CCode* code, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args) {
    // Code that came with a compiled entry, or without bytecode, has nothing to interpret.
    if (code->m_pEntry || !code->m_pVM) return true;
    bool done;
    {
        VMArgumentsScope arguments(args, argc);
        // Under suppressed errors a failing run leaves a report pending.
        done = Code_ExecuteForScript(self, other, code, result, argc) && !g_ErrorPending;
    }
    // The arguments were the script's: the caller finds them spent.
    for (int i = 0; i < argc; ++i) {
        args[i].ReleaseIfHeap();
        args[i].v64 = 0;
        args[i].flags = 0;
        args[i].kind = VALUE_UNDEFINED;
    }
    return done;
}

}  // namespace

bool Script_Perform(int id, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args) {
    CScript* script = Script_GetByIndex(ScriptIndexOfId(id));
    if (!script) return false;
    if (argc < 0 || !args) argc = 0;
    if (script->m_code) return PerformInterpreted(script->m_code, self, other, argc, result, args);
    if (!script->m_pEntry || !script->m_pEntry->function) return false;
    RValue* small[16];
    std::vector<RValue*> large;
    RValue** pointers = small;
    if (argc > 16) {
        large.resize(argc);
        pointers = large.data();
    }
    for (int i = 0; i < argc; ++i) pointers[i] = &args[i];
    script->m_pEntry->function(self, other, *result, argc, pointers);
    return true;
}

void Code_SetGlobalInitList(const std::vector<uint32_t>& codes) {
    g_table.globalInit = codes;
}
void Code_SetGameEndList(const std::vector<uint32_t>& codes) {
    g_table.gameEnd = codes;
}

int Code_GlobalInitCount() {
    return (int)g_table.globalInit.size();
}
const uint32_t* Code_GlobalInitList() {
    return g_table.globalInit.data();
}
int Code_GameEndCount() {
    return (int)g_table.gameEnd.size();
}
const uint32_t* Code_GameEndList() {
    return g_table.gameEnd.data();
}
