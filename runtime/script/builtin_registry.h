// The builtin-function table: every native function that script code can call
// by name, in one growing table. Compiled code and the interpreter call builtins
// by their index here, so an entry never moves except when the table grows
// during registration, and none goes away before Code_Function_Free.
//
// Function ids, as Code_Function_Find gives them:
//   0 .. 99999           index in the builtin table
//   100000 + n           script n
//   500000 + n           extension function n
//   -1                   no such function
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// A builtin writes its result (which arrives unset or undefined), reads argc
// arguments and raises errors as script exceptions, never as return codes.
using TRoutine = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The one way a builtin is declared and defined, so every body sees the same
// parameter names and none has to silence the ones it does not read:
//   BUILTIN_ROUTINE(F_string_length) { result = ... args[0] ...; }
#define BUILTIN_ROUTINE(name)                                                                           \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                        \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

struct RFunction {
    const char* m_name;  // the registrar's constant text, not copied
    TRoutine m_routine;
    int32_t m_argc;      // -1: any number
};

constexpr int32_t FUNCTION_ID_NONE = -1;
constexpr int32_t FUNCTION_ID_SCRIPT_BASE = 100000;
constexpr int32_t FUNCTION_ID_EXTENSION_BASE = 500000;
// The table grows by this many entries whenever it is full.
constexpr int BUILTIN_TABLE_GROWTH = 500;

// flag (0 or 1, as registrars give it) is not stored.
void Code_Function_Add(const char* name, TRoutine routine, int32_t argc, int flag);
// The routine of every name registered without being supported: its result
// is the number -1.
BUILTIN_ROUTINE(Builtin_ReturnMinusOne);
// The routine of names that answer the number 0 and do nothing else.
BUILTIN_ROUTINE(Builtin_ReturnZero);
// Replaces the routine of the first entry named exactly name; the count stays.
void Code_Function_Replace(const char* name, TRoutine routine);
// Scripts first (the last of that name), then extension functions, then the
// first builtin of that name. False with *id = -1 when none, or for a null or empty name.
bool Code_Function_Find(const char* name, int32_t* id);
// Copies out an entry; an index outside the table leaves the outputs untouched.
void Code_Function_GetEntry(int index, const char** name, TRoutine* routine, int32_t* argc);
void Code_Function_Free();
int Code_Function_Count();
int Code_Function_Capacity();
// The index of the first builtin named exactly name, ignoring scripts and
// extensions; -1 when none.
int Code_Function_FindBuiltin(const char* name);
// The entry itself, or null outside the table.
const RFunction* Code_Function_Entry(int index);

// Name lookups of the tables that hide builtins: each answers an index or -1.
// The script table and the extension table install theirs once they exist;
// until then nothing is found there. Each setter returns the previous lookup.
using CodeNameLookup = int (*)(const char* name);
CodeNameLookup Code_Function_SetScriptLookup(CodeNameLookup lookup);
CodeNameLookup Code_Function_SetExtensionLookup(CodeNameLookup lookup);

// Names registered more than once. Aliases are distinct names, so a repeated
// name is a registrar's slip: both entries stay (the first is the one found)
// and each repeated name is passed once to sink. Returns how many there were.
int Code_Function_CheckNames(void (*sink)(const char* name));

// The builtin being executed; its name heads every argument error.
extern const RFunction* g_RunningBuiltin;
// Its name, or "" when no builtin is running.
const char* Builtin_RunningName();

// Makes an entry the running builtin for a scope and restores the previous one
// on the way out, also when an error unwinds.
class RunningBuiltinScope {
public:
    explicit RunningBuiltinScope(const RFunction* function) : m_saved(g_RunningBuiltin) {
        g_RunningBuiltin = function;
    }
    ~RunningBuiltinScope() { g_RunningBuiltin = m_saved; }
    RunningBuiltinScope(const RunningBuiltinScope&) = delete;
    RunningBuiltinScope& operator=(const RunningBuiltinScope&) = delete;

private:
    const RFunction* m_saved;
};

// Calls builtin index as the running builtin. False (nothing called) for an
// index outside the table.
bool Builtin_Call(int index, RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
