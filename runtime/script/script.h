// Scripts: the named script assets of the game data (SCPT), each bound to its
// code by index. Script ids are 100000 + index. Also the lists of code that
// runs once: the global initialisers (GLOB, run by Script_Prepare) and the
// game-end code (KXEN).
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/dispatch_epoch.h"
#include "runtime/script/compiled_code.h"

class CCode;
class CInstance;
class QVObjectBase;
struct RValue;
struct ScriptSource;

class CScript {
public:
    explicit CScript(const char* name);
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Takes the record's name (kept, pointing into the image) and code index.
    void LoadFromChunk(const ScriptSource& record);
    // Binds the script to its compiled entry; false when the code index names
    // no entry of the program.
    bool Prepare();
    CCode* GetCode() const { return m_code; }
    // The index without the flag bit.
    int CodeIndex() const { return (int)(m_codeIndex & 0x7fffffff); }

    CCode* m_code = nullptr;  // interpreted code only
    const CompiledScriptEntry* m_pEntry = nullptr;
    QVObjectBase* m_pStaticStruct = nullptr;
    uint32_t m_codeIndex = 0;  // top bit: constructor
    const char* m_name = nullptr;
    int32_t m_unused = 0;
};

// The room-change code; -100 once the game has been asked to end.
extern DispatchWatched<int> g_NewRoom;

void Script_Init();
// Fills the table from the SCPT records; false (with the reason reported)
// for a record without a name.
bool Script_Load(const std::vector<ScriptSource>& records);
// Binds every script to its compiled entry; false (with the reason reported)
// for one whose code index the program does not have.
bool Script_BindEntries();
// Script_BindEntries, then the global initialisers run.
bool Script_Prepare();
void Script_Free();

CScript* Script_GetByIndex(int index);
bool Script_Exists(int id);
int Script_Count();
int Script_FindByName(const char* name);
int Script_FindIdByName(const char* name);
const char* Script_GetName(int id);
CScript* Script_FindByFunction(PFUNC_COMPILED_SCRIPT function);
CScript* Script_FindByCodeIndex(int index);
// args points at argc contiguous values.
bool Script_Perform(int id, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args);

// The code indices of GLOB (run by Script_Prepare) and KXEN (run by game_end).
void Code_SetGlobalInitList(const std::vector<uint32_t>& codes);
void Code_SetGameEndList(const std::vector<uint32_t>& codes);
int Code_GlobalInitCount();
const uint32_t* Code_GlobalInitList();
int Code_GameEndCount();
const uint32_t* Code_GameEndList();
